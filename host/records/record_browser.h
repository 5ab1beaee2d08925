#pragma once

#include "host/records/browser_columns.h"
#include "host/records/deleted_groups.h"
#include "host/records/record_list.h"
#include "host/records/record_query.h"
#include "host/records/record_source.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // What a delete did: the row to select afterwards (the one now at the same index, or the last one
    // when the removed row was last; none when no rows are left or nothing was selected), how many groups
    // moved into the deleted folder, and one text per group that stayed listed (its file and why).
    struct DeleteOutcome {
        std::optional<std::size_t> select;
        std::size_t deleted = 0;
        std::vector<std::string> errors;
    };
    // 删除当前数据记录: moves the group file of listed row `row` into the deleted folder for `reason`
    // (GroupDeletion) and removes the row. A group whose file cannot be moved, or whose entry cannot be
    // written, stays listed with its error; a row whose file is gone already is removed. Rows of a source
    // that keeps its groups (the lab database) stay. Throws GroupMoveRefused for a blank reason (nothing
    // is moved then).
    DeleteOutcome deleteRow(std::size_t row, GroupDeletion& deletion, std::string_view reason);
    // 删除查询到的数据记录: the same for every listed row; when none stays, the headers become the plain
    // ones. Nothing happens for a source that keeps its groups.
    DeleteOutcome deleteAll(GroupDeletion& deletion, std::string_view reason);

    // The group file of listed row `row` when it exists (for a row of the lab database a file made from
    // its records); none for no row or a group that is gone. Throws when the lab database cannot be read.
    std::optional<std::filesystem::path> existingGroupFile(std::optional<std::size_t> row) const;

    // The history of listed row `row` (查看); none for no row. Throws when it cannot be read.
    std::optional<GroupHistory> groupHistory(std::optional<std::size_t> row) const;

    // Whether queries keep a record index beside the records (on by default).
    void setUseIndex(bool use) { local_.setUseIndex(use); }

private:
    // Moves the group of listed row `row`; true when its row may go.
    bool deleteListed(std::size_t row, GroupDeletion& deletion, std::string_view reason,
                      DeleteOutcome& outcome);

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

} // namespace vamo::records
