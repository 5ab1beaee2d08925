/*
 * Builds SQL text pieces: enclose wraps text in a quote character and doubles each quote inside,
 * for string literals and identifiers. databaseReference brackets a file URI.
 */
#include "storage/quoting.h"

#include "storage/connection.h"

namespace vamo::storage {
namespace {

// enclose("it's", '\'') gives 'it''s'; empty text gives ''.
std::string enclose(std::string_view text, char quote) {
    std::string result;
    result.reserve(text.size() + 2);
    result += quote;
    for (char c : text) {
        result += c;
        if (c == quote) {
            result += quote;
        }
    }
    result += quote;
    return result;
}

} // namespace

std::string quoted(std::string_view text) {
    return enclose(text, '\'');
}

std::string quoted(const std::string& text) {
    return enclose(text, '\'');
}

std::string quoted(const char* text) {
    return enclose(text, '\'');
}

std::string quotedIdentifier(std::string_view name) {
    return enclose(name, '"');
}

std::string databaseReference(std::string_view path) {
    return "[;database=" + fileUri(path, false) + "]";
}

} // namespace vamo::storage
