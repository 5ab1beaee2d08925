#pragma once

#include "platform/log.h"
#include "platform/ui/qt_dialogs.h"
#include "plugin/frame/export_guard.h"
#include "plugin/frame/plugin_module.h"
#include "plugin/frame/tconcflex_form.h"

#include <QPointer>

#include <exception>

namespace vamo::plugin {

// What a loaded plug-in library keeps between the calls of the host: the module state and the panel
// widget. Made at the first export call, gone when the library is unloaded. The exports are plain C
// functions of a library that exists once in the process, so this state is the library's own.
struct LoadedPlugin {
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    platform::QtDialogs dialogs; // message boxes owned by the host's main window
    PluginModule module;
    QPointer<Tconcflex_form> form;
};

LoadedPlugin& loadedPlugin();

// The body of an export: runs `body(plugin)` with the loaded plug-in's state, made inside the guard, so
// that nothing thrown, not even while the state is first made, leaves the export. An error is shown in
// the error dialog (or logged, when the state itself could not be made) and the export answers `failed`.
template <typename Result, typename Body>
Result pluginExport(Result failed, Body&& body) noexcept {
    LoadedPlugin* plugin = nullptr;
    try {
        plugin = &loadedPlugin();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
        return failed;
    } catch (...) {
        platform::logWarning(platform::LogArea::Plugin, "the plug-in's state could not be made");
        return failed;
    }
    return guardedCall(plugin->dialogs, failed, [&] { return body(*plugin); });
}

// The same for an export without a result.
template <typename Body>
void pluginExport(Body&& body) noexcept {
    pluginExport(0, [&](LoadedPlugin& plugin) {
        body(plugin);
        return 0;
    });
}

} // namespace vamo::plugin
