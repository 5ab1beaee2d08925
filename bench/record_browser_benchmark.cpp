// Measures the record browser's query over an output folder of years of records and prints the figures
// (asserts nothing). It makes 10 000 group files of four methods in a temporary output folder (7 000 of
// 普通混凝土抗压, 1 000 each of three others; every file with test_set, three specimens and their curves),
// waits until they are older than the record index's settle time, as a station's records are, then times:
//   - a bare loop that opens each file with the SQLite C API and reads its test_set rows (all 10 000, and
//     once more only the 7 000 of the queried method);
//   - the browser's query code (RecordBrowser, not the window) for 普通混凝土抗压 by date over every year,
//     first without a record index and then again with the index the first query wrote.
// Usage: record_browser_benchmark [GROUPS]   (default 10000; the folder is made and removed)
#include "host/records/record_browser.h"
#include "host/records/record_index.h"
#include "platform/file_identity.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace records = vamo::records;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run(sqlite3* database, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql);
    }
}

struct Method {
    const char* name;
    const char* prefix;
    int share; // of every ten files
};

// One group file as a plug-in leaves it after three specimens (written quickly: no journal, no sync).
void makeGroupFile(const fs::path& path, const Method& method, int number, const std::string& date) {
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) {
        throw std::runtime_error("cannot create " + path.string());
    }
    const std::string groupNumber = date + std::to_string(100000 + number).substr(1);
    std::string sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                      "CREATE TABLE test_set(name TEXT, str TEXT);";
    const std::vector<std::pair<std::string, std::string>> rows{
        {"试件类型", method.name}, {"试件编号", groupNumber},   {"试件日期", date},     {"强度等级", "C30"},
        {"试件龄期", "28"},        {"试件规格", "150*150*150"}, {"修正系数", "1"},      {"应力速度", "0.5"},
        {"载荷速度", "11.25"},     {"试件块数", "3"},           {"是否连续试验", "否"}, {"延时时间", "5"},
        {"已试验块数", "3"},       {"试验人", "admin"},         {"有效力值", "686.3"},  {"有效强度", "30.5"}};
    for (const auto& [name, value] : rows) {
        sql += "INSERT INTO test_set VALUES('" + name + "','" + value + "');";
    }
    for (int k = 1; k <= 3; ++k) {
        const std::string points = "result_point" + std::to_string(k);
        sql +=
            "CREATE TABLE " + points
            + "(ID INTEGER PRIMARY KEY, press FLOAT32 DEFAULT 0, run_time INTEGER, length FLOAT32 DEFAULT 0,"
              " length1 FLOAT32 DEFAULT 0, length2 FLOAT32 DEFAULT 0, speed FLOAT32 DEFAULT 0);";
        for (int point = 0; point < 150; ++point) {
            sql += "INSERT INTO " + points + "(press,run_time,speed) VALUES(" + std::to_string(point * 4.5)
                   + "," + std::to_string(point * 200) + ",11.2);";
        }
        const std::string results = "result" + std::to_string(k);
        sql += "CREATE TABLE " + results + "(result_name TEXT, str TEXT);";
        for (const char* name : {"峰值", "上屈服力", "下屈服力", "断后标距", "面积", "强度"}) {
            sql += "INSERT INTO " + results + " VALUES('" + name + "','686.3');";
        }
    }
    sql += "COMMIT;";
    run(database, sql);
    sqlite3_close(database);
}

// Opens each file and reads its test_set rows: what any reader of the folder has to pay.
std::size_t bareLoop(const std::vector<fs::path>& files) {
    std::size_t rowsRead = 0;
    for (const auto& file : files) {
        sqlite3* database = nullptr;
        if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(database, "SELECT name, str FROM test_set", -1, &statement, nullptr)
                == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    rowsRead += sqlite3_column_bytes(statement, 0) > 0 ? 1 : 0;
                    (void)sqlite3_column_text(statement, 1);
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
    }
    return rowsRead;
}

