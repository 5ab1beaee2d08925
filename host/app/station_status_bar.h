#pragma once

#include "host/app/core/run_interfaces.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;
class QStatusBar;

namespace vamo::host {

// The main window's status bar: the five panels StatusPanel0 to StatusPanel4 and, at the right, the
// notice about kept specimens in red. It also keeps the upload link label of the tool bar current.
class StationStatusBar : public RunStatus {
public:
    // Builds the panels into bar. systemStateShown is told after every change of the system state.
    // openKept opens the window of the kept specimens (the button beside the notice).
    StationStatusBar(QStatusBar& bar, QLabel& linkLabel, std::filesystem::path stationFolder,
                     std::function<void()> systemStateShown, std::function<void()> openKept);

    void setStatus(StatusPanel panel, std::string_view text) override;
    void showNotice(std::string_view text) override;
    void showKeptWaiting(std::size_t count) override;
    void refreshUploadLabel(int uploadSwitch) override;

    std::string text(StatusPanel panel) const;

private:
    std::array<QLabel*, 5> panels_{};
    QLabel* notice_ = nullptr;
    QPushButton* kept_ = nullptr;
    QLabel& linkLabel_;
    std::filesystem::path stationFolder_;
    std::function<void()> systemStateShown_;
};

} // namespace vamo::host
