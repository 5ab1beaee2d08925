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

namespace vamo::host {
namespace {

std::string contentOf(const std::filesystem::path& path) {
    return platform::readFileIfExists(path).value_or("(missing)");
}

TEST(SpecimenFiles, AChartThatCannotBeWrittenLeavesNoOtherSpecimensChartBehind) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    files.writeChartImages({"BM first", "JPEG first"});
    EXPECT_EQ(contentOf(station / "shangchuan/chart_temp.jpg"), "JPEG first");
    try {
        files.writeChartImages({"BM second", ""});
        FAIL() << "an image that could not be made was reported as written";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("chart_temp.jpg"), std::string::npos) << error.what();
    }
    // The upload record reads a missing image as a file error: never the first specimen's chart.
    EXPECT_FALSE(std::filesystem::exists(station / "shangchuan/chart_temp.jpg"));
    EXPECT_FALSE(std::filesystem::exists(station / "shangchuan/chart_temp.bmp"));
    files.writeChartImages({"BM third", "JPEG third"});
    EXPECT_EQ(contentOf(station / "shangchuan/chart_temp.bmp"), "BM third");
}

TEST(SpecimenFiles, AKeptSpecimenIsOneWholeDatabaseWithItsValuesAsRecorded) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    RecordedSpecimen specimen;
    specimen.library = "conccomp";
    specimen.tester = "O'Brien";
    specimen.peakForce = 352.5f;
    specimen.notStoredReason = "试验方法未接受开始";
    specimen.fields = {{"Edit_bh", "C30'/1\\a"}, {"ComboBox_sjks", "3"}};
    specimen.points = {{"10.00", 2000, "0.50"}, {"352.50", 9000, "0.51"}};

    const auto first = files.keep(specimen);
    const auto second = files.keep(specimen);
    EXPECT_EQ(first.parent_path(), station / "output/unassigned");
    EXPECT_EQ(first.filename().string(), keptFileStem(specimen) + ".mdb");
    EXPECT_EQ(second.filename().string(), keptFileStem(specimen) + "-2.mdb") << "never over another";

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
    storage::Query curve(database, "Select press,run_time,speed from temp order by ID");
    ASSERT_EQ(curve.rowCount(), 2u);
    curve.last();
    EXPECT_EQ(curve.field("run_time"), "9000");
    EXPECT_DOUBLE_EQ(std::stod(curve.field("press")), 352.5);
    for (const auto& entry : std::filesystem::directory_iterator(station / "output/unassigned")) {
        EXPECT_EQ(entry.path().extension(), ".mdb") << "nothing half-written beside the kept files";
    }
}

using vamo::testing::errorOf;

TEST(SpecimenFiles, OnAFullDiskNothingHalfWrittenIsLeftAndTheNextWriteAfterFreeingSucceeds) {
    vamo::testing::TempFolder station;
    StationSpecimenFiles files(station.path());
    const vamo::testing::FullFileSystem output(station / "output");
    const vamo::testing::FullFileSystem upload(station / "shangchuan");
    if (!output.mounted() || !upload.mounted()) {
        GTEST_SKIP() << output.whyNotMounted() << upload.whyNotMounted();
    }
    files.writeChartImages({"BM first", "JPEG first"});
    RecordedSpecimen specimen;
    specimen.library = "conccomp";
    specimen.peakForce = 300.0f;
    specimen.points.assign(2000, {"300.00", 2000, "6.75"});
    std::filesystem::create_directories(files.keptFolder());
    output.fill();
    upload.fill();

    const std::string keepError = errorOf([&] { files.keep(specimen); });
    EXPECT_NE(keepError.find("cannot keep the specimen in '"
                             + (files.keptFolder() / keptFileStem(specimen)).string()),
              std::string::npos)
        << keepError;
    EXPECT_TRUE(std::filesystem::is_empty(files.keptFolder())) << "no half-kept specimen";
    const std::string imageError = errorOf([&] {
        files.writeChartImages({std::string(65536, 'B'), std::string(65536, 'J')});
    });
    EXPECT_NE(imageError.find("chart_temp.bmp"), std::string::npos) << imageError;
    EXPECT_NE(contentOf(station / "shangchuan/chart_temp.jpg"), "JPEG first") << "no stale chart";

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
