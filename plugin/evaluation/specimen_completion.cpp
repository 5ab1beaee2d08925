/*
 * Finishes one specimen for the host. It builds the specimen's result rows and grid texts. Inside
 * one transaction it stores the curve, the results, the raised tested count and a station-history
 * entry in the group record file. After that it either evaluates a complete group, or, for a
 * fetched test number, writes the exchange row and starts datasave. Last, it writes an upload
 * record when the flags match. record.curorder carries the tested count from storing to
 * evaluating, and endGroupEarly evaluates the group over whatever has been tested so far.
 */
#include "plugin/evaluation/specimen_completion.h"

#include "platform/ascii_text.h"
#include "platform/number_text.h"
#include "platform/process.h"
#include "plugin/evaluation/group_evaluation.h"
#include "plugin/evaluation/shell_messages.h"
#include "plugin/frame/group_file.h"
#include "plugin/frame/group_history.h"
#include "plugin/frame/number_fields.h"
#include "plugin/frame/plugin_error.h"
#include "plugin/frame/specimen_curve.h"
#include "plugin/frame/upload_record.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <cmath>
#include <iterator>
#include <system_error>
#include <utility>

namespace vamo::evaluation {

namespace {

using plugin::FieldId;

// The ddlx text that turns on the delay between specimens of a continuous test.
constexpr const char* continuousTest = "连续试验";
// The shch_flag value that sends a finished specimen down the exchange-row path instead of the
// direct group evaluation.
constexpr const char* fetchedTestNumber = "5aa5";
// Host turns granted between writing the exchange row and starting datasave. Each turn, as the
// exports supply it, processes pending events and sleeps 10 ms.
constexpr int exchangePauses = 11;

// Reads a panel decimals field through integerIn, passing "decimals" as the label for its error.
int decimals(const std::string& text) {
    return plugin::integerIn(text, "decimals");
}

// The rows of result<n> and the two grid cells of a finished specimen.
plugin::SpecimenResults specimenResults(const plugin::PanelModel& panel,
                                        const plugin::MethodDescriptor& method,
                                        const EndOneArguments& arguments, const std::string& marker) {
    const auto& traits = method.evaluation;
    const int forceDigits = decimals(panel.force_decimals());
    const int strengthDigits = decimals(panel.strength_decimals());
    const int sizeDigits = decimals(panel.size_decimals());
    // The force factor scales only the force texts. The strength below is computed from the
    // unscaled peak force.
    const float factor = traits.forceFactor;
    const float force = arguments.peakForce * factor;
    const std::string peak = marker + platform::formatFixed(force, forceDigits);
    // A zero divisor gives infinity or NaN here. The isfinite check below stores such a value as
    // "0".
    const float strength = arguments.peakForce / panel.strengthDivisor();

    plugin::SpecimenResults results;
    results.rows = {
        {"峰值", peak},
        {"上屈服力", platform::formatFixed(arguments.testTime * factor, forceDigits)},
        {"下屈服力", platform::formatFixed(arguments.lowerYield * factor, forceDigits)},
        {"断后标距", platform::formatFixed(arguments.gaugeLength, sizeDigits)},
        {"面积", platform::formatFixed(panel.strengthDivisor(), sizeDigits)},
    };
    // A method with its own results appends its rows after the five common rows and supplies both
    // grid cells. Otherwise a 强度 row is added, and the grid shows the peak text, including any "*"
    // marker, and the strength text.
    if (traits.specimenResults != nullptr) {
        plugin::SpecimenResults own = traits.specimenResults(panel, arguments.peakForce);
        results.rows.insert(results.rows.end(), std::make_move_iterator(own.rows.begin()),
                            std::make_move_iterator(own.rows.end()));
        results.gridForce = std::move(own.gridForce);
        results.gridSecond = std::move(own.gridSecond);
    } else {
        const std::string strengthText =
            std::isfinite(strength) ? platform::formatFixed(strength, strengthDigits) : std::string("0");
        results.rows.push_back({"强度", strengthText});
        results.gridForce = peak;
        results.gridSecond = strengthText;
    }
    return results;
}

// The stored text of a result row, "" when there is none.
std::string resultRow(const plugin::SpecimenResults& results, std::string_view name) {
    // Returns the first row with the name. resultRow(results, "强度") is empty for methods that
    // supply no 强度 row.
    for (const auto& [rowName, value] : results.rows) {
        if (rowName == name) {
            return value;
        }
    }
    return {};
}

// Stores specimen n whole or not at all, with its entry for the station history (specimen-stored) pending
// in the same transaction, appended once it has committed; returns the raised count. The curve's digest is
// the one the host handed over when it counts the points copied, else it is computed from the stored points.
std::string storeSpecimen(storage::Database& groupFile, plugin::PanelModel& panel,
                          history::StationHistory& stationHistory, const std::filesystem::path& stationFolder,
                          const EndOneArguments& arguments, const plugin::SpecimenResults& results,
                          const std::string& user) {
    // Read from the host's curve file before the transaction starts. It is trusted later only if
    // its point count matches.
    const auto handedDigest =
        plugin::handedCurveDigest(stationFolder, arguments.curveFile, arguments.curveTable);
    plugin::GroupHistory history(groupFile, stationHistory, stationFolder, user);
    storage::Transaction transaction(groupFile);
    history.readBefore();
    // The specimen number is one above the tested count read inside the transaction. For example,
    // 2 tested gives specimen 3, with tables result_point3 and result3.
    const int specimen = plugin::readTestedCount(groupFile) + 1;
    const std::string n = std::to_string(specimen);
    const std::string curveTable = "result_point" + n;
    groupFile.execute("Create Table " + curveTable
                      + "(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
                        "length Single default 0,length1 Single default 0,length2 Single default 0,"
                        "speed Single default 0)");
    // Only press, run_time and speed are copied. The length columns keep their default 0.
    groupFile.execute("insert into " + curveTable + "(press,run_time,speed) select press,run_time,speed from "
                      + plugin::curveSource(stationFolder, arguments.curveFile, arguments.curveTable));
    groupFile.execute("Create Table result" + n + "(result_name string,str string)");
    storage::PreparedStatement insertResult(groupFile,
                                            "insert into result" + n + "(result_name,str) values(?,?)");
    for (const auto& [name, value] : results.rows) {
        insertResult.bindText(1, name).bindText(2, value).run();
    }
    // The count row must exist. Its str is raised by one and posted, and the raised text becomes
    // the function's result and the new curorder.
    storage::Query count(groupFile, "Select * from test_set where name=?", {"已试验块数"});
    if (count.eof()) {
        throw storage::DatabaseError("the group record file has no row 已试验块数");
    }
    count.edit();
    const int tested = plugin::integerIn(count.field("str"), "已试验块数");
    const std::string raised = std::to_string(tested + 1);
    count.set("str", raised);
    count.post();

    // The new table numbers its points from 1: its largest ID is the number copied.
    const storage::Query copied(groupFile, "select coalesce(max(ID),0) as points from " + curveTable);
    // Uses the host's digest only when its point count equals the number of points actually
    // copied. Otherwise the digest is recomputed from the stored table.
    const history::KnownCurve curve = handedDigest && handedDigest->points == copied.integerField("points")
                                          ? *handedDigest
                                          : history::storedCurveDigest(groupFile, curveTable);
    const history::GroupDigest after = history.digestAfter(std::pair(specimen, curve));
    // When the method has no 强度 row, the history records the grid's second value instead.
    const std::string strength = resultRow(results, "强度");
    history.record(history::kind::specimenStored,
                   history::DetailJson()
                       .number("specimen", specimen)
                       .text("peak", resultRow(results, "峰值"))
                       .text("strength", strength.empty() ? results.gridSecond : strength)
                       .number("points", curve.points)
                       .text("curve_digest", curve.digest)
                       .text("specimen_hash", after.specimen(specimen)->hash),
                   after.contentHash);
    // The grid cells are filled only after the commit, so a failed store leaves the panel row
    // untouched. Column 1 takes the force text, column 2 the second value, and row tested + 1 is
    // this specimen's row.
    history.commit(transaction);
    panel.setGridCell(1, tested + 1, results.gridForce);
    panel.setGridCell(2, tested + 1, results.gridSecond);
    return raised;
}

// The exchange row of a fetched test number in TransDataDB.mdb, and the start of datasave. True when the
// call ends after the start (the upload record is then not written).
bool writeExchangeRow(plugin::PluginModule& module, storage::Database& groupFile,
                      const EndOneArguments& arguments, int count, const EvaluationServices& services) {
    auto& panel = module.panel();
    auto& record = module.record();
    const auto& traits = module.method().evaluation;
    const auto folder = module.stationFolder();
    const std::string curorder(platform::trimmed(record.curorder));
    // The specimen is the last one when the curorder count has reached the group's count. For
    // example, curorder "6" with count 6 is last.
    const bool last = plugin::integerIn(record.curorder, "已试验块数") >= count;
    // When the method exchanges dimensions, they are rounded to whole numbers from the panel.
    // Otherwise the record's stored texts are used.
    const std::string size1 =
        traits.exchangeDimensions ? platform::formatFixed(panel.first_dimension(), 0) : record.size1;
    const std::string size2 =
        traits.exchangeDimensions ? platform::formatFixed(panel.second_dimension(), 0) : record.size2;
    const std::vector<std::string> leading{
        record.xmid,
        record.grou_table,
        record.synum,
        record.keynum,
        record.set_gly,
        curorder,
        services.now(),
        record.test_all_time,
        panel.text(FieldId::ComboBox_ylsd),
        platform::formatFixed(arguments.peakForce, decimals(panel.force_decimals()))};
    if (last) {
        // The group is evaluated while the row is being made; its Curorder is this specimen's count.
        evaluate_group(module, groupFile, count, arguments.uploadFlag, services);
        record.curorder = "0";
    }
    std::vector<std::string> values = leading;
    // The endflag column is "!" for the last specimen of the group and "#" for every other one.
    values.push_back(last ? "!" : "#");
    values.insert(values.end(), {record.sy_sb, record.hjwd, size1, size2, record.size3});

    auto exchange = storage::Database::open((folder / "TransDataDB.mdb").string());
    // The sixteen values are bound in the listed column order: the ten leading ones, then the
    // flag, then the five record and size texts.
    exchange.execute("insert into testdata(xmid,grou_table,synum,keynum,userid,Curorder,testdate,testtime,"
                     "jh_speed,maxload,endflag,sb_code,sy_environment,size1,size2,size3) "
                     "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     values);
    // Lets the host run for a while after the row is written and before datasave is started.
    for (int i = 0; i < exchangePauses; ++i) {
        services.letHostRun();
    }
    // A message means datasave failed to start. It is shown, and false is returned so the caller
    // goes on to write the upload record.
    const int code = platform::startDetached(folder / "datasave");
    if (const auto message = datasaveStartMessage(code)) {
        module.dialogs().message(*message, "");
        return false;
    }
    return true;
}

} // namespace

std::int32_t completeSpecimen(plugin::PluginModule& module, const EndOneArguments& arguments,
                              const EvaluationServices& services) {
    auto& record = module.record();
    // Cleared first, so dll_test_stored reports 0 if there is no group file or storing throws.
    module.setSpecimenStored(false);
    // The test time is recorded even when no group file exists.
    record.test_all_time = platform::formatGeneral(arguments.testTime);
    const auto path = module.currentGroupFilePath();
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return 0;
    }
    auto& panel = module.panel();
    const auto& method = module.method();
    std::string marker;
    // Asks only for methods with load lines. Answering no marks the specimen with a leading "*".
    if (method.evaluation.asksLoadLine
        && !module.dialogs().askYesNo("是否位于集中载荷作用线之内", "是否在集中线之内")) {
        marker = "*";
    }
    // The module's handle on the group file is closed before the file is opened directly here.
    module.closeGroupFile();
    auto groupFile = storage::Database::open(path.string());
    const plugin::SpecimenResults results = specimenResults(panel, method, arguments, marker);
    record.curorder = storeSpecimen(groupFile, panel, module.stationHistory(), module.stationFolder(),
                                    arguments, results, record.set_gly);
    module.setSpecimenStored(true);

