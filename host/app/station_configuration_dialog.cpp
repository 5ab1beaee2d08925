/*
 * Shows and saves the station identity as six line edits driven by one table. Each row of
 * fieldRows ties a caption and an object name to a StationConfiguration member. The constructor
 * and confirm() reach those members through the same pointers-to-member, and fields_ uses the same
 * index as the table. Only 确认 saves; closing the dialog any other way writes nothing.
 */
#include "host/app/station_configuration_dialog.h"

#include "host/app/core/server_link.h"
#include "platform/dialogs.h"
#include "platform/ui/qt_text.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vamo::host {

using platform::qt;
using platform::utf8;

namespace {

// The fields of the dialog and the station identity they show, in the same order.
struct FieldRow {
    const char* caption;
    const char* name;
    // Pointer to a string member of StationConfiguration, applied with .* to a whole value.
    std::string StationConfiguration::*value;
};
// Adding a row means growing this array's size and the six of fields_ together.
constexpr std::array<FieldRow, 6> fieldRows{{
    {"单位ID:", "Edit_dwid", &StationConfiguration::unitId},
    {"单位名称:", "Edit_dwmc", &StationConfiguration::unitName},
    {"设备出厂编号:", "Edit_ccbh", &StationConfiguration::factoryNumber},
    {"设备编号:", "Edit_sbbh", &StationConfiguration::deviceNumber},
    {"设备名称:", "Edit_sbmc", &StationConfiguration::deviceName},
    {"环境温度:", "Edit_hjwd", &StationConfiguration::ambientTemperature},
}};

} // namespace

StationConfigurationDialog::StationConfigurationDialog(std::filesystem::path stationFolder,
                                                       platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      stationFolder_(std::move(stationFolder)),
      dialogs_(dialogs) {
    setObjectName("Tuser_config");
    setWindowTitle(QStringLiteral("配置"));
    auto* heading = new QLabel(QStringLiteral("用户配置参数"));
    heading->setObjectName("Label_title");
    QFont font = heading->font();
    // Four points above the label's inherited size, and bold, for the heading.
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);

    const StationConfiguration values = loadStationConfiguration(stationFolder_);
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < fieldRows.size(); ++i) {
        auto* field = new QLineEdit(qt(values.*fieldRows[i].value));
        field->setObjectName(fieldRows[i].name);
        field->setMinimumWidth(220);
        form->addRow(QString::fromUtf8(fieldRows[i].caption), field);
        fields_[i] = field;
    }
    auto* confirmButton = new QPushButton(QStringLiteral("确认"));
    confirmButton->setObjectName("Button_qr");
    confirmButton->setDefault(true);
    connect(confirmButton, &QPushButton::clicked, this, &StationConfigurationDialog::confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(confirmButton, 0, Qt::AlignRight);
}

void StationConfigurationDialog::confirm() {
    StationConfiguration values;
    for (std::size_t i = 0; i < fieldRows.size(); ++i) {
        values.*fieldRows[i].value = utf8(fields_[i]->text());
    }
    // Accepted only when runShowingError returns true, so a failed save keeps the entered texts on
    // screen.
    if (platform::runShowingError(dialogs_, [&] { saveStationConfiguration(stationFolder_, values); })) {
        accept();
    }
}

} // namespace vamo::host
