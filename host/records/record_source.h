#pragma once

#include "host/records/group_filter.h"
#include "host/records/group_history.h"
#include "host/records/record_list.h"
#include "host/records/record_query.h"
#include "record_files/group_tables.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace vamo::records {

// 峰值 and 强度 of a group's specimens, by ascending specimen number.
using SpecimenResults = std::vector<std::pair<int, record_files::SpecimenResult>>;

// Where the record browser finds groups: the station's own output folder or the lab database. Both list
// rows of the same form into the same list, and hand a listed group to 查看 and 打  印 as a group file, so
// that the view, the report and the export are the same whatever the source.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    // 查  询: lists the groups of `method` that pass the filter.
    virtual QueryOutcome query(methods::MethodId method, const GroupFilter& filter, RecordList& list,
                               QueryEvents& events) = 0;
    // The group file of a listed row; none when the group is gone.
    virtual std::optional<std::filesystem::path> groupFile(const GroupRow& row) = 0;
    // 峰值 and 强度 of specimens 1 to `upTo` of a listed row; none when the group cannot be read.
    virtual std::optional<SpecimenResults> specimenResults(const GroupRow& row, int upTo) = 0;
    // Whether the browser may delete the listed groups (only the station's own files).
    virtual bool deletesGroups() const = 0;
    // The history of a listed group (查看), with the check of its file. Throws when it cannot be read.
    virtual GroupHistory groupHistory(const GroupRow& row) = 0;
};

// The group files of the station's output folder, listed through the record index.
class StationFolderSource : public RecordSource {
public:
    explicit StationFolderSource(std::filesystem::path outputFolder)
        : outputFolder_(std::move(outputFolder)) {}

    const std::filesystem::path& outputFolder() const { return outputFolder_; }
    // Whether queries keep a record index beside the records (on by default).
    void setUseIndex(bool use) { useIndex_ = use; }

    QueryOutcome query(methods::MethodId method, const GroupFilter& filter, RecordList& list,
                       QueryEvents& events) override;
    std::optional<std::filesystem::path> groupFile(const GroupRow& row) override;
    std::optional<SpecimenResults> specimenResults(const GroupRow& row, int upTo) override;
    bool deletesGroups() const override { return true; }
    GroupHistory groupHistory(const GroupRow& row) override;

private:
    std::filesystem::path outputFolder_;
    bool useIndex_ = true;
};

// 峰值 and 强度 of specimens 1 to `upTo` of a group file. Throws storage::DatabaseError when it cannot
// be read.
SpecimenResults readSpecimenResults(const std::filesystem::path& groupFile, int upTo);

} // namespace vamo::records
