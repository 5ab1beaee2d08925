/*
 * Tests RunControl through RunFixture's fakes: a force is set, ticks poll the line, and one-second
 * steps complete specimens and write journals. Each tick compares force with the thresholds and
 * moves the run between Idle, Armed, Loading, Unloading and Finished. The next second hands a
 * finished specimen to the plug-in to start and complete. Work for the plug-in waits in its queue
 * while one of its boxes is open and runs later in order. A specimen the plug-in does not store is
 * kept as a separate file with a reason, and journals let held specimens come back after a
 * restart.
 */
#include "run_fakes.h"

#include <gtest/gtest.h>

namespace vamo::host::testing {
namespace {

// Indices in the status panel: 1 holds the system state text, and 2 holds the countdown, run or
// stop text.
constexpr int statusSystem = 1;
constexpr int statusRun = 2;

TEST(RunControl, ForceRisingAndFallingWalksTheStatesAndCompletesOnceInTheNextSecond) {
    RunFixture f;
    // Starting arms the run: the flag is set, 开始 is disabled and the status shows 加载.
    ASSERT_TRUE(f.run.start(f.clock));
    EXPECT_EQ(f.run.runState(), RunState::Armed);
    EXPECT_EQ(f.run.runFlag(), true);
    EXPECT_FALSE(f.buttons.start);
    EXPECT_EQ(f.status.status[statusSystem], " 系统状态：加载");

    std::vector<RunState> states;
    // The start threshold is 5 kN. 0 keeps the run armed and 20 starts loading. 4 is at or below
    // the threshold but above its half, 2.5, so the run unloads. 2 is below half, so the run
    // finishes.
    for (float kN : {0.0f, 20.0f, 4.0f, 2.0f}) {
        f.force(kN);
        f.tick();
        states.push_back(f.run.runState());
    }
    EXPECT_EQ(states, (std::vector<RunState>{RunState::Armed, RunState::Loading, RunState::Unloading,
                                             RunState::Finished}));
    EXPECT_EQ(f.run.runFlag(), false);
    // A tick never completes a specimen; completion waits for the next one-second step.
    EXPECT_EQ(f.plugin.endOnes, 0);

    // The first second completes the specimen once and returns to Idle; a further second calls
    // nothing more.
    EXPECT_TRUE(f.second());
    EXPECT_EQ(f.plugin.endOnes, 1);
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    f.second();
    EXPECT_EQ(f.plugin.endOnes, 1);
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f}));
    // The peak is marked on the chart with two decimals. One image and one file are written, and
    // the curve database is written once.
    EXPECT_EQ(f.chart.marks, (std::vector<std::string>{"最大力 20.00kN"}));
    EXPECT_EQ(f.chart.images, 1);
    EXPECT_EQ(f.files.written.size(), 1u);
    EXPECT_EQ(f.curve.prepares, 1) << "the curve database is written at the completion";
    EXPECT_EQ(f.curve.points.size(), 1u);
    EXPECT_TRUE(f.files.kept.empty());
    EXPECT_TRUE(f.buttons.start);
}

TEST(RunControl, TheCurveIsHandedOverWithTheDigestOfItsPointsTakenAsTheyWereRecorded) {
    RunFixture f;
    f.run.start(f.clock);
    for (float kN : {20.0f, 35.5f, 50.25f, 12.0f, 2.0f}) {
        f.force(kN);
        f.tick();
    }
    f.second();
    // The digest is computed again from the points the curve database received, in their order. It
    // must equal the one handed over with the curve, together with the count of 4.
    ASSERT_EQ(f.curve.points.size(), 4u);
    history::CurveDigest expected;
    for (const auto& point : f.curve.points) {
        expected.addPoint(point.force, point.elapsedMs, point.speed);
    }
    EXPECT_EQ(f.curve.digestPoints, 4);
    EXPECT_EQ(f.curve.digest, expected.hex());
}

TEST(RunControl, ForceFallingBelowHalfTheStartThresholdEndsLoadingWithinOneTick) {
    RunFixture f;
    f.run.start(f.clock);
    f.force(20);
    f.tick();
    // 2 kN is below 2.5, half the start threshold, so loading ends in Finished without passing
    // through Unloading.
    f.force(2);
    f.tick();
    EXPECT_EQ(f.run.runState(), RunState::Finished);
}

TEST(RunControl, TransitionsOfTheRunState) {
    // States are compared by value: 1 Armed, 2 Loading, 3 Unloading and 11 Finished.
    struct Case {
        const char* event;
        int from;
        float force;
        int to;
    };
    // Each case starts a run, drives it to `from`, then one tick with `force` (states by their values).
    const std::vector<Case> cases{
        {"armed, force above start threshold", 1, 6.0f, 2},
        {"armed, force below it", 1, 4.0f, 1},
        {"loading, force at the start threshold", 2, 5.0f, 3},
        {"loading, force below half of it", 2, 2.0f, 11},
        {"unloading, force above it again", 3, 6.0f, 3},
        {"unloading, force at half of it", 3, 2.5f, 3},
        {"unloading, force below half of it", 3, 2.4f, 11},
    };
    for (const auto& c : cases) {
        RunFixture f;
        f.run.start(f.clock);
        // One 20 kN tick reaches Loading. One more tick at 4 kN, at or below 5 but above 2.5,
        // reaches Unloading.
        if (c.from >= 2) {
            f.force(20);
            f.tick();
        }
        if (c.from == 3) {
            f.force(4);
            f.tick();
        }
        // Confirms that the setup reached `from` before the tick under test.
        ASSERT_EQ(static_cast<int>(f.run.runState()), c.from) << c.event;
        f.force(c.force);
        f.tick();
        EXPECT_EQ(static_cast<int>(f.run.runState()), c.to) << c.event;
    }
}

