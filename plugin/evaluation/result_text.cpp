/*
 * Converts rule values to the texts that get stored and back again. A value that is not finite
 * becomes the invalid marker, and any other value becomes fixed-decimal text. A stored force text
 * is parsed to a float and divided into a strength text. A text that cannot be parsed, or that
 * lies outside the float range, raises RuleInputError.
 */
#include "plugin/evaluation/result_text.h"

#include "platform/number_text.h"
#include "plugin/evaluation/rule_types.h"

#include <array>
#include <cmath>
#include <limits>

namespace vamo::rules {

std::string fixedText(double value, int decimals) {
    return platform::formatFixed(value, decimals);
}

std::string validValueText(double value, int decimals) {
    if (!std::isfinite(value)) {
        return std::string(kInvalidText);
    }
    return fixedText(value, decimals);
}

float numberInText(std::string_view text) {
    const auto number = platform::parseFloatingPoint(text);
    // A double beyond the largest float magnitude would turn into infinity on the cast below, so
    // it is refused here.
    if (!number || std::abs(*number) > std::numeric_limits<float>::max()) {
        throw RuleInputError("'" + std::string(text) + "' is not a number");
    }
    return static_cast<float>(*number);
}

std::string strengthFromForceText(std::string_view forceText, float divisor, int decimals) {
    // The invalid marker is passed on as it is, because numberInText would reject it as no number.
    if (forceText == kInvalidText) {
        return std::string(kInvalidText);
    }
    return validValueText(numberInText(forceText) / divisor, decimals);
}

} // namespace vamo::rules
