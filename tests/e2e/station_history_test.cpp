// A concrete group recorded by the real station code, the real plug-in (with the host's curve digest) and
// loadsim, then checked by `vamodesk --verify` as a lab's script would: intact, found by its check code;
// then one peak edited with sqlite3 and its file time put back: the check names the file and the specimen.
#include "history/curve_digest.h"
#include "history/detail_json.h"
#include "history/group_hash.h"
#include "history/station_history.h"
#include "platform/ui/qt_text.h"
#include "tests/e2e/station_run.h"
#include "tests/support/command_output.h"

#include <QLineEdit>
#include <QProcess>

namespace vamo::host::testing {
namespace {

struct StationHistoryRun : ::testing::Test, StationRun {
    struct Outcome {
        int exitCode = -1;
        std::string out;
    };
    // vamodesk with the arguments, without login, serial port or display.
    Outcome vamodesk(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.start(VAMODESK_PATH,
                      QStringList{"--station", platform::qtPath(station.folder())} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString()};
    }
};

TEST_F(StationHistoryRun, ARecordedGroupVerifiesAndAPeakEditedOutsideIsNamed) {
    startController("300,320,400", "150");
    ModalAnswerer answerer;
    startStation(methods::MethodId::ConcreteCompression);
    const std::string group = window->panelArea()->findChild<QLineEdit*>("Edit_bh")->text().toStdString();
    runUntilTheGroupIsEvaluated(60);
    const auto file = groupFileStartingWith("SNKY-" + group);
    ASSERT_FALSE(file.empty());
    window.reset();

    const auto entries = history::StationHistory::open(station.folder()).entriesFor(file.filename().string());
    ASSERT_EQ(entries.size(), 5u);
    for (int k = 1; k <= 3; ++k) {
        const auto& stored = entries[static_cast<std::size_t>(k)];
        EXPECT_EQ(stored.kind, "specimen-stored");
        EXPECT_EQ(stored.user, "admin");
        EXPECT_GT(std::stoi(history::detailValue(stored.detail, "points").value_or("0")), 3);
    }

    // The last specimen's curve was handed over with the host's digest, and its entry took it.
    auto curve = storage::Database::open((station / "db/temp_mdb.mdb").string());
    const auto handed = history::readHandedCurveDigest(curve, "temp");
    ASSERT_TRUE(handed);
    EXPECT_EQ(history::detailValue(entries[3].detail, "curve_digest"), handed->digest);

    Outcome intact = vamodesk({"--verify"});
    EXPECT_EQ(intact.exitCode, 0) << intact.out;
    // The group's five entries and the station's log-on and method chosen.
    EXPECT_EQ(intact.out, "history: 7 entries, 1 groups: intact\n");

    const std::string code = history::checkCode(history::groupContentHash(file));
    Outcome found = vamodesk({"--verify", "--code", QString::fromStdString(code)});
    EXPECT_EQ(found.exitCode, 0) << found.out;
    EXPECT_NE(found.out.find(file.filename().string() + ": check code " + code), std::string::npos)
        << found.out;
    EXPECT_NE(found.out.find("the record matches"), std::string::npos) << found.out;

    const auto time = std::filesystem::last_write_time(file);
    vamo::testing::checkedOutput("sqlite3 '" + file.string()
                                 + "' \"update result2 set str='399.00' where result_name='峰值'\"");
    std::filesystem::last_write_time(file, time);

    Outcome changed = vamodesk({"--verify"});
    EXPECT_EQ(changed.exitCode, 1) << changed.out;
    EXPECT_NE(changed.out.find(file.filename().string() + ": changed outside the program (specimen 2)"),
              std::string::npos)
        << changed.out;
    EXPECT_NE(changed.out.find("NOT intact: 1 files changed outside the program"), std::string::npos)
        << changed.out;
    Outcome stale = vamodesk({"--verify", "--code", QString::fromStdString(code)});
    EXPECT_EQ(stale.exitCode, 1) << stale.out;
    EXPECT_EQ(vamodesk({"--verify", "--code", "12"}).exitCode, 2);
    EXPECT_EQ(vamodesk({"--verify", "--bogus"}).exitCode, 2);
}

} // namespace
} // namespace vamo::host::testing
