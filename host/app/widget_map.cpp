/*
 * Writes a map of the visible named controls to a file on a timer. The constructor connects the
 * member timer to write and starts it at 500 ms. Each write walks every top-level window
 * recursively through describe, which adds one tab-separated line per named control using textOf
 * for its text, and the whole text is then written atomically.
 */
#include "host/app/widget_map.h"

#include "platform/file_io.h"
#include "platform/ui/qt_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <sstream>

namespace vamo::host {

namespace {

constexpr int writeMilliseconds = 500;

// Only labels, buttons, combo boxes (their current entry) and line edits give a text; any other
// widget gives an empty string, so its line ends with an empty field.
QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        return list->currentText();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    return {};
}

void describe(const QWidget* widget, const std::string& window, std::ostringstream& out) {
    // A hidden widget is skipped together with all its children, because the recursion stops here.
    if (!widget->isVisible()) {
        return;
    }
    if (!widget->objectName().isEmpty()) {
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        QString text = textOf(widget);
        // Tabs and line breaks become spaces so that each control stays on one line with exactly
        // six tab-separated fields.
        text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << window << '/' << platform::utf8(widget->objectName()) << '\t' << origin.x() << '\t'
            << origin.y() << '\t' << widget->width() << '\t' << widget->height() << '\t'
            << platform::utf8(text) << '\n';
    }
    // Unnamed widgets write no line of their own, but their children are still visited, so a named
    // control inside an unnamed container is still listed.
    for (const QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            describe(static_cast<const QWidget*>(child), window, out);
        }
    }
}

} // namespace

WidgetMap::WidgetMap(std::filesystem::path file, QObject* parent) : QObject(parent), file_(std::move(file)) {
    connect(&timer_, &QTimer::timeout, this, &WidgetMap::write);
    timer_.start(writeMilliseconds);
}

void WidgetMap::write() const {
    std::ostringstream out;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        describe(window, platform::utf8(window->objectName()), out);
    }
    try {
        platform::writeFileAtomically(file_, out.str());
    } catch (const std::exception&) {
        // A diagnostic file that cannot be written is not the station's concern.
    }
}

} // namespace vamo::host
