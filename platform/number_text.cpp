/*
 * Parses and formats numbers with from_chars and to_chars, which ignore the process locale. Each
 * parser trims blanks, drops one leading plus sign and accepts the value only when every remaining
 * character was consumed.
 */
#include "platform/number_text.h"

#include "platform/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vamo::platform {
namespace {

// from_chars refuses a leading '+', which the settings file may hold ("+5").
std::string_view withoutPlusSign(std::string_view text) {
    // The plus is dropped only when something follows and that is not another sign: "+5" becomes
    // "5", while "+", "++5" and "+-5" stay as they are and from_chars rejects them.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

template <typename Integer>
std::optional<Integer> parseWholeInteger(std::string_view text) {
    const std::string_view number = withoutPlusSign(trimmed(text));
    Integer value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value, 10);
    // Empty text, a value out of the type's range ("99999999999" for int) and trailing characters
    // ("5x" stops before end) all give nullopt.
    if (number.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int> parseInteger(std::string_view text) {
    return parseWholeInteger<int>(text);
}

std::optional<std::int64_t> parseInteger64(std::string_view text) {
    return parseWholeInteger<std::int64_t>(text);
}

std::optional<double> parseFloatingPoint(std::string_view text) {
    const std::string_view number = withoutPlusSign(trimmed(text));
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value, std::chars_format::general);
    // isfinite rejects "inf" and "nan", which the general format otherwise parses successfully.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string formatSingle(float value) {
    return formatGeneral(static_cast<double>(value));
}

std::string formatGeneral(double value) {
    // to_chars with a precision prints exactly as printf("%.15g") does in the C locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals) {
    // Room for the largest double (309 digits), a sign, the point and the decimals.
    char buffer[340];
    const int precision = std::clamp(decimals, 0, 20);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

} // namespace vamo::platform
