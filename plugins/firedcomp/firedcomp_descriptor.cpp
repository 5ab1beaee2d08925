/*
 * Builds the firedcomp descriptor on the first call, in a lambda that initialises a function-local
 * constant, and returns that same instance on every later call. The fields offer brick variety,
 * grade, age, size, factor and a load speed in kN/s. The size comes from the brick-area formula
 * and the speed from the stress-rate field, and groups are judged by the six-specimen rule on the
 * specimens' strengths.
 */
#include "plugins/firedcomp/firedcomp_descriptor.h"

#include "plugin/frame/field_builders.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& firedcompDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m;
        m.name = "firedcomp";
        m.title = "烧结普通砖抗压";
        m.prefix = "PZKY-";
        m.fields = {
            groupNumberField(),
            makeField(FieldId::ComboBox_sjpz, brickVarieties(), "A"),
            makeField(FieldId::ComboBox_qddj, brickGrades(), "MU30"),
            makeField(FieldId::ComboBox_sjql, {"1", "2", "3"}, "3"),
            makeField(FieldId::ComboBox_mj, brickSizes(), "240*115*53"),
            makeField(FieldId::ComboBox_xzxs, sizeFactors(), "1"),
            withCaption(makeField(FieldId::ComboBox_ylsd, {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0"}, "5.0"),
                        "载荷速度(kN/s)："),
            countField(13, "10"),
            modeField(),
            delayField(),
        };
        m.saveOrder = compressiveSaveOrder(); // the variety is read but never written
        m.size = SizeRule{.formula = SizeFormula::BrickArea,
                          .defaultDiameter = 50,
                          .defaultFirst = 100,
                          .defaultSecond = 100,
                          .defaultRecordSize2 = 100};
        m.speed = SpeedSource::StressRateField;
        // Grades always take two decimals and the strength decimals start at 2, the same pair that
        // wallcomp sets.
        m.grade = GradeRule::AlwaysTwoDecimals;
        m.initialStrengthDecimals = "2";
        m.countMustBeInteger = true;
        m.lockedFields = sizeAndFactorLock();
        m.layout.width = 280;
        // The summary's grade column is taken from the variety field ComboBox_sjpz rather than
        // from ComboBox_qddj, and exchangeDimensions is set as in wallcomp.
        m.evaluation = {.rule = {rules::RuleFamily::SixSpecimen, rules::StrengthSource::FromStrengths},
                        .forceFactor = 1,
                        .secondValue = SecondValueSource::StrengthRow,
                        .summaryMethodName = "烧结普通砖抗压",
                        .summary = {.grade = fromField(FieldId::ComboBox_sjpz)},
                        .exchangeDimensions = true};
        m.upload = flexuralUpload();
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
