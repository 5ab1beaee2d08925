#pragma once

#include "platform/station_identity.h"
#include "plugin/frame/plugin_module.h"
#include "storage/database.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The upload record: one row per finished specimen in shangchuan/sctemp.mdb, table test_nu, which the
// outside upload program takes to the supervision server.
namespace vamo::plugin {

// The statement that makes table test_nu; its defaults are bare words, as the upload program expects.
std::string createUploadTable();

// The digits and points of a grade text ("C30" -> "30", "42.5R" -> "42.5"), "0" when none remain;
// an empty grade stays empty.
std::string gradeDigits(std::string_view grade);

// A peak without its marker: blanks around it removed, then everything up to and including the first
// "*" ("*25.30" -> "25.30"); a text without "*" stays whole.
std::string strippedPeak(std::string_view peak);

// What the upload record carries for a key of the station identity missing in the upload settings file.
inline const platform::StationIdentity uploadIdentityDefaults{"单位ID",   "单位名称", "设备出厂编号",
                                                              "设备编号", "设备名称", "25"};

// The group a finished specimen belongs to, taken before the group evaluation moves the panel on to the
// next group number.
struct UploadGroup {
    std::string number; // Edit_bh
    std::string age; // ComboBox_sjql; empty where the plug-in has none
};
UploadGroup uploadGroupOf(const PanelModel& panel);

// write_upload_record: the row of the specimen just counted in `groupFile` (k = 已试验块数), in place
// of an unfinished row of the same specimen; once k reaches the count, the group strength (有效强度, "0"
// when it is no number) in the plug-in's group column and end_flag "yes" for every row of the group.
// The database is made from the template when missing. One transaction: on any error (no chart image
// or an empty one, a text too long for its column) the upload database stays as it was. `now` gives the date
// and time "yyyy-mm-dd hh:mm:ss".
void write_upload_record(PluginModule& module, storage::Database& groupFile, const UploadGroup& group,
                         const std::function<std::string()>& now);

} // namespace vamo::plugin
