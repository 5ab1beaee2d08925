// Reports drawn by Qt: PDF files read back with pdftotext, the print preview, the heading editor Tbt_set,
// the browser's report actions and the command vamodesk --report.
#include "history/station_history.h"
#include "host/methods/method_catalogue.h"
#include "host/reports/report_builder.h"
#include "host/reports/report_headings.h"
#include "host/reports/ui/report_painter.h"
#include "host/reports/ui/report_printing.h"
#include "host/reports/ui/tbt_set.h"
#include "platform/single_instance.h"
#include "platform/ui/qt_text.h"
#include "storage/database.h"
#include "storage/query.h"
#include "tests/support/group_file_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_station.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace vamo::reports {
namespace {

using methods::MethodId;
using vamo::testing::groupKeys;
using vamo::testing::pdfText;
using vamo::testing::specimensWithPeaks;
using vamo::testing::writeGroupFile;

// Every text check in this file goes through printedIn, so any rule it applies when matching
// pdftotext output applies to all the assertions below.
bool contains(const std::string& text, const std::string& part) {
    return vamo::testing::printedIn(text, part);
}

// Each test gets its own TempStation and ScriptedDialogs. SetUp copies the built report templates
// into that station before anything renders, because report templates are read from the station
// folder: the print test below changes one by writing print/hntky.rav there.
struct Reports : ::testing::Test {
    vamo::testing::TempStation station;
    vamo::testing::ScriptedDialogs dialogs;

    void SetUp() override { station.copyBuiltReportTemplates(); }

    // Writes a group record file at output/<recordPrefix><number>.mdb. Its keys come from the
    // method's record name and the number, and it holds the given count of specimens with peaks.
    // The path is returned so it can go straight to ReportBuilder, print or the command line.
    std::filesystem::path groupOf(MethodId id, const std::string& number, int specimens) {
        const methods::TestMethod& method = methods::testMethod(id);
        const auto file = station / ("output/" + std::string(method.recordPrefix) + number + ".mdb");
        writeGroupFile(file, groupKeys(std::string(method.recordName), number),
                       specimensWithPeaks(specimens));
        return file;
    }
    // The order matters: prepare runs before confirm and store. The editor test below shows that a
    // first opening is what creates a method's heading tables. Rows default to empty, so a call
    // with only titles stores no rows.
    void headings(MethodId method, const HeadingTitles& titles, const std::vector<HeadingRow>& rows = {}) {
        HeadingStore store(station.folder(), methods::testMethod(method));
        store.prepare();
        store.confirm(titles);
        for (const auto& row : rows) {
            store.store(row);
        }
    }
    // Every call reuses the one path report.pdf in the station. It builds the report for the given
    // group and method, with curves on or off, writes it as PDF and returns the text pdftotext
    // reads back.
    std::string pdfOf(MethodId method, const std::filesystem::path& group, bool curves) {
        const auto pdf = station / "report.pdf";
        const PreparedReport report =
            ReportBuilder(station.folder()).build(group, methods::testMethod(method), curves);
        writeReportPdf(report.document, pdf);
        return pdfText(pdf);
    }
};

// index gives each method its own standard text and group number. For example, the third menu
// method gets "检测依据 3" and group G1003, so text left from an earlier method's report in the shared
// report.pdf cannot satisfy the checks.
TEST_F(Reports, EveryTemplateRendersAGroupOfItsMethodToPdf) {
    int index = 0;
    for (const methods::TestMethod& method : methods::menuMethods()) {
        ++index;
        // A method with an empty defaultTitle still gets a fixed title, so the title check always
        // has something to find.
        const std::string title =
            method.defaultTitle.empty() ? "钢珠抗压报告" : std::string(method.defaultTitle);
        headings(method.id, {title, "检测依据 " + std::to_string(index)},
                 {{0, "委托单位", "某公司", "工程部位", "基础"}});
        const std::string number = "G" + std::to_string(1000 + index);
        const std::string text = pdfOf(method.id, groupOf(method.id, number, 3), true);
        // Every failure inside the loop names the method's record and its template.
        SCOPED_TRACE(std::string(method.recordName) + " " + std::string(method.reportTemplate));
        EXPECT_TRUE(contains(text, title)) << text;
        EXPECT_TRUE(contains(text, "检测依据 " + std::to_string(index)));
        EXPECT_TRUE(contains(text, number));
        EXPECT_TRUE(contains(text, "某公司"));
        // specimensWithPeaks gives peaks of 300 + 10·i (see the fifteen-specimen test). The third
        // of three specimens is therefore 300 + 10·2 = 320, printed as 320.00.
        EXPECT_TRUE(contains(text, "320.00"));
        // Only the steel ball method prints a different valid result from the other methods.
        EXPECT_TRUE(contains(text, method.id == MethodId::SteelBallCompression ? "45.60" : "14.2"))
            << "the valid result";
        // With curves on and three specimens, the third curve's caption must be on the page.
        EXPECT_TRUE(contains(text, "3号曲线"));
        EXPECT_TRUE(contains(text, "kN"));
    }
}

TEST_F(Reports, FifteenSpecimensAreAllPrinted) {
    const auto group = groupOf(MethodId::ConcreteCompression, "G15", 15);
    const auto pdf = station / "fifteen.pdf";
    writeReportPdf(ReportBuilder(station.folder())
                       .build(group, methods::testMethod(MethodId::ConcreteCompression), true)
                       .document,
                   pdf);
    const std::string text = pdfText(pdf);
    // i runs from 0 to 14, giving 300.00, 310.00, … 440.00, one per specimen row. The message
    // names the failing row counting from 1.
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(contains(text, std::to_string(300 + 10 * i) + ".00")) << "row " << i + 1;
    }
    EXPECT_TRUE(contains(text, "6号曲线"));
    // Two pages, the same count the preview test expects for fifteen specimens with curves.
    EXPECT_EQ(vamo::testing::pdfPages(pdf), 2);
}

