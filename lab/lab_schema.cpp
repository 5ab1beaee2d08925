#include "lab/lab_schema.h"

#include "lab/lab_roles.h"

#include <string>

namespace vamo::lab {
namespace {

// The version in the database; none when there is no lab_schema table.
std::optional<int> storedVersion(PgConnection& connection) {
    auto exists = connection.exec("select to_regclass('lab_schema') is not null");
    if (exists.text(0, 0) != "t") {
        return std::nullopt;
    }
    auto version = connection.exec("select max(version) from lab_schema");
    return version.isNull(0, 0) ? 0 : static_cast<int>(version.integer(0, 0));
}

} // namespace

void initLabSchema(PgConnection& connection) {
    PgTransaction transaction(connection);
    // Two administrators initialising at once: the second waits here and then finds the tables.
    connection.exec("select pg_advisory_xact_lock(hashtext('vamodesk lab schema'))");
    const auto version = storedVersion(connection);
    if (version && (*version < 1 || *version > labSchemaVersion)) {
        throw LabDatabaseError("the " + connection.target() + " holds lab schema version "
                               + std::to_string(*version) + ", this labsync knows version "
                               + std::to_string(labSchemaVersion));
    }
    try {
        prepareLabRoles(connection);
        // The lab page's search by group number reads through trigrams; the extension is the
        // administrator's to create (the owner role may not).
        connection.exec("create extension if not exists pg_trgm");
        connection.exec("set local role vamo_lab_owner");
        if (!version) {
            connection.run(labSchemaSql());
        }
        if (!version || *version < labSchemaVersion) {
            connection.run(labHistorySchemaSql());
        }
        connection.run(labAccessSql());
        connection.run(labPageSql());
        connection.exec("reset role");
        restrictLabDatabaseConnections(connection);
    } catch (const LabAccessRefused& refused) {
        throw LabAccessRefused(
            std::string(refused.what())
                + ". labsync --init runs as the lab's administrator: a role that may create "
                  "roles and owns the database (or a superuser)",
            refused.sqlState());
    }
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
            + (*version == 1 ? ": the lab's administrator has to run labsync --init once to add the history "
                               "tables"
                             : ""));
    }
    auto roles = connection.exec("select 1 from pg_attribute where attrelid = 'stations'::regclass "
                                 "and attname = 'role_name' and not attisdropped");
    if (roles.rows() == 0) {
        throw LabDatabaseError("the " + connection.target()
                               + " has the lab tables of a labsync without roles: the lab's administrator "
                                 "runs labsync --init once more to set them up");
    }
}

} // namespace vamo::lab
