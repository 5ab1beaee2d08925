/*
 * Reads and clears the widget area that holds the plug-in's panel. pluginFieldValues searches all
 * descendants, not only direct children. It keeps named QLineEdit and QComboBox objects in
 * findChildren order and skips unnamed objects and every other type.
 */
#include "host/app/panel_area.h"

#include "platform/ui/qt_text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

namespace vamo::host {

std::vector<std::pair<std::string, std::string>> pluginFieldValues(const QWidget& area) {
    using platform::utf8;
    std::vector<std::pair<std::string, std::string>> values;
    for (const QObject* object : area.findChildren<QObject*>()) {
        const QString name = object->objectName();
        if (name.isEmpty()) {
            continue;
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(object)) {
            values.emplace_back(utf8(name), utf8(edit->text()));
        } else if (const auto* box = qobject_cast<const QComboBox*>(object)) {
            values.emplace_back(utf8(name), utf8(box->currentText()));
        }
    }
    return values;
}

void freePanelArea(QWidget& area) {
    // Direct children only: deleting a widget deletes its own children, so listing deeper ones
    // would leave freed pointers in the list.
    for (QWidget* child : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vamo::host
