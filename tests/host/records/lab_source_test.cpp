// The record browser's lab database source against a real PostgreSQL server: two stations mirrored by
// labsync, listed by date and by number with and without the station filter, a listed group viewed and
// reported from the lab's records as from the station's own file, and the export of lab rows.

#include "history/station_start.h"
#include "host/methods/method_catalogue.h"
#include "host/records/group_view.h"
#include "host/records/lab/lab_group_file.h"
#include "host/records/lab/lab_record_source.h"
#include "host/records/record_browser.h"
#include "host/records/xlsx_export.h"
#include "host/reports/report_data.h"
#include "lab/lab_setting.h"
#include "storage/query.h"
#include "tests/host/records/group_files.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/lab/lab_test_station.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace vamo::records::testing {
namespace {

using reports::readGroupReportData;
using vamo::lab::testing::freshLabDatabase;
using vamo::lab::testing::writeConcreteGroup;
using vamo::testing::groupKeys;
using vamo::testing::LabServer;
using vamo::testing::specimensWithPeaks;
using vamo::testing::TempStation;
using vamo::testing::writeGroupFile;

// Mirrors TempStation folders into a fresh PostgreSQL database for each test with labsync's
// StationMirror, then reads them back through LabRecordSource. The rows, group files, report data
// and history it returns are compared with what the station folders themselves give. The fixture
// names its two stations in shangchuan/pz_set.ini. Each test writes group files and calls mirror
// or mirrorBoth before building a source, so the database already holds what is queried.
// ListedEvents makes any unreadable group a test failure, and WholeExport lets an export run to
// its end. Without a server the fixture tests are skipped; the settings test and the group file
// test run without one.
struct ListedEvents : QueryEvents {
    bool proceed(std::size_t) override { return true; }
    void listed(std::size_t) override {}
    void unreadable(const std::string& fileName, const std::string& reason) override {
        ADD_FAILURE() << fileName << ": " << reason;
    }
};

// Says yes to every progress check, so the export never stops early and its outcome can be
// expected to be complete.
struct WholeExport : ExportEvents {
    bool proceed(std::size_t, std::size_t) override { return true; }
};

// Two stations, "north" and "south", each mirrored once into a lab database of the test's own.
class LabSourceTest : public ::testing::Test {
protected:
    // LabServer::shared returns null when no server is available, and the skip reason then comes
    // from LabServer. Each test gets a database of its own, named from a counter, so tests never
    // see each other's mirrored groups. The sbmc values become the station names the lab lists:
    // north and south.
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        connectionString_ = freshLabDatabase(*server_, "lab_source_" + std::to_string(++counter_));
        north_.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=north\n");
        south_.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=south\n");
    }

    // Claims the station under the identity read from its folder and runs one mirror pass,
    // ignoring progress messages; calling it again after a file changes mirrors the change, as the
    // history test needs.
    void mirror(const TempStation& station) {
        lab::PgConnection connection(connectionString_);
        const auto identity = lab::readStationIdentity(station.folder());
        lab::StationMirror(
            connection, lab::claimStation(connection, identity), station.folder(), [](const std::string&) {},
            0)
            .pass();
    }
    void mirrorBoth() {
        mirror(north_);
        mirror(south_);
    }
    // Every source is built on north's folder, yet the first test lists south's groups through it,
    // so the listed station is chosen by setStation.
    LabRecordSource source() const { return LabRecordSource(connectionString_, north_.folder()); }

    // Gives the cells of one grid column, top row first, to compare a listing's order with the
    // expected one.
    static std::vector<std::string> column(const RecordList& list, int column) {
        std::vector<std::string> cells;
        for (std::size_t row = 0; row < list.size(); ++row) {
            cells.push_back(list.row(row)[static_cast<std::size_t>(column)]);
        }
        return cells;
    }
    // A query that does not complete is recorded with EXPECT rather than ASSERT, so the caller
    // still gets the partial list to report on.
    static RecordList listed(RecordSource& from, const GroupFilter& filter) {
        RecordList list;
        ListedEvents events;
        EXPECT_TRUE(from.query(concrete, filter, list, events).complete);
        return list;
    }

