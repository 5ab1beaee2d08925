#pragma once

#include <string>
#include <string_view>

namespace vamo::platform {

enum class JsonEscaping {
    Plain,
    // Also <, > and & as \u00XX, so that the literal may stand inside an HTML page's script.
    ForHtml,
};

// `text` (UTF-8, passed through) as a JSON string literal with its quotes: ", \ and control characters
// escaped (\n, \r, \t by name, the others as \u00XX).
std::string jsonString(std::string_view text, JsonEscaping escaping = JsonEscaping::Plain);

// The same, appended to `out`.
void appendJsonString(std::string& out, std::string_view text, JsonEscaping escaping = JsonEscaping::Plain);

} // namespace vamo::platform
