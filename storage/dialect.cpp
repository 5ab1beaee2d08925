/*
 * Rewrites a token list into SQLite text. The statement is copied unchanged between tokens, and
 * only double-quoted strings, bracketed names and database references are replaced. A Rewriter
 * walks a token range once. Each [;database=...] reference followed by .table becomes
 * schema.table, and its path and a new schema name are collected for the caller to attach.
 * translateStatement covers the whole statement and supplies the schema-name source;
 * translateTokens covers a sub-range and passes none, so a reference there fails.
 */
#include "storage/dialect.h"

#include "platform/ascii_text.h"
#include "storage/database_error.h"
#include "storage/quoting.h"

namespace vamo::storage {

using platform::equalsIgnoringCase;
using platform::trimmed;
namespace {

// A bracketed token whose trimmed contents start with ';', as in [;database=x.mdb], as opposed to
// a bracketed name.
bool isDatabaseReference(const Token& token) {
    return token.kind == TokenKind::Bracketed && trimmed(token.text).starts_with(';');
}

// The value of "database=" among the ";key=value" parts of a reference.
std::string referencedPath(std::string_view reference, std::string_view statement) {
    // Parts are split at ';', and the first part whose key is database, in any case, with a
    // non-empty value wins. The loop also visits the empty part after a trailing ';' and stops
    // once start passes the end. Example: ';database=a.mdb;pwd=b' gives the parts '',
    // 'database=a.mdb' and 'pwd=b', and returns a.mdb.
    std::size_t start = 0;
    while (start <= reference.size()) {
        auto end = reference.find(';', start);
        if (end == std::string_view::npos) {
            end = reference.size();
        }
        const auto part = reference.substr(start, end - start);
        const auto equals = part.find('=');
        if (equals != std::string_view::npos
            && equalsIgnoringCase(trimmed(part.substr(0, equals)), "database")) {
            const auto path = trimmed(part.substr(equals + 1));
            if (!path.empty()) {
                return std::string(path);
            }
        }
        start = end + 1;
    }
    throw DatabaseError("database reference [" + std::string(reference)
                        + "] names no file in statement: " + std::string(statement));
}

class Rewriter {
public:
    Rewriter(std::string_view statement, const std::vector<Token>& tokens,
             const std::function<std::string()>* newSchemaName)
        : statement_(statement),
          tokens_(tokens),
          newSchemaName_(newSchemaName) {}

    // Rewrites tokens [first, last); the text between them is copied as it is.
    std::string run(std::size_t first, std::size_t last, std::size_t textBegin, std::size_t textEnd) {
        // copied marks how far the source text has been taken over, so the text between tokens is
        // kept exactly as written.
        std::string sql;
        std::size_t copied = textBegin;
        for (std::size_t i = first; i < last; ++i) {
            const Token& token = tokens_[i];
            sql.append(statement_.substr(copied, token.begin - copied));
            copied = token.end;
            if (token.kind == TokenKind::DoubleQuoted) {
                sql += quoted(token.text);
            } else if (isDatabaseReference(token)) {
                sql += reference(i, last);
                // The reference also used the dot and the table token, so the loop resumes after
                // the table name. For FROM [;database=a.mdb].T with the reference at index 3, i
                // becomes 5 and the next token read is index 6.
                i += 2;
                copied = tokens_[i].end;
            } else if (token.kind == TokenKind::Bracketed) {
                sql += quotedIdentifier(token.text);
            } else {
                sql.append(statement_.substr(token.begin, token.end - token.begin));
            }
        }
        sql.append(statement_.substr(copied, textEnd - copied));
        return sql;
    }

    std::vector<AttachedSource> takeSources() { return std::move(sources_); }

private:
    std::string reference(std::size_t index, std::size_t last) {
        const Token& token = tokens_[index];
        if (newSchemaName_ == nullptr) {
            fail("a database reference is not allowed here");
        }
        // Two more tokens must lie inside the range: a '.' and then a plain or bracketed name.
        const bool followedByTable = index + 2 < last && isPunctuation(tokens_[index + 1], '.')
                                     && (tokens_[index + 2].kind == TokenKind::Word
                                         || tokens_[index + 2].kind == TokenKind::Bracketed);
        if (!followedByTable) {
            fail("database reference [" + token.text + "] must be followed by .table");
        }
        // The schema name is drawn only after the reference has passed its checks.
        AttachedSource source{referencedPath(token.text, statement_), (*newSchemaName_)()};
        std::string sql = quotedIdentifier(source.schema) + "." + quotedIdentifier(tokens_[index + 2].text);
        sources_.push_back(std::move(source));
        return sql;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw DatabaseError(what + " in statement: " + std::string(statement_));
    }

    std::string_view statement_;
    const std::vector<Token>& tokens_;
    const std::function<std::string()>* newSchemaName_;
    std::vector<AttachedSource> sources_;
};

} // namespace

TranslatedStatement translateStatement(std::string_view statement, const std::vector<Token>& tokens,
                                       const std::function<std::string()>& newSchemaName) {
    Rewriter rewriter(statement, tokens, &newSchemaName);
    TranslatedStatement result;
    result.sql = rewriter.run(0, tokens.size(), 0, statement.size());
    result.sources = rewriter.takeSources();
    return result;
}

std::string translateTokens(std::string_view statement, const std::vector<Token>& tokens, std::size_t first,
                            std::size_t last) {
    if (first >= last) {
        return {};
    }
    return Rewriter(statement, tokens, nullptr).run(first, last, tokens[first].begin, tokens[last - 1].end);
}

} // namespace vamo::storage
