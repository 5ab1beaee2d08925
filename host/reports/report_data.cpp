/*
 * Reads group record files for the report and keeps the print_all.mdb table through which the
 * specimen rows pass. A group file is a database whose test_set table holds name/str pairs, with a
 * result<k> table of result_name/str pairs per specimen and optionally a result_point<k> curve
 * table. readPairs turns such tables into maps and valueOf looks keys up. rebuildPrintAll writes
 * rows to a fresh print_all table and readPrintAll returns them in insertion order.
 */
#include "host/reports/report_data.h"

#include "platform/number_text.h"
#include "storage/database.h"
#include "storage/empty_database.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <algorithm>

namespace vamo::reports {

namespace {

using KeyValues = std::map<std::string, std::string, std::less<>>;

// name -> str of a two-column table (test_set, result<k>); the first row of a name counts.
KeyValues readPairs(storage::Database& database, const std::string& table, std::string_view nameColumn,
                    std::string_view valueColumn) {
    storage::Query query(database, "Select * from " + table);
    KeyValues values;
    for (query.first(); !query.eof(); query.next()) {
        // emplace keeps the first row of a repeated name and ignores later ones.
        values.emplace(query.field(nameColumn), query.field(valueColumn));
    }
    return values;
}

std::string valueOf(const KeyValues& values, std::string_view key) {
    const auto found = values.find(key);
    // A missing key yields an empty string, so the field prints blank.
    return found == values.end() ? std::string() : found->second;
}

storage::Database openGroupFile(const std::filesystem::path& groupFile) {
    auto database = storage::Database::open(groupFile.string());
    if (!database.hasTable("test_set")) {
        throw storage::DatabaseError(groupFile.string()
                                     + " is no group record file: it has no table test_set");
    }
    return database;
}

std::optional<double> numberOf(const std::string& text) {
    return platform::parseFloatingPoint(text);
}

Curve readCurve(storage::Database& database, int specimen) {
    const std::string table = "result_point" + std::to_string(specimen);
    Curve curve;
    // A missing table gives an empty curve, which is still stored as present.
    if (!database.hasTable(table)) {
        return curve;
    }
    // run_time is scaled by 0.001 in the query so the points carry seconds.
    storage::Query query(database, "select press,run_time*0.001 as run_time from " + table);
    curve.reserve(query.rowCount());
    for (query.first(); !query.eof(); query.next()) {
        const auto force = numberOf(query.field("press"));
        const auto seconds = numberOf(query.field("run_time"));
        // Points whose force or time does not parse are dropped.
        if (force && seconds) {
            curve.push_back({*seconds, *force});
        }
    }
    // The sort is stable, so points with equal times keep their stored order.
    std::stable_sort(curve.begin(), curve.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.seconds < b.seconds; });
    return curve;
}

} // namespace

bool reportsForceOnly(const methods::TestMethod& method) {
    return method.id == methods::MethodId::SteelBallCompression;
}

std::string displayDate(std::string_view stored) {
    // Only exactly eight digits are reformatted, split 4-2-2 without any calendar check; e.g.
    // "99999999" gives "9999-99-99", while "12-34" or "" stay as they are.
    const bool compact = stored.size() == 8 && std::all_of(stored.begin(), stored.end(), [](char c) {
                             return c >= '0' && c <= '9';
                         });
    if (!compact) {
        return std::string(stored);
    }
    return std::string(stored.substr(0, 4)) + "-" + std::string(stored.substr(4, 2)) + "-"
           + std::string(stored.substr(6, 2));
}

std::string groupMethodName(const std::filesystem::path& groupFile) {
    auto database = openGroupFile(groupFile);
    return valueOf(readPairs(database, "test_set", "name", "str"), "试件类型");
}

GroupReportData readGroupReportData(const std::filesystem::path& groupFile, const methods::TestMethod& method,
                                    bool withCurves) {
    auto database = openGroupFile(groupFile);
    const KeyValues keys = readPairs(database, "test_set", "name", "str");
    const bool forceOnly = reportsForceOnly(method);

    GroupReportData data;
    data.methodName = valueOf(keys, "试件类型");
    data.groupNumber = valueOf(keys, "试件编号");
    data.testDate = displayDate(valueOf(keys, "试件日期"));
    data.tester = valueOf(keys, "试验人");
    data.validResult = valueOf(keys, forceOnly ? "有效力值" : "有效强度");

    // Force-only methods use the nominal diameter and tolerance class; the tolerance class fills
    // both the grade and the age column.
    const std::string size = valueOf(keys, forceOnly ? "公称直径" : "试件规格");
    const std::string grade = valueOf(keys, forceOnly ? "公差等级" : "强度等级");
    const std::string age = valueOf(keys, forceOnly ? "公差等级" : "试件龄期");
    for (int i = 1; i <= maxReportSpecimens; ++i) {
        const std::string table = "result" + std::to_string(i);
        // Specimens without a result table are skipped, so row numbers can have gaps, e.g. 1, 2,
        // 4.
        if (!database.hasTable(table)) {
            continue;
        }
        const KeyValues results = readPairs(database, table, "result_name", "str");
        data.specimens.push_back(
            {std::to_string(i), size, grade, age, valueOf(results, "峰值"), valueOf(results, "强度")});
        // Curves are stored at index i - 1 only for specimens 1 to 6 that have a result table;
        // other slots stay empty.
        if (withCurves && i <= maxReportCurves) {
            data.curves[static_cast<std::size_t>(i - 1)] = readCurve(database, i);
        }
    }
    return data;
}

void rebuildPrintAll(const std::filesystem::path& file, const std::filesystem::path& stationFolder,
                     const std::vector<SpecimenRow>& rows) {
    // Any old file is deleted first; a missing file is not an error.
    std::filesystem::remove(file);
    storage::createFromEmptyTemplate(file, stationFolder);
    auto database = storage::Database::open(file.string());
    storage::Transaction transaction(database);
    database.execute("Create Table print_all(ID int IDENTITY(1,1) PRIMARY KEY,"
                     "Nu char,"
                     "sjgg char,"
                     "qddj char,"
                     "sjlq char,"
                     "lz char,"
                     "qd char)");
    storage::PreparedStatement insert(database,
                                      "insert into print_all(Nu,sjgg,qddj,sjlq,lz,qd) values(?,?,?,?,?,?)");
    // One prepared insert serves all rows, with its six parameters rebound for each row.
    for (const SpecimenRow& row : rows) {
        insert.bindText(1, row.nu).bindText(2, row.sjgg).bindText(3, row.qddj).bindText(4, row.sjlq);
        insert.bindText(5, row.lz).bindText(6, row.qd).run();
    }
    // The table and all its rows are committed together at the end.
    transaction.commit();
}

std::vector<SpecimenRow> readPrintAll(const std::filesystem::path& file) {
    auto database = storage::Database::open(file.string());
    // ID is the identity column, so ordering by it returns rows in insertion order.
    storage::Query query(database, "Select * from print_all order by ID");
    std::vector<SpecimenRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        rows.push_back({query.field("Nu"), query.field("sjgg"), query.field("qddj"), query.field("sjlq"),
                        query.field("lz"), query.field("qd")});
    }
    return rows;
}

} // namespace vamo::reports
