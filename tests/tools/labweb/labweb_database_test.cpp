// The lab page against a real PostgreSQL server: its queries over groups mirrored by labsync (and rows made
// with SQL where a station cannot make them), the indexes they use, the users, and the HTTP server itself
// with its sessions, refusals and exports.

#include "lab/lab_roles.h"
#include "platform/local_time.h"
#include "tests/lab/lab_test_station.h"
#include "tests/support/temp_folder.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"
#include "tools/labweb/data_exports.h"
#include "tools/labweb/html_pages.h"
#include "tools/labweb/listing_request.h"
#include "tools/labweb/web_queries.h"
#include "tools/labweb/web_server.h"
#include "tools/labweb/web_users.h"

#include <gtest/gtest.h>

#include <chrono>
#include <httplib.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vamo::labweb {
namespace {

using lab::PgConnection;
using vamo::testing::KeyRows;
using vamo::testing::LabServer;
using vamo::testing::TempStation;

// Dates are formatted in the machine's local time, so "today" here is the same day the station
// files are dated with.
std::string localDate(std::chrono::system_clock::time_point when, const char* format) {
    return platform::formatLocalTime(when, format);
}

// A lab database of its own, and stations whose groups labsync mirrors into it.
class LabWebTest : public ::testing::Test {
protected:
    // Same setup as the mirror tests: skip without a server, else a fresh database of its own per
    // test.
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        database_ = "labweb_" + std::to_string(++counter_);
        connectionString_ = lab::testing::freshLabDatabase(*server_, database_);
        connection_.emplace(connectionString_);
    }

    // Kept by unique_ptr in stations_, so the reference station() returns stays valid when later
    // stations grow the vector.
    struct Station {
        TempStation folder;
        long long id = 0;
        std::optional<lab::StationMirror> mirror;
    };

    // A station named `name` (sbmc), registered in the lab database.
    Station& station(const std::string& name) {
        // The settings file gives sbmc, dwmc and sbbh; the status test reads them back as name,
        // unit name and machine number.
        auto& made = stations_.emplace_back(std::make_unique<Station>());
        made->folder.write("shangchuan/pz_set.ini",
                           "[peizhi_set]\nsbmc=" + name + "\ndwmc=检测中心\nsbbh=YJ-1\n");
        // The station must be claimed first: the mirror is built with the id the claim returns.
        made->id = lab::claimStation(*connection_, lab::readStationIdentity(made->folder.folder()));
        // Reports are dropped here; these tests look only at the database.
        made->mirror.emplace(
            *connection_, made->id, made->folder.folder(), [](const std::string&) {}, 0);
        return *made;
    }

    // A conccomp group file of `specimens` specimens (peaks 300, 310, ... kN) with test_set `changes`.
    static void writeGroup(Station& at, const std::string& number, const std::string& date, int specimens,
                           const KeyRows& changes = {}) {
        // Starts from the default keys, sets 试件日期 to `date`, then applies each change; a change to
        // 试件日期 would therefore win over `date`.
        auto keys = vamo::testing::groupKeys("普通混凝土抗压", number);
        for (auto& [name, value] : keys) {
            if (name == "试件日期") {
                value = date;
            }
            for (const auto& [changed, changedValue] : changes) {
                if (name == changed) {
                    value = changedValue;
                }
            }
        }
        vamo::testing::writeGroupFile(at.folder / ("output/SNKY-" + number + "$28.mdb"), keys,
                                      vamo::testing::specimensWithPeaks(specimens));
    }

    // A group row made with SQL (numbers no file name can carry, dates no station stores); returns its id.
    long long insertGroup(long long stationId, const std::string& method, const std::string& number,
                          const std::optional<std::string>& isoDate) {
        // file_name is F plus a per-test counter, so every row has a distinct file; the test set
        // holds only method and number. With no isoDate the fifth parameter is bound empty, which
        // gives the undated rows the listing test counts.
        auto result = connection_->exec(
            "insert into groups (station_id, file_name, method, group_number, test_date_text, test_date, "
            "test_set_names, test_set_values, content_hash, file_size, file_modified_ns, file_changed_ns, "
            "file_device, file_inode, file_settled) values ($1, $2, $3, $4, '', $5, "
            "array['试件类型','试件编号'], array[$3, $4], '\\x00', 0, 0, 0, 0, 0, true) returning id",
            {std::to_string(stationId), "F" + std::to_string(++files_), method, number,
             isoDate ? lab::Parameter(*isoDate) : std::nullopt});
        return result.integer(0, 0);
    }

