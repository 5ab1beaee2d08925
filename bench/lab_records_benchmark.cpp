// Measures the lab database's mirror and query on a real local PostgreSQL (scripts/lab-db.sh): 20 station
// folders of 500 group files each (several methods, 3 to 6 specimens, curves of 300 points), each with its
// history (the files adopted as a station's start adopts them), mirrored at once with their histories and
// checked against them, an idle pass over one unchanged station, and the browser's query by date over
// 200 000 groups.
// Prints figures; asserts nothing. Usage: lab_records_benchmark [work folder] (a temporary one by default).

#include "history/station_start.h"
#include "lab/lab_query.h"
#include "lab/lab_schema.h"
#include "platform/file_identity.h"
#include "tests/support/lab_server.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Twenty stations of 500 files give 10 000 mirrored group files; queryGroups sizes only the
// separate generated table that the date query runs over.
constexpr int stationCount = 20;
constexpr int groupsPerStation = 500;
constexpr int pointsPerCurve = 300;
constexpr int queryGroups = 200'000;

// The name is written as the 试件类型 row of test_set, and the prefix starts the group file's name.
struct Method {
    const char* name;
    const char* prefix;
};
// A group's method is methods[index % 4], so consecutive indexes cycle through the four methods.
constexpr std::array<Method, 4> methods{{{"普通混凝土抗压", "SNKY-"},
                                         {"水泥胶砂抗压", "SNJS-"},
                                         {"砌墙砖抗压", "QZKY-"},
                                         {"普通混凝土抗折", "SNKZ-"}}};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// SQLITE_ROW and SQLITE_DONE are accepted along with SQLITE_OK, so the same check serves open,
// exec, prepare and step; any other code throws with the connection's last error message.
void check(int code, sqlite3* database, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(database));
    }
}

// One group file as a plug-in leaves it (written quickly: no journal, no sync).
void makeGroupFile(const fs::path& folder, int station, int index) {
    const Method& method = methods[static_cast<std::size_t>(index) % methods.size()];
    // Gives 3 to 6 specimens, for example index 5 gets 3 + 1 = 4.
    const int specimens = 3 + index % 4;
    const int day = index % 28 + 1;
    // The month is index % 12 + 1, zero-padded below 10 and the day is 1 to 28: index 13 gives
    // month 2 and day 14, so "20240214".
    const std::string date = "2024" + std::string(index % 12 < 9 ? "0" : "") + std::to_string(index % 12 + 1)
                             + (day < 10 ? "0" : "") + std::to_string(day);
    // Drops the leading 1 of 100000 + station * 1000 + index to get five digits, so station 3,
    // index 13 gives "03013" and the number "2024021403013". With indexes below 1000 and stations
    // below 100, no two files of the run share a number.
    const std::string number = date + std::to_string(100000 + station * 1000 + index).substr(1);
    const fs::path path = folder / (std::string(method.prefix) + number + "$28.mdb");
    sqlite3* database = nullptr;
    check(sqlite3_open(path.c_str(), &database), database, "open");
    // The script opens a transaction that is only closed by the COMMIT after all curve points are
    // inserted, so each file is written in one transaction.
    std::string sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                      "CREATE TABLE test_set(name TEXT, str TEXT);";
    const std::vector<std::pair<std::string, std::string>> rows{{"试件类型", method.name},
                                                                {"试件编号", number},
                                                                {"试件日期", date},
                                                                {"强度等级", "C30"},
                                                                {"试件龄期", "28"},
                                                                {"试件规格", "150*150*150"},
                                                                {"试件块数", std::to_string(specimens)},
                                                                {"已试验块数", std::to_string(specimens)},
                                                                {"试验人", "admin"},
                                                                {"有效力值", "686.3"},
                                                                {"有效强度", "30.5"}};
    for (const auto& [name, value] : rows) {
        sql += "INSERT INTO test_set VALUES('" + name + "','" + value + "');";
    }
    for (int k = 1; k <= specimens; ++k) {
        const std::string n = std::to_string(k);
        sql +=
            "CREATE TABLE result_point" + n
            + "(ID INTEGER PRIMARY KEY, press FLOAT32 DEFAULT 0, run_time INTEGER, length FLOAT32 DEFAULT 0,"
              " length1 FLOAT32 DEFAULT 0, length2 FLOAT32 DEFAULT 0, speed FLOAT32 DEFAULT 0);"
              "CREATE TABLE result"
            + n + "(result_name TEXT, str TEXT);";
        for (const char* name : {"峰值", "上屈服力", "下屈服力", "断后标距", "面积", "强度"}) {
            sql += "INSERT INTO result" + n + " VALUES('" + name + "','686.3');";
        }
    }
    // sqlite3_exec runs the whole semicolon-separated script in one call and stops at the first
    // failing statement.
    check(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), database, "tables");
    for (int k = 1; k <= specimens; ++k) {
        sqlite3_stmt* insert = nullptr;
        const std::string text =
            "INSERT INTO result_point" + std::to_string(k) + "(press,run_time,speed) VALUES(?,?,?)";
        check(sqlite3_prepare_v2(database, text.c_str(), -1, &insert, nullptr), database, "prepare");
        for (int point = 0; point < pointsPerCurve; ++point) {
            // The value is rounded to float before binding so the stored press carries single
            // precision like the FLOAT32 column: point 1 of specimen 2 stores 4.25.
            sqlite3_bind_double(insert, 1, static_cast<float>(point * 2.25 + k));
            sqlite3_bind_int(insert, 2, point * 200);
            sqlite3_bind_double(insert, 3, 11.25);
            check(sqlite3_step(insert), database, "insert");
            // Resetting keeps the bindings, and the next loop pass overwrites all three.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    // Closes the transaction opened by BEGIN in the script; only then is the file complete.
    check(sqlite3_exec(database, "COMMIT;", nullptr, nullptr, nullptr), database, "commit");
    sqlite3_close(database);
}

// Runs `work(i)` for i in [0, count) on `threads` threads.
template <typename Work>
void inParallel(int count, int threads, Work work) {
    // Each thread takes next++ until it reaches count, so every index is handed out once,
    // whichever thread gets it.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    // One slot per thread lets threads record errors without locking; a thread stops at its first
    // exception while the others go on taking indexes.
    std::vector<std::string> errors(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            try {
                for (int i = next++; i < count; i = next++) {
                    work(i);
                }
            } catch (const std::exception& error) {
                errors[static_cast<std::size_t>(t)] = error.what();
            }
        });
    }
    // All threads are joined before any error is rethrown, so no std::thread is destroyed while
    // still joinable.
    for (auto& thread : pool) {
        thread.join();
    }
    // Only the first failure in thread order is rethrown, and only its message survives.
    for (const auto& error : errors) {
        if (!error.empty()) {
            throw std::runtime_error(error);
        }
    }
}

