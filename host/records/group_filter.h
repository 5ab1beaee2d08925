#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vamo::records {

// The value a text stands for in the number filter: the run of decimal digits at its end as a signed
// 32-bit number; 2147483647 when there is no such run or it does not fit ("2012031200001").
std::int32_t trailingGroupNumber(std::string_view text);

// A stored test date (yyyymmdd) as a 64-bit number; 0 when the text is not a whole number (blanks around
// it aside).
std::int64_t storedDateNumber(std::string_view text);

// A calendar day as the yyyymmdd number the date filter compares.
std::int64_t dayNumber(int year, int month, int day);

// A stored test date as the grid shows it: "20120312" -> "2012-03-12". A text that is not eight digits
// is shown as it is.
std::string shownDate(std::string_view stored);

// A date of the grid (yyyy-mm-dd, month and day with one or two digits) as a yyyymmdd number; none when
// the text is not a valid calendar day in that form.
std::optional<std::int64_t> gridDateNumber(std::string_view shown);

// Which groups a query lists.
struct GroupFilter {
    enum class Kind { Number = 0, Date = 1 };
    Kind kind = Kind::Date;
    std::string numberFrom = "1"; // texts of the two range edits
    std::string numberTo = "1";
    std::int64_t dateFrom = 0; // yyyymmdd, both ends included
    std::int64_t dateTo = 0;

    bool passes(std::string_view groupNumber, std::string_view storedDate) const;
};

} // namespace vamo::records
