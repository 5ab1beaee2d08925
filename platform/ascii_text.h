#pragma once

#include <string_view>

// Small text helpers on the ASCII part of UTF-8 texts. Chinese characters and other non-ASCII bytes are
// left as they are: case and blanks matter here only for file names, SQL words and settings keys.
namespace vamo::platform {

// `text` without leading and trailing ASCII white space (blank, tab, line feed, carriage return,
// vertical tab, form feed).
std::string_view trimmed(std::string_view text);

char asciiLower(char c);

// Equal when the ASCII letters are compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// `part` occurs in `text`, ASCII letters compared without regard to case.
bool containsIgnoringCase(std::string_view text, std::string_view part);

// Whether `text` holds an ASCII control character (below 0x20, or DEL), which no file name or SQL name may.
bool hasControlCharacter(std::string_view text);

} // namespace vamo::platform
