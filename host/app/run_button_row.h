#pragma once

#include "host/app/core/run_interfaces.h"
#include "host/app/run_timers.h"

#include <chrono>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QPushButton;
class QWidget;

namespace vamo::host {

// The run's buttons below the plug-in's panel: 开始 (test_start_b), 停止 (test_stop_b) and 自动采集
// (CheckBox_sjcj). Every start of a run starts the one-second timer; a finished specimen enables 开始 and
// the tool bar's buttons again.
class RunButtonRow : public RunButtons {
public:
    // Adds the three controls to row.
    RunButtonRow(QBoxLayout& row, RunTimers& timers);

    // The controls enabled with 开始 after a specimen.
    void setEnabledAfterSpecimen(std::vector<QWidget*> controls) { afterSpecimen_ = std::move(controls); }

    QPushButton& startButton() const { return *start_; }
    QPushButton& stopButton() const { return *stop_; }
    QCheckBox& autoStart() const { return *autoStart_; }

    void setStartEnabled(bool enabled) override;
    bool startEnabled() const override;
    void enableStartAfter(std::chrono::milliseconds delay) override;
    void enableSecondTimer() override;
    bool autoStartTicked() const override;
    void enableAfterSpecimen() override;

private:
    RunTimers& timers_;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    std::vector<QWidget*> afterSpecimen_;
};

} // namespace vamo::host
