#pragma once

#include "host/app/core/held_specimens.h"
#include "host/app/core/plugin_queue.h"
#include "host/app/core/run_interfaces.h"

#include <functional>
#include <string>
#include <vector>

namespace vamo::host {

// The answer to bringing a specimen back into its group.
enum class BringBackOutcome {
    Stored, // the plug-in stored it
    AlreadyStored, // its group already held it (a run that ended after storing it)
    NoMethod, // no plug-in is bound
    MethodDiffers, // the bound plug-in is not its method's
    CannotRestore, // the plug-in cannot take a panel back
    CannotTell, // the plug-in cannot tell where it stands, or its curve could not be written
    GroupComplete, // its group holds all its specimens
    StartRefused, // the plug-in refused to start it
    NotStored, // the plug-in's completion did not store it
};

// The operator's words for an outcome (kept as the specimen's reason).
std::string outcomeText(BringBackOutcome outcome);

// What start-up found of an earlier run's held specimens.
struct RecoveryReport {
    int stored = 0; // stored into their groups now, or found there already
    int kept = 0; // kept in output/unassigned/
    int unreadable = 0; // journals that could not be read (moved to output/unassigned/)
};

// What the plug-in does for the specimens the run recorded, one job at a time through the plug-in
// queue and never inside a timer step: its start for a specimen that began loading by itself, its
// completion with the specimen's own curve and peak after the break, and bringing back into its group a
// specimen recorded earlier (after the plug-in was bound again, one an earlier run held, or a kept one).
//
// A specimen goes to the group the operator chose for it: the one the panel showed when it began
// loading, or the next one when that group was advanced ("组号+1") after it began.
class SpecimenHandOver {
public:
    struct Parts {
        RunPlugin& plugin;
        PluginQueue& queue;
        CurveStore& curve;
        RunChart& chart;
        SpecimenFiles& files;
        HeldSpecimens& held;
        OperatorEntries& entries;
        RunAlarms& alarms;
    };
    // What the run control learns from the plug-in's answers.
    struct Events {
        std::function<void(float speedTarget)> accepted;
        std::function<void(int endOneResult)> stored;
        // Whether a specimen is being recorded now (then the chart is not free to draw another).
        std::function<bool()> recording;
        std::function<std::string(float)> forceText;
    };

    SpecimenHandOver(Parts parts, Events events);

    // The plug-in's start for a specimen that began loading without one.
    void queueStart(int id);
    // The plug-in's completion of a broken specimen; kept when no plug-in stores it.
    void queueCompletion(int id);
    // The specimens an earlier run left in their journals: brought back into their groups (their
    // method's plug-in bound for it, and the bound one again afterwards), or kept.
    void queueRecovery(std::function<void(const RecoveryReport&)> done);
    // A kept specimen, into the group its fields name (the bound plug-in must be its method's).
    void queueBringBack(RecordedSpecimen specimen, std::function<void(BringBackOutcome)> done);

    // The group advances seen so far (a new specimen remembers the count).
    std::size_t groupAdvances() const { return advances_.size(); }
    // dll_test_endall, watching whether it advanced the group.
    bool endGroup(int uploadFlag);

private:
    struct GroupAdvance {
        std::string from;
        std::string to;
    };

    // Accepts the specimen on the panel as it is; false (the reason kept with it) when refused.
    bool accept(RecordedSpecimen& specimen);
    void complete(int id);
    // Through the plug-in's own start and completion, into the group its fields (moved on by later
    // advances) name; the operator's panel is put back afterwards unless it showed that group. inRun:
    // the specimen belongs to the running test (its answers reach the run control).
    BringBackOutcome bringBack(RecordedSpecimen& specimen, bool inRun);
    // With the specimen's panel shown: where it stands, then its start and completion.
    BringBackOutcome placeAndStore(RecordedSpecimen& specimen, bool inRun);
    // dll_test_endone for a specimen the plug-in accepted; its curve (unless written already) and its
    // chart images are written first.
    BringBackOutcome store(RecordedSpecimen& specimen, bool inRun, bool curveWritten);
    std::string panelGroup() const;
    // Runs an export that may advance the group and notes the advance.
    template <typename Call>
    auto watchingGroup(Call&& call);
    PanelFields targetFields(const RecordedSpecimen& specimen) const;
    void renderImages(RecordedSpecimen& specimen);

    RunPlugin& plugin_;
    PluginQueue& queue_;
    CurveStore& curve_;
    RunChart& chart_;
    SpecimenFiles& files_;
    HeldSpecimens& held_;
    OperatorEntries& entries_;
    RunAlarms& alarms_;
    Events events_;
    std::vector<GroupAdvance> advances_;
    std::string imageError_;
};

} // namespace vamo::host