    // Shared by all tests of the fixture in the process and raised before each use, so the first
    // database is lab_source_1.
    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
    std::string connectionString_;
    TempStation north_;
    TempStation south_;
};

// Five groups over two stations and two months. The cases cover a date range, a single day, one
// station's key, number ranges with and without a station, and a year with no groups.
TEST_F(LabSourceTest, ListsEveryStationsGroupsByDateAndNumberAndFiltersByStation) {
    writeConcreteGroup(north_, "2024031500001", 3, "20240315");
    writeConcreteGroup(north_, "N-2", 3, "20240318");
    writeConcreteGroup(north_, "N-99", 3, "20240420");
    writeConcreteGroup(south_, "S-1", 2, "20240316");
    writeConcreteGroup(south_, "S-2", 3, "20240318");
    mirrorBoth();
    LabRecordSource lab = source();
    // stations() returns north before south, and the cases below take their keys from this order.
    const auto stations = lab.stations();
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].name, "north");
    EXPECT_EQ(stations[1].name, "south");

    struct Case {
        const char* what;
        GroupFilter filter;
        std::string station; // key; "" every station
        std::vector<std::string> numbers; // 试件编号 in grid order
        std::vector<std::string> stationNames;
    };
    const std::vector<Case> cases{
        {"March by date, same dates in station order",
         byDate(20240301, 20240331),
         "",
         {"2024031500001", "S-1", "N-2", "S-2"},
         {"north", "south", "north", "south"}},
        {"one day", byDate(20240318, 20240318), "", {"N-2", "S-2"}, {"north", "south"}},
        {"March of south only",
         byDate(20240301, 20240331),
         stations[1].key,
         {"S-1", "S-2"},
         {"south", "south"}},
        // By number as for the station's own files: the digits at the end ("2024031500001" does not fit
        // a 32-bit number and stands for its largest value).
        {"numbers 1 to 2", byNumber("1", "2"), "", {"N-2", "S-1", "S-2"}, {"north", "south", "south"}},
        {"numbers up to 99 of north",
         byNumber("0", "99"),
         stations[0].key,
         {"N-2", "N-99"},
         {"north", "north"}},
        {"nothing", byDate(20230101, 20231231), "", {}, {}},
    };
    // setStation is called for every case, with "" for the cases over all stations, so a key from
    // an earlier case never carries over.
    for (const Case& c : cases) {
        lab.setStation(c.station);
        const RecordList list = listed(lab, c.filter);
        EXPECT_EQ(column(list, 0), c.numbers) << c.what;
        EXPECT_EQ(column(list, gridStationColumn), c.stationNames) << c.what;
        for (std::size_t row = 0; row < list.size(); ++row) {
            // Every lab row must carry a lab group id, which groupFile and groupHistory look up in
            // the later tests.
            EXPECT_FALSE(list.row(row)[gridLabGroupColumn].empty()) << c.what;
        }
    }
}

// Compares one mirrored station with a StationFolderSource on the same output folder, with its
// index turned off so the folder is read file by file. For every filter the two listings must
// agree, including a date that is not a calendar day and a number range from "x" to "".
TEST_F(LabSourceTest, ListsAStationsGroupsAsItsOwnFolderDoes) {
    writeConcreteGroup(north_, "1", 3, "20240315");
    writeConcreteGroup(north_, "2", 1, "20240316");
    writeConcreteGroup(north_, "A12", 3, "20240316");
    writeConcreteGroup(north_, "3", 2, "2024031"); // no calendar day: listed by neither date filter
    writeConcreteGroup(north_, "4", 3, "20241231");
    mirror(north_);
    LabRecordSource lab = source();
    lab.setStation(lab.stations().at(0).key);
    StationFolderSource local(north_ / "output");
    local.setUseIndex(false);
    for (const auto& filter : {byDate(20240101, 20241231), byDate(20240316, 20240316), byNumber("2", "12"),
                               byNumber("1", "1"), byNumber("x", "")}) {
        const RecordList fromLab = listed(lab, filter);
        const RecordList fromFolder = listed(local, filter);
        std::vector<std::vector<std::string>> labRows;
        std::vector<std::vector<std::string>> folderRows;
        for (std::size_t row = 0; row < fromLab.size(); ++row) {
            const auto& cells = fromLab.row(row);
            // Only the columns before gridStationColumn are compared, because from there on the
            // lab rows hold the station name and the lab group id.
            labRows.emplace_back(cells.begin(), cells.begin() + gridStationColumn);
        }
        for (std::size_t row = 0; row < fromFolder.size(); ++row) {
            const auto& cells = fromFolder.row(row);
            folderRows.emplace_back(cells.begin(), cells.begin() + gridStationColumn);
        }
        // The folder lists by number, and groups of the same day, in the order of its entries.
        std::sort(labRows.begin(), labRows.end());
        std::sort(folderRows.begin(), folderRows.end());
        // The message prints the filter's kind, its first date and its first number, which tells
        // which filter failed.
        EXPECT_EQ(labRows, folderRows) << "filter " << static_cast<int>(filter.kind) << " " << filter.dateFrom
                                       << " " << filter.numberFrom;
    }
}