    std::vector<long long> ids(const ListingPage& page) {
        std::vector<long long> listed;
        for (const auto& group : page.groups) {
            listed.push_back(group.id);
        }
        return listed;
    }
    // Parsed as an export; the tests compare its result with every matching row, as listed({})
    // returning all 15 ids shows.
    std::vector<long long> listed(const QueryParameters& parameters) {
        return ids(queryListing(*connection_, parseListingRequest(parameters, ListingUse::Export)));
    }
    // The reference order the listing must match: newest date first, undated groups last through
    // -infinity, then higher id first; deleted groups are left out.
    std::vector<long long> sqlIds(const std::string& where) {
        auto result = connection_->exec("select id from groups g where deleted_at is null and (" + where
                                        + ") order by coalesce(test_date, '-infinity'::date) desc, id desc");
        std::vector<long long> found;
        for (int row = 0; row < result.rows(); ++row) {
            found.push_back(result.integer(row, 0));
        }
        return found;
    }

    static inline int counter_ = 0;
    int files_ = 0;
    LabServer* server_ = nullptr;
    std::string database_;
    std::string connectionString_;
    std::optional<PgConnection> connection_;
    std::vector<std::unique_ptr<Station>> stations_;
};

TEST_F(LabWebTest, StationsShowTodaysCountsTheirLastSpecimenAndWhetherTheirMirrorRuns) {
    const auto now = std::chrono::system_clock::now();
    // Local dates in yyyymmdd, the form the station files store; the status query gets yyyy-mm-dd.
    const std::string today = localDate(now, "%Y%m%d");
    const std::string yesterday = localDate(now - std::chrono::hours(24), "%Y%m%d");
    Station& north = station("north");
    Station& south = station("south");
    writeGroup(north, "N0", yesterday, 1);
    writeGroup(north, "N1", today, 3);
    ASSERT_EQ(north.mirror->pass().written, 2u);
    // The pause makes N2's file change after N1's, so N2 holds the last specimen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // N2's file is changed last
    writeGroup(north, "N2", today, 2, {{"有效强度", "无效"}});
    ASSERT_EQ(north.mirror->pass().written, 1u);
    south.mirror->pass();
    // South's last pass is set an hour back, past the 30 seconds given to the status query below.
    connection_->exec("update stations set last_pass_at = now() - interval '1 hour' where id = $1",
                      {std::to_string(south.id)});

    const auto stations = queryStationStatus(*connection_, localDate(now, "%Y-%m-%d"), 30);
    ASSERT_EQ(stations.size(), 2u);
    const StationStatus& n = stations[0];
    EXPECT_EQ(n.name, "north");
    EXPECT_EQ(n.unitName, "检测中心");
    EXPECT_EQ(n.machineNumber, "YJ-1");
    EXPECT_TRUE(n.online);
    // N1 and N2 are today's groups: 3 + 2 = 5 specimens, and N2 is the invalid one. N0, dated
    // yesterday, is not counted.
    EXPECT_EQ(n.groupsToday, 2);
    EXPECT_EQ(n.specimensToday, 5);
    EXPECT_EQ(n.invalidGroupsToday, 1);
    ASSERT_TRUE(n.lastSpecimen);
    EXPECT_EQ(n.lastSpecimen->groupNumber, "N2");
    EXPECT_EQ(n.lastSpecimen->method, "普通混凝土抗压");
    EXPECT_EQ(n.lastSpecimen->number, 2);
    // The last specimen of N2 is number 2, whose peak is 310.00 (300, 310, ...).
    EXPECT_EQ(n.lastSpecimen->peak, "310.00");
    EXPECT_NEAR(n.lastSpecimen->changedEpoch, std::chrono::duration<double>(now.time_since_epoch()).count(),
                60);

    const StationStatus& s = stations[1];
    EXPECT_EQ(s.name, "south");
    EXPECT_FALSE(s.online) << "its last pass is an hour old";
    ASSERT_TRUE(s.lastPassEpoch);
    EXPECT_EQ(s.groupsToday, 0);
    EXPECT_FALSE(s.lastSpecimen);
    // With 7200 seconds allowed, an hour-old pass (3600 seconds) counts as online.
    EXPECT_TRUE(queryStationStatus(*connection_, localDate(now, "%Y-%m-%d"), 7200)[1].online);

    // A deleted group counts no more.
    std::filesystem::remove(north.folder / "output/SNKY-N2$28.mdb");
    north.mirror->pass();
    const auto after = queryStationStatus(*connection_, localDate(now, "%Y-%m-%d"), 30);
    // Once N2 is marked deleted, only N1 remains today: one group, none invalid, and N1 holds the
    // last specimen.
    EXPECT_EQ(after[0].groupsToday, 1);
    EXPECT_EQ(after[0].invalidGroupsToday, 0);
    EXPECT_EQ(after[0].lastSpecimen->groupNumber, "N1");
}

