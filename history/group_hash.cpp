/*
 * Computes the content hash of a group record file from digests of its specimens. digestGroup
 * lists the file's tables once and sorts them into test_set, result<k>, result_point<k> and the
 * pending table. It then digests each specimen in ascending k with digestSpecimen, which hashes
 * its result rows and a curve digest that is either read from the points or taken from a recorded
 * KnownCurve. groupContentHash folds those specimen hashes, in order, after the test_set rows.
 * digestChangedGroup reuses the specimen digests of an earlier GroupDigest and digests only the
 * changed specimen again.
 */
#include "history/group_hash.h"

#include "history/curve_digest.h"
#include "history/field_hash.h"
#include "platform/ascii_text.h"
#include "storage/query.h"

#include <algorithm>
#include <set>

namespace vamo::history {
namespace {

// k of "<prefix><k>" (ASCII letters of the prefix in any case, k in decimal without leading zeros).
std::optional<int> numberAfter(std::string_view name, std::string_view prefix) {
    // At most nine digits are accepted, so the number fits in int (999999999 at most). A name with
    // no digits after the prefix is rejected, and so is a leading zero: "result07" names no
    // specimen.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9
        || !platform::equalsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.front() == '0') {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// Rows come in rowid order, the row order the hash definition uses. The table and column names are
// put into the SQL text as given.
NamedRows readNamedRows(storage::Database& database, const std::string& table, const char* nameColumn,
                        const char* valueColumn) {
    storage::Query query(database, std::string("select ") + nameColumn + "," + valueColumn + " from " + table
                                       + " order by rowid");
    NamedRows rows;
    rows.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        rows.emplace_back(query.field(nameColumn), query.field(valueColumn));
    }
    return rows;
}

std::int64_t storedPointCount(storage::Database& database, const std::string& table) {
    const storage::Query count(database, "select count(*) as points from " + table);
    return count.integerField("points");
}

} // namespace

// A known curve stands in for reading the points unless checkPointCounts is set and the table's
// count(*) differs from the recorded points. For example, a recorded 500 against 499 stored rows
// makes the curve be read again.
SpecimenDigest digestSpecimen(storage::Database& groupFile, int k, bool withResults, bool withCurve,
                              const KnownCurve* knownCurve, bool checkPointCounts) {
    SpecimenDigest specimen{k, {}, std::nullopt};
    std::optional<NamedRows> rows;
    if (withResults) {
        rows = readNamedRows(groupFile, "result" + std::to_string(k), "result_name", "str");
    }
    if (withCurve) {
        const std::string curve = "result_point" + std::to_string(k);
        if (knownCurve != nullptr
            && (!checkPointCounts || storedPointCount(groupFile, curve) == knownCurve->points)) {
            specimen.curve = *knownCurve;
        } else {
            specimen.curve = storedCurveDigest(groupFile, curve);
        }
    }
    // A specimen without a curve table adds no curve field at all, so it hashes apart from one
    // whose curve table is empty.
    specimen.hash =
        specimenHash(k, rows, specimen.curve ? std::optional(specimen.curve->digest) : std::nullopt);
    return specimen;
}

// A result table with no rows still adds "result<k>" and a count of 0, so it hashes apart from a
// missing table.
std::string specimenHash(int specimen, const std::optional<NamedRows>& results,
                         const std::optional<std::string>& curveDigest) {
    FieldHash hash;
    const std::string k = std::to_string(specimen);
    if (results) {
        hash.add("result" + k).add(static_cast<long long>(results->size()));
        for (const auto& [name, value] : *results) {
            hash.add(name).add(value);
        }
    }
    if (curveDigest) {
        hash.add("result_point" + k).add(*curveDigest);
    }
    return hash.hex();
}

// Each specimen hash is added as one length-prefixed field in the order given; callers pass them
// in ascending k.
std::string groupContentHash(const NamedRows& testSetRows, const std::vector<std::string>& specimenHashes) {
    FieldHash hash;
    hash.add(static_cast<long long>(testSetRows.size()));
    for (const auto& [name, value] : testSetRows) {
        hash.add(name).add(value);
    }
    for (const auto& specimen : specimenHashes) {
        hash.add(specimen);
    }
    return hash.hex();
}

// Linear search over the specimens; null when no specimen has that number.
const SpecimenDigest* GroupDigest::specimen(int number) const {
    for (const auto& digest : specimens) {
        if (digest.number == number) {
            return &digest;
        }
    }
    return nullptr;
}

// The set merges a k that has both tables and yields the numbers ascending.
std::vector<int> storedSpecimenNumbers(const storage::Database& groupFile) {
    std::set<int> numbers;
    for (const auto& table : groupFile.tableNames()) {
        if (const auto k = numberAfter(table, "result_point")) {
            numbers.insert(*k);
        } else if (const auto j = numberAfter(table, "result")) {
            numbers.insert(*j);
        }
    }
    return {numbers.begin(), numbers.end()};
}

KnownCurve storedCurveDigest(storage::Database& database, std::string_view table) {
    storage::Query points(database,
                          "select press,run_time,speed from " + std::string(table) + " order by ID");
    CurveDigest digest;
    for (; !points.eof(); points.next()) {
        digest.addStoredPoint(points.field("press"), points.field("run_time"), points.field("speed"));
    }
    return {digest.points(), digest.hex()};
}

GroupDigest digestGroup(storage::Database& groupFile, const std::map<int, KnownCurve>& knownCurves,
                        bool checkPointCounts) {
    // The specimens' tables by number, read from one list of the file's tables.
    bool hasTestSet = false;
    bool hasPending = false;
    std::set<int> withResults;
    std::set<int> withCurve;
    for (const auto& table : groupFile.tableNames()) {
        if (const auto k = numberAfter(table, "result_point")) {
            withCurve.insert(*k);
        } else if (const auto j = numberAfter(table, "result")) {
            withResults.insert(*j);
        } else if (platform::equalsIgnoringCase(table, "test_set")) {
            hasTestSet = true;
        } else if (platform::equalsIgnoringCase(table, kPendingTable)) {
            hasPending = true;
        }
    }
    // Without test_set the file is refused before anything is hashed.
    if (!hasTestSet) {
        throw storage::DatabaseError("the group file " + groupFile.path() + " has no table test_set");
    }
    // The union of the two number sets is ordered, so specimens are digested in ascending k. A
    // specimen with only one of its two tables is still digested, with the missing part left out
    // of its hash.
    std::set<int> numbers = withResults;
    numbers.insert(withCurve.begin(), withCurve.end());

    GroupDigest group;
    group.testSet = readNamedRows(groupFile, "test_set", "name", "str");
    std::vector<std::string> hashes;
    for (const int k : numbers) {
        const auto known = knownCurves.find(k);
        group.specimens.push_back(
            digestSpecimen(groupFile, k, withResults.count(k) != 0, withCurve.count(k) != 0,
                           known != knownCurves.end() ? &known->second : nullptr, checkPointCounts));
        hashes.push_back(group.specimens.back().hash);
    }
    group.contentHash = groupContentHash(group.testSet, hashes);
    if (hasPending) {
        group.pending = readPendingEntries(groupFile);
    }
    return group;
}

GroupDigest digestChangedGroup(storage::Database& groupFile, const GroupDigest& before,
                               const std::optional<std::pair<int, KnownCurve>>& changedSpecimen) {
    GroupDigest group;
    group.testSet = readNamedRows(groupFile, "test_set", "name", "str");
    // Starts from the earlier specimens, which are already ascending.
    group.specimens = before.specimens;
    if (changedSpecimen) {
        const int k = changedSpecimen->first;
        const std::string n = std::to_string(k);
        // The given curve is taken without counting points, since checkPointCounts is false. Which
        // of the specimen's tables exist is asked of the file again.
        SpecimenDigest changed =
            digestSpecimen(groupFile, k, groupFile.hasTable("result" + n),
                           groupFile.hasTable("result_point" + n), &changedSpecimen->second, false);
        const auto place = std::find_if(group.specimens.begin(), group.specimens.end(),
                                        [k](const SpecimenDigest& specimen) { return specimen.number >= k; });
        // The changed specimen replaces the entry with its number, or is inserted before the first
        // higher number. This keeps the ascending order the content hash depends on.
        if (place != group.specimens.end() && place->number == k) {
            *place = std::move(changed);
        } else {
            group.specimens.insert(place, std::move(changed));
        }
    }
    std::vector<std::string> hashes;
    for (const auto& specimen : group.specimens) {
        hashes.push_back(specimen.hash);
    }
    // The pending entries are left unset here, unlike in digestGroup.
    group.contentHash = groupContentHash(group.testSet, hashes);
    return group;
}

// No known curves are passed, so every curve is read from its points.
std::string groupContentHash(const std::filesystem::path& groupFile) {
    auto database = storage::Database::open(groupFile.string());
    return digestGroup(database).contentHash;
}

// substr keeps a text shorter than 12 characters whole.
std::string checkCode(std::string_view contentHash) {
    return std::string(contentHash.substr(0, kCheckCodeLength));
}

} // namespace vamo::history
