/*
 * Returns the upload layouts that several methods share, each as a fresh value that callers may
 * extend, as pastecomp does by appending a column. Each layout lists columns filled from a panel
 * field, from a computed value or from fixed text. The group column it names is always one of its
 * fixed columns.
 */
#include "plugins/upload_layouts.h"

namespace vamo::plugins {

using namespace plugin;

// PHHZ and KYHZ both carry the unstripped peak, while PJKYQD and SJQDBFB start as "0" and "0.0".
UploadRecordLayout compressiveUpload() {
    return {
        .columns = {uploadField("LQ", FieldId::ComboBox_sjql), uploadField("SJQD", FieldId::ComboBox_qddj),
                    uploadValue("SJKYQD", UploadSource::GradeDigits),
                    uploadField("SCCCLX", FieldId::ComboBox_xzxs), uploadValue("PHHZ", UploadSource::Peak),
                    uploadFixed("PJKYQD", "0"), uploadFixed("SJQDBFB", "0.0"),
                    uploadValue("KYHZ", UploadSource::Peak), uploadValue("KYQDCDZ", UploadSource::Strength)},
        .groupColumn = "PJKYQD"};
}

UploadRecordLayout brickUpload() {
    return {
        .columns = {uploadField("LQ", FieldId::ComboBox_sjql), uploadField("SJQD", FieldId::ComboBox_qddj),
                    uploadValue("SJKYQD", UploadSource::GradeDigits),
                    uploadField("SCCCLX", FieldId::ComboBox_xzxs),
                    uploadValue("PHHZ", UploadSource::StrippedPeak), uploadFixed("PJKYQD", "0"),
                    uploadValue("KYHZ", UploadSource::Peak), uploadValue("KYQDCDZ", UploadSource::Strength)},
        .groupColumn = "PJKYQD"};
}

UploadRecordLayout blockUpload() {
    return {
        .columns = {uploadField("LQ", FieldId::ComboBox_sjql), uploadField("SJQD", FieldId::ComboBox_qddj),
                    uploadValue("SJKYQD", UploadSource::GradeDigits),
                    uploadField("SCCCLX", FieldId::ComboBox_xzxs),
                    uploadValue("PHHZ", UploadSource::StrippedPeak), uploadFixed("KYQDPJZ", "0"),
                    uploadValue("KYHZ", UploadSource::Peak), uploadValue("KYQDCDZ", UploadSource::Strength)},
        .groupColumn = "KYQDPJZ"};
}

// KWLQDZ and KYQDCDZ both take the strength, PHHZ takes the stripped peak and KYHZ the raw one.
// ZZJKD is fixed at "100", JMKD and JMGD at "0.0", and DLMSFWYJHDWC comes from InsideLoadLines.
UploadRecordLayout flexuralUpload() {
    return {
        .columns = {uploadField("LQ", FieldId::ComboBox_sjql), uploadField("SJQD", FieldId::ComboBox_qddj),
                    uploadField("SCCCLX", FieldId::ComboBox_xzxs),
                    uploadValue("SJKZQD", UploadSource::GradeDigits),
                    uploadValue("PHHZ", UploadSource::StrippedPeak),
                    uploadValue("KWLQDZ", UploadSource::Strength), uploadFixed("KWLQDCDZ", "0"),
                    uploadFixed("BZSJKWLQD", "0"), uploadFixed("ZZJKD", "100"), uploadFixed("JMKD", "0.0"),
                    uploadFixed("JMGD", "0.0"), uploadValue("DLMSFWYJHDWC", UploadSource::InsideLoadLines),
                    uploadValue("KYHZ", UploadSource::Peak), uploadValue("KYQDCDZ", UploadSource::Strength)},
        .groupColumn = "KWLQDCDZ"};
}

} // namespace vamo::plugins
