/*
 * jsonString reserves the text length plus two quotes and delegates to appendJsonString, which
 * escapes the text byte by byte.
 */
#include "platform/json_text.h"

namespace vamo::platform {

void appendJsonString(std::string& out, std::string_view text, JsonEscaping escaping) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    const bool forHtml = escaping == JsonEscaping::ForHtml;
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || (forHtml && (c == '<' || c == '>' || c == '&'))) {
            out += "\\u00";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0f];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string jsonString(std::string_view text, JsonEscaping escaping) {
    std::string literal;
    literal.reserve(text.size() + 2);
    appendJsonString(literal, text, escaping);
    return literal;
}

} // namespace vamo::platform
