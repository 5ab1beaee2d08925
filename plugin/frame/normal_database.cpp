/*
 * Opens the password-protected databases of a station, and makes a missing one from a template in
 * the station's db folder. normalDatabaseTemplate picks the first template that exists.
 * openNormalDatabase copies that template under a PartialFile name, runs the create statement on
 * the copy, and renames the copy into place, so the final path holds either nothing or a finished
 * database.
 */
#include "plugin/frame/normal_database.h"

#include "platform/file_io.h"
#include "platform/platform_error.h"
#include "plugin/frame/partial_file.h"

#include <system_error>

namespace vamo::plugin {

std::optional<std::filesystem::path> normalDatabaseTemplate(const std::filesystem::path& stationFolder) {
    std::error_code ignored;
    // The order is the preference: temp_normal1.mdb wins when both exist. An error while checking
    // counts as absent.
    for (const char* name : {"temp_normal1.mdb", "temp_normal2.mdb"}) {
        const auto path = stationFolder / "db" / name;
        if (std::filesystem::exists(path, ignored)) {
            return path;
        }
    }
    return std::nullopt;
}

storage::Database openNormalDatabase(const std::filesystem::path& stationFolder,
                                     const std::filesystem::path& path, std::string_view createStatement) {
    const std::string password = normalDatabasePassword;
    std::error_code ignored;
    // An existing file is opened as it is; the create statement runs only on a newly made copy.
    if (std::filesystem::exists(path, ignored)) {
        return storage::Database::open(path.string(), password);
    }
    const auto source = normalDatabaseTemplate(stationFolder);
    if (!source) {
        throw storage::DatabaseError("cannot make database '" + path.string() + "': neither "
                                     + (stationFolder / "db" / "temp_normal1.mdb").string() + " nor "
                                     + (stationFolder / "db" / "temp_normal2.mdb").string() + " exists");
    }
    std::filesystem::create_directories(path.parent_path());
    const PartialFile partial{path.parent_path() / (".vamo-making-" + path.filename().string())};
    partial.remove(); // a leftover of an interrupted creation, with its journal
    try {
        if (!platform::copyToNewFile(*source, partial.path)) {
            throw platform::FileError(partial.path.string() + " is in the way and cannot be removed");
        }
        storage::Database::open(partial.path.string(), password).execute(createStatement);
        platform::replaceWithFinishedFile(partial.path, path);
    } catch (const std::filesystem::filesystem_error& error) {
        partial.remove();
        throw storage::DatabaseError("cannot make database '" + path.string()
                                     + "': " + error.code().message());
    } catch (const std::exception& error) {
        // The errors of the copy name its temporary name, which means nothing to the user.
        partial.remove();
        throw storage::DatabaseError("cannot make database '" + path.string() + "': " + error.what());
    }
    // The finished file is opened again under its final name, because the handle used for the
    // create statement was a temporary that closed at the end of its line.
    return storage::Database::open(path.string(), password);
}

} // namespace vamo::plugin
