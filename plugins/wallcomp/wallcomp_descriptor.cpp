/*
 * Builds the wallcomp descriptor once and returns the same instance on every call. Its grade field
 * is hidden and not restored, so the panel shows age, brick size, factor and load speed. The size
 * comes from a wall-brick area rule with two fixed entries. Groups are judged by a plain mean on
 * the force text and uploaded with the brick layout.
 */
#include "plugins/wallcomp/wallcomp_descriptor.h"

#include "plugin/frame/field_builders.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& wallcompDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m;
        m.name = "wallcomp";
        m.title = "砌墙砖抗压";
        m.prefix = "QZKY-";
        // No grade: the field is hidden and always " "; its key is written but never read.
        FieldSpec grade = makeField(FieldId::ComboBox_qddj, {" "}, " ");
        grade.visible = false;
        grade.restored = false;
        m.fields = {
            groupNumberField(),
            grade,
            makeField(FieldId::ComboBox_sjql, {"1", "2", "3"}, "3"),
            makeField(FieldId::ComboBox_mj, brickSizes(), "240*115*53"),
            makeField(FieldId::ComboBox_xzxs, sizeFactors(), "1"),
            withCaption(makeField(FieldId::ComboBox_ylsd, {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0"}, "4.0"),
                        "载荷速度(kN/s)："),
            countField(13, "10"),
            modeField(),
            delayField(),
        };
        m.saveOrder = compressiveSaveOrder();
        // Each fixed entry gives the area divided by 1000 followed by the two sides: 100·190 =
        // 19000 gives 19.0 and 110·180 = 19800 gives 19.8.
        m.size = SizeRule{
            .fixed = {{"100*190", 19.0f, "1", 100.0f, 190.0f}, {"110*180", 19.8f, "1", 110.0f, 180.0f}},
            .formula = SizeFormula::WallBrickArea,
            .defaultDiameter = 50,
            .defaultFirst = 50,
            .defaultSecond = 50,
            .defaultRecordSize2 = 100};
        m.speed = SpeedSource::StressRateField;
        m.grade = GradeRule::AlwaysTwoDecimals;
        m.initialStrengthDecimals = "2";
        m.lockedFields = sizeAndFactorLock();
        // A FixedBlank grade row goes with the hidden grade field.
        m.testSet.grade = GradeRow::FixedBlank;
        m.layout.width = 280;
        m.evaluation = {.rule = {rules::RuleFamily::PlainMean, rules::StrengthSource::FromForceText},
                        .forceFactor = 1,
                        .secondValue = SecondValueSource::ForceByDivisor,
                        .summaryMethodName = "砌墙砖抗压",
                        .summary = {},
                        .exchangeDimensions = true};
        m.upload = brickUpload();
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
