// The specimen cycle driven with a fake time.

#include "tools/loadsim/specimen_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace vamo::loadsim {
namespace {

using namespace std::chrono_literals;
using Phase = SpecimenModel::Phase;
using Elapsed = SpecimenModel::Elapsed;

// Stepping by 1 ms sets how precisely phaseChanges can time a change of phase.
constexpr Elapsed step = 1ms;

Elapsed seconds(double value) {
    // Rounds to the nearest Elapsed unit rather than truncating, so a value like 1.999 is not
    // shortened by floating-point error.
    return std::chrono::round<Elapsed>(std::chrono::duration<double>(value));
}
double toSeconds(Elapsed value) {
    return std::chrono::duration<double>(value).count();
}

// Two specimens, 20 and 30 kN, at 10 kN/s; 2 s before the first, 1 s pause between them.
ModelConfig twoSpecimens(bool repeat = false) {
    // By position: break forces, rate, pause, start delay, repeat and seed. The hold test further
    // down shows that the fourth value is the delay before the first specimen.
    return ModelConfig{{20.0, 30.0}, 10.0, 1.0, 2.0, repeat, 7};
}

struct PhaseChange {
    Phase phase;
    Elapsed at;
    double peakAtStart;
};

// Steps the model through [0, until] and notes every change of phase.
std::vector<PhaseChange> phaseChanges(SpecimenModel& model, Elapsed until) {
    // The first entry records the state at time 0, so index 1 is the first real change.
    std::vector<PhaseChange> changes{{model.phase(), Elapsed{0}, model.peakForce()}};
    for (Elapsed now = step; now <= until; now += step) {
        model.advanceTo(now);
        if (model.phase() != changes.back().phase) {
            changes.push_back({model.phase(), now, model.peakForce()});
        }
    }
    return changes;
}

TEST(SpecimenModel, ValuesAtKnownMomentsOfTheCycle) {
    // The breaks take between 0.5 and 1 s, so these moments lie in a known phase whatever
    // the seed chooses: first break in [4, 5], second loading starts in [5.5, 6].
    struct Row {
        double at;
        Phase phase;
        double forceLow, forceHigh;
        double peakLow, peakHigh;
        double speed;
        std::size_t specimen;
    };
    const std::vector<Row> rows{
        {0.0, Phase::Waiting, 0, 0, 0, 0, 0, 0},      {1.999, Phase::Waiting, 0, 0, 0, 0, 0, 0},
        {2.5, Phase::Loading, 5, 5, 5, 5, 10, 0},     {3.9, Phase::Loading, 19, 19, 19, 19, 10, 0},
        {4.0, Phase::Breaking, 20, 20, 20, 20, 0, 0}, {4.4, Phase::Breaking, 4, 12, 20, 20, 0, 0},
        {5.0, Phase::Waiting, 0, 0, 20, 20, 0, 0},    {5.45, Phase::Waiting, 0, 0, 20, 20, 0, 0},
        {6.1, Phase::Loading, 1, 6, 1, 6, 10, 1},     {8.45, Phase::Loading, 24.5, 29.5, 24.5, 29.5, 10, 1},
        {10.0, Phase::Finished, 0, 0, 30, 30, 0, 1},  {1000.0, Phase::Finished, 0, 0, 30, 30, 0, 1},
    };
    SpecimenModel model(twoSpecimens());
    for (const Row& row : rows) {
        model.advanceTo(seconds(row.at));
        SCOPED_TRACE(::testing::Message() << "at " << row.at << " s");
        EXPECT_EQ(model.phase(), row.phase);
        // The 1e-9 slack allows for floating-point error in the computed force.
        EXPECT_GE(model.force(), row.forceLow - 1e-9);
        EXPECT_LE(model.force(), row.forceHigh + 1e-9);
        EXPECT_GE(model.peakForce(), row.peakLow - 1e-9);
        EXPECT_LE(model.peakForce(), row.peakHigh + 1e-9);
        EXPECT_DOUBLE_EQ(model.loadingSpeed(), row.speed);
        EXPECT_EQ(model.specimenIndex(), row.specimen);
    }
    EXPECT_EQ(model.brokenSpecimens(), 2u);
}

TEST(SpecimenModel, RunsIdleLoadingBreakPauseAndStopsAfterTheLastSpecimen) {
    SpecimenModel model(twoSpecimens());
    // 20 s is well past the end of the second break, which comes by 10 s.
    const auto changes = phaseChanges(model, 20s);

    std::vector<Phase> phases;
    for (const auto& change : changes) {
        phases.push_back(change.phase);
    }
    const std::vector<Phase> expectedPhases{Phase::Waiting, Phase::Loading,  Phase::Breaking, Phase::Waiting,
                                            Phase::Loading, Phase::Breaking, Phase::Finished};
    ASSERT_EQ(phases, expectedPhases);

    EXPECT_EQ(changes[1].at, 2000ms) << "start delay";
    EXPECT_EQ(changes[2].at - changes[1].at, 2000ms) << "20 kN at 10 kN/s";
    const Elapsed firstBreak = changes[3].at - changes[2].at;
    EXPECT_GE(firstBreak, 500ms);
    EXPECT_LE(firstBreak, 1000ms);
    EXPECT_EQ(changes[4].at - changes[3].at, 1000ms) << "pause";
    EXPECT_EQ(changes[5].at - changes[4].at, 3000ms) << "30 kN at 10 kN/s";
    const Elapsed secondBreak = changes[6].at - changes[5].at;
    EXPECT_GE(secondBreak, 500ms);
    EXPECT_LE(secondBreak, 1000ms);
    EXPECT_DOUBLE_EQ(changes[3].peakAtStart, 20.0) << "the peak is kept through the pause";
    // One step into loading the force is 0.01 kN, so a peak below 0.1 shows it was reset rather
    // than kept at 20.
    EXPECT_LT(changes[4].peakAtStart, 0.1) << "and starts again with the next specimen";
}

TEST(SpecimenModel, ForceSpeedAndPeakHoldTogetherAtEveryMoment) {
    // Repeat keeps the cycle going for the whole 25 s. The expected break force is chosen from the
    // index of the specimen being played.
    SpecimenModel model(twoSpecimens(true));
    double previousForce = 0.0;
    Phase previousPhase = model.phase();
    for (Elapsed now{0}; now <= 25s; now += step) {
        model.advanceTo(now);
        const double force = model.force();
        const double breakForce = model.specimenIndex() == 0 ? 20.0 : 30.0;
        const double at = toSeconds(now);
        ASSERT_GE(force, 0.0) << "at " << at << " s";
        ASSERT_LE(force, breakForce) << "at " << at << " s";
        ASSERT_GE(model.peakForce(), force) << "at " << at << " s";
        switch (model.phase()) {
        case Phase::Loading:
            ASSERT_DOUBLE_EQ(model.loadingSpeed(), 10.0) << "at " << at << " s";
            ASSERT_DOUBLE_EQ(model.peakForce(), force) << "at " << at << " s";
            break;
        case Phase::Breaking:
            ASSERT_DOUBLE_EQ(model.loadingSpeed(), 0.0) << "at " << at << " s";
            ASSERT_DOUBLE_EQ(model.peakForce(), breakForce) << "at " << at << " s";
            // The strict fall is checked only between two steps that are both in Breaking, since
            // the first step of a break has no earlier break value to compare with.
            if (previousPhase == Phase::Breaking) {
                ASSERT_LT(force, previousForce) << "the force falls through the break, at " << at << " s";
            }
            break;
        case Phase::Waiting:
        case Phase::Finished:
            ASSERT_DOUBLE_EQ(model.loadingSpeed(), 0.0) << "at " << at << " s";
            ASSERT_DOUBLE_EQ(force, 0.0) << "at " << at << " s";
            break;
        }
        previousForce = force;
        previousPhase = model.phase();
    }
}

// With repeat, the specimens alternate, so even-numbered breaks peak at 20 and odd-numbered ones
// at 30.
TEST(SpecimenModel, RepeatStartsTheListAgain) {
    SpecimenModel model(twoSpecimens(true));
    std::vector<double> breakPeaks;
    for (const auto& change : phaseChanges(model, 40s)) {
        ASSERT_NE(change.phase, Phase::Finished);
        if (change.phase == Phase::Breaking) {
            breakPeaks.push_back(change.peakAtStart);
        }
    }
    // One full cycle is at most 2 + 1 + 1 + 3 + 1 s, so 40 s gives at least five breaks.
    ASSERT_GE(breakPeaks.size(), 5u);
    for (std::size_t i = 0; i < breakPeaks.size(); ++i) {
        EXPECT_DOUBLE_EQ(breakPeaks[i], i % 2 == 0 ? 20.0 : 30.0) << "break " << i;
    }
}

TEST(SpecimenModel, WithoutDelayOrPauseLoadingStartsAtOnceAndFollowsTheBreak) {
    // With no delay, loading starts at time 0. 5 kN at 10 kN/s breaks at 500 ms, and 6 kN takes
    // 600 ms of loading.
    SpecimenModel model(ModelConfig{{5.0, 6.0}, 10.0, 0.0, 0.0, false, 3});
    EXPECT_EQ(model.phase(), Phase::Loading);
    const auto changes = phaseChanges(model, 5s);
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[1].phase, Phase::Breaking);
    EXPECT_EQ(changes[1].at, 500ms);
    EXPECT_EQ(changes[2].phase, Phase::Loading) << "no waiting between the specimens";
    EXPECT_EQ(changes[3].phase, Phase::Breaking);
    EXPECT_EQ(changes[3].at - changes[2].at, 600ms);
}

