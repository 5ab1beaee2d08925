/*
 * Turns the query parameters of a lab-page request into a checked ListingRequest, and turns a
 * request back into a query string for the page's links. parseQueryString splits and
 * percent-decodes the raw text into a multimap. parseListingRequest then runs checkParameterTexts
 * on it, rejects unknown or repeated names, and checks each value through helpers such as
 * isoCalendarDate, positiveId and parseCursor. Every refusal is a ParameterError whose message
 * quotes the offending value through shownValue. cursorText and listingQuery write back the forms
 * that parseCursor and parseListingRequest accept.
 */
#include "tools/labweb/listing_request.h"

#include "platform/number_text.h"
#include "record_files/method_records.h"
#include "tools/labweb/text_formats.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace vamo::labweb {
namespace {

// The word that stands in a cursor for a group without a date, whose ListingCursor date is "".
constexpr std::string_view undatedCursor = "undated";

// The largest id the page takes: a bigserial, and what a JSON reader holds exactly.
constexpr long long largestId = 9007199254740991LL;

// Accepts only plain decimal digits, so signs, blanks and other forms are refused whatever
// parseInteger64 might accept. The 16-digit limit matches the length of largestId, so a longer
// text is refused before it is parsed.
std::optional<long long> positiveId(std::string_view text) {
    if (text.empty() || text.size() > 16
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto number = platform::parseInteger64(text);
    if (!number || *number < 1 || *number > largestId) {
        return std::nullopt;
    }
    return *number;
}

// A short quote of a refused value for the message.
std::string shownValue(std::string_view value) {
    // Longer values are cut to about 40 bytes and their full byte count is added, so a huge
    // parameter does not fill the error page.
    constexpr std::size_t shown = 40;
    if (value.size() <= shown) {
        return "'" + std::string(value) + "'";
    }
    std::size_t cut = shown;
    // If byte 40 is a UTF-8 continuation byte, the cut moves back to that character's lead byte,
    // so the quote never ends halfway through a character.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a UTF-8 character
    }
    return "'" + std::string(value.substr(0, cut)) + "…' (" + std::to_string(value.size()) + " bytes)";
}

// The id is taken after the last colon, and everything before it must be "undated" or an ISO date.
// For example, "2024-03-12:123" gives {"2024-03-12", 123}, "undated:7" gives {"", 7}, and "12:x"
// is refused.
ListingCursor parseCursor(std::string_view name, std::string_view text) {
    const std::size_t colon = text.rfind(':');
    const auto id = colon == std::string_view::npos ? std::nullopt : positiveId(text.substr(colon + 1));
    if (id) {
        const std::string_view date = text.substr(0, colon);
        if (date == undatedCursor) {
            return {"", *id};
        }
        if (const auto iso = isoCalendarDate(date)) {
            return {*iso, *id};
        }
    }
    throw ParameterError(std::string(name)
                         + " must be a place in the listing (yyyy-mm-dd:ID or undated:ID), not "
                         + shownValue(text));
}

bool isKnownMethod(std::string_view name) {
    return std::any_of(
        record_files::everyMethodRecords.begin(), record_files::everyMethodRecords.end(),
        [name](const record_files::MethodRecords& method) { return method.recordName == name; });
}

} // namespace

// Checks the shape first: ten characters, dashes at 4 and 7, digits elsewhere. The numbers are
// then parsed and checked as a real calendar date, so "2023-02-29" is refused while "2024-02-29"
// passes.
std::optional<std::string> isoCalendarDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const int year = platform::parseInteger(text.substr(0, 4)).value_or(0);
    const auto month = static_cast<unsigned>(platform::parseInteger(text.substr(5, 2)).value_or(0));
    const auto day = static_cast<unsigned>(platform::parseInteger(text.substr(8, 2)).value_or(0));
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // Year 0000 passes std::chrono's ok() but is refused here, which keeps years in 1 to 9999.
    if (year < 1 || !date.ok()) {
        return std::nullopt;
    }
    return std::string(text);
}

