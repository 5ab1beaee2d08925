#pragma once

#include "host/records/browser_columns.h"
#include "host/records/record_list.h"
#include "host/records/record_query.h"
#include "host/records/record_source.h"

#include <filesystem>
#include <optional>

namespace vamo::records {

// The record browser without its window: the listed groups and their headers, the query, the deletes and
// the group file of a listed row. The window shows what this holds and forwards its buttons. Groups come
// from the station's output folder unless another source (the lab database) is set.
class RecordBrowser {
public:
    explicit RecordBrowser(std::filesystem::path outputFolder);

    const std::filesystem::path& outputFolder() const { return local_.outputFolder(); }
    // The source of the next query; null for the station's output folder. Clears the list: it holds the
    // rows of one source only. The source must outlive its use here.
    void setSource(RecordSource* source);
    RecordSource& source() const { return *source_; }
    bool listsStationFolder() const { return source_ == &local_; }
    const RecordList& list() const { return list_; }
    const std::array<std::string_view, gridVisibleColumns>& headers() const { return headers_; }
    // The method of the last query (the first one before any).
    methods::MethodId method() const { return method_; }

    // The start of 查  询: clears the list and takes the method and its headers.
    void clear(methods::MethodId method);
    // 查  询, after clear(): lists the groups of the method that pass the filter.
    QueryOutcome query(const GroupFilter& filter, QueryEvents& events);
    // After clear(): adds a group that a query running elsewhere listed, in the order of a query by `kind`;
    // rows added in the order that query listed them stand as in its own list. Returns the row's index.
    std::size_t addListed(GroupRow row, GroupFilter::Kind kind);

    // 删除当前数据记录: deletes the group file of listed row `row` and removes the row, also when the file
    // cannot be deleted. Rows of a source that keeps its groups (the lab database) stay. Returns the row to
    // select afterwards: the one now at the same index, or the last one when the removed row was last; none
    // when no rows are left or `row` is not a listed row.
    std::optional<std::size_t> deleteRow(std::size_t row);
    // 删除查询到的数据记录: deletes the group file of every listed row and clears the list; the headers
    // become the plain ones. Nothing happens for a source that keeps its groups.
    void deleteAll();

    // The group file of listed row `row` when it exists (for a row of the lab database a file made from
    // its records); none for no row or a group that is gone. Throws when the lab database cannot be read.
    std::optional<std::filesystem::path> existingGroupFile(std::optional<std::size_t> row) const;

    // Whether queries keep a record index beside the records (on by default).
    void setUseIndex(bool use) { local_.setUseIndex(use); }

private:
    StationFolderSource local_;
    RecordSource* source_ = &local_;
    RecordList list_;
    std::array<std::string_view, gridVisibleColumns> headers_;
    methods::MethodId method_ = methods::MethodId::ConcreteCompression;
};

// The path of a listed file name inside the output folder; none when the name is not a plain file name
// (empty, a folder part, "." or "..").
std::optional<std::filesystem::path> groupFileIn(const std::filesystem::path& outputFolder,
                                                 const std::string& fileName);

// Deletes the group file and a rollback journal SQLite may have left beside it. False when it stays.
bool deleteGroupFile(const std::filesystem::path& outputFolder, const std::string& fileName);

} // namespace vamo::records
