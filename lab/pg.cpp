#include "lab/pg.h"

#include "platform/number_text.h"

#include <libpq-fe.h>
#include <utility>

namespace vamo::lab {
namespace {

std::string trimmedMessage(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

PgResult::~PgResult() {
    if (result_ != nullptr) {
        PQclear(result_);
    }
}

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
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

long long PgResult::integer(int row, int column) const {
    // A value that is no whole number (null, or a column of another type) is never taken for 0.
    const char* value = PQgetvalue(result_, row, column);
    const auto number = value != nullptr ? platform::parseInteger64(value) : std::nullopt;
    if (!number) {
        throw LabDatabaseError("the lab database gave '" + std::string(value != nullptr ? value : "")
                               + "' where a whole number belongs (row " + std::to_string(row) + ", column "
                               + std::to_string(column) + ")");
    }
    return *number;
}

long long PgResult::affected() const {
    const char* tuples = PQcmdTuples(result_);
    return tuples != nullptr ? platform::parseInteger64(tuples).value_or(0) : 0;
}

std::string describeTarget(const std::string& connectionString) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
    if (options == nullptr) {
        const std::string reason = trimmedMessage(error);
        PQfreemem(error);
        return "the lab database (connection string not understood: " + reason + ")";
    }
    std::string database;
    std::string host;
    std::string port;
    std::string user;
    for (auto* option = options; option->keyword != nullptr; ++option) {
        const std::string value = option->val != nullptr ? option->val : "";
        const std::string_view keyword = option->keyword;
        if (keyword == "dbname") {
            database = value;
        } else if (keyword == "host" || (keyword == "hostaddr" && host.empty())) {
            host = value;
        } else if (keyword == "port") {
            port = value;
        } else if (keyword == "user") {
            user = value;
        }
    }
    PQconninfoFree(options);
    std::string text = "lab database " + (database.empty() ? std::string("(default)") : database) + " on "
                       + (host.empty() ? std::string("the local socket") : host);
    if (!port.empty()) {
        text += ":" + port;
    }
    if (!user.empty()) {
        text += " as " + user;
    }
    return text;
}

PgConnection::PgConnection(const std::string& connectionString)
    : connection_(nullptr),
      target_(describeTarget(connectionString)) {
    // connect_timeout keeps a mirror pass from hanging on a server that does not answer; what the
    // connection string says comes last and wins.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "labsync", connectionString.c_str(), nullptr};
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (connection_ == nullptr) {
        throw LabDatabaseError("cannot connect to " + target_ + ": out of memory");
    }
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string reason = trimmedMessage(PQerrorMessage(connection_));
        PQfinish(connection_);
        connection_ = nullptr;
        throw LabDatabaseError("cannot connect to " + target_ + ": " + reason);
    }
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

void PgConnection::fail(std::string_view what, const std::string& detail) const {
    throw LabDatabaseError(std::string(what) + " on " + target_ + ": " + detail);
}

PgResult PgConnection::exec(std::string_view sql, const std::vector<Parameter>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    const std::string statement(sql);
    PgResult result(PQexecParams(connection_, statement.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    if (result.result_ == nullptr) {
        fail("statement failed", trimmedMessage(PQerrorMessage(connection_)));
    }
    const auto status = PQresultStatus(result.result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail("statement failed", trimmedMessage(PQresultErrorMessage(result.result_)));
    }
    return result;
}

void PgConnection::run(std::string_view script) {
    const std::string text(script);
    PgResult result(PQexec(connection_, text.c_str()));
    if (result.result_ == nullptr) {
        fail("script failed", trimmedMessage(PQerrorMessage(connection_)));
    }
    const auto status = PQresultStatus(result.result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail("script failed", trimmedMessage(PQresultErrorMessage(result.result_)));
    }
}

bool PgConnection::alive() const {
    return connection_ != nullptr && PQstatus(connection_) == CONNECTION_OK;
}

PgTransaction::PgTransaction(PgConnection& connection) : connection_(connection) {
    connection_.exec("BEGIN");
}

PgTransaction::~PgTransaction() {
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
    open_ = false;
}

} // namespace vamo::lab
