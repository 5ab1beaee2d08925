/*
 * Carries each specimen the run recorded through the plug-in's start and completion, one job at a
 * time on the plug-in queue, and then either releases the held copy or keeps it with a reason.
 * queueStart and queueCompletion lead to accept and complete. Those either store the specimen
 * directly or, when the plug-in instance that accepted it is gone, use bringBack: it restores the
 * specimen's panel, asks where the specimen stands, then starts and stores it through
 * placeAndStore. Every export that can move the group runs inside watchingGroup, which appends to
 * advances_, and targetFields replays those advances. queueRecovery and queueBringBack send
 * specimens read from files down the same bringBack path.
 */
#include "host/app/core/specimen_hand_over.h"

#include "host/app/core/specimen_chart.h"
#include "platform/log.h"
#include "platform/number_text.h"

#include <exception>
#include <utility>

namespace vamo::host {

namespace {

// The panel field that names the group; its text is compared as it stands, so an advance is
// noticed only when this text changes.
constexpr std::string_view groupField = "Edit_bh";

// Linear search where the first match wins; a field that is absent gives an empty string, which
// watchingGroup and bringBack treat as no known group.
std::string fieldIn(const PanelFields& fields, std::string_view name) {
    for (const auto& [fieldName, text] : fields) {
        if (fieldName == name) {
            return text;
        }
    }
    return {};
}

// Replaces the first field of that name or appends one, so a target panel always carries a group
// field even when the specimen's fields lacked it.
void setField(PanelFields& fields, std::string_view name, std::string text) {
    for (auto& [fieldName, value] : fields) {
        if (fieldName == name) {
            value = std::move(text);
            return;
        }
    }
    fields.emplace_back(std::string(name), std::move(text));
}

// Text that does not parse counts as 0.0, so such a point cannot raise a positive peak.
double numberIn(const std::string& text) {
    return platform::parseFloatingPoint(text).value_or(0.0);
}

} // namespace

// Every enumerator has its text; callers keep a text as the reason only for outcomes other than
// Stored and AlreadyStored.
std::string outcomeText(BringBackOutcome outcome) {
    switch (outcome) {
    case BringBackOutcome::Stored:
        return "已存入试验记录";
    case BringBackOutcome::AlreadyStored:
        return "组记录中已有该试样";
    case BringBackOutcome::NoMethod:
        return "没有加载试验方法";
    case BringBackOutcome::MethodDiffers:
        return "试验方法已更改";
    case BringBackOutcome::CannotRestore:
        return "试验方法无法恢复参数面板";
    case BringBackOutcome::CannotTell:
        return "无法确定试样是否已存入";
    case BringBackOutcome::GroupComplete:
        return "该组试件已全部试验";
    case BringBackOutcome::StartRefused:
        return "试验方法未接受开始";
    case BringBackOutcome::NotStored:
        return "试验方法没有存入试样";
    }
    // Reached only for a value outside the enumerators; it falls back to the NotStored text.
    return "试验方法没有存入试样";
}

// Only binds references to the shared parts; they must outlive this object, since every queued job
// captures this.
SpecimenHandOver::SpecimenHandOver(Parts parts, Events events)
    : plugin_(parts.plugin),
      queue_(parts.queue),
      curve_(parts.curve),
      chart_(parts.chart),
      files_(parts.files),
      held_(parts.held),
      entries_(parts.entries),
      alarms_(parts.alarms),
      events_(std::move(events)) {
}

std::string SpecimenHandOver::panelGroup() const {
    return fieldIn(entries_.pluginFieldValues(), groupField);
}

// Reads the panel's group before and after the call: before "3" and after "4" appends {3, 4}. An
// empty group on either side, or one that did not change, records nothing. The call's result is
// passed through untouched.
template <typename Call>
auto SpecimenHandOver::watchingGroup(Call&& call) {
    const std::string before = panelGroup();
    auto result = call();
    const std::string after = panelGroup();
    if (!before.empty() && !after.empty() && before != after) {
        platform::logInfo(platform::LogArea::Run, "the group advanced from " + before + " to " + after);
        advances_.push_back({before, after});
    }
    return result;
}

// Ending the whole group is watched like endOne, so a specimen still held when the group moves on
// follows it through targetFields.
bool SpecimenHandOver::endGroup(int uploadFlag) {
    return watchingGroup([&] { return plugin_.endAll(uploadFlag); });
}

// Starts from the group the specimen's own fields named and follows only the advances seen after
// it began, chaining them. With fields naming 3 and later advances {3→4} and {4→5}, the target is
// 5. An advance from any other group is passed over.
PanelFields SpecimenHandOver::targetFields(const RecordedSpecimen& specimen) const {
    PanelFields fields = specimen.fields;
    std::string group = fieldIn(fields, groupField);
    for (std::size_t i = specimen.groupAdvancesBefore; i < advances_.size(); ++i) {
        if (advances_[i].from == group) {
            group = advances_[i].to;
        }
    }
    setField(fields, groupField, std::move(group));
    return fields;
}

void SpecimenHandOver::queueStart(int id) {
    // The job runs later, so the specimen is looked up by id at that point; it is skipped if it
    // was released, already accepted (acceptedBy 0 or more) or already refused.
    queue_.submit([this, id] {
        if (RecordedSpecimen* specimen = held_.find(id);
            specimen != nullptr && specimen->acceptedBy < 0 && specimen->notStoredReason.empty()) {
            accept(*specimen);
        }
    });
}

void SpecimenHandOver::queueCompletion(int id) {
    queue_.submit([this, id] { complete(id); });
}

bool SpecimenHandOver::accept(RecordedSpecimen& specimen) {
    const int id = specimen.id;
    // Looks the specimen up again because plug-in calls may have invalidated the reference,
    // persists the reason through saveState, and always returns false.
    const auto refuse = [&](std::string reason) {
        if (RecordedSpecimen* still = held_.find(id)) {
            still->notStoredReason = std::move(reason);
            held_.saveState(*still);
        }
        return false;
    };
    if (!plugin_.loaded()) {
        plugin_.reportUnavailable();
        return refuse(outcomeText(BringBackOutcome::NoMethod));
    }
    // A specimen is started only on the plug-in library it was recorded with.
    if (plugin_.libraryName() != specimen.library) {
        return refuse(outcomeText(BringBackOutcome::MethodDiffers));
    }
    std::optional<float> answer;
    try {
        answer = plugin_.start(specimen.tester);
    } catch (const std::exception& error) {
        alarms_.showError(error.what());
        return refuse(error.what());
    }
    // The start may have shown boxes, and the timers ran meanwhile: look the specimen up again.
    RecordedSpecimen* still = held_.find(id);
    if (still == nullptr) {
        return false;
    }
    // No answer, or one that rounds to 0.000, counts as a refusal; otherwise the rounded answer
    // goes to the run control as the speed target.
    if (!answer || toThreeDecimals(*answer) == 0.0f) {
        return refuse(outcomeText(BringBackOutcome::StartRefused));
    }
    // The generation stamp is what lets complete tell later whether this same instance is still
    // loaded; the fields are captured now because they name the group the specimen started in.
    still->acceptedBy = plugin_.generation();
    still->fields = entries_.pluginFieldValues();
    held_.saveState(*still);
    events_.accepted(toThreeDecimals(*answer));
    return true;
}

void SpecimenHandOver::complete(int id) {
    RecordedSpecimen* specimen = held_.find(id);
    if (specimen == nullptr) {
        return;
    }
    // Starts as NotStored, so a specimen refused earlier, or one whose accept fails now, ends up
    // kept.
    BringBackOutcome outcome = BringBackOutcome::NotStored;
    if (!specimen->notStoredReason.empty()) {
        // refused or unreachable before: kept below
    } else if (!plugin_.loaded()) {
        plugin_.reportUnavailable();
        outcome = BringBackOutcome::NoMethod;
    } else if (specimen->acceptedBy == plugin_.generation()) {
        outcome = store(*specimen, true, false);
    } else if (specimen->acceptedBy < 0) {
        // Never accepted: try on the panel as it is now, and store only if that succeeds; on
        // refusal accept has already recorded the reason.
        if (accept(*specimen)) {
            if (RecordedSpecimen* accepted = held_.find(id)) {
                outcome = store(*accepted, true, false);
            }
        }
    } else {
        // Accepted by an instance of the plug-in since unloaded (打印报告, 结束一组, the method chosen
        // again): started again in its group on the one loaded now.
        outcome = bringBack(*specimen, true);
    }
    // Looked up again, since the plug-in calls may have let the specimen leave the held set.
    specimen = held_.find(id);
    if (specimen == nullptr) {
        return;
    }
    if (outcome == BringBackOutcome::Stored || outcome == BringBackOutcome::AlreadyStored) {
        held_.release(id);
        return;
    }
    // The first reason recorded wins; the outcome's text is used only when nothing earlier set
    // one.
    if (specimen->notStoredReason.empty()) {
        specimen->notStoredReason = outcomeText(outcome);
    }
    held_.keep(id);
}

BringBackOutcome SpecimenHandOver::store(RecordedSpecimen& specimen, bool inRun, bool curveWritten) {
    // curveWritten is true only from placeAndStore, which has already written the curve before
    // asking for placement.
    if (!curveWritten) {
        try {
            curve_.write(specimen.points, specimen.curveDigest);
        } catch (const std::exception& error) {
            // Without its curve the plug-in would store half a specimen: it is kept whole instead.
            alarms_.showError(error.what());
            specimen.notStoredReason = error.what();
            return BringBackOutcome::NotStored;
        }
    }
    // Images are rendered once; a specimen that already has a bitmap keeps its images.
    if (specimen.images.bitmap.empty()) {
        renderImages(specimen);
    }
    // The images serve the upload program; a folder that cannot take them must not cost the specimen.
    // The error is shown when it first occurs, not after every specimen.
    try {
        files_.writeChartImages(specimen.images);
        // A success clears the remembered error, so the same failure occurring later is shown
        // again.
        imageError_.clear();
    } catch (const std::exception& error) {
        if (imageError_ != error.what()) {
            imageError_ = error.what();
            alarms_.showError(imageError_);
        }
    }
    // endOne may move the panel on to the next group, so it is watched.
    const auto result =
        watchingGroup([&] { return plugin_.endOne(specimen.uploadFlag, specimen.peakForce); });
    // The reason is set here so that complete does not replace it with the NotStored text.
    if (!result) {
        specimen.notStoredReason = "试验方法无法完成试样";
        return BringBackOutcome::NotStored;
    }
    // Only an explicit "not stored" answer gives NotStored; a plug-in that cannot tell (empty
    // optional) is taken as having stored it.
    if (const auto stored = plugin_.specimenStored(); stored && !*stored) {
        return BringBackOutcome::NotStored;
    }
    if (inRun) {
        events_.stored(*result);
    }
    return BringBackOutcome::Stored;
}

void SpecimenHandOver::renderImages(RecordedSpecimen& specimen) {
    // The chart is the run's: it draws another specimen only while none is being recorded.
    if (events_.recording()) {
        return;
    }
    drawSpecimen(chart_, specimen, events_.forceText(specimen.peakForce), false);
    try {
        specimen.images = chart_.renderImages();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Run, error.what());
    }
}