// One group per station is mirrored. Each listed row is turned into a scratch group file and
// compared with the station's own file by content hash, group view and report data, curve points
// included.
TEST_F(LabSourceTest, AListedGroupIsViewedAndReportedAsFromTheStationsOwnFile) {
    writeConcreteGroup(north_, "2024031500001", 3, "20240315", 120);
    writeGroupFile(south_ / "output/SNKY-S7$28.mdb", groupKeys("普通混凝土抗压", "S7"),
                   specimensWithPeaks(2));
    mirrorBoth();
    std::filesystem::path made;
    {
        LabRecordSource lab = source();
        const RecordList list = listed(lab, byDate(20240301, 20240331));
        ASSERT_EQ(list.size(), 2u);
        for (std::size_t row = 0; row < list.size(); ++row) {
            // The row's station name chooses the folder that holds the original, and fileName
            // gives the file's name there.
            const auto own = (list.row(row)[gridStationColumn] == "north" ? north_ : south_) / "output"
                             / list.fileName(row);
            const auto file = lab.groupFile(list.row(row));
            ASSERT_TRUE(file.has_value());
            // The scratch file sits elsewhere, but its name contains the original file name.
            EXPECT_NE(file->filename().string().find(list.fileName(row)), std::string::npos);
            EXPECT_EQ(lab::readGroupContent(*file).hash, lab::readGroupContent(own).hash) << own;
            EXPECT_EQ(readGroupView(*file), readGroupView(own));
            const auto fromLab = readGroupReportData(*file, methods::testMethod(concrete), true);
            const auto fromOwn = readGroupReportData(own, methods::testMethod(concrete), true);
            EXPECT_EQ(fromLab.groupNumber, fromOwn.groupNumber);
            EXPECT_EQ(fromLab.testDate, fromOwn.testDate);
            EXPECT_EQ(fromLab.validResult, fromOwn.validResult);
            EXPECT_EQ(fromLab.specimens, fromOwn.specimens);
            // The loop runs over the original's curve slots; a slot empty in the original must be
            // empty in the copy, and present curves must match point by point in force and
            // seconds.
            for (std::size_t curve = 0; curve < fromOwn.curves.size(); ++curve) {
                ASSERT_EQ(fromLab.curves[curve].has_value(), fromOwn.curves[curve].has_value());
                if (fromOwn.curves[curve]) {
                    ASSERT_EQ(fromLab.curves[curve]->size(), fromOwn.curves[curve]->size());
                    for (std::size_t point = 0; point < fromOwn.curves[curve]->size(); ++point) {
                        EXPECT_EQ((*fromLab.curves[curve])[point].force,
                                  (*fromOwn.curves[curve])[point].force);
                        EXPECT_EQ((*fromLab.curves[curve])[point].seconds,
                                  (*fromOwn.curves[curve])[point].seconds);
                    }
                }
            }
            // Keeps a scratch path to check after the source is destroyed.
            made = *file;
        }
        // A group the lab database no longer holds is gone, as a deleted file is.
        GroupRow unknown = list.row(0);
        // Except for this id, which the lab database does not hold, the row is a real listed row,
        // so groupFile fails only because of the id.
        unknown[gridLabGroupColumn] = "987654";
        EXPECT_FALSE(lab.groupFile(unknown).has_value());
        EXPECT_FALSE(lab.deletesGroups());
    }
    EXPECT_FALSE(std::filesystem::exists(made)) << "the scratch files go with the source";
}

