/*
 * Wraps libpq. PgConnection opens a connection with fixed options, runs statements and scripts,
 * and turns every failed result into LabDatabaseError or LabAccessRefused through fail. PgResult
 * owns one PGresult and frees it with PQclear, and PgTransaction sends BEGIN and, unless commit
 * succeeded, ROLLBACK. exec and run place their result in a PgResult before checking it, so the
 * result is freed even when fail throws. Error texts name target_, which the constructor first
 * derives from the setting and then replaces with the names the live connection reports.
 */
#include "lab/pg.h"

#include "platform/number_text.h"

#include <libpq-fe.h>
#include <utility>

namespace vamo::lab {
namespace {

std::string trimmedMessage(const char* message) {
    std::string text = message != nullptr ? message : "";
    // Only trailing newlines and blanks are removed, so a libpq message like "timeout expired\n"
    // becomes "timeout expired".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Why a connection failed, with the way to set up a certificate where that is what failed. libpq's advice to
// weaken sslmode is left out: such a setting is refused.
std::string connectionFailure(const char* message) {
    std::string text = trimmedMessage(message);
    // Everything from that advice line onward is cut, so the message ends just before it.
    if (const auto advice = text.find("\nEither provide the file"); advice != std::string::npos) {
        text.erase(advice);
    }
    if (text.find("root certificate") != std::string::npos
        || text.find("certificate verify") != std::string::npos
        || text.find("server certificate") != std::string::npos) {
        text +=
            " (the lab's CA certificate belongs in sslrootcert=PATH of the connection setting or in "
            "~/.postgresql/root.crt of the user that connects; the server's certificate must name the host "
            "the setting names)";
    }
    return text;
}

} // namespace

PgResult::~PgResult() {
    if (result_ != nullptr) {
        PQclear(result_);
    }
}

// Its own result is freed before the other's is taken; the other is left null, so its destructor
// frees nothing.
PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        if (result_ != nullptr) {
            PQclear(result_);
        }
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PgResult::rows() const {
    return PQntuples(result_);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

std::string PgResult::text(int row, int column) const {
    // The copy uses PQgetlength rather than stopping at a zero byte; a null value has length 0 and
    // gives "".
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

long long PgResult::integer(int row, int column) const {
    // A value that is no whole number (null, or a column of another type) is never taken for 0.
    const char* value = PQgetvalue(result_, row, column);
    const auto number = value != nullptr ? platform::parseInteger64(value) : std::nullopt;
    if (!number) {
        // The message quotes the offending value and its position, e.g. "(row 0, column 2)".
        throw LabDatabaseError("the lab database gave '" + std::string(value != nullptr ? value : "")
                               + "' where a whole number belongs (row " + std::to_string(row) + ", column "
                               + std::to_string(column) + ")");
    }
    return *number;
}

long long PgResult::affected() const {
    const char* tuples = PQcmdTuples(result_);
    // PQcmdTuples gives "" for commands that report no row count, such as BEGIN; that and any
    // other non-number become 0.
    return tuples != nullptr ? platform::parseInteger64(tuples).value_or(0) : 0;
}

PgConnection::PgConnection(const std::string& connectionString)
    : connection_(nullptr),
      target_(describeTarget(connectionString)) {
    // Runs before any network call, so a refused setting throws without contacting a server.
    checkConnectionSetting(connectionString);
    // connect_timeout keeps a mirror pass from hanging on a server that does not answer; what the
    // connection string says comes next and wins over those. TLS with the certificate verified comes last
    // and wins over a service file and the environment (libpq uses no TLS on a local socket); GSSAPI
    // encryption, which would stand in for TLS without that check, is off.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname",
                              "sslmode",         "gssencmode",       nullptr};
    const char* values[] = {"10", "labsync", connectionString.c_str(), "verify-full", "disable", nullptr};
    // The final 1 is expand_dbname: libpq parses the connection string in dbname into its own
    // keywords at that place in the list.
    connection_ = PQconnectdbParams(keywords, values, 1);
    // PQconnectdbParams returns null only when it cannot allocate the connection object.
    if (connection_ == nullptr) {
        throw LabDatabaseError("cannot connect to " + target_ + ": out of memory");
    }
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string reason = connectionFailure(PQerrorMessage(connection_));
        // The failed connection is finished and nulled here because a constructor that throws runs
        // no destructor.
        PQfinish(connection_);
        connection_ = nullptr;
        throw LabDatabaseError("cannot connect to " + target_ + ": " + reason);
    }
    // The names the connection ended up with (a service may have given them).
    target_ = "lab database " + database() + " on " + host() + (port().empty() ? "" : ":" + port());
    // A processor that does nothing keeps server notices, such as those raised by a script, out of
    // libpq's default output on stderr.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    if (connection_ != nullptr) {
        PQfinish(connection_);
    }
}

PgConnection::PgConnection(PgConnection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      target_(std::move(other.target_)) {
}

void PgConnection::fail(std::string_view what, pg_result* result) const {
    const std::string detail =
        trimmedMessage(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state != nullptr ? state : "";
    // 42501 is the standard SQLSTATE insufficient_privilege; it becomes LabAccessRefused, and
    // every other failure becomes LabDatabaseError with its SQLSTATE kept.
    if (sqlState == "42501") {
        throw LabAccessRefused("the " + target_ + " refused this to role " + user() + ": " + detail
                                   + ". A station's role writes only its own station's rows and none marked "
                                     "deleted; the record browser's role only reads",
                               sqlState);
    }
    throw LabDatabaseError(std::string(what) + " on " + target_ + ": " + detail, sqlState);
}

std::string PgConnection::passwordVerifier(const std::string& password, const std::string& role) const {
    // libpq computes the verifier on the client; the returned buffer belongs to libpq, so it is
    // copied before PQfreemem.
    char* verifier = PQencryptPasswordConn(connection_, password.c_str(), role.c_str(), "scram-sha-256");
    if (verifier == nullptr) {
        throw LabDatabaseError("cannot make a password verifier on " + target_ + ": "
                               + trimmedMessage(PQerrorMessage(connection_)));
    }
    std::string text = verifier;
    PQfreemem(verifier);
    return text;
}

namespace {

std::string orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

std::string PgConnection::user() const {
    // Each of these accessors gives "" once connection_ is null, e.g. after this object was moved
    // from.
    return connection_ != nullptr ? orEmpty(PQuser(connection_)) : "";
}

std::string PgConnection::database() const {
    return connection_ != nullptr ? orEmpty(PQdb(connection_)) : "";
}

std::string PgConnection::host() const {
    return connection_ != nullptr ? orEmpty(PQhost(connection_)) : "";
}

std::string PgConnection::port() const {
    return connection_ != nullptr ? orEmpty(PQport(connection_)) : "";
}

PgResult PgConnection::exec(std::string_view sql, const std::vector<Parameter>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        // A disengaged Parameter becomes a null pointer, which PQexecParams binds as SQL null; the
        // pointers stay valid because `parameters` outlives the call.
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    const std::string statement(sql);
    // Null type and format arrays send every parameter as text and let the server infer its type;
    // the final 0 requests text results.
    PgResult result(PQexecParams(connection_, statement.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    // A null result means libpq produced no result at all, so the connection's own error message
    // is reported.
    if (result.result_ == nullptr) {
        fail("statement failed", nullptr);
    }
    const auto status = PQresultStatus(result.result_);
    // Any status other than these two, e.g. PGRES_FATAL_ERROR, throws through fail with the
    // result's message and SQLSTATE.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail("statement failed", result.result_);
    }
    return result;
}

void PgConnection::run(std::string_view script) {
    const std::string text(script);
    // PQexec takes several statements without parameters, returns only the last result, and stops
    // at the first statement that fails.
    PgResult result(PQexec(connection_, text.c_str()));
    if (result.result_ == nullptr) {
        fail("script failed", nullptr);
    }
    const auto status = PQresultStatus(result.result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail("script failed", result.result_);
    }
}

bool PgConnection::alive() const {
    return connection_ != nullptr && PQstatus(connection_) == CONNECTION_OK;
}

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection) {
    // A failed BEGIN throws from here, so no PgTransaction object exists and no ROLLBACK is
    // attempted.
    connection_.exec("BEGIN");
}

PgTransaction::~PgTransaction() {
    // A lost connection is not asked to roll back, and a failing ROLLBACK is swallowed because the
    // destructor may run during unwinding.
    if (open_ && connection_.alive()) {
        try {
            connection_.exec("ROLLBACK");
        } catch (const LabDatabaseError&) {
            // The server rolls back by itself when the connection is gone.
        }
    }
}

void PgTransaction::commit() {
    connection_.exec("COMMIT");
    // open_ is cleared only after COMMIT succeeds; a failed COMMIT leaves it set, so the
    // destructor still sends ROLLBACK.
    open_ = false;
}

} // namespace vamo::lab
