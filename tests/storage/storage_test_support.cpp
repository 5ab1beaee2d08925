/*
 * Helpers the storage tests share, built on Database and Query. rowsOf walks a query from first to
 * eof and collects the named fields of each row as text. attachedSchemas reads the SQLite database
 * list through rowsOf. rowCountOf counts the rows of a whole table. curveTableStatement builds the
 * curve table statement for any table name.
 */
#include "storage_test_support.h"

#include <cstdlib>
#include <stdexcept>

namespace vamo::storage::support {

std::vector<std::vector<std::string>> rowsOf(Database& database, const std::string& select,
                                             const std::vector<std::string>& fields) {
    Query query(database, select);
    std::vector<std::vector<std::string>> rows;
    for (query.first(); !query.eof(); query.next()) {
        std::vector<std::string> row;
        for (const auto& field : fields) {
            row.push_back(query.field(field));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t rowCountOf(Database& database, const std::string& table) {
    return Query(database, "select * from " + table).rowCount();
}

std::vector<std::string> attachedSchemas(Database& database) {
    std::vector<std::string> schemas;
    for (const auto& row : rowsOf(database, "PRAGMA database_list", {"name"})) {
        // Skips main and temp, so an empty result means no other file is left attached to the
        // connection.
        if (row[0] != "main" && row[0] != "temp") {
            schemas.push_back(row[0]);
        }
    }
    return schemas;
}

std::string curveTableStatement(const std::string& table) {
    return "Create Table " + table + "(ID int IDENTITY(1,1) PRIMARY KEY,"
           + "press Single default 0,run_time int," + "length Single default 0," + "length1 Single default 0,"
           + "length2 Single default 0," + "speed Single default 0)";
}

} // namespace vamo::storage::support
