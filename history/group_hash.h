#pragma once

#include "history/curve_digest.h"
#include "history/pending_entries.h"
#include "storage/database.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The content hash of a group record file: what its stored values are, whatever the file's layout (a
// VACUUM or a copy of the file keeps it; a changed value changes it).
//
//   group content hash = SHA-256 over the number of test_set rows, each row's name and str in row order,
//                        then the specimen hash of every specimen k ascending
//   specimen hash of k = SHA-256 over "result<k>", the number of its rows and each row's result_name and
//                        str in row order (when the table result<k> exists), then "result_point<k>" and
//                        the curve digest of its points (when the table result_point<k> exists)
//
// Every value is taken as the storage layer reads it back as text (storage::Query::field); every field is
// length-prefixed (FieldHash). The specimens of a file are the numbers k of its tables result<k> and
// result_point<k>.
namespace vamo::history {

using NamedRows = std::vector<std::pair<std::string, std::string>>;

std::string specimenHash(int specimen, const std::optional<NamedRows>& results,
                         const std::optional<std::string>& curveDigest);
std::string groupContentHash(const NamedRows& testSetRows, const std::vector<std::string>& specimenHashes);

struct SpecimenDigest {
    int number = 0;
    std::string hash;
    // The curve, when the specimen has a curve table.
    std::optional<KnownCurve> curve;
};

struct GroupDigest {
    std::string contentHash;
    NamedRows testSet;
    std::vector<SpecimenDigest> specimens; // ascending
    // The entries the file's last change wrote for the history (not part of the content).
    std::optional<PendingEntries> pending;
    const SpecimenDigest* specimen(int number) const;
};

// Reads the content of an open group file. A curve of `knownCurves` is taken as recorded instead of
// being read again (a store need not read the earlier specimens' long curves): when its table holds the
// recorded number of points, or in any case when `checkPointCounts` is false. Throws
// storage::DatabaseError when the file cannot be read or has no test_set.
GroupDigest digestGroup(storage::Database& groupFile, const std::map<int, KnownCurve>& knownCurves = {},
                        bool checkPointCounts = true);

// The content of a group file after a change made in the open transaction in which `before` was read:
// its test_set rows read again, and specimen k of `changedSpecimen` (its curve the one given) when the
// change stored one; the other specimens, which the change did not touch, taken from `before`.
GroupDigest digestChangedGroup(storage::Database& groupFile, const GroupDigest& before,
                               const std::optional<std::pair<int, KnownCurve>>& changedSpecimen);

// One specimen's digest: its result rows read when `withResults`, its curve when `withCurve` (taken as
// `knownCurve` when one is given, as for digestGroup).
SpecimenDigest digestSpecimen(storage::Database& groupFile, int k, bool withResults, bool withCurve,
                              const KnownCurve* knownCurve, bool checkPointCounts);

// The content hash of the group file at `path`, every value read.
std::string groupContentHash(const std::filesystem::path& groupFile);

// The curve digest of a stored curve table (press, run_time, speed in ID order).
KnownCurve storedCurveDigest(storage::Database& database, std::string_view table);

// The specimen numbers of a group file: k of its tables result<k> and result_point<k>, ascending.
std::vector<int> storedSpecimenNumbers(const storage::Database& groupFile);

// The check code of a group: the first 12 hex digits of its content hash.
inline constexpr std::size_t kCheckCodeLength = 12;
std::string checkCode(std::string_view contentHash);

} // namespace vamo::history