// Each station shows what labsync found wrong with its history: how many findings, the latest and when.
TEST_F(LabWebTest, StationsShowTheFindingsAboutTheirHistory) {
    Station& north = station("north");
    station("south");
    const std::string today = localDate(std::chrono::system_clock::now(), "%Y-%m-%d");
    auto stations = queryStationStatus(*connection_, today, 30);
    ASSERT_TRUE(stations[0].findings);
    // A station without findings still gets a findings record, with a count of 0.
    EXPECT_EQ(stations[0].findings->count, 0);

    connection_->exec(
        "insert into history_findings (station_id, found_at, kind, evidence, detail) values "
        "($1, now() - interval '1 hour', 'gap', 'e1', ''), ($1, now(), 'group-changed', 'e2', '')",
        {std::to_string(north.id)});
    // Of the two findings, the one at now() is the latest, so its kind is reported.
    stations = queryStationStatus(*connection_, today, 30);
    ASSERT_EQ(stations.size(), 2u);
    ASSERT_TRUE(stations[0].findings);
    EXPECT_EQ(stations[0].findings->count, 2);
    EXPECT_EQ(stations[0].findings->latestKind, "group-changed");
    ASSERT_TRUE(stations[1].findings);
    EXPECT_EQ(stations[1].findings->count, 0);
    const std::string html = stationsPage(stations, today, "u");
    EXPECT_NE(html.find("<th>历史核查</th>"), std::string::npos);
    // The page shows the count and a label for the latest kind, and 无异常 for the station without
    // findings.
    EXPECT_NE(html.find("2 项 · 组文件被改"), std::string::npos) << html;
    EXPECT_NE(html.find("无异常"), std::string::npos);
    EXPECT_NE(
        stationsJson(stations, today).find("\"findings\":{\"count\":2,\"latest_kind\":\"group-changed\""),
        std::string::npos);
}

TEST_F(LabWebTest, TheListingIsNewestFirstAndItsPagesJoinUpBothWays) {
    Station& north = station("north");
    Station& south = station("south");
    for (int i = 0; i < 13; ++i) {
        // i % 4 gives 0 → 03-01, 1 → 03-02, 2 and 3 → 03-03; stations alternate by i % 2, and
        // every third group (i % 3 == 0) is 钢珠抗压.
        const std::string date = "2024-03-" + std::string(i % 4 == 0 ? "01" : i % 4 == 1 ? "02" : "03");
        insertGroup(i % 2 == 0 ? north.id : south.id, i % 3 == 0 ? "钢珠抗压" : "普通混凝土抗压",
                    "G" + std::to_string(i), date);
    }
    insertGroup(north.id, "普通混凝土抗压", "undated-1", std::nullopt);
    insertGroup(north.id, "普通混凝土抗压", "undated-2", std::nullopt);
    const long long deleted = insertGroup(north.id, "普通混凝土抗压", "gone", "2024-03-03");
    connection_->exec("update groups set deleted_at = now() where id = $1", {std::to_string(deleted)});

    const auto everything = sqlIds("true");
    // 13 dated plus 2 undated; the deleted one is excluded.
    ASSERT_EQ(everything.size(), 15u);
    EXPECT_EQ(listed({}), everything);

    // Page by page with after, then back with before.
    std::vector<ListingPage> pages;
    ListingRequest request;
    request.pageSize = 4;
    // Walks forward from the newest with the cursor of each page's last group until a page has no
    // older groups.
    for (;;) {
        pages.push_back(queryListing(*connection_, request));
        if (!pages.back().hasOlder) {
            break;
        }
        request.after = pages.back().groups.back().cursor();
    }
    // 15 groups in pages of 4 make four pages, the last holding 3.
    ASSERT_EQ(pages.size(), 4u);
    std::vector<long long> joined;
    for (const auto& page : pages) {
        const auto pageIds = ids(page);
        joined.insert(joined.end(), pageIds.begin(), pageIds.end());
    }
    EXPECT_EQ(joined, everything);
    EXPECT_FALSE(pages[0].hasNewer);
    EXPECT_TRUE(pages[1].hasNewer);
    EXPECT_EQ(ids(pages[3]).size(), 3u);
    // From the last page back to the second, `before` with the first group's cursor must rebuild
    // the page before; only the first page has no newer page.
    for (std::size_t i = pages.size() - 1; i > 0; --i) {
        ListingRequest back;
        back.pageSize = 4;
        back.before = pages[i].groups.front().cursor();
        const auto previous = queryListing(*connection_, back);
        EXPECT_EQ(ids(previous), ids(pages[i - 1])) << "the page before page " << i;
        EXPECT_EQ(previous.hasNewer, i > 1);
        EXPECT_TRUE(previous.hasOlder);
    }

    // The filters, each against the same rule in SQL.
    EXPECT_EQ(listed({{"from", "2024-03-02"}, {"to", "2024-03-03"}}),
              sqlIds("test_date between '2024-03-02' and '2024-03-03'"));
    // With no lower bound, coalesce turns an undated group into -infinity, which is below any
    // date, so those groups are listed too.
    EXPECT_EQ(listed({{"to", "2024-03-01"}}), sqlIds("coalesce(test_date, '-infinity') <= '2024-03-01'"))
        << "no lower bound: the undated groups too";
    EXPECT_EQ(listed({{"from", "2024-03-01"}}), sqlIds("test_date >= '2024-03-01'"));
    EXPECT_EQ(listed({{"method", "钢珠抗压"}}), sqlIds("method = '钢珠抗压'"));
    EXPECT_EQ(listed({{"station", std::to_string(south.id)}}),
              sqlIds("station_id = " + std::to_string(south.id)));
    EXPECT_EQ(listed({{"station", std::to_string(south.id)}, {"method", "钢珠抗压"}, {"from", "2024-03-02"}}),
              sqlIds("station_id = " + std::to_string(south.id)
                     + " and method = '钢珠抗压' and test_date >= "
                       "'2024-03-02'"));
    // An unknown station id gives an empty listing, not an error.
    EXPECT_TRUE(listed({{"station", "999999"}}).empty());
}

