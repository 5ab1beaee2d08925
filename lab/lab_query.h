#pragma once

#include "lab/group_content.h"
#include "lab/pg.h"

#include <optional>
#include <string>
#include <vector>

// The record browser's queries over the lab database: the groups of one method of every station, the
// stations, and the records of one group.
namespace vamo::lab {

struct LabGroupRow {
    long long groupId = 0;
    std::string station; // the registered name; else the station's own (sbmc), machine number or key
    std::string fileName;
    // The test_set values of the keys asked for, in that order ("" for a key the group does not hold).
    std::vector<std::string> values;
};

struct LabGroupQuery {
    std::string method; // 试件类型
    std::vector<std::string> keys; // the test_set keys whose values each row carries
    std::string stationKey; // only this station; "" for every station
    bool byDate = true; // else by group number
    std::string dateFrom, dateTo; // ISO dates, both included (by date)
    // By date: also the groups whose stored test date is no calendar date (the caller filters them).
    bool withUndated = false;
    // Group numbers, both included, compared as texts (by number); both "": every group of the method.
    std::string numberFrom, numberTo;
};

// The groups that are not deleted, in ascending date (by date) or number order. Throws LabDatabaseError.
std::vector<LabGroupRow> queryLabGroups(PgConnection& connection, const LabGroupQuery& query);

struct LabStation {
    std::string key;
    std::string name; // as LabGroupRow::station
};

// Every registered station, by name. Throws LabDatabaseError.
std::vector<LabStation> queryLabStations(PgConnection& connection);

// The records of one group as the mirror read them from its file (test_set, results and curves), the
// hash left empty; none when the lab database holds no such group. Throws LabDatabaseError.
std::optional<GroupContent> readLabGroup(PgConnection& connection, long long groupId);

// 峰值 and 强度 of each specimen of one group as stored, by ascending specimen number.
struct LabSpecimenResult {
    int number = 0;
    std::string peak;
    std::string strength;
};
std::vector<LabSpecimenResult> readLabSpecimenResults(PgConnection& connection, long long groupId);

} // namespace vamo::lab
