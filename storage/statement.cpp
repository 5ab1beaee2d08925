/*
 * Wraps one sqlite3_stmt. The constructor prepares exactly one statement, the bind methods turn
 * engine codes into DatabaseError, step() and runToEnd() execute it, and cell() converts columns
 * of the current row into Cell values. The destructor finalizes the statement, and copying is
 * disabled so that happens only once. Messages carry the connection's path and shownText_, so they
 * show what the caller wrote rather than the translated SQL; engine errors also name sources_.
 */
#include "storage/statement.h"

#include "storage/connection.h"
#include "storage/database_error.h"
#include "storage/engine_error.h"

#include <sqlite3.h>

#include <cmath>

namespace vamo::storage {
namespace {

// What may follow the one statement: blanks, semicolons and comments.
bool onlySeparatorsLeft(std::string_view rest) {
    // "SELECT 1; -- done" passes this check, but "SELECT 1; SELECT 2" leaves "SELECT 2" and fails
    // it.
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const char c = rest[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
            ++pos;
        } else if (rest.compare(pos, 2, "--") == 0) {
            const auto lineEnd = rest.find('\n', pos);
            pos = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
        } else if (rest.compare(pos, 2, "/*") == 0) {
            const auto commentEnd = rest.find("*/", pos + 2);
            pos = commentEnd == std::string_view::npos ? rest.size() : commentEnd + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

Statement::Statement(Connection& connection, std::string_view sql, std::string_view shownText,
                     std::vector<AttachedSource> sources)
    : connection_(connection),
      shownText_(shownText),
      sources_(std::move(sources)) {
    const char* tail = nullptr;
    // SQLite compiles only the first statement and sets tail just past it, which is what the check
    // below inspects.
    const int result = sqlite3_prepare_v2(connection_.handle(), sql.data(), static_cast<int>(sql.size()),
                                          &statement_, &tail);
    if (result != SQLITE_OK) {
        fail();
    }
    const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    // A null statement after SQLITE_OK means the text held only blanks or comments. The statement
    // is finalized here because a throwing constructor never reaches the destructor; finalizing
    // null does nothing.
    if (statement_ == nullptr || !onlySeparatorsLeft(rest)) {
        sqlite3_finalize(statement_);
        throw DatabaseError(std::string(statement_ == nullptr ? "empty statement" : "more than one statement")
                            + " (database '" + connection_.path() + "', statement: " + shownText_ + ")");
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::fail() const {
    throw DatabaseError(
        describeEngineError(sqlite3_errmsg(connection_.handle()), connection_.path(), shownText_, sources_));
}

void Statement::checkBind(int index, int result) const {
    // SQLITE_RANGE means the index is outside the placeholders, for example "no placeholder ?3:
    // the statement has 2".
    if (result == SQLITE_RANGE) {
        throw DatabaseError("no placeholder ?" + std::to_string(index) + ": the statement has "
                            + std::to_string(parameterCount()) + " (database '" + connection_.path()
                            + "', statement: " + shownText_ + ")");
    }
    if (result != SQLITE_OK) {
        fail();
    }
}

void Statement::bindNull(int index) {
    checkBind(index, sqlite3_bind_null(statement_, index));
}

void Statement::bindInteger(int index, std::int64_t value) {
    checkBind(index, sqlite3_bind_int64(statement_, index, value));
}

void Statement::bindDouble(int index, double value) {
    if (!std::isfinite(value)) {
        // SQLite would write NaN as null, and an infinity as a number that no reader of the records takes
        // back. The placeholder is cleared so that a run despite the error cannot write an earlier value.
        bindNull(index);
        throw DatabaseError(std::string(std::isnan(value) ? "NaN" : "an infinity")
                            + " cannot be stored (placeholder " + std::to_string(index) + ", database '"
                            + connection_.path() + "', statement: " + shownText_ + ")");
    }
    checkBind(index, sqlite3_bind_double(statement_, index, value));
}

// An empty view may have no data pointer, which SQLite would take for null: empty stays empty.
void Statement::bindText(int index, std::string_view text) {
    const char* bytes = text.data() != nullptr ? text.data() : "";
    checkBind(index,
              sqlite3_bind_text64(statement_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(statement_);
}

void Statement::bindTexts(const std::vector<std::string>& values) {
    // The count is checked before anything is bound. SQLite counts the highest placeholder index,
    // so a lone ?3 counts as 3.
    if (parameterCount() != static_cast<int>(values.size())) {
        throw DatabaseError("the statement " + shownText_ + " has " + std::to_string(parameterCount())
                            + " placeholders for " + std::to_string(values.size()) + " values");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        bindText(static_cast<int>(i) + 1, values[i]);
    }
}

void Statement::bindBlob(int index, std::string_view bytes) {
    // A null data pointer would bind null, so an empty blob gets a non-null pointer and stays an
    // empty blob.
    const char* data = bytes.data() != nullptr ? bytes.data() : "";
    checkBind(index, sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

bool Statement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Any other result, such as a busy database or a constraint failure, throws.
    fail();
}

void Statement::runToEnd() {
    while (step()) {
    }
}

void Statement::reset() noexcept {
    sqlite3_reset(statement_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(statement_);
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    return name != nullptr ? name : "";
}

std::string Statement::columnDeclaredType(int column) const {
    const char* type = sqlite3_column_decltype(statement_, column);
    return type != nullptr ? type : "";
}

Cell Statement::cell(int column) const {
    // The type comes from the value in this row, not the declared type, so one column can yield
    // different alternatives from row to row.
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return std::int64_t{sqlite3_column_int64(statement_, column)};
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The length comes from the byte count, so embedded zero bytes are kept.
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
        // An empty blob may have a null pointer, so it becomes an empty string without building
        // from that pointer.
        return size == 0 ? std::string() : std::string(bytes, size);
    }
    default:
        return std::monostate{};
    }
}

} // namespace vamo::storage
