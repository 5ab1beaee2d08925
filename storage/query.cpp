/*
 * Loads every row of one SELECT into memory when constructed, keeping the field names and
 * per-field FLOAT32 flags; single-table queries also keep each row's rowid in rowids_, parallel to
 * rows_. The index current_ walks the cached rows, and reads come from the cached cells or, in
 * Edit or Append mode, from pending_. append() or edit() load the base table's columns and switch
 * mode, set() records values by base column index, and every move, post(), append() or edit()
 * turns those values into an INSERT or UPDATE by rowid. After a write the row is read again
 * through rowSql_, so the cache shows what the table now holds.
 */
#include "storage/query.h"

#include "platform/ascii_text.h"
#include "platform/number_text.h"
#include "storage/attached_files.h"
#include "storage/connection.h"
#include "storage/dialect.h"
#include "storage/select_form.h"
#include "storage/sql_tokenizer.h"
#include "storage/statement.h"

#include <sqlite3.h>

#include <algorithm>

namespace vamo::storage {

using platform::equalsIgnoringCase;
namespace {

constexpr std::string_view float32Type = "FLOAT32";

// Copies the cells from firstColumn onwards; passing 1 skips the injected rowid column. The
// reserve is clamped at 0, so a firstColumn past the end reserves nothing instead of wrapping when
// cast to size_t.
std::vector<Cell> cellsOf(const Statement& statement, int firstColumn) {
    std::vector<Cell> row;
    row.reserve(static_cast<std::size_t>(std::max(0, statement.columnCount() - firstColumn)));
    for (int column = firstColumn; column < statement.columnCount(); ++column) {
        row.push_back(statement.cell(column));
    }
    return row;
}

// Column 0 holds the injected rowid; a non-integer cell gives 0 instead of throwing.
std::int64_t rowidOf(const Statement& statement) {
    const Cell cell = statement.cell(0);
    const auto* rowid = std::get_if<std::int64_t>(&cell);
    return rowid != nullptr ? *rowid : 0;
}

} // namespace

// With no values, bindTexts requires the statement to have no placeholders at all.
Query::Query(Database& database, std::string_view statement) : Query(database, statement, {}) {
}

Query::Query(Database& database, std::string_view statement, const std::vector<std::string>& values)
    : connection_(&database.connection()),
      statement_(statement) {
    connection_->detachPending();
    const auto tokens = tokenize(statement);
    const SelectForm form = analyseSelect(tokens);
    const auto translated =
        translateStatement(statement, tokens, [this] { return connection_->newSchemaName(); });
    std::string sql = translated.sql;
    // In an editable query, result column 0 is the injected rowid. Starting the fields at 1 keeps
    // index i of names_, float32_ and every row pointing at the same field.
    const int firstField = form.editable ? 1 : 0;
    if (form.editable) {
        // SELECT itself is never rewritten, so it ends at the same offset in the translated text.
        const std::string rowid = quotedIdentifier(form.qualifier) + ".rowid";
        // For "SELECT a FROM t" with qualifier t, tokens[0].end is 6, and the text becomes SELECT
        // "t".rowid, a FROM t.
        sql.insert(tokens[0].end, " " + rowid + ",");
        // Re-reads one row with the same column list and FROM part, filtered by rowid. readRow
        // therefore gets cells in the same layout as the rows loaded here: rowid first, then the
        // fields.
        rowSql_ = "SELECT " + rowid + ", "
                  + translateTokens(statement, tokens, form.columnsFirst, form.columnsLast) + " FROM "
                  + translateTokens(statement, tokens, form.fromFirst, form.fromLast) + " WHERE " + rowid
                  + " = ?1";
    }
    {
        // The block limits how long AttachedFiles and select live. Locals are destroyed in reverse
        // order, so select is finalized before attached ends.
        const AttachedFiles attached(*connection_, translated.sources, statement);
        Statement select(*connection_, sql, statement, translated.sources);
        select.bindTexts(values);
        for (int column = firstField; column < select.columnCount(); ++column) {
            names_.push_back(select.columnName(column));
            // Expressions have no declared type, and columnDeclaredType returns "" for them, so
            // they are never flagged.
            float32_.push_back(equalsIgnoringCase(select.columnDeclaredType(column), float32Type));
        }
        while (select.step()) {
            if (form.editable) {
                // rowids_ stays empty for read-only queries and matches rows_ one for one for
                // editable ones.
                rowids_.push_back(rowidOf(select));
            }
            rows_.push_back(cellsOf(select, firstField));
        }
    }
    if (form.editable) {
        editable_ = true;
        table_ = form.table;
    }
}

void Query::loadBaseColumns() {
    // Only a query that writes needs them; most queries only read.
    if (!baseColumns_.empty()) {
        // The columns are loaded once, so the column indexes already held in pending_ stay valid
        // across later append() and edit() calls.
        return;
    }
    Statement columns(*connection_, "SELECT name, type FROM pragma_table_info(?1, 'main')", statement_);
    columns.bindText(1, table_);
    while (columns.step()) {
        baseColumns_.push_back(BaseColumn{cellText(columns.cell(0), false),
                                          equalsIgnoringCase(cellText(columns.cell(1), false), float32Type)});
    }
}

void Query::first() {
    // A pending change is posted before the cursor moves, because updatePending writes to the row
    // at current_.
    postIfPending();
    current_ = 0;
}

void Query::next() {
    postIfPending();
    // The cursor stops at rows_.size(), the eof position, and never goes past it.
    if (current_ < rows_.size()) {
        ++current_;
    }
}

void Query::last() {
    postIfPending();
    // For an empty query this gives 0, which equals size, so eof() is true.
    current_ = rows_.empty() ? 0 : rows_.size() - 1;
}

void Query::moveTo(std::size_t row) {
    postIfPending();
    // Any row number past the end lands on eof rather than an out-of-range index.
    current_ = std::min(row, rows_.size());
}

bool Query::hasField(std::string_view name) const {
    return std::any_of(names_.begin(), names_.end(),
                       [name](const std::string& field) { return equalsIgnoringCase(field, name); });
}

std::size_t Query::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (equalsIgnoringCase(names_[i], name)) {
            return i;
        }
    }
    fail("no field '" + std::string(name) + "'");
}

