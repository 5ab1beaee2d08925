/*
 * Translates a Jet-style CREATE TABLE statement, already split into tokens, into SQLite's CREATE
 * TABLE text. The parser walks the tokens once: the table name, then for each column its name, its
 * type with an optional size list, and its clauses, building one SQLite column definition each.
 * Any form it does not support throws a DatabaseError that quotes the whole statement. A sized
 * text column gets a named CHECK constraint whose name carries the table, column and limit, and
 * describeColumnCheck turns that name back into a readable message.
 */
#include "storage/create_table.h"

#include "platform/ascii_text.h"
#include "platform/number_text.h"
#include "storage/database_error.h"
#include "storage/quoting.h"

#include <cstdint>

namespace vamo::storage {

using platform::equalsIgnoringCase;
namespace {

// The limit for text-like types written without a size: TEXT alone gets a 255-character check.
constexpr std::int64_t defaultTextLength = 255;

// Both the constraint names built in columnDefinition and describeColumnCheck use this prefix, so
// they must agree.
constexpr std::string_view maxLengthCheck = "max_length";

enum class ColumnKind { Integer, Float32, Double, Text, Blob };

// maxLength is set only for sized text types. identity replaces the whole definition with an
// autoincrement key.
struct ColumnType {
    ColumnKind kind = ColumnKind::Text;
    std::optional<std::int64_t> maxLength;
    bool identity = false;
};

bool isOneOf(const std::string& word, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (equalsIgnoringCase(word, name)) {
            return true;
        }
    }
    return false;
}

class CreateTableParser {
public:
    CreateTableParser(std::string_view statement, const std::vector<Token>& tokens)
        : statement_(statement),
          tokens_(tokens) {}

    CreateTableTranslation run() {
        // Starts at 2 because translateCreateTable has already matched CREATE and TABLE as the
        // first two tokens.
        pos_ = 2; // CREATE TABLE
        CreateTableTranslation result;
        result.table = name("a table name");
        // A dot after the name means a schema.table form.
        if (!atEnd() && isPunctuation(peek(), '.')) {
            fail("qualified table names are not supported");
        }
        // Kept for the names of the length checks built in columnDefinition.
        table_ = result.table;
        expect('(');
        std::string columns;
        while (true) {
            if (!columns.empty()) {
                columns += ", ";
            }
            columns += column();
            if (atEnd()) {
                fail("the column list is not closed");
            }
            if (isPunctuation(peek(), ')')) {
                ++pos_;
                break;
            }
            expect(',');
        }
        // Trailing semicolons are allowed. Any other token after the closing parenthesis fails.
        while (!atEnd() && isPunctuation(peek(), ';')) {
            ++pos_;
        }
        if (!atEnd()) {
            fail("unexpected text after the column list");
        }
        // The table name is requoted the same way whether it was written bare or bracketed.
        result.sql = "CREATE TABLE " + quotedIdentifier(result.table) + "(" + columns + ")";
        return result;
    }

private:
    std::string column() {
        const std::string columnName = name("a column name");
        // A column name that is a table-constraint keyword means the entry is a table constraint,
        // which is rejected rather than taken as a column.
        if (isOneOf(columnName, {"constraint", "primary", "unique", "check", "foreign"})) {
            fail("table constraints are not supported");
        }
        ColumnType columnType = type(columnName);
        bool primaryKey = false;
        bool notNull = false;
        bool unique = false;
        std::string defaultValue;
        // Clauses run until a comma or closing parenthesis at this level. DEFAULT consumes its own
        // tokens, nested parentheses included.
        while (!atEnd() && !isPunctuation(peek(), ',') && !isPunctuation(peek(), ')')) {
            const Token& clause = take();
            if (isKeyword(clause, "identity")) {
                identity(columnName, columnType);
            } else if (isKeyword(clause, "primary")) {
                // PRIMARY must be followed by KEY, and NOT by NULL, or the statement fails.
                expectKeyword("key");
                primaryKey = true;
            } else if (isKeyword(clause, "not")) {
                expectKeyword("null");
                notNull = true;
            } else if (isKeyword(clause, "null")) {
                // Nullable is what a column is anyway.
            } else if (isKeyword(clause, "unique")) {
                unique = true;
            } else if (isKeyword(clause, "default")) {
                defaultValue = defaultClause(columnName, columnType.kind);
            } else {
                fail("unsupported clause '" + clause.text + "' for column " + columnName);
            }
        }
        return columnDefinition(columnName, columnType, primaryKey, notNull, unique, defaultValue);
    }

