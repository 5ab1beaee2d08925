/*
 * Opens, creates and runs statements against one SQLite file per Database. The factory functions
 * check the file on disk, open a Connection with the wanted flags and then check or write the
 * password record before wrapping the connection. create removes the file again when any of that
 * fails. Each execute tokenizes the statement once, then sends CREATE TABLE through
 * translateCreateTable and everything else through translateStatement, with referenced files
 * attached for the run.
 */
#include "storage/database.h"

#include "platform/ascii_text.h"
#include "storage/attached_files.h"
#include "storage/cell_text.h"
#include "storage/connection.h"
#include "storage/create_table.h"
#include "storage/dialect.h"
#include "storage/password.h"
#include "storage/sql_tokenizer.h"
#include "storage/statement.h"

#include <sqlite3.h>

#include <filesystem>

namespace vamo::storage {

using platform::equalsIgnoringCase;
namespace {

// "VAMO": marks the files this layer creates; writing it also writes the file's header.
constexpr int applicationId = 0x56414D4F;

// Built from a u8string so that the bytes are read as UTF-8, whatever narrow encoding the platform
// uses for std::string paths.
std::filesystem::path fileSystemPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A file SQLite is to open: SQLite would take an empty file for an empty database, and a database file
// always has a header.
void requireDatabaseFile(const std::string& path) {
    const auto file = fileSystemPath(path);
    std::error_code error;
    // This overload of status never throws: a path that cannot be examined comes back with a
    // status that exists() rejects, so it is reported as not found.
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        throw DatabaseError("cannot open database '" + path + "': file not found");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw DatabaseError("cannot open database '" + path + "': not a file");
    }
    if (std::filesystem::file_size(file, error) == 0) {
        throw DatabaseError("cannot open database '" + path + "': file is not a database");
    }
}

// Only a password with at least one character reaches checkPassword or writeEmptyDatabase, so an
// empty text behaves exactly like none.
std::optional<std::string> nonEmpty(const std::optional<std::string>& password) {
    if (password && !password->empty()) {
        return password;
    }
    return std::nullopt;
}

// A file without the password table counts as unprotected, and any given password is ignored. The
// record is read before the password is looked at, so a table without a row is reported as damaged
// even when no password was given; only the first row is compared.
void checkPassword(Connection& connection, const std::optional<std::string>& password) {
    if (!connection.hasTable(passwordTable)) {
        return;
    }
    Statement read(connection, "SELECT salt, hash FROM " + quotedIdentifier(passwordTable), "password check");
    if (!read.step()) {
        throw DatabaseError("the password record of database '" + connection.path() + "' is damaged");
    }
    const std::string salt = cellText(read.cell(0), false);
    const std::string hash = cellText(read.cell(1), false);
    if (!password) {
        throw DatabaseError("database '" + connection.path() + "' is protected by a password");
    }
    if (!passwordMatches(*password, salt, hash)) {
        throw DatabaseError("wrong password for database '" + connection.path() + "'");
    }
}

// The header mark, the password table and its one row are written in one immediate transaction.
// The rollback goes through sqlite3_exec with its result ignored, so a rollback that fails as well
// cannot replace the exception being rethrown.
void writeEmptyDatabase(Connection& connection, const std::optional<std::string>& password) {
    connection.run("BEGIN IMMEDIATE");
    try {
        connection.run("PRAGMA application_id = " + std::to_string(applicationId));
        if (password) {
            const std::string table = quotedIdentifier(passwordTable);
            connection.run("CREATE TABLE " + table + "(salt TEXT NOT NULL, hash TEXT NOT NULL)");
            const std::string salt = newPasswordSalt();
            Statement insert(connection, "INSERT INTO " + table + "(salt, hash) VALUES(?1, ?2)",
                             "password record");
            insert.bindText(1, salt);
            insert.bindText(2, passwordHash(*password, salt));
            insert.runToEnd();
        }
        connection.run("COMMIT");
    } catch (...) {
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

Database::Database(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
}

Database::~Database() = default;
Database::Database(Database&& other) noexcept = default;
Database& Database::operator=(Database&& other) noexcept = default;

Database Database::open(const std::string& path, const std::optional<std::string>& password) {
    requireDatabaseFile(path);
    // Opened without SQLITE_OPEN_CREATE, so a file that vanished after the check is not made anew
    // here.
    auto connection = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE);
    checkPassword(*connection, nonEmpty(password));
    return Database(std::move(connection));
}

Database Database::openReadOnly(const std::string& path) {
    requireDatabaseFile(path);
    auto connection = std::make_unique<Connection>(path, SQLITE_OPEN_READONLY);
    // No password can be passed, so a protected file always fails here with the protected-file
    // error.
    checkPassword(*connection, std::nullopt);
    return Database(std::move(connection));
}

Database Database::openKeepingLog(const std::string& path) {
    requireDatabaseFile(path);
    auto connection = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE, "open", true);
    checkPassword(*connection, std::nullopt);
    return Database(std::move(connection));
}

Database Database::create(const std::string& path, const std::optional<std::string>& password) {
    const auto file = fileSystemPath(path);
    std::error_code error;
    // A link counts, even one to nothing: a new database is never made through a link.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        throw DatabaseError("cannot create database '" + path + "': file already exists");
    }
    std::unique_ptr<Connection> connection;
    try {
        connection = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "create");
        writeEmptyDatabase(*connection, nonEmpty(password));
    } catch (...) {
        // A half-made file would pass for a database later.
        connection.reset();
        // The connection is closed first so that the file is no longer held open when it is
        // removed. The error_code overload of remove never throws, so the exception rethrown is
        // the original one.
        std::filesystem::remove(file, error);
        throw;
    }
    return Database(std::move(connection));
}

