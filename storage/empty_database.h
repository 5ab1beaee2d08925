#pragma once

#include <filesystem>

namespace vamo::storage {

// A new database file made from the station's empty template db/temp_mdb1.mdb, else db/temp_mdb2.mdb; an
// empty database is created when the station has neither, so that a lost template never stops a print.
// The file must not exist yet.
void createFromEmptyTemplate(const std::filesystem::path& file, const std::filesystem::path& stationFolder);

} // namespace vamo::storage
