/*
 * Serves the record browser's station source from one output folder: queries go to runRecordQuery
 * with that folder and the index setting, and a listed row leads back to its group file through
 * the file name in its grid column. Reading specimen results opens the group file's database and
 * gathers the results in ascending specimen number up to a limit. The row-based calls turn a
 * missing file or a read failure into an empty optional, while the history call lets its failure
 * pass on.
 */
#include "host/records/record_source.h"

#include "host/records/record_browser.h"
#include "storage/database.h"

#include <system_error>

namespace vamo::records {

SpecimenResults readSpecimenResults(const std::filesystem::path& groupFile, int upTo) {
    auto database = storage::Database::open(groupFile.string());
    SpecimenResults results;
    for (const int number : record_files::specimenNumbers(database)) {
        if (number > upTo) {
            break; // ascending: the rest are higher too
        }
        // Specimens without a result are skipped, so the list can have gaps: numbers 1, 2, 3 with
        // no result for 2 give entries for 1 and 3.
        if (auto result = record_files::readSpecimenResult(database, number)) {
            results.emplace_back(number, std::move(*result));
        }
    }
    return results;
}

QueryOutcome StationFolderSource::query(methods::MethodId method, const GroupFilter& filter, RecordList& list,
                                        QueryEvents& events) {
    QueryRequest request;
    request.outputFolder = outputFolder_;
    request.method = method;
    request.filter = filter;
    request.useIndex = useIndex_;
    return runRecordQuery(request, list, events);
}

std::optional<std::filesystem::path> StationFolderSource::groupFile(const GroupRow& row) {
    auto path = groupFileIn(outputFolder_, row[gridFileNameColumn]);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<SpecimenResults> StationFolderSource::specimenResults(const GroupRow& row, int upTo) {
    const auto path = groupFile(row);
    if (!path) {
        return std::nullopt;
    }
    try {
        return readSpecimenResults(*path, upTo);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

GroupHistory StationFolderSource::groupHistory(const GroupRow& row) {
    // The history is looked up from the output folder's parent, not from the folder itself.
    return readGroupHistory(outputFolder_.parent_path(), row[gridFileNameColumn]);
}

} // namespace vamo::records
