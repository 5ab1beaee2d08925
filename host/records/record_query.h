#pragma once

#include "host/methods/method_catalogue.h"
#include "host/records/group_filter.h"
#include "host/records/group_summary.h"
#include "host/records/record_index.h"
#include "host/records/record_list.h"
#include "platform/file_identity.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace vamo::records {

// One query of the record browser: the groups of one method in the output folder that pass the filter.
struct QueryRequest {
    std::filesystem::path outputFolder;
    methods::MethodId method = methods::MethodId::ConcreteCompression;
    GroupFilter filter;
    // Keep a record index beside the records, so that repeated queries need not open every file.
    bool useIndex = true;
    // How long after its last change a file's entry in the index is trusted (see RecordIndex).
    std::int64_t indexSettleNs = platform::defaultSettleNs;
};

// What the query reports while it runs.
class QueryEvents {
public:
    virtual ~QueryEvents() = default;
    // Before each folder entry, with the number of entries examined so far: the moment to let the user
    // interface work. False ends the query before this entry.
    virtual bool proceed(std::size_t examined) = 0;
    // A group was listed at `row` of the list.
    virtual void listed(std::size_t row) = 0;
    // A file that matched the method's name pattern could not be read as a database; the query goes on.
    virtual void unreadable(const std::string& fileName, const std::string& reason) = 0;
};

struct QueryOutcome {
    std::size_t examined = 0; // folder entries examined
    bool complete = false; // every entry was examined (not stopped)
    // Why the record index could not be written, when it could not; the list is whole all the same.
    std::string indexNotSaved;
};

// Lists the output folder and examines its entries in the order the file system gives them. An entry is a
// group of the method when its name contains ".mdb" in any case and begins with the method's record prefix
// (case as written), it is a database with a test_set table, and its 试件类型 is the method's name. Groups
// that pass the filter are added to `list`: in number mode at the end, in date mode in ascending date order.
// A missing output folder lists nothing. Throws platform::FileError when the folder cannot be read.
QueryOutcome runRecordQuery(const QueryRequest& request, RecordList& list, QueryEvents& events);

// Adds a listed group to `list` in the order of a query by `kind`: by number at the end, by date in
// ascending date order (see RecordList). Returns its index.
std::size_t addInQueryOrder(RecordList& list, GroupRow row, GroupFilter::Kind kind);

// The grid row of a group of the method, from its summary.
GroupRow groupRow(methods::MethodId method, const GroupSummary& summary, const std::string& fileName);

} // namespace vamo::records
