/*
 * Builds the unconfcomp descriptor once. It has two grades, sizes marked Φ, a stress rate in MPa/s
 * with a separate speed field and a section-area size rule. Groups are judged by a plain mean on
 * the force text and uploaded with the block layout.
 */
#include "plugins/unconfcomp/unconfcomp_descriptor.h"

#include "plugin/frame/field_builders.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& unconfcompDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m;
        m.name = "unconfcomp";
        m.title = "无侧限抗压";
        m.prefix = "WCKY-";
        m.fields = {
            groupNumberField(),
            makeField(FieldId::ComboBox_qddj, {"2Mpa", "4Mpa"}, "2Mpa"),
            makeField(FieldId::ComboBox_sjql, fourAges(), "7"),
            makeField(FieldId::ComboBox_mj, {"Φ50*50", "Φ100*100", "Φ150*150"}, "Φ150*150"),
            makeField(FieldId::ComboBox_xzxs, sizeFactors(), "1"),
            withCaption(makeField(FieldId::ComboBox_ylsd,
                                  {"0.05", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}, "0.1"),
                        "应力速度(Mpa/s)："),
            speedField(),
            countField(13, "9"),
            modeField(),
            delayField(),
        };
        m.saveOrder = compressiveSaveOrder();
        // The fixed areas equal π·d²/4 divided by 1000: d = 150 gives 17671.459/1000 = 17.671459
        // and d = 50 gives 1.9634954. The two smaller sizes pair with the factor text "0.95".
        m.size = SizeRule{.fixed = {{"Φ150*150", 17.671459f, "1"},
                                    {"Φ100*100", 7.8539815f, "0.95"},
                                    {"Φ50*50", 1.9634954f, "0.95"}},
                          .formula = SizeFormula::SectionArea,
                          .defaultDiameter = 150,
                          .defaultFirst = 150,
                          .defaultSecond = 150};
        takesStressRate(m);
        // Unlike firedcomp and wallcomp, grades here are not always given two decimals.
        m.grade = GradeRule::TwoDecimalsForTwoMpa;
        m.lockedFields = sizeAndFactorLock();
        m.layout.width = 272;
        // The summary turns off spanColumn, and its speed column reads the speed field.
        m.evaluation = {.rule = {rules::RuleFamily::PlainMean, rules::StrengthSource::FromForceText},
                        .forceFactor = 1,
                        .secondValue = SecondValueSource::ForceByDivisor,
                        .summaryMethodName = "无侧限抗压",
                        .summary = {.speed = fromField(FieldId::speed), .spanColumn = false}};
        m.upload = blockUpload();
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
