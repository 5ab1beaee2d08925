// Measures the station history and prints the figures (asserts nothing):
//   - a station folder of GROUPS groups (three specimens each, small curves, evaluated) with their
//     history, built through the library: the group files as the plug-ins write them, the entries as the
//     plug-ins record them;
//   - the history's cost per specimen store for a specimen with a 50 000-point curve, its digest handed
//     over as the host hands it: reading what the history recorded of the group and the group's content
//     before the store, the curve's point count, the content after it and the entry pending in the group
//     file, and what the entry adds to the commit (the pending rows, and the append to the history after
//     the group file's commit) — against the same store without the history;
//   - the real completion of such a specimen by the conccomp plug-in's code, for comparison;
//   - vamodesk --verify of the whole station (every value of every group file read).
// The last line: "history: <GROUPS> groups: append per specimen: A ms, verify: V s".
// Usage: history_benchmark [GROUPS]   (a temporary station folder is made and removed)
#include "history/curve_digest.h"
#include "history/detail_json.h"
#include "history/group_hash.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "platform/number_text.h"
#include "plugin/evaluation/specimen_completion.h"
#include "plugin/frame/group_history.h"
#include "plugin/frame/specimen_curve.h"
#include "plugins/all_descriptors.h"
#include "storage/database.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using vamo::history::NewEntry;

constexpr int kSpecimens = 3;
constexpr int kSmallCurvePoints = 40;
constexpr int kLongCurvePoints = 50000;
constexpr int kStoreRounds = 16;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The commit times vary with the disk's syncs: their medians are compared.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

const char* const kCurveTable = "(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
                                "length Single default 0,length1 Single default 0,length2 Single default 0,"
                                "speed Single default 0)";

// The test_set rows of group `number` as a concrete compression group holds them.
std::vector<std::pair<std::string, std::string>> testSetRows(const std::string& number, int tested) {
    return {{"试件类型", "普通混凝土抗压"},
            {"试件编号", number},
            {"试件日期", "20240315"},
            {"强度等级", "C30"},
            {"试件龄期", "28"},
            {"试件规格", "150*150*150"},
            {"已试验块数", std::to_string(tested)},
            {"试验人", "张工"}};
}

// One group file with three specimens and its evaluation, written fast (no sync: the figures are those of
// reading it), and the entries the plug-ins would have recorded for it.
void writeGroup(const fs::path& emptyDatabase, const fs::path& file, int group,
                std::vector<NewEntry>& entries) {
    fs::copy_file(emptyDatabase, file);
    const std::string number = "2024031500" + std::to_string(100000 + group);
    const std::string subject = file.filename().string();
    {
        auto database = vamo::storage::Database::open(file.string());
        database.markAsScratch();
        vamo::storage::Transaction writing(database);
        database.execute("Create Table test_set(name Text(50),str Text(50))");
        vamo::storage::PreparedStatement row(database, "insert into test_set(name,str) values(?,?)");
        for (const auto& [name, value] : testSetRows(number, kSpecimens)) {
            row.bindText(1, name).bindText(2, value).run();
        }
        for (int k = 1; k <= kSpecimens; ++k) {
            const std::string n = std::to_string(k);
            database.execute("Create Table result_point" + n + kCurveTable);
            vamo::storage::PreparedStatement point(database, "insert into result_point" + n
                                                                 + "(press,run_time,speed) values(?,?,?)");
            const double peak = 300.0 + (group % 97) + 10.0 * k;
            for (int i = 0; i < kSmallCurvePoints; ++i) {
                point.bindText(1, vamo::platform::formatFixed(peak * i / kSmallCurvePoints, 2))
                    .bindInteger(2, i * 200)
                    .bindText(3, "6.75")
                    .run();
            }
            database.execute("Create Table result" + n + "(result_name string,str string)");
            vamo::storage::PreparedStatement result(database, "insert into result" + n
                                                                  + "(result_name,str) values(?,?)");
            for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                     {"峰值", vamo::platform::formatFixed(peak, 2)},
                     {"上屈服力", "0.00"},
                     {"下屈服力", "1491.12"},
                     {"断后标距", "12.200"},
                     {"面积", "22.500"},
                     {"强度", vamo::platform::formatFixed(peak / 22.5, 1)}}) {
                result.bindText(1, name).bindText(2, value).run();
            }
        }
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, std::string>>{{"有效力值", "320.00"}, {"有效强度", "14.2"}}) {
            row.bindText(1, name).bindText(2, value).run();
        }
        writing.commit();
    }
    auto database = vamo::storage::Database::open(file.string());
    const vamo::history::GroupDigest digest = vamo::history::digestGroup(database);
    std::vector<std::string> hashes;
    entries.push_back(
        {"张工", "单位/设备", std::string(vamo::history::kind::groupCreated), subject,
         vamo::history::DetailJson().text("method", "普通混凝土抗压").text("group", number).json(),
         vamo::history::groupContentHash(testSetRows(number, 0), {})});
    for (const auto& specimen : digest.specimens) {
        hashes.push_back(specimen.hash);
        entries.push_back({"张工", "单位/设备", std::string(vamo::history::kind::specimenStored), subject,
                           vamo::history::DetailJson()
                               .number("specimen", specimen.number)
                               .number("points", specimen.curve->points)
                               .text("curve_digest", specimen.curve->digest)
                               .text("specimen_hash", specimen.hash)
                               .json(),
                           vamo::history::groupContentHash(testSetRows(number, specimen.number), hashes)});
    }
    entries.push_back(
        {"张工", "单位/设备", std::string(vamo::history::kind::groupEvaluated), subject,
         vamo::history::DetailJson().number("specimens", kSpecimens).text("有效强度", "14.2").json(),
         digest.contentHash});
}

