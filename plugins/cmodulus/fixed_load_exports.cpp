// The fixed loads of the elastic modulus test: optional exports that only the cmodulus library has.
#include "plugin/frame/export_guard.h"
#include "plugin/frame/loaded_plugin.h"
#include "plugin_interface/exports.h"
#include "plugins/cmodulus/cmodulus_panel.h"

using vamo::plugin::guardedCall;
using vamo::plugin::loadedPlugin;
namespace cmodulus = vamo::plugins::cmodulus;

extern "C" {

float dll_test_getgd(std::int32_t) {
    auto& plugin = loadedPlugin();
    return guardedCall(plugin.dialogs, 0.0f, [&] { return cmodulus::highFixedLoad(plugin.module.panel()); });
}

float dll_test_getdd(std::int32_t) {
    auto& plugin = loadedPlugin();
    return guardedCall(plugin.dialogs, 0.0f, [&] { return cmodulus::lowFixedLoad(plugin.module.panel()); });
}

} // extern "C"
