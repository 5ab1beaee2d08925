#pragma once

#include "lab/curve_outline.h"
#include "lab/group_content.h"
#include "lab/pg.h"
#include "tools/labweb/listing_request.h"

#include <optional>
#include <string>
#include <vector>

// The lab page's queries over the lab database. Every value is bound; each query reads through the
// indexes of the lab schema only the rows it shows. All throw lab::LabDatabaseError.
namespace vamo::labweb {

using lab::NamedTexts;
using lab::PgConnection;

// One station as the page of the stations shows it.
struct StationStatus {
    long long id = 0;
    std::string name; // the name registered for it, else its own (sbmc), its machine number or its key
    std::string unitName; // dwmc
    std::string machineNumber; // sbbh
    std::string machineSerial; // ccbh
    bool online = false; // its mirror completed a pass within the online window
    std::optional<double> lastPassEpoch; // seconds since 1970 of that pass
    long long groupsToday = 0;
    long long specimensToday = 0;
    long long invalidGroupsToday = 0;
    // The station's last specimen: of the group file it changed last, the specimen of the highest number.
    struct LastSpecimen {
        long long groupId = 0;
        std::string method;
        std::string groupNumber;
        int number = 0;
        std::string peak;
        double changedEpoch = 0; // when the station last changed the group file
    };
    std::optional<LastSpecimen> lastSpecimen;
    // What labsync found wrong with the station's history (table history_findings); none where the lab
    // database keeps no histories.
    struct Findings {
        long long count = 0;
        std::string latestKind; // gap, entry-changed, broken-link, group-changed, ... ("" without any)
        std::optional<double> latestEpoch;
    };
    std::optional<Findings> findings;
};

// Every registered station by name, with its counts of `today` (ISO date), whether its last pass lies
// within `onlineWithinSeconds`, and the findings about its history where the lab keeps histories.
std::vector<StationStatus> queryStationStatus(PgConnection& connection, const std::string& today,
                                              int onlineWithinSeconds);

// A station's id and name, for the listing's station filter.
struct StationChoice {
    long long id = 0;
    std::string name;
};
std::vector<StationChoice> queryStationChoices(PgConnection& connection);

// One listed group.
struct ListedGroup {
    long long id = 0;
    long long stationId = 0;
    std::string station;
    std::string method;
    std::string fileName;
    std::string testDate; // ISO, "" when the stored date is none
    NamedTexts testSet; // its test_set rows in order
    ListingCursor cursor() const { return {testDate, id}; }
};

// A page of the listing, newest first, with whether there are groups before and after it.
struct ListingPage {
    std::vector<ListedGroup> groups;
    bool hasNewer = false; // a page before this one
    bool hasOlder = false; // a page after this one
};
ListingPage queryListing(PgConnection& connection, const ListingRequest& request);

// A statement of the page with its bound values (what the queries run; the tests explain them).
struct BoundStatement {
    std::string sql;
    std::vector<lab::Parameter> parameters;
};
BoundStatement listingStatement(const ListingRequest& request);
// `withFindings`: the lab database keeps the stations' histories and the connection may read their findings.
BoundStatement stationStatusStatement(const std::string& today, int onlineWithinSeconds, bool withFindings);

// Whether the lab database holds the findings about the stations' histories, readable by this connection.
bool hasHistoryFindings(PgConnection& connection);

// A LIKE pattern that matches texts containing `text` as it is (\ % _ escaped, escape character \).
std::string containsPattern(std::string_view text);

// One specimen of a group.
struct SpecimenDetail {
    int number = 0;
    NamedTexts results; // the rows of result<n> in order
    std::string peak; // 峰值 as stored
    std::string strength; // 强度 as stored
    std::vector<lab::CurvePoint> curve; // its outline for the chart (none without a curve)
    std::size_t curvePoints = 0; // the points stored
};

struct GroupDetail {
    ListedGroup group;
    std::vector<SpecimenDetail> specimens;
};

// The group with its specimens; curves outlined to at most about 2 * `curveBuckets` points each. None
// when the lab database has no such group or it is marked deleted.
std::optional<GroupDetail> queryGroup(PgConnection& connection, long long groupId, std::size_t curveBuckets);

using lab::firstValue;

} // namespace vamo::labweb
