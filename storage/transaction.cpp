/*
 * Wraps one SQLite transaction on the database's connection: the constructor begins it with BEGIN
 * IMMEDIATE, commit() ends it, and rollback() or the destructor discards it while it is still
 * open. The constructor, commit(), a rollback() of an open transaction and the destructor each
 * call detachPending() on the connection.
 */
#include "storage/transaction.h"

#include "platform/log.h"
#include "storage/connection.h"

#include <sqlite3.h>

namespace vamo::storage {

Transaction::Transaction(Database& database) : connection_(database.connection()) {
    connection_.detachPending();
    connection_.run("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // Fails harmlessly when SQLite has already rolled back (for example after a failed COMMIT).
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        platform::logWarning(platform::LogArea::Storage, "a transaction on " + connection_.path()
                                                             + " was rolled back: nothing of it was written");
    }
    connection_.detachPending();
}

void Transaction::commit() {
    if (!open_) {
        throw DatabaseError("the transaction on database '" + connection_.path() + "' is already committed");
    }
    connection_.run("COMMIT");
    // Cleared only after COMMIT ran without throwing, so a failed commit leaves it true and the
    // destructor rolls back.
    open_ = false;
    connection_.detachPending();
}

void Transaction::rollback() noexcept {
    if (open_) {
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        open_ = false;
        connection_.detachPending();
    }
}

} // namespace vamo::storage
