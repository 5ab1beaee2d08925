/*
 * Runs one plug-in's side of the host protocol: each export reaches a PluginModule method, which
 * works on the optional PanelModel and on the host record, both owned here. The panel must be
 * opened with openPanel before any call that goes through panel(), or that call throws
 * NoPanelError. The group file is located from the station folder, the method, the group number
 * and, for some methods, the age field. set_sh_param fills the panel from the host and syncs the
 * tested count, dll_test_start opens or makes the group file and returns the target speed, and
 * dll_test_placement reports what the file holds.
 */
#include "plugin/frame/plugin_module.h"

#include "platform/log.h"
#include "platform/platform_error.h"
#include "plugin/frame/group_file.h"
#include "plugin/frame/group_history.h"
#include "plugin/frame/plugin_error.h"
#include "plugin/frame/specimen_curve.h"
#include "plugin/frame/test_set_rows.h"
#include "plugin_interface/settings_file.h"
#include "storage/transaction.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace vamo::plugin {
namespace {

// The questions for a group whose specimens are all tested.
constexpr std::string_view kCompleteGroupCaption = "组号已经存在,选择更改组号,或删除当前组号的所有数据";
constexpr std::string_view kCompleteGroupText = "选择\"是\"将删除组号\",选择\"否\"需要更改组号";
constexpr std::string_view kDeleteGroupCaption = "是否删除当前组号";
constexpr std::string_view kDeleteGroupText = "是否确认删除当前组号的所有数据?";
// The reason the history gives for such a deletion.
constexpr std::string_view kDeleteGroupReason = "组号已经存在, 试验前选择删除当前组号的所有数据";

// Zero-padded year-month-day; the buffer fits the ten characters and the terminator, and snprintf
// truncates rather than overflows for larger values.
std::string isoDate(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

} // namespace

VarietyAndGrade splitGuige(const std::string& guige) {
    // Splits at the first slash: "A/B/C" gives variety "A" and grade "B/C"; with no slash the
    // whole text is the grade.
    const auto slash = guige.find('/');
    if (slash == std::string::npos) {
        return {"", guige};
    }
    return {guige.substr(0, slash), guige.substr(slash + 1)};
}

PluginModule::PluginModule(const MethodDescriptor& method, ModuleServices services)
    : method_(method),
      services_(std::move(services)) {
}

PanelModel& PluginModule::openPanel() {
    if (!panel_) {
        panel_.emplace(method_, record_, services_.handOver);
        // relayout does nothing while the area equals its cache, so clearing the cache makes the
        // next real area fit the new panel.
        hostEdges_ = {}; // a new panel has its design layout: fit it at the first chance
    }
    return *panel_;
}

PanelModel& PluginModule::panel() {
    if (!panel_) {
        throw NoPanelError("the parameter panel of " + method_.name + " is not shown");
    }
    return *panel_;
}

std::filesystem::path PluginModule::sysSetIni() const {
    return settings::sysSetPath(services_.stationFolder());
}

void PluginModule::showPanel() {
    panel().FormShow(services_.today(), sysSetIni());
}

void PluginModule::Modalclose() {
    // The group file closes even when no panel is open.
    closeGroupFile();
    if (!panel_) {
        return;
    }
    try {
        panel_->save_menu(sysSetIni());
    } catch (const platform::FileOfAnotherAccountError& error) {
        // The settings belong to the account that made them: another operator's last choices are not
        // kept, which is no fault of this run.
        platform::logWarning(platform::LogArea::Plugin,
                             std::string("the panel choices are not kept: ") + error.what());
    } catch (...) {
        // The panel is dropped on every path, so a failed save still leaves the module closed.
        panel_.reset();
        throw;
    }
    panel_.reset();
}

std::filesystem::path PluginModule::currentGroupFilePath() {
    PanelModel& model = panel();
    // Methods without the age in their file names pass an empty age.
    const std::string age = method_.ageInFileName ? model.text(FieldId::ComboBox_sjql) : std::string();
    return groupFilePath(services_.stationFolder(), method_, model.text(FieldId::Edit_bh), age);
}

void PluginModule::fillFromRecord(PanelModel& model) {
    // These setters run no handlers; set_sh_param runs the ones it needs afterwards.
    model.setText(FieldId::Edit_bh, record_.synum);
    const ShParamRule& rule = method_.shParam;
    switch (rule.grade) {
    case GradeAssignment::Grade:
        model.setText(FieldId::ComboBox_qddj, record_.guige);
        break;
    case GradeAssignment::SplitVarietyAndGrade: {
        VarietyAndGrade split = splitGuige(record_.guige);
        model.setText(FieldId::ComboBox_sjpz, std::move(split.variety));
        model.setText(FieldId::ComboBox_qddj, std::move(split.grade));
        break;
    }
    case GradeAssignment::None:
        break;
    }
    if (rule.age == AgeAssignment::ThreeForListedItems) {
        // An xmid in the listed items gives age "3"; any other gives "28".
        const bool early = std::ranges::find(rule.ageThreeItems, record_.xmid) != rule.ageThreeItems.end();
        model.setText(FieldId::ComboBox_sjql, early ? "3" : "28");
    }
    // With Size1TimesSize2, size1 "150" and size2 "100" give "150*100"; otherwise size1 is used
    // alone. The size field is the one the descriptor names.
    model.setText(method_.size.field, rule.size == SizeAssignment::Size1TimesSize2
                                          ? record_.size1 + "*" + record_.size2
                                          : record_.size1);
    model.setText(FieldId::ComboBox_sjks, record_.testcount);
}

std::int32_t PluginModule::set_sh_param(const ShParamArguments& arguments) {
    PanelModel& model = panel();
    assignShParam(record_, arguments);
    fillFromRecord(model);
    model.sizeHandler();
    model.ComboBox_ylsdChange();
    model.ComboBox_sjksChange();
    model.ComboBox_ddlxChange();

    const std::filesystem::path path = currentGroupFilePath();
    // With no group file yet, the record is taken and 1 is returned without touching the history.
    if (!std::filesystem::exists(path)) {
        return 1;
    }
    // The module's own handle is closed before this local one opens the same file.
    closeGroupFile();
    auto groupFile = storage::Database::open(path.string());
    GroupHistory history(groupFile, stationHistory(), services_.stationFolder(), record_.set_gly);
    storage::Transaction transaction(groupFile);
    // The history reads its state before the count is written; the after digest is taken once the
    // write is done.
    history.readBefore();
    const std::string before = readTestedCountText(groupFile);
    writeTestedCount(groupFile, record_.curorder);
    // An unchanged count adds no history entry, though the write and the commit still happen.
    if (before != record_.curorder) {
        history.record(history::kind::testedCountSet,
                       history::DetailJson().text("tested", record_.curorder).text("before", before),
                       history.digestAfter().contentHash);
    }
    history.commit(transaction);
    return 1;
}

float PluginModule::dll_test_getsp() {
    return panel().targetSpeed();
}

float PluginModule::dll_test_start(const std::string& tester) {
    PanelModel& model = panel();
    // The tester is stored before startGroup, whose history entries and deletions name
    // record_.set_gly.
    record_.set_gly = tester;
    model.lockFields();
    try {
        return startGroup(model);
    } catch (...) {
        // A start that fails starts no run: the operator must be able to change the group again.
        model.unlockFields();
        throw;
    }
}

float PluginModule::startGroup(PanelModel& model) {
    const std::filesystem::path path = currentGroupFilePath();
    closeGroupFile();
    if (std::filesystem::exists(path)) {
        groupFile_ = storage::Database::open(path.string());
        // When fewer are tested than planned, the group continues in the existing file, which
        // stays open in groupFile_.
        if (readTestedCount(*groupFile_) < model.integerIn(FieldId::ComboBox_sjks)) {
            // The speed is taken before the outside-change check, so a field that holds no number
            // fails the start before any warning.
            const float speed = model.targetSpeed();
            warnIfChangedOutside(path);
            return speed;
        }
        closeGroupFile();
        // A complete group is deleted only after two yes answers; either no keeps the file.
        if (dialogs().askYesNo(kCompleteGroupText, kCompleteGroupCaption)
            && dialogs().askYesNo(kDeleteGroupText, kDeleteGroupCaption)) {
            // Into the folder of deleted records, with its entry in the history; a file that cannot be
            // moved or recorded stays, the operator is told, and the next start asks again.
            if (const auto failure =
                    deleteGroupFile(services_.stationFolder(), path, record_.set_gly,
                                    std::string(kDeleteGroupReason), isoDate(services_.today()))) {
                dialogs().error(*failure);
            }
        }
        // Returns a speed of 0 with the fields unlocked, whether or not the file was deleted.
        model.unlockFields();
        return 0;
    }

    // Everything that can refuse the start is checked before the file exists.
    const float speed = model.targetSpeed();
    // testSetRows and checkTestSetTexts may throw, and dll_test_start then unlocks the fields.
    const std::vector<TestSetRow> rows = testSetRows(model, record_, services_.today());
    checkTestSetTexts(rows);
    const auto templatePath = groupFileTemplate(services_.stationFolder());
    if (!templatePath) {
        throw GroupFileError("没有模板数据库 db/temp_mdb1.mdb 或 db/temp_mdb2.mdb, 无法建立组记录文件 "
                             + path.string());
    }
    // From here the file exists, so a failure to record it in the history must remove it again.
    groupFile_ = createGroupFile(path, *templatePath, rows);
    try {
        recordGroupCreated(services_.stationFolder(), path, record_.set_gly,
                           history::DetailJson()
                               .text("method", methodNameWithoutSpaces(method_))
                               .text("group", model.text(FieldId::Edit_bh))
                               .text("planned", model.text(FieldId::ComboBox_sjks)));
    } catch (const std::exception& error) {
        // A group file the history does not know is not begun.
        closeGroupFile();
        // A failed removal is ignored; the error below is the one reported.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw GroupFileError("组记录文件 " + path.string()
                             + " 无法记入试验历史记录, 未建立: " + error.what());
    }
    // The grid is rebuilt for the planned count once the new group has begun.
    model.ComboBox_sjksChange();
    return speed;
}

