#pragma once

#include "host/app/core/run_interfaces.h"
#include "platform/dialogs.h"
#include "platform/dynamic_library.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vamo::host {

// The loaded test-method plug-in. Every export is resolved by name when it is needed; a missing library
// or export is reported with "功能无效" (text and caption) and never ends the program.
//
// One export at a time: an export called while another is on the stack is refused with an error, and so
// are binding and unloading while an export runs (a step that merely holds the plug-in does not stop
// them: shutdown must still call Modalclose). Whatever would enter the plug-in goes through the plug-in
// queue, which waits for the idle listener.
// Unloading is total: before the library goes, the panel hook frees whatever the plug-in left in the
// host's panel area.
class PluginBinding : public RunPlugin {
public:
    PluginBinding(std::filesystem::path dllFolder, platform::Dialogs& dialogs)
        : dllFolder_(std::move(dllFolder)),
          dialogs_(dialogs) {}
    ~PluginBinding() override;

    // Calls Modalclose of the loaded plug-in (if it has one), unloads it, loads `pluginName` from the dll
    // folder and shows its panel in `panelParent`. True when a panel was shown.
    bool bind(const std::string& pluginName, void* panelParent);
    // Unloads without calling Modalclose (printing does this): the panel is freed without saving.
    void unloadWithoutClose();
    // Modalclose and unload (shutdown).
    void closeAndUnload();

    bool loaded() const override { return library_ != nullptr; }
    bool hasPanel() const { return panelShown_; }
    void reportUnavailable() override;

    // dll_test_getsp(0) at start-up.
    std::optional<float> speed();
    std::optional<float> start(std::string_view tester) override;
    bool stop() override;
    std::optional<int> endOne(int uploadFlag, float peakForce) override;
    bool endAll(int uploadFlag) override;
    void rebind() override;
    // The optional dll_test_stored: whether the last dll_test_endone stored its specimen.
    std::optional<bool> specimenStored() override;
    // The optional dll_test_restore and dll_test_placement; a plug-in without them cannot.
    bool restorePanel(const PanelFields& fields) override;
    std::optional<Placement> placement() override;
    bool bindLibrary(const std::string& library) override;
    std::string libraryName() const override { return library_ ? libraryName_ : std::string(); }
    int generation() const override { return generation_; }

    bool busy() const override { return holds_ > 0 || exportRunning_; }
    void hold() override { ++holds_; }
    void release() override;

    // Binds the ticked method again; set by the main window.
    void setRebind(std::function<void()> rebind) { rebind_ = std::move(rebind); }
    // Binds the method of a plug-in library as the menu does; set by the main window.
    void setMethodBinder(std::function<bool(const std::string&)> binder) { bindMethod_ = std::move(binder); }
    // Reads the panel's fields; the panel of a plug-in that is unloaded while the program runs comes
    // back with them when the same plug-in is bound next (after 打印报告, 结束一组, the same method chosen
    // again), not as a fresh panel.
    void setPanelReader(std::function<PanelFields()> reader) { panelReader_ = std::move(reader); }
    // Called whenever the plug-in becomes free (busy() turns false).
    void setIdleListener(std::function<void()> listener) { idle_ = std::move(listener); }
    // Frees what the plug-in made in the host's panel area; called before every unload, while the
    // library's code is still there.
    void setPanelCleanup(std::function<void()> cleanup) { panelCleanup_ = std::move(cleanup); }

    // The three constant singles and the curve names the host hands to dll_test_endone.
    static constexpr float testTime = 0.0f;
    static float lowerYieldConstant(); // the single with the bits 44 BA 63 F0
    static constexpr float gaugeConstant = 12.2f; // bits 41 43 33 33
    static constexpr const char16_t* curveFileName = u"temp_mdb.mdb";
    static constexpr const char16_t* curveTableName = u"temp";

private:
    // The export `name` as a pointer to `Export`, its function type declared in plugin_interface/exports.h
    // (decltype(::dll_test_start), ...); null after showing "功能无效".
    template <typename Export>
    Export* resolve(const char* name) {
        return reinterpret_cast<Export*>(resolveAddress(name));
    }
    // Resolves the export `name` of type Export (from the one declaration of the interface) and calls it
    // as the running export: its result, or no value after "功能无效" (for an export without a result,
    // whether it was called).
    template <typename Export, typename... Arguments>
    auto callExport(const char* name, Arguments... arguments);
    void* resolveAddress(const char* name);
    void unload(bool callModalclose);
    void refuseWhileExportRuns(const char* what) const;
    // Marks an export as running for its call; refuses one called while another runs.
    class ExportCall;

    std::filesystem::path dllFolder_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<platform::DynamicLibrary> library_;
    std::string libraryName_;
    int generation_ = 0;
    bool panelShown_ = false;
    int holds_ = 0;
    bool exportRunning_ = false;
    std::function<void()> rebind_;
    std::function<bool(const std::string&)> bindMethod_;
    std::function<PanelFields()> panelReader_;
    // The panel the last unloaded plug-in showed, for its next bind.
    struct LastPanel {
        std::string library;
        PanelFields fields;
    };
    std::optional<LastPanel> lastPanel_;
    std::function<void()> idle_;
    std::function<void()> panelCleanup_;
};

} // namespace vamo::host
