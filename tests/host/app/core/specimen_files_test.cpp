/*
 * Exercises StationSpecimenFiles against a fresh temporary station folder, checking the files each
 * call leaves on disk. Chart images go to shangchuan, and kept specimens become database files
 * under output/unassigned. Keeps are reported to the history through StationEvents, and journals
 * in db/pending are read back by pendingSpecimens on a later start. Each test writes through the
 * public calls, then reads the results back with storage::Query, readSpecimenFile or the history
 * reader. A journal and its kept file share a filename, which is how a restart tells that a
 * journal was already kept.
 */
#include "history/detail_json.h"
#include "history/station_history.h"
#include "host/app/core/specimen_files.h"
#include "platform/file_io.h"
#include "storage/database.h"
#include "storage/query.h"
#include "tests/support/database_checks.h"
#include "tests/support/error_text.h"
#include "tests/support/full_file_system.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace vamo::host {
namespace {

// Falls back to the text "(missing)" when readFileIfExists gives no value, so a comparison with
// expected content fails on an absent file instead of throwing.
std::string contentOf(const std::filesystem::path& path) {
    return platform::readFileIfExists(path).value_or("(missing)");
}

TEST(SpecimenFiles, AChartThatCannotBeWrittenLeavesNoOtherSpecimensChartBehind) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    // The pair is bitmap first, JPEG second: the second member lands in chart_temp.jpg and the
    // first in chart_temp.bmp.
    files.writeChartImages({"BM first", "JPEG first"});
    EXPECT_EQ(contentOf(station / "shangchuan/chart_temp.jpg"), "JPEG first");
    try {
        // An empty JPEG member is an image that could not be made, so the call must throw with the
        // jpg file named in its message.
        files.writeChartImages({"BM second", ""});
        FAIL() << "an image that could not be made was reported as written";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("chart_temp.jpg"), std::string::npos) << error.what();
    }
    // The upload record reads a missing image as a file error: never the first specimen's chart.
    EXPECT_FALSE(std::filesystem::exists(station / "shangchuan/chart_temp.jpg"));
    // The earlier bitmap goes as well, even though this call's bitmap was not empty.
    EXPECT_FALSE(std::filesystem::exists(station / "shangchuan/chart_temp.bmp"));
    // A later good write succeeds, so a failed write leaves the object usable.
    files.writeChartImages({"BM third", "JPEG third"});
    EXPECT_EQ(contentOf(station / "shangchuan/chart_temp.bmp"), "BM third");
}

TEST(SpecimenFiles, AKeptSpecimenIsOneWholeDatabaseWithItsValuesAsRecorded) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    RecordedSpecimen specimen;
    specimen.library = "conccomp";
    specimen.tester = "O'Brien";
    // A float peak is stored as text with three decimals, 352.5 giving "352.500".
    specimen.peakForce = 352.5f;
    specimen.notStoredReason = "试验方法未接受开始";
    // Quote, slash and backslash in a value check that field text is stored exactly as given.
    specimen.fields = {{"Edit_bh", "C30'/1\\a"}, {"ComboBox_sjks", "3"}};
    specimen.points = {{"10.00", 2000, "0.50"}, {"352.50", 9000, "0.51"}};

    const auto first = files.keep(specimen);
    // Keeping the same specimen again gives the same stem with a "-2" suffix rather than replacing
    // the first file.
    const auto second = files.keep(specimen);
    EXPECT_EQ(first.parent_path(), station / "output/unassigned");
    EXPECT_EQ(first.filename().string(), keptFileStem(specimen) + ".mdb");
    EXPECT_EQ(second.filename().string(), keptFileStem(specimen) + "-2.mdb") << "never over another";

    // The specimen table holds name/str pairs: fixed names for method, tester, peak and reason,
    // and each panel field under its control name with a prefix.
    auto database = storage::Database::open(first.string());
    storage::Query rows(database, "Select name,str from specimen");
    std::map<std::string, std::string> values;
    for (; !rows.eof(); rows.next()) {
        values[rows.field("name")] = rows.field("str");
    }
    EXPECT_EQ(values["试验方法"], "conccomp");
    EXPECT_EQ(values["试验员"], "O'Brien");
    EXPECT_EQ(values["最大力"], "352.500");
    EXPECT_EQ(values["原因"], "试验方法未接受开始");
    EXPECT_EQ(values["面板.Edit_bh"], "C30'/1\\a");
    // The temp table holds the curve points ordered by ID, so the last row is the second point
    // with 9000 ms.
    storage::Query curve(database, "Select press,run_time,speed from temp order by ID");
    ASSERT_EQ(curve.rowCount(), 2u);
    curve.last();
    EXPECT_EQ(curve.field("run_time"), "9000");
    // Force is compared as a number, since its stored text need not match "352.50".
    EXPECT_DOUBLE_EQ(std::stod(curve.field("press")), 352.5);
    // A temporary file left behind by a write would appear here with a non-.mdb extension.
    for (const auto& entry : std::filesystem::directory_iterator(station / "output/unassigned")) {
        EXPECT_EQ(entry.path().extension(), ".mdb") << "nothing half-written beside the kept files";
    }
}

