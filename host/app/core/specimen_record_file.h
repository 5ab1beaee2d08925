#pragma once

#include "host/app/core/recorded_specimen.h"
#include "storage/database.h"
#include "storage/prepared_statement.h"
#include "storage/transaction.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A specimen in a database of its own. The journal of a held specimen (db/pending/) and a kept specimen
// (output/unassigned/) have one form, so that an outside program reads both the same way:
//   specimen(name Text(50), str Memo)   its values: 试验方法 (the plug-in), 试验员, 开始时间, 上传, 状态
//                                       (加载中 or 已断裂), 最大力 (kN), 最大力时间 (ms), 原因, 停止, and
//                                       面板.<field> for each field of the panel; a kept specimen that
//                                       was dealt with also 处理 (已存入 or 已放弃), 处理人, 处理时间,
//                                       处理说明
//   temp(...)                           its curve, the columns of the curve database
//   image(name Text(10), data IMAGE)    its chart images "bmp" and "jpg", once it broke
namespace vamo::host {

// The values a kept specimen got when it was dealt with (stored into a group or discarded).
struct SpecimenDisposal {
    std::string outcome; // 已存入, 已放弃
    std::string user;
    std::string time;
    std::string note; // the group it went into, or why it was discarded
};

// A specimen file as read back.
struct SpecimenFile {
    std::filesystem::path path;
    RecordedSpecimen specimen;
    std::optional<SpecimenDisposal> disposal;
};

// Writes a whole specimen into a new file (it must not exist), in one transaction.
void writeSpecimenFile(const std::filesystem::path& path, const RecordedSpecimen& specimen);

// Reads a specimen file back; throws naming the file when it is damaged or is none.
SpecimenFile readSpecimenFile(const std::filesystem::path& path);

// Adds the disposal's values to a kept specimen's file, in one transaction.
void recordDisposal(const std::filesystem::path& path, const SpecimenDisposal& disposal);

// The open journal of a specimen being recorded: a specimen file in write-ahead-log mode whose points
// are added in batches, each commit synced to disk.
class SpecimenJournal {
public:
    // Creates the file with the specimen as it stands (its points so far) and commits it.
    SpecimenJournal(const std::filesystem::path& path, const RecordedSpecimen& specimen);
    // Opens the journal an earlier run left (to go on writing the specimen's values into it).
    explicit SpecimenJournal(const std::filesystem::path& existing);
    // A journal closed without commit() drops its last batch: the specimen went elsewhere.
    ~SpecimenJournal();
    SpecimenJournal(SpecimenJournal&&) noexcept = default;
    SpecimenJournal& operator=(SpecimenJournal&&) noexcept = default;

    // Adds a point to the batch that the next commit() stores.
    void addPoint(const CurvePoint& point);
    // Replaces the specimen's values (and its images, once it has them) and commits with the batch.
    void saveState(const RecordedSpecimen& specimen);
    void commit();
    // Commits and folds the log into the file, leaving one file at rest.
    void close();

private:
    void beginBatch();

    std::optional<storage::Database> database_;
    std::optional<storage::PreparedStatement> insertPoint_;
    std::unique_ptr<storage::Transaction> batch_;
};

} // namespace vamo::host