// 查看 of a lab row shows the group's history as the lab database mirrored it, and what labsync found
// wrong with it; a group the lab holds no history of says so.
TEST_F(LabSourceTest, AListedGroupShowsItsHistoryFromTheLabDatabase) {
    writeConcreteGroup(north_, "N-1", 3, "20240315");
    writeConcreteGroup(south_, "S-1", 3, "20240315");
    history::startStationHistory(north_.folder(), "test"); // north keeps a history, south does not
    mirrorBoth();
    LabRecordSource lab = source();
    RecordList list = listed(lab, byDate(20240301, 20240331));
    // Both groups share a date, so they are listed in station order, with north first.
    ASSERT_EQ(column(list, 0), (std::vector<std::string>{"N-1", "S-1"}));

    // North has one history line, made when the mirror took in the existing group with its three
    // specimens. South's group has no history, so groupHistory gives the unavailable text instead.
    GroupHistory north = lab.groupHistory(list.row(0));
    EXPECT_EQ(north.unavailable, "");
    EXPECT_EQ(north.warning, "");
    ASSERT_EQ(north.lines.size(), 1u);
    EXPECT_EQ(north.lines[0].what, "收录已有的组记录");
    EXPECT_EQ(north.lines[0].details, "试件数: 3");
    EXPECT_EQ(lab.groupHistory(list.row(1)).unavailable, "历史记录在实验室数据库中不可用");

    // A peak of north's group changed with another program: labsync's finding is shown with the history.
    const std::string file = list.row(0)[gridFileNameColumn];
    auto database = storage::Database::open((north_ / ("output/" + file)).string());
    database.execute("update result2 set str='999.00' where result_name='峰值'");
    std::filesystem::last_write_time(north_ / ("output/" + file),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    // A second mirror pass finds the changed peak. The warning then carries labsync's finding,
    // while the history keeps its single line.
    mirror(north_);
    north = lab.groupHistory(list.row(0));
    EXPECT_NE(north.warning.find("实验室数据库的核对"), std::string::npos) << north.warning;
    EXPECT_NE(north.warning.find("记录文件在程序之外被改动"), std::string::npos) << north.warning;
    EXPECT_EQ(north.lines.size(), 1u);
}

// The browser is pointed at the lab source. Deleting rows removes nothing, and the export puts the
// station in the first column.
TEST_F(LabSourceTest, TheBrowserExportsLabRowsWithTheirStation) {
    writeConcreteGroup(north_, "N1", 3, "20240315");
    writeConcreteGroup(south_, "S1", 2, "20240316");
    mirrorBoth();
    LabRecordSource lab = source();
    RecordBrowser browser(north_ / "output");
    browser.setSource(&lab);
    browser.clear(concrete);
    ListedEvents events;
    browser.query(byDate(20240301, 20240331), events);
    ASSERT_EQ(browser.list().size(), 2u);
    // The lab keeps its records: the deletes leave them listed.
    const vamo::events::StationEvents stationEvents(north_.folder());
    GroupDeletion deletion(stationEvents);
    // deleteRow keeps row 0 selected and deleteAll deletes none, and north's own file stays on
    // disk.
    EXPECT_EQ(browser.deleteRow(0, deletion, "原因").select, std::optional<std::size_t>(0));
    EXPECT_EQ(browser.deleteAll(deletion, "原因").deleted, 0u);
    ASSERT_EQ(browser.list().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(north_ / "output/SNKY-N1$28.mdb"));

    const auto workbook = north_ / "lab.xlsx";
    WholeExport whole;
    // The export is given the browser's source, so it reads each group's values through the lab
    // source.
    const auto outcome =
        exportGroups(workbook, "普通混凝土抗压", browser.headers(), browser.list(), browser.source(), whole);
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(outcome.unreadableFiles.empty());
    const auto rows = sheetRows(sheetXml(workbook));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].front(), "站点");
    // Numbers are cells of numbers (with their decimals as the format).
    EXPECT_EQ(rows[1], (std::vector<std::string>{"north", "N1", "28", "C30", "3", "320", "14.2", "2024-03-15",
                                                 "300", "13", "310", "13", "320", "14"}));
    // The three-specimen group gets three peak and strength pairs after its date, and the
    // two-specimen group gets two, so the rows differ in length.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"south", "S1", "28", "C30", "2", "320", "14.2", "2024-03-16",
                                                 "300", "13", "310", "13"}));
}

