/*
 * Builds the wallflex descriptor once from the flexural-brick family with the cement varieties and
 * brick grades. It then switches the method to N units, with the speed read per thousand and
 * forces scaled by 1000, splits the grade from the variety and uses the brick upload layout.
 */
#include "plugins/wallflex/wallflex_descriptor.h"

#include "plugins/method_families.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& wallflexDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m = brickFlexuralMethod(
            {"wallflex", " 砌墙砖抗折", "QZKZ-", cementVarieties(), "P \u00B7I", brickGrades(), "MU30"},
            "加载速度(N/s)：");
        m.speed = SpeedSource::StressRateFieldPerThousand; // entered in N/s
        m.shParam.grade = GradeAssignment::SplitVarietyAndGrade;
        m.evaluation.forceFactor = 1000; // forces are recorded in N
        m.evaluation.summaryMethodName = "砌墙砖抗折";
        m.upload = brickUpload();
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
