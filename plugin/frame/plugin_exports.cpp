// The exports every plug-in shares. Each body runs inside pluginExport, so no exception crosses the
// C boundary.
#include "platform/text_encoding.h"
#include "plugin/frame/loaded_plugin.h"
#include "plugin/frame/plugin_error.h"
#include "plugin_interface/exports.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

using vamo::plugin::LoadedPlugin;
using vamo::plugin::pluginExport;

namespace {

// Every text from the host arrives as UTF-16 and is converted to UTF-8 before the module sees it.
std::string copied(const char16_t* text) {
    return vamo::platform::utf16ToUtf8(text);
}

} // namespace

extern "C" {

void ModalShow(void* parent) noexcept {
    pluginExport([&](LoadedPlugin& plugin) {
        auto* parentWidget = static_cast<QWidget*>(parent);
        // openPanel makes the model on first use, so the form is always built on an existing
        // model.
        vamo::plugin::PanelModel& model = plugin.module.openPanel();
        if (!plugin.form) {
            // The form is made once per panel and kept across showings until Modalclose deletes
            // it.
            plugin.form = new Tconcflex_form(model, plugin.module.hostEdges(), plugin.dialogs);
        }
        // Showing runs FormShow once per panel; a panel shown again keeps what it holds.
        const bool firstShow = plugin.form->isHidden();
        // Reparenting is needed when the host passes a different parent or the form is still a
        // top-level window; setParent hides a widget, which is why isHidden was read first.
        if (plugin.form->parentWidget() != parentWidget || plugin.form->isWindow()) {
            // A child of the host's panel area, not a window of its own.
            plugin.form->setParent(parentWidget, Qt::Widget | Qt::FramelessWindowHint);
        }
        plugin.form->move(0, 0);
        plugin.form->show();
        if (firstShow) {
            plugin.module.showPanel();
        }
    });
}

void Modalclose() noexcept {
    pluginExport([](LoadedPlugin& plugin) {
        delete plugin.form.data(); // the view first: it watches the model
        // The module then closes the group file, saves the choices and drops the model.
        plugin.module.Modalclose();
    });
}

std::int32_t set_sh_param(const char16_t* xmid, const char16_t* grou_table, const char16_t* synum,
                          const char16_t* keynum, const char16_t* curorder, const char16_t* testcount,
                          const char16_t* guige, const char16_t* specgl, const char16_t* area,
                          const char16_t* size1, const char16_t* size2, const char16_t* size3,
                          const char16_t* shch_flag, const char16_t* hjwd, const char16_t* sy_sb) noexcept {
    return pluginExport(std::int32_t{0}, [&](LoadedPlugin& plugin) {
        // Aggregate initialisation fills the members in declaration order, so this order must
        // match that of ShParamArguments.
        const vamo::plugin::ShParamArguments arguments{
            copied(xmid),      copied(grou_table), copied(synum),     copied(keynum), copied(curorder),
            copied(testcount), copied(guige),      copied(specgl),    copied(area),   copied(size1),
            copied(size2),     copied(size3),      copied(shch_flag), copied(hjwd),   copied(sy_sb)};
        return plugin.module.set_sh_param(arguments);
    });
}

// The argument is unused; the speed comes from the shown panel.
float dll_test_getsp(std::int32_t) noexcept {
    return pluginExport(0.0f, [](LoadedPlugin& plugin) { return plugin.module.dll_test_getsp(); });
}

float dll_test_start(std::int32_t, const char16_t* tester) noexcept {
    return pluginExport(0.0f,
                        [&](LoadedPlugin& plugin) { return plugin.module.dll_test_start(copied(tester)); });
}

void dll_test_stop(std::int32_t) noexcept {
    pluginExport([](LoadedPlugin& plugin) { plugin.module.dll_test_stop(); });
}

std::int32_t dll_test_restore(std::int32_t count, const char16_t* const* names,
                              const char16_t* const* texts) noexcept {
    return pluginExport(std::int32_t{0}, [&](LoadedPlugin& plugin) {
        // A negative count, or a positive one without both arrays, is refused; zero fields with
        // null arrays passes an empty list on.
        if (count < 0 || (count > 0 && (names == nullptr || texts == nullptr))) {
            throw vamo::plugin::PluginError("dll_test_restore: " + std::to_string(count)
                                            + " fields without their names and texts");
        }
        std::vector<std::pair<std::string, std::string>> fields;
        fields.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            // names[i] and texts[i] form one pair, so both arrays must hold at least count
            // entries.
            fields.emplace_back(copied(names[i]), copied(texts[i]));
        }
        return plugin.module.dll_test_restore(fields);
    });
}

std::int32_t dll_test_placement(const char16_t* curveFile, const char16_t* curveTable) noexcept {
    return pluginExport(std::int32_t{-1}, [&](LoadedPlugin& plugin) {
        return plugin.module.dll_test_placement(copied(curveFile), copied(curveTable));
    });
}

} // extern "C"
