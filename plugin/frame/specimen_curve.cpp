/*
 * Checks and builds the reference to a finished specimen's curve table in the station's db folder,
 * and compares that curve with the curves a group record file stores per specimen. curveSource
 * validates the file and table names and turns them into the source of a statement.
 * groupHoldsCurve reads the curve through that source once, then compares it with result_point1 up
 * to result_pointN, counting each stored table's points first. handedCurveDigest uses curveSource
 * only for its checks and gives none on any error.
 */
#include "plugin/frame/specimen_curve.h"

#include "platform/ascii_text.h"
#include "plugin/frame/plugin_error.h"
#include "storage/query.h"
#include "storage/quoting.h"

#include <array>
#include <vector>

namespace vamo::plugin {
namespace {

using CurveRow = std::array<std::string, 3>;

// Both curve reads select these columns in this order, and CurveRow holds them in the same order,
// so rows compare position by position.
constexpr const char* kCurveColumns = "press,run_time,speed";

// Characters that would end or split a database reference or a bracketed name in a statement.
bool breaksReference(std::string_view text) {
    return text.find_first_of("[];") != std::string_view::npos || platform::hasControlCharacter(text);
}

// Every value is read as text and rows come in ID order, so two curves match only if their points
// come in the same order and their texts are equal: "1.0" and "1" differ.
std::vector<CurveRow> curveRows(storage::Database& database, const std::string& source) {
    storage::Query query(database,
                         std::string("select ") + kCurveColumns + " from " + source + " order by ID");
    std::vector<CurveRow> rows;
    // The row count only sizes the reservation; the loop reads until eof.
    rows.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        rows.push_back({query.field("press"), query.field("run_time"), query.field("speed")});
    }
    return rows;
}

bool storedCurveEquals(storage::Database& groupFile, const std::string& table,
                       const std::vector<CurveRow>& curve) {
    // A single count query rejects a stored table of another length without reading its rows.
    const storage::Query count(groupFile, "select count(*) as points from " + table);
    if (static_cast<std::size_t>(count.integerField("points")) != curve.size()) {
        return false;
    }
    return curveRows(groupFile, table) == curve;
}

} // namespace

std::string curveSource(const std::filesystem::path& stationFolder, std::string_view curveFile,
                        std::string_view curveTable) {
    const std::string file(curveFile);
    // The name must be a bare file name with no separator, no "..", and no leading or trailing
    // space, so the path stays inside db. For example, "../a.db" fails on "..", while "a.db"
    // passes.
    if (file.empty() || file == "." || file.find_first_of("/\\") != std::string::npos
        || file.find("..") != std::string::npos || file.front() == ' ' || file.back() == ' '
        || breaksReference(file)) {
        throw PluginError("曲线数据库\"" + file + "\"不是 db 文件夹中的文件名");
    }
    // The table name sits inside brackets, so it only has to be non-empty and free of the breaking
    // characters.
    if (curveTable.empty() || breaksReference(curveTable)) {
        throw PluginError("曲线表名\"" + std::string(curveTable) + "\"无效");
    }
    // The folder's path may hold any character: it stands in the statement as a percent-encoded URI.
    return storage::databaseReference((stationFolder / "db" / file).string()) + ".[" + std::string(curveTable)
           + "]";
}

bool groupHoldsCurve(storage::Database& groupFile, int tested, const std::string& source) {
    const std::vector<CurveRow> curve = curveRows(groupFile, source);
    if (curve.empty()) {
        return false;
    }
    // Specimens are numbered from 1, and the first match ends the search; when tested is 0 or less
    // the loop does not run. A missing table raises instead of counting as a mismatch.
    for (int specimen = 1; specimen <= tested; ++specimen) {
        const std::string table = "result_point" + std::to_string(specimen);
        if (!groupFile.hasTable(table)) {
            throw GroupFileError("组记录文件 " + groupFile.path() + " 中没有第" + std::to_string(specimen)
                                 + "块的曲线 " + table);
        }
        if (storedCurveEquals(groupFile, table, curve)) {
            return true;
        }
    }
    return false;
}

std::optional<history::KnownCurve> handedCurveDigest(const std::filesystem::path& stationFolder,
                                                     std::string_view curveFile,
                                                     std::string_view curveTable) {
    try {
        // The returned text is discarded; the call is there to raise on bad names before the file
        // is opened.
        curveSource(stationFolder, curveFile, curveTable); // the names checked
        auto curve =
            storage::Database::openReadOnly((stationFolder / "db" / std::string(curveFile)).string());
        return history::readHandedCurveDigest(curve, curveTable);
    } catch (const std::exception&) {
        return std::nullopt; // the digest is then computed from the stored points
    }
}

} // namespace vamo::plugin
