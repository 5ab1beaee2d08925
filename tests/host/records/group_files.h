#pragma once

#include "host/methods/method_catalogue.h"
#include "host/records/group_filter.h"
#include "storage/database.h"
#include "storage/quoting.h"
#include "storage/transaction.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vamo::records::testing {

// The filters of a query by date (yyyymmdd numbers) and by group number.
inline GroupFilter byDate(std::int64_t from, std::int64_t to) {
    GroupFilter filter;
    filter.kind = GroupFilter::Kind::Date;
    filter.dateFrom = from;
    filter.dateTo = to;
    return filter;
}

inline GroupFilter byNumber(std::string from, std::string to) {
    GroupFilter filter;
    filter.kind = GroupFilter::Kind::Number;
    filter.numberFrom = std::move(from);
    filter.numberTo = std::move(to);
    return filter;
}

inline constexpr methods::MethodId concrete = methods::MethodId::ConcreteCompression;

using Rows = std::vector<std::pair<std::string, std::string>>;

// A group record file as the plug-ins write it: table test_set with `testSet` in order, and per specimen
// k the table result<k> with its 峰值 and 强度 among the other result rows.
inline void writeGroupFile(const std::filesystem::path& path, const Rows& testSet,
                           const Rows& specimens = {}) {
    auto database = storage::Database::create(path.string());
    storage::Transaction transaction(database);
    database.execute("Create Table test_set(name Text(50),str Text(50))");
    for (const auto& [name, value] : testSet) {
        database.execute("insert into test_set(name,str) values(" + storage::quoted(name) + ","
                         + storage::quoted(value) + ")");
    }
    for (std::size_t k = 1; k <= specimens.size(); ++k) {
        const std::string table = "result" + std::to_string(k);
        database.execute("Create Table " + table + "(result_name string,str string)");
        const Rows results{{"峰值", specimens[k - 1].first},
                           {"上屈服力", "0"},
                           {"面积", "22500"},
                           {"强度", specimens[k - 1].second}};
        for (const auto& [name, value] : results) {
            database.execute("insert into " + table + "(result_name,str) values(" + storage::quoted(name)
                             + "," + storage::quoted(value) + ")");
        }
    }
    transaction.commit();
}

// The test_set rows of a concrete compression group (普通混凝土抗压) after its evaluation.
inline Rows concreteGroup(const std::string& number, const std::string& date,
                          const std::string& validStrength = "30.5",
                          const std::string& method = "普通混凝土抗压") {
    return {{"试件类型", method},       {"试件编号", number},   {"试件日期", date},
            {"强度等级", "C30"},        {"试件龄期", "28"},     {"试件规格", "150*150*150"},
            {"修正系数", "1"},          {"应力速度", "0.5"},    {"载荷速度", "11.25"},
            {"试件块数", "3"},          {"是否连续试验", "否"}, {"延时时间", "5"},
            {"已试验块数", "3"},        {"试验人", "admin"},    {"有效力值", "686.3"},
            {"有效强度", validStrength}};
}

// `count` copies of the group file `original` beside it, named `prefix`, the copy's number (1 to `count`)
// and "$28.mdb": a folder of years of records made in a moment, whose files a query reads one by one all
// the same. Returns the copies' names.
inline std::vector<std::string> copyGroupFile(const std::filesystem::path& original,
                                              const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int copy = 1; copy <= count; ++copy) {
        names.push_back(prefix + std::to_string(copy) + "$28.mdb");
        std::filesystem::copy_file(original, original.parent_path() / names.back());
    }
    return names;
}

// Replaces the value of one test_set key, as another program would.
inline void changeTestSetValue(const std::filesystem::path& path, const std::string& key,
                               const std::string& value) {
    auto database = storage::Database::open(path.string());
    database.execute("update test_set set str=" + storage::quoted(value)
                     + " where name=" + storage::quoted(key));
}

} // namespace vamo::records::testing
