#pragma once

#include "storage/database.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The password-protected databases made from the station's templates db/temp_normal1.mdb (else
// db/temp_normal2.mdb): the summary database and the upload database.
namespace vamo::plugin {

inline constexpr const char* normalDatabasePassword = "zup";

// db/temp_normal1.mdb, else db/temp_normal2.mdb; none when neither exists.
std::optional<std::filesystem::path> normalDatabaseTemplate(const std::filesystem::path& stationFolder);

// Opens the database at `path` with the password. A missing file is made first, whole or not at all:
// the template is copied under a temporary name, `createStatement` makes its table, and the copy is
// renamed into place; the folder is created when missing. Throws DatabaseError when neither template
// exists, and the errors of the copy and the statement.
storage::Database openNormalDatabase(const std::filesystem::path& stationFolder,
                                     const std::filesystem::path& path, std::string_view createStatement);

} // namespace vamo::plugin