TEST_F(Reports, TextsWithCharactersTheFontLacksStillPrintTheRest) {
    // The title, the standard and the first row's name mix in characters that the test name says
    // the font lacks. The checks below look only for the Chinese parts around them.
    headings(MethodId::ConcreteCompression, {"报表\U0001F9EA\U000F0000标题", "依据\xEF\xBF\xBF一"},
             {{0, "单位\u0378", "甲乙", "", ""}});
    const std::string text =
        pdfOf(MethodId::ConcreteCompression, groupOf(MethodId::ConcreteCompression, "G1", 1), false);
    EXPECT_TRUE(contains(text, "报表")) << text;
    EXPECT_TRUE(contains(text, "标题"));
    EXPECT_TRUE(contains(text, "依据"));
    EXPECT_TRUE(contains(text, "甲乙"));
}

// There are two ways a PDF target can fail: its parent folder is missing, or a directory already
// holds the file name. Each must throw std::runtime_error.
TEST_F(Reports, AnUnwritablePdfFileIsReportedAndLeavesNothing) {
    const PreparedReport report = ReportBuilder(station.folder())
                                      .build(groupOf(MethodId::ConcreteCompression, "G1", 1),
                                             methods::testMethod(MethodId::ConcreteCompression), false);
    EXPECT_THROW(writeReportPdf(report.document, station / "no/such/folder/report.pdf"), std::runtime_error);
    std::filesystem::create_directory(station / "taken.pdf");
    EXPECT_THROW(writeReportPdf(report.document, station / "taken.pdf"), std::runtime_error);
    // The failed write must also leave no sibling taken.pdf.part behind.
    EXPECT_FALSE(std::filesystem::exists(station / "taken.pdf.part"));
}

// The browser's actions with the report shown to the test instead of the preview.
class RecordingPrinting : public ReportPrinting {
public:
    using ReportPrinting::ReportPrinting;
    // Every document handed to showReport, in order. Its size tells whether a call to print
    // reached the point of showing.
    std::vector<ReportDocument> shown;

protected:
    // Overriding showReport keeps the modal preview from opening, so tests can look at the pages
    // directly.
    void showReport(const ReportDocument& document) override { shown.push_back(document); }
};

