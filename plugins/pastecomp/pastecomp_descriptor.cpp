/*
 * Builds the pastecomp descriptor once from the cement-prism family, with "29" as the only item
 * whose age becomes three. It uploads with the compressive layout plus an SNPZ column filled from
 * the variety field.
 */
#include "plugins/pastecomp/pastecomp_descriptor.h"

#include "plugins/method_families.h"
#include "plugins/shared_items.h"
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

const MethodDescriptor& pastecompDescriptor() {
    static const MethodDescriptor method = [] {
        MethodDescriptor m = cementPrismMethod(
            {"pastecomp", " 水泥净浆抗压", "JJKY-", pasteVarieties(), "M40", pasteGrades(), "40Mpa"}, {"29"});
        m.evaluation.summaryMethodName = "水泥净浆抗压";
        m.evaluation.summary.variety = fromField(FieldId::ComboBox_sjpz);
        m.upload = compressiveUpload();
        m.upload.columns.push_back(uploadField("SNPZ", FieldId::ComboBox_sjpz));
        return m;
    }();
    return method;
}

} // namespace vamo::plugins
