#pragma once

#include "lab/connection_setting.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// A small RAII layer over libpq: a connection, a result, statements with bound parameters only.
namespace vamo::lab {

// Every failure of the lab database; the text names the server the connection goes to, never the
// connection setting. sqlState() is the server's SQLSTATE of a refused statement ("" otherwise).
class LabDatabaseError : public std::runtime_error {
public:
    explicit LabDatabaseError(const std::string& what, std::string sqlState = {})
        : std::runtime_error(what),
          sqlState_(std::move(sqlState)) {}
    const std::string& sqlState() const { return sqlState_; }

private:
    std::string sqlState_;
};

// The server refused a statement for want of privilege: a station's role writing rows that are not its
// station's, or rows marked deleted; the reader's role writing at all.
class LabAccessRefused : public LabDatabaseError {
public:
    using LabDatabaseError::LabDatabaseError;
};

// A connection setting that is not used (see checkConnectionSetting); nothing was sent to a server.
class LabSettingRefused : public LabDatabaseError {
public:
    using LabDatabaseError::LabDatabaseError;
};

// One parameter of a statement: a text in PostgreSQL's input form, or null.
using Parameter = std::optional<std::string>;

class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    // The value as text ("" for null).
    std::string text(int row, int column) const;
    // The value as a whole number; LabDatabaseError when it is none (null included).
    long long integer(int row, int column) const;
    // Rows changed by an insert, update or delete.
    long long affected() const;

private:
    friend class PgConnection;
    pg_result* result_;
};

class PgConnection {
public:
    // Connects with a libpq connection string that checkConnectionSetting accepts, with TLS and the
    // server's certificate verified unless it goes to a local socket. Throws LabSettingRefused, and
    // LabDatabaseError naming the target.
    explicit PgConnection(const std::string& connectionString);
    ~PgConnection();
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&&) = delete;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with $1, $2, ... bound to `parameters`. Throws LabDatabaseError.
    PgResult exec(std::string_view sql, const std::vector<Parameter>& parameters = {});
    // Runs a script of several statements without parameters.
    void run(std::string_view script);

    // Whether the connection is still up (a failed statement may have lost it).
    bool alive() const;
    // "lab database D on H:P" for messages.
    const std::string& target() const { return target_; }
    // The role the connection logged in as, and the database, host and port it reached.
    std::string user() const;
    std::string database() const;
    std::string host() const;
    std::string port() const;
    // The SCRAM-SHA-256 verifier of `password` for `role`, made here: what the server stores of it.
    std::string passwordVerifier(const std::string& password, const std::string& role) const;

private:
    [[noreturn]] void fail(std::string_view what, pg_result* result) const;

    pg_conn* connection_;
    std::string target_;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() was called.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& connection);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit();

private:
    PgConnection& connection_;
    bool open_ = true;
};

} // namespace vamo::lab