TEST(RunControl, StopMenuAndRefusedStartReturnToIdle) {
    RunFixture f;
    f.run.start(f.clock);
    f.force(20);
    f.tick();
    f.run.stop();
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    EXPECT_EQ(f.run.runFlag(), false);
    // Stopping clears the live peak.
    EXPECT_EQ(f.live.values().peakForce, 0.0f);
    EXPECT_EQ(f.plugin.stops, 1);
    EXPECT_EQ(f.status.status[statusRun], " 停止:----");
    // 开始 is enabled again after a delay rather than at once, so the test sets it itself below.
    EXPECT_EQ(f.buttons.delayedEnables, 1);
    // The specimen was loaded when 停止 came: it is kept, not lost, and the notice says it was stopped.
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].peakForce, 20.0f);
    EXPECT_EQ(f.files.kept[0].notStoredReason, "试验停止");
    EXPECT_TRUE(f.files.kept[0].stopped);
    EXPECT_EQ(f.plugin.endOnes, 0);
    ASSERT_EQ(f.status.notices.size(), 1u);
    EXPECT_NE(f.status.notices[0].find("已停止"), std::string::npos) << f.status.notices[0];
    EXPECT_EQ(f.status.notices[0].find("未存入试验记录("), std::string::npos) << "not a failure to store";

    f.buttons.start = true; // enabled again after the hold
    f.run.start(f.clock);
    // abandonRun takes an armed run back to Idle.
    f.run.abandonRun();
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    EXPECT_EQ(f.run.runFlag(), false);

    // A start answer of 0 is the plug-in refusing. start returns false, the run stays Idle and 开始
    // stays enabled.
    f.plugin.startAnswer = 0.0f;
    EXPECT_FALSE(f.run.start(f.clock));
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    EXPECT_TRUE(f.buttons.start);
    EXPECT_EQ(f.files.kept.size(), 1u) << "an armed run without force adds nothing to keep";
}

TEST(RunControl, ArmedRunWithoutForceIsAbandonedAfterTheWaitTime) {
    RunFixture f;
    f.run.start(f.clock);
    // The default wait is 100 seconds: after second s the countdown shows 100-s. At the 100th
    // second the run is abandoned and second() returns false.
    for (int second = 1; second < 100; ++second) {
        ASSERT_TRUE(f.second());
        ASSERT_EQ(f.status.status[statusRun], " 等待时间:" + std::to_string(100 - second) + "秒");
    }
    EXPECT_EQ(f.run.runState(), RunState::Armed);
    EXPECT_FALSE(f.second()) << "the timer stays stopped until the next start";
    EXPECT_EQ(f.status.status[statusRun], " 停止:----");
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    EXPECT_EQ(f.run.runFlag(), false);
    EXPECT_FALSE(f.buttons.start) << "开始 stays disabled until 停止";
}

// A specimen: force rises past the start threshold and falls back; the next second completes it.
void loadAndBreak(RunFixture& f) {
    // 20 kN passes the threshold of 5, and the following 0 is below half of it, so the run is
    // Finished after these two ticks.
    f.force(20);
    f.tick();
    f.force(0);
    f.tick();
}

TEST(RunControl, AnAutomaticStartAfterAnAbandonedWaitRunsTheOneSecondTimerAgain) {
    RunFixture f;
    // Shortens the wait to 3 seconds, then steps seconds until the timer stops.
    f.settings.runWaitSeconds = 3;
    f.run.start(f.clock);
    f.ticksOf(15);
    while (f.second()) {
    }
    ASSERT_EQ(f.status.status[statusRun], " 停止:----");
    f.run.stop();
    f.buttons.start = true; // 停止 enables 开始 again after its 330 ms
    // No run is armed, but the rising force starts the plug-in by itself. The one-second timer
    // must run again so that this specimen completes.
    loadAndBreak(f);
    ASSERT_EQ(f.plugin.starts, 2) << "the next specimen started by itself";
    ASSERT_EQ(f.run.runState(), RunState::Finished);
    EXPECT_TRUE(f.second());
    EXPECT_EQ(f.plugin.endOnes, 1) << "the specimen is completed, not left at state 11";
    EXPECT_EQ(f.run.runState(), RunState::Idle);
    EXPECT_TRUE(f.buttons.start);
}