TEST_F(Reports, PrintShowsTheReportOrSaysWhatIsWrong) {
    RecordingPrinting printing(station.folder(), dialogs);
    // A group file that does not exist gives exactly one message through ScriptedDialogs, and
    // nothing is shown.
    printing.print(station / "output/SNKY-gone$28.mdb", MethodId::ConcreteCompression, true);
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"选择试验纪录|没选择数据记录"});
    EXPECT_TRUE(printing.shown.empty());

    const auto group = groupOf(MethodId::ConcreteCompression, "G1", 3);
    printing.print(group, MethodId::ConcreteCompression, true);
    ASSERT_EQ(printing.shown.size(), 1u);
    // With curves, the first page holds one path per specimen. Without curves, it holds none.
    EXPECT_EQ(printing.shown[0].pages.at(0).paths.size(), 3u) << "three curves";
    printing.print(group, MethodId::ConcreteCompression, false);
    ASSERT_EQ(printing.shown.size(), 2u);
    EXPECT_TRUE(printing.shown[1].pages.at(0).paths.empty());

    station.write("print/hntky.rav", "report Report_printall\nfont x size=10\n");
    printing.print(group, MethodId::ConcreteCompression, true);
    EXPECT_EQ(printing.shown.size(), 2u);
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{"print/hntky.rav:2: font needs family=..."});
}

TEST_F(Reports, ThePreviewOpensMaximizedShowsEveryPageAndOffersSavingAsPdf) {
    ReportPrinting printing(station.folder(), dialogs);
    bool seen = false;
    // print blocks in the preview's modal event loop. This single shot fires inside that loop,
    // checks the dialog and rejects it so that print returns. An ASSERT here leaves only the
    // lambda, so seen, set after the first ASSERT, tells the test body that the preview was found.
    QTimer::singleShot(100, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        seen = true;
        EXPECT_TRUE(preview->windowState().testFlag(Qt::WindowMaximized));
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->pageCount(), 2) << "15 specimens and six curves take two pages";
        auto* save = preview->findChild<QAction*>("save_pdf");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), "保存为PDF");
        preview->reject();
    });
    printing.print(groupOf(MethodId::ConcreteCompression, "G15", 15), MethodId::ConcreteCompression, true);
    EXPECT_TRUE(seen);
    // No message or error was recorded while the preview was open and closed.
    EXPECT_TRUE(dialogs.shown.empty());
}

struct HeadingEditor : Reports {
    // Opens print/print_tab.mdb anew on each call. The tests compare the list of table names in
    // order.
    std::vector<std::string> tables() {
        auto database = storage::Database::open((station / "print/print_tab.mdb").string());
        return database.tableNames();
    }
    // Reads through a fresh HeadingStore, so the result is what was stored in the database, not
    // what an open editor holds.
    HeadingTitles storedTitles(MethodId method) {
        HeadingStore store(station.folder(), methods::testMethod(method));
        return store.titles();
    }
    // The cell is made current before its text is set. This is what lets a later move to another
    // row make the editor store the row it left (see the heading test below).
    static void type(QTableWidget* grid, int row, int column, const QString& text) {
        grid->setCurrentCell(row, column);
        grid->item(row, column)->setText(text);
    }
};

