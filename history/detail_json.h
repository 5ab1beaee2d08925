#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The detail of a history entry: one flat JSON object (UTF-8) whose keys follow a fixed order per kind
// and whose values are texts or whole numbers.
namespace vamo::history {

class DetailJson {
public:
    DetailJson& text(std::string_view key, std::string_view value);
    DetailJson& number(std::string_view key, std::int64_t value);
    // "{}" when nothing was added.
    std::string json() const;

private:
    std::string members_;
};

// The members of a flat JSON object in their order: texts unescaped, numbers, true, false and null as
// written. None when the text is no such object.
std::optional<std::vector<std::pair<std::string, std::string>>> parseDetail(std::string_view json);

// The value of `key` in a detail; none when the detail has no such key or is no flat object.
std::optional<std::string> detailValue(std::string_view json, std::string_view key);

} // namespace vamo::history