// The long curve as the host hands it over: db/temp_mdb.mdb, table temp, its digest beside it.
void writeLongCurve(const fs::path& station) {
    const fs::path path = station / "db" / "temp_mdb.mdb";
    fs::remove(path);
    auto curve = vamo::storage::Database::create(path.string());
    curve.execute(std::string("Create Table temp") + kCurveTable);
    vamo::history::CurveDigest digest;
    vamo::storage::Transaction writing(curve);
    vamo::storage::PreparedStatement point(curve, "insert into temp(press,run_time,speed) values(?,?,?)");
    for (int i = 0; i < kLongCurvePoints; ++i) {
        const std::string force = vamo::platform::formatFixed(6.0 + (i % 9000) * 0.1, 2);
        point.bindText(1, force).bindInteger(2, i * 200LL).bindText(3, "0.50").run();
        digest.addPoint(force, i * 200LL, "0.50");
    }
    vamo::history::writeHandedCurveDigest(curve, "temp", digest);
    writing.commit();
}

// The parts of one store of specimen n (as the plug-in's completion makes it) and what the history adds.
struct StoreTimes {
    double historyMs = 0.0; // before, after, pending entry
    double commitMs = 0.0;
};

StoreTimes storeSpecimen(const fs::path& station, vamo::history::HistoryConnection& connection,
                         const fs::path& groupPath, bool withHistory) {
    StoreTimes times;
    const std::string source = "[;database=" + (station / "db" / "temp_mdb.mdb").string() + "].[temp]";
    auto group = vamo::storage::Database::open(groupPath.string());
    auto start = Clock::now();
    std::optional<vamo::history::KnownCurve> handed;
    std::optional<vamo::plugin::GroupHistory> history;
    if (withHistory) {
        handed = vamo::plugin::handedCurveDigest(station, "temp_mdb.mdb", "temp");
        history.emplace(group, connection.at(station), station, "张工");
    }
    times.historyMs += millisecondsSince(start);
    vamo::storage::Transaction transaction(group);
    if (history) {
        start = Clock::now();
        history->readBefore();
        times.historyMs += millisecondsSince(start);
    }
    const vamo::storage::Query count(group, "Select * from test_set where name=?", {"已试验块数"});
    const int specimen = std::stoi(count.field("str")) + 1;
    const std::string n = std::to_string(specimen);
    group.execute("Create Table result_point" + n + kCurveTable);
    group.execute("insert into result_point" + n + "(press,run_time,speed) select press,run_time,speed from "
                  + source);
    group.execute("Create Table result" + n + "(result_name string,str string)");
    vamo::storage::PreparedStatement result(group,
                                            "insert into result" + n + "(result_name,str) values(?,?)");
    result.bindText(1, "峰值").bindText(2, "300.00").run();
    result.bindText(1, "强度").bindText(2, "13.3").run();
    group.execute("update test_set set str=? where name=?", {n, "已试验块数"});
    if (history) {
        start = Clock::now();
        const vamo::storage::Query copied(group,
                                          "select coalesce(max(ID),0) as points from result_point" + n);
        const vamo::history::KnownCurve curve =
            handed && handed->points == copied.integerField("points")
                ? *handed
                : vamo::history::storedCurveDigest(group, "result_point" + n);
        const auto after = history->digestAfter(std::pair(specimen, curve));
        history->record(vamo::history::kind::specimenStored,
                        vamo::history::DetailJson()
                            .number("specimen", specimen)
                            .text("peak", "300.00")
                            .text("strength", "13.3")
                            .number("points", curve.points)
                            .text("curve_digest", curve.digest)
                            .text("specimen_hash", after.specimen(specimen)->hash),
                        after.contentHash);
        times.historyMs += millisecondsSince(start);
    }
    start = Clock::now();
    if (history) {
        history->commit(transaction);
    } else {
        transaction.commit();
    }
    times.commitMs = millisecondsSince(start);
    start = Clock::now();
    history.reset();
    times.historyMs += millisecondsSince(start);
    return times;
}

