#pragma once

#include <QObject>
#include <QTimer>

#include <filesystem>

class QWidget;

namespace vamo::host {

// For test automation and support: while it runs, the screen rectangle and text of every visible named
// control of the application's windows (the plug-in's panel included) are written to a file twice a
// second, one control a line: window/name (the object names of its window and of the control), x, y,
// width, height and text, separated by tabs. A driver that sends
// real input (xdotool) finds the controls there. vamodesk starts it when VAMODESK_WIDGET_MAP names the
// file; nothing is written otherwise.
class WidgetMap : public QObject {
public:
    explicit WidgetMap(std::filesystem::path file, QObject* parent = nullptr);

    // Writes the file now (replacing it whole, so a reader never sees half of it).
    void write() const;

private:
    std::filesystem::path file_;
    QTimer timer_;
};

} // namespace vamo::host