// The inverse of parseCursor: an empty date is written as "undated", so cursorText of {"", 7} is
// "undated:7".
std::string cursorText(const ListingCursor& cursor) {
    return (cursor.date.empty() ? std::string(undatedCursor) : cursor.date) + ":"
           + std::to_string(cursor.groupId);
}

ListingRequest parseListingRequest(const QueryParameters& parameters, ListingUse use) {
    static const std::set<std::string, std::less<>> known{"from",   "to",   "method", "station",
                                                          "number", "size", "after",  "before"};
    // Text is checked first, so each later message can quote names and values as valid UTF-8.
    checkParameterTexts(parameters);
    ListingRequest request;
    request.pageSize = use == ListingUse::Page ? defaultPageSize : defaultExportSize;
    const int largest = use == ListingUse::Page ? largestPageSize : largestExportSize;
    // Steps once per distinct name: upper_bound jumps past all entries with that name. Because a
    // repeat is refused even when its values are empty, "size=&size=5" fails.
    for (auto entry = parameters.begin(); entry != parameters.end();
         entry = parameters.upper_bound(entry->first)) {
        const std::string& name = entry->first;
        if (known.count(name) == 0) {
            throw ParameterError("unknown parameter " + shownValue(name)
                                 + " (the listing takes from, to, method, "
                                   "station, number, size, after and before)");
        }
        if (parameters.count(name) > 1) {
            throw ParameterError("parameter " + name + " is given more than once");
        }
    }
    const auto value = [&](const char* name) -> std::optional<std::string> {
        const auto found = parameters.find(name);
        // An empty field of the page's form is no filter.
        if (found == parameters.end() || found->second.empty()) {
            return std::nullopt;
        }
        return found->second;
    };
    // Both bounds share one check by pointing at the field each one fills.
    for (const auto& [name, date] :
         {std::pair{"from", &request.dateFrom}, std::pair{"to", &request.dateTo}}) {
        if (const auto text = value(name)) {
            const auto iso = isoCalendarDate(*text);
            if (!iso) {
                throw ParameterError(std::string(name) + " must be a date yyyy-mm-dd, not "
                                     + shownValue(*text));
            }
            *date = *iso;
        }
    }
    // Plain string comparison orders the dates correctly because both are fixed-width yyyy-mm-dd.
    if (!request.dateFrom.empty() && !request.dateTo.empty() && request.dateFrom > request.dateTo) {
        throw ParameterError("from (" + request.dateFrom + ") is after to (" + request.dateTo + ")");
    }
    if (const auto method = value("method")) {
        if (!isKnownMethod(*method)) {
            throw ParameterError("method " + shownValue(*method) + " is no test method of the stations");
        }
        request.method = *method;
    }
    if (const auto station = value("station")) {
        request.stationId = positiveId(*station);
        if (!request.stationId) {
            throw ParameterError("station must be a station's id (a positive whole number), not "
                                 + shownValue(*station));
        }
    }
    if (const auto number = value("number")) {
        request.number = *number;
    }
    // The digits-only test refuses any sign or blank that parseInteger might accept. For example,
    // with the Page use, size=300 is refused (above 200) and size=200 is taken.
    if (const auto size = value("size")) {
        const auto pageSize = platform::parseInteger(*size);
        if (!pageSize || *pageSize < 1 || *pageSize > largest
            || size->find_first_not_of("0123456789") != std::string::npos) {
            throw ParameterError("size must be a whole number from 1 to " + std::to_string(largest) + ", not "
                                 + shownValue(*size));
        }
        request.pageSize = *pageSize;
    }
    if (const auto after = value("after")) {
        request.after = parseCursor("after", *after);
    }
    if (const auto before = value("before")) {
        // A request pages in only one direction, so giving both cursors is refused.
        if (request.after) {
            throw ParameterError("after and before cannot be given together");
        }
        request.before = parseCursor("before", *before);
    }
    return request;
}

