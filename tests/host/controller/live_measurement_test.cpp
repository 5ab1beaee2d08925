/*
 * Checks how measurement frames, decoded by a receive buffer and applied to a LiveMeasurement,
 * become display texts and stored values. The fixture routes the buffer's callback into
 * applyFrame, so each test feeds raw bytes and then reads texts() and values(). A frame's four
 * value bytes form a big-endian signed number in hundredths: 0x000001F4 is 500, shown as 5.00, and
 * 0xFFFFFF9C is -100, shown as -1.00. Run flags, divisor, decimals and peak are set before the
 * frame they should affect, because each frame is formatted with the state at its arrival. The
 * watchdog count and fget_s are also checked directly.
 */
#include "host/controller/live_measurement.h"
#include "host/controller/receive_buffer.h"
#include "measurement_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vamo::controller {
namespace {

using test::Bytes;
using test::measurementBytes;

// The live values fed from bytes, the way the host wires the receive buffer to them.
class LiveMeasurementTest : public ::testing::Test {
protected:
    void deliver(const Bytes& bytes) { buffer.deliver(bytes.data(), bytes.size()); }
    // fget_s is the only way the shown code sets the strength divisor, and it takes a pointer to
    // the value.
    void setDivisor(float divisor) { live.fget_s(&divisor); }
    // The two flags work on different things. Run in progress gates the strength and run-time
    // displays, and the run flag blocks peak-force frames.
    void startRun() {
        live.setRunInProgress(true);
        live.setRunFlag(true);
    }

