/*
 * Builds every control of the main window and connects each one to a function in the commands
 * structure. The controls keep no run state: the window's handlers decide what each click does.
 * The constructor lays out the central widget first. That widget holds a top strip of six value
 * displays above the chart, and a fixed-width right column with the plug-in area and the run
 * buttons. The constructor then builds the tool bar, the status bar and the menus, in an order
 * that each later step depends on. After that, layOut and fitDisplayFonts resize the displays for
 * the window width and the decimals in force.
 */
#include "host/app/main_window_controls.h"

#include "host/app/core/server_link.h"
#include "host/app/core/window_layout.h"
#include "host/app/load_chart.h"
#include "platform/ui/qt_text.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vamo::host {

using platform::qt;

namespace {

// Right-hand area for the plug-in's panel (the panels are 272 to 296 pixels wide).
constexpr int panelAreaWidth = 300;

// The object names of one display's frame and value label, and its caption. Entries are addressed
// by DisplayIndex, so the table order must match that enum.
struct DisplaySpec {
    const char* panelName;
    const char* valueName;
    const char* caption;
};

// In the order of Tvamo_main::displays_.
constexpr std::array<DisplaySpec, 6> displaySpecs{{
    {"Panel_zh1", "press_display_windows", "载荷 (kN)"},
    {"Panel_zh1fz", "max_press_windows", "峰值 (kN)"},
    {"Panel_qd1", "intensity_dislay_windows", "强度 (MPa)"},
    {"Panel_qd1fz", "intensity_max_windows", "峰值 (MPa)"},
    {"Panel_sd1", "speed_display_windows", "速度 (kN/S)"},
    {"Panel_sj1", "run_time_windows", "时间(S)"},
}};

// Indexes both displaySpecs and displays_, so its order must stay the same as the table's.
enum DisplayIndex { Force, PeakForce, Strength, PeakStrength, Speed, Time };

// For example, 12 points gives 24-pixel rows, and layOut then makes the top strip 2 * 24 + 2 = 50
// pixels high.
int rowHeightFor(int pointSize) {
    return pointSize * 2;
}

} // namespace

// The order of the build steps matters. buildRightPanel creates runButtons_, which buildToolBar
// uses. buildToolBar, through buildUploadGroup, creates linkLabel_, which the status bar takes by
// reference. So status_ can only be made after the tool bar.
MainWindowControls::MainWindowControls(QMainWindow& window, RunTimers& timers,
                                       const std::filesystem::path& stationFolder,
                                       MainWindowCommands commands)
    : window_(window),
      commands_(std::move(commands)) {
    auto* centre = new QWidget;
    auto* columns = new QHBoxLayout(centre);
    columns->setContentsMargins(2, 2, 2, 2);
    auto* left = new QVBoxLayout;
    left->addWidget(buildTopStrip());
    chart_ = new LoadChart();
    left->addWidget(chart_, 1);
    columns->addLayout(left, 1);
    columns->addWidget(buildRightPanel(timers));
    window_.setCentralWidget(centre);
    buildToolBar();
    status_ = std::make_unique<StationStatusBar>(*window_.statusBar(), *linkLabel_, stationFolder,
                                                 commands_.systemStateShown, commands_.keptSpecimens);
    buildMenus();
}

QWidget* MainWindowControls::buildTopStrip() {
    topStrip_ = new QWidget;
    topStrip_->setObjectName("Panel_top");
    for (std::size_t i = 0; i < displaySpecs.size(); ++i) {
        auto* panel = new QFrame(topStrip_);
        panel->setObjectName(displaySpecs[i].panelName);
        panel->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 0, 4, 0);
        auto* caption = new QLabel(qt(displaySpecs[i].caption));
        auto* value = new QLabel("0.00");
        value->setObjectName(displaySpecs[i].valueName);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet("color: #0000c0;");
        // Right-clicking then emits customContextMenuRequested, which opens the decimals menu
        // connected below.
        value->setContextMenuPolicy(Qt::CustomContextMenu);
        row->addWidget(caption);
        row->addWidget(value, 1);
        displays_[i] = {panel, value};
    }
    // The time display starts with one decimal and the others with two. Time gets no decimals
    // menu.
    displays_[Time].value->setText("0.0");
    // The peak displays share the decimals kind of their live display, so either menu changes the
    // same setting.
    const std::array<std::pair<DisplayIndex, settings::DisplayDecimals>, 5> menus{{
        {Force, settings::DisplayDecimals::Force},
        {PeakForce, settings::DisplayDecimals::Force},
        {Strength, settings::DisplayDecimals::Strength},
        {PeakStrength, settings::DisplayDecimals::Strength},
        {Speed, settings::DisplayDecimals::Speed},
    }};
    for (const auto& [index, kind] : menus) {
        QLabel* value = displays_[index].value;
        // Speed offers 0 to 2 decimals and the others offer 0 to 3.
        const int items = kind == settings::DisplayDecimals::Speed ? 3 : 4;
        QMenu* menu = decimalsMenu(kind, items);
        // decimalsMenu parents the menu to the window. Reparenting it to the value label, while
        // keeping its window flags, keeps it a popup and ties its lifetime to the label.
        menu->setParent(value, menu->windowFlags());
        QObject::connect(value, &QWidget::customContextMenuRequested, value,
                         [menu, value](const QPoint& at) { menu->popup(value->mapToGlobal(at)); });
    }
    return topStrip_;
}