    // The group of this specimen: the evaluation of a complete group moves the panel on to the next one.
    const plugin::UploadGroup uploadGroup = plugin::uploadGroupOf(panel);
    const int count = panel.integerIn(FieldId::ComboBox_sjks);
    const int tested = plugin::integerIn(record.curorder, "已试验块数");
    std::int32_t delay = 0;
    // The delay applies only to continuous tests with specimens still to come. For example, 3 of 6
    // tested with ddlx 连续试验 returns the yssj value.
    if (method.evaluation.continuousDelay && tested < count
        && panel.text(FieldId::ComboBox_ddlx) == continuousTest) {
        delay = panel.integerIn(FieldId::ComboBox_yssj);
    }
    // A specimen that is not fetched evaluates the group once it is complete and resets curorder
    // to "0". A fetched one whose method writes no exchange row does neither.
    if (record.shch_flag != fetchedTestNumber) {
        if (tested >= count) {
            evaluate_group(module, groupFile, count, arguments.uploadFlag, services);
            record.curorder = "0";
        }
    } else if (method.evaluation.writesExchangeRow) {
        if (writeExchangeRow(module, groupFile, arguments, count, services)) {
            return delay;
        }
    }
    // The upload record is written only when the host's flag equals the method's flag. It is
    // skipped after a successful datasave start.
    if (arguments.uploadFlag == method.upload.uploadFlag) {
        plugin::write_upload_record(module, groupFile, uploadGroup, services.now);
    }
    return delay;
}

void endGroupEarly(plugin::PluginModule& module, std::int32_t uploadFlag,
                   const EvaluationServices& services) {
    const auto path = module.currentGroupFilePath();
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return;
    }
    auto& panel = module.panel();
    module.closeGroupFile();
    auto groupFile = storage::Database::open(path.string());
    // The tested count is read from the file, not from curorder.
    const int tested = plugin::readTestedCount(groupFile);
    const int count = panel.integerIn(FieldId::ComboBox_sjks);
    // For example, 4 tested of 6 marks rows 5 and 6 with "-".
    for (int row = tested + 1; row <= count; ++row) {
        panel.setGridCell(1, row, "-");
        panel.setGridCell(2, row, "-");
    }
    // Evaluates over the tested count, not over the sjks count.
    evaluate_group(module, groupFile, tested, uploadFlag, services);
}

} // namespace vamo::evaluation