BringBackOutcome SpecimenHandOver::bringBack(RecordedSpecimen& specimen, bool inRun) {
    if (!plugin_.loaded()) {
        return BringBackOutcome::NoMethod;
    }
    if (plugin_.libraryName() != specimen.library) {
        return BringBackOutcome::MethodDiffers;
    }
    // The operator's panel is saved before the specimen's panel is restored over it.
    const PanelFields operatorPanel = entries_.pluginFieldValues();
    const PanelFields target = targetFields(specimen);
    // When the panel cannot be restored, nothing was changed and nothing needs putting back.
    if (!plugin_.restorePanel(target)) {
        return BringBackOutcome::CannotRestore;
    }
    const BringBackOutcome outcome = placeAndStore(specimen, inRun);
    // The operator's panel comes back, unless it showed the specimen's group: that one goes on as the
    // plug-in left it (moved on to the next group when this specimen completed it).
    if (fieldIn(operatorPanel, groupField) != fieldIn(target, groupField) && plugin_.loaded()
        && plugin_.libraryName() == specimen.library) {
        plugin_.restorePanel(operatorPanel);
    }
    return outcome;
}

BringBackOutcome SpecimenHandOver::placeAndStore(RecordedSpecimen& specimen, bool inRun) {
    try {
        // A curve failure here gives CannotTell rather than NotStored, because the placement was
        // never asked.
        curve_.write(specimen.points, specimen.curveDigest);
    } catch (const std::exception& error) {
        alarms_.showError(error.what());
        specimen.notStoredReason = error.what();
        return BringBackOutcome::CannotTell;
    }
    const auto placement = plugin_.placement();
    if (!placement) {
        return BringBackOutcome::CannotTell;
    }
    // Held means its group already holds it, as after a run that ended once it was stored.
    if (*placement == Placement::Held) {
        return BringBackOutcome::AlreadyStored;
    }
    if (*placement == Placement::Complete) {
        return BringBackOutcome::GroupComplete;
    }
    // A throw from start is not caught here; queueBringBack turns one into CannotTell.
    const auto answer = plugin_.start(specimen.tester);
    if (!answer || toThreeDecimals(*answer) == 0.0f) {
        return BringBackOutcome::StartRefused;
    }
    // Updated in memory only; store then runs with curveWritten true, so the curve is not written
    // twice.
    specimen.acceptedBy = plugin_.generation();
    specimen.fields = entries_.pluginFieldValues();
    if (inRun) {
        events_.accepted(toThreeDecimals(*answer));
    }
    return store(specimen, inRun, true);
}

