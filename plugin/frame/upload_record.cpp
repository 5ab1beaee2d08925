/*
 * Writes one row per finished specimen into table test_nu of the upload database, with the chart
 * image as a blob. write_upload_record reads the chart image first, then opens the upload
 * database, creating it with the statement from createUploadTable when needed. It reads the tested
 * count k from the group record file, and that specimen's peak and strength from table result<k>.
 * It joins these with the station identity, the panel and the method's upload layout into column
 * and value pairs. In one transaction it deletes the specimen's unfinished row and appends the new
 * one; once k reaches the panel's count, it writes the group strength and closes every row of the
 * group.
 */
#include "plugin/frame/upload_record.h"

#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/platform_error.h"
#include "platform/upload_link_names.h"
#include "plugin/frame/group_file.h"
#include "plugin/frame/normal_database.h"
#include "plugin/frame/test_set_rows.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <utility>
#include <vector>

namespace vamo::plugin {
namespace {

namespace link = platform::upload_link;

// Goes into RJBBH of every row this code writes.
constexpr const char* softwareVersion = "V009";
// A new row's end_flag and read_flag; the delete also uses it to find the earlier unfinished row
// of the same specimen.
constexpr const char* unfinished = "no";
constexpr const char* finished = "yes";

// What the group record file holds of specimen k.
struct StoredSpecimen {
    // Empty when the group record file has no result<k> table or the table has no 峰值 row.
    std::string peak; // 峰值
    std::string strength; // 强度
};

// The str of the first row whose result_name matches, or an empty string when none does; the name
// is bound as a parameter, and only the table name is joined into the text.
std::string resultText(storage::Database& groupFile, const std::string& table, const char* name) {
    storage::Query query(groupFile, "Select * from " + table + " where result_name=?", {name});
    return query.eof() ? std::string() : query.field("str");
}

// The table name comes from the count, so k = 3 reads "result3". When that table is missing, peak
// and strength are both empty, and columns drawn from them upload empty.
StoredSpecimen storedSpecimen(storage::Database& groupFile, int k) {
    const std::string table = "result" + std::to_string(k);
    if (!groupFile.hasTable(table)) {
        return {};
    }
    return {resultText(groupFile, table, "峰值"), resultText(groupFile, table, "强度")};
}

// The group strength of the latest evaluation (the last row: a file evaluated again by an earlier version
// holds the row twice), "0" when it is no number.
std::string groupStrength(storage::Database& groupFile) {
    storage::Query query(groupFile, "Select * from test_set where name=?", {"有效强度"});
    if (query.eof()) {
        return "0";
    }
    // The last matching row wins. Its text is kept as written ("35.2" stays "35.2"), and any text
    // that does not parse as a number becomes "0".
    query.last();
    const std::string text = query.field("str");
    return platform::parseFloatingPoint(text) ? text : "0";
}

// Turns one layout column into its text. InsideLoadLines looks at the trimmed peak: a peak
// starting with '*' gives "否", any other peak gives "是". The final return only runs for a source
// value that no case names.
std::string columnValue(const UploadColumn& column, const PanelModel& panel, const StoredSpecimen& stored) {
    switch (column.source) {
    case UploadSource::Field:
        return panel.text(column.field);
    case UploadSource::Fixed:
        return column.text;
    case UploadSource::Peak:
        return stored.peak;
    case UploadSource::StrippedPeak:
        return strippedPeak(stored.peak);
    case UploadSource::GradeDigits:
        return gradeDigits(panel.text(FieldId::ComboBox_qddj));
    case UploadSource::Strength:
        return stored.strength;
    case UploadSource::InsideLoadLines:
        return platform::trimmed(stored.peak).starts_with('*') ? "否" : "是";
    }
    return {};
}

} // namespace

std::string createUploadTable() {
    return std::string("Create Table test_nu(ID int IDENTITY(1,1) PRIMARY KEY,")
           + "UserID Text(255) default 单位ID," + "UName Text(255) default 单位名称,"
           + "SYBH Text(255) default 试验编号," + "SYMC Text(255) default 试验名称,"
           + "LQ Text(255) default 3," + "SJQD Text(255) default 0," + "DJQD Text(255) default 0,"
           + "SJPZ Text(255) default 0," + "SJType Text(255) default SNJS," + "SJBH Text(255) default 0,"
           + "ZDGS Text(255) default 3," + "SCCCLX Text(255) default 0,"
           + "SCCC Text(255) default 100*100*100," + "ZZJKD Text(255) default 100,"
           + "JMKD Text(255) default 0," + "JMGD Text(255) default 0," + "DLMSFWYJHDWC Text(255) default 0,"
           + "KWLQDZ Text(255) default 0," + "KWLQDCDZ Text(255) default 0,"
           + "BZSJKWLQD Text(255) default 0," + "KYQDPJZ Text(255) default 0," + "KZQD Text(255) default 0,"
           + "KZQDPJZ Text(255) default 0," + "PHHZ Text(255) default 0," + "KYQD Text(255) default 0,"
           + "PJKYQD Text(255) default 0," + "SJQDBFB Text(255) default 0," + "SYSJ Text(30),"
           + "SYRQ Text(30) ," + "HJWD Text(30) ," + "SBCCBH Text(255) default 设备出厂编号,"
           + "RJBBH Text(255) default 软件版本号," + "SBBH Text(255) default 设备编号,"
           + "SBMC Text(255) default 设备名称," + "Operator Text(255) default 试验人," + "ACSData IMAGE,"
           + "end_flag Text(10)," + "read_flag Text(10)," + "SNPZ Text(10)," + "SJKYQD Text(10),"
           + "SJKZQD Text(10)," + "KYHZ Text(10)," + "KYQDCDZ Text(10)," + "KZHZ Text(10),"
           + "KZQDCDZ Text(10))";
}

// Keeps digits and points in their order and checks nothing else, so "A7.5" gives "7.5" and
// "1.2.3" stays "1.2.3".
std::string gradeDigits(std::string_view grade) {
    if (grade.empty()) {
        return {};
    }
    std::string digits;
    for (const char c : grade) {
        if ((c >= '0' && c <= '9') || c == '.') {
            digits += c;
        }
    }
    return digits.empty() ? "0" : digits;
}

// The peak is trimmed before the search, so " *25.30 " gives "25.30". Only the first marker goes:
// "**5" gives "*5". The rest is not trimmed again, so "* 25" gives " 25".
std::string strippedPeak(std::string_view peak) {
    const std::string text(platform::trimmed(peak));
    const auto marker = text.find('*');
    return marker == std::string::npos ? text : text.substr(marker + 1);
}

// A panel without ComboBox_sjql gives an empty age; the age only filters rows when the layout sets
// ageSelectsRows.
UploadGroup uploadGroupOf(const PanelModel& panel) {
    return {panel.text(FieldId::Edit_bh),
            panel.hasField(FieldId::ComboBox_sjql) ? panel.text(FieldId::ComboBox_sjql) : std::string()};
}

void write_upload_record(PluginModule& module, storage::Database& groupFile, const UploadGroup& group,
                         const std::function<std::string()>& now) {
    const MethodDescriptor& method = module.method();
    const UploadRecordLayout& layout = method.upload;
    const PanelModel& panel = module.panel();
    const auto stationFolder = module.stationFolder();
    const auto folder = stationFolder / link::folder;

    // Without the chart image nothing is written; an empty file (a save that failed) is no image either.
    const auto imagePath = folder / link::chartImage;
    // This check comes before the upload database is opened. A missing or empty image therefore
    // neither creates the database nor touches it.
    const auto image = platform::readFileIfExists(imagePath);
    if (!image || image->empty()) {
        throw platform::FileError("cannot read the chart image " + imagePath.string()
                                  + (image ? ": the file is empty" : ": the file does not exist"));
    }
    auto uploads = openNormalDatabase(stationFolder, folder / link::database, createUploadTable());
    // The specimen must already be counted in the group record file, because k picks both the SJBH
    // value and the result table.
    const int k = readTestedCount(groupFile);
    const std::string specimen = std::to_string(k);
    const StoredSpecimen stored = storedSpecimen(groupFile, k);
    const platform::StationIdentity station =
        platform::readStationIdentity(folder / link::settingsFile, uploadIdentityDefaults);

    // The fixed columns come first, and the layout's columns are set after them in the loop below.
    // SYRQ and SYSJ call now() separately, so each one gets the full date-and-time text.
    std::vector<std::pair<std::string, std::string>> row{
        {"UserID", station.unitId},
        {"UName", station.unitName},
        {"SYBH", group.number},
        {"SYMC", methodNameWithoutSpaces(method)},
        {"SJBH", specimen},
        {"ZDGS", panel.text(FieldId::ComboBox_sjks)},
        {"SCCC", panel.text(layout.sizeField)},
        {"KYQD", stored.strength},
        {"SYRQ", now()},
        {"SYSJ", now()},
        {"HJWD", station.ambientTemperature},
        {"SBCCBH", station.factoryNumber},
        {"RJBBH", softwareVersion},
        {"SBBH", station.deviceNumber},
        {"SBMC", station.deviceName},
        {"Operator", module.record().set_gly},
        {"end_flag", unfinished},
        {"read_flag", unfinished},
    };
    for (const UploadColumn& column : layout.columns) {
        row.emplace_back(column.column, columnValue(column, panel, stored));
    }

    // Every value is bound: a quote in a group number or a station name selects nothing else.
    std::string groupRows = " where SYBH=?";
    // The values must follow the placeholders of groupRows in order: SYBH, then LQ when present,
    // then UserID and UName.
    std::vector<std::string> groupValues{group.number};
    if (layout.ageSelectsRows) {
        groupRows += " and LQ=?";
        groupValues.push_back(group.age);
    }
    groupRows += " and UserID=? and UName=?";
    groupValues.insert(groupValues.end(), {station.unitId, station.unitName});
    // The given values go before the group values, to match statements of the form "set X=? where
    // ...".
    const auto withGroupValues = [&groupValues](std::vector<std::string> values) {
        values.insert(values.end(), groupValues.begin(), groupValues.end());
        return values;
    };

    storage::Transaction transaction(uploads);
    // The specimen's earlier unfinished row is removed, so a specimen written again replaces its
    // row. Rows already marked finished are left alone.
    std::vector<std::string> unfinishedRow = groupValues;
    unfinishedRow.insert(unfinishedRow.end(), {unfinished, specimen});
    uploads.execute("delete from test_nu" + groupRows + " and end_flag=? and SJBH=?", unfinishedRow);
    {
        // The condition 1=0 opens the table's columns with no rows; the query exists only to
        // append one row.
        storage::Query table(uploads, "select * from test_nu where 1=0");
        table.append();
        for (const auto& [column, value] : row) {
            table.set(column, value);
        }
        table.setBlob("ACSData", *image);
        table.post();
    }
    // With a count of "3", k = 3 closes the group, and so does any larger k. Smaller counts only
    // add the row.
    if (k >= panel.integerIn(FieldId::ComboBox_sjks)) {
        // The statement covers every row of the group, including the one just posted. For cmodulus
        // the group column is PJKYQD, which each row first holds as "0".
        uploads.execute("update test_nu set " + layout.groupColumn + "=?" + groupRows,
                        withGroupValues({groupStrength(groupFile)}));
        uploads.execute("update test_nu set end_flag=?" + groupRows, withGroupValues({finished}));
    }
    transaction.commit();
}

} // namespace vamo::plugin
