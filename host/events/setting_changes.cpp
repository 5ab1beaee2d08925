/*
 * Takes snapshots of the recorded settings as ordered key and text pairs and diffs two of them;
 * SettingWatch takes one snapshot when constructed and another in finish, writing one history
 * entry per changed key through StationEvents. A snapshot that cannot be read is logged and handed
 * back as an error text rather than thrown to the caller of finish.
 */
#include "host/events/setting_changes.h"

#include "host/settings/single_settings.h"
#include "host/settings/sys_set_file.h"
#include "host/settings/sys_set_names.h"
#include "platform/log.h"
#include "platform/station_identity.h"

#include <cstdio>
#include <optional>

namespace vamo::events {
namespace {

std::string numberText(double value) {
    char text[32];
    // Six significant digits: 5 and 5.000 both give "5", and 0.1234567 gives "0.123457", so a
    // change below the sixth digit is not recorded.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string key(std::string_view section, std::string_view name) {
    return std::string(section) + "/" + std::string(name);
}

} // namespace

RecordedSettings readRecordedSettings(const std::filesystem::path& stationFolder) {
    const auto settingsFile = settings::sysSetPath(stationFolder);
    const settings::SysSettings values = settings::load_sys_set(settingsFile);
    RecordedSettings recorded;
    for (std::size_t point = 0; point < values.calibrationForce.size(); ++point) {
        recorded.emplace_back(key(settings::kCalibrationForceSection, std::to_string(point + 1)),
                              numberText(values.calibrationForce[point]));
    }
    for (std::size_t point = 0; point < values.calibrationCode.size(); ++point) {
        recorded.emplace_back(key(settings::kCalibrationCodeSection, std::to_string(point + 1)),
                              numberText(values.calibrationCode[point]));
    }
    const auto basic = [&](std::string_view name, double value) {
        recorded.emplace_back(key(settings::kBasicSection, name), numberText(value));
    };
    basic(settings::kZeroForceThresholdKey, values.zeroForceThreshold);
    basic(settings::kRecordThresholdKey, values.recordThreshold);
    basic(settings::kStartThresholdKey, values.startThreshold);
    basic(settings::kForceDecimalsKey, values.forceDecimals);
    basic(settings::kStrengthDecimalsKey, values.strengthDecimals);
    basic(settings::kSpeedDecimalsKey, values.speedDecimals);
    // The range caption is kept as its text, not passed through numberText, and comes from a
    // second reading of the same file.
    recorded.emplace_back(key(settings::kSystemParams1Section, settings::kRangeCaptionKey),
                          settings::readSystemParams1(settingsFile).rangeCaption);
    auto identity = platform::readStationIdentity(
        stationFolder / "shangchuan" / std::string(platform::upload_link::settingsFile), {});
    // Identity keys follow in the order forEachStationIdentityKey gives them, after all the
    // sys_set values.
    platform::forEachStationIdentityKey(identity, [&](std::string_view name, const std::string& value) {
        recorded.emplace_back(key(platform::upload_link::identitySection, name), value);
    });
    return recorded;
}

std::vector<SettingChange> changedSettings(const RecordedSettings& before, const RecordedSettings& after) {
    std::vector<SettingChange> changes;
    for (const auto& [name, value] : after) {
        std::string old;
        // The first entry of before with the same key is used; a key absent from before is
        // compared with an empty old text, so it counts as a change unless its new text is empty
        // too, and keys found only in before are never reported.
        for (const auto& [earlierName, earlierValue] : before) {
            if (earlierName == name) {
                old = earlierValue;
                break;
            }
        }
        if (old != value) {
            changes.push_back({name, old, value});
        }
    }
    return changes;
}

SettingWatch::SettingWatch(const StationEvents& events) : events_(events) {
    try {
        before_ = readRecordedSettings(events_.stationFolder());
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the settings cannot be read before their change: ") + error.what());
    }
}

std::vector<std::string> SettingWatch::finish() {
    std::vector<std::string> errors;
    if (!before_) {
        errors.push_back("设置在更改前无法读取");
        return errors;
    }
    RecordedSettings after;
    try {
        after = readRecordedSettings(events_.stationFolder());
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the settings cannot be read after their change: ") + error.what());
        errors.emplace_back(error.what());
        // before_ is kept, so a later finish still compares against the reading taken before the
        // command.
        return errors;
    }
    for (const SettingChange& change : changedSettings(*before_, after)) {
        if (auto error = events_.record("setting-changed", history::DetailJson()
                                                               .text("key", change.key)
                                                               .text("old", change.oldValue)
                                                               .text("new", change.newValue))) {
            // record has logged the error already; only its text is collected, and the remaining
            // changes are still written.
            errors.push_back(std::move(*error));
        }
    }
    // The new reading becomes the base, so a second finish records only what changed since this
    // one, even when some entries failed.
    before_ = std::move(after);
    return errors;
}

} // namespace vamo::events
