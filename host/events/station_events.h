#pragma once

#include "history/detail_json.h"
#include "history/station_history.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vamo::events {

// What the host writes into the station's history (output/history.mdb): each event with the logged-on
// user and the station identity. An event that cannot be written never stops the work it records: the
// error is logged and handed back, for the caller to show where an operator acted.
class StationEvents {
public:
    explicit StationEvents(std::filesystem::path stationFolder) : stationFolder_(std::move(stationFolder)) {}

    const std::filesystem::path& stationFolder() const { return stationFolder_; }
    // The user of the events from now on ("" while none is logged on).
    void setUser(std::string user) { user_ = std::move(user); }
    const std::string& user() const { return user_; }

    // The entry of an event now, with the user and the station identity.
    history::NewEntry entry(std::string_view kind, const history::DetailJson& detail,
                            std::string_view subject = {}, std::string_view contentHash = {}) const;
    // Appends the event. Throws what the history throws when it cannot be written.
    history::Entry append(std::string_view kind, const history::DetailJson& detail,
                          std::string_view subject = {}, std::string_view contentHash = {}) const;
    // Appends the event; an error of the history is not thrown but logged and returned as its text
    // (none when the entry was written).
    std::optional<std::string> record(std::string_view kind, const history::DetailJson& detail,
                                      std::string_view subject = {}, std::string_view contentHash = {}) const;

private:
    std::filesystem::path stationFolder_;
    std::string user_;
};

// The words of an event that could not be written, for the operator: "历史记录无法写入: <error>".
std::string notRecordedText(std::string_view error);

} // namespace vamo::events