struct QuietDialogs : vamo::platform::Dialogs {
    vamo::platform::DialogAnswer message(std::string_view, std::string_view, vamo::platform::DialogButtons,
                                         vamo::platform::DialogIcon) override {
        return vamo::platform::DialogAnswer::Ok;
    }
    std::optional<std::string> input(std::string_view, std::string_view, std::string_view) override {
        return {};
    }
    void error(std::string_view text) override {
        std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data());
    }
};

} // namespace

int main(int argc, char** argv) {
    const int groups = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string pattern = (fs::temp_directory_path() / "vamo-history-bench-XXXXXX").string();
    const fs::path station = ::mkdtemp(pattern.data());
    for (const char* folder : {"db", "output", "shangchuan"}) {
        fs::create_directories(station / folder);
    }
    vamo::storage::Database::create((station / "db/temp_mdb1.mdb").string());
    vamo::storage::Database::create((station / "db/temp_normal1.mdb").string(), std::string("zup"));
    const fs::path emptyDatabase = station / "db" / "empty.mdb";
    vamo::storage::Database::create(emptyDatabase.string());

    // The station: the group files, then their entries in batches (one transaction each).
    auto start = Clock::now();
    std::vector<NewEntry> entries;
    auto history = vamo::history::StationHistory::open(station);
    history.append({"", "单位/设备", std::string(vamo::history::kind::historyStarted), "", "{}", ""});
    for (int group = 1; group <= groups; ++group) {
        writeGroup(emptyDatabase, station / "output" / ("SNKY-" + std::to_string(100000 + group) + "$28.mdb"),
                   group, entries);
        if (entries.size() >= 5000) {
            history.append(entries);
            entries.clear();
        }
    }
    history.append(entries);
    std::printf("station of %d groups (%d specimens of %d points each) with %lld entries built in %.1f s\n",
                groups, kSpecimens, kSmallCurvePoints, static_cast<long long>(history.lastSeq()),
                millisecondsSince(start) / 1000.0);

    // The store of a 50 000-point specimen with and without its entry, into two groups of this station.
    writeLongCurve(station);
    const fs::path withPath = station / "output" / "SNKY-BENCH-A$28.mdb";
    // The group stored without entries lies outside output/, where the check does not look.
    const fs::path withoutPath = station / "db" / "SNKY-BENCH-B$28.mdb";
    for (const auto& path : {withPath, withoutPath}) {
        fs::copy_file(emptyDatabase, path);
        auto database = vamo::storage::Database::open(path.string());
        vamo::storage::Transaction writing(database);
        database.execute("Create Table test_set(name Text(50),str Text(50))");
        vamo::storage::PreparedStatement row(database, "insert into test_set(name,str) values(?,?)");
        for (const auto& [name, value] : testSetRows("BENCH", 0)) {
            row.bindText(1, name).bindText(2, value).run();
        }
        writing.commit();
    }
    history.append({"张工", "单位/设备", std::string(vamo::history::kind::groupCreated),
                    withPath.filename().string(), "{}", vamo::history::groupContentHash(withPath)});
    // The plug-in keeps the history open from its first entry on.
    vamo::history::HistoryConnection connection;
    std::vector<double> historyMs;
    std::vector<double> commitWithMs;
    std::vector<double> commitWithoutMs;
    for (int round = 0; round < kStoreRounds; ++round) {
        const StoreTimes with = storeSpecimen(station, connection, withPath, true);
        const StoreTimes without = storeSpecimen(station, connection, withoutPath, false);
        historyMs.push_back(with.historyMs);
        commitWithMs.push_back(with.commitMs);
        commitWithoutMs.push_back(without.commitMs);
    }
    const double commitExtraMs = std::max(0.0, median(commitWithMs) - median(commitWithoutMs));
    const double appendMs = mean(historyMs) + commitExtraMs;
    std::printf("store of a %d-point specimen, the history's part: %.2f ms of work (content before and "
                "after, pending entry), commit %.2f ms with the entry and %.2f ms without (medians of %d "
                "stores each, "
                "specimens 1-%d)\n",
                kLongCurvePoints, mean(historyMs), median(commitWithMs), median(commitWithoutMs),
                kStoreRounds, kStoreRounds);

    // The real completion of such a specimen, its entry included.
    QuietDialogs dialogs;
    vamo::plugin::PluginModule module(
        vamo::plugins::descriptorNamed("conccomp"),
        vamo::plugin::ModuleServices{.stationFolder = [&] { return station; },
                                     .dialogs = dialogs,
                                     .handOver = [](float) {},
                                     .today =
                                         [] {
                                             return vamo::plugin::CalendarDate{2026, 12, 11};
                                         }});
    vamo::plugin::PanelModel& model = module.openPanel();
    module.showPanel();
    model.setText(vamo::plugin::FieldId::ComboBox_sjks, "24");
    const vamo::evaluation::EvaluationServices services{vamo::evaluation::localDateTime, [] {}};
    std::vector<double> completionMs;
    for (int round = 0; round < 3; ++round) {
        module.dll_test_start("张工");
        const auto completionStart = Clock::now();
        vamo::evaluation::completeSpecimen(
            module, {0, 300.0f, 0.0f, 1491.123f, 12.2f, "temp_mdb.mdb", "temp"}, services);
        completionMs.push_back(millisecondsSince(completionStart));
    }
    std::printf(
        "completion of a %d-point specimen by the plug-in's code, its entry included: %.1f ms, %.1f ms, "
        "%.1f ms\n",
        kLongCurvePoints, completionMs[0], completionMs[1], completionMs[2]);

    // The check of the whole station.
    start = Clock::now();
    const vamo::history::VerifyReport report = vamo::history::verifyStation(station);
    const double verifySeconds = millisecondsSince(start) / 1000.0;
    for (std::size_t i = 0; i < report.findings.size() && i < 5; ++i) {
        std::printf("finding: %s\n", report.findings[i].text.c_str());
    }
    std::printf("%s\n", report.summary().c_str());

    std::error_code ignored;
    fs::remove_all(station, ignored);
    std::printf("history: %d groups: append per specimen: %.2f ms, verify: %.1f s\n", groups, appendMs,
                verifySeconds);
    return 0;
}
