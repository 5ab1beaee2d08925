// Every built plug-in library loads and exports the plug-in interface, and nothing of its C++ inside.
#include "platform/dynamic_library.h"
#include "plugin_interface/exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The plug-ins the test methods need. HoldEveryTestMethod checks that each one is among the built
// folders, so a dropped folder fails there instead of quietly shrinking the parameterised suite.
const char* const kPlugins[] = {"cmodulus",   "firedflex", "wallflex", "conccomp",  "concflex",
                                "firedcomp",  "pasteflex", "mortcomp", "pastecomp", "wallcomp",
                                "unconfcomp", "gnrl",      "aerblock"};

// Every plug-in the build makes: the folders under plugins/.
std::vector<std::string> builtPlugins() {
    std::vector<std::string> names;
    // VAMO_PLUGIN_NAMES is a comma-separated list given at compile time. getline on ',' splits it,
    // so "conccomp,gnrl" gives {"conccomp", "gnrl"}, and an empty list gives no names.
    std::istringstream list(VAMO_PLUGIN_NAMES);
    for (std::string name; std::getline(list, name, ',');) {
        names.push_back(name);
    }
    return names;
}

// The C names the host resolves in every plug-in. Lookup is by exact spelling, so "ModalShow" and
// "Modalclose" differ in case on purpose.
const char* const kEveryPluginExports[] = {"ModalShow",        "Modalclose",        "set_sh_param",
                                           "dll_test_getsp",   "dll_test_start",    "dll_test_stop",
                                           "dll_test_endone",  "dll_test_stored",   "dll_test_endall",
                                           "dll_test_restore", "dll_test_placement"};

std::filesystem::path pluginPath(const std::string& name) {
    // The same path rule that PluginExports::load uses: <station dir>/dll/<name>.so.
    return std::filesystem::path(VAMO_STATION_DIR) / "dll" / (name + ".so");
}

// The host calls the exports through pointers of their declared types: noexcept is part of them.
static_assert(std::is_nothrow_invocable_v<decltype(&::dll_test_start), std::int32_t, const char16_t*>);
static_assert(std::is_nothrow_invocable_v<decltype(&::dll_test_endone), std::int32_t, float, float, float,
                                          float, const char16_t*, const char16_t*>);
// fget_s goes the other way: the host exports it and the plug-ins call it, so its declared type
// must also be noexcept.
static_assert(std::is_nothrow_invocable_v<decltype(&::fget_s), const float*>);

TEST(PluginFolders, HoldEveryTestMethod) {
    const std::vector<std::string> built = builtPlugins();
    for (const char* name : kPlugins) {
        // The name is streamed so that a failure says which plug-in has no folder.
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end()) << name;
    }
}

// Parameterised by plug-in name and instantiated below with every built plug-in.
class PluginLibrary : public ::testing::TestWithParam<std::string> {};

TEST_P(PluginLibrary, ExportsThePluginInterface) {
    const std::string name = GetParam();
    std::string error;
    const auto library = vamo::platform::DynamicLibrary::load(pluginPath(name), &error);
    // Every symbol lookup needs the library, so a failed load ends the test and prints the
    // loader's reason.
    ASSERT_NE(library, nullptr) << error;
    for (const char* symbol : kEveryPluginExports) {
        EXPECT_NE(library->symbol(symbol), nullptr) << symbol;
    }
    // Only cmodulus may export the fixed-load entries. Both outcomes are checked, so another
    // plug-in that exports them fails too.
    const bool fixedLoads = name == "cmodulus";
    EXPECT_EQ(library->symbol("dll_test_getgd") != nullptr, fixedLoads);
    EXPECT_EQ(library->symbol("dll_test_getdd") != nullptr, fixedLoads);
}

TEST_P(PluginLibrary, KeepsItsInsideHidden) {
    // No error text is requested here, because only whether loading worked matters before the
    // symbol checks.
    const auto library = vamo::platform::DynamicLibrary::load(pluginPath(GetParam()));
    ASSERT_NE(library, nullptr);
    // The frame's descriptor entry and module, and a platform function linked into every plug-in.
    EXPECT_EQ(library->symbol("_ZN4vamo6plugin20thisPluginDescriptorEv"), nullptr);
    EXPECT_EQ(library->symbol("_ZN4vamo6plugin12loadedPluginEv"), nullptr);
    EXPECT_EQ(library->symbol("_ZN4vamo8platform13programFolderEv"), nullptr);
    EXPECT_EQ(library->symbol("_ZN4vamo8platform13stationFolderEv"), nullptr);
}

// Each built plug-in becomes one instance of both PluginLibrary tests.
INSTANTIATE_TEST_SUITE_P(AllPlugins, PluginLibrary, ::testing::ValuesIn(builtPlugins()));

} // namespace
