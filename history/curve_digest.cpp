/*
 * Hashes a curve's points in a form that matches whether the points come from values about to be
 * bound or from text already read back from the curve table. storedSingleText turns bound text
 * into the text the engine would keep in a single-precision numeric column, and addPoint runs
 * press and speed through it before hashing. The digest and its point count are kept in a side
 * table, one row per curve table.
 */
#include "history/curve_digest.h"

#include "storage/cell_text.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"

#include <charconv>
#include <limits>
#include <string>

namespace vamo::history {
namespace {

bool isNumberSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text is a decimal number as the database engine takes one for a numeric column: spaces
// around it, a sign, digits with at most one point (at least one digit), an exponent with digits.
bool isEngineNumber(std::string_view text) {
    // Scans spaces, sign, digits, an optional point with digits, then an optional exponent and
    // trailing spaces. For example " -1.5e3 " and "1." pass, while "." fails for lack of a digit
    // and "1e" fails for lack of exponent digits.
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end && isNumberSpace(text[i])) {
        ++i;
    }
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < end && isDecimalDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && isDecimalDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < end && isDecimalDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    while (i < end && isNumberSpace(text[i])) {
        ++i;
    }
    return i == end;
}

} // namespace

std::string storedSingleText(std::string_view bound) {
    // Text that is not a number is kept as it is.
    if (!isEngineNumber(bound)) {
        return std::string(bound);
    }
    // The number without the spaces and a plus sign, read in the C locale whatever the process's locale.
    std::size_t first = 0;
    std::size_t last = bound.size();
    // Both loops stop at a digit, because isEngineNumber has checked that at least one is present.
    while (isNumberSpace(bound[first])) {
        ++first;
    }
    while (isNumberSpace(bound[last - 1])) {
        --last;
    }
    std::string_view number = bound.substr(first, last - first);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (number.front() == '+') {
        number.remove_prefix(1);
    }
    double value = 0.0;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
    // On this error from_chars leaves value unchanged, so the result is set here. For example
    // "1e400" becomes +infinity, "-1e400" becomes -infinity and "1e-400" becomes 0.
    if (read.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: the engine stores an infinity, or 0 for an exponent far below.
        const auto exponent = number.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        const bool negative = number.front() == '-';
        value = tiny ? 0.0 : (negative ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
    }
    // A negative zero compares equal to 0.0, so "-0.0" is replaced by positive zero here.
    if (value == 0.0) {
        value = 0.0; // stored as the whole number 0
    }
    return storage::float32Text(static_cast<float>(value));
}

void CurveDigest::addPoint(std::string_view press, long long runTime, std::string_view speed) {
    // The order press, run time, speed must match addStoredPoint, or equal curves hash
    // differently.
    hash_.add(storedSingleText(press)).add(runTime).add(storedSingleText(speed));
    ++points_;
}

void CurveDigest::addStoredPoint(std::string_view press, std::string_view runTime, std::string_view speed) {
    hash_.add(press).add(runTime).add(speed);
    ++points_;
}

void writeHandedCurveDigest(storage::Database& curveDatabase, std::string_view curveTable,
                            const CurveDigest& digest) {
    const std::string table(kCurveDigestTable);
    if (!curveDatabase.hasTable(table)) {
        curveDatabase.execute("Create Table " + table + "(curve_table memo,points int,digest memo)");
    }
    // Deleting before inserting keeps at most one digest row for each curve table.
    storage::PreparedStatement(curveDatabase, "delete from " + table + " where curve_table=?")
        .bindText(1, curveTable)
        .run();
    storage::PreparedStatement(curveDatabase,
                               "insert into " + table + "(curve_table,points,digest) values(?,?,?)")
        .bindText(1, curveTable)
        .bindInteger(2, digest.points())
        .bindText(3, digest.hex())
        .run();
}

std::optional<KnownCurve> readHandedCurveDigest(storage::Database& curveDatabase,
                                                std::string_view curveTable) {
    const std::string table(kCurveDigestTable);
    if (!curveDatabase.hasTable(table)) {
        return std::nullopt;
    }
    const storage::Query row(curveDatabase, "select points,digest from " + table + " where curve_table=?",
                             {std::string(curveTable)});
    // A missing row or a digest that fails isHashHex both count as no known curve.
    if (row.eof() || !isHashHex(row.field("digest"))) {
        return std::nullopt;
    }
    return KnownCurve{row.integerField("points"), row.field("digest")};
}

} // namespace vamo::history
