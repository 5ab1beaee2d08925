/*
 * Lists the groups of one method found in an output folder. runRecordQuery() walks the folder's
 * entries and takes each matching regular file's summary from the record index when its identity
 * is unchanged, or reads the file otherwise. Each group that passes the filter goes to
 * addInQueryOrder() and events.listed(). At the end the index is pruned to the folder's entries
 * and saved, and a failed save is reported in the outcome rather than thrown.
 */
#include "host/records/record_query.h"

#include "host/methods/method_catalogue.h"
#include "host/records/record_index.h"
#include "platform/file_identity.h"
#include "platform/log.h"
#include "record_files/method_records.h"

#include <optional>
#include <system_error>
#include <vector>

namespace vamo::records {
namespace {

std::filesystem::path pathOf(const std::filesystem::path& folder, const std::string& name) {
    // The name's bytes are taken as UTF-8, as groupFileIn() does for the same names.
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Lists the group when it is one of the method's and passes the filter.
void listGroup(const QueryRequest& request, const methods::TestMethod& method, const GroupSummary& summary,
               const std::string& name, RecordList& list, QueryEvents& events) {
    // A summary without a test set, or of another method, is skipped even when its file name
    // matched the prefix.
    if (!summary.hasTestSet || summary.value(methodNameKey) != method.recordName
        || !request.filter.passes(summary.value(groupNumberKey), summary.value(testDateKey))) {
        return;
    }
    events.listed(addInQueryOrder(list, groupRow(method.id, summary, name), request.filter.kind));
}

} // namespace

std::size_t addInQueryOrder(RecordList& list, GroupRow row, GroupFilter::Kind kind) {
    // A number query keeps the folder's order; any other kind sorts by date as rows arrive.
    return kind == GroupFilter::Kind::Number ? list.append(std::move(row))
                                             : list.insertByDate(std::move(row));
}

GroupRow groupRow(methods::MethodId method, const GroupSummary& summary, const std::string& fileName) {
    const methods::BrowserColumns& columns = *methods::testMethod(method).browserColumns;
    GroupRow row;
    for (std::size_t column = 0; column < columns.keys.size(); ++column) {
        // Columns with an empty key stay empty; the date and file name columns are filled below
        // whatever their keys.
        if (!columns.keys[column].empty()) {
            row[column] = summary.value(columns.keys[column]);
        }
    }
    row[gridDateColumn] = shownDate(summary.value(testDateKey));
    row[gridFileNameColumn] = fileName;
    return row;
}

QueryOutcome runRecordQuery(const QueryRequest& request, RecordList& list, QueryEvents& events) {
    const methods::TestMethod& method = methods::testMethod(request.method);
    auto folder = platform::OpenFolder::open(request.outputFolder);
    // A folder that cannot be opened lists nothing, and the outcome still counts as complete,
    // since 0 of 0 entries were examined.
    const std::vector<std::string> entries = folder ? folder->entryNames() : std::vector<std::string>();
    std::optional<RecordIndex> index;
    if (request.useIndex) {
        index.emplace(RecordIndex::pathFor(request.outputFolder), request.indexSettleNs);
    }
    QueryOutcome outcome;
    std::size_t readFromFiles = 0;
    for (const std::string& name : entries) {
        // This is asked before each entry, so the caller can stop a long query; complete is then
        // false.
        if (!events.proceed(outcome.examined)) {
            break;
        }
        ++outcome.examined;
        if (!record_files::matchesGroupFileName(name, method.recordPrefix)) {
            continue;
        }
        const auto identity = folder->regularFileIdentity(name);
        if (!identity) {
            continue;
        }
        if (const GroupSummary* known = index ? index->find(name, *identity) : nullptr) {
            listGroup(request, method, *known, name, list, events);
            continue;
        }
        const std::filesystem::path path = pathOf(request.outputFolder, name);
        // Taken before reading begins, this is the time store() hands to the settling test.
        const std::int64_t readStart = platform::fileClockNowNs();
        GroupSummary summary;
        try {
            summary = readGroupSummary(path);
        } catch (const std::exception& error) {
            std::error_code ignored;
            if (std::filesystem::exists(path, ignored)) { // a file deleted meanwhile is no fault
                platform::logWarning(platform::LogArea::Records,
                                     "cannot read the group file " + path.string() + ": " + error.what());
                events.unreadable(name, error.what());
            }
            continue;
        }
        listGroup(request, method, summary, name, list, events);
        ++readFromFiles;
        if (index) {
            index->store(name, *identity, std::move(summary), readStart);
        }
    }
    if (readFromFiles > 0) {
        // Many files read means the index was rebuilt (new, damaged or from another version).
        platform::logInfo(platform::LogArea::Records,
                          std::to_string(readFromFiles) + " group files of " + std::string(method.recordName)
                              + " read in " + request.outputFolder.string()
                              + (index ? ", the rest from the record index" : ""));
    }
    outcome.complete = outcome.examined == entries.size();
    if (index) {
        // The folder was listed whole: what is not in it is gone.
        index->retainOnly(entries);
        try {
            index->saveIfChanged();
        } catch (const std::exception& error) {
            // The listed rows stand either way; only the next query pays, by reading the files
            // again.
            outcome.indexNotSaved = error.what();
        }
    }
    return outcome;
}

} // namespace vamo::records
