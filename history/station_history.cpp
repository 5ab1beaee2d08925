#include "history/station_history.h"

#include "history/field_hash.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/station_identity.h"
#include "platform/upload_link_names.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <chrono>
#include <system_error>

namespace vamo::history {
namespace {

constexpr std::string_view kAttachedSchema = "vamo_history";
constexpr const char* kEntryColumns =
    "seq,time,user,station,kind,subject,detail,content_hash,previous_hash,entry_hash";

std::string historyTable(bool attached) {
    return attached ? std::string(kAttachedSchema) + ".history" : std::string("history");
}

std::vector<Entry> readEntries(storage::Database& database, bool attached, const std::string& condition,
                               const std::vector<std::string>& values) {
    storage::Query query(database,
                         std::string("select ") + kEntryColumns + " from " + historyTable(attached)
                             + condition + " order by seq",
                         values);
    std::vector<Entry> entries;
    entries.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        entries.push_back({query.integerField("seq"), query.field("time"), query.field("user"),
                           query.field("station"), query.field("kind"), query.field("subject"),
                           query.field("detail"), query.field("content_hash"), query.field("previous_hash"),
                           query.field("entry_hash")});
    }
    return entries;
}

std::optional<Entry> lastEntryFor(storage::Database& database, bool attached, std::string_view subject) {
    auto entries = readEntries(database, attached,
                               " where subject=? and seq=(select max(seq) from " + historyTable(attached)
                                   + " where subject=?)",
                               {std::string(subject), std::string(subject)});
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::move(entries.back());
}

// Appends the entry inside the caller's open transaction.
Entry appendEntry(storage::Database& database, bool attached, const NewEntry& fresh) {
    const std::string table = historyTable(attached);
    Entry entry{0,
                {},
                fresh.user,
                fresh.station,
                fresh.kind,
                fresh.subject,
                fresh.detail,
                fresh.contentHash,
                std::string(kNoHash),
                {}};
    {
        storage::Query last(database, "select seq,entry_hash from " + table + " order by seq desc limit 1");
        if (!last.eof()) {
            entry.seq = last.integerField("seq");
            entry.previousHash = last.field("entry_hash");
        }
    }
    ++entry.seq;
    entry.time = platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
    entry.entryHash = entryHash(entry);
    storage::PreparedStatement insert(database, "insert into " + table + "(" + kEntryColumns
                                                    + ") values(?,?,?,?,?,?,?,?,?,?)");
    insert.bindInteger(1, entry.seq)
        .bindText(2, entry.time)
        .bindText(3, entry.user)
        .bindText(4, entry.station)
        .bindText(5, entry.kind)
        .bindText(6, entry.subject)
        .bindText(7, entry.detail)
        .bindText(8, entry.contentHash)
        .bindText(9, entry.previousHash)
        .bindText(10, entry.entryHash)
        .run();
    return entry;
}

// Makes an empty history at `path` under a temporary name and links it into place, so that no reader
// ever sees a history without its table; when another process made one first, that one stays.
void createHistoryFile(const std::filesystem::path& path) {
    const auto making = path.parent_path() / ".vamo-history-in-making.mdb";
    std::error_code ignored;
    std::filesystem::remove(making, ignored);
    std::filesystem::remove(making.string() + "-journal", ignored);
    try {
        auto database = storage::Database::create(making.string());
        storage::Transaction transaction(database);
        database.execute(
            "Create Table history(seq int PRIMARY KEY,time memo,user memo,station memo,kind memo,"
            "subject memo,detail memo,content_hash memo,previous_hash memo,entry_hash memo)");
        database.execute("create index history_subject on history(subject)");
        transaction.commit();
    } catch (...) {
        std::filesystem::remove(making, ignored);
        throw;
    }
    std::error_code linkError;
    std::filesystem::create_hard_link(making, path, linkError);
    if (linkError && !std::filesystem::exists(path, ignored)) {
        // A file system without hard links: renamed instead.
        std::filesystem::rename(making, path);
        return;
    }
    std::filesystem::remove(making, ignored);
}

} // namespace

