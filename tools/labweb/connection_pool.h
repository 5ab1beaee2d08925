#pragma once

#include "lab/pg.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Connections to the lab database for the server's threads: one connection serves one request at a time
// (a libpq connection is never shared between threads), and goes back for the next when it is sound.
namespace vamo::labweb {

class ConnectionPool {
public:
    // Every connection reads only (its transactions are read-only) and ends a statement after
    // `statementTimeoutMs`.
    ConnectionPool(std::string connectionString, int statementTimeoutMs);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<lab::PgConnection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        lab::PgConnection& operator*() { return *connection_; }
        // The connection failed: it is closed instead of going back.
        void discard() { discarded_ = true; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<lab::PgConnection> connection_;
        bool discarded_ = false;
    };

    // An idle connection, or a new one. Throws LabDatabaseError.
    Lease take();

private:
    std::unique_ptr<lab::PgConnection> connect();
    void giveBack(std::unique_ptr<lab::PgConnection> connection);

    std::string connectionString_;
    int statementTimeoutMs_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<lab::PgConnection>> idle_;
};

} // namespace vamo::labweb
