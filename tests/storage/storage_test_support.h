#pragma once

#include "storage/database.h"
#include "storage/query.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vamo::storage::support {

using testing::TempFolder;

// The message of the DatabaseError that action throws, or "(no error)".
template <typename Action>
std::string errorOf(Action&& action) {
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "(no error)";
}

// The named fields of every row of a query, row by row.
std::vector<std::vector<std::string>> rowsOf(Database& database, const std::string& select,
                                             const std::vector<std::string>& fields);

std::size_t rowCountOf(Database& database, const std::string& table);

// The names of the files attached to the connection besides main and temp.
std::vector<std::string> attachedSchemas(Database& database);

// The curve table statement as the host and the plug-ins join it, for a table name.
std::string curveTableStatement(const std::string& table);

} // namespace vamo::storage::support
