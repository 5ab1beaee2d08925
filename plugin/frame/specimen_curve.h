#pragma once

#include "history/curve_digest.h"
#include "storage/database.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The curve of a finished specimen: the table the host leaves it in (a curve database in the station's
// db folder), and whether a group record file already holds it.
namespace vamo::plugin {

// The curve table as the source of a statement on the group record file:
// "[;database=<station>/db/<curveFile>].[<curveTable>]", attached read-only while the statement runs.
// Throws PluginError when the file is no plain file name in the db folder or a name cannot stand in a
// statement (brackets, ";", control characters).
std::string curveSource(const std::filesystem::path& stationFolder, std::string_view curveFile,
                        std::string_view curveTable);

// Whether one of the specimens 1..`tested` stored in the group file holds exactly the rows of the curve
// at `source` (press, run_time and speed, in ID order, compared as the records read them). An empty
// curve is held by none. Reads only. Throws when the curve cannot be read, and GroupFileError when a
// stored specimen has no curve table.
bool groupHoldsCurve(storage::Database& groupFile, int tested, const std::string& source);

// The digest the host wrote beside the curve it handed over (history::readHandedCurveDigest); none when
// it wrote none or the curve database cannot be read.
std::optional<history::KnownCurve> handedCurveDigest(const std::filesystem::path& stationFolder,
                                                     std::string_view curveFile, std::string_view curveTable);

} // namespace vamo::plugin