TEST(SpecimenModel, AJumpInTimeEndsWhereSmallStepsEndAndTimeNeverRunsBack) {
    SpecimenModel stepped(twoSpecimens(true));
    SpecimenModel jumped(twoSpecimens(true));
    const Elapsed end = seconds(37.3);
    for (Elapsed now{0}; now <= end; now += step) {
        stepped.advanceTo(now);
    }
    // A single jump to 37.3 s must land in the same state as 37,300 steps of 1 ms.
    jumped.advanceTo(end);
    EXPECT_EQ(jumped.phase(), stepped.phase());
    EXPECT_EQ(jumped.specimenIndex(), stepped.specimenIndex());
    EXPECT_EQ(jumped.brokenSpecimens(), stepped.brokenSpecimens());
    EXPECT_DOUBLE_EQ(jumped.force(), stepped.force());
    EXPECT_DOUBLE_EQ(jumped.peakForce(), stepped.peakForce());

    const double forceBefore = jumped.force();
    // Asking for an earlier time must change nothing: not the force, and not the count of broken
    // specimens.
    jumped.advanceTo(1s);
    EXPECT_DOUBLE_EQ(jumped.force(), forceBefore);
    EXPECT_EQ(jumped.brokenSpecimens(), stepped.brokenSpecimens());
}

