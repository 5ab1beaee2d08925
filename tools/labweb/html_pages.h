#pragma once

#include "tools/labweb/listing_request.h"
#include "tools/labweb/web_queries.h"

#include <string>
#include <vector>

// The lab page's HTML: the log-on page, the stations (站点), the listing of groups (记录) and one group.
// Every value from the lab database is escaped.
namespace vamo::labweb {

// The log-on form; `message` (escaped) above it when not empty.
std::string logOnPage(const std::string& message, const std::string& name);

// The stations with their state on `today`; the page refreshes its rows from stationRows every few seconds.
std::string stationsPage(const std::vector<StationStatus>& stations, const std::string& today,
                         const std::string& user);
// The rows of the stations' table, as the page refreshes them.
std::string stationRows(const std::vector<StationStatus>& stations);

// The listing with its filter form, pager and export links.
std::string recordsPage(const ListingRequest& request, const ListingPage& page,
                        const std::vector<StationChoice>& stations, const std::string& user);

// One group: its test_set, specimens, evaluation and curves.
std::string groupPage(const GroupDetail& detail, const std::string& user);

// A page that says what went wrong (400, 404, 503): `title` and `reason`, escaped.
std::string problemPage(const std::string& title, const std::string& reason, const std::string& user);

} // namespace vamo::labweb
