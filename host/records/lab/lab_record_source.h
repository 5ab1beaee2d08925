#pragma once

#include "host/records/record_source.h"
#include "lab/lab_query.h"
#include "lab/pg.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vamo::records {

// Where the lab database is set, for the window when the station names none.
inline constexpr std::string_view labDatabaseUnsetText =
    "本站未设置实验室数据库: 在 sys_set.ini 的 [lab] 一节设置 reader= (只读角色的 libpq 连接串, 不含密码, "
    "例如 "
    "host=labserver dbname=lab user=reader sslmode=verify-full sslrootcert=/etc/vamodesk/lab-ca.crt)";

// The message when the lab database does not answer; `reason` names the server.
inline std::string labDatabaseUnreachableText(const std::string& reason) {
    return "无法连接实验室数据库, 请使用本站记录。\n" + reason;
}

// The record browser's groups of every station, read from the lab database. Rows carry their station and
// the lab's id of the group; 查看 and 打  印 get a group file made from the lab's records in a scratch
// folder of its own (removed with the source). Every call connects first when there is no connection (or
// it was lost), and throws lab::LabDatabaseError naming the server when the database does not answer.
class LabRecordSource : public RecordSource {
public:
    LabRecordSource(std::string connectionString, std::filesystem::path stationFolder);
    ~LabRecordSource() override;
    LabRecordSource(const LabRecordSource&) = delete;
    LabRecordSource& operator=(const LabRecordSource&) = delete;

    // "database D on H:P as U".
    std::string target() const;
    // Connects when not connected.
    void connect();
    std::vector<lab::LabStation> stations();
    // Only the groups of the station with this key from the next query on; "" for every station.
    void setStation(std::string key) { stationKey_ = std::move(key); }
    const std::string& station() const { return stationKey_; }

    QueryOutcome query(methods::MethodId method, const GroupFilter& filter, RecordList& list,
                       QueryEvents& events) override;
    std::optional<std::filesystem::path> groupFile(const GroupRow& row) override;
    std::optional<SpecimenResults> specimenResults(const GroupRow& row, int upTo) override;
    bool deletesGroups() const override { return false; }
    GroupHistory groupHistory(const GroupRow& row) override;

private:
    lab::PgConnection& connection();
    const std::filesystem::path& scratchFolder();

    std::string connectionString_;
    std::filesystem::path stationFolder_;
    std::unique_ptr<lab::PgConnection> connection_;
    std::filesystem::path scratch_;
    std::string stationKey_;
};

} // namespace vamo::records
