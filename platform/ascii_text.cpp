/*
 * Provides ASCII-only trimming, lower-casing, case-blind comparison and search, and a
 * control-character test over string views. Bytes from 0x80 up are never altered, and they compare
 * only exactly.
 */
#include "platform/ascii_text.h"

namespace vamo::platform {

namespace {
constexpr std::string_view whiteSpace = " \t\n\r\v\f";
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // E.g. "  ab " has its first non-blank at 2 and its last at 3, giving length 2 and "ab".
    return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Adding to start, instead of subtracting from text.size(), avoids unsigned underflow; an
    // empty part matches at start 0, even in empty text.
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        if (equalsIgnoringCase(text.substr(start, part.size()), part)) {
            return true;
        }
    }
    return false;
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned cast keeps UTF-8 bytes from 0x80 up out of the control range; only bytes
        // below 0x20 and DEL match.
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace vamo::platform