// Builds one checkable item per decimal count, from 0 to items - 1, labelled with the number and
// 位. Putting them in an exclusive group leaves at most one item ticked.
QMenu* MainWindowControls::decimalsMenu(settings::DisplayDecimals display, int items) {
    auto* menu = new QMenu(&window_);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int decimals = 0; decimals < items; ++decimals) {
        QAction* action = menu->addAction(QString::number(decimals) + QStringLiteral("位"));
        action->setCheckable(true);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu,
                         [this, display, decimals] { commands_.setDecimals(display, decimals); });
    }
    // Opening the menu ticks the item of the current setting (none for a value outside the items).
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, display] {
        // Item i stands for i decimals. For example, if the speed setting holds 3 while the menu
        // only has items 0 to 2, every item stays unticked.
        const int current = commands_.decimals(display);
        const auto actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            actions[i]->setChecked(i == current);
        }
    });
    return menu;
}

// Docked at the bottom and fixed in place. Its buttons are added left to right in the order they
// are made.
void MainWindowControls::buildToolBar() {
    toolBar_ = new QToolBar(&window_);
    toolBar_->setObjectName("ToolBar1");
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    window_.addToolBar(Qt::BottomToolBarArea, toolBar_);
    auto makeButton = [this](const char* name, const char* text) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setText(qt(text));
        button->setMinimumWidth(toolButtonWidth);
        toolBar_->addWidget(button);
        return button;
    };
    testSelect_ = makeButton("test_select", "试验选择");
    mainPrint_ = makeButton("main_print", "打印报告");
    endGroup_ = makeButton("end_1", "结束一组");
    testExit_ = makeButton("test_exit", "退出");
    imageButtons_ = {makeButton("press_bd", ""), makeButton("press_jd", ""), makeButton("press_dh", "")};
    // runButtons_ already exists because the constructor runs buildRightPanel first. The run
    // button row takes over when these buttons become enabled.
    runButtons_->setEnabledAfterSpecimen(
        {testSelect_, mainPrint_, imageButtons_[0], imageButtons_[1], imageButtons_[2], endGroup_});
    buildMethodMenu();
    QObject::connect(testExit_, &QToolButton::clicked, testExit_, [this] { commands_.exit(); });
    QObject::connect(endGroup_, &QToolButton::clicked, endGroup_, [this] { commands_.endGroup(); });
    QObject::connect(mainPrint_, &QToolButton::clicked, mainPrint_, [this] { commands_.printReport(); });
    buildUploadGroup();
}

void MainWindowControls::buildMethodMenu() {
    methodMenu_ = new QMenu(testSelect_);
    methodMenu_->setObjectName("PopupMenu_test");
    for (const methods::TestMethod& method : methods::menuMethods()) {
        QAction* action = methodMenu_->addAction(qt(method.caption));
        action->setObjectName(qt(method.menuItem));
        action->setCheckable(true);
        const methods::MethodId id = method.id;
        QObject::connect(action, &QAction::triggered, methodMenu_,
                         [this, id] { commands_.chooseMethod(id); });
        methodActions_.push_back({id, action});
    }
    // The window definition ticks 普通混凝土劈列抗拉; the start-up's choice of method unticks it.
    methodAction(methods::MethodId::ConcreteSplitting)->setChecked(true);
    // The window is told just before the menu appears, so it can update the ticks first.
    QObject::connect(methodMenu_, &QMenu::aboutToShow, methodMenu_,
                     [this] { commands_.methodMenuOpening(); });
    testSelect_->setMenu(methodMenu_);
    // With InstantPopup, a click anywhere on the button opens the menu.
    testSelect_->setPopupMode(QToolButton::InstantPopup);
}