void SpecimenHandOver::queueRecovery(std::function<void(const RecoveryReport&)> done) {
    std::vector<std::filesystem::path> unreadable;
    std::vector<RecordedSpecimen> pending = files_.pendingSpecimens(unreadable);
    RecoveryReport report;
    report.unreadable = static_cast<int>(unreadable.size());
    // With nothing pending, done runs immediately, without a queue job.
    if (pending.empty()) {
        done(report);
        return;
    }
    queue_.submit([this, pending = std::move(pending), report, done = std::move(done)]() mutable {
        // The bound library is remembered so it can be bound again after specimens of other
        // methods had theirs loaded.
        const std::string bound = plugin_.libraryName();
        for (auto& earlier : pending) {
            // Advances made before adoption are ignored: the group saved in the file is followed
            // only through advances that happen from here on.
            earlier.groupAdvancesBefore = advances_.size();
            RecordedSpecimen& specimen = held_.adopt(std::move(earlier));
            const int id = specimen.id;
            BringBackOutcome outcome = BringBackOutcome::NotStored;
            // A specimen still loading is never brought back. Its peak is recomputed from the
            // points: with forces "1.2", "3.4" and "2.0" and a peak of 0, the peak becomes 3.4 at
            // that point's time.
            if (specimen.stage == SpecimenStage::Loading) {
                // The run ended while it loaded: its peak is the largest force recorded.
                for (const auto& point : specimen.points) {
                    if (const auto force = static_cast<float>(numberIn(point.force));
                        force > specimen.peakForce) {
                        specimen.peakForce = force;
                        specimen.peakTimeMs = static_cast<float>(point.elapsedMs);
                    }
                }
                specimen.notStoredReason = "程序结束时试样正在加载";
            } else if (!specimen.notStoredReason.empty()) {
                // refused before the run ended: kept below
            } else if (plugin_.libraryName() != specimen.library && !plugin_.bindLibrary(specimen.library)) {
                specimen.notStoredReason = "试验方法无法加载";
            } else {
                outcome = bringBack(specimen, false);
            }
            RecordedSpecimen* still = held_.find(id);
            if (still == nullptr) {
                continue;
            }
            if (outcome == BringBackOutcome::Stored || outcome == BringBackOutcome::AlreadyStored) {
                held_.release(id);
                ++report.stored;
                continue;
            }
            if (still->notStoredReason.empty()) {
                still->notStoredReason = outcomeText(outcome);
            }
            held_.keep(id);
            ++report.kept;
        }
        // Binds the original library again only if one was bound at the start and another is bound
        // now.
        if (!bound.empty() && plugin_.libraryName() != bound) {
            plugin_.bindLibrary(bound);
        }
        done(report);
    });
}

void SpecimenHandOver::queueBringBack(RecordedSpecimen specimen, std::function<void(BringBackOutcome)> done) {
    queue_.submit([this, specimen = std::move(specimen), done = std::move(done)]() mutable {
        // Only advances from this point on move its group.
        specimen.groupAdvancesBefore = advances_.size();
        // Overwritten by bringBack's result, or by CannotTell when bringBack throws.
        BringBackOutcome outcome = BringBackOutcome::NoMethod;
        try {
            outcome = bringBack(specimen, false);
        } catch (const std::exception& error) {
            alarms_.showError(error.what());
            outcome = BringBackOutcome::CannotTell;
        }
        done(outcome);
    });
}

} // namespace vamo::host