    std::string columnDefinition(const std::string& columnName, const ColumnType& columnType, bool primaryKey,
                                 bool notNull, bool unique, const std::string& defaultValue) const {
        const std::string column = quotedIdentifier(columnName);
        // An identity column ignores any PRIMARY KEY, NOT NULL, UNIQUE or DEFAULT clause written
        // with it.
        if (columnType.identity) {
            return column + " INTEGER PRIMARY KEY AUTOINCREMENT";
        }
        std::string definition = column;
        switch (columnType.kind) {
        case ColumnKind::Integer:
            definition += " INTEGER";
            break;
        case ColumnKind::Float32:
            // The declared name contains "FLOA", so SQLite gives the column real affinity while
            // the type text still records the 4-byte width.
            definition += " FLOAT32";
            break;
        case ColumnKind::Double:
            definition += " REAL";
            break;
        case ColumnKind::Text:
            definition += " TEXT";
            break;
        case ColumnKind::Blob:
            definition += " BLOB";
            break;
        }
        if (primaryKey) {
            definition += " PRIMARY KEY";
        }
        if (notNull) {
            definition += " NOT NULL";
        }
        if (unique) {
            definition += " UNIQUE";
        }
        if (!defaultValue.empty()) {
            definition += " DEFAULT " + defaultValue;
        }
        // Only text lengths are checked. Number columns take what their affinity makes of a value, as
        // SQLite does; a check of every value's type would cost a curve copy of 50 000 points several times
        // its own time.
        if (columnType.kind == ColumnKind::Text && columnType.maxLength) {
            // For TEXT(10) in column a of table t, the constraint is named max_length:t.a:10 and
            // checks length(a) <= 10.
            const std::string where = table_ + "." + columnName;
            const std::string limit = std::to_string(*columnType.maxLength);
            definition += " CONSTRAINT "
                          + quotedIdentifier(std::string(maxLengthCheck) + ":" + where + ":" + limit)
                          + " CHECK(length(" + column + ") <= " + limit + ")";
        }
        return definition;
    }

    ColumnType type(const std::string& columnName) {
        if (atEnd() || peek().kind != TokenKind::Word) {
            fail("column " + columnName + " has no type");
        }
        const std::string word = take().text;
        std::vector<std::int64_t> arguments;
        // The size list is read before the type word is classified, so checkArguments can reject a
        // size on a type that takes none.
        if (!atEnd() && isPunctuation(peek(), '(')) {
            arguments = numberList();
        }
        ColumnType result;
        if (isOneOf(word, {"int", "integer", "long", "smallint", "short", "tinyint", "byte"})) {
            result.kind = ColumnKind::Integer;
        } else if (isOneOf(word, {"counter", "autoincrement"})) {
            result.kind = ColumnKind::Integer;
            // COUNTER takes no other clause handling here; it returns at once as an identity
            // column.
            requireIdentityStep(columnName, arguments);
            result.identity = true;
            return result;
        } else if (isOneOf(word, {"single", "real"})) {
            // Jet's REAL is the 4-byte float, like Single.
            result.kind = ColumnKind::Float32;
        } else if (isOneOf(word, {"double", "float"})) {
            result.kind = ColumnKind::Double;
        } else if (isOneOf(word, {"text", "string", "char", "varchar", "nchar", "nvarchar"})) {
            result.kind = ColumnKind::Text;
            // Examples: TEXT gives 255, TEXT(50) gives 50, TEXT(0) fails, and TEXT(1,2) fails in
            // checkArguments because only one size is allowed.
            result.maxLength = defaultTextLength;
            if (arguments.size() == 1) {
                if (arguments[0] < 1) {
                    fail("the length of column " + columnName + " must be at least 1");
                }
                result.maxLength = arguments[0];
            }
            return checkArguments(columnName, word, arguments, 1, result);
        } else if (isOneOf(word, {"memo", "longtext"})) {
            // MEMO and LONGTEXT have no maxLength, so no length check is added.
            result.kind = ColumnKind::Text;
        } else if (isOneOf(word, {"image", "longbinary", "oleobject"})) {
            result.kind = ColumnKind::Blob;
        } else {
            fail("unsupported column type '" + word + "' for column " + columnName);
        }
        return checkArguments(columnName, word, arguments, 0, result);
    }

