/*
 * Reads and edits the heading database of a report: a title table T_bt holding the title and
 * standard texts, and a heading table T of rows with two label/value pairs each.
 * readReportHeadings is the read-only path used while printing, and it falls back to fixed texts
 * on any failure. HeadingStore is the editor's path: prepare creates the file and the tables, and
 * then titles, confirm, rows, store and remove each open the file for one call. Both paths read
 * through rowsOf and titlesOf, so the report and the editor see the same columns.
 */
#include "host/reports/report_headings.h"

#include "storage/database.h"
#include "storage/empty_database.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

namespace vamo::reports {

namespace {

// The column list follows a table name in Create Table. ID is an identity column, so the database
// numbers appended rows, and store reads that number back after post.
constexpr std::string_view headingColumns = "(ID int IDENTITY(1,1) PRIMARY KEY,"
                                            "Name1 string,"
                                            "Text1 string,"
                                            "Name2 string,"
                                            "Text2 string)";

std::string selectRows(std::string_view table) {
    return "Select T1.* From " + std::string(table) + " AS T1";
}

std::vector<HeadingRow> rowsOf(storage::Database& database, std::string_view table) {
    storage::Query query(database, selectRows(table));
    std::vector<HeadingRow> rows;
    // Rows come in the order the query returns them; the statement has no ORDER BY.
    for (query.first(); !query.eof(); query.next()) {
        rows.push_back({query.integerField("ID"), query.field("Name1"), query.field("Text1"),
                        query.field("Name2"), query.field("Text2")});
    }
    return rows;
}

HeadingTitles titlesOf(storage::Database& database, const std::string& titleTable) {
    storage::Query query(database, "Select * from " + titleTable);
    // Only the first row counts. An empty title table gives two empty texts, not the fallback
    // texts.
    if (query.eof()) {
        return {};
    }
    return {query.field("bt_name"), query.field("jcyj_name")};
}

} // namespace

ReportHeadings readReportHeadings(const std::filesystem::path& headingDatabase, std::string_view table) {
    // The headings never stop a report: a missing or unreadable file or table prints the fallback texts.
    ReportHeadings headings{{std::string(noTitleText), std::string(noStandardText)}, {}};
    // The error_code keeps exists from throwing, so a path that cannot be checked counts as
    // missing.
    std::error_code ignored;
    if (!std::filesystem::exists(headingDatabase, ignored)) {
        return headings;
    }
    try {
        auto database = storage::Database::open(headingDatabase.string());
        // For table "abc" the title table is "abc_bt"; HeadingStore::titleTable derives the same
        // name.
        const std::string titleTable = std::string(table) + "_bt";
        if (database.hasTable(titleTable)) {
            // The fallback texts stay only when the table is missing; an existing but empty title
            // table replaces them with empty texts.
            headings.titles = titlesOf(database, titleTable);
        }
        if (database.hasTable(table)) {
            headings.rows = rowsOf(database, table);
        }
    } catch (const std::exception&) {
        // Any failure, even after the titles were read, returns the complete fallback, so a
        // half-read heading never reaches the report.
        return {{std::string(noTitleText), std::string(noStandardText)}, {}};
    }
    return headings;
}

HeadingStore::HeadingStore(std::filesystem::path stationFolder, const methods::TestMethod& method)
    : stationFolder_(std::move(stationFolder)),
      path_(stationFolder_ / "print" / "print_tab.mdb"),
      table_(method.headingTable) {
}

void HeadingStore::prepare() {
    // The file is only created when missing; the two table checks below also run on an existing
    // file, so a file used by another method gains this method's tables.
    if (!std::filesystem::exists(path_)) {
        // Made under a temporary name and renamed, so that a failure never leaves a file without its table.
        const auto temporary = std::filesystem::path(path_.string() + ".new");
        std::error_code ignored;
        // A leftover from an interrupted earlier attempt is removed first, so the template copy
        // starts from nothing.
        std::filesystem::remove(temporary, ignored);
        storage::createFromEmptyTemplate(temporary, stationFolder_);
        {
            // The inner scope closes the database before the rename, so no open handle holds the
            // temporary file while it is renamed.
            auto database = storage::Database::open(temporary.string());
            database.execute("Create Table print_table_name" + std::string(headingColumns));
        }
        std::filesystem::rename(temporary, path_);
    }
    auto database = storage::Database::open(path_.string());
    if (!database.hasTable(titleTable())) {
        database.execute("Create Table " + titleTable() + "(bt_name string,jcyj_name string)");
    }
    if (!database.hasTable(table_)) {
        database.execute("Create Table " + table_ + std::string(headingColumns));
    }
}

HeadingTitles HeadingStore::titles() const {
    auto database = storage::Database::open(path_.string());
    return titlesOf(database, titleTable());
}

void HeadingStore::confirm(const HeadingTitles& titles) {
    auto database = storage::Database::open(path_.string());
    // The delete and the insert commit together; if either fails, the old title row stays.
    storage::Transaction transaction(database);
    database.execute("delete from " + titleTable());
    database.execute("insert into " + titleTable() + "(bt_name,jcyj_name) values(?,?)",
                     {titles.title, titles.standard});
    transaction.commit();
}

std::vector<HeadingRow> HeadingStore::rows() const {
    auto database = storage::Database::open(path_.string());
    return rowsOf(database, table_);
}

std::int64_t HeadingStore::store(const HeadingRow& row) {
    auto database = storage::Database::open(path_.string());
    // ID is an integer column: the bound text of the number compares as that number; no row has ID 0.
    storage::Query query(database, "Select * from " + table_ + " where ID=?", {std::to_string(row.id)});
    // Id 0 appends without looking at the query result; any other id must still find its row, or
    // the edit is refused.
    if (row.id == 0) {
        query.append();
    } else if (query.eof()) {
        throw storage::DatabaseError("the heading row was removed in the meantime");
    } else {
        query.edit();
    }
    query.set("Name1", row.name1);
    query.set("Text1", row.text1);
    query.set("Name2", row.name2);
    query.set("Text2", row.text2);
    query.post();
    // After an append this reads the ID the database just assigned; after an edit it is the row's
    // existing ID.
    return query.integerField("ID");
}

std::string HeadingStore::summary() const {
    const HeadingTitles heading = titles();
    std::string text = heading.title + " | " + heading.standard + " |";
    bool first = true;
    for (const HeadingRow& row : rows()) {
        // Titles "A" and "B" with two rows give "A | B | n1=t1, n2=t2; n3=t3, n4=t4".
        text += (first ? " " : "; ") + row.name1 + "=" + row.text1 + ", " + row.name2 + "=" + row.text2;
        first = false;
    }
    return text;
}

void HeadingStore::remove(std::int64_t id) {
    auto database = storage::Database::open(path_.string());
    storage::PreparedStatement removal(database, "delete from " + table_ + " where ID=?");
    // The id is bound as an integer here, while store binds the id as text.
    removal.bindInteger(1, id).run();
}

} // namespace vamo::reports
