#pragma once

#include "history/group_hash.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// What the lab database keeps of one group record file, read through the storage layer.
namespace vamo::lab {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// The value of the first row named `name`; "" when there is none.
const std::string& firstValue(const NamedTexts& rows, std::string_view name);

struct SpecimenContent {
    int number = 0;
    NamedTexts results; // the rows of result<n> in order
    bool hasCurve = false;
    // The columns of result_point<n> in point order as PostgreSQL array literals ("{1.5,2,NULL}").
    std::string press = "{}";
    std::string runTime = "{}";
    std::string speed = "{}";
};

struct GroupContent {
    NamedTexts testSet; // the rows of test_set in order
    std::vector<SpecimenContent> specimens;
    std::string hash; // BLAKE2b-256 of everything above, 32 bytes
    // The content hash in the station history's form, with each specimen's hash (empty in a group read
    // from the lab database).
    history::GroupDigest digest;

    // The str of the first test_set row named `key`; "" when there is none.
    const std::string& testSetValue(std::string_view key) const;
};

// Reads the group file at `path`. Throws storage::DatabaseError when it is no database, GroupFileDamaged
// when it has no test_set table.
GroupContent readGroupContent(const std::filesystem::path& path);

class GroupFileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored test date (yyyymmdd) as an ISO date ("2024-03-12"); "" when the text is no valid date.
std::string isoDate(std::string_view stored);

// A number text as the stations store it ("31.5", " 30 "), or "" when it is none.
std::string numberText(std::string_view text);

// A text array literal of PostgreSQL for `values`, every element quoted.
std::string textArray(const std::vector<std::string>& values);

// The elements of a one-dimensional text array as PostgreSQL prints it; NULL elements as "".
std::vector<std::string> parseTextArray(std::string_view array);

// Bytes as bytea input ("\x00ff").
std::string byteaHex(std::string_view bytes);

} // namespace vamo::lab