TEST_F(LabWebTest, ASearchByNumberMatchesThePartAsWrittenAndNothingElse) {
    Station& north = station("north");
    std::map<std::string, long long> groups;
    // Numbers holding LIKE wildcards, quotes, a backslash and a slash, to show the search takes
    // each character as written.
    for (const char* number : {"A%1", "A_1", "AB1", "A'1", "A\\1", "a/1", "A\"1", "组号-12", "X12Y"}) {
        groups[number] = insertGroup(north.id, "普通混凝土抗压", number, "2024-03-01");
    }
    // Maps the listed ids back to the numbers inserted above.
    const auto found = [&](const std::string& search) {
        std::set<std::string> numbers;
        for (const long long id : listed({{"number", search}})) {
            for (const auto& [number, groupId] : groups) {
                if (groupId == id) {
                    numbers.insert(number);
                }
            }
        }
        return numbers;
    };
    using Numbers = std::set<std::string>;
    EXPECT_EQ(found("%"), Numbers{"A%1"});
    EXPECT_EQ(found("_"), Numbers{"A_1"});
    EXPECT_EQ(found("'"), Numbers{"A'1"});
    EXPECT_EQ(found("\\"), Numbers{"A\\1"});
    EXPECT_EQ(found("/"), Numbers{"a/1"});
    EXPECT_EQ(found("\""), Numbers{"A\"1"});
    // Case is ignored for letters, but % stays literal, so AB1 does not match.
    EXPECT_EQ(found("a%"), Numbers{"A%1"}) << "letters in any case";
    // The part may stand anywhere in the number.
    EXPECT_EQ(found("12"), (Numbers{"组号-12", "X12Y"}));
    EXPECT_EQ(found("组号"), Numbers{"组号-12"});
    EXPECT_EQ(found("AB1"), Numbers{"AB1"});
    // Searches longer than any number, or all wildcards, simply find nothing.
    EXPECT_EQ(found(std::string(200, '1')), Numbers{});
    EXPECT_EQ(found(std::string(5000, '%')), Numbers{});
    EXPECT_EQ(found("' or '1'='1"), Numbers{});
}

TEST_F(LabWebTest, AGroupComesWithItsSpecimensAndTheOutlineOfItsCurves) {
    Station& north = station("north");
    writeGroup(north, "G1", "20240315", 3);
    north.mirror->pass();
    const long long id = connection_->exec("select id from groups").integer(0, 0);
    // id + 1000 below names no group, and the call returns nothing for it.
    const auto detail = queryGroup(*connection_, id, 20);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->group.station, "north");
    EXPECT_EQ(detail->group.testDate, "2024-03-15");
    EXPECT_EQ(firstValue(detail->group.testSet, "试件编号"), "G1");
    ASSERT_EQ(detail->specimens.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& specimen = detail->specimens[static_cast<std::size_t>(i)];
        EXPECT_EQ(specimen.number, i + 1);
        EXPECT_EQ(specimen.peak, std::to_string(300 + 10 * i) + ".00");
        // curvePoints counts every stored point, while curve is the outline of the curve, at most
        // 42 points here, and the outline still holds the peak.
        EXPECT_EQ(specimen.curvePoints, vamo::testing::rampTo(300, 20).size());
        EXPECT_LE(specimen.curve.size(), 42u);
        double highest = 0;
        for (const auto& point : specimen.curve) {
            highest = std::max(highest, point.force);
        }
        EXPECT_NEAR(highest, 300 + 10 * i, 1e-3) << "the outline keeps the peak";
        EXPECT_EQ(specimen.curve.back().seconds, 20.4);
    }
    EXPECT_FALSE(queryGroup(*connection_, id + 1000, 20));
    std::filesystem::remove(north.folder / "output/SNKY-G1$28.mdb");
    north.mirror->pass();
    // Once the file is gone and the mirror marks the group deleted, the query finds nothing.
    EXPECT_FALSE(queryGroup(*connection_, id, 20)) << "a group marked deleted is not shown";
}