// Compares a result field's name with base column names. A field whose result name differs from
// its column name, such as an alias or an expression, never finds its pending value.
const Query::PendingValue* Query::pendingFor(std::string_view fieldName) const {
    for (const auto& value : pending_) {
        if (equalsIgnoringCase(baseColumns_[value.column].name, fieldName)) {
            return &value;
        }
    }
    return nullptr;
}

std::string Query::field(std::string_view name) const {
    const std::size_t index = fieldIndex(name);
    if (mode_ != Mode::Browse) {
        // A value given to set() shadows the cached cell. In Append mode an unset field reads ""
        // because no row exists yet, while in Edit mode it falls back to the current row.
        if (const auto* value = pendingFor(names_[index])) {
            return value->bytes;
        }
        if (mode_ == Mode::Append) {
            return {};
        }
    }
    if (eof()) {
        return {};
    }
    return cellText(rows_[current_][index], float32_[index]);
}

std::int64_t Query::integerField(std::string_view name) const {
    // This goes through field(), so a value set while editing is parsed just like a stored one.
    const std::string text = field(name);
    const auto value = platform::parseInteger64(text);
    if (!value) {
        fail("the field '" + std::string(name) + "' holds '" + text + "', not a whole number");
    }
    return *value;
}

bool Query::isNull(std::string_view name) const {
    const std::size_t index = fieldIndex(name);
    if (mode_ != Mode::Browse) {
        if (const auto* value = pendingFor(names_[index])) {
            // These cases mirror field(): in Append mode an unset field counts as null, and eof
            // counts as null below.
            return value->kind == ValueKind::Null;
        }
        if (mode_ == Mode::Append) {
            return true;
        }
    }
    return eof() || std::holds_alternative<std::monostate>(rows_[current_][index]);
}

void Query::requireEditable() const {
    if (!editable_) {
        fail("the query cannot write back (only single-table queries can)");
    }
}

void Query::append() {
    // requireEditable runs first, so a read-only query fails before any database work. append()
    // does not require a current row, so appending to an empty query works.
    requireEditable();
    loadBaseColumns();
    postIfPending();
    mode_ = Mode::Append;
}

void Query::edit() {
    requireEditable();
    loadBaseColumns();
    postIfPending();
    // This is checked after posting, because posting an update can erase the current row.
    if (eof()) {
        fail("no current row to edit");
    }
    mode_ = Mode::Edit;
}

std::size_t Query::baseColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < baseColumns_.size(); ++i) {
        if (equalsIgnoringCase(baseColumns_[i].name, name)) {
            return i;
        }
    }
    fail("no column '" + std::string(name) + "' in table '" + table_ + "'");
}

// A second set on the same column replaces the earlier value, so each base column appears at most
// once in the INSERT or UPDATE. Names are resolved against the table's columns, not the selected
// fields, so unselected columns can be set.
void Query::setPending(std::string_view name, ValueKind kind, std::string_view bytes) {
    if (mode_ == Mode::Browse) {
        fail("set '" + std::string(name) + "' needs append() or edit() first");
    }
    const std::size_t column = baseColumnIndex(name);
    PendingValue value{column, kind, std::string(bytes)};
    for (auto& existing : pending_) {
        if (existing.column == column) {
            existing = std::move(value);
            return;
        }
    }
    pending_.push_back(std::move(value));
}

void Query::set(std::string_view name, std::string_view text) {
    setPending(name, ValueKind::Text, text);
}

void Query::setBlob(std::string_view name, std::string_view bytes) {
    setPending(name, ValueKind::Blob, bytes);
}

void Query::post() {
    if (mode_ == Mode::Browse) {
        fail("nothing to post: append() or edit() first");
    }
    postIfPending();
}

