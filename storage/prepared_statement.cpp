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

PreparedStatement& PreparedStatement::bindInteger(int index, std::int64_t value) {
    statement_->bindInteger(index, value);
    return *this;
}

PreparedStatement& PreparedStatement::bindDouble(int index, double value) {
    statement_->bindDouble(index, value);
    return *this;
}

PreparedStatement& PreparedStatement::bindText(int index, std::string_view text) {
    statement_->bindText(index, text);
    return *this;
}

PreparedStatement& PreparedStatement::bindBlob(int index, std::string_view bytes) {
    statement_->bindBlob(index, bytes);
    return *this;
}

PreparedStatement& PreparedStatement::bindNull(int index) {
    statement_->bindNull(index);
    return *this;
}

void PreparedStatement::run() {
    try {
        statement_->runToEnd();
    } catch (...) {
        statement_->reset();
        throw;
    }
    statement_->reset();
}

bool PreparedStatement::step() {
    try {
        if (statement_->step()) {
            return true;
        }
    } catch (...) {
        statement_->reset();
        throw;
    }
    statement_->reset();
    return false;
}

Cell PreparedStatement::column(int index) const {
    return statement_->cell(index);
}

void PreparedStatement::reset() {
    statement_->reset();
}

} // namespace vamo::storage