// The "组号+1" box of the last specimen's completion is open (the plug-in busy) while the next specimen
// loads and breaks: the host records it, and the plug-in's start and completion for it follow in order
// once the box is answered, before or after the break.
TEST(RunControl, ASpecimenLoadedUnderAnOpenCompletionBoxIsStoredWhenTheBoxIsAnswered) {
    for (const bool answeredBeforeTheBreak : {true, false}) {
        SCOPED_TRACE(answeredBeforeTheBreak ? "answered before the break" : "answered after the break");
        RunFixture f;
        f.run.start(f.clock);
        loadAndBreak(f);
        // The hook runs inside the plug-in's completion of the first specimen, that is, while its
        // box is open.
        f.plugin.whileEndOneRuns = [&] {
            f.force(35);
            f.ticksOf(3);
            // The host still records the second specimen as Loading, but the plug-in's start for
            // it waits.
            EXPECT_EQ(f.plugin.starts, 1) << "nothing enters the plug-in under its own box";
            EXPECT_EQ(f.run.runState(), RunState::Loading);
            if (!answeredBeforeTheBreak) {
                f.force(0);
                f.tick();
                EXPECT_TRUE(f.second());
                EXPECT_EQ(f.run.runState(), RunState::Idle);
                // Breaking before the answer takes the host to Idle, with that specimen's start
                // and completion both waiting in the queue.
                EXPECT_EQ(f.queue.waiting(), 2u) << "its start and its completion wait";
            }
        };
        f.second(); // the box is answered when the hook returns; what waited runs from the event loop
        EXPECT_EQ(f.plugin.starts, 2);
        // Answered before the break: the waiting start has run, so the specimen breaks and
        // completes in the normal way.
        if (answeredBeforeTheBreak) {
            EXPECT_EQ(f.plugin.endOnes, 1);
            f.force(0);
            f.tick();
            f.second();
        }
        // Peaks of 20 and 35 are stored. The second curve has 3 points from its three 35 kN ticks,
        // and nothing is kept, held or refused.
        EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f, 35.0f}));
        EXPECT_EQ(f.curve.points.size(), 3u) << "the second specimen's own curve went to the curve database";
        EXPECT_EQ(f.files.written.back().jpeg, "jpeg 2") << "with its own chart";
        EXPECT_TRUE(f.files.kept.empty());
        EXPECT_EQ(f.plugin.holds, 0);
        EXPECT_EQ(f.run.heldSpecimens(), 0u);
        EXPECT_EQ(f.refusedTicks, 0);
    }
}

// The plug-in's start shows a box (its question, an error, "组号已经存在…"): the box is opened from the
// event loop, never inside the tick, so the ticks go on under it and record the whole loading.
TEST(RunControl, PointsKeepArrivingWhileABoxOpenedFromTheStartIsOpen) {
    RunFixture f;
    f.plugin.startAnswer = 0.0f; // answered No after a while
    // The hook stands in for the event loop running ticks and a second while the start's box is
    // open.
    f.plugin.whileStartRuns = [&] {
        for (const float kN : {30.0f, 60.0f, 90.0f, 120.0f, 60.0f}) {
            f.force(kN);
            f.tick();
        }
        f.force(0);
        f.tick();
        f.second();
    };
    // With no run armed, 10 kN starts the plug-in automatically.
    f.force(10);
    f.tick();
    // Zero refused ticks shows that the start ran after the tick returned, not on its stack.
    EXPECT_EQ(f.refusedTicks, 0) << "the start ran inside a tick";
    ASSERT_EQ(f.files.kept.size(), 1u);
    // 7 ticks (10, 30, 60, 90, 120, 60, 0) give 7 polls. The 6 loading points are kept, peak 120,
    // because the start was answered No.
    EXPECT_EQ(f.files.kept[0].points.size(), 6u) << "the whole loading";
    EXPECT_EQ(f.files.kept[0].peakForce, 120.0f) << "its real peak";
    EXPECT_EQ(f.line.pollTypes.size(), 7u) << "polled all the while";
}

// Two specimens break while the "组号+1" box of a complete group is open: both go to the next group,
// each with its own peak, in the order they broke.
TEST(RunControl, TwoSpecimensBrokenUnderTheGroupBoxGoToTheNextGroupWithTheirOwnPeaks) {
    RunFixture f;
    // With a group size of 1, every completion fills its group and opens the 组号+1 box.
    f.plugin.groupSize = 1;
    f.run.start(f.clock);
    loadAndBreak(f);
    f.plugin.whileEndOneRuns = [&] {
        for (const float peak : {35.0f, 45.0f}) {
            f.force(peak);
            f.ticksOf(2);
            f.force(0);
            f.tick();
            f.second();
        }
        EXPECT_EQ(f.run.heldSpecimens(), 3u) << "the one being stored and the two broken under its box";
    };
    f.second();
    // Each 组号+1 answer appends "+1" to the group number, so three groups hold one specimen each.
    ASSERT_EQ(f.plugin.groups.size(), 3u);
    EXPECT_EQ(f.plugin.groups["C30-001"].size(), 1u);
    ASSERT_EQ(f.plugin.groups["C30-001+1"].size(), 1u) << "the next group";
    EXPECT_EQ(f.plugin.groups["C30-001+1"][0].peak, 35.0f);
    ASSERT_EQ(f.plugin.groups["C30-001+1+1"].size(), 1u);
    EXPECT_EQ(f.plugin.groups["C30-001+1+1"][0].peak, 45.0f);
    EXPECT_TRUE(f.files.kept.empty());
}

// The peak of a specimen is fixed when it breaks: a controller's peak frame (of the next loading)
// before the one-second step does not become its peak.
TEST(RunControl, ASpecimensPeakIsFixedWhenItBreaks) {
    RunFixture f;
    f.run.start(f.clock);
    loadAndBreak(f);
    // A peak frame that arrives after the break, before the one-second step, must leave the stored
    // peak at 20.
    f.live.applyFrame({controller::FrameType::PeakForce, 8000});
    f.second();
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f}));
}

