/*
 * Builds the mortcomp descriptor once from the cement-prism family. It supplies the cement
 * varieties, eight grades from 32.5 to 62.5R with 42.5 as the default, and five items for which
 * the age becomes three, and then gives the method an upload layout of its own.
 */
#include "plugins/mortcomp/mortcomp_descriptor.h"

#include "plugins/method_families.h"
#include "plugins/shared_items.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& mortcompDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m =
            cementPrismMethod({"mortcomp",
                               " 水泥胶砂抗压 ",
                               "SNJS-",
                               cementVarieties(),
                               "P \u00B7I",
                               {"32.5", "32.5R", "42.5", "42.5R", "52.5", "52.5R", "62.5", "62.5R"},
                               "42.5"},
                              {"29", "513", "515", "525", "527"});
        m.evaluation.summaryMethodName = "水泥胶砂抗压";
        // The summary's grade is taken from the variety field, not from ComboBox_qddj.
        m.evaluation.summary.grade = fromField(FieldId::ComboBox_sjpz);
        // This layout holds the compressive columns without PJKYQD and SJQDBFB, adding SJPZ,
        // SJType "SNJS", KYQDPJZ and SNPZ; the variety field feeds both SJPZ and SNPZ.
        m.upload = {.columns = {uploadField("LQ", FieldId::ComboBox_sjql),
                                uploadField("SJQD", FieldId::ComboBox_qddj),
                                uploadValue("SJKYQD", UploadSource::GradeDigits),
                                uploadField("SCCCLX", FieldId::ComboBox_xzxs),
                                uploadValue("PHHZ", UploadSource::Peak),
                                uploadValue("KYHZ", UploadSource::Peak),
                                uploadValue("KYQDCDZ", UploadSource::Strength),
                                uploadField("SJPZ", FieldId::ComboBox_sjpz), uploadFixed("SJType", "SNJS"),
                                uploadFixed("KYQDPJZ", "0"), uploadField("SNPZ", FieldId::ComboBox_sjpz)},
                    .groupColumn = "KYQDPJZ"};
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
