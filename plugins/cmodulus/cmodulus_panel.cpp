/*
 * Works out what the elastic modulus test derives from its panel. The fixed loads are read
 * straight from gdzh and ddzh, and these calls fail when a field holds no number. The per-specimen
 * results compute the modulus in single precision; a missing number or a zero deformation
 * difference gives 0.
 */
#include "plugins/cmodulus/cmodulus_panel.h"

#include "platform/number_text.h"
#include "plugin/frame/number_fields.h"

#include <cmath>
#include <string>

namespace vamo::plugins::cmodulus {

using plugin::FieldId;
using plugin::PanelModel;

namespace {

// Unlike numberIn, a text that is not a number gives 0 instead of an error.
float numberOrZero(const PanelModel& panel, FieldId id) {
    const auto value = platform::parseFloatingPoint(panel.text(id));
    return value ? static_cast<float>(*value) : 0.0f;
}

// The elastic modulus, in single precision step by step; 0 when a field holds no number, and when the
// deformations are equal (no finite modulus).
float elasticModulus(const PanelModel& panel) {
    // All five fields must parse before any arithmetic is done, so one bad field gives 0 rather
    // than a partial result.
    for (FieldId id : {FieldId::gdzh, FieldId::ddzh, FieldId::bju, FieldId::gbxzh, FieldId::dbxzh}) {
        if (!platform::parseFloatingPoint(panel.text(id))) {
            return 0.0f;
        }
    }
    // Example: gdzh 50, ddzh 20, divisor 10, bju 150, gbxzh 0.05 and dbxzh 0.02. Then 30 / 10 = 3,
    // times 150 = 450, divided by 0.03 gives 15000.
    float d = numberOrZero(panel, FieldId::gdzh) - numberOrZero(panel, FieldId::ddzh);
    d = d / panel.strengthDivisor();
    d = d * numberOrZero(panel, FieldId::bju);
    const float modulus = d / (numberOrZero(panel, FieldId::gbxzh) - numberOrZero(panel, FieldId::dbxzh));
    // A zero difference, or a zero divisor above, yields an infinity or NaN; the check maps both
    // to 0.
    return std::isfinite(modulus) ? modulus : 0.0f;
}

} // namespace

float highFixedLoad(const PanelModel& panel) {
    return static_cast<float>(panel.numberIn(FieldId::gdzh));
}

float lowFixedLoad(const PanelModel& panel) {
    return static_cast<float>(panel.numberIn(FieldId::ddzh));
}

// The gauge length and deformations are shown with three decimals. The modulus uses the strength
// decimals, and the peak force uses the force decimals. The grid shows the modulus rounded to a
// whole number, so 15000.4 appears as "15000".
plugin::SpecimenResults modulusResults(const PanelModel& panel, float peakForce) {
    const int forceDigits = plugin::integerIn(panel.force_decimals(), "decimals");
    const int strengthDigits = plugin::integerIn(panel.strength_decimals(), "decimals");
    const float modulus = elasticModulus(panel);
    const std::string modulusText = platform::formatFixed(modulus, strengthDigits);
    return {.rows = {{"标距", platform::formatFixed(numberOrZero(panel, FieldId::bju), 3)},
                     {"低变形值", platform::formatFixed(numberOrZero(panel, FieldId::dbxzh), 3)},
                     {"高变形值", platform::formatFixed(numberOrZero(panel, FieldId::gbxzh), 3)},
                     {"弹性模量", modulusText},
                     {"强度", modulusText}},
            .gridForce = platform::formatFixed(modulus, 0),
            .gridSecond = platform::formatFixed(peakForce, forceDigits)};
}

} // namespace vamo::plugins::cmodulus
