#pragma once

#include "host/methods/method_catalogue.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::storage {
class Database;
}

namespace vamo::reports {

inline constexpr int maxReportSpecimens = 15;
inline constexpr int maxReportCurves = 6;

// One row of table print_all: the specimen number and the group's size, grade and age texts, the
// specimen's peak force and strength.
struct SpecimenRow {
    std::string nu;
    std::string sjgg;
    std::string qddj;
    std::string sjlq;
    std::string lz;
    std::string qd;

    bool operator==(const SpecimenRow&) const = default;
};

struct CurvePoint {
    double seconds = 0;
    double force = 0;
};
using Curve = std::vector<CurvePoint>;

// What the report takes from a group record file.
struct GroupReportData {
    std::string methodName; // 试件类型
    std::string groupNumber; // Text_bh: 试件编号
    std::string testDate; // Text_rq: 试件日期 as yyyy-mm-dd
    std::string tester; // Text_name: 试验人
    std::string validResult; // Text_yxqd: 有效强度 (钢珠抗压: 有效力值)
    std::vector<SpecimenRow> specimens; // specimens 1 to 15 whose result table exists
    std::array<std::optional<Curve>, maxReportCurves> curves; // specimens 1 to 6 that exist, when asked
};

// Whether the method reports forces only (钢珠抗压): its rows carry the nominal diameter and tolerance
// class, and its valid result is the force.
bool reportsForceOnly(const methods::TestMethod& method);

// A stored date "yyyymmdd" as "yyyy-mm-dd"; any other text as it is.
std::string displayDate(std::string_view stored);

// The 试件类型 of a group record file. Throws when the file is no group record file.
std::string groupMethodName(const std::filesystem::path& groupFile);

// Reads the group record file for the report of `method`; with `withCurves` the curves of specimens
// 1 to 6 (time in seconds, in ascending order). Throws when the file cannot be opened or has no test_set.
GroupReportData readGroupReportData(const std::filesystem::path& groupFile, const methods::TestMethod& method,
                                    bool withCurves);

// print/print_all.mdb made anew from the empty template with table print_all and one row per specimen,
// every value as quoted text. The rows are stored together or not at all.
void rebuildPrintAll(const std::filesystem::path& file, const std::filesystem::path& stationFolder,
                     const std::vector<SpecimenRow>& rows);

// The rows of print_all in their order.
std::vector<SpecimenRow> readPrintAll(const std::filesystem::path& file);

} // namespace vamo::reports