// A stretching spacer pushes the upload group to the right end of the tool bar.
void MainWindowControls::buildUploadGroup() {
    uploadGroup_ = new QGroupBox;
    uploadGroup_->setObjectName("gropbox_sh");
    auto* uploadRow = new QHBoxLayout(uploadGroup_);
    uploadRow->setContentsMargins(4, 0, 4, 0);
    linkLabel_ = new QLabel(qt(linkLabelUnknown));
    linkLabel_->setObjectName("Label_lwzt");
    auto* configure = new QPushButton(QStringLiteral("用户配置"));
    configure->setObjectName("BitBtn_user_config");
    QObject::connect(configure, &QPushButton::clicked, configure,
                     [this] { commands_.stationConfiguration(); });
    uploadRow->addWidget(linkLabel_);
    uploadRow->addWidget(configure);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    // A widget added to a QToolBar is shown or hidden through the returned action, so
    // showUploadGroup works on this action. The group stays hidden until that call.
    uploadGroupAction_ = toolBar_->addWidget(uploadGroup_);
    uploadGroupAction_->setVisible(false);
}

// Fixed at panelAreaWidth, so the left column takes all changes in window width. panel1_ takes the
// spare height above the run buttons.
QWidget* MainWindowControls::buildRightPanel(RunTimers& timers) {
    auto* right = new QWidget;
    right->setFixedWidth(panelAreaWidth);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    panel1_ = new QWidget;
    panel1_->setObjectName("Panel1");
    column->addWidget(panel1_, 1);
    auto* runRow = new QHBoxLayout;
    runButtons_ = std::make_unique<RunButtonRow>(*runRow, timers);
    column->addLayout(runRow);
    // panel1_ serves as the context object, so these connections are dropped when the panel is
    // destroyed.
    QObject::connect(&runButtons_->startButton(), &QPushButton::clicked, panel1_,
                     [this] { commands_.start(); });
    QObject::connect(&runButtons_->stopButton(), &QPushButton::clicked, panel1_,
                     [this] { commands_.stop(); });
    return right;
}

void MainWindowControls::buildMenus() {
    QMenuBar* bar = window_.menuBar();
    // The action captures a reference to the member of commands_. It therefore calls whatever
    // function that member holds when the action is triggered. The reference stays valid for the
    // lifetime of this object.
    const auto add = [](QMenu* menu, const char* text, std::function<void()>& command) {
        return menu->addAction(qt(text), [&command] { command(); });
    };
    QMenu* users = bar->addMenu(QStringLiteral("用户设置(&U)"));
    userAction_ = add(users, "用户操作", commands_.userManagement);
    logoutAction_ = add(users, "用户注销", commands_.logout);
    add(users, "未归档试件", commands_.keptSpecimens);
    // The same exit command as the tool bar's 退出 button.
    add(users, "退出", commands_.exit);
    systemMenu_ = bar->addMenu(QStringLiteral("系统设定&S"));
    advancedAction_ = add(systemMenu_, "高级参数", commands_.parameterSettings);
    add(systemMenu_, "系统参数", commands_.systemParameters);
    add(systemMenu_, "串口设置", commands_.serialSettings);
}

void MainWindowControls::fitDisplayFonts(const controller::MeasurementInputs& inputs) {
    // Each display takes the layout's size unless its widest value would not fit its box: then the largest
    // size at which it fits, so that no digit is ever cut.
    const int pointSize = topStripLayout(window_.width(), panelAreaWidth).displayFontSize;
    // The longest texts the displays can show with the current decimals, indexed in the same order
    // as displays_.
    const auto widest =
        widestDisplayTexts(inputs.forceDecimals, inputs.strengthDecimals, inputs.speedDecimals);
    // A floor for the size. The loop stops here without measuring, so 8 points is used whether or
    // not the text fits.
    constexpr int smallestSize = 8;
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        QLabel* value = displays_[i].value;
        QFont font = value->font();
        font.setBold(true);
        const QString text = qt(widest[i]);
        // layOut has fixed the label's width, so the maximum width is that fixed width. Without
        // the margins, it is the room left for text.
        const int room =
            value->maximumWidth() - value->contentsMargins().left() - value->contentsMargins().right();
        int size = pointSize;
        // The loop counts down from the layout size. For example, from 14 points with a text that
        // first fits at 11, it tries 14, 13, 12 and 11, then stops at 11.
        for (; size > smallestSize; --size) {
            font.setPointSize(size);
            if (QFontMetrics(font).horizontalAdvance(text) <= room) {
                break;
            }
        }
        font.setPointSize(size);
        value->setFont(font);
    }
}