// A kept specimen is an entry specimen-kept (why, which file, method, group, peak); a history that
// cannot be written keeps no specimen from being kept.
TEST(SpecimenFiles, AKeptSpecimenIsInTheHistoryAndKeptAllTheSameWhenTheHistoryFails) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    events::StationEvents events(station.path());
    events.setUser("li");
    // The events object is attached before keeping, so each keep adds a specimen-kept entry
    // carrying the user set on it.
    files.setEvents(&events);
    RecordedSpecimen specimen;
    specimen.library = "conccomp";
    specimen.peakForce = 352.5f;
    specimen.notStoredReason = "该组试件已全部试验";
    specimen.fields = {{"Edit_bh", "C30-7"}};
    const auto kept = files.keep(specimen);
    RecordedSpecimen stopped = specimen;
    stopped.notStoredReason.clear();
    // Clearing the reason and marking the specimen stopped makes the entry carry the fixed stopped
    // reason instead.
    stopped.stopped = true;
    const auto keptStopped = files.keep(stopped);

    std::vector<history::Entry> written;
    // Entries are filtered by kind so that only the two keeps are counted.
    for (auto& entry : history::StationHistory::open(station.path()).entriesFrom(1)) {
        if (entry.kind == history::kind::specimenKept) {
            written.push_back(std::move(entry));
        }
    }
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].user, "li");
    EXPECT_EQ(written[0].subject, "") << "no group file holds it";
    // The detail is compact JSON: file is relative to output, method is the method's display name
    // rather than the library key, group comes from Edit_bh, and peak has three decimals.
    EXPECT_EQ(written[0].detail, R"({"reason":"该组试件已全部试验","file":"unassigned/)"
                                     + kept.filename().string()
                                     + R"(","method":"普通混凝土抗压","group":"C30-7","peak":"352.500"})");
    EXPECT_EQ(history::detailValue(written[1].detail, "reason"), "已停止");
    EXPECT_EQ(history::detailValue(written[1].detail, "file"),
              "unassigned/" + keptStopped.filename().string());

    // Replacing the history file with a directory makes every later history write fail; the keep
    // must still neither throw nor skip writing the specimen.
    std::filesystem::remove(history::historyFile(station.path()));
    std::filesystem::create_directories(history::historyFile(station.path()) / "in-the-way");
    std::filesystem::path third;
    EXPECT_NO_THROW(third = files.keep(specimen));
    EXPECT_TRUE(std::filesystem::exists(third));
}

using vamo::testing::errorOf;

