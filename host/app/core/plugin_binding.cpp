/*
 * Loads a plug-in library by name from dllFolder_, shows its panel through ModalShow and calls its
 * exports. Every export call is wrapped in an ExportCall, which refuses a nested call and keeps a
 * PluginHold on the binding for as long as the call lasts. release() runs idle_ when the last hold
 * ends. Unloading remembers the shown panel's fields so that binding the same library again
 * restores them. Missing required exports are reported with a dialog, while the optional ones
 * (stored, restore, placement) just return nothing.
 */
#include "host/app/core/plugin_binding.h"

#include "platform/text_encoding.h"
#include "plugin_interface/exports.h"

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vamo::host {

namespace {

constexpr std::string_view unavailableText = "功能无效";

} // namespace

float PluginBinding::lowerYieldConstant() {
    // A fixed bit pattern is reinterpreted as a float and passed to dll_test_endone as its
    // lower-yield argument.
    return std::bit_cast<float>(std::uint32_t{0x44BA63F0});
}

PluginBinding::~PluginBinding() = default;

class PluginBinding::ExportCall {
public:
    ExportCall(PluginBinding& binding, const char* name) : binding_(binding), hold_(binding) {
        // A second export begun while one is running throws logic_error instead of running inside
        // the first.
        if (binding_.exportRunning_) {
            throw std::logic_error(std::string("the plug-in export ") + name
                                   + " was called while another export is running");
        }
        binding_.exportRunning_ = true;
    }
    // The flag is cleared even when the export throws, because the ExportCall is a local that is
    // destroyed on unwinding.
    ~ExportCall() { binding_.exportRunning_ = false; }
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

private:
    PluginBinding& binding_;
    PluginHold hold_;
};

void PluginBinding::release() {
    // The check on holds_ keeps an extra release from going below zero, and idle_ runs only on the
    // step down to zero.
    if (holds_ > 0 && --holds_ == 0 && idle_) {
        idle_();
    }
}

void PluginBinding::refuseWhileExportRuns(const char* what) const {
    if (exportRunning_) {
        throw std::logic_error(std::string("cannot ") + what + " while a plug-in export is running");
    }
}

void PluginBinding::reportUnavailable() {
    dialogs_.message(unavailableText, unavailableText);
}

void* PluginBinding::resolveAddress(const char* name) {
    // A missing library and a missing symbol are both reported to the operator.
    void* address = library_ ? library_->symbol(name) : nullptr;
    if (address == nullptr) {
        reportUnavailable();
    }
    return address;
}

void PluginBinding::unload(bool callModalclose) {
    if (!library_) {
        return;
    }
    // Unloading during an export would free the code that is running.
    refuseWhileExportRuns("unload the plug-in");
    lastPanel_.reset();
    // The panel is remembered only while it is shown and a reader is set; otherwise no fields are
    // kept.
    if (panelShown_ && panelReader_) {
        lastPanel_ = LastPanel{libraryName_, panelReader_()};
    }
    if (callModalclose) {
        // Modalclose is optional, and a library without it is unloaded without that call.
        if (auto* modalclose = library_->function<decltype(::Modalclose)>("Modalclose")) {
            const ExportCall running(*this, "Modalclose");
            modalclose();
        }
    }
    if (panelCleanup_) {
        panelCleanup_();
    }
    library_.reset();
    // The generation counts every load and every unload.
    ++generation_;
    panelShown_ = false;
}

bool PluginBinding::bind(const std::string& pluginName, void* panelParent) {
    refuseWhileExportRuns("bind a plug-in");
    // unload(true) stores the current panel in lastPanel_, which the check after ModalShow then
    // uses.
    unload(true);
    library_ = platform::DynamicLibrary::load(dllFolder_ / (pluginName + platform::librarySuffix()));
    libraryName_ = pluginName;
    ++generation_;
    decltype(&::ModalShow) modalShow = nullptr;
    if (library_) {
        modalShow = library_->function<decltype(::ModalShow)>("ModalShow");
    } else {
        reportUnavailable();
    }
    if (modalShow == nullptr) {
        reportUnavailable();
        return false;
    }
    {
        const ExportCall running(*this, "ModalShow");
        modalShow(panelParent);
    }
    panelShown_ = true;
    // Fields come back only for the same library: after unloading "A", binding "A" restores them,
    // while binding "B" drops them.
    if (lastPanel_ && lastPanel_->library == pluginName) {
        restorePanel(lastPanel_->fields);
    }
    lastPanel_.reset();
    return true;
}

void PluginBinding::unloadWithoutClose() {
    unload(false);
}

void PluginBinding::closeAndUnload() {
    unload(true);
}

// Calls the export of that name, typed by its declaration in exports.h, so the name is written once.
#define VAMO_CALL_EXPORT(name, ...) callExport<decltype(::name)>(#name, __VA_ARGS__)

template <typename Export, typename... Arguments>
auto PluginBinding::callExport(const char* name, Arguments... arguments) {
    using Result = std::invoke_result_t<Export*, Arguments...>;
    auto* function = resolve<Export>(name);
    // A void export yields a bool that is false when the export is missing; any other export
    // yields an optional that is empty when it is missing.
    if constexpr (std::is_void_v<Result>) {
        if (function == nullptr) {
            return false;
        }
        const ExportCall running(*this, name);
        function(arguments...);
        return true;
    } else {
        if (function == nullptr) {
            return std::optional<Result>();
        }
        const ExportCall running(*this, name);
        return std::optional<Result>(function(arguments...));
    }
}

std::optional<float> PluginBinding::speed() {
    return VAMO_CALL_EXPORT(dll_test_getsp, 0);
}

std::optional<float> PluginBinding::start(std::string_view tester) {
    // The UTF-16 copy lives until the export returns, so the pointer passed stays valid.
    const std::u16string name = platform::utf8ToUtf16(tester);
    return VAMO_CALL_EXPORT(dll_test_start, 0, name.c_str());
}

bool PluginBinding::stop() {
    return VAMO_CALL_EXPORT(dll_test_stop, 0);
}

std::optional<int> PluginBinding::endOne(int uploadFlag, float peakForce) {
    return VAMO_CALL_EXPORT(dll_test_endone, uploadFlag, peakForce, testTime, lowerYieldConstant(),
                            gaugeConstant, curveFileName, curveTableName);
}

bool PluginBinding::endAll(int uploadFlag) {
    return VAMO_CALL_EXPORT(dll_test_endall, uploadFlag);
}

std::optional<bool> PluginBinding::specimenStored() {
    // Optional: a plug-in without it cannot tell, and its absence is no fault to report.
    auto* stored = library_ ? library_->function<decltype(::dll_test_stored)>("dll_test_stored") : nullptr;
    if (stored == nullptr) {
        return std::nullopt;
    }
    const ExportCall running(*this, "dll_test_stored");
    // Any nonzero result counts as stored.
    return stored(0) != 0;
}

bool PluginBinding::restorePanel(const PanelFields& fields) {
    auto* restore = library_ ? library_->function<decltype(::dll_test_restore)>("dll_test_restore") : nullptr;
    if (restore == nullptr) {
        return false;
    }
    // All the texts are built before any pointer is taken, and the vector is reserved, so the
    // c_str pointers stay valid. Fields {("Edit_bh","A1")} give names {"Edit_bh"}, values {"A1"}
    // and a count of 1.
    std::vector<std::u16string> texts;
    texts.reserve(fields.size() * 2);
    for (const auto& [name, text] : fields) {
        texts.push_back(platform::utf8ToUtf16(name));
        texts.push_back(platform::utf8ToUtf16(text));
    }
    std::vector<const char16_t*> names;
    std::vector<const char16_t*> values;
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        names.push_back(texts[i].c_str());
        values.push_back(texts[i + 1].c_str());
    }
    const ExportCall running(*this, "dll_test_restore");
    // Only a return of 1 counts as success.
    return restore(static_cast<std::int32_t>(names.size()), names.data(), values.data()) == 1;
}

std::optional<Placement> PluginBinding::placement() {
    auto* place =
        library_ ? library_->function<decltype(::dll_test_placement)>("dll_test_placement") : nullptr;
    if (place == nullptr) {
        return std::nullopt;
    }
    const ExportCall running(*this, "dll_test_placement");
    // Codes 0, 1 and 2 map to placements; any other code yields nullopt, just as a missing export
    // does.
    switch (place(curveFileName, curveTableName)) {
    case 0:
        return Placement::Room;
    case 1:
        return Placement::Held;
    case 2:
        return Placement::Complete;
    default:
        return std::nullopt;
    }
}

bool PluginBinding::bindLibrary(const std::string& library) {
    // Success needs a bindMethod_ that returns true and leaves the library bound that was asked
    // for.
    return bindMethod_ && bindMethod_(library) && libraryName() == library;
}

void PluginBinding::rebind() {
    if (rebind_) {
        rebind_();
    }
}

} // namespace vamo::host
