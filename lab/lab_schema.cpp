/*
 * Creates the lab tables or upgrades them, and checks their version before use. storedVersion
 * reads the highest version in lab_schema, or reports that the table is missing. initLabSchema
 * works inside a transaction under an advisory lock: it loads the version 1 script when there is
 * no table and the history script when the version is 1. checkLabSchema only reads, and throws
 * with advice when the version differs.
 */
#include "lab/lab_schema.h"

#include <string>

namespace vamo::lab {
namespace {

// The version in the database; none when there is no lab_schema table.
std::optional<int> storedVersion(PgConnection& connection) {
    // to_regclass yields null for a missing table instead of raising an error, so this query never
    // aborts the surrounding transaction; libpq returns the boolean as "t" or "f".
    auto exists = connection.exec("select to_regclass('lab_schema') is not null");
    if (exists.text(0, 0) != "t") {
        return std::nullopt;
    }
    auto version = connection.exec("select max(version) from lab_schema");
    // An existing but empty lab_schema table counts as version 0, which initLabSchema refuses
    // because it is neither missing nor 1.
    return version.isNull(0, 0) ? 0 : static_cast<int>(version.integer(0, 0));
}

} // namespace

void initLabSchema(PgConnection& connection) {
    PgTransaction transaction(connection);
    // Two stations initialising at once: the second waits here and then finds the tables.
    connection.exec("select pg_advisory_xact_lock(hashtext('vamodesk lab schema'))");
    const auto version = storedVersion(connection);
    if (version == labSchemaVersion) {
        // Returning without commit lets PgTransaction's destructor roll back, which also releases
        // the transaction-scoped advisory lock.
        return;
    }
    if (version && *version != 1) {
        throw LabDatabaseError("the " + connection.target() + " holds lab schema version "
                               + std::to_string(*version) + ", this labsync knows version "
                               + std::to_string(labSchemaVersion));
    }
    // With no table the version 1 script runs first and the history script follows, so a new
    // database and one of version 1 both get the history tables.
    if (!version) {
        connection.run(labSchemaSql());
    }
    connection.run(labHistorySchemaSql());
    transaction.commit();
}

void checkLabSchema(PgConnection& connection) {
    const auto version = storedVersion(connection);
    if (!version) {
        throw LabDatabaseError("the " + connection.target()
                               + " has no lab tables yet: run labsync --init once to create them");
    }
    if (*version != labSchemaVersion) {
        throw LabDatabaseError(
            "the " + connection.target() + " holds lab schema version " + std::to_string(*version)
            + ", this labsync knows version " + std::to_string(labSchemaVersion)
            + (*version == 1 ? ": run labsync --init once to add the history tables" : ""));
    }
}

} // namespace vamo::lab
