#pragma once

#include <QScreen>
#include <QWidget>

namespace vamo::platform {

// Marks `window` maximized for its next show, and first sizes it to its screen's available area, so that
// it fills the screen also where no window manager maximizes windows.
inline void maximizeOnShow(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.setGeometry(screen->availableGeometry());
    }
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace vamo::platform