TEST_F(HeadingEditor, AFirstOpeningCreatesEmptyTablesAndShowsEmptyEdits) {
    ReportPrinting printing(station.folder(), dialogs);
    int seen = 0;
    // The timer repeats every 30 ms and does nothing while no Tbt_set is modal. That way the same
    // timer closes the editor for both editHeadings calls, and seen counts the openings.
    QTimer closer;
    closer.setInterval(30);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<Tbt_set*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            return;
        }
        ++seen;
        EXPECT_EQ(editor->windowTitle(), "表头设置");
        EXPECT_TRUE(editor->titleEdit()->text().isEmpty());
        EXPECT_TRUE(editor->standardEdit()->text().isEmpty());
        EXPECT_EQ(editor->grid()->rowCount(), 0);
        EXPECT_TRUE(editor->grid()->isColumnHidden(0));
        EXPECT_EQ(editor->grid()->columnWidth(2), 200);
        editor->reject();
    });
    closer.start();
    printing.editHeadings(MethodId::WallBrickCompression);
    EXPECT_EQ(seen, 1);
    // The first opening, for wall bricks, creates print_table_name, print_qq_bt and print_qq.
    // Opening for concrete compression then adds print_ky_bt and print_ky and keeps the earlier
    // tables.
    EXPECT_EQ(tables(), (std::vector<std::string>{"print_table_name", "print_qq_bt", "print_qq"}));
    // Rejecting a first opening leaves empty titles and no rows.
    EXPECT_EQ(storedTitles(MethodId::WallBrickCompression), HeadingTitles{});
    EXPECT_TRUE(
        HeadingStore(station.folder(), methods::testMethod(MethodId::WallBrickCompression)).rows().empty());

    printing.editHeadings(MethodId::ConcreteCompression);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(tables(), (std::vector<std::string>{"print_table_name", "print_qq_bt", "print_qq",
                                                  "print_ky_bt", "print_ky"}));
}

TEST_F(HeadingEditor, RowsAreStoredWhenLeftAndTitlesOnlyByConfirm) {
    HeadingStore store(station.folder(), methods::testMethod(MethodId::ConcreteCompression));
    store.prepare();
    {
        Tbt_set editor(store, methods::testMethod(MethodId::ConcreteCompression), dialogs);
        editor.addRow();
        editor.addRow();
        QTableWidget* grid = editor.grid();
        ASSERT_EQ(grid->rowCount(), 2);
        type(grid, 0, 1, "委托单位");
        // Quotes, an apostrophe and an ampersand must come back unchanged from the store.
        type(grid, 0, 2, "O'Brien \"&\" 公司");
        type(grid, 1, 1, "工程名称"); // leaving row 0 stores it
        EXPECT_EQ(store.rows().at(0).text1, "O'Brien \"&\" 公司");
        // The store already holds a second row, but the name typed into it is not in the store
        // until the row is left.
        EXPECT_EQ(store.rows().at(1).name1, "") << "row 1 is being edited";
        // fillDefaults puts in the concrete compression method's own default title and standard.
        editor.fillDefaults();
        EXPECT_EQ(editor.titleEdit()->text(), "普通混凝土抗压报表");
        EXPECT_EQ(editor.standardEdit()->text(), "检测依据 GB/T50081-2002");
        editor.titleEdit()->setText("It's 报表");
        editor.reject(); // closing stores the row, not the edits
    }
    ASSERT_EQ(store.rows().size(), 2u);
    EXPECT_EQ(store.rows().at(1).name1, "工程名称");
    // The title typed before reject was never stored.
    EXPECT_EQ(store.titles(), HeadingTitles{});
    {
        Tbt_set editor(store, methods::testMethod(MethodId::ConcreteCompression), dialogs);
        EXPECT_EQ(editor.grid()->rowCount(), 2);
        // Making row 0 current selects it for removeRow. The row left over is the one named 工程名称.
        editor.grid()->setCurrentCell(0, 1);
        editor.removeRow();
        EXPECT_EQ(editor.grid()->rowCount(), 1);
        editor.titleEdit()->setText("It's 报表");
        editor.standardEdit()->setText("依据 'A'");
        // confirm accepts the dialog and stores titles that contain apostrophes.
        editor.confirm();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    EXPECT_EQ(store.titles(), (HeadingTitles{"It's 报表", "依据 'A'"}));
    ASSERT_EQ(store.rows().size(), 1u);
    EXPECT_EQ(store.rows().at(0).name1, "工程名称");
    {
        // A new editor loads the titles stored by the previous confirm.
        Tbt_set editor(store, methods::testMethod(MethodId::ConcreteCompression), dialogs);
        EXPECT_EQ(editor.titleEdit()->text(), "It's 报表");
        editor.titleEdit()->setText("second");
        editor.confirm();
    }
    auto database = storage::Database::open(store.path().string());
    // A second confirm updates the single titles row of print_ky_bt; it does not add another.
    EXPECT_EQ(storage::Query(database, "Select * from print_ky_bt").rowCount(), 1u) << "确认 keeps one row";
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});
}