    ColumnType checkArguments(const std::string& columnName, const std::string& word,
                              const std::vector<std::int64_t>& arguments, std::size_t allowed,
                              const ColumnType& result) {
        // INT(4), for instance, fails, because integer types allow no size.
        if (arguments.size() > allowed) {
            fail("type '" + word + "' of column " + columnName + " takes no such size");
        }
        return result;
    }

    void identity(const std::string& columnName, ColumnType& columnType) {
        // Needs an integer type before it, as in "id INT IDENTITY(1,1)".
        if (columnType.kind != ColumnKind::Integer) {
            fail("IDENTITY needs an integer column, not column " + columnName);
        }
        std::vector<std::int64_t> arguments;
        if (!atEnd() && isPunctuation(peek(), '(')) {
            arguments = numberList();
        }
        requireIdentityStep(columnName, arguments);
        columnType.identity = true;
    }

    // SQLite numbers rows from 1 by 1 and nothing else.
    void requireIdentityStep(const std::string& columnName, const std::vector<std::int64_t>& arguments) {
        // Accepts IDENTITY, IDENTITY(), or exactly IDENTITY(1,1). IDENTITY(1,2) and IDENTITY(1)
        // fail with the arguments written back in the message.
        if (arguments.empty() || (arguments.size() == 2 && arguments[0] == 1 && arguments[1] == 1)) {
            return;
        }
        std::string written;
        for (const std::int64_t argument : arguments) {
            written += (written.empty() ? "" : ",") + std::to_string(argument);
        }
        fail("IDENTITY(" + written + ") of column " + columnName + " is not supported (only IDENTITY(1,1))");
    }

    // A parenthesised list of whole numbers, the opening parenthesis next.
    std::vector<std::int64_t> numberList() {
        expect('(');
        std::vector<std::int64_t> numbers;
        while (true) {
            bool negative = false;
            // The minus sign is a separate punctuation token, so -5 reaches here as two tokens.
            if (!atEnd() && isPunctuation(peek(), '-')) {
                negative = true;
                ++pos_;
            }
            if (atEnd() || peek().kind != TokenKind::Number) {
                fail("a whole number is expected in a type size or IDENTITY");
            }
            const std::string& digits = take().text;
            // Digits that do not fit in 64 bits give no value and fail.
            const auto value = platform::parseInteger64(digits);
            if (!value) {
                fail("'" + digits + "' is not a whole number");
            }
            numbers.push_back(negative ? -*value : *value);
            if (!atEnd() && isPunctuation(peek(), ',')) {
                ++pos_;
                continue;
            }
            expect(')');
            return numbers;
        }
    }

