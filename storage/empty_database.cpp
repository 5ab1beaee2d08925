/*
 * Copies the first station template found into the new file; when the station has no template, it
 * creates an empty database instead.
 */
#include "storage/empty_database.h"

#include "storage/database.h"

namespace vamo::storage {

void createFromEmptyTemplate(const std::filesystem::path& file, const std::filesystem::path& stationFolder) {
    for (const char* name : {"temp_mdb1.mdb", "temp_mdb2.mdb"}) {
        const auto source = stationFolder / "db" / name;
        if (std::filesystem::exists(source)) {
            // copy_file with default options throws when the target already exists, which keeps
            // the rule that the file must be new.
            std::filesystem::copy_file(source, file);
            // A template installed read-only must not make the copy read-only.
            std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            return;
        }
    }
    Database::create(file.string());
}

} // namespace vamo::storage