TEST(SpecimenFiles, OnAFullDiskNothingHalfWrittenIsLeftAndTheNextWriteAfterFreeingSucceeds) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    const vamo::testing::FullFileSystem output(station / "output");
    const vamo::testing::FullFileSystem upload(station / "shangchuan");
    // Both folders must be mounted as full file systems, or the test skips with both reasons
    // joined.
    if (!output.mounted() || !upload.mounted()) {
        GTEST_SKIP() << output.whyNotMounted() << upload.whyNotMounted();
    }
    files.writeChartImages({"BM first", "JPEG first"});
    RecordedSpecimen specimen;
    specimen.library = "conccomp";
    specimen.peakForce = 300.0f;
    // Two thousand points make the database too large to fit once the disk is filled.
    specimen.points.assign(2000, {"300.00", 2000, "6.75"});
    // The kept folder is made before filling, so the check below can see that it stays empty.
    std::filesystem::create_directories(files.keptFolder());
    output.fill();
    upload.fill();

    // The error must name the kept path up to the stem, since the suffix and extension are decided
    // by the write.
    const std::string keepError = errorOf([&] { files.keep(specimen); });
    EXPECT_NE(keepError.find("cannot keep the specimen in '"
                             + (files.keptFolder() / keptFileStem(specimen)).string()),
              std::string::npos)
        << keepError;
    EXPECT_TRUE(std::filesystem::is_empty(files.keptFolder())) << "no half-kept specimen";
    const std::string imageError = errorOf([&] {
        // Each image of 65536 bytes cannot fit, so the bitmap write fails first and is the file
        // named in the error.
        files.writeChartImages({std::string(65536, 'B'), std::string(65536, 'J')});
    });
    EXPECT_NE(imageError.find("chart_temp.bmp"), std::string::npos) << imageError;
    EXPECT_NE(contentOf(station / "shangchuan/chart_temp.jpg"), "JPEG first") << "no stale chart";

    // Once space is freed, the same calls succeed and the new database passes an integrity check,
    // so nothing from the failed attempt is in the way.
    output.free();
    upload.free();
    std::filesystem::path kept;
    EXPECT_EQ(errorOf([&] { kept = files.keep(specimen); }), "(no error)");
    EXPECT_EQ(vamo::testing::integrityOf(kept), "ok");
    EXPECT_EQ(errorOf([&] { files.writeChartImages({"BM third", "JPEG third"}); }), "(no error)");
    EXPECT_EQ(contentOf(station / "shangchuan/chart_temp.jpg"), "JPEG third");
}

} // namespace
} // namespace vamo::host

namespace vamo::host {
namespace {

// A specimen in its loading stage with an id, a tester with a quote, a start time, upload flag 1
// and panel fields holding slash and quotes; each call returns a fresh copy with the same values.
RecordedSpecimen loadingSpecimen() {
    RecordedSpecimen specimen;
    specimen.id = 7;
    specimen.library = "mortcomp";
    specimen.tester = "王'工";
    specimen.startedAt = std::chrono::system_clock::now();
    specimen.uploadFlag = 1;
    specimen.fields = {{"Edit_bh", "B/7\"'"}, {"ComboBox_sjks", "6"}};
    return specimen;
}

// A journal holds what was committed when its writer dies at once (SIGKILL, a power cut): the
// specimen and every point up to its last commit, read back by the next start.
TEST(SpecimenJournals, AKilledWriterLeavesTheSpecimenUpToItsLastCommit) {
    vamo::testing::TempFolder station;
    // The writer runs in a forked child that ends with _exit, so no destructor or flush runs after
    // its last call, as in a killed process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StationSpecimenFiles files(station.path());
        RecordedSpecimen specimen = loadingSpecimen();
        files.openJournal(specimen);
        for (int i = 1; i <= 3; ++i) {
            // The points are forces 10.50, 20.50 and 30.50 at 2200, 2400 and 2600 ms.
            specimen.points.push_back({std::to_string(10 * i) + ".50", 2000 + 200 * i, "1.25"});
            files.journalPoint(specimen, specimen.points.back());
        }
        files.commitJournal(specimen);
        // This fourth point follows the last commit, so it must not come back.
        files.journalPoint(specimen, {"99.00", 9000, "1.00"}); // not committed
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    StationSpecimenFiles files(station.path());
    std::vector<std::filesystem::path> unreadable;
    // Journals in db/pending are read back as specimens; any that cannot be read are added to
    // unreadable.
    const auto pending = files.pendingSpecimens(unreadable);
    EXPECT_TRUE(unreadable.empty());
    ASSERT_EQ(pending.size(), 1u);
    const RecordedSpecimen& back = pending[0];
    EXPECT_EQ(back.library, "mortcomp");
    EXPECT_EQ(back.tester, "王'工");
    EXPECT_EQ(back.uploadFlag, 1);
    EXPECT_EQ(back.stage, SpecimenStage::Loading);
    EXPECT_EQ(back.fields, loadingSpecimen().fields);
    ASSERT_EQ(back.points.size(), 3u);
    // The third point has 2000 + 200 * 3 = 2600 ms.
    EXPECT_EQ(back.points[2].elapsedMs, 2600);
    EXPECT_DOUBLE_EQ(std::stod(back.points[2].force), 30.5);
    EXPECT_TRUE(back.journaled);
    EXPECT_EQ(back.journal.parent_path(), station / "db/pending");
}

// Kept, the specimen's file takes its journal's name and the journal goes; a journal whose kept file
// exists already (the end came between the two) is not brought back a second time; a journal that
// cannot be read is moved aside, listed with its error, never deleted.
TEST(SpecimenJournals, EachSpecimenEndsInOneFileAndADamagedJournalIsMovedAside) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    RecordedSpecimen first = loadingSpecimen();
    files.openJournal(first);
    first.stage = SpecimenStage::Broken;
    first.peakForce = 61.5f;
    // Image bytes that are not text check that both images come back byte for byte from the kept
    // file.
    first.images = {"BM\x01\x00" + std::string("bitmap"), std::string("\xFF\xD8jpeg", 6)};
    // The stage, peak and images are written into the journal before keep, which then takes the
    // journal's name and removes it.
    files.journalState(first);
    const auto kept = files.keep(first);
    EXPECT_EQ(kept.filename(), first.journal.filename());
    EXPECT_FALSE(std::filesystem::exists(first.journal));
    const SpecimenFile read = readSpecimenFile(kept);
    EXPECT_EQ(read.specimen.peakForce, 61.5f);
    EXPECT_EQ(read.specimen.images.bitmap, first.images.bitmap);
    EXPECT_EQ(read.specimen.images.jpeg, first.images.jpeg);