    // The default value up to the next comma or closing parenthesis of the column list.
    std::string defaultClause(const std::string& columnName, ColumnKind kind) {
        const std::size_t first = pos_;
        // Depth counting keeps the parentheses of a value such as (1) from ending the clause
        // early.
        int depth = 0;
        while (!atEnd()) {
            const Token& token = peek();
            if (depth == 0 && (isPunctuation(token, ',') || isPunctuation(token, ')'))) {
                break;
            }
            if (isPunctuation(token, '(')) {
                ++depth;
            } else if (isPunctuation(token, ')')) {
                --depth;
            }
            ++pos_;
        }
        const std::size_t last = pos_;
        if (first == last) {
            fail("DEFAULT of column " + columnName + " has no value");
        }
        const Token& only = tokens_[first];
        const bool single = last - first == 1;
        // A quoted token, single or double, becomes a string literal.
        if (single && (only.kind == TokenKind::SingleQuoted || only.kind == TokenKind::DoubleQuoted)) {
            return quoted(only.text);
        }
        if (single && isKeyword(only, "null")) {
            return "NULL";
        }
        // The raw text from the first token to the end of the last, keeping its spacing, sliced by
        // the tokens' offsets into the statement.
        const std::string written(
            statement_.substr(tokens_[first].begin, tokens_[last - 1].end - tokens_[first].begin));
        switch (kind) {
        case ColumnKind::Text:
            // A text column takes any other written value as literal text, so DEFAULT abc stores
            // the string abc.
            return quoted(written);
        case ColumnKind::Integer:
        case ColumnKind::Float32:
        case ColumnKind::Double:
            // Numbers are kept as written: DEFAULT -5 passes, while DEFAULT 1+2 fails.
            if (isSignedNumber(first, last)) {
                return written;
            }
            fail("DEFAULT " + written + " of column " + columnName + " is not a number");
        case ColumnKind::Blob:
            // A blob column accepts only a quoted value or NULL, both handled above.
            break;
        }
        fail("DEFAULT " + written + " of column " + columnName + " is not supported");
    }

    bool isSignedNumber(std::size_t first, std::size_t last) const {
        // For "-" "3", the span is 2, first moves past the sign, and the single remaining Number
        // token makes it true.
        if (last - first == 2 && (isPunctuation(tokens_[first], '-') || isPunctuation(tokens_[first], '+'))) {
            ++first;
        }
        return last - first == 1 && tokens_[first].kind == TokenKind::Number;
    }

    std::string name(std::string_view what) {
        // A name may be a bare word or a bracketed token.
        if (atEnd() || (peek().kind != TokenKind::Word && peek().kind != TokenKind::Bracketed)) {
            fail(std::string(what) + " is expected");
        }
        return take().text;
    }

    void expect(char c) {
        if (atEnd() || !isPunctuation(peek(), c)) {
            fail(std::string("'") + c + "' is expected");
        }
        ++pos_;
    }

    void expectKeyword(std::string_view keyword) {
        if (atEnd() || !isKeyword(peek(), keyword)) {
            fail(std::string(keyword) + " is expected");
        }
        ++pos_;
    }

    bool atEnd() const { return pos_ >= tokens_.size(); }
    const Token& peek() const { return tokens_[pos_]; }
    const Token& take() { return tokens_[pos_++]; }

    [[noreturn]] void fail(const std::string& what) const {
        // Every error carries the whole statement, so the failing column can be found.
        throw DatabaseError(what + " in statement: " + std::string(statement_));
    }

    std::string_view statement_;
    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
    std::string table_;
};

} // namespace

std::optional<CreateTableTranslation> translateCreateTable(std::string_view statement,
                                                           const std::vector<Token>& tokens) {
    // Returns none for anything that is not CREATE TABLE, leaving it to other translation. A
    // CREATE TABLE that cannot be parsed throws instead.
    if (tokens.size() < 2 || !isKeyword(tokens[0], "create") || !isKeyword(tokens[1], "table")) {
        return std::nullopt;
    }
    return CreateTableParser(statement, tokens).run();
}

// For max_length:t.a:10, kind is max_length and rest is t.a:10. The last colon splits off the
// limit, giving "text too long for column t.a (at most 10 characters)". Using rfind keeps colons
// inside the table or column name in the name part. Names without a colon, or with another kind,
// give none.
std::optional<std::string> describeColumnCheck(std::string_view constraintName) {
    const auto kindEnd = constraintName.find(':');
    if (kindEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const auto kind = constraintName.substr(0, kindEnd);
    const auto rest = constraintName.substr(kindEnd + 1);
    if (kind == maxLengthCheck) {
        const auto limitStart = rest.rfind(':');
        if (limitStart == std::string_view::npos) {
            return std::nullopt;
        }
        return "text too long for column " + std::string(rest.substr(0, limitStart)) + " (at most "
               + std::string(rest.substr(limitStart + 1)) + " characters)";
    }
    return std::nullopt;
}

} // namespace vamo::storage
