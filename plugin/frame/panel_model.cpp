/*
 * Keeps the state of a method's parameter panel apart from any widgets: one optional FieldState
 * per FieldId, filled only for the fields the method declares, plus the result grid and the values
 * the handlers derive. Every setter goes through mutableField, which throws for a field the method
 * lacks, and then tells the observer if one is set. FormShow and restoreFields both end in
 * applyChoices, which sets texts without running handlers and then recomputes the derived values
 * in a fixed order. Changes of the divisor reach the host through the DivisorSink given at
 * construction.
 */
#include "plugin/frame/panel_model.h"

#include "platform/ini_file.h"
#include "plugin/frame/key_filter.h"
#include "plugin/frame/number_fields.h"
#include "plugin_interface/settings_file.h"

#include <stdexcept>

namespace vamo::plugin {
namespace {

// A pick list shows its first item only when that is the stored text, else its second.
std::string pickedItem(const FieldSpec& spec, const std::string& stored) {
    // With items {"A", "B"}, stored "A" gives "A" and anything else gives "B"; with one item that
    // item is always chosen, and with none the stored text stays.
    if (spec.items.size() < 2 || stored == spec.items[0]) {
        return spec.items.empty() ? stored : spec.items[0];
    }
    return spec.items[1];
}

} // namespace

PanelModel::PanelModel(const MethodDescriptor& method, sh_set_all_m& record, DivisorSink handOver)
    : method_(method),
      record_(record),
      handOver_(std::move(handOver)),
      strengthDecimals_(method.initialStrengthDecimals) {
    for (const FieldSpec& spec : method_.fields) {
        // Fields not in the descriptor stay empty optionals, which is what hasField tests.
        fields_[index(spec.id)] = FieldState{.enabled = spec.startsEnabled, .visible = spec.visible};
    }
}

const FieldState& PanelModel::field(FieldId id) const {
    if (!hasField(id)) {
        throw std::out_of_range("the panel of " + method_.name + " has no field "
                                + std::string(objectName(id)));
    }
    return *fields_[index(id)];
}

FieldState& PanelModel::mutableField(FieldId id) {
    field(id); // throws for a field the plug-in does not have
    return *fields_[index(id)];
}

void PanelModel::fieldChanged(FieldId id) {
    if (observer_ != nullptr) {
        observer_->fieldChanged(id);
    }
}

void PanelModel::setText(FieldId id, std::string text) {
    mutableField(id).text = std::move(text);
    fieldChanged(id);
}

void PanelModel::setItems(FieldId id, std::vector<std::string> items) {
    mutableField(id).items = std::move(items);
    fieldChanged(id);
}

void PanelModel::setEnabled(FieldId id, bool enabled) {
    mutableField(id).enabled = enabled;
    fieldChanged(id);
}

void PanelModel::setVisible(FieldId id, bool visible) {
    mutableField(id).visible = visible;
    fieldChanged(id);
}

bool PanelModel::acceptsKey(FieldId id, char32_t typed) const {
    return acceptsTypedCharacter(method_.field(id).filter, text(id), typed);
}

void PanelModel::FormShow(const CalendarDate& today, const std::filesystem::path& sysSetIni) {
    setText(FieldId::Edit_bh, compactDate(today) + "00001");
    // Each showing resets the decimals, so values a handler changed during an earlier showing do
    // not carry over.
    forceDecimals_ = "2";
    strengthDecimals_ = method_.initialStrengthDecimals;
    sizeDecimals_ = "3";

    const platform::IniFile ini(sysSetIni);
    const std::string section = settings::pluginSection(method_.name);
    std::vector<FieldChoice> stored;
    for (const FieldSpec& spec : method_.fields) {
        // Fields without a settings key get neither their items nor a stored text.
        if (spec.key.empty()) {
            continue;
        }
        setItems(spec.id, spec.items);
        stored.push_back(
            {spec.id, spec.restored ? ini.valueOr(section, spec.key, spec.defaultText) : spec.defaultText});
    }
    // The record's order and flag are reset before the derived values are computed from the
    // choices.
    record_.curorder = "0";
    record_.shch_flag.clear();
    applyChoices(stored);
}

std::string PanelModel::choiceText(FieldId id, std::string text) const {
    const FieldSpec& spec = method_.field(id);
    return spec.kind == FieldKind::PickList ? pickedItem(spec, text) : text;
}

void PanelModel::applyChoices(const std::vector<FieldChoice>& choices) {
    for (const FieldChoice& choice : choices) {
        setText(choice.id, choiceText(choice.id, choice.text));
    }
    recomputeDerivedValues();
}

void PanelModel::recomputeDerivedValues() {
    // Only methods whose grade rule is TwoDecimalsForTwoMpa run the grade handler; the others keep
    // strengthDecimals_ as FormShow or the constructor set it.
    if (method_.grade == GradeRule::TwoDecimalsForTwoMpa) {
        ComboBox_qddjChange();
    }
    ComboBox_ddlxChange();
    ComboBox_sjksChange();
    sizeHandler();
}

void PanelModel::restoreFields(const std::vector<std::pair<std::string, std::string>>& namedTexts) {
    std::vector<FieldChoice> choices;
    for (const auto& [name, text] : namedTexts) {
        const std::optional<FieldId> id = fieldNamed(name);
        // Unknown names, fields this method does not have, and labels are dropped rather than
        // reported.
        if (id && hasField(*id) && method_.field(*id).kind != FieldKind::Label) {
            choices.push_back({*id, text});
        }
    }
    unlockFields();
    applyChoices(choices);
    // applyChoices ran the size handler last, which may have overwritten a restored choice such as
    // the factor; each such field is set again through operatorChanged so that its own handler
    // also runs.
    for (const FieldChoice& choice : choices) {
        std::string shown = choiceText(choice.id, choice.text);
        if (text(choice.id) != shown) {
            operatorChanged(choice.id, std::move(shown));
        }
    }
}

void PanelModel::save_menu(const std::filesystem::path& sysSetIni) const {
    platform::IniFile ini(sysSetIni);
    const std::string section = settings::pluginSection(method_.name);
    // Only fields in saveOrder are written, each under its descriptor key; text() throws if the
    // method lacks one of them.
    for (FieldId id : method_.saveOrder) {
        ini.setValue(section, method_.field(id).key, text(id));
    }
    ini.save();
}

void PanelModel::lockFields() {
    for (FieldId id : method_.lockedFields) {
        // A locked field the method does not have is skipped instead of making setEnabled throw.
        if (hasField(id)) {
            setEnabled(id, false);
        }
    }
}

void PanelModel::unlockFields() {
    for (FieldId id : method_.lockedFields) {
        if (hasField(id)) {
            setEnabled(id, true);
        }
    }
}

double PanelModel::numberIn(FieldId id) const {
    return plugin::numberIn(text(id), method_.field(id).caption);
}

int PanelModel::integerIn(FieldId id) const {
    return plugin::integerIn(text(id), method_.field(id).caption);
}

float PanelModel::targetSpeed() const {
    switch (method_.speed) {
    case SpeedSource::SpeedLabel:
        return static_cast<float>(numberIn(FieldId::speed));
    case SpeedSource::StressRateField:
        return static_cast<float>(numberIn(FieldId::ComboBox_ylsd));
    case SpeedSource::StressRateFieldPerThousand:
        // The field holds a rate per thousand: 500 in the field gives 0.5.
        return static_cast<float>(numberIn(FieldId::ComboBox_ylsd) / 1000);
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

void PanelModel::setGridCell(int column, int row, std::string text) {
    grid_.setCell(column, row, std::move(text));
    // The observer hears only that the grid changed, not which cell.
    if (observer_ != nullptr) {
        observer_->gridChanged();
    }
}

void PanelModel::handOverDivisor(float divisor) {
    // The divisor is kept even when no sink was given.
    strengthDivisor_ = divisor;
    if (handOver_) {
        handOver_(divisor);
    }
}

} // namespace vamo::plugin
