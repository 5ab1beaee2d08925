/*
 * Wraps one translated Statement for repeated use, with onRow_ recording whether the last step
 * stopped on a row. Every bind first goes through idle, which resets a query that is partway
 * through. run and step reset the statement when they finish or throw. The statement is then ready
 * to run again, and its bindings are kept.
 */
#include "storage/prepared_statement.h"

#include "storage/connection.h"
#include "storage/create_table.h"
#include "storage/dialect.h"
#include "storage/sql_tokenizer.h"
#include "storage/statement.h"

namespace vamo::storage {

PreparedStatement::PreparedStatement(Database& database, std::string_view statement) {
    Connection& connection = database.connection();
    connection.detachPending();
    const auto tokens = tokenize(statement);
    // A table creation is refused before any other translation and a statement naming other files
    // right after it, so neither is ever prepared.
    if (translateCreateTable(statement, tokens)) {
        throw DatabaseError("a statement that creates a table cannot be kept: " + std::string(statement));
    }
    const auto translated =
        translateStatement(statement, tokens, [&connection] { return connection.newSchemaName(); });
    if (!translated.sources.empty()) {
        throw DatabaseError("a statement that reads another file cannot be kept: " + std::string(statement));
    }
    statement_ = std::make_unique<Statement>(connection, translated.sql, statement);
}

PreparedStatement::~PreparedStatement() = default;
PreparedStatement::PreparedStatement(PreparedStatement&&) noexcept = default;
PreparedStatement& PreparedStatement::operator=(PreparedStatement&&) noexcept = default;

Statement& PreparedStatement::statement() const {
    if (!statement_) {
        throw DatabaseError("the prepared statement was moved away");
    }
    return *statement_;
}

Statement& PreparedStatement::idle() {
    Statement& kept = statement();
    // Only a statement stopped on a row is reset; one that is already idle is left as it is.
    if (onRow_) {
        reset();
    }
    return kept;
}

PreparedStatement& PreparedStatement::bindInteger(int index, std::int64_t value) {
    idle().bindInteger(index, value);
    return *this;
}

PreparedStatement& PreparedStatement::bindDouble(int index, double value) {
    idle().bindDouble(index, value);
    return *this;
}

PreparedStatement& PreparedStatement::bindText(int index, std::string_view text) {
    idle().bindText(index, text);
    return *this;
}

PreparedStatement& PreparedStatement::bindBlob(int index, std::string_view bytes) {
    idle().bindBlob(index, bytes);
    return *this;
}

PreparedStatement& PreparedStatement::bindNull(int index) {
    idle().bindNull(index);
    return *this;
}

void PreparedStatement::run() {
    Statement& kept = idle();
    try {
        kept.runToEnd();
    } catch (...) {
        // Reset on failure as well as on success, so a failed run does not leave the statement
        // partway through.
        kept.reset();
        throw;
    }
    kept.reset();
}

bool PreparedStatement::step() {
    Statement& kept = statement();
    try {
        onRow_ = kept.step();
    } catch (...) {
        // reset also clears onRow_, so a failed step leaves no row to read.
        reset();
        throw;
    }
    // At the end the statement is reset at once, so the next step starts the query from the
    // beginning.
    if (!onRow_) {
        kept.reset();
    }
    return onRow_;
}

Cell PreparedStatement::column(int index) const {
    const Statement& kept = statement();
    if (!onRow_) {
        throw DatabaseError("no current row to read column " + std::to_string(index)
                            + " of (statement: " + kept.shownText() + ")");
    }
    // Valid indexes run from 0 to columnCount() - 1; an index outside them throws with the
    // statement's text.
    if (index < 0 || index >= kept.columnCount()) {
        throw DatabaseError("no column " + std::to_string(index) + ": the row has "
                            + std::to_string(kept.columnCount()) + " (statement: " + kept.shownText() + ")");
    }
    return kept.cell(index);
}

void PreparedStatement::reset() {
    statement().reset();
    onRow_ = false;
}

} // namespace vamo::storage