// 结束一组 moves the panel on to the next group: a specimen the ended group's plug-in accepted before
// goes to the next group with the operator's answer, and so do the ones after it.
TEST(RunControl, AfterEndingAGroupTheSpecimensGoToTheNextGroup) {
    for (const bool acceptedBeforeTheEnd : {false, true}) {
        SCOPED_TRACE(acceptedBeforeTheEnd ? "one loading while the group is ended" : "the next two");
        RunFixture f;
        f.plugin.groupSize = 3;
        f.run.start(f.clock);
        loadAndBreak(f);
        f.second();
        if (acceptedBeforeTheEnd) {
            f.force(30);
            f.tick(); // accepted in C30-001, then the group is ended while it loads
        }
        // Ending the group moves the panel on to C30-001+1.
        f.run.endGroup();
        EXPECT_EQ(f.plugin.group(), "C30-001+1");
        if (acceptedBeforeTheEnd) {
            f.force(0);
            f.tick();
            f.second();
        }
        // The next group must receive two specimens in all. The one loading during the end counts
        // as the first of them.
        for (int specimen = acceptedBeforeTheEnd ? 1 : 0; specimen < 2; ++specimen) {
            loadAndBreak(f);
            f.second();
        }
        EXPECT_EQ(f.plugin.groups["C30-001"].size(), 1u) << "the ended group keeps one";
        EXPECT_EQ(f.plugin.groups["C30-001+1"].size(), 2u) << "the next group holds two";
        EXPECT_TRUE(f.files.kept.empty());
    }
}

// 停止 while loading keeps the specimen once; the loading that goes on is not recorded again as a new
// specimen, and the next one after the force has fallen is.
TEST(RunControl, StopWhileLoadingKeepsTheSpecimenOnceAndArmsNoAutomaticStartUntilTheForceFalls) {
    RunFixture f;
    // With no run armed, 50 kN starts a specimen automatically, and 停止 comes while it loads.
    f.force(50);
    f.ticksOf(3);
    f.run.stop();
    f.buttons.start = true; // after its 330 ms
    // The rise to 100 continues the same loading and is not a new specimen. Falling to 3 kN, below
    // the threshold of 5, lets the next rise start one.
    for (const float kN : {60.0f, 80.0f, 100.0f, 3.0f}) {
        f.force(kN);
        f.tick();
    }
    f.second();
    EXPECT_EQ(f.plugin.starts, 1);
    EXPECT_EQ(f.plugin.endOnes, 0);
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].peakForce, 50.0f);
    loadAndBreak(f);
    f.second();
    EXPECT_EQ(f.plugin.endOnes, 1) << "the next specimen starts by itself";
}

TEST(RunControl, StopAfterTheBreakStoresTheBrokenSpecimen) {
    RunFixture f;
    f.run.start(f.clock);
    loadAndBreak(f);
    ASSERT_EQ(f.run.runState(), RunState::Finished);
    f.run.stop();
    // After the break, the specimen's completion still runs from the posted jobs, so it is stored
    // rather than kept.
    f.runPosted();
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f}));
    EXPECT_TRUE(f.files.kept.empty());
    EXPECT_EQ(f.run.heldSpecimens(), 0u);
}

// At start-up the journals of the last run come back: a broken specimen goes into its group (with its
// method's plug-in bound for it), one its group holds already is not stored twice, one that was loading
// is kept, and the station shows what it showed before.
TEST(RunControl, TheSpecimensOfARunThatEndedAreBroughtBackOnce) {
    RunFixture f;
    f.plugin.groupSize = 3;
    f.plugin.panel = {{"Edit_bh", "20261213-001"}};
    const std::vector<CurvePoint> storedCurve{{"10.00", 2000, "1.00"}, {"31.00", 2200, "1.00"}};
    // G-7 already holds a specimen with peak 31 and the same curve as the first pending specimen,
    // so that one is counted as stored without being stored again.
    f.plugin.groups["G-7"].push_back({31.0f, storedCurve});
    const auto earlier = [](std::string library, std::string group, SpecimenStage stage, float peak,
                            std::vector<CurvePoint> curve) {
        RecordedSpecimen specimen;
        specimen.library = std::move(library);
        specimen.fields = {{"Edit_bh", std::move(group)}};
        specimen.stage = stage;
        // Only broken specimens carry a peak. A loading one gets 0, and its peak is taken later
        // from its curve: 44, the larger of 12 and 44.
        specimen.peakForce = stage == SpecimenStage::Broken ? peak : 0.0f;
        specimen.points = std::move(curve);
        specimen.journal = "db/pending/earlier.mdb";
        specimen.journaled = true;
        return specimen;
    };
    f.files.pending = {
        earlier("conccomp", "G-7", SpecimenStage::Broken, 31.0f, storedCurve),
        earlier("conccomp", "G-7", SpecimenStage::Broken, 33.0f, {{"33.00", 2000, "1.00"}}),
        earlier("mortcomp", "M-1", SpecimenStage::Broken, 60.0f, {{"60.00", 2000, "1.00"}}),
        earlier("conccomp", "G-8", SpecimenStage::Loading, 0.0f,
                {{"12.00", 2000, "1.00"}, {"44.00", 2200, "1.00"}}),
    };
    std::optional<RecoveryReport> report;
    // Recovery runs through posted jobs, and the report arrives through the callback.
    f.run.recoverEarlierRun([&](const RecoveryReport& done) { report = done; });
    f.runPosted();
    ASSERT_TRUE(report);
    // 3 stored: the G-7 specimen it already held, the G-7 specimen of 33 and the M-1 specimen. The
    // G-8 specimen that was loading is kept.
    EXPECT_EQ(report->stored, 3);
    EXPECT_EQ(report->kept, 1);
    EXPECT_EQ(f.plugin.groups["G-7"].size(), 2u) << "the one held already is not stored twice";
    EXPECT_EQ(f.plugin.groups["G-7"][1].peak, 33.0f);
    EXPECT_EQ(f.plugin.groups["M-1"].size(), 1u) << "stored by its own method's plug-in";
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].peakForce, 44.0f) << "its peak from its curve";
    EXPECT_EQ(f.files.kept[0].notStoredReason, "程序结束时试样正在加载");
    EXPECT_EQ(f.plugin.library, "conccomp") << "the method bound before comes back";
    EXPECT_EQ(f.plugin.group(), "20261213-001") << "and the panel it showed";
    EXPECT_EQ(f.run.heldSpecimens(), 0u);
}

