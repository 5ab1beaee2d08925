#pragma once

#include "platform/dialogs.h"

#include <QDialog>

#include <array>
#include <filesystem>

class QLineEdit;

namespace vamo::host {

// 配置 (用户配置参数): the six keys of the station identity in shangchuan/pz_set.ini.
class StationConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    StationConfigurationDialog(std::filesystem::path stationFolder, platform::Dialogs& dialogs,
                               QWidget* parent = nullptr);

    // 单位ID, 单位名称, 设备出厂编号, 设备编号, 设备名称, 环境温度, top to bottom.
    const std::array<QLineEdit*, 6>& fields() const { return fields_; }

private:
    void confirm();

    std::filesystem::path stationFolder_;
    platform::Dialogs& dialogs_;
    std::array<QLineEdit*, 6> fields_{};
};

} // namespace vamo::host
