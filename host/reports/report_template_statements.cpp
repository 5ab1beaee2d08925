/*
 * Turns report template text into statements. templateStatementsOf splits the text into lines,
 * drops a trailing CR and, on the first line only, a UTF-8 byte-order mark, and passes each line
 * with its 1-based number to templateStatementOf. That function skips blanks, stops at a comment,
 * and reads each word with wordAt, which joins quoted runs and records where the first unquoted
 * '=' ends a key. The first word becomes the keyword, bare words become positional words, and
 * key=value words become settings. Every error is thrown as a TemplateError that begins with
 * "file:line: ".
 */
#include "host/reports/report_template_statements.h"

#include "host/reports/report_template.h"

#include <algorithm>

namespace vamo::reports {

namespace {

[[noreturn]] void failAt(std::string_view file, int line, const std::string& what) {
    throw TemplateError(std::string(file) + ":" + std::to_string(line) + ": " + what);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One word of a line from `i`: its text, and where a key ends if it is key=value.
struct Word {
    std::string text;
    std::optional<std::size_t> keyEnd;
};

// Reads up to the next blank outside quotes and advances `i` past it. Quoted runs are added
// without their quotes, so a"b c"d yields the single word "ab cd".
Word wordAt(std::string_view line, std::size_t& i, int lineNumber, std::string_view file) {
    Word word;
    bool quoted = false;
    while (i < line.size() && !isBlank(line[i])) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word.text += line[i++];
                }
            }
            if (!closed) {
                failAt(file, lineNumber, "a quoted text is not closed with \"");
            }
            // After a quote, a later '=' stays text, so "x"=1 is one positional word rather than a
            // setting.
            quoted = true;
            continue;
        }
        // The first '=' outside quotes ends the key; a quoted value may hold '='.
        if (c == '=' && !word.keyEnd && !quoted) {
            word.keyEnd = word.text.size();
            ++i;
            continue;
        }
        word.text += c;
        ++i;
    }
    return word;
}

} // namespace

std::optional<TemplateStatement> templateStatementOf(std::string_view line, int lineNumber,
                                                     std::string_view file) {
    std::vector<Word> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        // '#' starts a comment only where a word would begin; inside a word, as in a#b, it is
        // kept.
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        words.push_back(wordAt(line, i, lineNumber, file));
    }
    if (words.empty()) {
        return std::nullopt;
    }
    if (words.front().keyEnd) {
        failAt(file, lineNumber, "a line begins with a keyword, not a setting");
    }
    TemplateStatement statement;
    statement.line = lineNumber;
    statement.keyword = std::move(words.front().text);
    for (std::size_t w = 1; w < words.size(); ++w) {
        Word& word = words[w];
        if (!word.keyEnd) {
            statement.words.push_back(std::move(word.text));
            continue;
        }
        // "=5" fails here, while "key=" gives a setting with an empty value.
        if (*word.keyEnd == 0) {
            failAt(file, lineNumber, "a setting without a name before \"=\"");
        }
        // For x=12, keyEnd is 1, so the key is "x" and the value is "12". Settings read here never
        // have flag set.
        statement.settings.push_back(
            {word.text.substr(0, *word.keyEnd), word.text.substr(*word.keyEnd), false});
    }
    return statement;
}

std::vector<TemplateStatement> templateStatementsOf(std::string_view text, std::string_view file) {
    std::vector<TemplateStatement> statements;
    int lineNumber = 0;
    std::size_t start = 0;
    // Using <= lets an empty text, or one ending in '\n', still read its final empty line, which
    // gives no statement.
    while (start <= text.size()) {
        // find returns npos when no newline is left, and min clamps it so a last line without '\n'
        // is still read.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
            line.remove_prefix(3);
        }
        if (auto statement = templateStatementOf(line, lineNumber, file)) {
            statements.push_back(std::move(*statement));
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return statements;
}

} // namespace vamo::reports