// A kept specimen comes back into a group of its method through the plug-in's own start and
// completion, or is refused with the reason.
TEST(RunControl, AKeptSpecimenIsBroughtBackIntoItsGroupOrRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(RunFixture&)> before;
        BringBackOutcome outcome;
        std::size_t storedInGroup;
    };
    const std::vector<Case> cases{
        {"its group has room", [](RunFixture&) {}, BringBackOutcome::Stored, 2},
        {"its group is complete", [](RunFixture& f) { f.plugin.groups["K-1"].resize(3); },
         BringBackOutcome::GroupComplete, 3},
        {"another method is bound", [](RunFixture& f) { f.plugin.library = "concflex"; },
         BringBackOutcome::MethodDiffers, 1},
        {"the plug-in cannot take a panel back", [](RunFixture& f) { f.plugin.canRestore = false; },
         BringBackOutcome::CannotRestore, 1},
        {"the plug-in cannot tell where it stands", [](RunFixture& f) { f.plugin.canPlace = false; },
         BringBackOutcome::CannotTell, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.plugin.groupSize = 3;
        // K-1 starts with one specimen out of a group size of three.
        f.plugin.groups["K-1"].push_back({30.0f, {}});
        c.before(f);
        RecordedSpecimen kept;
        kept.library = "conccomp";
        kept.tester = "operator 2";
        kept.peakForce = 32.0f;
        kept.fields = {{"Edit_bh", "K-1"}};
        kept.points = {{"32.00", 2000, "1.00"}};
        std::optional<BringBackOutcome> outcome;
        // The outcome arrives through the callback once the posted jobs have run.
        f.run.bringBack(kept, [&](BringBackOutcome answer) { outcome = answer; });
        f.runPosted();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome) << outcomeText(*outcome);
        EXPECT_EQ(f.plugin.groups["K-1"].size(), c.storedInGroup);
        // Whatever the outcome, the operator's panel, C30-001, is restored afterwards.
        EXPECT_EQ(f.plugin.group(), "C30-001") << "the operator's panel is put back";
        if (c.outcome == BringBackOutcome::Stored) {
            EXPECT_EQ(f.plugin.groups["K-1"][1].peak, 32.0f);
            EXPECT_EQ(f.plugin.testers.back(), "operator 2") << "stored as its tester's";
            EXPECT_EQ(f.files.written.size(), 1u) << "with chart images drawn from its curve";
        }
    }
}

// A start question of the plug-in is open while the specimen loads and breaks.
TEST(RunControl, ASpecimenBrokenUnderTheStartQuestionIsStoredOrKeptByTheAnswer) {
    // Any non-zero answer accepts the start; 0 refuses it.
    for (const float answer : {2.5f, 0.0f}) {
        SCOPED_TRACE(answer != 0.0f ? "answered Yes" : "answered No");
        RunFixture f;
        f.plugin.startAnswer = answer;
        // The specimen loads and breaks inside the start's question. Its completion must wait
        // until the start has returned.
        f.plugin.whileStartRuns = [&] {
            f.ticksOf(2);
            f.force(0);
            f.tick();
            EXPECT_TRUE(f.second());
            EXPECT_EQ(f.plugin.endOnes, 0) << "the completion waits for the start";
        };
        f.force(30);
        f.tick(); // the start runs from the event loop after the tick, its question open meanwhile
        EXPECT_EQ(f.plugin.starts, 1);
        EXPECT_EQ(f.refusedTicks, 0) << "the ticks under the question were not the tick's own";
        if (answer != 0.0f) {
            EXPECT_EQ(f.plugin.peaks, (std::vector<float>{30.0f}));
            EXPECT_TRUE(f.files.kept.empty());
        } else {
            EXPECT_EQ(f.plugin.endOnes, 0);
            ASSERT_EQ(f.files.kept.size(), 1u);
            EXPECT_EQ(f.files.kept[0].peakForce, 30.0f);
            EXPECT_EQ(f.files.kept[0].notStoredReason, "试验方法未接受开始");
        }
        EXPECT_EQ(f.run.heldSpecimens(), 0u);
    }
}