// With no [lab] database in sys_set.ini the setting is empty. With one set, connect, query and
// stations each throw LabDatabaseError naming the socket path from the setting.
TEST(LabSourceSettingsTest, TheSettingNamesTheDatabaseAndAnUnreachableOneNamesItsServer) {
    TempStation station;
    EXPECT_EQ(lab::labDatabaseSetting(station.folder()), "");
    station.write("sys_set.ini", "[lab]\ndatabase=host=/nonexistent/lab-socket dbname=lab user=station\n");
    const std::string setting = lab::labDatabaseSetting(station.folder());
    EXPECT_EQ(setting, "host=/nonexistent/lab-socket dbname=lab user=station");

    LabRecordSource lab(setting, station.folder());
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { lab.connect(); },
                                            [&] {
                                                RecordList list;
                                                ListedEvents events;
                                                lab.query(concrete, byDate(20240101, 20240131), list, events);
                                            },
                                            [&] { lab.stations(); }}) {
        try {
            call();
            // Only LabDatabaseError is caught, so returning normally or throwing any other
            // exception fails the test.
            ADD_FAILURE() << "no error";
        } catch (const lab::LabDatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("/nonexistent/lab-socket"), std::string::npos)
                << error.what();
        }
    }
}

// A lab group written as a group file keeps every point of a curve, and a value the station's file held as
// null (an empty text of the lab's array) is null again; the texts of its rows stay as they were.
TEST(LabGroupFileTest, ACurveKeepsEveryPointAndItsNulls) {
    TempStation station;
    lab::SpecimenContent specimen;
    specimen.number = 1;
    specimen.results = {{"峰值", "*300.00"}, {"强度", "13.33"}};
    specimen.hasCurve = true;
    // The arrays are in the lab's text form: press and run_time hold NULL entries, and speed has
    // only two of the four points, so points 3 and 4 get a null speed.
    specimen.press = "{1.5,NULL,2.25,NULL}";
    specimen.runTime = "{0,200,NULL,NULL}";
    specimen.speed = "{0.5,0.75}";
    lab::GroupContent content;
    // The quote in the number checks that the text is stored exactly as given.
    content.testSet = {{"试件编号", "A'001"}, {"已试验块数", "1"}};
    content.specimens.push_back(specimen);
    const auto path = station / "output/lab-group.mdb";
    writeLabGroupFile(content, path, station.folder());

    auto database = storage::Database::open(path.string());
    // Ordered by ID, which numbers the points from 1.
    storage::Query curve(database, "select * from result_point1 order by ID");
    std::vector<std::string> points;
    for (; !curve.eof(); curve.next()) {
        std::string point;
        for (const char* column : {"ID", "press", "run_time", "speed"}) {
            // Each point's four columns are joined by spaces, with null written out, so a null is
            // told apart from an empty text.
            point += (point.empty() ? "" : " ") + (curve.isNull(column) ? "null" : curve.field(column));
        }
        points.push_back(point);
    }
    EXPECT_EQ(points, (std::vector<std::string>{"1 1.5 0 0.5", "2 null 200 0.75", "3 2.25 null null",
                                                "4 null null null"}));
    storage::Query results(database, "select * from result1");
    // result1 holds the specimen's two result rows, with the starred peak text unchanged.
    ASSERT_EQ(results.rowCount(), 2u);
    EXPECT_EQ(results.field("str"), "*300.00");
    // The name is bound as a parameter, so the quote in the expected value plays no part in the
    // query.
    storage::Query number(database, "select * from test_set where name=?", {"试件编号"});
    EXPECT_EQ(number.field("str"), "A'001");
}

} // namespace
} // namespace vamo::records::testing