// An edit that changed the headings is an entry headings-edited with the headings before and after; one
// that changed nothing is none.
TEST_F(HeadingEditor, AnEditThatChangedTheHeadingsIsInTheHistory) {
    ReportPrinting printing(station.folder(), dialogs);
    events::StationEvents events(station.folder());
    events.setUser("admin");
    printing.setEvents(&events);
    // The timer lambda captures edit by reference, so it runs whatever edit was assigned last.
    // Each assignment must therefore come before its editHeadings call.
    std::function<void(Tbt_set&)> edit;
    QTimer editor;
    editor.setInterval(30);
    QObject::connect(&editor, &QTimer::timeout, [&] {
        if (auto* open = qobject_cast<Tbt_set*>(QApplication::activeModalWidget())) {
            edit(*open);
        }
    });
    editor.start();
    edit = [](Tbt_set& open) { open.reject(); };
    printing.editHeadings(MethodId::ConcreteCompression);
    edit = [](Tbt_set& open) {
        open.titleEdit()->setText("混凝土报表");
        open.confirm();
    };
    printing.editHeadings(MethodId::ConcreteCompression);

    std::vector<history::Entry> edits;
    // Only headingsEdited entries are kept, so other kinds of entries in the history do not change
    // the count.
    for (auto& entry : history::StationHistory::open(station.folder()).entriesFrom(1)) {
        if (entry.kind == history::kind::headingsEdited) {
            edits.push_back(std::move(entry));
        }
    }
    ASSERT_EQ(edits.size(), 1u) << "the first opening changed nothing";
    EXPECT_EQ(edits[0].user, "admin");
    EXPECT_EQ(edits[0].detail,
              R"({"method":"普通混凝土抗压","table":"print_ky","before":" |  |","after":"混凝土报表 |  |"})");
    EXPECT_TRUE(dialogs.errors().empty());
}

// Steel balls have an empty defaultTitle (see the first test). fillDefaults therefore keeps the
// typed title and leaves the standard empty.
TEST_F(HeadingEditor, SteelBallsHaveNoDefaultHeading) {
    HeadingStore store(station.folder(), methods::testMethod(MethodId::SteelBallCompression));
    store.prepare();
    Tbt_set editor(store, methods::testMethod(MethodId::SteelBallCompression), dialogs);
    editor.titleEdit()->setText("mine");
    editor.fillDefaults();
    EXPECT_EQ(editor.titleEdit()->text(), "mine");
    EXPECT_TRUE(editor.standardEdit()->text().isEmpty());
}

