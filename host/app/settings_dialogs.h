/*
 * Declares the three settings dialogs. Each keeps the settings file path by value and the platform
 * Dialogs by reference, so that object must outlive the dialog. The controls are raw pointers to
 * widgets the dialog owns once its constructor has laid them out.
 */
#pragma once

#include "platform/dialogs.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vamo::host {

// 串口设置: the five port settings of sys_set.ini.
class SerialSettingsDialog : public QDialog {
    Q_OBJECT
public:
    SerialSettingsDialog(std::filesystem::path settingsFile, platform::Dialogs& dialogs,
                         QWidget* parent = nullptr);

    QComboBox* portList() const { return port_; }

private:
    void selectDefaults();
    void confirm();

    std::filesystem::path settingsFile_;
    platform::Dialogs& dialogs_;
    // Editable; the other four boxes are fixed lists whose current index is what gets stored.
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* parity_;
    QComboBox* stopBits_;
    QComboBox* dataBits_;
};

// 参数设置: the run thresholds and the wait time.
class ParameterSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ParameterSettingsDialog(std::filesystem::path settingsFile, platform::Dialogs& dialogs,
                            QWidget* parent = nullptr);

private:
    void confirm();

    std::filesystem::path settingsFile_;
    platform::Dialogs& dialogs_;
    QLineEdit* zero_;
    QLineEdit* record_;
    QLineEdit* start_;
    QLineEdit* wait_;
};

// 系统参数: the upload switch and the range caption, written on every close of the dialog.
class SystemParametersDialog : public QDialog {
    Q_OBJECT
public:
    SystemParametersDialog(std::filesystem::path settingsFile, platform::Dialogs& dialogs,
                           QWidget* parent = nullptr);

    // Expose the two controls so code outside the dialog can read or set them before it closes.
    QCheckBox* uploadBox() const { return upload_; }
    QLineEdit* rangeField() const { return range_; }

protected:
    void done(int result) override;

private:
    std::filesystem::path settingsFile_;
    platform::Dialogs& dialogs_;
    QCheckBox* upload_;
    QLineEdit* range_;
    // Guards done() so the settings are written at most once per dialog.
    bool written_ = false;
};

} // namespace vamo::host
