#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::reports {

// One setting of a template line: key=value or key="quoted value". The reader turns the bare words after
// a name (bold, grid, frame) into settings with `flag` set: switches that are on.
struct TemplateSetting {
    std::string key;
    std::string value;
    bool flag = false;
};

// One line of a report template: its keyword, the positional words after it, and its settings.
struct TemplateStatement {
    int line = 0;
    std::string keyword;
    std::vector<std::string> words;
    std::vector<TemplateSetting> settings;
};

// One line as a statement; none for a blank line or a comment (#). Words are separated by blanks;
// "..." quotes a value (\" and \\ inside). Throws TemplateError naming `file` and the line.
std::optional<TemplateStatement> templateStatementOf(std::string_view line, int lineNumber,
                                                     std::string_view file);

// Every statement of a template text, in order (UTF-8, an optional byte-order mark, LF or CRLF lines).
std::vector<TemplateStatement> templateStatementsOf(std::string_view text, std::string_view file);

} // namespace vamo::reports
