/*
 * Decodes measurement frames into live values and display texts. applyFrame tells the watchdog,
 * scales the frame's integer value by one hundredth, dispatches on its type to the force,
 * peak-force or speed handler, and then tells the listener. The handlers read the inputs the host
 * sets: run state, zero threshold and decimals. The force handler also recomputes the strength
 * from the divisor handed over through fget_s. startSpecimen and clearRun reset values between
 * runs.
 */
#include "host/controller/live_measurement.h"

#include "platform/number_text.h"

#include <cmath>

namespace vamo::controller {

namespace {

constexpr float kHundredths = 100.0f;
constexpr float kStrengthShiftAbove = 3.0f;
constexpr float kStrengthShift = 1.0f;
constexpr char kIdleText[] = "0.0";
constexpr char kForceCodePrefix[] = "当前力码: ";

std::string elapsedSecondsText(std::int64_t elapsedMs) {
    return platform::formatFixed(static_cast<double>(elapsedMs) / 1000.0, 1);
}

} // namespace

void LiveMeasurement::applyFrame(const MeasurementFrame& frame) {
    watchdog_.frameReceived();
    // A frame value of 12345 becomes 123.45.
    const float value = static_cast<float>(frame.value) / kHundredths;
    switch (frame.type) {
    case FrameType::Force:
        applyForce(value);
        break;
    case FrameType::PeakForce:
        applyPeakForce(value);
        break;
    case FrameType::LoadingSpeed:
        applyLoadingSpeed(value);
        break;
    }
    if (listener_) {
        listener_(frame.type);
    }
}

void LiveMeasurement::applyForce(float force) {
    // Positive forces below the zero threshold read as 0, e.g. 0.3 with the default 0.5; negative
    // forces pass unchanged.
    if (force > 0.0f && force < inputs_.zeroThreshold) {
        force = 0.0f;
    }
    values_.force = force;
    // A force frame refreshes every value text, so the peak, speed and time displays pick up the
    // current decimals and elapsed time even without frames of their own.
    texts_.press_display_windows = platform::formatFixed(values_.force, inputs_.forceDecimals);
    texts_.max_press_windows = platform::formatFixed(values_.peakForce, inputs_.forceDecimals);
    texts_.speed_display_windows = platform::formatFixed(values_.loadingSpeed, inputs_.speedDecimals);
    texts_.run_time_windows = elapsedSecondsText(values_.elapsedMs);
    texts_.statusPanel3 = kForceCodePrefix + texts_.press_display_windows;

    if (inputs_.runInProgress) {
        values_.strength = strengthOf(values_.force);
        // Strengths above 3 are lowered by 1, e.g. 4.5 is shown as 3.5; strengths at or below 3
        // stay as computed.
        if (values_.strength > kStrengthShiftAbove) {
            values_.strength -= kStrengthShift;
        }
        if (values_.strength > values_.peakStrength) {
            values_.peakStrength = values_.strength;
        }
        texts_.intensity_dislay_windows = platform::formatFixed(values_.strength, inputs_.strengthDecimals);
        texts_.intensity_max_windows = platform::formatFixed(values_.peakStrength, inputs_.strengthDecimals);
    } else {
        texts_.intensity_dislay_windows = kIdleText;
        texts_.intensity_max_windows = kIdleText;
        texts_.run_time_windows = kIdleText;
    }
}

void LiveMeasurement::applyPeakForce(float peakForce) {
    // While the run flag is set, the controller's peak is ignored and the value from setPeakForce
    // stands; otherwise the peak can only rise.
    if (!inputs_.runFlagSet && peakForce > values_.peakForce) {
        values_.peakForce = peakForce;
    }
    texts_.max_press_windows = platform::formatFixed(values_.peakForce, inputs_.forceDecimals);
}

void LiveMeasurement::applyLoadingSpeed(float speed) {
    values_.loadingSpeed = speed;
    texts_.speed_display_windows = platform::formatFixed(values_.loadingSpeed, inputs_.speedDecimals);
}

// Without a divisor (no plug-in has handed one over yet) or with a quotient that is not a number, the
// strength is 0 rather than an infinity or NaN in the displays.
float LiveMeasurement::strengthOf(float force) const {
    if (values_.strengthDivisor == 0.0f) {
        return 0.0f;
    }
    const float strength = force / values_.strengthDivisor;
    return std::isfinite(strength) ? strength : 0.0f;
}

void LiveMeasurement::setDecimals(settings::DisplayDecimals display, int decimals) {
    switch (display) {
    case settings::DisplayDecimals::Force:
        inputs_.forceDecimals = decimals;
        break;
    case settings::DisplayDecimals::Strength:
        inputs_.strengthDecimals = decimals;
        break;
    case settings::DisplayDecimals::Speed:
        inputs_.speedDecimals = decimals;
        break;
    }
}

int LiveMeasurement::decimals(settings::DisplayDecimals display) const {
    switch (display) {
    case settings::DisplayDecimals::Force:
        return inputs_.forceDecimals;
    case settings::DisplayDecimals::Strength:
        return inputs_.strengthDecimals;
    case settings::DisplayDecimals::Speed:
        return inputs_.speedDecimals;
    }
    // Reached only for a value outside the enumerators; it falls back to the force decimals.
    return inputs_.forceDecimals;
}

void LiveMeasurement::startSpecimen() {
    values_.peakForce = 0.0f;
    values_.strength = 0.0f;
    values_.peakStrength = 0.0f;
}

// Unlike startSpecimen, this keeps the peak force and clears the elapsed time.
void LiveMeasurement::clearRun() {
    values_.elapsedMs = 0;
    values_.strength = 0.0f;
    values_.peakStrength = 0.0f;
}

// divisorText_ owns the returned buffer, so the pointer stays valid until the next call replaces
// it.
const char16_t* LiveMeasurement::fget_s(const float* divisor) {
    if (divisor != nullptr) {
        values_.strengthDivisor = *divisor;
    }
    const std::string text = platform::formatGeneral(static_cast<double>(values_.strengthDivisor));
    // The text is plain ASCII (digits, sign, point, exponent, "inf", "nan"), so widening each byte is exact.
    divisorText_.assign(text.begin(), text.end());
    return divisorText_.c_str();
}

} // namespace vamo::controller