TEST(RunControl, ASpecimenNoPluginCanStoreIsKept) {
    struct Case {
        const char* what;
        std::function<void(RunFixture&)> meanwhile; // while the specimen waits for its completion
        const char* reason;
    };
    const std::vector<Case> cases{
        {"no plug-in bound", [](RunFixture& f) { f.plugin.isLoaded = false; }, "没有加载试验方法"},
        {"the method changed",
         [](RunFixture& f) {
             f.plugin.library = "cementmortar";
             ++f.plugin.loadedGeneration;
         },
         "试验方法已更改"},
        {"the plug-in did not store it", [](RunFixture& f) { f.plugin.storedAnswer = false; },
         "试验方法没有存入试样"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.run.start(f.clock);
        // Holding the plug-in queues the completion, and the cases change things before it runs.
        f.plugin.hold(); // an export's box is open
        loadAndBreak(f);
        f.second();
        // Unloading the plug-in, switching to another library with a new generation, or the
        // plug-in declining to store each gives its own reason.
        c.meanwhile(f);
        f.plugin.release();
        f.runPosted();
        ASSERT_EQ(f.files.kept.size(), 1u);
        EXPECT_EQ(f.files.kept[0].notStoredReason, c.reason);
        EXPECT_EQ(f.files.kept[0].peakForce, 20.0f);
        EXPECT_EQ(f.status.notices.size(), 1u);
    }
}

TEST(RunControl, AStartAcceptedByAnUnloadedInstanceIsMadeAgainOnTheLoadedOne) {
    RunFixture f;
    f.run.start(f.clock);
    f.plugin.hold(); // 打印报告's browser: the plug-in is unloaded and bound again meanwhile
    loadAndBreak(f);
    f.second();
    // Rebinding makes a new instance. The start accepted by the old instance is made again on the
    // new one (starts becomes 2) before the completion runs.
    f.plugin.rebind();
    f.plugin.release();
    f.runPosted();
    EXPECT_EQ(f.plugin.starts, 2);
    EXPECT_EQ(f.plugin.groups["C30-001"].size(), 1u) << "in the group it was started in";
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f}));
    EXPECT_TRUE(f.files.kept.empty());
}

TEST(RunControl, ASpecimenThatCannotBeKeptOnAFullDiskIsHeldAndKeptOnceThereIsSpace) {
    RunFixture f;
    // With no plug-in loaded, the specimen must be kept, and keeping fails as on a full disk.
    f.plugin.isLoaded = false;
    f.files.failKeep = true;
    f.force(20);
    f.tick();
    f.second(); // its journal is written
    f.force(0);
    f.tick();
    f.second();
    EXPECT_TRUE(f.files.kept.empty());
    EXPECT_EQ(f.run.heldSpecimens(), 1u) << "held in its journal meanwhile";
    ASSERT_FALSE(f.status.notices.empty());
    // The notice names the journal that holds the specimen and the system's error text.
    EXPECT_NE(f.status.notices.back().find("db/pending/journal-1.mdb"), std::string::npos) << "where it is";
    EXPECT_NE(f.status.notices.back().find("No space left on device"), std::string::npos);
    f.files.failKeep = false;
    // Keeping is retried on the one-second steps, and within five of them it succeeds and the
    // specimen is released.
    for (int second = 0; second < 5; ++second) {
        f.second();
    }
    EXPECT_EQ(f.run.heldSpecimens(), 0u);
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].peakForce, 20.0f);
}

// Nothing lives only in memory: the points reach the journal at least once a second, the break and the
// plug-in's acceptance with them; a journal that cannot be written is written again, whole, once there
// is room, and the program cannot end while a specimen is only in memory.
TEST(RunControl, TheRecordingIsJournaledOnceASecondAndWrittenAgainAfterAFullDisk) {
    RunFixture f;
    f.force(20);
    // Ticks only record. The next second commits all 4 points to the journal, and 3 more ticks
    // give 7 after the following second.
    f.ticksOf(4);
    ASSERT_EQ(f.run.heldSpecimens(), 1u);
    EXPECT_TRUE(f.files.journals.empty()) << "the tick does not wait for the disk";
    f.second();
    ASSERT_EQ(f.files.journals.size(), 1u);
    EXPECT_EQ(f.files.journals.begin()->second.committed.size(), 4u);
    // The journal records the panel fields, which shows the plug-in accepted the specimen in its
    // group.
    EXPECT_EQ(f.files.journals.begin()->second.state.fields, f.plugin.panel) << "accepted in its group";
    f.ticksOf(3);
    EXPECT_EQ(f.files.journals.begin()->second.committed.size(), 4u);
    f.second();
    EXPECT_EQ(f.files.journals.begin()->second.committed.size(), 7u);

    f.files.failJournals = true;
    f.ticksOf(2);
    f.second();
    // The journal write failed, so the specimen lives only in memory and a 暂存于内存 notice is shown.
    EXPECT_EQ(f.run.specimensInMemoryOnly(), 1u);
    ASSERT_FALSE(f.status.notices.empty());
    EXPECT_NE(f.status.notices.back().find("暂存于内存"), std::string::npos) << f.status.notices.back();
    // secureHeldSpecimens returns the specimens that could not be secured; a non-empty list means
    // ending now would lose them.
    EXPECT_EQ(f.run.secureHeldSpecimens().size(), 1u) << "the program must not end now";
    f.files.failJournals = false;
    f.ticksOf(1);
    for (int second = 0; second < 5; ++second) {
        f.second();
    }
    EXPECT_EQ(f.run.specimensInMemoryOnly(), 0u);
    // 7 committed points, plus 2 and 1 more ticks, gives 10, rewritten as a whole journal.
    EXPECT_EQ(f.files.journals.begin()->second.committed.size(), 10u) << "written again whole";
    EXPECT_TRUE(f.run.secureHeldSpecimens().empty());

    f.force(0);
    f.tick();
    f.second();
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f}));
    // Once stored, the specimen's journal is removed.
    EXPECT_TRUE(f.files.journals.empty()) << "stored: its journal went";
}