// Over years of records each query of the page reads through the lab schema's indexes, never a whole table
// of groups: 40 000 groups of 20 stations over three years (a method and a station of few groups among
// them), with the planner's statistics.
TEST_F(LabWebTest, ThePagesQueriesReadThroughTheIndexesOfTheLabSchema) {
    // Twenty stations; rows are made with SQL because no station could produce 40 000 groups.
    connection_->exec("insert into stations (station_key, origin, machine_name) select 'k' || i, 'o' || i, "
                      "'station ' || i from generate_series(1, 20) i");
    // Station 20 gets only every 400th group (100 groups), the others share the rest; 钢珠抗压 is
    // every 200th group (200), and the rest cycle through three methods. The date advances one day
    // every 37 groups, so 40 000 groups cover about 1081 days.
    connection_->exec(
        "insert into groups (station_id, file_name, method, group_number, test_date_text, test_date, "
        "test_set_names, test_set_values, content_hash, file_size, file_modified_ns, file_changed_ns, "
        "file_device, file_inode, file_settled) "
        "select case when i % 400 = 0 then 20 else 1 + i % 19 end, 'F' || i, case when i % 200 = 0 "
        "then '钢珠抗压' else (array['普通混凝土抗压','水泥胶砂抗压','通用试验'])[1 + i % 3] end, 'G' || i, "
        "'', "
        "date '2024-01-01' + (i / 37), array['试件编号'], array['G' || i], '\\x00', 0, i, 0, 0, i, true "
        "from generate_series(1, 40000) i");
    // Without fresh statistics the planner's choice would not reflect these row counts.
    connection_->exec("analyze");
    // Explains the statement with the same bound parameters the page would use, joining the plan's
    // lines.
    const auto plan = [&](const BoundStatement& statement) {
        auto result = connection_->exec("explain " + statement.sql, statement.parameters);
        std::string text;
        for (int row = 0; row < result.rows(); ++row) {
            text += result.text(row, 0) + "\n";
        }
        return text;
    };
    struct Case {
        QueryParameters parameters;
        const char* index;
    };
    // A method or station with few groups must use its own index; a common one (通用试验, a third of
    // the groups, or station 7) reads the newest-first index; every case must avoid scanning the
    // groups table.
    for (const auto& [parameters, index] :
         std::vector<Case>{{{}, "groups_newest"},
                           {{{"from", "2025-01-01"}, {"to", "2025-01-31"}}, "groups_newest"},
                           {{{"after", "2025-03-01:5"}}, "groups_newest"},
                           {{{"method", "钢珠抗压"}}, "groups_newest_by_method"},
                           {{{"method", "通用试验"}}, "groups_newest"},
                           {{{"station", "20"}}, "groups_newest_by_station"},
                           {{{"station", "7"}}, "groups_newest"},
                           {{{"number", "G12345"}}, "groups_number_search"}}) {
        const std::string text = plan(listingStatement(parseListingRequest(parameters, ListingUse::Page)));
        EXPECT_NE(text.find(index), std::string::npos) << text;
        EXPECT_EQ(text.find("Seq Scan on groups"), std::string::npos) << text;
    }
    const std::string stations = plan(stationStatusStatement("2025-01-01", 30, false));
    EXPECT_NE(stations.find("groups_last_changed"), std::string::npos) << stations;
    EXPECT_NE(stations.find("groups_newest_by_station"), std::string::npos) << stations;
    EXPECT_EQ(stations.find("Seq Scan on groups"), std::string::npos) << stations;
}

TEST_F(LabWebTest, UsersAreSavedChangedCheckedAndRemoved) {
    // true when the user is new, false when an existing user's password is replaced; the check
    // below shows the second password replaced the first.
    EXPECT_TRUE(saveUser(*connection_, "质检员", "first password"));
    EXPECT_FALSE(saveUser(*connection_, "质检员", "second password"));
    EXPECT_THROW(saveUser(*connection_, "x", "short"), UserError);
    EXPECT_THROW(saveUser(*connection_, "", "long enough"), UserError);
    LogOnCheck check;
    EXPECT_EQ(check.check(*connection_, "质检员", "second password"), "质检员");
    EXPECT_EQ(check.check(*connection_, "质检员", "first password"), std::nullopt);
    EXPECT_EQ(check.check(*connection_, "nobody", "second password"), std::nullopt);
    EXPECT_EQ(check.check(*connection_, "", ""), std::nullopt);
    // A name shaped like an SQL condition matches no user.
    EXPECT_EQ(check.check(*connection_, "质检员' or '1'='1", "second password"), std::nullopt);
    EXPECT_TRUE(removeUser(*connection_, "质检员"));
    // Removing a user that is already gone returns false.
    EXPECT_FALSE(removeUser(*connection_, "质检员"));
    EXPECT_EQ(check.check(*connection_, "质检员", "second password"), std::nullopt);
}

