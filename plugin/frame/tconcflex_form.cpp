/*
 * Builds the parameter panel widget from the method's fields and layout: a title strip on top, the
 * result grid below it, and the field group docked at the bottom. Operator edits reach the model
 * through operatorChanged inside guardedCall. Model changes come back through fieldChanged and
 * gridChanged with the control's signals blocked, so they do not run a handler again. Key presses
 * in text fields are passed or swallowed by the model's acceptsKey. When the layout asks for it,
 * relayout refits the grid and the group on paints and mouse moves.
 */
#include "plugin/frame/tconcflex_form.h"

#include "platform/ui/qt_text.h"
#include "plugin/frame/export_guard.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

using vamo::plugin::FieldId;
using vamo::plugin::FieldKind;
using vamo::plugin::FieldSpec;
using vamo::plugin::kPanelMargin;

namespace {

// The grid starts kPanelMargin below this strip.
constexpr int kTitleHeight = 36;
// Each control is 6 px shorter than its row, and the group's height is the row count times this
// plus kGroupPadding.
constexpr int kRowHeight = 30;
constexpr int kGroupPadding = 24;
constexpr int kFirstColumnWidth = 85;
constexpr int kNoMaxLength = 32767; // QLineEdit's own "no limit"

using vamo::platform::qt;
using vamo::platform::qtList;

// The title's families, first choice first. Qt's font cache keeps the families of every font it was
// asked for, beyond the life of this library, so they are handed over as owned copies (qtList).
const std::vector<std::string> kTitleFamilies{"楷体_GB2312", "KaiTi", "AR PL UKai CN", "Noto Sans CJK SC"};

// The families are tried in list order at a pixel size of 24.
QFont titleFont() {
    QFont font;
    font.setFamilies(qtList(kTitleFamilies));
    font.setPixelSize(24);
    return font;
}

} // namespace

