#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vamo::uplink {

// A text as a JSON string literal: quotes, backslashes and control characters escaped, other UTF-8
// bytes as they are.
std::string jsonString(std::string_view text);

// Bytes in Base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// One JSON object of already encoded values (a literal string, a number), in the order given.
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& encodedMembers);

} // namespace vamo::uplink
