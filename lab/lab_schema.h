#pragma once

#include "lab/pg.h"

// The lab database's tables (schema/lab_schema.sql, built into the library).
namespace vamo::lab {

inline constexpr int labSchemaVersion = 1;

// The SQL of schema/lab_schema.sql.
const char* labSchemaSql();

// Creates the tables in one transaction. Does nothing when the schema of this version is there; throws
// LabDatabaseError when another version or a part of the tables is.
void initLabSchema(PgConnection& connection);

// Throws LabDatabaseError with what to do when the database lacks the schema of this version.
void checkLabSchema(PgConnection& connection);

} // namespace vamo::lab
