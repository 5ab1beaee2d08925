#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// What a request of the lab page asks for, checked: every parameter known, every value of its form.
namespace vamo::labweb {

// The query parameters of a request, as the HTTP server hands them (a name may come more than once).
using QueryParameters = std::multimap<std::string, std::string>;

// A parameter the page cannot use; the message says which and why (the 400 answer's text).
class ParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A place in the listing, newest first: the group's test date ("" for a group without a valid date) and
// its lab id. Written "2024-03-12:123" or "undated:123".
struct ListingCursor {
    std::string date;
    long long groupId = 0;

    bool operator==(const ListingCursor&) const = default;
};
std::string cursorText(const ListingCursor& cursor);

inline constexpr int defaultPageSize = 50;
inline constexpr int largestPageSize = 200;
inline constexpr int defaultExportSize = 1000;
inline constexpr int largestExportSize = 10000;

// One page of the listing of groups, newest first (by test date, then by lab id).
struct ListingRequest {
    std::string dateFrom; // ISO dates, both included; "" for no bound (no bound lists undated groups too)
    std::string dateTo;
    std::string method; // 试件类型 of one method; "" for every method
    std::optional<long long> stationId;
    std::string number; // a part of the group number; "" for every group
    int pageSize = defaultPageSize;
    std::optional<ListingCursor> after; // the page after this group
    std::optional<ListingCursor> before; // the page before this group

    bool operator==(const ListingRequest&) const = default;
};

// What the listing is for: the page (sizes up to largestPageSize) or an export (up to largestExportSize).
enum class ListingUse { Page, Export };

// Parses from, to, method, station, number, size, after and before. Throws ParameterError for an unknown
// or repeated parameter, a date that is no calendar date (yyyy-mm-dd), from after to, a method the
// stations do not have, a station id that is no positive whole number, a size out of range, a cursor of
// another form, and after and before together. A search text of any length is taken (the HTTP server
// bounds a request's length): it matches what holds it.
ListingRequest parseListingRequest(const QueryParameters& parameters, ListingUse use);

// The query string of a listing request ("from=...&to=..."), without the cursor and with only the
// parameters that differ from the defaults of `use`; the links of the page and its exports use it.
std::string listingQuery(const ListingRequest& request, ListingUse use);

// A group's lab id from the path ("123"). Throws ParameterError.
long long parseGroupId(std::string_view text);

// Throws ParameterError when `parameters` holds any parameter (for the pages that take none).
void expectNoParameters(const QueryParameters& parameters);

// The parameters of a query string or a form body (application/x-www-form-urlencoded): pairs split at
// '&', name and value at the first '=', '+' as a blank, %XX decoded. Throws ParameterError for a % not
// followed by two hexadecimal digits.
QueryParameters parseQueryString(std::string_view text);

// Throws ParameterError unless every name and value is UTF-8 text without a NUL character.
void checkParameterTexts(const QueryParameters& parameters);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool isUtf8(std::string_view text);

// A calendar date "yyyy-mm-dd" (years 1 to 9999), or none.
std::optional<std::string> isoCalendarDate(std::string_view text);

} // namespace vamo::labweb