    RecordedSpecimen second = loadingSpecimen();
    second.id = 8;
    files.openJournal(second);
    // A second journal opened while the first name exists must get a name of its own.
    EXPECT_NE(second.journal.filename(), first.journal.filename()) << "never the name of another";
    files.commitJournal(second);
    // Copying the journal into the kept folder leaves both a journal and its kept file, as when
    // the process ends between writing one and removing the other.
    std::filesystem::copy_file(second.journal, files.keptFolder() / second.journal.filename());
    // A file that is not a database is placed in pending to be found unreadable on the next start.
    platform::writeFileAtomically(files.pendingFolder() / "20261213-000000-conccomp.mdb", "not a database");
    std::vector<std::filesystem::path> unreadable;
    StationSpecimenFiles nextStart(station.path());
    // The new object returns no pending specimen: the second journal is dropped because its kept
    // file exists, and the damaged file is moved into the kept folder and reported.
    EXPECT_TRUE(nextStart.pendingSpecimens(unreadable).empty());
    EXPECT_FALSE(std::filesystem::exists(second.journal)) << "its kept file holds it";
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].parent_path(), files.keptFolder());
    EXPECT_TRUE(std::filesystem::is_empty(files.pendingFolder()));
    const auto listed = nextStart.keptSpecimens();
    // The list holds the first kept file, the copied second and the damaged one, and all three
    // count as waiting.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(nextStart.keptWaiting(), 3u);
    // The damaged entry has no readable file, only its error text.
    EXPECT_FALSE(listed[0].file) << "the damaged one, listed first by its time";
    EXPECT_FALSE(listed[0].error.empty());
}

TEST(SpecimenJournals, ADisposedKeptSpecimenMovesToDoneWithWhoWhenAndWhy) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    RecordedSpecimen specimen = loadingSpecimen();
    specimen.notStoredReason = "试验方法未接受开始";
    const auto kept = files.keep(specimen);
    // The disposal gives outcome, user, time and note, and moves the file out of the kept folder
    // into done.
    const auto done = files.dispose(kept, {"已放弃", "admin", "2026-12-13 10:00:00", "试件放错"});
    EXPECT_EQ(done.parent_path(), files.doneFolder());
    EXPECT_FALSE(std::filesystem::exists(kept));
    // Moving it to done takes it out of the waiting count.
    EXPECT_EQ(files.keptWaiting(), 0u);
    const SpecimenFile read = readSpecimenFile(done);
    ASSERT_TRUE(read.disposal);
    EXPECT_EQ(read.disposal->outcome, "已放弃");
    EXPECT_EQ(read.disposal->note, "试件放错");
    // The disposal is recorded alongside the specimen, whose own reason is kept unchanged.
    EXPECT_EQ(read.specimen.notStoredReason, "试验方法未接受开始");
}

} // namespace
} // namespace vamo::host
