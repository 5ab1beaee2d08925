// A concrete group recorded by the real station code, the real plug-in and loadsim, then printed with its
// curves by `vamodesk --report ... --curves` as a lab's script would, and read back from the PDF.
#include "host/methods/method_catalogue.h"
#include "host/reports/report_headings.h"
#include "platform/ui/qt_text.h"
#include "tests/e2e/station_run.h"
#include "tests/support/pdf_text.h"

#include <QLineEdit>
#include <QProcess>

namespace vamo::host::testing {
namespace {

struct GroupReport : ::testing::Test, StationRun {};

TEST_F(GroupReport, ARecordedConcreteGroupPrintsWithItsCurves) {
    // Loadsim breaks the three specimens at 300, 320 and 400 at rate 150; the stored valid
    // strength of 14.2 is checked right after the run.
    startController("300,320,400", "150");
    ModalAnswerer answerer;
    startStation(methods::MethodId::ConcreteCompression);
    // Read before the run, since the file name starts with SNKY- and this number, and the panel
    // moves on to the next group once one is evaluated.
    const std::string group = window->panelArea()->findChild<QLineEdit*>("Edit_bh")->text().toStdString();
    runUntilTheGroupIsEvaluated(60);
    const auto file = groupFileStartingWith("SNKY-" + group);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(key(file, "有效强度"), "14.2");
    window.reset();

    station.copyBuiltReportTemplates();
    const methods::TestMethod& concrete = methods::testMethod(methods::MethodId::ConcreteCompression);
    // Prepares the headings for this method, confirms its default title and standard, then stores
    // two rows of label and value; the standard and 市建工集团 are looked for in the PDF below.
    reports::HeadingStore headings(station.folder(), concrete);
    headings.prepare();
    headings.confirm({std::string(concrete.defaultTitle), std::string(concrete.defaultStandard)});
    headings.store({0, "委托单位", "市建工集团", "工程名称", "实验楼基础"});
    headings.store({0, "检测类别", "委托检测", "见证人", "李四"});

    const std::filesystem::path pdf = std::filesystem::path(E2E_ARTIFACTS) / "concrete_group_report.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    // Removing an earlier PDF keeps a failed run from passing on a stale file.
    std::filesystem::remove(pdf);
    QProcess report;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // vamodesk gets the test's environment without QT_QPA_PLATFORM and DISPLAY.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    report.setProcessEnvironment(environment);
    report.start(VAMODESK_PATH,
                 {"--report", platform::qtPath(file), "--pdf", platform::qtPath(pdf), "--curves"});
    // waitForFinished returns false after 60 s, which stops the test here.
    ASSERT_TRUE(report.waitForFinished(60000));
    EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();

    const std::string text = vamo::testing::pdfText(pdf);
    const auto printed = [&text](const std::string& part) { return vamo::testing::printedIn(text, part); };
    EXPECT_TRUE(printed("普通混凝土抗压报表")) << text;
    EXPECT_TRUE(printed("检测依据 GB/T50081-2002"));
    EXPECT_TRUE(printed("市建工集团"));
    EXPECT_TRUE(printed(group));
    EXPECT_TRUE(printed("admin")) << "the tester";
    // Each specimen's printed peak is compared with what its own result table holds, not with a
    // fixed number, along with its curve heading.
    for (int k = 1; k <= 3; ++k) {
        auto database = storage::Database::open(file.string());
        storage::Query peak(database,
                            "Select * from result" + std::to_string(k) + " where result_name='峰值'");
        EXPECT_TRUE(printed(peak.field("str")))
            << "the peak force of specimen " << k << ": " << peak.field("str");
        EXPECT_TRUE(printed(std::to_string(k) + "号曲线"));
    }
    EXPECT_TRUE(printed("300.00"));
    EXPECT_TRUE(printed("320.00"));
    EXPECT_TRUE(printed("400.00"));
    EXPECT_TRUE(printed("14.2")) << "the valid strength";
    EXPECT_TRUE(printed("kN"));
    // The whole group, three curves included, must fit on one page.
    EXPECT_EQ(vamo::testing::pdfPages(pdf), 1);
}

} // namespace
} // namespace vamo::host::testing