// The panels are placed by absolute geometry inside topStrip_, which has no layout. Row 0 holds
// force, strength and speed, and row 1 holds their peaks and time.
void MainWindowControls::layOut(int windowWidth, const controller::MeasurementInputs& inputs) {
    const auto layout = topStripLayout(windowWidth, panelAreaWidth);
    QFont toolFont = toolBar_->font();
    toolFont.setPointSize(layout.toolBarFontSize);
    toolBar_->setFont(toolFont);
    testSelect_->setText(QStringLiteral("试验选择"));

    const int rowHeight = rowHeightFor(layout.displayFontSize);
    topStrip_->setFixedHeight(2 * rowHeight + 2);
    auto place = [&](DisplayIndex index, const TopStripLayout::Box& panel, const TopStripLayout::Box& value,
                     int row) {
        displays_[index].panel->setGeometry(panel.left, row * rowHeight, panel.width, rowHeight);
        displays_[index].value->setFixedWidth(value.width);
    };
    place(Force, layout.forcePanel, layout.forceDisplay, 0);
    place(Strength, layout.strengthPanel, layout.strengthDisplay, 0);
    place(Speed, layout.speedPanel, layout.speedDisplay, 0);
    place(PeakForce, layout.peakForcePanel, layout.peakForceDisplay, 1);
    place(PeakStrength, layout.peakStrengthPanel, layout.peakStrengthDisplay, 1);
    place(Time, layout.timePanel, layout.timeDisplay, 1);
    // This must come after place, because it measures against the value widths just set.
    fitDisplayFonts(inputs);
}

void MainWindowControls::showDisplays(const controller::DisplayTexts& texts) {
    displays_[Force].value->setText(qt(texts.press_display_windows));
    displays_[PeakForce].value->setText(qt(texts.max_press_windows));
    displays_[Speed].value->setText(qt(texts.speed_display_windows));
    displays_[Time].value->setText(qt(texts.run_time_windows));
    displays_[Strength].value->setText(qt(texts.intensity_dislay_windows));
    displays_[PeakStrength].value->setText(qt(texts.intensity_max_windows));
    // Status panel 3 is addressed as StatusPanel::Force.
    status_->setStatus(StatusPanel::Force, texts.statusPanel3);
}

// A linear search in menu order. It throws std::out_of_range for a method that has no menu item,
// and tickMethod and methodTicked pass that exception on.
QAction* MainWindowControls::methodAction(methods::MethodId method) const {
    for (const MethodAction& entry : methodActions_) {
        if (entry.method == method) {
            return entry.action;
        }
    }
    throw std::out_of_range("no menu action for a test method");
}

void MainWindowControls::tickMethod(methods::MethodId method, bool ticked) {
    methodAction(method)->setChecked(ticked);
}

bool MainWindowControls::methodTicked(methods::MethodId method) const {
    return methodAction(method)->isChecked();
}

std::vector<methods::MethodId> MainWindowControls::menuMethods() const {
    std::vector<methods::MethodId> methods;
    for (const MethodAction& entry : methodActions_) {
        methods.push_back(entry.method);
    }
    return methods;
}

void MainWindowControls::enableCommands(bool enabled) {
    toolBar_->setEnabled(enabled);
    systemMenu_->setEnabled(enabled);
}

void MainWindowControls::showUploadGroup(bool visible) {
    uploadGroupAction_->setVisible(visible);
}

// Only press_bd and press_jd change, and press_dh stays as it is. Their tool bar actions are set
// too, because the actions govern what the tool bar shows.
void MainWindowControls::applyRights(bool admin) {
    imageButtons_[0]->setVisible(admin);
    imageButtons_[1]->setVisible(admin);
    for (QAction* action : toolBar_->actions()) {
        QWidget* widget = toolBar_->widgetForAction(action);
        if (widget == imageButtons_[0] || widget == imageButtons_[1]) {
            action->setVisible(admin);
        }
    }
    advancedAction_->setVisible(admin);
    userAction_->setVisible(admin);
    // The log-out item is only ever made visible here. A non-admin leaves it as it was.
    if (admin) {
        logoutAction_->setVisible(true);
    }
}

} // namespace vamo::host