// The page reads with a role of its own over TLS: it sees every record and the page's users and writes
// nothing; a record browser's reader may not see the users, and the page says what to do with one.
TEST_F(LabWebTest, ThePagesRoleReadsRecordsAndUsersAndWritesNothing) {
    Station& north = station("north");
    writeGroup(north, "G1", "20240315", 1);
    north.mirror->pass();
    saveUser(*connection_, "质检员", "a good password");
    vamo::testing::TempFolder passfiles;
    // Each role gets its own connection string; its password file goes into the temporary folder.
    const std::string page = lab::testing::roleConnection(
        *server_, database_, lab::addLabPage(*connection_, "page_" + database_, false), passfiles.path());
    const std::string reader = lab::testing::roleConnection(
        *server_, database_, lab::addLabReader(*connection_, "reader_" + database_, false), passfiles.path());

    PgConnection asPage(page);
    EXPECT_NO_THROW(checkUserTable(asPage));
    EXPECT_EQ(asPage.exec("select count(*) from groups").integer(0, 0), 1);
    EXPECT_EQ(LogOnCheck().check(asPage, "质检员", "a good password"), "质检员");
    // Every write, to users or to groups, must be refused by the server for the page's role.
    for (const char* write : {"insert into web_users (name, password_hash) values ('x', 'y')",
                              "update web_users set password_hash = ''", "delete from web_users",
                              "update groups set group_number = 'x'", "delete from groups"}) {
        EXPECT_THROW(asPage.exec(write), lab::LabDatabaseError) << write;
    }
    // Checked on the owner's connection: the stored password is an argon2id hash.
    EXPECT_EQ(connection_->exec("select password_hash like '$argon2id$%' from web_users").text(0, 0), "t");

    PgConnection asReader(reader);
    try {
        checkUserTable(asReader);
        ADD_FAILURE() << "a record browser's reader may read the page's users";
    } catch (const lab::LabDatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("labweb --add-role"), std::string::npos) << error.what();
    }
    EXPECT_THROW(asReader.exec("select * from web_users"), lab::LabDatabaseError);
    // The web server refuses to start on a connection that cannot read the users.
    EXPECT_THROW(WebServer(WebSettings{reader, 30, 450, 20000}), lab::LabDatabaseError);
    EXPECT_NO_THROW(WebServer(WebSettings{page, 30, 450, 20000}));
}

