#pragma once

#include "history/field_hash.h"
#include "storage/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vamo::history {

// The digest of a specimen's curve: SHA-256 over its points in ID order, each point as three fields
// (press, run_time, speed) in the text a reader of the stored curve gets (storage::Query::field). It can
// be computed while the curve is recorded, point by point, so that storing a specimen need not read its
// points again; both ways give the same digest.
class CurveDigest {
public:
    // A point as the host writes it into a curve table: the force and speed texts bound into the Single
    // columns press and speed, the elapsed milliseconds bound into the integer column run_time.
    void addPoint(std::string_view press, long long runTime, std::string_view speed);
    // A point as read back from a stored curve (the texts of press, run_time and speed).
    void addStoredPoint(std::string_view press, std::string_view runTime, std::string_view speed);

    std::int64_t points() const { return points_; }
    // The digest of the points added so far, 64 hex digits; more points may follow.
    std::string hex() const { return hash_.hex(); }

private:
    FieldHash hash_;
    std::int64_t points_ = 0;
};

// A stored curve as the history or the host recorded it: its number of points and its digest.
struct KnownCurve {
    std::int64_t points = 0;
    std::string digest;
};

// The host's digest of a curve it hands to a plug-in, in the curve's database beside the curve table:
//   curve_digest(curve_table TEXT, points INTEGER, digest TEXT), one row per curve table
// so that the plug-in need not read the curve again to know its digest.
inline constexpr std::string_view kCurveDigestTable = "curve_digest";
// Writes the row of `curveTable` (the table is made when missing; an earlier row of it is replaced).
void writeHandedCurveDigest(storage::Database& curveDatabase, std::string_view curveTable,
                            const CurveDigest& digest);
// The row of `curveTable`; none when there is none.
std::optional<KnownCurve> readHandedCurveDigest(storage::Database& curveDatabase,
                                                std::string_view curveTable);

// The text a Single (FLOAT32) column reads back for a text bound into it: a text that reads as a number
// is stored as that number (a zero without its sign) and read narrowed to a 32-bit float in its shortest
// form; any other text is stored and read as it is.
std::string storedSingleText(std::string_view bound);

} // namespace vamo::history
