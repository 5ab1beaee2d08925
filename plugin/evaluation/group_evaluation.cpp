#include "plugin/evaluation/group_evaluation.h"

#include "platform/number_text.h"
#include "plugin/evaluation/evaluation_rules.h"
#include "plugin/evaluation/group_number.h"
#include "plugin/evaluation/group_records.h"
#include "plugin/evaluation/summary_store.h"
#include "plugin/frame/group_file.h"
#include "plugin/frame/group_history.h"
#include "plugin/frame/number_fields.h"
#include "plugin/frame/plugin_error.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <algorithm>
#include <optional>
#include <set>

namespace vamo::evaluation {

namespace {

using plugin::FieldId;

// The str of the row `name` of table result<specimen>, "0" when it cannot be read.
std::string resultText(storage::Database& groupFile, const std::set<std::string>& tables, int specimen,
                       const std::string& name) {
    const std::string table = "result" + std::to_string(specimen);
    if (tables.count(table) == 0) {
        return "0";
    }
    try {
        storage::Query query(groupFile, "Select * from " + table + " where result_name=?", {name});
        return query.eof() ? "0" : query.field("str");
    } catch (const std::exception&) {
        return "0";
    }
}

// The stored text as a number: a "*" (a specimen outside the load lines) reads as a leading "0".
float storedNumber(std::string text, const std::string& what) {
    std::replace(text.begin(), text.end(), '*', '0');
    const auto value = platform::parseFloatingPoint(text);
    if (!value) {
        throw plugin::ConversionError("'" + text + "' is not a number (" + what + ")");
    }
    return static_cast<float>(*value);
}

std::string summaryText(const plugin::PanelModel& panel, const plugin::SummaryText& source) {
    return source.field ? panel.text(*source.field) : source.fixed;
}

std::string groupFileEntry(plugin::PluginModule& module) {
    return module.currentGroupFilePath().string() + ";";
}

// The stored peaks and second values of specimens 1..kMaxSpecimens, with the panel's decimals and divisor.
rules::GroupInput storedGroup(const plugin::PanelModel& panel, const plugin::EvaluationTraits& traits,
                              storage::Database& groupFile, int count) {
    rules::GroupInput group;
    group.count = count;
    group.forceDecimals = plugin::integerIn(panel.force_decimals(), "force_decimals");
    group.strengthDecimals = plugin::integerIn(panel.strength_decimals(), "strength_decimals");
    group.strengthDivisor = panel.strengthDivisor();
    if (panel.hasField(FieldId::gdzh)) {
        const auto high = platform::parseFloatingPoint(panel.text(FieldId::gdzh));
        group.highFixedLoad = high ? static_cast<float>(*high) : 0.0f;
    }
    const auto tableList = groupFile.tableNames();
    const std::set<std::string> tables(tableList.begin(), tableList.end());
    const std::string secondName =
        traits.secondValue == plugin::SecondValueSource::ModulusRow ? "弹性模量" : "强度";
    for (int i = 1; i <= rules::kMaxSpecimens; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        group.peakTexts[index] = resultText(groupFile, tables, i, "峰值");
        group.force[index] = storedNumber(group.peakTexts[index], "峰值 of specimen " + std::to_string(i));
        if (traits.secondValue == plugin::SecondValueSource::ForceByDivisor) {
            group.second[index] =
                group.strengthDivisor != 0.0f ? group.force[index] / group.strengthDivisor : 0.0f;
        } else {
            group.second[index] = storedNumber(resultText(groupFile, tables, i, secondName),
                                               secondName + " of specimen " + std::to_string(i));
        }
    }
    return group;
}

std::vector<SummaryValue> summaryRow(plugin::PluginModule& module, const rules::GroupInput& group,
                                     const rules::GroupOutcome& outcome, const EvaluationServices& services) {
    const auto& panel = module.panel();
    const auto& traits = module.method().evaluation;
    std::vector<SummaryValue> row{
        {"wbbh", panel.text(FieldId::Edit_bh)},
        {"synx", traits.summaryMethodName},
        {"sjpz", summaryText(panel, traits.summary.variety)},
        {"qddj", summaryText(panel, traits.summary.grade)},
        {"sjgg", summaryText(panel, traits.summary.size)},
        {"speed", summaryText(panel, traits.summary.speed)},
        {"numb", panel.text(FieldId::ComboBox_sjks)},
    };
    if (traits.summary.spanColumn) {
        row.push_back({"kj", "100"});
    }
    row.push_back({"mj", platform::formatFixed(panel.area_factor() * 1000.0f, 3)});
    row.push_back({"xzxs", summaryText(panel, traits.summary.factor)});
    for (int i = 1; i <= rules::kMaxSpecimens; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        row.push_back({"zhz" + std::to_string(i), platform::formatFixed(group.force[index], 3)});
        row.push_back({"qdz" + std::to_string(i), platform::formatFixed(group.second[index], 3)});
    }
    row.push_back({"yxlz", outcome.validForce});
    row.push_back({"yxqd", outcome.validStrength});
    row.push_back({"lq", summaryText(panel, traits.summary.age)});
    row.push_back({"date_time", services.now()});
    row.push_back({summaryGroupColumn, groupFileEntry(module)});
    row.push_back({"end_flag", "yes"});
    row.push_back({"read_flag", "no"});
    return row;
}

// Replaces the group's evaluation rows of test_set: every row of a name written here goes, the new rows
// follow the rows of the group's parameters and specimens in the evaluation's order.
void replaceEvaluationRows(storage::Database& groupFile, const std::vector<rules::NamedValue>& rows) {
    std::set<std::string> replaced;
    storage::PreparedStatement removal(groupFile, "delete from test_set where name=?");
    for (const auto& row : rows) {
        if (replaced.insert(row.name).second) {
            removal.bindText(1, row.name).run();
        }
    }
    storage::PreparedStatement insert(groupFile, "insert into test_set(name,str) values(?,?)");
    for (const auto& row : rows) {
        insert.bindText(1, row.name).bindText(2, row.value).run();
    }
}

// Writes the evaluation of the group whole or not at all: the test_set rows and their entry for the
// station history (group-evaluated, or group-evaluated-again for a group evaluated before, pending until
// the commit) in a transaction on the group file, the summary row in one on the summary database. The summary
// commits first and the group file last, so that a group file holds its evaluation only when everything was
// written; one that does not is evaluated again by 结束一组, which replaces rather than adds.
void storeEvaluation(const std::filesystem::path& stationFolder, history::StationHistory& stationHistory,
                     storage::Database& groupFile, int count, const std::string& user,
                     const std::vector<rules::NamedValue>& testSetRows,
                     const std::optional<std::vector<SummaryValue>>& summaryValues) {
    // The engine does not name the database in every message; the operator needs to know which it is.
    const auto writeTo = [](storage::Database& database, auto&& write) {
        try {
            write();
        } catch (const std::exception& error) {
            const std::string text = error.what();
            if (text.find(database.path()) != std::string::npos) {
                throw;
            }
            throw storage::DatabaseError(text + " (database '" + database.path() + "')");
        }
    };
    try {
        auto summary = openSummaryDatabase(stationFolder);
        plugin::GroupHistory history(groupFile, stationHistory, stationFolder, user);
        storage::Transaction groupWrite(groupFile);
        writeTo(groupFile, [&] {
            history.readBefore();
            replaceEvaluationRows(groupFile, testSetRows);
            history::DetailJson detail;
            detail.number("specimens", count);
            for (const auto& row : testSetRows) {
                detail.text(row.name, row.value);
            }
            history.record(history.evaluatedBefore() ? history::kind::groupEvaluatedAgain
                                                     : history::kind::groupEvaluated,
                           std::move(detail), history.digestAfter().contentHash);
        });
        if (summaryValues) {
            storage::Transaction summaryWrite(summary);
            writeTo(summary, [&] {
                replaceSummaryRow(summary, *summaryValues);
                summaryWrite.commit();
            });
        }
        writeTo(groupFile, [&] { history.commit(groupWrite); });
    } catch (const std::exception& error) {
        throw plugin::PluginError(std::string(kEvaluationIncomplete) + error.what());
    }
}

} // namespace

void evaluate_group(plugin::PluginModule& module, storage::Database& groupFile, int count, int uploadFlag,
                    const EvaluationServices& services) {
    auto& panel = module.panel();
    const auto& traits = module.method().evaluation;
    panel.unlockFields();

    const rules::GroupInput group = storedGroup(panel, traits, groupFile, count);
    const rules::RuleChoice& rule = traits.rule;
    const rules::GroupOutcome outcome = rules::evaluateGroup(rule, group);
    const int panelCount = panel.integerIn(FieldId::ComboBox_sjks);
    const bool summaryWanted = traits.summaryOnlyForFlagOne ? uploadFlag == 1 : uploadFlag != 0;
    std::optional<std::vector<SummaryValue>> summary;
    if (summaryWanted) {
        summary = summaryRow(module, group, outcome, services);
    }
    storeEvaluation(module.stationFolder(), module.stationHistory(), groupFile, count,
                    module.record().set_gly, rules::groupTestSetRows(rule.family, outcome), summary);

    // Shown only once the evaluation is stored.
    for (int specimen : outcome.marked) {
        panel.setGridCell(1, specimen, "*" + panel.grid().cell(1, specimen));
    }
    for (const auto& cell : rules::groupGridCells(rule.family, outcome, panelCount)) {
        panel.setGridCell(cell.column, cell.row, cell.text);
    }
    module.dialogs().message("组号+1,更改组号", "组号+1");
    if (traits.advancesGroupNumber) {
        panel.setText(FieldId::Edit_bh, nextGroupNumber(panel.text(FieldId::Edit_bh)));
    }
    module.record().curorder = "0";
    module.record().shch_flag.clear();
}

} // namespace vamo::evaluation
