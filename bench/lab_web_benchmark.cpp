// Measures the lab page (labweb) over years of records on a real local PostgreSQL (scripts/lab-db.sh):
// 200 000 groups of 20 stations over three years with three specimens each, made in the server with SQL,
// and one group of three curves of 50 000 points. The server runs in this process; the figures are the
// time the server spent on a request (its Server-Timing header), the median of several requests. Prints
// figures; asserts nothing. Usage: lab_web_benchmark [work folder] (a temporary one by default).

#include "lab/lab_schema.h"
#include "lab/pg.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "tests/support/lab_server.h"
#include "tools/labweb/web_server.h"
#include "tools/labweb/web_users.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <httplib.h>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int groupCount = 200'000;
constexpr int stationCount = 20;
constexpr int curvePoints = 50'000;
constexpr int rounds = 15;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the middle element after sorting; with rounds = 15 that is element 7, the exact median.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 200 000 groups of 20 stations, one per 8 minutes back from now (about three years), each with the
// test_set of a conccomp group and three specimens; the newest group of the first station holds three
// curves of 50 000 points. Returns that group's id.
long long makeRecords(vamo::lab::PgConnection& connection) {
    // Station keys run from k1 to k20; the count is passed as the $1 parameter, not spliced into
    // the SQL.
    connection.exec(
        "insert into stations (station_key, origin, unit_name, machine_name, machine_number, "
        "last_pass_at) select 'k' || i, 'generated', '检测中心', '压力机 ' || i, 'YJ-' || i, now() "
        "from generate_series(1, $1::integer) i",
        {std::to_string(stationCount)});
    // Group i is dated now minus i × 8 minutes; 200 000 × 8 minutes is about 1111 days. The group
    // number is i as eight digits, so 12345 gives "00012345". Every 50th group has 无效 as its 有效力值
    // and 有效强度. file_modified_ns is t in nanoseconds since the epoch, so newer groups have larger
    // values.
    connection.exec(
        "insert into groups (station_id, file_name, method, group_number, test_date_text, test_date, "
        "tested_count, test_set_names, test_set_values, content_hash, file_size, file_modified_ns, "
        "file_changed_ns, file_device, file_inode, file_settled) "
        "select 1 + i % $2::integer, 'SNKY-' || i || '$28.mdb', "
        "(array['普通混凝土抗压','水泥胶砂抗压','砌墙砖抗压','普通混凝土抗折'])[1 + i % 4], n, "
        "to_char(t, 'YYYYMMDD'), t::date, 3, "
        "array['试件类型','试件编号','试件日期','强度等级','试件龄期','试件规格','修正系数','应力速度',"
        "'载荷速度','试件块数','是否连续试验','延时时间','已试验块数','试验人','有效力值','有效强度'], "
        "array[(array['普通混凝土抗压','水泥胶砂抗压','砌墙砖抗压','普通混凝土抗折'])[1 + i % 4], n, "
        "to_char(t, 'YYYYMMDD'), 'C30', '28', '150*150*150', '1', '0.5', '11.25', '3', '是', '3', '3', "
        "'张工', "
        "case when i % 50 = 0 then '无效' else '686.3' end, case when i % 50 = 0 then '无效' else '30.5' "
        "end], "
        "'\\x00', 0, (extract(epoch from t) * 1e9)::bigint, 0, 0, i, true "
        "from generate_series(1, $1::integer) i, "
        "lateral (select now() - (i * interval '8 minutes') as t, to_char(i, 'FM00000000') as n) g",
        {std::to_string(groupCount), std::to_string(stationCount)});
    // The cross join with generate_series(1, 3) gives each group specimens 1 to 3, with peaks of
    // 681, 682 and 683: 600 000 rows in all.
    connection.exec(
        "insert into specimens (group_id, number, result_names, result_values, peak_text, peak, "
        "strength_text, strength) select g.id, k, array['峰值','上屈服力','下屈服力','断后标距','面积',"
        "'强度'], array[(680 + k)::text || '.00', '0', '0', '0', '22500', '30.5'], "
        "(680 + k)::text || '.00', 680 + k, '30.5', 30.5 from groups g, generate_series(1, 3) k");
    // station_id 2 holds the groups with i % 20 = 1, and the largest file_modified_ns is the
    // smallest i, so this is group i = 1, dated eight minutes before now.
    const long long group =
        connection.exec("select id from groups where station_id = 2 order by file_modified_ns desc limit 1")
            .integer(0, 0);
    // Press rises along a sine until 90% of the points, stays at its peak, then drops to 5% after
    // 95%. For example, k = 1 at p = 22 500 gives 681 × sin(0.5 × π/2) ≈ 481.5. run_time advances
    // by 2 per point.
    connection.exec("insert into curves (group_id, number, press, run_time, speed) select $1::bigint, k, "
                    "array(select ((680 + k) * sin(least(p / ($2::integer * 0.9), 1) * pi() / 2) * "
                    "case when p > $2::integer * 0.95 then 0.05 else 1 end)::real "
                    "from generate_series(0, $2::integer - 1) p), "
                    "array(select p * 2 from generate_series(0, $2::integer - 1) p), "
                    "array(select 11.25::real from generate_series(0, $2::integer - 1) p) "
                    "from generate_series(1, 3) k",
                    {std::to_string(group), std::to_string(curvePoints)});
    // Vacuum and analyze after the bulk inserts, so that the timed requests see settled tables and
    // statistics.
    connection.exec("vacuum analyze");
    return group;
}

