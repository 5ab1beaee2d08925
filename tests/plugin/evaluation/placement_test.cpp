// dll_test_placement against group record files made by specimen completion: where the specimen whose
// curve lies in db/temp_mdb.mdb stands in the panel's group, without changing a file.
#include "completion_fixture.h"
#include "plugin/frame/export_guard.h"
#include "plugin/frame/plugin_error.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>

namespace vamo::evaluation::testing {
namespace {

// Group number the first specimens of a group are stored under; the complete-group test puts it
// back into the panel after evaluation has moved the panel on to the next number.
constexpr const char* kPlacedGroup = "2024030500001";

// Every file of the station folder with its bytes and its time of last change.
using FolderSnapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

// Reads every regular file under the folder, at any depth, keyed by its path. Two equal snapshots
// mean no file was added, removed, rewritten or touched. Folders are not recorded, so a new empty
// folder would go unnoticed.
FolderSnapshot snapshotOf(const std::filesystem::path& folder) {
    FolderSnapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this line a variable definition
            // and not a function declaration.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            files[entry.path().string()] = {std::move(bytes), entry.last_write_time()};
        }
    }
    return files;
}

// A case's name as a test name: blanks become "_".
template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& tested) {
    // gtest accepts only letters, digits and underscores in a test name, and only blanks are
    // replaced, so a case name may hold nothing else.
    std::string name = tested.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The answers seen in these tests are 0 when the group has room for the curve, 1 when a stored
// specimen holds it, 2 when the group is complete without it, and -1 when it cannot tell.
struct PlacementTest : CompletionTest {
    // The export's answer: -1 with the error shown when it cannot tell.
    std::int32_t placement(const std::string& curveFile = "temp_mdb.mdb",
                           const std::string& curveTable = "temp") {
        // guardedCall turns anything dll_test_placement throws into the -1 and reports it through
        // harness->dialogs. That is why the -1 tests count errors() rather than catching, and why
        // WithoutAPanelCannotTell calls the export directly.
        return plugin::guardedCall(harness->dialogs, std::int32_t{-1},
                                   [&] { return harness->module.dll_test_placement(curveFile, curveTable); });
    }
    void changeCurve(const std::string& statement) const {
        // Opens the curve file itself, not through the plug-in, so the statement changes exactly
        // what the next placement call compares.
        auto curve = storage::Database::open((root() / "db" / "temp_mdb.mdb").string());
        curve.execute(statement);
    }
    std::vector<std::string> errors() const { return harness->dialogs.errors(); }
};

TEST_F(PlacementTest, WithoutAGroupFileTheGroupHasRoom) {
    use("conccomp");
    // With no group file the answer is 0, and the call creates nothing under output.
    EXPECT_EQ(placement(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(root() / "output")) << "nothing is made";
    EXPECT_TRUE(harness->dialogs.shown.empty()) << "no box";
}

TEST_F(PlacementTest, AStoredCurveIsHeldAndAnotherHasRoom) {
    use("conccomp", 3);
    specimen(300.0f);
    // The curve in place when specimen 1 was stored matches it, so the answer is 1.
    EXPECT_EQ(placement(), 1) << "the curve just stored";
    writeCurve(5);
    EXPECT_EQ(placement(), 0) << "another curve: room for it";
    specimen(320.0f);
    // A 1 does not say which specimen holds the curve: both the first and the second give 1.
    EXPECT_EQ(placement(), 1) << "held by the second specimen";
    // The same argument as the one given to use() brings back the curve of the first specimen.
    writeCurve(3);
    // Taken after writeCurve, so the comparison below covers only the placement call.
    const FolderSnapshot before = snapshotOf(root());
    EXPECT_EQ(placement(), 1) << "held by the first specimen";
    EXPECT_EQ(snapshotOf(root()), before) << "no file is changed";
    EXPECT_TRUE(harness->dialogs.shown.empty()) << "no box";
}

TEST_F(PlacementTest, ACompleteGroupWithoutTheCurveIsComplete) {
    use("conccomp", 3);
    specimen(300.0f);
    writeCurve(4);
    specimen(320.0f);
    writeCurve(5);
    specimen(400.0f);
    // Evaluating the third specimen advanced Edit_bh. The group asked about next has no file yet,
    // so the answer is 0.
    ASSERT_EQ(panel().text(FieldId::Edit_bh), "2024030500002") << "evaluated";
    EXPECT_EQ(placement(), 0) << "the panel's group is the next one";
    panel().setText(FieldId::Edit_bh, kPlacedGroup);
    writeCurve(6);
    // With curve 6, which is stored in none of the three, the complete group answers 2.
    EXPECT_EQ(placement(), 2);
    writeCurve(4);
    EXPECT_EQ(placement(), 1);
    // Raising the count to 4 leaves the three-specimen group room for an unstored curve.
    panel().setText(FieldId::ComboBox_sjks, "4");
    writeCurve(6);
    EXPECT_EQ(placement(), 0) << "a larger count leaves room";
}

// The curve of the stored specimen changed in one way, then compared again: held by none.
struct CurveChange {
    const char* name;
    const char* statement;
};

// gtest prints the parameter through this in failure messages, instead of dumping its bytes.
void PrintTo(const CurveChange& change, std::ostream* out) {
    *out << change.name;
}

class ChangedCurve : public PlacementTest, public ::testing::WithParamInterface<CurveChange> {};

// Each case changes one aspect of the stored curve. A match therefore needs every force, time and
// speed, the number of points, their ID order and no null value.
TEST_P(ChangedCurve, IsNotHeld) {
    use("conccomp", 3);
    specimen(300.0f);
    ASSERT_EQ(placement(), 1);
    changeCurve(GetParam().statement);
    EXPECT_EQ(placement(), 0);
    EXPECT_TRUE(harness->dialogs.shown.empty()) << "no box";
}

INSTANTIATE_TEST_SUITE_P(
    OneDifference, ChangedCurve,
    ::testing::Values(CurveChange{"a force", "update temp set press=20.75 where ID=2"},
                      CurveChange{"a time", "update temp set run_time=401 where ID=2"},
                      CurveChange{"a speed", "update temp set speed=6.5 where ID=3"},
                      CurveChange{"a point more",
                                  "insert into temp(press,run_time,speed) values(40.5,800,6.75)"},
                      CurveChange{"a point less", "delete from temp where ID=3"},
                      CurveChange{"another order", "update temp set ID=10 where ID=1"},
                      CurveChange{"a force missing", "update temp set press=null where ID=1"}),
    nameOf<CurveChange>);

// With use(..., 0) the stored curve is empty, and it does not count as holding the current one.
// With a count of 1, that one specimen completes the group and the answer becomes 2.
TEST_F(PlacementTest, AnEmptyCurveIsHeldByNone) {
    use("conccomp", 0);
    specimen(300.0f); // a specimen whose curve is empty
    EXPECT_EQ(placement(), 0);
    panel().setText(FieldId::ComboBox_sjks, "1");
    EXPECT_EQ(placement(), 2);
}

// A curve that cannot be read gives -1 and an error, whatever the group holds.
struct UnreadableCurve {
    const char* name;
    std::string curveFile;
    std::string curveTable;
    // A plain function pointer: the captureless lambdas in the cases below convert to it.
    void (*spoil)(const std::filesystem::path& curveFile);
};

void PrintTo(const UnreadableCurve& curve, std::ostream* out) {
    *out << curve.name;
}

class CurveThatCannotBeRead : public PlacementTest, public ::testing::WithParamInterface<UnreadableCurve> {};

TEST_P(CurveThatCannotBeRead, GivesMinusOneAndAnError) {
    use("conccomp", 3);
    specimen(300.0f);
    // Spoils the file before asking. For the leaveAsItIs cases, the curveFile and curveTable
    // arguments alone make the curve unreadable.
    GetParam().spoil(root() / "db" / "temp_mdb.mdb");
    EXPECT_EQ(placement(GetParam().curveFile, GetParam().curveTable), -1);
    // Exactly one error is reported.
    EXPECT_EQ(errors().size(), 1u);
}

void leaveAsItIs(const std::filesystem::path&) {
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveThatCannotBeRead,
    ::testing::Values(
        UnreadableCurve{"no such table", "temp_mdb.mdb", "nosuch", leaveAsItIs},
        UnreadableCurve{"no such file", "missing.mdb", "temp", leaveAsItIs},
        UnreadableCurve{"no database", "temp_mdb.mdb", "temp",
                        [](const std::filesystem::path& file) {
                            // Leaves a file that exists but holds 2048 'x' bytes and no database.
                            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(2048, 'x');
                        }},
        UnreadableCurve{"without the force column", "temp_mdb.mdb", "temp",
                        [](const std::filesystem::path& file) {
                            auto curve = storage::Database::open(file.string());
                            curve.execute("drop table temp");
                            // The table is recreated with its ID and other columns but without
                            // press.
                            curve.execute("Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,run_time int,"
                                          "speed Single default 0)");
                        }},
        UnreadableCurve{"without ID", "temp_mdb.mdb", "temp",
                        [](const std::filesystem::path& file) {
                            auto curve = storage::Database::open(file.string());
                            curve.execute("drop table temp");
                            // Without an ID column the points have no order to be read in.
                            curve.execute("Create Table temp(press Single,run_time int,speed Single)");
                        }},
        UnreadableCurve{"a file outside the db folder", "../output/x.mdb", "temp", leaveAsItIs},
        UnreadableCurve{"a table name that ends the reference", "temp_mdb.mdb", "temp] where 1=0 --",
                        leaveAsItIs},
        UnreadableCurve{"a file name that ends the reference", "temp_mdb.mdb];x", "temp", leaveAsItIs}),
    nameOf<UnreadableCurve>);

TEST_F(PlacementTest, AGroupFileWithoutAStoredCurveCannotTell) {
    use("conccomp", 3);
    specimen(300.0f);
    writeCurve(4);
    specimen(320.0f);
    {
        auto file = storage::Database::open(currentGroupFile().string());
        // The group file still counts one stored specimen, but that specimen's curve table is
        // gone. The answer is -1, and the error names the table.
        file.execute("drop table result_point1");
    }
    EXPECT_EQ(placement(), -1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("result_point1"), std::string::npos) << errors().front();
}

TEST_F(PlacementTest, WithoutAPanelCannotTell) {
    use("conccomp");
    harness->module.Modalclose();
    // After Modalclose there is no panel, and the export itself throws NoPanelError.
    EXPECT_THROW(harness->module.dll_test_placement("temp_mdb.mdb", "temp"), plugin::NoPanelError);
}

// The host asks right before dll_test_start: the group file a start held open is closed, and the start
// and completion that follow work on the group as before.
TEST_F(PlacementTest, LeavesNoGroupFileOpenAndTheNextSpecimenIsStored) {
    use("conccomp", 3);
    specimen(300.0f);
    writeCurve(4);
    // start() leaves the group file open, as the next assertion checks.
    ASSERT_GT(start(), 0.0f);
    ASSERT_NE(harness->module.groupFile(), nullptr);
    EXPECT_EQ(placement(), 0);
    // The placement call closed the file that start() held open.
    EXPECT_EQ(harness->module.groupFile(), nullptr);
    ASSERT_GT(start(), 0.0f);
    finish(320.0f);
    EXPECT_TRUE(harness->module.specimenStored());
    EXPECT_EQ(value(currentGroupFile(), "test_set", "已试验块数"), "2");
    // Curve 4, stored just now as specimen 2, is held.
    EXPECT_EQ(placement(), 1);
}

} // namespace
} // namespace vamo::evaluation::testing
