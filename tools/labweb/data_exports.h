#pragma once

#include "tools/labweb/listing_request.h"
#include "tools/labweb/web_queries.h"

#include <string>
#include <vector>

// The lab page's listings for a spreadsheet (CSV) and for a LIMS (JSON): the same rows and filters as the
// pages. The README describes the JSON.
namespace vamo::labweb {

std::string stationsCsv(const std::vector<StationStatus>& stations);
std::string stationsJson(const std::vector<StationStatus>& stations, const std::string& today);

// The listing's rows: 站点, 方法, the method's columns (for every method: the plain ones), 评定 (无效 or
// empty), 文件, 实验室编号.
std::string listingCsv(const ListingRequest& request, const ListingPage& page);
// With "next": the query string of the following page, null on the last.
std::string listingJson(const ListingRequest& request, const ListingPage& page);

// The group's specimens: 试件, 峰值, 强度, 标记, 曲线点数.
std::string groupCsv(const GroupDetail& detail);
std::string groupJson(const GroupDetail& detail);

} // namespace vamo::labweb
