// The record index and the Excel export on a full disk: the failure is told with the name of the file,
// nothing half-written stays, what was there stays as it was, and once there is room the same query or
// export writes its file, without anything being restarted.
#include "host/records/record_browser.h"
#include "host/records/record_index.h"
#include "host/records/xlsx_export.h"
#include "platform/file_io.h"
#include "platform/platform_error.h"
#include "tests/host/records/group_files.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/support/full_file_system.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vamo::records::testing {
namespace {

using vamo::testing::FullFileSystem;

// Runs the record browser's query and the workbook export against a FullFileSystem folder that is
// filled before a write and freed after it. Each test calls the same code twice: once on the full
// disk, where it must fail, and once after free(), where it must succeed. Before fill(), each test
// records the folder's entries and the target file's content, and checks after the failure that
// neither has changed. ListingEvents lets every query run to its end and turns an unreadable group
// file into a test failure, so a listing fault cannot pass for a disk fault. When the file system
// cannot be mounted, the tests are skipped.
struct ListingEvents : QueryEvents {
    bool proceed(std::size_t) override { return true; }
    void listed(std::size_t) override {}
    void unreadable(const std::string& fileName, const std::string& reason) override {
        ADD_FAILURE() << fileName << ": " << reason;
    }
};

// The date numbers are in yyyymmdd form, so this range takes in the groups dated 20120312 and
// 20120313 that the tests write.
GroupFilter march2012() {
    GroupFilter filter;
    filter.kind = GroupFilter::Kind::Date;
    filter.dateFrom = 20120301;
    filter.dateTo = 20120331;
    return filter;
}

// A file that does not exist reads as "(missing)", so a before-and-after comparison also catches a
// file that appeared or vanished.
std::string contentOf(const std::filesystem::path& file) {
    return platform::readFileIfExists(file).value_or("(missing)");
}

// The second round runs after the first has written an index and a third group has been added, so
// the failed save must leave an existing index untouched as well as create no new one.
TEST(FullDiskTest, TheRecordIndexThatCannotBeWrittenIsReportedAndWrittenOnceThereIsRoom) {
    vamo::testing::TempStation station;
    const FullFileSystem disk(station / "output");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    const auto index = RecordIndex::pathFor(disk.folder());
    RecordBrowser browser(disk.folder());
    ListingEvents events;
    // The list is cleared for the concrete method before each query, so its size counts only this
    // query's rows.
    const auto query = [&] {
        browser.clear(concrete);
        return browser.query(march2012(), events);
    };
    for (const std::string number : {"1", "2"}) {
        writeGroupFile(disk / ("SNKY-" + number + "$28.mdb"), concreteGroup(number, "20120312"));
    }
    for (const bool indexWritten : {false, true}) {
        SCOPED_TRACE(indexWritten ? "an index is there" : "no index yet");
        if (indexWritten) {
            // The third group makes the index written after free() differ from the one the first
            // round left.
            writeGroupFile(disk / "SNKY-3$28.mdb", concreteGroup("3", "20120313"));
        }
        const std::size_t groups = indexWritten ? 3 : 2;
        // The snapshot is taken before fill(), so a temporary or half-written index left by the
        // failed save would show up as an extra entry.
        const auto entriesBefore = disk.entries();
        const std::string indexBefore = contentOf(index);
        disk.fill();
        const auto onFullDisk = query();
        // A full disk does not stop the listing: the query still completes and lists every group,
        // and only indexNotSaved carries the error, which must contain the index path followed by
        // a colon.
        EXPECT_TRUE(onFullDisk.complete);
        EXPECT_EQ(browser.list().size(), groups) << "every group listed";
        EXPECT_NE(onFullDisk.indexNotSaved.find(index.string() + ":"), std::string::npos)
            << "names the index: " << onFullDisk.indexNotSaved;
        EXPECT_EQ(disk.entries(), entriesBefore) << "no temporary file stays";
        EXPECT_EQ(contentOf(index), indexBefore);

        // The same browser runs the same query again with nothing recreated, so the failed save
        // must have left nothing that blocks the next one.
        disk.free();
        const auto withRoom = query();
        EXPECT_EQ(withRoom.indexNotSaved, "");
        EXPECT_EQ(browser.list().size(), groups);
        EXPECT_NE(contentOf(index), indexBefore);
        // Reopening the index from disk checks that it holds one entry per group, not only that
        // its bytes changed.
        EXPECT_EQ(RecordIndex(index).size(), groups);
    }
}

// The groups are written and listed in an ordinary folder, and only the export target is on the
// full file system, so the listing cannot fail for lack of space.
TEST(FullDiskTest, AnExcelExportThatCannotBeWrittenLeavesNothingAndSucceedsOnceThereIsRoom) {
    vamo::testing::TempStation station;
    const auto output = station / "output";
    writeGroupFile(output / "SNKY-1$28.mdb", concreteGroup("1", "20120312"), {{"700.1", "31.1"}});
    writeGroupFile(output / "SNKY-2$28.mdb", concreteGroup("2", "20120313"), {{"500", "22.2"}});
    RecordBrowser browser(output);
    ListingEvents events;
    browser.clear(concrete);
    browser.query(march2012(), events);
    ASSERT_EQ(browser.list().size(), 2u);

    const FullFileSystem disk(station / "export");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    const auto workbook = disk / "groups.xlsx";
    const auto exportListed = [&] {
        return exportGroups(workbook, "普通混凝土抗压", browser.headers(), browser.list(), output);
    };
    // The first round exports where no file exists; the second exports over a file of other
    // content, which must survive the failed export unchanged.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older export" : "a new file");
        std::filesystem::remove(workbook);
        if (older) {
            std::ofstream(workbook) << "an older export";
        }
        const auto entriesBefore = disk.entries();
        const std::string contentBefore = contentOf(workbook);
        disk.fill();
        // The export must throw a platform::FileError whose message contains the workbook path;
        // returning normally counts as a failure.
        try {
            exportListed();
            ADD_FAILURE() << "the export reports no error";
        } catch (const platform::FileError& error) {
            EXPECT_NE(std::string(error.what()).find(workbook.string()), std::string::npos)
                << "names the file: " << error.what();
        }
        EXPECT_EQ(disk.entries(), entriesBefore) << "no partial file stays";
        EXPECT_EQ(contentOf(workbook), contentBefore);

        disk.free();
        EXPECT_TRUE(exportListed().complete);
        // Three rows means the header plus two groups; the last cell of the third row is 22.2, the
        // strength given to group 2, which is the later-dated group.
        const auto rows = sheetRows(sheetXml(workbook));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2].back(), "22.2");
        // Only the workbook is left in the folder, so the successful export also leaves no scratch
        // file behind.
        EXPECT_EQ(disk.entries(), std::vector<std::string>{"groups.xlsx"});
    }
}

} // namespace
} // namespace vamo::records::testing
