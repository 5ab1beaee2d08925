/*
 * Rebuilds a station-style group file from lab database content. A fresh copy of the station's
 * empty template gets a test_set table. Each specimen gets a result<n> table of name/text pairs,
 * and also a result_point<n> table when it has a curve. All writes happen in one transaction on a
 * database marked as scratch.
 */
#include "host/records/lab/lab_group_file.h"

#include "storage/database.h"
#include "storage/empty_database.h"
#include "storage/prepared_statement.h"
#include "storage/transaction.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <vector>

namespace vamo::records {
namespace {

void insertPairs(storage::Database& database, const std::string& table, const char* nameColumn,
                 const lab::NamedTexts& pairs) {
    // One statement is prepared per table and run again for each pair. Table and column names are
    // placed into the SQL text, while the values are bound.
    storage::PreparedStatement insert(database,
                                      "insert into " + table + "(" + nameColumn + ",str) values(?,?)");
    for (const auto& [name, value] : pairs) {
        insert.bindText(1, name).bindText(2, value).run();
    }
}

// The points of a curve; an empty text stands for a value the station's file held as null, which stays
// null.
void insertCurve(storage::Database& database, const std::string& table,
                 const lab::SpecimenContent& specimen) {
    const std::array<std::vector<std::string>, 3> values{lab::parseTextArray(specimen.press),
                                                         lab::parseTextArray(specimen.runTime),
                                                         lab::parseTextArray(specimen.speed)};
    // The three columns may differ in length, so the longest sets the number of points. A missing
    // or empty value is bound as null: 3 presses and 2 run times give a third row whose run_time
    // is null.
    const std::size_t points = std::max({values[0].size(), values[1].size(), values[2].size()});
    storage::PreparedStatement insert(database,
                                      "insert into " + table + "(press,run_time,speed) values(?,?,?)");
    for (std::size_t point = 0; point < points; ++point) {
        for (std::size_t column = 0; column < values.size(); ++column) {
            const int placeholder = static_cast<int>(column) + 1;
            if (point < values[column].size() && !values[column][point].empty()) {
                insert.bindText(placeholder, values[column][point]);
            } else {
                insert.bindNull(placeholder);
            }
        }
        insert.run();
    }
}

} // namespace

void writeLabGroupFile(const lab::GroupContent& content, const std::filesystem::path& path,
                       const std::filesystem::path& stationFolder) {
    std::error_code ignored;
    // Any earlier file and its rollback journal are removed first, with errors ignored, so the new
    // file does not start beside a leftover journal.
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path.string() + "-journal", ignored);
    storage::createFromEmptyTemplate(path, stationFolder);
    auto database = storage::Database::open(path.string());
    database.markAsScratch();
    storage::Transaction transaction(database);
    database.execute("Create Table test_set(name string,str string)");
    insertPairs(database, "test_set", "name", content.testSet);
    for (const lab::SpecimenContent& specimen : content.specimens) {
        const std::string n = std::to_string(specimen.number);
        if (specimen.hasCurve) {
            database.execute("Create Table result_point" + n
                             + "(ID int IDENTITY(1,1) PRIMARY KEY,press Single,run_time int,speed Single)");
            insertCurve(database, "result_point" + n, specimen);
        }
        database.execute("Create Table result" + n + "(result_name string,str string)");
        insertPairs(database, "result" + n, "result_name", specimen.results);
    }
    // The transaction is committed only after every table and row has been written.
    transaction.commit();
}

} // namespace vamo::records
