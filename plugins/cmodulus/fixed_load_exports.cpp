// The fixed loads of the elastic modulus test: optional exports that only the cmodulus library has.
#include "plugin/frame/loaded_plugin.h"
#include "plugin_interface/exports.h"
#include "plugins/cmodulus/cmodulus_panel.h"

using vamo::plugin::LoadedPlugin;
using vamo::plugin::pluginExport;
namespace cmodulus = vamo::plugins::cmodulus;

extern "C" {

float dll_test_getgd(std::int32_t) noexcept {
    return pluginExport(0.0f,
                        [](LoadedPlugin& plugin) { return cmodulus::highFixedLoad(plugin.module.panel()); });
}

float dll_test_getdd(std::int32_t) noexcept {
    return pluginExport(0.0f,
                        [](LoadedPlugin& plugin) { return cmodulus::lowFixedLoad(plugin.module.panel()); });
}

} // extern "C"
