/*
 * Serves the record browser from the lab database instead of from local files. Queries go over a
 * PostgreSQL connection that is reopened when it has died. Group rows are filtered locally with
 * the same GroupFilter that local files use. When a group's file is needed, it is rebuilt from the
 * lab content in a private temporary folder, and the destructor deletes that folder with all its
 * files. Specimen results and history are read straight from the lab database, using the group id
 * kept in the row's lab group column.
 */
#include "host/records/lab/lab_record_source.h"

#include "host/methods/method_catalogue.h"
#include "host/records/browser_columns.h"
#include "host/records/lab/lab_group_file.h"
#include "host/records/record_browser.h"
#include "lab/lab_history.h"
#include "platform/log.h"
#include "platform/number_text.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vamo::records {
namespace {

// A yyyymmdd day number as an ISO date for the lab database.
std::string isoDay(std::int64_t day) {
    // 20240501 gives "2024-05-01". snprintf truncates rather than writing past the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(day / 10000),
                  static_cast<int>(day / 100 % 100), static_cast<int>(day % 100));
    return text;
}

std::optional<long long> labGroupId(const GroupRow& row) {
    // A row whose lab group column is not an integer gives none, and the callers treat that as no
    // lab group.
    return platform::parseInteger64(row[gridLabGroupColumn]);
}

} // namespace

LabRecordSource::LabRecordSource(std::string connectionString, std::filesystem::path stationFolder)
    : connectionString_(std::move(connectionString)),
      stationFolder_(std::move(stationFolder)) {
}

LabRecordSource::~LabRecordSource() {
    if (!scratch_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
}

std::string LabRecordSource::target() const {
    return lab::describeTarget(connectionString_);
}

lab::PgConnection& LabRecordSource::connection() {
    // The old connection is released before a new one is opened.
    if (!connection_ || !connection_->alive()) {
        connection_.reset();
        connection_ = std::make_unique<lab::PgConnection>(connectionString_);
    }
    return *connection_;
}

void LabRecordSource::connect() {
    connection();
}

std::vector<lab::LabStation> LabRecordSource::stations() {
    return lab::queryLabStations(connection());
}

const std::filesystem::path& LabRecordSource::scratchFolder() {
    if (scratch_.empty()) {
        // mkdtemp replaces the XXXXXX in place and creates the folder. The folder is made once per
        // source and reused for every group file.
        std::string pattern = (std::filesystem::temp_directory_path() / "vamodesk-lab-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder in "
                                     + std::filesystem::temp_directory_path().string()
                                     + " for the records of the lab database");
        }
        scratch_ = pattern;
    }
    return scratch_;
}

QueryOutcome LabRecordSource::query(methods::MethodId method, const GroupFilter& filter, RecordList& list,
                                    QueryEvents& events) {
    const auto& keys = gridKeys();
    lab::LabGroupQuery query;
    query.method = methods::testMethod(method).recordName;
    query.keys.assign(keys.begin(), keys.end());
    query.stationKey = stationKey_;
    query.byDate = filter.kind == GroupFilter::Kind::Date;
    if (query.byDate) {
        query.dateFrom = isoDay(filter.dateFrom);
        query.dateTo = isoDay(filter.dateTo);
        // A stored date that is no calendar day may still pass the filter, as it does for local files.
        query.withUndated = true;
    }
    // By number the range is the one of the local files (the digits at the end of the number): every
    // group of the method is read and filtered here.
    QueryOutcome outcome;
    // events.proceed is asked before the query and before each row, with the count examined so
    // far. A false answer returns an outcome whose complete flag is still false.
    if (!events.proceed(0)) {
        return outcome;
    }
    const auto rows = lab::queryLabGroups(connection(), query);
    for (const lab::LabGroupRow& found : rows) {
        if (!events.proceed(outcome.examined)) {
            return outcome;
        }
        ++outcome.examined;
        GroupSummary summary;
        summary.hasTestSet = true;
        // The values are taken as the lab returns them, in the order of query.keys, which is the
        // order of gridKeys(). That is the order GroupSummary::value indexes.
        summary.values = found.values;
        // The filter runs again here. For a number filter it is the only filter. For dates it
        // decides on the undated rows that withUndated let through: their stored text becomes 0
        // and passes only if dateFrom is 0 or less.
        if (!filter.passes(summary.value(groupNumberKey), summary.value(testDateKey))) {
            continue;
        }
        GroupRow row = groupRow(method, summary, found.fileName);
        row[gridStationColumn] = found.station;
        row[gridLabGroupColumn] = std::to_string(found.groupId);
        // Date queries insert rows in date order. Number queries append them in the order the lab
        // database returned them.
        events.listed(query.byDate ? list.insertByDate(std::move(row)) : list.append(std::move(row)));
    }
    outcome.complete = true;
    platform::logInfo(platform::LogArea::Records,
                      std::to_string(list.size()) + " groups of " + query.method + " listed from the "
                          + target()
                          + (stationKey_.empty() ? std::string() : " (station " + stationKey_ + ")"));
    return outcome;
}

std::optional<std::filesystem::path> LabRecordSource::groupFile(const GroupRow& row) {
    const auto id = labGroupId(row);
    if (!id) {
        return std::nullopt;
    }
    const auto content = lab::readLabGroup(connection(), *id);
    if (!content) {
        return std::nullopt;
    }
    // With the station's own name, so that whoever reads the path recognises the group; a name that is no
    // plain file name (the lab database is another program's) is not used.
    const std::string number = std::to_string(*id);
    // The id prefix keeps apart same-named files of different groups in the shared scratch folder.
    const auto path = groupFileIn(scratchFolder(), number + "-" + row[gridFileNameColumn])
                          .value_or(scratchFolder() / (number + ".mdb"));
    // The file is rebuilt on every call and replaces the one already at that path.
    writeLabGroupFile(*content, path, stationFolder_);
    return path;
}

std::optional<SpecimenResults> LabRecordSource::specimenResults(const GroupRow& row, int upTo) {
    const auto id = labGroupId(row);
    if (!id) {
        return std::nullopt;
    }
    SpecimenResults results;
    for (auto& specimen : lab::readLabSpecimenResults(connection(), *id)) {
        // Only specimens numbered up to upTo are kept, in the order the lab database returns them.
        if (specimen.number <= upTo) {
            results.emplace_back(specimen.number, record_files::SpecimenResult{std::move(specimen.peak),
                                                                               std::move(specimen.strength)});
        }
    }
    return results;
}

GroupHistory LabRecordSource::groupHistory(const GroupRow& row) {
    GroupHistory history;
    const auto id = labGroupId(row);
    if (!id) {
        history.unavailable = std::string(labHistoryUnavailableText);
        return history;
    }
    for (const history::Entry& entry : lab::groupHistory(connection(), *id)) {
        history.lines.push_back(historyLine(entry));
    }
    for (const lab::LabFinding& finding : lab::groupFindings(connection(), *id)) {
        // Each finding becomes one line of the warning, with lines separated by newlines.
        history.warning += (history.warning.empty() ? "" : "\n")
                           + labFindingText(finding.kind, finding.foundAt, finding.detail);
    }
    // The unavailable text is set when there is no lab group id, or when the lab holds neither
    // entries nor findings for the group.
    if (history.lines.empty() && history.warning.empty()) {
        history.unavailable = std::string(labHistoryUnavailableText);
    }
    return history;
}

} // namespace vamo::records
