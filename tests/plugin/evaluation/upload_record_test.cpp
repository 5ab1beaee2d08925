// The upload record: one row per finished specimen in shangchuan/sctemp.mdb, and the group strength once
// the group is complete.
#include "completion_fixture.h"
#include "platform/number_text.h"
#include "platform/platform_error.h"
#include "plugin/frame/group_file.h"
#include "plugin/frame/normal_database.h"
#include "plugin/frame/upload_record.h"

#include <fstream>
#include <map>
#include <tuple>

namespace vamo::evaluation::testing {
namespace {

using platform::DialogAnswer;
using Row = std::map<std::string, std::string>;

// Group number the records are written under. The panel keeps it until evaluation advances the
// panel to the next number.
constexpr const char* kUploadGroup = "2024030500001";
// Expected in both SYRQ and SYSJ: the record takes its date and time from the fixture's clock.
constexpr const char* kNow = "2026-12-09 08:05:03";
// Bytes of a JPEG file, a zero byte among them.
const std::string kChart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\xFF\xD9", 14);

// The defaults of test_nu, as the upload program expects them of a column a plug-in does not write.
const Row kDefaults{{"UserID", "单位ID"},
                    {"UName", "单位名称"},
                    {"SYBH", "试验编号"},
                    {"SYMC", "试验名称"},
                    {"LQ", "3"},
                    {"SJQD", "0"},
                    {"DJQD", "0"},
                    {"SJPZ", "0"},
                    {"SJType", "SNJS"},
                    {"SJBH", "0"},
                    {"ZDGS", "3"},
                    {"SCCCLX", "0"},
                    {"SCCC", "100*100*100"},
                    {"ZZJKD", "100"},
                    {"JMKD", "0"},
                    {"JMGD", "0"},
                    {"DLMSFWYJHDWC", "0"},
                    {"KWLQDZ", "0"},
                    {"KWLQDCDZ", "0"},
                    {"BZSJKWLQD", "0"},
                    {"KYQDPJZ", "0"},
                    {"KZQD", "0"},
                    {"KZQDPJZ", "0"},
                    {"PHHZ", "0"},
                    {"KYQD", "0"},
                    {"PJKYQD", "0"},
                    {"SJQDBFB", "0"},
                    {"SYSJ", ""},
                    {"SYRQ", ""},
                    {"HJWD", ""},
                    {"SBCCBH", "设备出厂编号"},
                    {"RJBBH", "软件版本号"},
                    {"SBBH", "设备编号"},
                    {"SBMC", "设备名称"},
                    {"Operator", "试验人"},
                    {"ACSData", ""},
                    {"end_flag", ""},
                    {"read_flag", ""},
                    {"SNPZ", ""},
                    {"SJKYQD", ""},
                    {"SJKZQD", ""},
                    {"KYHZ", ""},
                    {"KYQDCDZ", ""},
                    {"KZHZ", ""},
                    {"KZQDCDZ", ""}};

struct UploadRecordTest : CompletionTest {
    std::filesystem::path uploads() const { return root() / "shangchuan" / "sctemp.mdb"; }

    // The record reads shangchuan/chart_temp.jpg into ACSData, so every test that finishes a
    // specimen with a record needs this file first.
    plugin::PanelModel& useWithChart(const char* pluginName) {
        auto& shown = use(pluginName);
        std::filesystem::create_directories(root() / "shangchuan");
        writeStationFile("shangchuan/chart_temp.jpg", kChart);
        return shown;
    }
    void writeStationFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream writes and closes within this statement. Its failure is not
        // checked.
        std::ofstream(root() / name, std::ios::binary) << bytes;
    }

