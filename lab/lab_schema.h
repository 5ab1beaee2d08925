#pragma once

#include "lab/pg.h"

// The lab database's tables (schema/lab_schema.sql, built into the library).
namespace vamo::lab {

inline constexpr int labSchemaVersion = 2;

// The SQL of schema/lab_schema.sql (version 1).
const char* labSchemaSql();
// The SQL of schema/lab_history.sql: the history tables that make version 1 version 2.
const char* labHistorySchemaSql();
// The SQL of schema/lab_access.sql: who may do what.
const char* labAccessSql();
// The SQL of schema/lab_page.sql: the lab page's users and the indexes of its queries.
const char* labPageSql();

// On the lab administrator's connection, in one transaction: makes the lab's roles when the server has
// none, creates the tables (owned by vamo_lab_owner) when the database has none, adds the history tables
// to a database of version 1 (with or without roles, every row kept), and sets the rules of each role
// (lab_access.sql) and the lab page's table and indexes (lab_page.sql), again each time: a database of an
// earlier labsync gets them too. Throws
// LabDatabaseError when another version or a part of the tables is there, or the connection's role may
// not create roles or own the database's schema.
void initLabSchema(PgConnection& connection);

// Throws LabDatabaseError with what to do when the database lacks the schema of this version.
void checkLabSchema(PgConnection& connection);

} // namespace vamo::lab