void Query::cancel() {
    // Drops the pending values without any database work. The write paths also call it to return
    // to Browse.
    mode_ = Mode::Browse;
    pending_.clear();
}

void Query::postIfPending() {
    if (mode_ == Mode::Append) {
        // If the write throws, cancel below is never reached, so the mode and the pending values
        // survive for another post() or cancel().
        insertPending();
    } else if (mode_ == Mode::Edit) {
        updatePending();
    }
    cancel();
}

void Query::bindPending(Statement& statement) const {
    // Placeholders are numbered 1..n in pending_ order, the same order in which insertPending and
    // updatePending list the columns.
    int index = 1;
    for (const auto& value : pending_) {
        switch (value.kind) {
        case ValueKind::Null:
            statement.bindNull(index);
            break;
        case ValueKind::Blob:
            statement.bindBlob(index, value.bytes);
            break;
        case ValueKind::Text: {
            // A Single column holds the float nearest to the number written.
            const auto number =
                baseColumns_[value.column].float32 ? platform::parseFloatingPoint(value.bytes) : std::nullopt;
            if (number) {
                statement.bindDouble(index, static_cast<float>(*number));
            } else {
                statement.bindText(index, value.bytes);
            }
            break;
        }
        }
        ++index;
    }
}

void Query::insertPending() {
    // Values set for a then b give INSERT INTO "t"("a", "b") VALUES(?1, ?2). With nothing set,
    // DEFAULT VALUES still adds a row.
    std::string sql = "INSERT INTO " + quotedIdentifier(table_);
    if (pending_.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string columns;
        std::string values;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            columns += (i == 0 ? "" : ", ") + quotedIdentifier(baseColumns_[pending_[i].column].name);
            values += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
        }
        sql += "(" + columns + ") VALUES(" + values + ")";
    }
    Statement insert(*connection_, sql, sql);
    bindPending(insert);
    insert.runToEnd();
    // SQLite reports the rowid of the most recent successful INSERT on this connection.
    const std::int64_t rowid = sqlite3_last_insert_rowid(connection_->handle());
    std::vector<Cell> row;
    // The pending values are cleared before re-reading, so if readRow throws, a later move cannot
    // insert the row a second time.
    cancel();
    // The new row goes to the end of the cache, whatever the query's ordering, and becomes
    // current. If it cannot be read back, the cache and current_ stay as they were.
    if (readRow(rowid, row)) {
        rows_.push_back(std::move(row));
        rowids_.push_back(rowid);
        current_ = rows_.size() - 1;
    }
}

void Query::updatePending() {
    // Values set for a then b give UPDATE "t" SET "a" = ?1, "b" = ?2 WHERE rowid = ?3. With
    // nothing set, no UPDATE runs, but the row is still re-read below.
    if (!pending_.empty()) {
        std::string assignments;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            assignments += (i == 0 ? "" : ", ") + quotedIdentifier(baseColumns_[pending_[i].column].name)
                           + " = ?" + std::to_string(i + 1);
        }
        const std::string sql = "UPDATE " + quotedIdentifier(table_) + " SET " + assignments
                                + " WHERE rowid = ?" + std::to_string(pending_.size() + 1);
        Statement update(*connection_, sql, sql);
        bindPending(update);
        update.bindInteger(static_cast<int>(pending_.size() + 1), rowids_[current_]);
        update.runToEnd();
    }
    cancel();
    // A row that no longer exists is dropped from both vectors, so current_ then names the
    // following row or eof.
    if (!readRow(rowids_[current_], rows_[current_])) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(current_));
        rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(current_));
    }
}

void Query::remove() {
    requireEditable();
    // In Append mode the unsaved new row is simply discarded; the table is not touched. In Edit
    // mode the pending edits are dropped and the current row is deleted.
    if (mode_ == Mode::Append) {
        cancel();
        return;
    }
    cancel();
    if (eof()) {
        fail("no current row to delete");
    }
    const std::string sql = "DELETE FROM " + quotedIdentifier(table_) + " WHERE rowid = ?1";
    Statement deletion(*connection_, sql, sql);
    deletion.bindInteger(1, rowids_[current_]);
    deletion.runToEnd();
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(current_));
    rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(current_));
    // Like a data-aware grid: the next row becomes current, or the new last one.
    if (current_ >= rows_.size() && !rows_.empty()) {
        current_ = rows_.size() - 1;
    }
}

bool Query::readRow(std::int64_t rowid, std::vector<Cell>& row) {
    // Errors name the user's query rather than rowSql_.
    Statement read(*connection_, rowSql_, statement_);
    read.bindInteger(1, rowid);
    if (!read.step()) {
        return false;
    }
    // Starting at column 1 skips the rowid. row is overwritten only when the row is found.
    row = cellsOf(read, 1);
    return true;
}

void Query::fail(const std::string& what) const {
    throw DatabaseError(what + " (database '" + connection_->path() + "', query: " + statement_ + ")");
}

} // namespace vamo::storage