Tconcflex_form::Tconcflex_form(vamo::plugin::PanelModel& model, vamo::plugin::HostEdges& hostEdges,
                               vamo::platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      model_(model),
      hostEdges_(hostEdges),
      dialogs_(dialogs) {
    setObjectName(qt("concflex_form"));
    const auto& layout = model_.method().layout;
    setFixedSize(layout.width, layout.height);
    buildTitle();
    // The fields must be built before the grid, because the grid's height is taken from the
    // group's y position.
    buildFields();
    buildGrid();
    // Each field and the grid are pushed once from the model so the widgets show its state before
    // any input.
    for (const FieldSpec& spec : model_.method().fields) {
        fieldChanged(spec.id);
    }
    gridChanged();
    // The observer is registered last, so model callbacks never reach half-built widgets.
    model_.setObserver(this);
}

Tconcflex_form::~Tconcflex_form() {
    // Unregisters so the model keeps no pointer to the destroyed form.
    model_.setObserver(nullptr);
}

void Tconcflex_form::buildTitle() {
    title_ = new QLabel(qt(model_.method().title), this);
    title_->setObjectName(qt("StaticText_modal"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(titleFont());
    title_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    title_->setPalette(palette);
    title_->setGeometry(0, 0, width(), kTitleHeight);
}

void Tconcflex_form::buildGrid() {
    grid_ = new QTableWidget(this);
    grid_->setObjectName(qt("StringGrid1"));
    grid_->setColumnCount(vamo::plugin::ResultGrid::kColumns);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setColumnWidth(0, kFirstColumnWidth);
    // The rest of the width is split evenly between columns 1 and 2. For example, width 500 and
    // margin 8 give (500-85-16-4)/2 = 197 each, rounded down.
    const int otherWidth = (width() - kFirstColumnWidth - 2 * kPanelMargin - 4) / 2;
    grid_->setColumnWidth(1, otherWidth);
    grid_->setColumnWidth(2, otherWidth);
    const int top = kTitleHeight + kPanelMargin;
    // The grid fills the space from under the title to one margin above the group; the height is
    // clamped to 0 when the group reaches higher.
    grid_->setGeometry(0, top, width(), std::max(0, group_->y() - kPanelMargin - top));
    // With mouse tracking on, MouseMove reaches eventFilter without a button pressed; the viewport
    // is tracked and filtered too, since it is the widget that receives the grid's mouse events.
    grid_->setMouseTracking(true);
    grid_->viewport()->setMouseTracking(true);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
}

void Tconcflex_form::buildFields() {
    group_ = new QGroupBox(this);
    group_->setObjectName(qt("GroupBox1"));
    auto* rows = new QGridLayout(group_);
    rows->setContentsMargins(6, 12, 6, 6);
    rows->setVerticalSpacing(4);
    int row = 0;
    for (const FieldSpec& spec : model_.method().fields) {
        FieldWidgets& widgets = widgetsOf(spec.id);
        widgets.caption = new QLabel(qt(spec.caption), group_);
        widgets.caption->setObjectName(QString::fromLatin1(vamo::plugin::captionObjectName(spec.id)));
        widgets.control = makeControl(spec, widgets);
        widgets.control->setObjectName(QString::fromLatin1(vamo::plugin::objectName(spec.id)));
        widgets.control->setFixedHeight(kRowHeight - 6);
        rows->addWidget(widgets.caption, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(widgets.control, row, 1);
        ++row;
    }
    rows->setColumnStretch(1, 1);
    // For example, 10 fields give 10*30+24 = 324, and the group is placed so its bottom sits one
    // margin above the form's bottom.
    const int groupHeight = row * kRowHeight + kGroupPadding;
    group_->setGeometry(kPanelMargin, height() - groupHeight - kPanelMargin, width() - 2 * kPanelMargin,
                        groupHeight);
    group_->setMouseTracking(true);
    group_->installEventFilter(this);
}

QWidget* Tconcflex_form::makeControl(const FieldSpec& spec, FieldWidgets& widgets) {
    const FieldId id = spec.id;
    // Label and PickList return early because they have no line edit to limit or filter; Text and
    // List fall through to the shared setup below.
    switch (spec.kind) {
    case FieldKind::Label:
        widgets.value = new QLabel(group_);
        return widgets.value;
    case FieldKind::Text:
        widgets.edit = new QLineEdit(group_);
        // textEdited fires only for operator edits, not for setText, so model-driven updates do
        // not call the handler.
        connect(widgets.edit, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { operatorChanged(id, text); });
        break;
    case FieldKind::PickList:
        widgets.list = new QComboBox(group_);
        connect(widgets.list, &QComboBox::currentIndexChanged, this,
                [this, id](int index) { operatorChanged(id, widgetsOf(id).list->itemText(index)); });
        return widgets.list;
    case FieldKind::List:
        widgets.list = new QComboBox(group_);
        widgets.list->setEditable(true);
        widgets.list->setInsertPolicy(QComboBox::NoInsert);
        // Without a completer, Qt does not complete the typed text to an item.
        widgets.list->setCompleter(nullptr); // the text is what the operator typed or picked
        // The combo's own line edit receives the length limit and the key filter.
        widgets.edit = widgets.list->lineEdit();
        connect(widgets.list, &QComboBox::currentTextChanged, this,
                [this, id](const QString& text) { operatorChanged(id, text); });
        break;
    }
    // A maxLength of 0 or less means no limit.
    widgets.edit->setMaxLength(spec.maxLength > 0 ? spec.maxLength : kNoMaxLength);
    widgets.edit->installEventFilter(this);
    return widgets.list != nullptr ? static_cast<QWidget*>(widgets.list) : widgets.edit;
}

void Tconcflex_form::operatorChanged(FieldId id, const QString& text) {
    // The model handler runs inside guardedCall with the dialog service, so errors it raises are
    // handled there and not inside Qt's signal dispatch.
    vamo::plugin::guardedCall(dialogs_, [&] { model_.operatorChanged(id, vamo::platform::utf8(text)); });
}

// Returning true swallows the key; only a single typed character that the model refuses is
// swallowed.
bool Tconcflex_form::filterKey(FieldId id, QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false; // focus changes and shortcuts are no typed characters
    }
    // toUcs4 counts a character outside the BMP as one; keys that yield no text, or several
    // characters, pass through.
    const QList<uint> typed = key->text().toUcs4();
    if (typed.size() != 1) {
        return false; // arrows, Delete and the like type nothing
    }
    return !model_.acceptsKey(id, static_cast<char32_t>(typed.front()));
}

bool Tconcflex_form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && model_.method().layout.relayout
        && (watched == group_ || watched == grid_ || watched == grid_->viewport())) {
        relayout();
    }
    if (event->type() == QEvent::KeyPress) {
        // The fields are searched to find which field's line edit got the key; only Text and List
        // fields have one.
        for (const FieldSpec& spec : model_.method().fields) {
            if (widgetsOf(spec.id).edit == watched) {
                return filterKey(spec.id, event);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tconcflex_form::paintEvent(QPaintEvent* event) {
    // Relayout runs on every paint while the flag is set, so the panel follows changes in the
    // host's size.
    if (model_.method().layout.relayout) {
        relayout();
    }
    QWidget::paintEvent(event);
}

void Tconcflex_form::relayout() {
    // The panel fits the area the host docked it in: the host's window frame, menus, tool bar and status
    // bar are not the panel's to guess.
    vamo::plugin::HostEdges edges;
    // Edges are measured only when the form is docked in a parent and is not a window; otherwise
    // default HostEdges are passed. For example, an area whose global top is 120 and height 600
    // gives {120, 720}.
    if (const QWidget* area = parentWidget(); area != nullptr && !isWindow()) {
        const int top = area->mapToGlobal(QPoint(0, 0)).y();
        edges = {top, top + area->height()};
    }
    const auto geometry =
        vamo::plugin::relayout(model_.method().layout, hostEdges_, edges, group_->height(), title_->height());
    // Without a computed geometry, the current placement is kept.
    if (!geometry) {
        return;
    }
    // Only the grid's height and the group's top change; widths and x positions stay as built.
    grid_->resize(grid_->width(), std::max(0, geometry->gridHeight));
    group_->move(group_->x(), geometry->groupTop);
}

void Tconcflex_form::fieldChanged(FieldId id) {
    FieldWidgets& widgets = widgetsOf(id);
    // Only fields listed in the method get widgets; the other array slots stay empty and are
    // skipped.
    if (widgets.control == nullptr) {
        return;
    }
    const vamo::plugin::FieldState& state = model_.field(id);
    const QString text = qt(state.text);
    const QSignalBlocker blocker(widgets.control);
    if (widgets.list != nullptr) {
        const QStringList items = qtList(state.items);
        QStringList shown;
        for (int i = 0; i < widgets.list->count(); ++i) {
            shown.append(widgets.list->itemText(i));
        }
        // The items are rebuilt only when they differ, because clear would also reset the current
        // text or index.
        if (shown != items) {
            widgets.list->clear();
            widgets.list->addItems(items);
        }
        if (widgets.list->isEditable()) {
            if (widgets.list->currentText() != text) {
                widgets.list->setEditText(text);
            }
        } else {
            // findText returns -1 when the text is not among the items, which leaves nothing
            // selected.
            widgets.list->setCurrentIndex(widgets.list->findText(text));
        }
    } else if (widgets.edit != nullptr) {
        if (widgets.edit->text() != text) {
            widgets.edit->setText(text);
        }
    } else if (widgets.value != nullptr) {
        widgets.value->setText(text);
    }
    // The caption follows the control's visibility, but only the control is enabled or disabled.
    widgets.control->setEnabled(state.enabled);
    widgets.control->setVisible(state.visible);
    widgets.caption->setVisible(state.visible);
}

void Tconcflex_form::gridChanged() {
    const vamo::plugin::ResultGrid& cells = model_.grid();
    // Every cell gets a new item on each call, so the grid always mirrors the whole model grid.
    grid_->setRowCount(cells.rowCount());
    const QBrush fixedBackground = palette().button();
    for (int row = 0; row < cells.rowCount(); ++row) {
        for (int column = 0; column < vamo::plugin::ResultGrid::kColumns; ++column) {
            auto* item = new QTableWidgetItem(qt(cells.cell(column, row)));
            // With only ItemIsEnabled, cells cannot be selected or edited.
            item->setFlags(Qt::ItemIsEnabled);
            // Row 0 and column 0 use the button colour to mark them as headings.
            if (row == 0 || column == 0) {
                item->setBackground(fixedBackground); // the fixed row and column
            }
            grid_->setItem(row, column, item);
        }
    }
}