TEST(RunControl, BeforeTheProgramEndsEveryHeldSpecimenIsInItsJournal) {
    RunFixture f;
    f.run.start(f.clock);
    f.plugin.hold();
    loadAndBreak(f);
    f.second();
    f.force(40);
    f.tick(); // the next one is loading
    // Securing writes each held specimen's journal at once, including the latest point, without
    // waiting for the second.
    EXPECT_TRUE(f.run.secureHeldSpecimens().empty());
    EXPECT_EQ(f.run.heldSpecimens(), 2u);
    ASSERT_EQ(f.files.journals.size(), 2u);
    // The first journal records the broken specimen and the second the loading one.
    EXPECT_EQ(f.files.journals.begin()->second.state.stage, SpecimenStage::Broken);
    EXPECT_EQ(f.files.journals.rbegin()->second.committed.size(), 1u) << "the last point too";
    EXPECT_TRUE(f.files.kept.empty()) << "the next start brings them back";
    f.plugin.release();
}

TEST(RunControl, UnwritableChartImagesAreReportedOnceAndTheSpecimenIsStillStored) {
    RunFixture f;
    // Both specimens are stored, but the failing image path is reported only once.
    f.files.failImages = true;
    for (int specimen = 0; specimen < 2; ++specimen) {
        f.run.start(f.clock);
        loadAndBreak(f);
        f.second();
    }
    EXPECT_EQ(f.plugin.endOnes, 2);
    EXPECT_EQ(f.plugin.peaks, (std::vector<float>{20.0f, 20.0f}));
    EXPECT_EQ(f.alarms.errors,
              (std::vector<std::string>{"cannot write the chart image shangchuan/chart_temp.bmp"}));
}

TEST(RunControl, ForceBetweenRecordAndStartThresholdsRecordsPointsWhileArmed) {
    RunFixture f;
    // With a record threshold of 1, a 3 kN force below the start threshold of 5 is recorded while
    // the run stays Armed.
    f.settings.recordThreshold = 1.0f;
    f.run.start(f.clock);
    f.force(3.0f);
    f.ticksOf(3);
    EXPECT_EQ(f.run.runState(), RunState::Armed);
    const auto points = f.recorded();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].force, "3.00");
    EXPECT_EQ(points[0].speed, "0.00");
    // Ticks are 200 ms apart, so the third point is at 600 ms, and a steady force gives a speed of
    // 0.00.
    EXPECT_EQ(points[2].elapsedMs, 600);
    f.second();
    // With points being recorded, the second step shows 运行 instead of the countdown.
    EXPECT_EQ(f.status.status[statusRun], " 运行:----");
}

TEST(RunControl, PeaksBelowTheZeroThresholdPlusFiveAreNotTracked) {
    RunFixture f;
    f.run.start(f.clock);
    f.force(5.2f);
    f.ticksOf(2);
    // 5.2 kN is recorded but stays below the peak limit. 5.6 is tracked, and its peak time of 600
    // ms is the third tick.
    EXPECT_EQ(f.live.values().peakForce, 0.0f);
    EXPECT_EQ(f.recorded().size(), 2u);
    f.force(5.6f);
    f.tick();
    EXPECT_EQ(f.live.values().peakForce, 5.6f);
    EXPECT_EQ(f.run.peakTimeMs(), 600.0f);
}

TEST(RunControl, AutomaticStartPutsTheFirstPointAtAboutTwoSeconds) {
    RunFixture f;
    f.force(20.0f);
    f.tick();
    EXPECT_EQ(f.plugin.starts, 1);
    EXPECT_EQ(f.plugin.testers, (std::vector<std::string>{"admin"}));
    EXPECT_EQ(f.run.runState(), RunState::Loading);
    // An automatic start draws the origin and then the first point at 2 s and 20 kN; its elapsed
    // time is 2000 ms.
    ASSERT_EQ(f.chart.curve.size(), 2u);
    EXPECT_EQ(f.chart.curve[0], (std::pair<double, double>{0.0, 0.0}));
    EXPECT_EQ(f.chart.curve[1], (std::pair<double, double>{2.0, 20.0}));
    EXPECT_EQ(f.recorded().at(0).elapsedMs, 2000);
}

TEST(RunControl, ARefusedAutomaticStartIsAskedOncePerSpecimenAndTheSpecimenKept) {
    RunFixture f;
    f.plugin.startAnswer = 0.0f; // a question answered No, or an invalid field
    f.force(20.0f);
    // The plug-in is asked once for this specimen, and the following ticks do not ask it again.
    f.ticksOf(4);
    EXPECT_EQ(f.plugin.starts, 1);
    EXPECT_EQ(f.run.runState(), RunState::Loading) << "the host records the specimen all the same";
    f.force(0.0f);
    f.tick();
    f.second();
    EXPECT_EQ(f.plugin.endOnes, 0);
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].peakForce, 20.0f);
    EXPECT_EQ(f.files.kept[0].points.size(), 4u);
    EXPECT_EQ(f.files.kept[0].fields, f.plugin.panel);
    ASSERT_EQ(f.status.notices.size(), 1u);
    EXPECT_NE(f.status.notices[0].find("已另存为未归档试件 kept-1.mdb"), std::string::npos)
        << f.status.notices[0];
    // With automatic start off, a new rise neither asks the plug-in nor leaves Idle.
    f.buttons.autoStart = false;
    f.force(20.0f);
    f.ticksOf(2);
    EXPECT_EQ(f.plugin.starts, 1);
    EXPECT_EQ(f.run.runState(), RunState::Idle);
}