// The server's time of one request (Server-Timing: app;dur=MS).
double serverTime(httplib::Client& client, const std::string& path, const std::string& cookie) {
    auto response = client.Get(path.c_str(), httplib::Headers{{"Cookie", cookie}});
    if (!response || response->status != 200) {
        throw std::runtime_error("GET " + path + " answered "
                                 + (response ? std::to_string(response->status) : "nothing"));
    }
    const std::string timing = response->get_header_value("Server-Timing");
    // Parses what follows the first '=', so "app;dur=12.3" gives 12.3; without an '=', find's npos
    // + 1 wraps to 0, the whole header fails to parse, and the request throws.
    const auto value = vamo::platform::parseFloatingPoint(timing.substr(timing.find('=') + 1));
    if (!value) {
        throw std::runtime_error("GET " + path + " has no Server-Timing: '" + timing + "'");
    }
    return *value;
}

} // namespace

int main(int argc, char** argv) {
    try {
        fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vamo-lab-web-benchmark";
        fs::remove_all(work);
        fs::create_directories(work);
        const vamo::testing::FolderLabServer labServer(LAB_DB_SCRIPT, work);
        const std::string& connection = labServer.connectionString();

        long long group = 0;
        {
            vamo::lab::PgConnection pg(connection);
            vamo::lab::initLabSchema(pg);
            const auto start = Clock::now();
            group = makeRecords(pg);
            std::cout << "made " << groupCount << " groups of " << stationCount << " stations with "
                      << 3 * groupCount << " specimens in " << msSince(start) << " ms" << std::endl;
            // Creates the account whose name and password the login request below posts.
            vamo::labweb::saveUser(pg, "bench", "benchmark password");
        }

        vamo::labweb::WebServer server(vamo::labweb::WebSettings{connection, 30, 450, 20000});
        // Port 0 lets the system pick a free port; bind returns the one chosen, or a negative
        // value on failure.
        const int port = server.bind("127.0.0.1", 0);
        if (port < 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        std::thread serving([&server] { server.serve(); });
        // The destructor stops the server and joins its thread on every way out of the try block,
        // including exceptions; destroying a joinable std::thread would call std::terminate.
        struct Join {
            vamo::labweb::WebServer& server;
            std::thread& thread;
            ~Join() {
                server.stop();
                thread.join();
            }
        } join{server, serving};

        httplib::Client client("127.0.0.1", port);
        // Allows 60 seconds per read, since some pages carry large bodies.
        client.set_read_timeout(60);
        // The space in the password is form-encoded as '+'; a successful login answers with a 303
        // redirect.
        auto logOn = client.Post("/login", "name=bench&password=benchmark+password",
                                 "application/x-www-form-urlencoded");
        if (!logOn || logOn->status != 303) {
            throw std::runtime_error("cannot log on");
        }
        const std::string setCookie = logOn->get_header_value("Set-Cookie");
        // Keeps only the name=value pair before the first ';', which is all the Cookie header
        // sends back.
        const std::string cookie = setCookie.substr(0, setCookie.find(';'));

        const auto now = std::chrono::system_clock::now();
        const std::string monthAgo =
            vamo::platform::formatLocalTime(now - std::chrono::hours(24 * 30), "%Y-%m-%d");
        const std::string yearAgo =
            vamo::platform::formatLocalTime(now - std::chrono::hours(24 * 365), "%Y-%m-%d");
        // 335 days back, so this window runs for 30 days from a year ago.
        const std::string yearAgoMonth =
            vamo::platform::formatLocalTime(now - std::chrono::hours(24 * 335), "%Y-%m-%d");
        struct Measured {
            const char* what;
            std::string path;
            double ms = 0;
        };
        // The summary line below reads measured[0], measured[1] and measured.back(), so the first
        // two entries and the last one must stay where they are.
        std::vector<Measured> measured{
            {"stations page", "/stations"},
            {"listing by date (a month a year ago)", "/records?from=" + yearAgo + "&to=" + yearAgoMonth},
            {"listing by date (the last month)", "/records?from=" + monthAgo},
            {"listing, newest of every group", "/records"},
            {"listing of one method by date",
             "/records?method=%E9%92%A2%E7%8F%A0%E6%8A%97%E5%8E%8B&from=" + yearAgo},
            {"search by group number", "/records?number=0012345"},
            {"listing as CSV (1000 rows)", "/records.csv?from=" + yearAgo},
            {"group page with three 50000-point curves", "/groups/" + std::to_string(group)},
        };
        for (auto& measure : measured) {
            // The warm-up request's time is discarded; only the following rounds count.
            serverTime(client, measure.path, cookie); // the first request warms the connection and the cache
            std::vector<double> times;
            for (int round = 0; round < rounds; ++round) {
                times.push_back(serverTime(client, measure.path, cookie));
            }
            measure.ms = median(times);
            std::cout << measure.what << ": " << vamo::platform::formatFixed(measure.ms, 1)
                      << " ms (median of " << rounds << ", " << measure.path << ")" << std::endl;
        }
        std::cout << "lab web: " << groupCount
                  << " groups: stations page: " << vamo::platform::formatFixed(measured[0].ms, 1)
                  << " ms, listing by date: " << vamo::platform::formatFixed(measured[1].ms, 1)
                  << " ms, group page with three 50000-point curves: "
                  << vamo::platform::formatFixed(measured.back().ms, 1) << " ms" << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lab_web_benchmark: " << error.what() << std::endl;
        return 1;
    }
}