std::string entryHash(const Entry& entry) {
    FieldHash hash;
    hash.add(static_cast<long long>(entry.seq))
        .add(entry.time)
        .add(entry.user)
        .add(entry.station)
        .add(entry.kind)
        .add(entry.subject)
        .add(entry.detail)
        .add(entry.contentHash)
        .add(entry.previousHash);
    return hash.hex();
}

std::filesystem::path historyFile(const std::filesystem::path& stationFolder) {
    return stationFolder / "output" / "history.mdb";
}

std::string stationText(const std::filesystem::path& stationFolder) {
    namespace link = platform::upload_link;
    platform::StationIdentity identity;
    try {
        identity = platform::readStationIdentity(stationFolder / link::folder / link::settingsFile, {});
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the station identity cannot be read: ") + error.what());
        return {};
    }
    std::string text;
    for (const std::string* part : {&identity.unitName, &identity.deviceName, &identity.deviceNumber}) {
        if (!part->empty()) {
            text += (text.empty() ? "" : "/") + *part;
        }
    }
    return text;
}

StationHistory StationHistory::open(const std::filesystem::path& stationFolder) {
    const auto path = historyFile(stationFolder);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        createHistoryFile(path);
    }
    return StationHistory(storage::Database::open(path.string()));
}

std::optional<StationHistory> StationHistory::openExisting(const std::filesystem::path& stationFolder) {
    const auto path = historyFile(stationFolder);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return std::nullopt;
    }
    return StationHistory(storage::Database::open(path.string()));
}

Entry StationHistory::append(const NewEntry& entry) {
    storage::Transaction transaction(database_);
    Entry appended = appendEntry(database_, false, entry);
    transaction.commit();
    return appended;
}

std::vector<Entry> StationHistory::append(const std::vector<NewEntry>& entries) {
    storage::Transaction transaction(database_);
    std::vector<Entry> appended;
    appended.reserve(entries.size());
    for (const auto& entry : entries) {
        appended.push_back(appendEntry(database_, false, entry));
    }
    transaction.commit();
    return appended;
}

std::vector<Entry> StationHistory::entriesFor(std::string_view subject) const {
    return readEntries(database_, false, " where subject=?", {std::string(subject)});
}

std::optional<Entry> StationHistory::lastFor(std::string_view subject) const {
    return lastEntryFor(database_, false, subject);
}

std::vector<Entry> StationHistory::entriesFrom(std::int64_t seq) const {
    return readEntries(database_, false, " where seq>=?", {std::to_string(seq)});
}

std::int64_t StationHistory::lastSeq() const {
    const storage::Query last(database_, "select coalesce(max(seq),0) as last from history");
    return last.integerField("last");
}

AttachedHistory::AttachedHistory(storage::Database& groupFile, const std::filesystem::path& stationFolder)
    : groupFile_(groupFile) {
    const auto path = historyFile(stationFolder);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        createHistoryFile(path);
    }
    groupFile_.attach(path.string(), kAttachedSchema);
}

AttachedHistory::~AttachedHistory() {
    try {
        groupFile_.detach(kAttachedSchema);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the station history stays attached: ") + error.what());
    }
}

Entry AttachedHistory::append(const NewEntry& entry) {
    return appendEntry(groupFile_, true, entry);
}

std::vector<Entry> AttachedHistory::entriesFor(std::string_view subject) const {
    return readEntries(groupFile_, true, " where subject=?", {std::string(subject)});
}

std::optional<Entry> AttachedHistory::lastFor(std::string_view subject) const {
    return lastEntryFor(groupFile_, true, subject);
}

std::string groupSubject(const std::filesystem::path& groupFile) {
    return groupFile.filename().string();
}

std::vector<Entry> presentLife(const std::vector<Entry>& entriesOfSubject) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < entriesOfSubject.size(); ++i) {
        const auto& kindOf = entriesOfSubject[i].kind;
        if (kindOf == kind::groupCreated || kindOf == kind::groupAdopted) {
            start = i;
        }
    }
    return {entriesOfSubject.begin() + static_cast<std::ptrdiff_t>(start), entriesOfSubject.end()};
}

} // namespace vamo::history