// The running server, on a free port of this machine.
class LabWebServerTest : public LabWebTest {
protected:
    // Nothing is started when the base setup skipped the test.
    void SetUp() override {
        LabWebTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        saveUser(*connection_, "质检员", "a good password");
        web_ = std::make_unique<WebServer>(WebSettings{connectionString_, 30, 450, 20000});
        // Port 0 lets the system pick a free port; bind returns the one it got.
        port_ = web_->bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        serving_ = std::thread([this] { web_->serve(); });
        client_.emplace("127.0.0.1", port_);
        // Polls /login up to 100 times, 20 ms apart (about 2 seconds), until the server thread
        // answers.
        for (int i = 0; i < 100 && !client_->Get("/login"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Stops the server before joining its thread, or join would wait for a serve loop that never
    // ends; skipped tests made no server and no thread.
    void TearDown() override {
        if (web_) {
            web_->stop();
            serving_.join();
        }
    }

    // Logs on; returns the session's cookie ("labweb_session=...").
    std::string logOn() {
        // The form-encoded name and password of the user SetUp saved; a 303 with a cookie shows
        // the log-on succeeded.
        auto response = client_->Post("/login", "name=%E8%B4%A8%E6%A3%80%E5%91%98&password=a+good+password",
                                      "application/x-www-form-urlencoded");
        EXPECT_TRUE(response);
        EXPECT_EQ(response->status, 303);
        const std::string cookie = response->get_header_value("Set-Cookie");
        EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
        EXPECT_NE(cookie.find("SameSite="), std::string::npos) << cookie;
        // Keeps only name=value, the part a Cookie header sends back.
        return cookie.substr(0, cookie.find(';'));
    }
    httplib::Result get(const std::string& path, const std::string& cookie) {
        return client_->Get(path.c_str(), httplib::Headers{{"Cookie", cookie}});
    }

    std::unique_ptr<WebServer> web_;
    int port_ = 0;
    std::thread serving_;
    std::optional<httplib::Client> client_;
};

TEST_F(LabWebServerTest, NothingButTheLogOnIsServedWithoutASession) {
    // Pages without a session are sent to the log-on page; the root's redirect target is not
    // checked here.
    for (const char* path : {"/", "/stations", "/records", "/groups/1", "/assets/stations.js", "/nowhere"}) {
        auto response = client_->Get(path);
        ASSERT_TRUE(response) << path;
        if (std::string(path) == "/") {
            EXPECT_EQ(response->status, 303);
            continue;
        }
        EXPECT_EQ(response->status, 303) << path;
        EXPECT_EQ(response->get_header_value("Location"), "/login") << path;
    }
    // Data endpoints answer 401 instead of a redirect, and their bodies must not leak a station
    // name.
    for (const char* path : {"/stations.json", "/records.csv", "/groups/1.json", "/stations/rows"}) {
        auto response = client_->Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 401) << path;
        EXPECT_EQ(response->body.find("north"), std::string::npos);
    }
    EXPECT_EQ(client_->Get("/login")->status, 200);
    EXPECT_EQ(client_->Get("/assets/labweb.css")->status, 200);
    // A well-formed but never issued session value is refused.
    auto forged = get("/stations.json", "labweb_session=" + std::string(64, '0'));
    EXPECT_EQ(forged->status, 401);

    auto wrong = client_->Post("/login", "name=%E8%B4%A8%E6%A3%80%E5%91%98&password=wrong+password",
                               "application/x-www-form-urlencoded");
    EXPECT_EQ(wrong->status, 401);
    // A failed log-on sets no cookie.
    EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
    EXPECT_NE(wrong->body.find("用户名或密码不正确"), std::string::npos);

    const std::string cookie = logOn();
    auto stations = get("/stations", cookie);
    EXPECT_EQ(stations->status, 200);
    EXPECT_NE(stations->body.find("质检员"), std::string::npos);
    EXPECT_NE(stations->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_NE(stations->get_header_value("Server-Timing").find("app;dur="), std::string::npos);

    auto logOff = client_->Post("/logout", httplib::Headers{{"Cookie", cookie}}, "", "text/plain");
    EXPECT_EQ(logOff->status, 303);
    // The same cookie no longer works once logged off.
    EXPECT_EQ(get("/stations.json", cookie)->status, 401) << "the session ended with the log-off";
}

// Open pages keep their connections alive between their requests; they never take every thread of the
// server: more idle kept-alive connections than the server has threads, and a new viewer is still served.
TEST_F(LabWebServerTest, IdleKeptAliveConnectionsDoNotShutOutANewViewer) {
    std::vector<std::unique_ptr<httplib::Client>> idle;
    // 24 clients each hold a kept-alive connection open after one request.
    for (int i = 0; i < 24; ++i) {
        idle.push_back(std::make_unique<httplib::Client>("127.0.0.1", port_));
        idle.back()->set_keep_alive(true);
        auto response = idle.back()->Get("/login");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
    }
    httplib::Client viewer("127.0.0.1", port_);
    // The timeouts make the test fail rather than hang if the viewer is never served.
    viewer.set_connection_timeout(std::chrono::seconds(5));
    viewer.set_read_timeout(std::chrono::seconds(8));
    auto response = viewer.Get("/login");
    ASSERT_TRUE(response) << "the new viewer was not served: " << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
}

TEST_F(LabWebServerTest, BadParametersGetA400WithTheReason) {
    const std::string cookie = logOn();
    struct Case {
        std::string path;
        int status;
        std::string reason;
    };
    // Each bad path must give its status and a body naming the reason.
    for (const auto& [path, status, reason] : std::vector<Case>{
             {"/records?size=0", 400, "size must be a whole number from 1 to 200"},
             {"/records.json?from=2024-02-30", 400, "from must be a date yyyy-mm-dd, not '2024-02-30'"},
             {"/records.csv?station=1%20or%201=1", 400, "station must be a station's id"},
             {"/records.json?colour=red", 400, "unknown parameter 'colour'"},
             {"/records.json?number=%FF", 400, "must be UTF-8 text"},
             {"/groups/abc", 400, "a group is named by its lab id"},
             {"/groups/1.xml", 400, "a group is named by its lab id"},
             {"/groups/", 400, "a group is named by its lab id"},
             {"/stations.json?x=1", 400, "this page takes no parameters"},
             {"/groups/424242.json", 404, "the lab database holds no group 424242"},
             {"/nowhere.json", 404, "no page /nowhere.json"},
         }) {
        auto response = get(path, cookie);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, status) << path;
        EXPECT_NE(response->body.find(reason), std::string::npos) << path << ": " << response->body;
    }
    // A very long search is no bad parameter: it matches nothing.
    auto longSearch = get("/records.json?number=%25" + std::string(3000, 'x'), cookie);
    EXPECT_EQ(longSearch->status, 200);
    EXPECT_EQ(longSearch->body, "{\"groups\":[],\"next\":null}");
    auto page = get("/records?from=x", cookie);
    // A bad request for an HTML page gets an HTML error page, not plain text.
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("请求有误"), std::string::npos);
}

TEST_F(LabWebServerTest, ExportsCarryTheListingsRowsAsTheDatabaseHoldsThem) {
    Station& north = station("north");
    // A quote and a comma in the numbers, to check the CSV and JSON quoting.
    writeGroup(north, "G'1", "20240315", 3);
    writeGroup(north, "G,2", "20240316", 2, {{"有效力值", "无效"}});
    north.mirror->pass();
    const std::string cookie = logOn();

    auto csv = get("/records.csv?from=2024-03-01&to=2024-03-31", cookie);
    ASSERT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_NE(csv->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    // The reference rows, ordered as the export is: by date, newest first, then by id.
    auto rows = connection_->exec(
        "select g.test_set_values[array_position(g.test_set_names, '试件编号')], "
        "g.test_set_values[array_position(g.test_set_names, '有效力值')], g.file_name, g.id from groups g "
        "order by g.test_date desc, g.id desc");
    std::string expected =
        "\xEF\xBB\xBF\"站点\",\"方法\",\"组号\",\"龄期\",\"强度等级\",\"本组个数\",\"有效力值\","
        "\"有效强度\",\"试验日期\",\"评定\",\"文件\",\"实验室编号\"\r\n";
    // Every field is quoted and a quote inside a field is doubled; rows end in CRLF. Row 0 is G,2
    // (dated the 16th), row 1 is G'1 (the 15th), and 评定 shows 无效 only where 有效力值 is 无效.
    for (int row = 0; row < rows.rows(); ++row) {
        const std::string number = rows.text(row, 0);
        const std::string force = rows.text(row, 1);
        std::string quotedNumber;
        for (const char c : number) {
            quotedNumber += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        expected += "\"north\",\"普通混凝土抗压\",\"" + quotedNumber + "\",\"28\",\"C30\",\"3\",\"" + force
                    + "\",\"14.2\",\"2024-03-1" + (row == 0 ? "6" : "5") + "\",\""
                    + (force == "无效" ? "无效" : "") + "\",\"" + rows.text(row, 2) + "\",\""
                    + rows.text(row, 3) + "\"\r\n";
    }
    EXPECT_EQ(csv->body, expected);

    // The search for G,2 returns it, marked invalid, and leaves G'1 out.
    auto json = get("/records.json?number=G%2C2", cookie);
    ASSERT_EQ(json->status, 200);
    EXPECT_EQ(json->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_NE(json->body.find("\"number\":\"G,2\""), std::string::npos) << json->body;
    EXPECT_NE(json->body.find("\"invalid\":true"), std::string::npos) << json->body;
    EXPECT_EQ(json->body.find("G'1"), std::string::npos) << json->body;

    // Row 1 of the reference rows is G'1, whose three specimens peak at 300, 310 and 320.
    const std::string id = rows.text(1, 3);
    auto group = get("/groups/" + id + ".json", cookie);
    ASSERT_EQ(group->status, 200);
    EXPECT_NE(group->body.find("\"peak\":\"320.00\",\"peak_kn\":320"), std::string::npos) << group->body;
    auto groupCsv = get("/groups/" + id + ".csv", cookie);
    EXPECT_EQ(groupCsv->body,
              "\xEF\xBB\xBF\"试件\",\"峰值\",\"强度\",\"标记\",\"曲线点数\"\r\n"
              "\"1\",\"300.00\",\"13.0\",\"\",\"103\"\r\n\"2\",\"310.00\",\"13.0\",\"\",\"103\"\r\n"
              "\"3\",\"320.00\",\"14.0\",\"\",\"103\"\r\n");
    // The group page draws one curve path for each of its three specimens.
    auto page = get("/groups/" + id, cookie);
    std::size_t paths = 0;
    for (auto at = page->body.find("<path class=\"curve\""); at != std::string::npos;
         at = page->body.find("<path class=\"curve\"", at + 1)) {
        ++paths;
    }
    EXPECT_EQ(paths, 3u);
    auto stationsCsv = get("/stations.csv", cookie);
    EXPECT_NE(stationsCsv->body.find("\"north\",\"检测中心\",\"YJ-1\""), std::string::npos)
        << stationsCsv->body;
}

} // namespace
} // namespace vamo::labweb
