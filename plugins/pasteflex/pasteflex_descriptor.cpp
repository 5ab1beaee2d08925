/*
 * Builds the pasteflex descriptor once and returns that same instance on every call. It closely
 * follows the flexural-brick family but is written out in full. The size is an edge chosen in
 * ComboBox_bc rather than a size list, the load speed is entered in N/s and read per thousand, and
 * forces are recorded in N. Groups are judged by the Iterative10 rule on the strengths, and the
 * upload uses a layout of its own that takes sizes from the edge field.
 */
#include "plugins/pasteflex/pasteflex_descriptor.h"

#include "plugin/frame/field_builders.h"
#include "plugins/shared_items.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& pasteflexDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m;
        m.name = "pasteflex";
        m.title = " 水泥净浆抗折 ";
        m.prefix = "JJKZ-";
        m.fields = {
            groupNumberField(),
            makeField(FieldId::ComboBox_sjpz, pasteVarieties(), "M40"),
            makeField(FieldId::ComboBox_qddj, pasteGrades(), "40Mpa"),
            makeField(FieldId::ComboBox_sjql, sixAges(), "1"),
            makeField(FieldId::ComboBox_bc, {"30", "40", "50", "60"}, "40"),
            makeField(FieldId::ComboBox_kj, {"50", "100"}, "100"),
            withCaption(makeField(FieldId::ComboBox_ylsd, {"50.00", "80.00", "100.00", "110.00"}, "50.00"),
                        "加载速度(N/s):"),
            makeField(FieldId::ComboBox_xzxs, mortarFactors(), "1"),
            countField(6, "3"),
            modeField(),
            delayField(),
        };
        allowPointInIntegers(m.fields);
        // The variety is read but never written.
        m.saveOrder = {FieldId::ComboBox_qddj, FieldId::ComboBox_sjql, FieldId::ComboBox_bc,
                       FieldId::ComboBox_kj,   FieldId::ComboBox_xzxs, FieldId::ComboBox_ylsd,
                       FieldId::ComboBox_sjks, FieldId::ComboBox_ddlx, FieldId::ComboBox_yssj};
        // The edge handler: changing the span or the factor alone recomputes nothing.
        m.size = SizeRule{.field = FieldId::ComboBox_bc,
                          .formula = SizeFormula::PrismEdgeBending,
                          .defaultFirst = 40,
                          .defaultSpan = 100,
                          .after = AfterArea::DivideByFactor};
        m.factorHandlerActs = false;
        m.speed = SpeedSource::StressRateFieldPerThousand; // entered in N/s
        m.lockedFields = varietyLock();
        m.stopUnlocks = false;
        // Splits grade from variety, makes the age three only for item "27" and uses the Size1
        // size parameter, as the flexural-brick family does.
        m.shParam = ShParamRule{.grade = GradeAssignment::SplitVarietyAndGrade,
                                .age = AgeAssignment::ThreeForListedItems,
                                .ageThreeItems = {"27"},
                                .size = SizeAssignment::Size1};
        m.testSet = TestSetLayout{.grade = GradeRow::VarietyAndGrade, .spanRow = true};
        // The layout is replaced as a whole here, whereas the other descriptors set only its
        // width.
        m.layout = PanelLayout{.width = 290};
        // The summary reads the variety from ComboBox_sjpz and the size from the edge field.
        m.evaluation = {.rule = {rules::RuleFamily::Iterative10, rules::StrengthSource::FromStrengths},
                        .forceFactor = 1000, // forces are recorded in N
                        .secondValue = SecondValueSource::StrengthRow,
                        .summaryMethodName = "水泥净浆抗折",
                        .summary = {.variety = fromField(FieldId::ComboBox_sjpz),
                                    .size = fromField(FieldId::ComboBox_bc)}};
        // PJKYQD is the group column and is fixed at "0" in each row, while PHHZ and KZHZ both
        // carry the peak.
        m.upload = {
            .sizeField = FieldId::ComboBox_bc,
            .columns = {uploadField("LQ", FieldId::ComboBox_sjql),
                        uploadField("SJQD", FieldId::ComboBox_qddj),
                        uploadField("SCCCLX", FieldId::ComboBox_xzxs),
                        uploadValue("PHHZ", UploadSource::Peak), uploadFixed("PJKYQD", "0"),
                        uploadFixed("SJQDBFB", "0.0"), uploadValue("SJKZQD", UploadSource::GradeDigits),
                        uploadField("SNPZ", FieldId::ComboBox_sjpz), uploadValue("KZHZ", UploadSource::Peak),
                        uploadValue("KZQDCDZ", UploadSource::Strength)},
            .groupColumn = "PJKYQD"};
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
