#pragma once

#include "host/events/station_events.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vamo::events {

// The settings that change what the station records or computes, as ("section/key", value text): the
// calibration points, the thresholds and display decimals of 基本参数, the range caption and the station
// identity of shangchuan/pz_set.ini. Numbers are compared as the station reads them, so that writing
// "5" back as "5.000" is no change.
using RecordedSettings = std::vector<std::pair<std::string, std::string>>;

// The recorded settings of a station folder now. Throws when a settings file cannot be read.
RecordedSettings readRecordedSettings(const std::filesystem::path& stationFolder);

struct SettingChange {
    std::string key;
    std::string oldValue;
    std::string newValue;
    bool operator==(const SettingChange&) const = default;
};

// The settings whose values differ between two readings, in the order of `after`.
std::vector<SettingChange> changedSettings(const RecordedSettings& before, const RecordedSettings& after);

// Watches one settings command: reads the settings when made and, in finish(), writes an entry
// setting-changed (key, old, new) for each one the command changed.
class SettingWatch {
public:
    explicit SettingWatch(const StationEvents& events);
    // The errors of entries that could not be written (logged already); empty when all were.
    std::vector<std::string> finish();

private:
    const StationEvents& events_;
    std::optional<RecordedSettings> before_;
};

} // namespace vamo::events