// Names are always written in the same order and the cursor is left out. Size is written only when
// it differs from the default of `use`: pageSize 50 adds nothing for Page, but adds "size=50" for
// Export, whose default is 1000.
std::string listingQuery(const ListingRequest& request, ListingUse use) {
    std::string query;
    const auto add = [&query](std::string_view name, std::string_view value) {
        if (!value.empty()) {
            query += (query.empty() ? "" : "&") + std::string(name) + "=" + urlEncoded(value);
        }
    };
    add("from", request.dateFrom);
    add("to", request.dateTo);
    add("method", request.method);
    add("station", request.stationId ? std::to_string(*request.stationId) : "");
    add("number", request.number);
    if (request.pageSize != (use == ListingUse::Page ? defaultPageSize : defaultExportSize)) {
        add("size", std::to_string(request.pageSize));
    }
    return query;
}

// Uses the same rule as station ids: digits only, from 1 up to largestId.
long long parseGroupId(std::string_view text) {
    const auto id = positiveId(text);
    if (!id) {
        throw ParameterError("a group is named by its lab id (a positive whole number), not "
                             + shownValue(text));
    }
    return *id;
}

void expectNoParameters(const QueryParameters& parameters) {
    if (!parameters.empty()) {
        // The multimap is ordered by name, so the message quotes the alphabetically first
        // parameter.
        throw ParameterError("unknown parameter " + shownValue(parameters.begin()->first)
                             + " (this page takes no parameters)");
    }
}

// Walks the text one character at a time. The lead byte sets the length and the top value bits,
// and each continuation byte adds six more bits. C0, C1 and F5 to FF are never valid lead bytes.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF. For example, E0 80 80
        // decodes to 0, below 0x800, and ED A0 80 decodes to the surrogate 0xD800.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

void checkParameterTexts(const QueryParameters& parameters) {
    for (const auto& [name, value] : parameters) {
        // Within a pair the name is checked before its value, so when a value fails, its name is
        // already known to be valid and can be quoted. A bad name is not quoted.
        for (const auto* text : {&name, &value}) {
            if (!isUtf8(*text) || text->find('\0') != std::string::npos) {
                throw ParameterError("parameter " + (text == &name ? std::string("names") : "'" + name + "'")
                                     + " must be UTF-8 text without NUL characters");
            }
        }
    }
}

// '+' becomes a blank before any %XX is read, so "%2B" still decodes to a literal '+'. Decoding
// may produce any byte, including NUL, which checkParameterTexts refuses later.
QueryParameters parseQueryString(std::string_view text) {
    const auto decoded = [](std::string_view part) {
        std::string out;
        for (std::size_t i = 0; i < part.size(); ++i) {
            const char c = part[i];
            if (c == '+') {
                out += ' ';
            } else if (c != '%') {
                out += c;
            } else {
                const auto digit = [](char h) {
                    return h >= '0' && h <= '9'   ? h - '0'
                           : h >= 'a' && h <= 'f' ? h - 'a' + 10
                           : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                  : -1;
                };
                const int high = i + 1 < part.size() ? digit(part[i + 1]) : -1;
                const int low = i + 2 < part.size() ? digit(part[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    throw ParameterError(
                        "the query holds a % that is not followed by two hexadecimal digits");
                }
                out += static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        return out;
    };
    QueryParameters parameters;
    while (!text.empty()) {
        // When there is no '&', find gives npos and min turns it into the end of the text.
        // Removing at most size() bytes then empties the text after the last pair.
        const std::size_t end = std::min(text.find('&'), text.size());
        const std::string_view pair = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Empty pieces, as in "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            // A name without '=' gets an empty value, which parseListingRequest treats as no
            // filter.
            parameters.emplace(decoded(pair), "");
        } else {
            // emplace keeps repeated names as separate entries, so parseListingRequest can refuse
            // them.
            parameters.emplace(decoded(pair.substr(0, equals)), decoded(pair.substr(equals + 1)));
        }
    }
    return parameters;
}

} // namespace vamo::labweb