void PluginModule::warnIfChangedOutside(const std::filesystem::path& path) {
    std::optional<history::GroupCheck> changed;
    try {
        changed = groupChangedOutside(services_.stationFolder(), path);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin,
                             "the group file " + path.string() + " cannot be checked: " + error.what());
        return;
    }
    // Said once for each state of the file, not at every specimen of the group.
    if (!changed || changed->contentHash == warnedContent_) {
        return;
    }
    warnedContent_ = changed->contentHash;
    platform::logWarning(platform::LogArea::Plugin, "station history: " + changed->text());
    dialogs().message(changedOutsideMessage(*changed), "记录已在程序之外被修改");
}

std::int32_t PluginModule::dll_test_restore(const std::vector<std::pair<std::string, std::string>>& fields) {
    panel().restoreFields(fields);
    return 1;
}

std::int32_t PluginModule::dll_test_placement(const std::string& curveFile, const std::string& curveTable) {
    PanelModel& model = panel();
    const std::filesystem::path path = currentGroupFilePath();
    const std::string source = curveSource(services_.stationFolder(), curveFile, curveTable);
    // This also closes a file that a running group holds open in groupFile_.
    closeGroupFile();
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return 0;
    }
    auto groupFile = storage::Database::open(path.string());
    const int tested = readTestedCount(groupFile);
    // Returns 1 when groupHoldsCurve finds this source, 2 when every planned specimen is tested,
    // and 0 otherwise or when no file exists.
    if (groupHoldsCurve(groupFile, tested, source)) {
        return 1;
    }
    return tested >= model.integerIn(FieldId::ComboBox_sjks) ? 2 : 0;
}

void PluginModule::dll_test_stop() {
    PanelModel& model = panel();
    // Only methods flagged stopUnlocks reopen the fields; for the others the fields stay locked
    // after a stop.
    if (method_.stopUnlocks) {
        model.unlockFields();
    }
}

} // namespace vamo::plugin
