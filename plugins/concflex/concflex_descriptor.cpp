/*
 * Builds the concflex descriptor once and returns that same instance on every call. A lambda fills
 * a MethodDescriptor with the panel fields, the save order shared with the compressive methods, a
 * beam size rule, the size-and-factor lock and the flexural upload layout, and the function-local
 * static keeps it for the life of the program. The fixed sizes follow the formula in the comment
 * below: a 150 edge gives 150³/(3000·150) = 7.5 and a 100 edge gives 10000/3000 ≈ 3.333. The
 * smallest beam also carries 0.85, one of the two choices of the ComboBox_xzxs field.
 */
#include "plugins/concflex/concflex_descriptor.h"

#include "plugin/frame/field_builders.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& concflexDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m;
        m.name = "concflex";
        m.title = "普通混凝土抗折";
        m.prefix = "SNKZ-";
        m.fields = {
            groupNumberField(),
            makeField(FieldId::ComboBox_qddj, concreteGrades(), "C15"),
            makeField(FieldId::ComboBox_sjql, fourAges(), "7"),
            makeField(FieldId::ComboBox_mj, {"150*150*600", "150*150*550", "100*100*400"}, "150*150*600"),
            makeField(FieldId::ComboBox_xzxs, {"0.85", "1"}, "1"),
            withCaption(makeField(FieldId::ComboBox_ylsd,
                                  {"0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09", "0.1"},
                                  "0.02"),
                        "应力速度(Mpa/s)："),
            speedField(),
            countField(3, "3"),
            modeField(),
            delayField(),
        };
        m.saveOrder = compressiveSaveOrder();
        // The section factor of a beam: b^3 / (3000 b).
        m.size = SizeRule{.fixed = {{"150*150*600", 7.5f, "1"},
                                    {"150*150*550", 7.5f, "1"},
                                    {"100*100*400", 3.3333333f, "0.85"}},
                          .formula = SizeFormula::BeamSection,
                          .defaultDiameter = 150,
                          .defaultFirst = 150};
        takesStressRate(m);
        m.lockedFields = sizeAndFactorLock();
        m.layout.width = 272;
        // Evaluated by the LoadLine rule on the force text, with forces used as recorded (factor
        // 1) and the summary's speed read from the speed field.
        m.evaluation = {.rule = {rules::RuleFamily::LoadLine, rules::StrengthSource::FromForceText},
                        .forceFactor = 1,
                        .secondValue = SecondValueSource::ForceByDivisor,
                        .summaryMethodName = "普通混凝土抗折",
                        .summary = {.speed = fromField(FieldId::speed)},
                        .asksLoadLine = true};
        m.upload = flexuralUpload();
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
