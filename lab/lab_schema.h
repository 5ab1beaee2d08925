#pragma once

#include "lab/pg.h"

// The lab database's tables (schema/lab_schema.sql, built into the library).
namespace vamo::lab {

inline constexpr int labSchemaVersion = 2;

// The SQL of schema/lab_schema.sql (version 1).
const char* labSchemaSql();
// The SQL of schema/lab_history.sql: the history tables that make version 1 version 2.
const char* labHistorySchemaSql();

// Creates the tables in one transaction, or adds the history tables to a database of version 1. Does
// nothing when the schema of this version is there; throws LabDatabaseError when another version or a
// part of the tables is.
void initLabSchema(PgConnection& connection);

// Throws LabDatabaseError with what to do when the database lacks the schema of this version.
void checkLabSchema(PgConnection& connection);

} // namespace vamo::lab