// A moved-from Database holds a null connection_; every method goes through here and throws
// instead of dereferencing it.
Connection& Database::connection() const {
    if (!connection_) {
        throw DatabaseError("the database is closed (moved from)");
    }
    return *connection_;
}

void Database::execute(std::string_view statement) {
    Connection& database = connection();
    database.detachPending();
    const auto tokens = tokenize(statement);
    // The existence test comes before running, so an existing table is reported by its name as
    // written in the statement.
    if (auto create = translateCreateTable(statement, tokens)) {
        if (database.hasTable(create->table)) {
            throw DatabaseError("table '" + create->table + "' already exists");
        }
        Statement(database, create->sql, statement).runToEnd();
        return;
    }
    // The callback runs once for each [;database=PATH] reference and gives the schema that file is
    // attached under.
    const auto translated =
        translateStatement(statement, tokens, [&database] { return database.newSchemaName(); });
    // Declared before run, so it is destroyed after the statement and the files stay attached for
    // the whole run.
    const AttachedFiles attached(database, translated.sources, statement);
    Statement run(database, translated.sql, statement, translated.sources);
    // A placeholder left without a value would be written as null.
    run.bindTexts({});
    run.runToEnd();
}

void Database::execute(std::string_view statement, const std::vector<std::string>& values) {
    Connection& database = connection();
    database.detachPending();
    const auto tokens = tokenize(statement);
    // Used here only as a test; the recursive call tokenizes and translates the statement again.
    if (translateCreateTable(statement, tokens)) {
        // Made through the one path that carries the dialect's column types and limits over.
        if (!values.empty()) {
            throw DatabaseError("a statement that creates a table takes no values: "
                                + std::string(statement));
        }
        execute(statement);
        return;
    }
    const auto translated =
        translateStatement(statement, tokens, [&database] { return database.newSchemaName(); });
    const AttachedFiles attached(database, translated.sources, statement);
    Statement run(database, translated.sql, statement, translated.sources);
    run.bindTexts(values);
    run.runToEnd();
}

void Database::markAsScratch() {
    connection().run("PRAGMA synchronous=OFF");
}

void Database::useWriteAheadLog() {
    Statement mode(connection(), "PRAGMA journal_mode=WAL", "write-ahead log");
    // journal_mode answers with the mode in force afterwards, so any other answer means SQLite
    // kept the old mode.
    if (!mode.step() || cellText(mode.cell(0), false) != "wal") {
        throw DatabaseError("database '" + path() + "' cannot use a write-ahead log");
    }
    // Set after the switch, so that in WAL mode each commit is synced to disk.
    connection().run("PRAGMA synchronous=FULL");
}

void Database::useRollbackJournal() {
    Statement mode(connection(), "PRAGMA journal_mode=DELETE", "rollback journal");
    if (!mode.step() || cellText(mode.cell(0), false) != "delete") {
        throw DatabaseError("database '" + path() + "' cannot leave its write-ahead log");
    }
}

std::vector<std::string> Database::tableNames() const {
    // The ESCAPE makes the underscore literal, so only names beginning with sqlite_ are left out
    // and a name like sqliteX is kept. The password table is left out in any letter case.
    Statement list(
        connection(),
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
        " AND name <> ?1 COLLATE NOCASE ORDER BY rowid",
        "table list");
    list.bindText(1, passwordTable);
    std::vector<std::string> names;
    while (list.step()) {
        names.push_back(cellText(list.cell(0), false));
    }
    return names;
}

bool Database::hasTable(std::string_view name) const {
    // The password table is hidden here as it is in tableNames. The name is compared ignoring
    // ASCII case before the connection is asked.
    return !equalsIgnoringCase(name, passwordTable) && connection().hasTable(name);
}

const std::string& Database::path() const {
    return connection().path();
}

} // namespace vamo::storage
