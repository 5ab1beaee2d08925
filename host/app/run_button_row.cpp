/*
 * Creates the run's three controls in a caller's layout and implements RunButtons on them.
 * enableSecondTimer only forwards to the shared RunTimers. enableAfterSpecimen enables 开始 together
 * with whatever controls setEnabledAfterSpecimen last gave.
 */
#include "host/app/run_button_row.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace vamo::host {

RunButtonRow::RunButtonRow(QBoxLayout& row, RunTimers& timers) : timers_(timers) {
    start_ = new QPushButton(QStringLiteral("开始"));
    start_->setObjectName("test_start_b");
    stop_ = new QPushButton(QStringLiteral("停止"));
    stop_->setObjectName("test_stop_b");
    autoStart_ = new QCheckBox(QStringLiteral("自动采集"));
    autoStart_->setObjectName("CheckBox_sjcj");
    row.addWidget(start_);
    row.addWidget(stop_);
    row.addWidget(autoStart_);
}

void RunButtonRow::setStartEnabled(bool enabled) {
    start_->setEnabled(enabled);
}

bool RunButtonRow::startEnabled() const {
    return start_->isEnabled();
}

void RunButtonRow::enableStartAfter(std::chrono::milliseconds delay) {
    // The button is the timer's context object, so the delayed enable is dropped if the button is
    // destroyed before the delay ends.
    QTimer::singleShot(delay, start_, [button = start_] { button->setEnabled(true); });
}

void RunButtonRow::enableSecondTimer() {
    timers_.ensureSecondRunning();
}

bool RunButtonRow::autoStartTicked() const {
    return autoStart_->isChecked();
}

void RunButtonRow::enableAfterSpecimen() {
    start_->setEnabled(true);
    // Empty until setEnabledAfterSpecimen is called; then only 开始 is enabled.
    for (QWidget* control : afterSpecimen_) {
        control->setEnabled(true);
    }
}

} // namespace vamo::host
