/*
 * Builds group record database files for tests, in the shape the plug-ins write them. groupKeys
 * gives the test_set name/value rows for a method, and specimensWithPeaks and rampTo give each
 * specimen its peak, its strength and its force curve. writeGroupFile puts all of them into a
 * newly created database inside one transaction. The file holds a test_set table, then for the
 * k-th specimen (k from 1) a result_pointk curve table and a resultk table of named results. Keys
 * and specimens are built apart, so a test can change either before writing.
 */
#pragma once

#include "storage/database.h"
#include "storage/quoting.h"
#include "storage/transaction.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vamo::testing {

using KeyRows = std::vector<std::pair<std::string, std::string>>;

// Peak and strength are kept as the texts written into the specimen's resultk rows, not as
// numbers.
struct StoredSpecimen {
    std::string peak; // 峰值
    std::string strength; // 强度
    // Curve points: force in kN, elapsed time in ms.
    std::vector<std::pair<double, int>> points;
};

// A loading ramp to `peak` over `seconds` and the fall after the break, sampled every 200 ms.
inline std::vector<std::pair<double, int>> rampTo(double peak, int seconds) {
    std::vector<std::pair<double, int>> points;
    // With seconds = 20 the loop takes ms 0, 200, ..., 20000: 101 points rising in a straight line
    // from 0 to the peak, and the two fall points below make 103.
    for (int ms = 0; ms <= seconds * 1000; ms += 200) {
        // The 1000.0 keeps the division in floating point; for peak 300 and 20 s, ms 200 gives 300
        // * 200 / 20000 = 3.0 kN.
        points.emplace_back(peak * ms / (seconds * 1000.0), ms);
    }
    // After the break the force drops to 30% of the peak 200 ms later, then to 0.5 kN 200 ms after
    // that.
    points.emplace_back(peak * 0.3, seconds * 1000 + 200);
    points.emplace_back(0.5, seconds * 1000 + 400);
    return points;
}

// test_set as a plug-in writes it for a group of `method`.
inline KeyRows groupKeys(const std::string& method, const std::string& groupNumber) {
    // The method 钢珠抗压 gets its own rows, and its 有效强度 is a text that is not a number.
    if (method == "钢珠抗压") {
        return {{"试件类型", method},  {"试件编号", groupNumber}, {"试件日期", "20240315"},
                {"公称直径", "12.7"},  {"公差等级", "G10"},       {"试验人", "张工"},
                {"有效力值", "45.60"}, {"有效强度", "无效"}};
    }
    // Any other method gets these rows, with 已试验块数 fixed at 3.
    return {{"试件类型", method}, {"试件编号", groupNumber}, {"试件日期", "20240315"},
            {"强度等级", "C30"},  {"试件龄期", "28"},        {"试件规格", "150*150*150"},
            {"已试验块数", "3"},  {"试验人", "张工"},        {"有效力值", "320.00"},
            {"有效强度", "14.2"}};
}

// A group record file made with the statements the plug-ins use.
inline void writeGroupFile(const std::filesystem::path& file, const KeyRows& keys,
                           const std::vector<StoredSpecimen>& specimens) {
    // The statements run inside the transaction and are committed together at the end; when one
    // throws, commit is never reached.
    auto database = storage::Database::create(file.string());
    storage::Transaction transaction(database);
    database.execute("Create Table test_set(name Text(50),str Text(50))");
    for (const auto& [name, value] : keys) {
        database.execute("insert into test_set(name,str) values(" + storage::quoted(name) + ","
                         + storage::quoted(value) + ")");
    }
    for (std::size_t i = 0; i < specimens.size(); ++i) {
        // Table suffixes count from 1, so specimens[0] goes to result_point1 and result1.
        const std::string k = std::to_string(i + 1);
        database.execute("Create Table result_point" + k
                         + "(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
                           "length Single default 0,length1 Single default 0,length2 Single default 0,"
                           "speed Single default 0)");
        // std::to_string writes the force with six decimals, so 3.0 is stored as 3.000000.
        for (const auto& [force, ms] : specimens[i].points) {
            database.execute("insert into result_point" + k + "(press,run_time,speed) values("
                             + std::to_string(force) + "," + std::to_string(ms) + ",0)");
        }
        database.execute("Create Table result" + k + "(result_name string,str string)");
        // Only the peak and the strength come from the specimen; the other results are fixed, and
        // the area 22500 is 150 × 150.
        const std::pair<const char*, std::string> rows[] = {
            {"峰值", specimens[i].peak}, {"上屈服力", "0"}, {"下屈服力", "0"},
            {"断后标距", "0"},           {"面积", "22500"}, {"强度", specimens[i].strength}};
        for (const auto& [name, value] : rows) {
            database.execute("insert into result" + k + "(result_name,str) values(" + storage::quoted(name)
                             + "," + storage::quoted(value) + ")");
        }
    }
    transaction.commit();
}

// `count` specimens with peaks 300, 310, ... kN, each with its curve.
inline std::vector<StoredSpecimen> specimensWithPeaks(int count) {
    std::vector<StoredSpecimen> specimens;
    for (int i = 0; i < count; ++i) {
        // For example, i = 1 gives peak 310, stored as "310.00". 310 / 22.5 = 13.78 is cut to 13,
        // so the strength is "13.0"; i = 0 gives 13.33, also "13.0".
        const double peak = 300 + 10 * i;
        specimens.push_back({std::to_string(static_cast<int>(peak)) + ".00",
                             std::to_string(static_cast<int>(peak / 22.5)) + ".0", rampTo(peak, 20)});
    }
    return specimens;
}

} // namespace vamo::testing