TEST(RunControl, RunClockStartsAgainPastTheLimit) {
    RunFixture f;
    f.run.start(f.clock);
    f.force(20.0f);
    f.tick();
    // One jump of the clock limit gives a point past the limit. The next tick restarts the run
    // clock, so the third point is at 200 ms again.
    f.clock += std::chrono::milliseconds(RunControl::clockLimitMs);
    f.tick();
    f.tick();
    const auto points = f.recorded();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].elapsedMs, 200);
    EXPECT_GT(points[1].elapsedMs, RunControl::clockLimitMs);
    EXPECT_EQ(points[2].elapsedMs, 200);
}

TEST(RunControl, NonZeroDelayOfTheLastSpecimenSuppressesCountdownAndStopTexts) {
    RunFixture f;
    // A non-zero delay answered at completion, 16 here, is kept as the continuous-test delay.
    f.plugin.endOneAnswer = 16;
    f.run.start(f.clock);
    f.force(20);
    f.tick();
    f.force(0);
    f.tick();
    f.second();
    EXPECT_EQ(f.run.continuousTestDelay(), 16);
    f.status.status[statusRun] = "unchanged";
    f.second();
    EXPECT_EQ(f.status.status[statusRun], "unchanged") << "idle: no stop text";
    f.run.start(f.clock);
    // 150 seconds outlasts the 100-second wait, yet with the delay set there is no countdown and
    // no abandon.
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(f.second());
    }
    EXPECT_EQ(f.status.status[statusRun], "unchanged") << "armed: no countdown, no abandon";
    EXPECT_EQ(f.run.runState(), RunState::Armed);
}

TEST(RunControl, PollsFollowTheCycleAndTheWatchdogEndsASilentLine) {
    RunFixture f;
    f.ticksOf(10);
    // In the first 10 ticks, the 4th poll is of type 1, the 9th of type 2 and the rest are of type
    // 0.
    EXPECT_EQ(f.line.pollTypes, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 2, 0}));
    f.ticksOf(190);
    EXPECT_EQ(f.alarms.timeouts, 0);
    // 200 ticks without a frame pass; the 201st returns false and raises one timeout.
    EXPECT_FALSE(f.tick());
    EXPECT_EQ(f.alarms.timeouts, 1);

    RunFixture g;
    for (int i = 0; i < 400; ++i) {
        g.tick();
        if (i % 2 == 0) {
            g.live.watchdog().frameReceived();
        }
    }
    EXPECT_EQ(g.alarms.timeouts, 0) << "a frame every other tick keeps the line alive";
}

TEST(RunControl, AnUnwritableCurveDatabaseKeepsTheSpecimenWholeInsteadOfStoringHalf) {
    RunFixture f;
    // Failing inserts make the curve database report "database is locked". The specimen is not
    // completed, and it is kept with all 5 points instead.
    f.curve.failInserts = true;
    f.run.start(f.clock);
    f.force(20);
    f.ticksOf(5);
    EXPECT_EQ(f.line.pollTypes.size(), 5u);
    EXPECT_EQ(f.run.runState(), RunState::Loading);
    f.force(0);
    f.tick();
    f.second();
    EXPECT_EQ(f.alarms.errors, (std::vector<std::string>{"database is locked"}));
    EXPECT_EQ(f.plugin.endOnes, 0);
    ASSERT_EQ(f.files.kept.size(), 1u);
    EXPECT_EQ(f.files.kept[0].points.size(), 5u);
}

TEST(RunControl, ChartAxesGrowWithTheCurve) {
    RunFixture f;
    f.run.start(f.clock);
    // The axes start at 40 s and 1000 kN. A 1010 kN point grows the force axis to 1050, with an
    // increment of a tenth, 105.
    EXPECT_EQ(f.chart.shown.time.maximum, 40);
    EXPECT_EQ(f.chart.shown.force.maximum, 1000);
    f.force(1010.0f);
    f.tick();
    EXPECT_EQ(f.chart.shown.force.maximum, 1050);
    EXPECT_EQ(f.chart.shown.force.increment, 105);
}

TEST(RunControl, EndGroupCallsTheEndExportAndBindsAgain) {
    RunFixture f;
    // Ending a group calls the plug-in's end export, rebinds it and shows 停止.
    f.run.endGroup();
    EXPECT_EQ(f.plugin.endAlls, 1);
    EXPECT_EQ(f.plugin.rebinds, 1);
    EXPECT_EQ(f.status.status[statusSystem], " 系统状态：停止");
    f.plugin.isLoaded = false;
    // With no plug-in loaded, ending a group does not rebind.
    f.run.endGroup();
    EXPECT_EQ(f.plugin.rebinds, 1);
}

} // namespace
} // namespace vamo::host::testing