TEST(SpecimenModel, RefusesAConfigurationItCannotPlay) {
    // In order: an empty list of breaks, a zero rate, a negative break force, and a negative pause
    // are each refused.
    EXPECT_THROW(SpecimenModel(ModelConfig{{}, 10.0, 1.0, 1.0, false, 0}), std::invalid_argument);
    EXPECT_THROW(SpecimenModel(ModelConfig{{20.0}, 0.0, 1.0, 1.0, false, 0}), std::invalid_argument);
    EXPECT_THROW(SpecimenModel(ModelConfig{{20.0, -5.0}, 10.0, 1.0, 1.0, false, 0}), std::invalid_argument);
    EXPECT_THROW(SpecimenModel(ModelConfig{{20.0}, 10.0, -1.0, 1.0, false, 0}), std::invalid_argument);
}

} // namespace
} // namespace vamo::loadsim

namespace vamo::loadsim {
namespace {

TEST(SpecimenModel, HoldKeepsTheBreakForceBeforeTheBreak) {
    ModelConfig config{{20.0}, 10.0, 1.0, 0.0, false, 7};
    // Worked timing: loading from 0 at 10 kN/s gives 10 kN at 1 s and reaches 20 kN at 2 s. The
    // hold keeps it there until 3.5 s, so 3.4 s is still Loading with speed 0, and 3.6 s is
    // Breaking.
    config.holdSeconds = 1.5;
    SpecimenModel model(config);
    model.advanceTo(std::chrono::milliseconds(1000));
    EXPECT_DOUBLE_EQ(model.force(), 10.0);
    EXPECT_DOUBLE_EQ(model.loadingSpeed(), 10.0);
    model.advanceTo(std::chrono::milliseconds(3400));
    EXPECT_EQ(model.phase(), SpecimenModel::Phase::Loading);
    EXPECT_DOUBLE_EQ(model.force(), 20.0);
    EXPECT_DOUBLE_EQ(model.loadingSpeed(), 0.0) << "the force no longer rises";
    model.advanceTo(std::chrono::milliseconds(3600));
    EXPECT_EQ(model.phase(), SpecimenModel::Phase::Breaking);
}

} // namespace
} // namespace vamo::loadsim
