#pragma once

#include <string>
#include <string_view>

namespace vamo::storage {

// A text as an SQL string literal: single quotes doubled, enclosed in single quotes.
// The overloads for std::string and C strings win over std::quoted, which argument-dependent
// lookup would otherwise pick for a std::string.
std::string quoted(std::string_view text);
std::string quoted(const std::string& text);
std::string quoted(const char* text);

// A name as an SQL identifier: double quotes doubled, enclosed in double quotes.
std::string quotedIdentifier(std::string_view name);

// The reference "[;database=<file URI>]" to a second database file in a statement, for any path: the path
// is written as a percent-encoded file: URI, so that "]", "[", ";" and blanks in it cannot end or split
// the reference.
std::string databaseReference(std::string_view path);

} // namespace vamo::storage