struct SilentEvents : records::QueryEvents {
    std::size_t unreadableFiles = 0;
    bool proceed(std::size_t) override { return true; }
    void listed(std::size_t) override {}
    void unreadable(const std::string&, const std::string&) override { ++unreadableFiles; }
};

} // namespace

int main(int argc, char** argv) {
    const int groups = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string pattern = (fs::temp_directory_path() / "vamo-browser-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path output = folder / "output";
    fs::create_directory(output);
    int status = 0;
    try {
        const std::vector<Method> methods{{"普通混凝土抗压", "SNKY-", 7},
                                          {"普通混凝土抗折", "SNKZ-", 1},
                                          {"水泥胶砂抗压", "SNJS-", 1},
                                          {"砌墙砖抗压", "QZKY-", 1}};
        std::mt19937 random(20240301);
        std::uniform_int_distribution<int> year(2015, 2024);
        std::uniform_int_distribution<int> month(1, 12);
        std::uniform_int_distribution<int> day(1, 28);
        std::vector<fs::path> all;
        std::vector<fs::path> queried;
        const auto making = Clock::now();
        for (int i = 0; i < groups; ++i) {
            const Method& method = methods[static_cast<std::size_t>(i % 10 < 7 ? 0 : i % 10 - 6)];
            char date[16];
            std::snprintf(date, sizeof date, "%04d%02d%02d", year(random), month(random), day(random));
            const fs::path file = output / (std::string(method.prefix) + std::to_string(i) + "$28.mdb");
            makeGroupFile(file, method, i, date);
            all.push_back(file);
            if (&method == &methods[0]) {
                queried.push_back(file);
            }
        }
        std::printf("made %d group files (%zu of %s) in %.0f ms\n", groups, queried.size(), methods[0].name,
                    millisecondsSince(making));
        // A station's records are older than the index's settle time; so are these before they are queried.
        std::this_thread::sleep_for(std::chrono::nanoseconds(vamo::platform::defaultSettleNs + 500'000'000));

        auto start = Clock::now();
        bareLoop(all);
        const double bare = millisecondsSince(start);
        start = Clock::now();
        bareLoop(queried);
        const double bareQueried = millisecondsSince(start);

        records::GroupFilter filter;
        filter.kind = records::GroupFilter::Kind::Date;
        filter.dateFrom = records::dayNumber(2015, 1, 1);
        filter.dateTo = records::dayNumber(2024, 12, 31);
        SilentEvents events;
        records::RecordBrowser first(output);
        first.clear(vamo::methods::MethodId::ConcreteCompression);
        start = Clock::now();
        const auto firstOutcome = first.query(filter, events);
        const double firstMs = millisecondsSince(start);
        records::RecordBrowser again(output);
        again.clear(vamo::methods::MethodId::ConcreteCompression);
        start = Clock::now();
        const auto againOutcome = again.query(filter, events);
        const double repeatedMs = millisecondsSince(start);
        if (first.list().size() != queried.size() || again.list().size() != queried.size()
            || events.unreadableFiles != 0 || !firstOutcome.complete || !againOutcome.complete) {
            std::fprintf(stderr, "unexpected result: %zu and %zu listed of %zu, %zu unreadable\n",
                         first.list().size(), again.list().size(), queried.size(), events.unreadableFiles);
            status = 1;
        }
        std::printf("entries examined per query: %zu; groups listed: %zu; index file: %.0f kB\n",
                    againOutcome.examined, again.list().size(),
                    static_cast<double>(fs::file_size(records::RecordIndex::pathFor(output))) / 1024.0);
        std::printf("bare loop over the %zu files of the queried method only: %.0f ms\n", queried.size(),
                    bareQueried);
        std::printf("record browser over %d groups: first query: %.0f ms, repeated query: %.0f ms, bare "
                    "loop: %.0f ms\n",
                    groups, firstMs, repeatedMs, bare);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "record_browser_benchmark: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
