#pragma once

#include "storage/database.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The tables of a group record file as its readers need them: test_set and result<k>.
namespace vamo::record_files {

// The test_set table of a group file: the value of a key is the `str` of the first row with that `name`;
// a key the table does not hold has the value "".
class TestSetValues {
public:
    bool hasTable() const { return hasTable_; }
    const std::string& value(std::string_view key) const;

private:
    friend TestSetValues readTestSetValues(storage::Database& groupFile);
    bool hasTable_ = false;
    std::unordered_map<std::string, std::string> values_;
};

// Reads the test_set table; a file without one gives values that are all "" and hasTable() false.
TestSetValues readTestSetValues(storage::Database& groupFile);

// The stored results of specimen k: 峰值 and 强度 of table result<k>.
struct SpecimenResult {
    std::string peak;
    std::string strength;
};

// None when the file has no table result<k>.
std::optional<SpecimenResult> readSpecimenResult(storage::Database& groupFile, int specimen);

// The numbers k of the file's result<k> tables, ascending.
std::vector<int> specimenNumbers(const storage::Database& groupFile);

} // namespace vamo::record_files
