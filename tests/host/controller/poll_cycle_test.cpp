/*
 * Checks the host's poll sequence. Each send_next_frame call returns the next 11-byte request, and
 * its fifth byte selects the value asked for: 0 force, 1 peak force, 2 loading speed. The step
 * counter wraps after ten calls, so the same pattern repeats from the first call on.
 */
#include "host/controller/poll_cycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vamo::controller {
namespace {

using PollFrame = std::array<std::uint8_t, 11>;

// Each poll starts with A5 and ends with 5A, has 04 in the sixth byte, and carries four zero value
// bytes. Only the fifth byte differs between the three polls.
constexpr PollFrame kForcePoll{0xA5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A};
constexpr PollFrame kPeakPoll{0xA5, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A};
constexpr PollFrame kSpeedPoll{0xA5, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A};

TEST(PollCycle, TenStepsFromStartUpAskForceThreePeakForceFourSpeedForceAndRepeat) {
    // Step 3 asks for the peak and step 8 for the speed. The other eight steps ask for the force.
    const std::array<PollFrame, 10> expectedCycle{kForcePoll, kForcePoll, kForcePoll, kPeakPoll,  kForcePoll,
                                                  kForcePoll, kForcePoll, kForcePoll, kSpeedPoll, kForcePoll};
    PollCycle cycle;
    // Three rounds show the cycle restarting at step 0 after step 9.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t step = 0; step < expectedCycle.size(); ++step) {
            const FrameBytes frame = cycle.send_next_frame();
            EXPECT_EQ(PollFrame(frame), expectedCycle[step]) << "round " << round << ", step " << step;
        }
    }
}

TEST(PollCycle, CounterStaysWithinZeroToNine) {
    PollCycle cycle;
    EXPECT_EQ(cycle.counter(), 0);
    for (int step = 0; step < 25; ++step) {
        cycle.send_next_frame();
        EXPECT_GE(cycle.counter(), 0);
        EXPECT_LE(cycle.counter(), 9);
    }
    // After 25 sends the counter is 25 mod 10 = 5.
    EXPECT_EQ(cycle.counter(), 5);
}

} // namespace
} // namespace vamo::controller
