/*
 * Builds five fixed-width text panels and, at the right, a red notice and a hidden link-styled
 * button, and implements RunStatus on them. A StatusPanel value is cast straight to an index into
 * panels_, so the enum's values have to stay within 0 to 4. Setting the System panel also calls
 * systemStateShown. refreshUploadLabel logs a failure of linkLabel instead of passing it on, so
 * the label keeps its previous text.
 */
#include "host/app/station_status_bar.h"

#include "host/app/core/server_link.h"
#include "platform/log.h"
#include "platform/ui/qt_text.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <exception>
#include <utility>

namespace vamo::host {

namespace {

// Pixel widths in panel order; the first four are fixed, and the last is a minimum only.
constexpr std::array<int, 5> panelWidths{200, 200, 200, 200, 50};

} // namespace

StationStatusBar::StationStatusBar(QStatusBar& bar, QLabel& linkLabel, std::filesystem::path stationFolder,
                                   std::function<void()> systemStateShown, std::function<void()> openKept)
    : linkLabel_(linkLabel),
      stationFolder_(std::move(stationFolder)),
      systemStateShown_(std::move(systemStateShown)) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(panelWidths[i]);
        const bool last = i + 1 == panels_.size();
        if (!last) {
            label->setMaximumWidth(panelWidths[i]);
        }
        // The last panel takes the rest of the bar, as the station label needs more than its 50 pixels.
        bar.addWidget(label, last ? 1 : 0);
        panels_[i] = label;
    }
    // Notices about specimens kept outside the group records, in red until the next one.
    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("SpecimenNotice"));
    notice_->setStyleSheet(QStringLiteral("color: #c00000;"));
    bar.addPermanentWidget(notice_);
    // While kept specimens wait, a button beside the notice opens their window.
    kept_ = new QPushButton;
    kept_->setObjectName(QStringLiteral("KeptSpecimens"));
    kept_->setFlat(true);
    kept_->setStyleSheet(QStringLiteral("color: #c00000; text-decoration: underline;"));
    kept_->setVisible(false);
    // kept_ is the context object, so the connection goes with the button.
    QObject::connect(kept_, &QPushButton::clicked, kept_, std::move(openKept));
    bar.addPermanentWidget(kept_);
}

void StationStatusBar::showKeptWaiting(std::size_t count) {
    // For example, a count of 3 shows 未归档试件: 3; a count of 0 hides the button but still sets its
    // text.
    kept_->setText(QStringLiteral("未归档试件: %1").arg(count));
    kept_->setVisible(count > 0);
}

void StationStatusBar::setStatus(StatusPanel panel, std::string_view text) {
    panels_[static_cast<std::size_t>(panel)]->setText(platform::qt(text));
    if (panel == StatusPanel::System) {
        systemStateShown_();
    }
}

void StationStatusBar::showNotice(std::string_view text) {
    notice_->setText(platform::qt(text));
    // The tool tip carries the same text, for when the bar is too narrow to show the whole label.
    notice_->setToolTip(platform::qt(text));
}

void StationStatusBar::refreshUploadLabel(int uploadSwitch) {
    try {
        linkLabel_.setText(platform::qt(linkLabel(stationFolder_, uploadSwitch)));
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }
}

std::string StationStatusBar::text(StatusPanel panel) const {
    return platform::utf8(panels_[static_cast<std::size_t>(panel)]->text());
}

} // namespace vamo::host
