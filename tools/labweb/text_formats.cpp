/*
 * Builds the texts the page sends, one value at a time. The free functions escape a single value
 * for HTML, a URL query or JSON. CsvWriter appends quoted rows to one growing string and guards
 * fields a spreadsheet would run as formulas. JsonWriter appends tokens in call order and places
 * commas from a stack holding one flag per open object or array, plus a flag set after a key. The
 * caller must pair every begin with an end.
 */
#include "tools/labweb/text_formats.h"

#include "platform/json_text.h"

#include <charconv>
#include <cmath>

namespace vamo::labweb {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Whether a CSV field beginning with '-' is a number ("-1.5"), which a spreadsheet reads as one.
bool isNegativeNumber(std::string_view field) {
    double value = 0;
    // from_chars reads a leading '-' and the whole field must be consumed: "-1.5" is a number,
    // while "-", "-1x" and "-A1" are not.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

bool looksLikeFormula(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    switch (field.front()) {
    case '=':
    case '+':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '-':
        // "-1.5" is written as is; "-A1" gets the apostrophe.
        return !isNegativeNumber(field);
    default:
        return false;
    }
}

} // namespace

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    // The size of the input is only a lower bound, since each escaped character grows to several.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string urlEncoded(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            encoded += c;
        } else {
            encoded += '%';
            // High nibble, then low: a space (byte 0x20) becomes "%20", and each byte of a
            // multi-byte UTF-8 character is encoded separately.
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0xf];
        }
    }
    return encoded;
}

CsvWriter::CsvWriter() : text_("\xEF\xBB\xBF") {
}

void CsvWriter::row(const std::vector<std::string>& fields) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first) {
            text_ += ',';
        }
        first = false;
        text_ += '"';
        // The apostrophe goes inside the quotes, ahead of the content: =SUM(A1) becomes
        // "'=SUM(A1)".
        if (looksLikeFormula(field)) {
            text_ += '\'';
        }
        for (const char c : field) {
            // Each quote is doubled: a"b becomes "a""b".
            if (c == '"') {
                text_ += '"';
            }
            text_ += c;
        }
        text_ += '"';
    }
    text_ += "\r\n";
}

std::string jsonString(std::string_view text) {
    return platform::jsonString(text, platform::JsonEscaping::ForHtml);
}

void JsonWriter::separate() {
    // A value right after its key needs no comma; the key already marked the member as present.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At top level the stack is empty and no comma is added.
    if (!hasMembers_.empty()) {
        if (hasMembers_.back()) {
            text_ += ',';
        }
        // Marks the level so that its next member is preceded by a comma: for [1,2], writing 1
        // adds nothing and writing 2 adds ','.
        hasMembers_.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    text_ += '{';
    hasMembers_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // The closing brace takes no separator; the comma before the container was placed when it
    // began.
    text_ += '}';
    hasMembers_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    text_ += '[';
    hasMembers_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    text_ += ']';
    hasMembers_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    text_ += jsonString(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(long long number) {
    separate();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    if (!std::isfinite(value)) {
        // null() runs separate() itself, so commas stay right for a non-finite value.
        return null();
    }
    separate();
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, error == std::errc() ? end : buffer);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    text_ += "null";
    return *this;
}

} // namespace vamo::labweb
