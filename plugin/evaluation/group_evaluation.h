#pragma once

#include "plugin/evaluation/evaluation_services.h"
#include "plugin/frame/plugin_module.h"
#include "storage/database.h"

#include <string_view>

namespace vamo::evaluation {

// What the error of an evaluation whose writes failed begins with: nothing of it is stored, and 结束一组
// evaluates the group again.
inline constexpr std::string_view kEvaluationIncomplete = "组评定未完成, 可按“结束一组”重新评定: ";

// The group evaluation of the panel's group: unlocks the fields, reads the stored specimens of
// `groupFile` and applies the rule of the test method over `count` specimens. The valid values replace
// the group's evaluation rows of test_set and, when uploading is on, its summary row in
// output/Normal.mdb; both are written or neither (an error beginning with kEvaluationIncomplete). Only
// then the grid shows them and the group number advances.
void evaluate_group(plugin::PluginModule& module, storage::Database& groupFile, int count, int uploadFlag,
                    const EvaluationServices& services);

} // namespace vamo::evaluation