    LiveMeasurement live;
    // live is declared before buffer, so it is constructed before and destroyed after the callback
    // that writes into it.
    ReceiveBuffer buffer{[this](const MeasurementFrame& frame) { live.applyFrame(frame); }};
};

TEST_F(LiveMeasurementTest, ForceFramesShowTheForceWithTheZeroThresholdApplied) {
    struct Case {
        Bytes value;
        std::string shown;
        float force;
    };
    // Each case gives the four value bytes. 0x28 is 40 hundredths, 0.40, and 0x000181CD is 98765,
    // shown as 987.65.
    const std::vector<Case> cases{
        {{0xFF, 0xFF, 0xFF, 0x9C}, "-1.00", -1.0f},    {{0x00, 0x00, 0x01, 0xF4}, "5.00", 5.0f},
        {{0x00, 0x00, 0x00, 0x28}, "0.00", 0.0f}, // 0.40 is below the zero threshold 0.5
        {{0xFF, 0xFF, 0xFF, 0xD8}, "-0.40", -0.4f}, // negative forces are not zeroed
        {{0x00, 0x00, 0x00, 0x32}, "0.50", 0.5f}, // the threshold itself is kept
        {{0x00, 0x01, 0x81, 0xCD}, "987.65", 987.65f},
    };
    for (const Case& c : cases) {
        // Frame type 0 is a force frame.
        deliver(measurementBytes(0, c.value[0], c.value[1], c.value[2], c.value[3]));
        EXPECT_EQ(live.texts().press_display_windows, c.shown);
        EXPECT_EQ(live.texts().statusPanel3, "当前力码: " + c.shown);
        EXPECT_FLOAT_EQ(live.values().force, c.force) << c.shown;
    }
}

// A speed frame (type 2) updates only the speed display. A later force frame also redraws the
// peak, the held speed and the run time.
TEST_F(LiveMeasurementTest, ForceFrameAlsoRefreshesPeakSpeedAndTimeDisplays) {
    live.setPeakForce(12.5f);
    deliver(measurementBytes(2, 0xFF, 0xFF, 0xFF, 0x9C));
    EXPECT_EQ(live.texts().speed_display_windows, "-1.00");
    EXPECT_FLOAT_EQ(live.values().loadingSpeed, -1.0f);
    // The peak set by setPeakForce stays unshown until a force frame arrives.
    EXPECT_EQ(live.texts().max_press_windows, ""); // a speed frame shows only the speed

    startRun();
    live.setElapsed(12345);
    deliver(measurementBytes(0, 0x00, 0x00, 0x01, 0xF4));
    EXPECT_EQ(live.texts().max_press_windows, "12.50");
    EXPECT_EQ(live.texts().speed_display_windows, "-1.00");
    // With a run in progress, 12345 ms elapsed is shown in seconds with one decimal, 12.3.
    EXPECT_EQ(live.texts().run_time_windows, "12.3");
}

TEST_F(LiveMeasurementTest, FormatsWithTheDecimalsSetAtTheTimeOfTheFrame) {
    struct Case {
        int decimals;
        std::string force;
        std::string speed;
    };
    // Zero decimals is allowed and drops the decimal point.
    const std::vector<Case> cases{{0, "5", "-1"}, {1, "5.0", "-1.0"}, {3, "5.000", "-1.000"}};
    for (const Case& c : cases) {
        // Decimals are set before each pair of frames, and every frame picks up the current
        // setting.
        live.setDecimals(settings::DisplayDecimals::Force, c.decimals);
        live.setDecimals(settings::DisplayDecimals::Speed, c.decimals);
        deliver(measurementBytes(2, 0xFF, 0xFF, 0xFF, 0x9C));
        deliver(measurementBytes(0, 0x00, 0x00, 0x01, 0xF4));
        EXPECT_EQ(live.texts().press_display_windows, c.force);
        EXPECT_EQ(live.texts().statusPanel3, "当前力码: " + c.force);
        EXPECT_EQ(live.texts().speed_display_windows, c.speed);
    }
}

TEST_F(LiveMeasurementTest, StrengthDuringARunIsForceOverDivisorLessOneAboveThree) {
    struct Case {
        Bytes value;
        std::string strength;
        std::string peakStrength;
    };
    // Divisor 10; the peak strength keeps the largest strength shown.
    const std::vector<Case> cases{
        {{0x00, 0x00, 0x0B, 0xB8}, "3.00", "3.00"}, // 30 kN: 3.0 exactly is not lowered
        {{0x00, 0x00, 0x13, 0x88}, "4.00", "4.00"}, // 50 kN: 5.0 - 1.0
        {{0x00, 0x00, 0x0C, 0x1C}, "2.10", "4.00"}, // 31 kN: 3.1 - 1.0
    };
    // The divisor 10 turns 30, 50 and 31 kN into 3.0, 5.0 and 3.1. Only quotients above 3 lose 1.
    setDivisor(10.0f);
    startRun();
    for (const Case& c : cases) {
        deliver(measurementBytes(0, c.value[0], c.value[1], c.value[2], c.value[3]));
        EXPECT_EQ(live.texts().intensity_dislay_windows, c.strength);
        EXPECT_EQ(live.texts().intensity_max_windows, c.peakStrength);
    }
    // The value kept is the last strength, 2.1, while the peak holds the 4.0 from the 50 kN frame.
    EXPECT_FLOAT_EQ(live.values().strength, 2.1f);
    EXPECT_FLOAT_EQ(live.values().peakStrength, 4.0f);
}

TEST_F(LiveMeasurementTest, IdleForceFrameShowsZeroTextsAndKeepsTheStrength) {
    setDivisor(10.0f);
    startRun();
    deliver(measurementBytes(0, 0x00, 0x00, 0x13, 0x88));
    // When the run ends, the strength and time texts show zero with one decimal, whatever the
    // decimal setting. The force display still updates.
    live.setRunInProgress(false);
    live.setElapsed(5000);
    deliver(measurementBytes(0, 0x00, 0x00, 0x27, 0x10)); // 100 kN
    EXPECT_EQ(live.texts().intensity_dislay_windows, "0.0");
    EXPECT_EQ(live.texts().intensity_max_windows, "0.0");
    EXPECT_EQ(live.texts().run_time_windows, "0.0");
    EXPECT_EQ(live.texts().press_display_windows, "100.00");
    // The stored strength and peak keep the values from the run: 50 kN / 10 - 1 = 4.
    EXPECT_FLOAT_EQ(live.values().strength, 4.0f);
    EXPECT_FLOAT_EQ(live.values().peakStrength, 4.0f);
}

// Strength is shown as 0.00 both with the default divisor and when the quotient is not finite.
TEST_F(LiveMeasurementTest, StrengthIsZeroWithoutAUsableDivisor) {
    startRun();
    deliver(measurementBytes(0, 0x00, 0x00, 0x13, 0x88)); // no plug-in has handed a divisor over
    EXPECT_EQ(live.texts().intensity_dislay_windows, "0.00");
    EXPECT_EQ(live.texts().intensity_max_windows, "0.00");

    // 50 / 1e-40 is about 5e41, beyond the float range, so the result is infinity and is treated
    // as unusable.
    setDivisor(1e-40f); // the quotient overflows to infinity
    deliver(measurementBytes(0, 0x00, 0x00, 0x13, 0x88));
    EXPECT_EQ(live.texts().intensity_dislay_windows, "0.00");
    EXPECT_FLOAT_EQ(live.values().peakStrength, 0.0f);
}

// A type 1 frame replaces the peak only when it is higher and no run flag is set.
TEST_F(LiveMeasurementTest, PeakFrameIsTakenOnlyWhileNoRunIsArmed) {
    deliver(measurementBytes(1, 0x00, 0x01, 0x81, 0xCD));
    EXPECT_EQ(live.texts().max_press_windows, "987.65");
    EXPECT_FLOAT_EQ(live.values().peakForce, 987.65f);

    deliver(measurementBytes(1, 0x00, 0x00, 0x01, 0xF4)); // lower than the peak held
    EXPECT_EQ(live.texts().max_press_windows, "987.65");

    // The run flag alone, without run in progress, is enough to refuse the peak frame.
    live.setPeakForce(0.0f);
    live.setRunFlag(true);
    deliver(measurementBytes(1, 0x00, 0x01, 0x81, 0xCD));
    EXPECT_FLOAT_EQ(live.values().peakForce, 0.0f);
    EXPECT_EQ(live.texts().max_press_windows, "0.00");
}

TEST_F(LiveMeasurementTest, ListenerIsToldAfterEachFrameWithItsType) {
    std::vector<FrameType> told;
    std::vector<std::string> forceShown;
    live.setListener([&](FrameType type) {
        told.push_back(type);
        forceShown.push_back(live.texts().press_display_windows);
    });
    // Type 7 is not a known measurement type. It is counted but never reaches the listener, so
    // three calls come out of four frames.
    Bytes bytes = test::concat({measurementBytes(0, 0, 0, 0x01, 0xF4), measurementBytes(7, 0, 0, 0, 1),
                                measurementBytes(1, 0, 0, 0, 1), measurementBytes(2, 0, 0, 0, 1)});
    deliver(bytes);
    EXPECT_EQ(told,
              (std::vector<FrameType>{FrameType::Force, FrameType::PeakForce, FrameType::LoadingSpeed}));
    // The listener runs after the texts are updated, so on its first call it already sees 5.00.
    EXPECT_EQ(forceShown.front(), "5.00");
}

TEST_F(LiveMeasurementTest, EveryMeasurementFrameLowersTheWatchdogByTwoWhileAboveOne) {
    struct Case {
        int countBefore;
        std::uint8_t type;
        int countAfter;
    };
    // Types 0 to 2 subtract 2 only when the count is above 1. So 1 stays 1, 2 goes to 0, 3 to 1,
    // and type 3 leaves 5 unchanged.
    const std::vector<Case> cases{
        {0, 0, 0}, {1, 0, 1},     {2, 0, 0}, {3, 1, 1},
        {5, 2, 3}, {200, 0, 198}, {5, 3, 5}, // other types leave it alone
    };
    for (const Case& c : cases) {
        live.watchdog().reset();
        for (int i = 0; i < c.countBefore; ++i) {
            live.watchdog().increment();
        }
        deliver(measurementBytes(c.type, 0, 0, 0, 1));
        EXPECT_EQ(live.watchdog().count(), c.countAfter)
            << "from " << c.countBefore << ", type " << int(c.type);
    }
}

// reached(200) becomes true exactly at the 200th increment, and reset brings the count back to 0.
TEST(WatchdogCount, ReachesTheLimitAfter200TicksWithoutFramesAndResets) {
    WatchdogCount watchdog;
    for (int tick = 0; tick < 199; ++tick) {
        watchdog.increment();
    }
    EXPECT_FALSE(watchdog.reached(200));
    watchdog.increment();
    EXPECT_TRUE(watchdog.reached(200));
    watchdog.reset();
    EXPECT_EQ(watchdog.count(), 0);
    EXPECT_FALSE(watchdog.reached(200));

    // One force frame per tick more than compensates the tick: the count never climbs.
    for (int tick = 0; tick < 1000; ++tick) {
        watchdog.increment();
        watchdog.frameReceived();
    }
    // The count alternates 0 → 1 → 1 → 2 → 0. After each frame it is therefore at most 1.
    EXPECT_LE(watchdog.count(), 1);
}

TEST(FgetS, StoresTheDivisorAndReturnsItsGeneralText) {
    struct Case {
        float divisor;
        std::u16string text;
    };
    // The text is the divisor widened to double and printed with up to 15 significant digits,
    // without trailing zeros, and with an exponent for large values.
    const std::vector<Case> cases{
        {22.5f, u"22.5"},
        {150.0f, u"150"},
        {0.0f, u"0"},
        {-4.25f, u"-4.25"},
        {0.1f, u"0.100000001490116"}, // the single as it is, widened: 15 significant digits
        {2250.0f, u"2250"},
        {1e20f, u"1.00000002004088e+20"},
    };
    LiveMeasurement live;
    for (const Case& c : cases) {
        // The returned pointer is non-null after each call, and the stored divisor equals the
        // input.
        const char16_t* text = live.fget_s(&c.divisor);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_FLOAT_EQ(live.values().strengthDivisor, c.divisor);
    }
}

TEST(FgetS, NullPointerStoresNothing) {
    LiveMeasurement live;
    const float divisor = 22.5f;
    live.fget_s(&divisor);
    // A null argument leaves the divisor as it was and returns the text of the stored value.
    EXPECT_EQ(std::u16string(live.fget_s(nullptr)), u"22.5");
    EXPECT_FLOAT_EQ(live.values().strengthDivisor, 22.5f);
}

} // namespace
} // namespace vamo::controller
