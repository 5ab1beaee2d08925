// The group record file, the summary database output/Normal.mdb and the upload database
// shangchuan/sctemp.mdb on a full disk:
// the write fails with an error that names the file, leaves the database sound and nothing half-made
// beside it, and the same write succeeds once there is room again, without anything being restarted.
#include "completion_fixture.h"
#include "plugin/evaluation/group_evaluation.h"
#include "plugin/evaluation/summary_store.h"
#include "plugin/frame/upload_record.h"
#include "tests/support/database_checks.h"
#include "tests/support/error_text.h"
#include "tests/support/full_file_system.h"

#include <fstream>
#include <utility>

namespace vamo::evaluation::testing {
namespace {

using vamo::testing::FullFileSystem;
using vamo::testing::integrityOf;

constexpr const char* password = "zup";

using vamo::testing::errorOf;

std::size_t rowsIn(const std::filesystem::path& file, const std::string& table) {
    auto database = storage::Database::open(file.string(), std::string(password));
    return storage::Query(database, "select * from " + table).rowCount();
}

// Runs `write` on the full disk and once more after the space is freed; `rowsBefore` rows are in `table`
// of `file` before (none: the file is missing).
template <typename Write>
void checkOnFullDisk(const FullFileSystem& disk, const std::filesystem::path& file, const std::string& table,
                     std::size_t rowsBefore, Write&& write) {
    const std::vector<std::string> entriesBefore = disk.entries();
    disk.fill();
    const std::string error = errorOf(write);
    EXPECT_NE(error.find("'" + file.string() + "'"), std::string::npos) << "names the file: " << error;
    EXPECT_EQ(disk.entries(), entriesBefore) << "no journal, no file half made";
    if (rowsBefore > 0) {
        EXPECT_EQ(integrityOf(file, std::string(password)), "ok");
        EXPECT_EQ(rowsIn(file, table), rowsBefore);
    }
    disk.free();
    EXPECT_EQ(errorOf(write), "(no error)");
    EXPECT_EQ(integrityOf(file, std::string(password)), "ok");
    EXPECT_EQ(rowsIn(file, table), rowsBefore + 1);
}

TEST_F(CompletionTest, TheSummaryDatabaseOnAFullDisk) {
    use("conccomp");
    const FullFileSystem disk(root() / "output");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    const auto file = disk / "Normal.mdb";
    const auto writeSummaryRow = [&] {
        auto summary = openSummaryDatabase(root());
        insertSummaryRow(summary, {{"wbbh", "2024030500001"}, {"synx", "普通混凝土抗压"}, {"yxqd", "30.5"}});
    };
    {
        SCOPED_TRACE("Normal.mdb is made on the full disk");
        checkOnFullDisk(disk, file, "test_result", 0, writeSummaryRow);
    }
    {
        SCOPED_TRACE("a row is added to Normal.mdb on the full disk");
        checkOnFullDisk(disk, file, "test_result", 1, writeSummaryRow);
    }
}

// The specimen's results and curve go into its group file in one transaction: on a full disk nothing of
// them is stored, the plug-in says so (dll_test_stored), and the host keeps the specimen.
TEST_F(CompletionTest, TheGroupFileOnAFullDisk) {
    use("conccomp");
    const FullFileSystem disk(root() / "output");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    writeCurve(300);
    specimen(300.0f);
    const auto file = currentGroupFile();
    EXPECT_TRUE(harness->module.specimenStored());
    EXPECT_GT(start(), 0.0f);
    disk.fill();
    const std::string error = errorOf([&] { finish(320.0f); });
    EXPECT_NE(error.find(file.string()), std::string::npos) << "names the file: " << error;
    EXPECT_FALSE(harness->module.specimenStored());
    EXPECT_EQ(integrityOf(file), "ok");
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "1");
    disk.free();
    EXPECT_EQ(errorOf([&] { finish(320.0f); }), "(no error)");
    EXPECT_TRUE(harness->module.specimenStored());
    EXPECT_EQ(integrityOf(file), "ok");
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "2");
    EXPECT_EQ(value(file, "result2", "峰值"), "320.00");
}

// The group evaluation on a full disk stores nothing of itself, neither in the group file nor in the
// summary database; 结束一组 evaluates the group again once there is room.
TEST_F(CompletionTest, TheGroupEvaluationOnAFullDisk) {
    use("conccomp");
    const FullFileSystem disk(root() / "output");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    specimen(300.0f, 1);
    specimen(320.0f, 1);
    const auto file = currentGroupFile();
    openSummaryDatabase(root());
    const auto rowsBefore = plugin::test::testSetOf(file);
    const std::vector<std::string> entriesBefore = disk.entries();
    disk.fill();
    const std::string error = errorOf([&] { endGroupEarly(harness->module, 1, services); });
    EXPECT_TRUE(error.starts_with(kEvaluationIncomplete)) << error;
    EXPECT_EQ(disk.entries(), entriesBefore) << "no journal left";
    EXPECT_EQ(integrityOf(file), "ok");
    EXPECT_EQ(plugin::test::testSetOf(file), rowsBefore);
    EXPECT_EQ(rowsIn(disk / "Normal.mdb", "test_result"), 0u);
    EXPECT_EQ(panel().text(FieldId::Edit_bh), "2024030500001");
    disk.free();
    EXPECT_EQ(errorOf([&] { endGroupEarly(harness->module, 1, services); }), "(no error)");
    EXPECT_EQ(values(file, "有效力值"), (std::vector<std::string>{"310.00"}));
    EXPECT_EQ(rowsIn(disk / "Normal.mdb", "test_result"), 1u);
    EXPECT_EQ(panel().text(FieldId::Edit_bh), "2024030500002");
}

TEST_F(CompletionTest, TheUploadDatabaseOnAFullDisk) {
    use("conccomp");
    const FullFileSystem disk(root() / "shangchuan");
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNotMounted();
    }
    std::ofstream(disk / "chart_temp.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\xFF\xD9", 6);
    const auto file = disk / "sctemp.mdb";
    // The first call finishes a specimen, whose completion writes its upload record; a later call writes
    // the record of that specimen again, as nothing else of the specimen is on the full disk.
    const auto uploadOfSpecimen = [this](float peak) {
        return [this, peak, finished = false]() mutable {
            if (!std::exchange(finished, true)) {
                specimen(peak, 2);
                return;
            }
            auto groupFile = storage::Database::open(currentGroupFile().string());
            plugin::write_upload_record(harness->module, groupFile, plugin::uploadGroupOf(panel()),
                                        services.now);
        };
    };
    {
        SCOPED_TRACE("sctemp.mdb is made on the full disk");
        checkOnFullDisk(disk, file, "test_nu", 0, uploadOfSpecimen(300.0f));
    }
    {
        SCOPED_TRACE("a row is added to sctemp.mdb on the full disk");
        checkOnFullDisk(disk, file, "test_nu", 1, uploadOfSpecimen(310.0f));
    }
}

} // namespace
} // namespace vamo::evaluation::testing