// vamodesk --report, run as a lab's script would run it.
struct ReportCommandRun : Reports {
    // The default values (status -1, empty error) are also what run returns when the process times
    // out.
    struct Outcome {
        int status = -1;
        std::string error;
    };
    // Runs the program with QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY removed, so the command
    // has to work without a display setting. The program folder is the station, and
    // XDG_RUNTIME_DIR is the runtime folder that SetUp creates.
    Outcome run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("VAMODESK_PROGRAM_FOLDER", platform::qtPath(station.folder()));
        environment.insert("XDG_RUNTIME_DIR", platform::qtPath(station / "runtime"));
        process.setProcessEnvironment(environment);
        process.start(VAMODESK_PATH, arguments);
        // Waits up to 60 s. If the program is still running, it is killed and the default Outcome
        // comes back.
        if (!process.waitForFinished(60000)) {
            process.kill();
            return {};
        }
        // A crash gives status -1. A normal exit gives its exit code, together with stderr decoded
        // as UTF-8.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError()).toStdString()};
    }
    static QString q(const std::filesystem::path& path) { return platform::qtPath(path); }

    // SetUp creates the child's runtime folder and saves this process's XDG_RUNTIME_DIR. TearDown
    // puts the saved value back, or unsets the variable if there was none.
    void SetUp() override {
        Reports::SetUp();
        std::filesystem::create_directory(station / "runtime");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = runtime == nullptr ? std::nullopt : std::optional<std::string>(runtime);
    }
    void TearDown() override {
        if (savedRuntime_) {
            setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    std::optional<std::string> savedRuntime_;
};

TEST_F(ReportCommandRun, WritesThePdfWithoutDisplayWhileAStationHoldsItsLock) {
    // The lock of a station running on this folder.
    const auto lock = platform::SingleInstanceLock::acquire(platform::stationMarkerFile(station.folder()));
    // Holding the station's marker lock shows that --report still runs while a station has the
    // folder.
    ASSERT_NE(lock, nullptr);
    headings(MethodId::ConcreteCompression, {"普通混凝土抗压报表", "检测依据 GB/T50081-2002"});
    const auto group = groupOf(MethodId::ConcreteCompression, "2024000007", 3);
    const auto pdf = station / "out.pdf";

    const Outcome outcome = run({"--report", q(group), "--pdf", q(pdf), "--curves"});
    EXPECT_EQ(outcome.status, 0) << outcome.error;
    const std::string text = pdfText(pdf);
    EXPECT_TRUE(contains(text, "普通混凝土抗压报表")) << text;
    EXPECT_TRUE(contains(text, "2024000007"));
    EXPECT_TRUE(contains(text, "1号曲线"));
    // Building this report must not create print/print_all.mdb in the station.
    EXPECT_FALSE(std::filesystem::exists(station / "print/print_all.mdb"))
        << "the station's print_all.mdb is left alone";

    // An existing PDF is replaced; --method chooses another method's template.
    EXPECT_EQ(run({"--report", q(group), "--pdf", q(pdf), "--method", "普通混凝土抗折"}).status, 0);
    EXPECT_TRUE(contains(pdfText(pdf), "抗折强度(MPa)"));
}

// Each case must exit with its status, and its stderr must contain its message. The PDF must never
// exist afterwards, so no failure leaves a file behind.
TEST_F(ReportCommandRun, FailuresExitWithAMessage) {
    const auto group = groupOf(MethodId::ConcreteCompression, "G1", 1);
    const auto pdf = station / "out.pdf";
    station.write("output/broken.mdb", "this is not a database");
    const auto paste = station / "output/JJKZ-1.mdb";
    // This group file's keys name 水泥净浆抗折, and --report refuses it with a message naming that
    // method.
    writeGroupFile(paste, groupKeys("水泥净浆抗折", "1"), specimensWithPeaks(1));
    struct Case {
        QStringList arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--report", q(station / "output/none.mdb"), "--pdf", q(pdf)}, 1, "vamodesk: no group record file "},
        {{"--report", q(station / "output/broken.mdb"), "--pdf", q(pdf)}, 1, "vamodesk: "},
        {{"--report", q(group), "--pdf", q(pdf), "--method", "木材抗压"},
         1,
         "vamodesk: unknown method \"木材抗压\""},
        {{"--report", q(paste), "--pdf", q(pdf)},
         1,
         "vamodesk: the group file names the method \"水泥净浆抗折\""},
        {{"--report", q(group), "--pdf", q(station / "missing/out.pdf")},
         1,
         "vamodesk: cannot write the PDF file "},
        {{"--report", q(group)}, 2, "vamodesk: usage: vamodesk --report"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments.join(' ').toStdString() << "\n" << outcome.error;
        EXPECT_NE(outcome.error.find(c.message), std::string::npos) << outcome.error;
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

} // namespace
} // namespace vamo::reports
