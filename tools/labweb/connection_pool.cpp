/*
 * Hands out database connections through Lease objects. take() pops the most recently returned
 * idle connection under the mutex, or opens a new one outside the lock when none is idle. A
 * Lease's destructor pushes its connection back unless discard() was called or the connection is
 * no longer alive. The idle list has no upper bound, and a connection that is not given back is
 * destroyed with its lease.
 */
#include "tools/labweb/connection_pool.h"

namespace vamo::labweb {

ConnectionPool::ConnectionPool(std::string connectionString, int statementTimeoutMs)
    : connectionString_(std::move(connectionString)),
      statementTimeoutMs_(statementTimeoutMs) {
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<lab::PgConnection> connection)
    : pool_(pool),
      connection_(std::move(connection)) {
}

ConnectionPool::Lease::~Lease() {
    // A discarded or dead connection stays in connection_ and is freed with the lease, so only
    // sound connections reach idle_.
    if (!discarded_ && connection_->alive()) {
        pool_.giveBack(std::move(connection_));
    }
}

std::unique_ptr<lab::PgConnection> ConnectionPool::connect() {
    // Configuration runs once per new connection; reused idle connections keep these session-level
    // settings because each set_config passes false, not just for one transaction.
    auto connection = std::make_unique<lab::PgConnection>(connectionString_);
    // The page's queries are short: compiling them (jit) would cost more than it saves.
    connection->exec("select set_config('application_name', 'labweb', false), "
                     "set_config('default_transaction_read_only', 'on', false), "
                     "set_config('statement_timeout', $1, false), set_config('jit', 'off', false)",
                     {std::to_string(statementTimeoutMs_)});
    return connection;
}

ConnectionPool::Lease ConnectionPool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // Taking from the back makes reuse last-in first-out: the connection returned most
            // recently is handed out first.
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Connecting runs after the lock is released, so a slow or failing connect does not block
    // other threads' take or giveBack; if it throws, no lease is created.
    return Lease(*this, connect());
}

void ConnectionPool::giveBack(std::unique_ptr<lab::PgConnection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

} // namespace vamo::labweb