// 200 000 groups of 20 stations over three years, made in the server.
void makeQueryTable(vamo::lab::PgConnection& connection) {
    // Station keys run from q1 to q20, matched below by 'q' || (1 + i % 20).
    connection.exec("insert into stations (station_key, origin, machine_name) select 'q' || i, 'generated', "
                    "'station ' || i from generate_series(1, 20) i");
    // Group i is dated 2022-01-01 plus i % 1096 days, about three years, and its method is array
    // element 1 + i % 4, since PostgreSQL arrays start at 1. For example, i = 1097 is dated
    // 2022-01-02, belongs to q18 and has the method 水泥胶砂抗压. The inode is i, so rows differ there.
    connection.exec("insert into groups (station_id, file_name, method, group_number, test_date_text, "
                    "test_date, tested_count, "
                    "test_set_names, test_set_values, content_hash, file_size, file_modified_ns, "
                    "file_changed_ns, file_device, "
                    "file_inode, file_settled) "
                    "select s.id, 'SNKY-' || i || '$28.mdb', "
                    "(array['普通混凝土抗压','水泥胶砂抗压','砌墙砖抗压','普通混凝土抗折'])[1 + i % 4], "
                    "to_char(d, 'YYYYMMDD') || lpad(i::text, 6, '0'), to_char(d, 'YYYYMMDD'), d, 3, "
                    "array['试件类型','试件编号','试件日期','试件龄期','已试验块数','有效力值','有效强度'], "
                    "array['普通混凝土抗压', i::text, to_char(d, 'YYYYMMDD'), '28', '3', '686.3', '30.5'], "
                    "'\\x00', 0, 0, 0, 0, i, true "
                    "from generate_series(1, "
                    + std::to_string(queryGroups)
                    + ") i "
                      "cross join lateral (select date '2022-01-01' + (i % 1096) as d) dates "
                      "join stations s on s.station_key = 'q' || (1 + i % 20)");
    // Refreshes planner statistics after the bulk insert so that the timed query is planned for
    // 200 000 rows.
    connection.exec("analyze groups");
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Each run starts from an empty work folder: whatever an earlier run left there, including
        // station folders it did not get to remove, is deleted first.
        fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vamo-lab-benchmark";
        fs::remove_all(work);
        fs::create_directories(work / "stations");
        // The server object lives until main returns, and the connection string referenced below
        // is its own, so every connection made in this function depends on it staying in scope.
        const vamo::testing::FolderLabServer labServer(LAB_DB_SCRIPT, work);
        const std::string& connection = labServer.connectionString();

        {
            // The schema connection is scoped so that it closes before the files are made; every
            // later phase opens its own connections.
            vamo::lab::PgConnection pg(connection);
            vamo::lab::initLabSchema(pg);
        }
        std::vector<fs::path> stations;
        for (int s = 0; s < stationCount; ++s) {
            stations.push_back(work / "stations" / ("station" + std::to_string(s)));
            fs::create_directories(stations.back() / "output");
        }
        auto start = Clock::now();
        // Item i goes to station i / 500 as file index i % 500: item 1234 becomes index 234 of
        // station 2.
        inParallel(stationCount * groupsPerStation, 2, [&](int i) {
            makeGroupFile(stations[static_cast<std::size_t>(i / groupsPerStation)] / "output",
                          i / groupsPerStation, i % groupsPerStation);
        });
        std::cout << "made " << stationCount * groupsPerStation << " group files in " << msSince(start)
                  << " ms" << std::endl;
        start = Clock::now();
        // Every file made for the station must be adopted into its history; otherwise the mirror's
        // written counts below would not be comparable.
        inParallel(stationCount, 2, [&](int s) {
            const auto started =
                vamo::history::startStationHistory(stations[static_cast<std::size_t>(s)], "bench");
            if (started.adopted.size() != groupsPerStation) {
                throw std::runtime_error("station " + std::to_string(s) + ": "
                                         + std::to_string(started.adopted.size()) + " groups adopted");
            }
        });
        std::cout << "recorded them in their stations' histories in " << msSince(start) << " ms" << std::endl;
        // Files changed within the record index's settle time are read again by any reader: let them settle.
        std::this_thread::sleep_for(std::chrono::nanoseconds(vamo::platform::defaultSettleNs));

        // Connection and mirror are optionals so that each worker thread can build them in place;
        // the mirror is given *pg, so pg is emplaced first, and the vector is sized once so no
        // element moves while a mirror refers to it.
        struct Station {
            std::optional<vamo::lab::PgConnection> pg;
            std::optional<vamo::lab::StationMirror> mirror;
        };
        std::vector<Station> mirrors(static_cast<std::size_t>(stationCount));
        const auto report = [](const std::string& message) { std::cerr << message << std::endl; };
        start = Clock::now();
        // One thread per station, so all twenty first passes run against the server at once, each
        // over its own connection.
        inParallel(stationCount, stationCount, [&](int s) {
            auto& station = mirrors[static_cast<std::size_t>(s)];
            station.pg.emplace(connection);
            const long long id = vamo::lab::claimStation(
                *station.pg, vamo::lab::readStationIdentity(stations[static_cast<std::size_t>(s)]));
            station.mirror.emplace(*station.pg, id, stations[static_cast<std::size_t>(s)], report,
                                   vamo::platform::defaultSettleNs);
            const auto pass = station.mirror->pass();
            // A first pass must write all 500 groups and find nothing; anything else aborts the
            // benchmark.
            if (pass.written != groupsPerStation || pass.findings != 0) {
                throw std::runtime_error("station " + std::to_string(s) + ": " + std::to_string(pass.written)
                                         + " groups written, " + std::to_string(pass.findings) + " findings");
            }
        });
        const double firstMirror = msSince(start);

        // Five further passes over station 0, with nothing changed since the first pass; a pass
        // that changes anything aborts the run.
        std::vector<double> idle;
        for (int round = 0; round < 5; ++round) {
            start = Clock::now();
            const auto pass = mirrors[0].mirror->pass();
            idle.push_back(msSince(start));
            if (pass.changedAnything()) {
                throw std::runtime_error("an idle pass changed something");
            }
        }
        std::sort(idle.begin(), idle.end());
        // After sorting the five times, element 2 is their median.
        const double idlePass = idle[idle.size() / 2];

        // The generated 200 000 groups go into a separate database, lab_query, so that they do not
        // mix with the mirrored stations in lab.
        vamo::lab::PgConnection admin(connection);
        admin.run("create database lab_query");
        std::string queryConnection = connection;
        // Replaces the 10 characters of "dbname=lab"; if the connection string lacks them, find
        // returns npos and replace throws std::out_of_range, which the handler below reports.
        queryConnection.replace(queryConnection.find("dbname=lab"), 10, "dbname=lab_query");
        vamo::lab::PgConnection query(queryConnection);
        vamo::lab::initLabSchema(query);
        makeQueryTable(query);
        vamo::lab::LabGroupQuery byDate;
        byDate.method = "普通混凝土抗压";
        byDate.keys = {"试件编号", "试件龄期", "强度等级", "已试验块数", "有效力值", "有效强度", "试件日期"};
        byDate.dateFrom = "2023-03-01";
        byDate.dateTo = "2023-03-31";
        std::size_t listed = 0;
        std::vector<double> queries;
        // The count printed is that of the last of five runs, and the figure reported is the
        // median of the five times.
        for (int round = 0; round < 5; ++round) {
            start = Clock::now();
            listed = vamo::lab::queryLabGroups(query, byDate).size();
            queries.push_back(msSince(start));
        }
        std::sort(queries.begin(), queries.end());
        std::cout << "query by date: " << listed << " groups of one method in one month" << std::endl;

        std::printf(
            "lab records: %d stations, %d groups: first mirror: %.0f ms, idle pass: %.1f ms, query by date "
            "over %d groups: %.1f ms\n",
            stationCount, stationCount * groupsPerStation, firstMirror, idlePass, queryGroups,
            queries[queries.size() / 2]);
        // Only the station folders are removed; the rest of the work folder stays.
        fs::remove_all(work / "stations");
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lab_records_benchmark: " << error.what() << std::endl;
        return 1;
    }
}
