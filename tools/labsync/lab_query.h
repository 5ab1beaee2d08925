#pragma once

#include "tools/labsync/pg.h"

#include <string>
#include <vector>

// The record browser's queries over the lab database: the groups of one method of every station.
namespace vamo::lab {

struct LabGroupRow {
    long long groupId = 0;
    std::string station; // the station's name (sbmc), else its machine number, else its key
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
    std::string numberFrom, numberTo; // group numbers, both included, compared as texts (by number)
};

// The groups that are not deleted, in ascending date (by date) or number order. Throws LabDatabaseError.
std::vector<LabGroupRow> queryLabGroups(PgConnection& connection, const LabGroupQuery& query);

} // namespace vamo::lab
