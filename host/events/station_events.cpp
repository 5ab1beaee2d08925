/*
 * Builds history entries from an event kind and detail plus the station's user and folder, and
 * appends them to the station history, either throwing or, through record, logging the error and
 * returning its text.
 */
#include "host/events/station_events.h"

#include "platform/log.h"

namespace vamo::events {

history::NewEntry StationEvents::entry(std::string_view kind, const history::DetailJson& detail,
                                       std::string_view subject, std::string_view contentHash) const {
    history::NewEntry entry;
    entry.user = user_;
    // The station text is derived from the folder through history::stationText each time an entry
    // is built.
    entry.station = history::stationText(stationFolder_);
    entry.kind = std::string(kind);
    entry.subject = std::string(subject);
    entry.detail = detail.json();
    entry.contentHash = std::string(contentHash);
    return entry;
}

history::Entry StationEvents::append(std::string_view kind, const history::DetailJson& detail,
                                     std::string_view subject, std::string_view contentHash) const {
    // The station history is opened anew for each append, so no handle is held between events.
    return history::StationHistory::open(stationFolder_).append(entry(kind, detail, subject, contentHash));
}

std::optional<std::string> StationEvents::record(std::string_view kind, const history::DetailJson& detail,
                                                 std::string_view subject,
                                                 std::string_view contentHash) const {
    try {
        append(kind, detail, subject, contentHash);
        return std::nullopt;
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records, "the history entry " + std::string(kind)
                                                             + " could not be written: " + error.what());
        return std::string(error.what());
    }
}

std::string notRecordedText(std::string_view error) {
    return "历史记录无法写入: " + std::string(error);
}

} // namespace vamo::events