    // Every row of test_nu in ID order, all columns.
    std::vector<Row> rows() const {
        // The upload database opens only with its password. The first test shows that opening
        // without it throws.
        auto database = storage::Database::open(uploads().string(), std::string("zup"));
        storage::Query query(database, "select * from test_nu order by ID");
        std::vector<Row> found;
        for (; !query.eof(); query.next()) {
            Row row;
            for (const auto& name : query.fieldNames()) {
                // Every column is kept as text, so comparing whole rows also covers columns a test
                // does not name.
                row[name] = query.field(name);
            }
            found.push_back(std::move(row));
        }
        return found;
    }
    static std::vector<std::string> column(const std::vector<Row>& rows, const std::string& name) {
        std::vector<std::string> values;
        for (const auto& row : rows) {
            // at() throws if a row lacks the column, so a missing column fails the test.
            values.push_back(row.at(name));
        }
        return values;
    }
    std::string fileBytes(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeAgain(const plugin::UploadGroup& group) {
        // Writes the record of an existing group file again, outside specimen completion.
        // Replacement and failure can then be checked without storing another specimen.
        auto file = storage::Database::open(groupFile(group.number, group.age).string());
        plugin::write_upload_record(harness->module, file, group, services.now);
    }
};

TEST_F(UploadRecordTest, TheFirstRecordMakesTheDatabaseTheNextOnlyAppend) {
    useWithChart("conccomp");
    // The 2 is the upload flag passed to completion, and it is the one that makes conccomp write.
    specimen(300.0f, 2);
    ASSERT_TRUE(std::filesystem::exists(uploads()));
    EXPECT_THROW(storage::Database::open(uploads().string()), storage::DatabaseError) << "needs the password";
    const auto first = rows();
    ASSERT_EQ(first.size(), 1u);
    // SCCC comes from the panel rather than the default. KYQD 13.3 matches 300 over 150 × 150 =
    // 22500, times 1000, rounded to one decimal. The 330 of a later test gives 14.7 the same way.
    const Row expected{{"ID", "1"},
                       {"UserID", "单位ID"},
                       {"UName", "单位名称"},
                       {"SYBH", kUploadGroup},
                       {"SYMC", "普通混凝土抗压"},
                       {"SJBH", "1"},
                       {"ZDGS", "3"},
                       {"SCCC", "150*150*150"},
                       {"KYQD", "13.3"},
                       {"SYRQ", kNow},
                       {"SYSJ", kNow},
                       {"HJWD", "25"},
                       {"SBCCBH", "设备出厂编号"},
                       {"RJBBH", "V009"},
                       {"SBBH", "设备编号"},
                       {"SBMC", "设备名称"},
                       {"Operator", "张三"},
                       {"ACSData", kChart},
                       {"end_flag", "no"},
                       {"read_flag", "no"}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(first[0].at(name), value) << name;
    }
    // New chart bytes show that each record reads the image anew.
    writeStationFile("shangchuan/chart_temp.jpg", "second chart");
    specimen(320.0f, 2);
    const auto both = rows();
    ASSERT_EQ(both.size(), 2u);
    // IDs and specimen numbers both rise by one per row.
    EXPECT_EQ(column(both, "ID"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column(both, "SJBH"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column(both, "ACSData"), (std::vector<std::string>{kChart, "second chart"}));
    EXPECT_EQ(harness->dialogs.errors(), std::vector<std::string>{});
}

TEST_F(UploadRecordTest, OnlyTheFlagOfThePluginAsksForTheRecord) {
    // The host passes 1 when uploading is on: only aerblock writes then; 2 asks every other plug-in.
    useWithChart("conccomp");
    specimen(300.0f, 1);
    // Flags 1 and 0 make conccomp write nothing, so no database is made. aerblock, below, writes
    // only with 1.
    specimen(300.0f, 0);
    EXPECT_FALSE(std::filesystem::exists(uploads()));
    useWithChart("aerblock");
    specimen(30.0f, 2);
    EXPECT_FALSE(std::filesystem::exists(uploads()));
    specimen(30.0f, 1);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(UploadRecordTest, ASpecimenFinishedTwiceLeavesOneUnfinishedRow) {
    useWithChart("conccomp");
    specimen(300.0f, 2);
    specimen(320.0f, 2);
    // The group file loses specimen 2 (its count lowered from outside), the plug-in is loaded anew, and
    // specimen 2 is finished once more.
    {
        auto file = storage::Database::open(currentGroupFile().string());
        // The count drops to 1 and specimen 2's tables go, so the next completion stores specimen
        // 2 again.
        plugin::writeTestedCount(file, "1");
        file.execute("Drop Table result2");
        file.execute("Drop Table result_point2");
    }
    // Closing and showing the panel again makes the plug-in read the lowered count.
    harness->module.Modalclose();
    harness->showPanel();
    specimen(330.0f, 2);
    const auto all = rows();
    // The earlier row of specimen 2 is replaced, not repeated. Its KYQD is 14.7 from 330 where it
    // was 14.2 from 320. With only two of three specimens, no row is finished yet.
    EXPECT_EQ(column(all, "SJBH"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column(all, "KYQD"), (std::vector<std::string>{"13.3", "14.7"}));
    EXPECT_EQ(column(all, "end_flag"), (std::vector<std::string>{"no", "no"}));
}

TEST_F(UploadRecordTest, TheLastSpecimenGivesEveryRowOfItsGroupTheGroupStrength) {
    for (const auto& [name, flag, strengthColumn] :
         {std::tuple{"conccomp", 2, "PJKYQD"}, std::tuple{"aerblock", 1, "KYQDPJZ"}}) {
        SCOPED_TRACE(name);
        useWithChart(name);
        // Rows of another station and of an unfinished group with another age stay as they are.
        {
            // Made from the template before any specimen. The two rows share the group number, but
            // one has another UName and the other has LQ 99.
            auto database = plugin::openNormalDatabase(root(), uploads(), plugin::createUploadTable());
            database.execute("insert into test_nu(UserID,UName,SYBH,LQ,SJBH,end_flag) values('单位ID','其他',"
                             + storage::quoted(kUploadGroup) + ",'7','1','no')");
            database.execute(
                "insert into test_nu(UserID,UName,SYBH,LQ,SJBH,end_flag) values('单位ID','单位名称',"
                + storage::quoted(kUploadGroup) + ",'99','1','no')");
        }
        // The age selects the group file, whose evaluated strength is read below.
        const std::string age = panel().text(FieldId::ComboBox_sjql);
        for (const float peak : {300.0f, 320.0f, 400.0f}) {
            specimen(peak, flag);
        }
        const std::string strength = value(groupFile(kUploadGroup, age), "test_set", "有效强度");
        if (name == std::string("conccomp")) {
            EXPECT_EQ(strength, "14.2");
        }
        // The group strength must be a number, not an invalid marker.
        ASSERT_TRUE(platform::parseFloatingPoint(strength)) << strength;
        const auto all = rows();
        ASSERT_EQ(all.size(), 5u);
        // IDs are in insertion order, so rows 0 and 1 are the two inserted above and the rest is
        // the group.
        const std::vector<Row> group(all.begin() + 2, all.end());
        // Evaluation advanced the panel's number, yet the rows keep the number the specimens were
        // stored under.
        EXPECT_EQ(column(group, "SYBH"), std::vector<std::string>(3, kUploadGroup))
            << "not the next group number";
        EXPECT_EQ(column(group, "SJBH"), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(column(group, strengthColumn), std::vector<std::string>(3, strength));
        EXPECT_EQ(column(group, "end_flag"), std::vector<std::string>(3, "yes"));
        EXPECT_EQ(column(group, "read_flag"), std::vector<std::string>(3, "no"));
        EXPECT_EQ(column(all, "end_flag")[0], "no");
        EXPECT_EQ(column(all, "end_flag")[1], "no");
        // The foreign rows keep the default "0" in the strength column and stay unfinished.
        EXPECT_EQ(column(all, strengthColumn)[0], "0");
        EXPECT_EQ(harness->dialogs.errors(), std::vector<std::string>{});
    }
}

TEST_F(UploadRecordTest, ABeamBrokenOutsideTheLoadLinesKeepsItsMarkerOnlyInKYHZ) {
    useWithChart("concflex");
    // The answer given during completion decides the load-line question. No stores the peak with a
    // leading "*", Yes stores it without. KYHZ keeps the stored text, PHHZ takes it stripped, and
    // DLMSFWYJHDWC shows 否 or 是.
    harness->dialogs.answer(DialogAnswer::No);
    specimen(25.30f, 2);
    harness->dialogs.answer(DialogAnswer::Yes);
    specimen(25.30f, 2);
    const auto all = rows();
    EXPECT_EQ(column(all, "PHHZ"), (std::vector<std::string>{"25.30", "25.30"}));
    EXPECT_EQ(column(all, "KYHZ"), (std::vector<std::string>{"*25.30", "25.30"}));
    EXPECT_EQ(column(all, "DLMSFWYJHDWC"), (std::vector<std::string>{"否", "是"}));
}

// What each plug-in writes beyond the common columns, as the upload program reads it. "=name" stands for
// a value of the specimen or the panel: the age, grade, variety and factor fields, the stored peak with
// its marker, the peak stripped of it, the strength, the group strength; any other text is written as it
// stands. Every column not named keeps its default.
struct PluginColumns {
    const char* plugin;
    const char* methodName;
    // The panel field whose text must land in SCCC: ComboBox_bc for pasteflex, ComboBox_mj for the
    // rest.
    FieldId sizeField;
    Row columns;
};

// The shared sets differ in which column takes the group strength: PJKYQD, KYQDPJZ or KWLQDCDZ.
// They also differ in whether PHHZ takes the peak with its marker or stripped.
const Row kConcreteLike{{"LQ", "=age"},    {"SJQD", "=grade"},      {"SCCCLX", "=factor"},
                        {"PHHZ", "=peak"}, {"PJKYQD", "=group"},    {"SJQDBFB", "0.0"},
                        {"KYHZ", "=peak"}, {"KYQDCDZ", "=strength"}};
const Row kBrickLike{{"LQ", "=age"},       {"SJQD", "=grade"}, {"SCCCLX", "=factor"},   {"PHHZ", "=stripped"},
                     {"PJKYQD", "=group"}, {"KYHZ", "=peak"},  {"KYQDCDZ", "=strength"}};
const Row kBlockLike{{"LQ", "=age"},          {"SJQD", "=grade"},    {"SCCCLX", "=factor"},
                     {"PHHZ", "=stripped"},   {"KYQDPJZ", "=group"}, {"KYHZ", "=peak"},
                     {"KYQDCDZ", "=strength"}};
const Row kFlexural{{"LQ", "=age"},          {"SJQD", "=grade"},      {"SCCCLX", "=factor"},
                    {"PHHZ", "=stripped"},   {"KWLQDZ", "=strength"}, {"KWLQDCDZ", "=group"},
                    {"BZSJKWLQD", "0"},      {"ZZJKD", "100"},        {"JMKD", "0.0"},
                    {"JMGD", "0.0"},         {"DLMSFWYJHDWC", "否"},  {"KYHZ", "=peak"},
                    {"KYQDCDZ", "=strength"}};

// Takes the row by value, adds or overwrites every column of more, and returns the copy, so the
// shared sets stay untouched.
Row with(Row row, const Row& more) {
    for (const auto& [name, text] : more) {
        row[name] = text;
    }
    return row;
}

const std::vector<PluginColumns>& pluginColumns() {
    // Built once on first call and shared by every later call.
    static const std::vector<PluginColumns> table{
        {"conccomp", "普通混凝土抗压", FieldId::ComboBox_mj, with(kConcreteLike, {{"SJKYQD", "15"}})},
        {"pastecomp", "水泥净浆抗压", FieldId::ComboBox_mj,
         with(kConcreteLike, {{"SJKYQD", "40"}, {"SNPZ", "=variety"}})},
        {"pasteflex",
         "水泥净浆抗折",
         FieldId::ComboBox_bc,
         {{"LQ", "=age"},
          {"SJQD", "=grade"},
          {"SCCCLX", "=factor"},
          {"PHHZ", "=peak"},
          {"PJKYQD", "=group"},
          {"SJQDBFB", "0.0"},
          {"SJKZQD", "40"},
          {"SNPZ", "=variety"},
          {"KZHZ", "=peak"},
          {"KZQDCDZ", "=strength"}}},
        {"cmodulus",
         "普通混凝土弹性模量",
         FieldId::ComboBox_mj,
         {{"LQ", "=age"},
          {"SJQD", "=grade"},
          {"SJKYQD", "60"},
          {"PHHZ", "=peak"},
          {"KYHZ", "=peak"},
          {"KYQDCDZ", "=strength"},
          {"SJType", "SNJS"},
          {"PJKYQD", "=group"}}},
        {"wallflex", "砌墙砖抗折", FieldId::ComboBox_mj, with(kBrickLike, {{"SJKYQD", "30"}})},
        {"wallcomp", "砌墙砖抗压", FieldId::ComboBox_mj, with(kBrickLike, {{"SJKYQD", "0"}})},
        {"mortcomp",
         "水泥胶砂抗压",
         FieldId::ComboBox_mj,
         {{"LQ", "=age"},
          {"SJQD", "=grade"},
          {"SJKYQD", "42.5"},
          {"SCCCLX", "=factor"},
          {"PHHZ", "=peak"},
          {"KYHZ", "=peak"},
          {"KYQDCDZ", "=strength"},
          {"SJPZ", "=variety"},
          {"SJType", "SNJS"},
          {"KYQDPJZ", "=group"},
          {"SNPZ", "=variety"}}},
        {"unconfcomp", "无侧限抗压", FieldId::ComboBox_mj, with(kBlockLike, {{"SJKYQD", "2"}})},
        {"aerblock", "蒸压加气砌块抗压", FieldId::ComboBox_mj, with(kBlockLike, {{"SJKYQD", "1.0"}})},
        {"firedflex", "烧结普通砖抗折", FieldId::ComboBox_mj, with(kFlexural, {{"SJKZQD", "30"}})},
        {"concflex", "普通混凝土抗折", FieldId::ComboBox_mj, with(kFlexural, {{"SJKZQD", "15"}})},
        {"firedcomp", "烧结普通砖抗压", FieldId::ComboBox_mj, with(kFlexural, {{"SJKZQD", "30"}})},
        {"gnrl",
         "通用试验",
         FieldId::ComboBox_mj,
         {{"SCCCLX", "=factor"},
          {"PHHZ", "=stripped"},
          {"KYQDPJZ", "=group"},
          {"KWLQDCDZ", "0"},
          {"BZSJKWLQD", "0.0"},
          {"KYHZ", "=peak"},
          {"KYQDCDZ", "=strength"}}},
    };
    return table;
}

TEST_F(UploadRecordTest, EveryPluginWritesItsOwnColumnsAndGroupColumn) {
    // One row per descriptor, so a plug-in added without its columns fails here.
    ASSERT_EQ(pluginColumns().size(), plugins::allDescriptors().size());
    for (const auto& expected : pluginColumns()) {
        SCOPED_TRACE(expected.plugin);
        useWithChart(expected.plugin);
        // A count of 1 makes this single specimen complete its group, so end_flag must be "yes".
        panel().operatorChanged(FieldId::ComboBox_sjks, "1");
        // Taken before finish, because evaluation moves the panel to the next number.
        const plugin::UploadGroup group = plugin::uploadGroupOf(panel());
        harness->dialogs.answer(DialogAnswer::Yes); // concflex: inside the load lines
        start();
        // With flag 0 nothing is recorded yet. The peak is marked first, and writeAgain then
        // writes the only row, so the marker shows which columns take the peak whole.
        finish(10.0f, 0); // stored and evaluated as a group of one, without a record
        // A marker on the stored peak shows which columns take it whole and which stripped.
        const auto file = groupFile(group.number, group.age);
        std::string peak;
        {
            auto database = storage::Database::open(file.string());
            storage::Query stored(database, "Select * from result1 where result_name='峰值'");
            peak = stored.field("str");
            stored.edit();
            // The stored peak text gains a leading "*", whatever the plug-in stored.
            stored.set("str", "*" + peak);
            stored.post();
        }
        writeAgain(group);

        const std::string groupText = value(file, "test_set", "有效强度");
        // A plug-in without the field yields "(none)", so an expected column naming such a field
        // fails visibly.
        const auto textOf = [this](FieldId id) { return panel().hasField(id) ? panel().text(id) : "(none)"; };
        const std::map<std::string, std::string> named{
            {"=age", group.age},
            {"=grade", textOf(FieldId::ComboBox_qddj)},
            {"=variety", textOf(FieldId::ComboBox_sjpz)},
            {"=factor", textOf(FieldId::ComboBox_xzxs)},
            {"=peak", "*" + peak},
            {"=stripped", peak},
            {"=strength", value(file, "result1", "强度")},
            {"=group", platform::parseFloatingPoint(groupText) ? groupText : std::string("0")},
        };
        Row wanted = with(kDefaults, {{"UserID", "单位ID"},
                                      {"UName", "单位名称"},
                                      {"SYBH", group.number},
                                      {"SYMC", expected.methodName},
                                      {"SJBH", "1"},
                                      {"ZDGS", "1"},
                                      {"SCCC", panel().text(expected.sizeField)},
                                      {"KYQD", "=strength"},
                                      {"SYRQ", kNow},
                                      {"SYSJ", kNow},
                                      {"HJWD", "25"},
                                      {"RJBBH", "V009"},
                                      {"Operator", "张三"},
                                      {"ACSData", kChart},
                                      {"end_flag", "yes"},
                                      {"read_flag", "no"}});
        // The plug-in's own columns override the common ones.
        wanted = with(wanted, expected.columns);
        for (auto& [name, text] : wanted) {
            // Only texts that are keys of named are replaced. Any other text, such as "0.0" or
            // "否", is expected as it stands.
            if (const auto found = named.find(text); found != named.end()) {
                text = found->second;
            }
        }
        const auto all = rows();
        ASSERT_EQ(all.size(), 1u);
        Row got = all[0];
        // ID is left out of the comparison.
        got.erase("ID");
        EXPECT_EQ(got, wanted);
    }
}

TEST(UploadRecordTexts, GradeDigitsAndStrippedPeaks) {
    const std::vector<std::pair<std::string, std::string>> grades{
        {"C30", "30"},  {"42.5R", "42.5"}, {" ", "0"},    {"", ""},
        {"MU30", "30"}, {"A3.5", "3.5"},   {"P ·II", "0"}};
    for (const auto& [grade, digits] : grades) {
        // Digits with their decimal point are kept from a grade. A blank or digit-free grade gives
        // "0", and the empty grade stays empty.
        EXPECT_EQ(plugin::gradeDigits(grade), digits) << "'" << grade << "'";
    }
    const std::vector<std::pair<std::string, std::string>> peaks{
        {"*25.30", "25.30"}, {" *25.30 ", "25.30"}, {"25.30", "25.30"}, {"a*b*c", "b*c"}, {"", ""}};
    for (const auto& [peak, stripped] : peaks) {
        // Blanks around the peak go, then everything up to the first "*": "a*b*c" gives "b*c". A
        // peak without "*" is unchanged.
        EXPECT_EQ(plugin::strippedPeak(peak), stripped) << "'" << peak << "'";
    }
}

TEST_F(UploadRecordTest, AQuoteInAGroupNumberOrAStationNameSelectsOnlyItsOwnRows) {
    useWithChart("aerblock");
    // Station id, station name and temperature are read from this file. The name holds a quote.
    writeStationFile("shangchuan/pz_set.ini", "[peizhi_set]\ndwid=7\ndwmc=O'Brien 实验室\nhjwd=21\n");
    panel().operatorChanged(FieldId::ComboBox_sjks, "2");
    // Another group's unfinished rows of the same station, whose number the quote must not reach.
    {
        auto database = plugin::openNormalDatabase(root(), uploads(), plugin::createUploadTable());
        // The second number holds the quote a group-number match must treat as text.
        for (const char* number : {"A", "A' or '1'='1"}) {
            database.execute(
                "insert into test_nu(UserID,UName,SYBH,LQ,SJBH,end_flag) values('7','O''Brien 实验室',"
                + storage::quoted(number) + ",'1','1','no')");
        }
    }
    // The group's own number also holds a quote, and the count is 2, so two specimens complete it.
    panel().setText(FieldId::Edit_bh, "A'1");
    specimen(10.0f, 1);
    specimen(10.0f, 1);
    const auto all = rows();
    ASSERT_EQ(all.size(), 4u);
    // The foreign rows are still there, unchanged.
    EXPECT_EQ(column(all, "SYBH"), (std::vector<std::string>{"A", "A' or '1'='1", "A'1", "A'1"}));
    EXPECT_EQ(column(all, "UName"), std::vector<std::string>(4, "O'Brien 实验室"));
    EXPECT_EQ(column(all, "HJWD")[2], "21");
    // Only the two rows of "A'1" are finished. The quotes match neither foreign number.
    EXPECT_EQ(column(all, "end_flag"), (std::vector<std::string>{"no", "no", "yes", "yes"}));
}

TEST_F(UploadRecordTest, AFailedRecordLeavesTheUploadDatabaseAsItWas) {
    useWithChart("conccomp");
    specimen(300.0f, 2);
    const auto before = rows();
    const plugin::UploadGroup group{kUploadGroup, "7"};

    // A station temperature longer than its column: the new row is refused, so the unfinished row of
    // the same specimen, removed first, is back.
    writeStationFile("shangchuan/pz_set.ini", "[peizhi_set]\nhjwd=" + std::string(31, '2') + "\n");
    EXPECT_THROW(writeAgain(group), storage::DatabaseError);
    // The earlier row of this specimen is removed before the new one is inserted. Even so, after
    // the failure the database equals its earlier state, with that row back.
    EXPECT_EQ(rows(), before);

    // Without the chart image, or with an empty one, nothing is written either.
    std::filesystem::remove(root() / "shangchuan" / "pz_set.ini");
    for (const bool emptyImage : {false, true}) {
        std::filesystem::remove(root() / "shangchuan" / "chart_temp.jpg");
        if (emptyImage) {
            writeStationFile("shangchuan/chart_temp.jpg", "");
        }
        // A missing or empty image throws platform::FileError, and the rows stay as before.
        EXPECT_THROW(writeAgain(group), platform::FileError) << (emptyImage ? "empty image" : "no image");
        EXPECT_EQ(rows(), before) << (emptyImage ? "empty image" : "no image");
    }
    writeStationFile("shangchuan/chart_temp.jpg", kChart);
    writeAgain(group);
    // With the image back, the record replaces the specimen's row instead of adding one.
    EXPECT_EQ(rows().size(), 1u) << "replaced";
}

TEST_F(UploadRecordTest, WithoutATemplateNoUploadDatabaseIsMade) {
    useWithChart("aerblock");
    // Both templates are removed, so no upload database can be made from either.
    std::filesystem::remove(root() / "db" / "temp_normal1.mdb");
    std::filesystem::remove(root() / "db" / "temp_normal2.mdb");
    start();
    // The record fails only after the specimen is stored, as the count shows. shangchuan ends up
    // holding only the chart image.
    EXPECT_THROW(finish(30.0f, 1), storage::DatabaseError);
    EXPECT_EQ(value(currentGroupFile(), "test_set", "已试验块数"), "1") << "the specimen itself is stored";
    EXPECT_EQ(
        std::vector<std::filesystem::path>(std::filesystem::directory_iterator(root() / "shangchuan"), {}),
        std::vector<std::filesystem::path>{root() / "shangchuan" / "chart_temp.jpg"});
}

} // namespace
} // namespace vamo::evaluation::testing
