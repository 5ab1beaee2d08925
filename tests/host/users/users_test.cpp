/*
 * Tests the users database, log-on and user administration against a temporary station. UserStore
 * keeps users with hashed passwords and recreates a built-in admin with the initial password 583
 * whenever the file is missing. Login checks the name and password case-sensitively and stores the
 * chosen serial port in the station's settings file. When admin still has the initial password,
 * Login demands a new one before anything else happens. UserAdministration adds, changes and
 * deletes users through ScriptedDialogs. That helper hands out queued answers in order and records
 * every dialog shown; tests clear shown between steps. Log-ons and user changes also go to the
 * station history, with no password in it.
 */
#include "history/station_history.h"
#include "host/users/login.h"
#include "host/users/user_store.h"
#include "platform/ini_file.h"
#include "storage/database.h"
#include "storage/query.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

namespace vamo::users {
namespace {

using platform::DialogAnswer;

// Every test starts from a fresh station whose users file already exists with its admin row.
struct Users : ::testing::Test {
    vamo::testing::TempStation station;
    // Initialized from station, so it must stay declared after it.
    UserStore store{station / "db/sys_set.mdb"};
    vamo::testing::ScriptedDialogs dialogs;

    void SetUp() override { store.ensureExists(); }

    // Lists each user as "name/role" in the store's order, so one comparison checks both names and
    // roles.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& user : store.users()) {
            result.push_back(user.name + "/" + user.role);
        }
        return result;
    }
};

TEST_F(Users, FreshStationHasAdminWithAHashedPassword) {
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin"}));
    namespace fs = std::filesystem;
    // Exactly owner read/write plus group read, with no bits for others and no execute bits.
    EXPECT_EQ(fs::status(station / "db/sys_set.mdb").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "written by its owner, read by the group";
    auto database = storage::Database::open((station / "db/sys_set.mdb").string());
    storage::Query query(database, "Select * from 用户组");
    // Reads the stored column directly, bypassing UserStore, to see that the initial password is
    // not kept as plain text.
    EXPECT_NE(query.field("密码"), "583") << "never the plain text";
    EXPECT_EQ(query.field("ID"), "1");
    EXPECT_TRUE(store.checkPassword(*store.find("admin"), "583"));
    EXPECT_FALSE(store.checkPassword(*store.find("admin"), "584"));
}

TEST_F(Users, LoginRefusesUnknownUsersAndWrongPasswordsAndTakesThePort) {
    store.setPassword(store.find("admin")->id, "管理员");
    Login login(store, station.settingsFile(), dialogs);
    LoginState state;
    // An unknown name, a replaced password and a name in the wrong case each give the same
    // refusal, so names are matched case-sensitively.
    EXPECT_EQ(login.submit("nobody", "583", "COM1", state), LoginOutcome::Refused);
    EXPECT_EQ(login.submit("admin", "583", "COM1", state), LoginOutcome::Refused) << "no longer the password";
    EXPECT_EQ(login.submit("ADMIN", "管理员", "COM1", state), LoginOutcome::Refused);
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>(3, "密码错误|错误")));
    EXPECT_TRUE(state.userName.empty()) << "a failed login leaves the state as it was";

    // COM3 is stored as "2" and selectedPort returns 2, so ports are kept as the COM number minus
    // one.
    EXPECT_EQ(login.submit("admin", "管理员", "COM3", state), LoginOutcome::LoggedOn);
    EXPECT_EQ(state.userName, "admin");
    EXPECT_EQ(state.role, "Admin");
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "串口设置", "COM", ""), "2");
    EXPECT_EQ(login.selectedPort(), 2);
    EXPECT_EQ(login.userNames(), (std::vector<std::string>{"admin"}));

    LoginState other;
    // The name and password are accepted and written into the state before the port is parsed. A
    // port with no digits then fails with one error while leaving that partial state.
    EXPECT_EQ(login.submit("admin", "管理员", "串口", other), LoginOutcome::Refused)
        << "a port without digits keeps the dialog open";
    EXPECT_EQ(other.userName, "admin") << "the user was taken over before the port failed";
    EXPECT_EQ(dialogs.errors().size(), 1u);
}

// admin with the initial password 583 logs on only after choosing another one, and before anything else.
TEST_F(Users, TheInitialPasswordMustBeReplacedAtTheFirstLogOn) {
    Login login(store, station.settingsFile(), dialogs);
    LoginState state;
    // Besides refusing, this creates no settings file and shows no message.
    EXPECT_EQ(login.submit("admin", "583", "COM3", state), LoginOutcome::NewPasswordNeeded);
    EXPECT_TRUE(state.userName.empty()) << "nobody is logged on yet";
    EXPECT_FALSE(std::filesystem::exists(station.settingsFile())) << "nothing else is done yet";
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{});

    struct Attempt {
        std::string password;
        std::string repeated;
        std::string message; // empty: stored
    };
    // Cases in order: empty, a case-only mismatch, a missing repeat, and the initial password
    // itself are refused. A password with a space and non-ASCII text is stored.
    const std::vector<Attempt> attempts{
        {"", "", "新密码不能为空|修改初始密码"},
        {"secret", "secreT", "两次输入的新密码不一致|修改初始密码"},
        {"secret", "", "两次输入的新密码不一致|修改初始密码"},
        {"583", "583", "新密码不能是初始密码|修改初始密码"},
        {"新 密码", "新 密码", ""},
    };
    for (const Attempt& attempt : attempts) {
        dialogs.shown.clear();
        EXPECT_EQ(login.replaceInitialPassword("admin", attempt.password, attempt.repeated),
                  attempt.message.empty())
            << attempt.password << "/" << attempt.repeated;
        EXPECT_EQ(dialogs.messages(), attempt.message.empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{attempt.message});
        // The initial password keeps working after each refused attempt and stops working only
        // after the accepted one.
        EXPECT_EQ(store.checkPassword(*store.find("admin"), "583"), !attempt.message.empty());
    }
    EXPECT_EQ(login.submit("admin", "583", "COM3", state), LoginOutcome::Refused);
    EXPECT_EQ(login.submit("admin", "新 密码", "COM3", state), LoginOutcome::LoggedOn);
    EXPECT_EQ(state.userName, "admin");
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "串口设置", "COM", ""), "2");

    dialogs.shown.clear();
    // Once admin's password is no longer the initial one, replaceInitialPassword refuses with one
    // error and leaves the stored password alone.
    EXPECT_FALSE(login.replaceInitialPassword("admin", "again", "again")) << "only the initial password";
    EXPECT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(store.checkPassword(*store.find("admin"), "新 密码"));

    // A tester whose password happens to be 583 is no built-in user.
    store.add("li", "583", "Tester");
    EXPECT_EQ(login.submit("li", "583", "COM3", state), LoginOutcome::LoggedOn);
}

// The users file deleted: it comes back with admin and the initial password, which must be replaced again.
TEST_F(Users, AUsersFileThatComesBackAsksForANewPasswordAgain) {
    store.setPassword(store.find("admin")->id, "管理员");
    store.add("li", "pw", "Tester");
    // Deleting the file discards the changed password and the extra user, so recreation gives the
    // initial state again.
    std::filesystem::remove(station / "db/sys_set.mdb");
    store.ensureExists();
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin"}));
    Login login(store, station.settingsFile(), dialogs);
    LoginState state;
    EXPECT_EQ(login.submit("admin", "583", "COM1", state), LoginOutcome::NewPasswordNeeded);
    // The password set before the deletion no longer works in the recreated file.
    EXPECT_EQ(login.submit("admin", "管理员", "COM1", state), LoginOutcome::Refused);

    // A link planted where the file is made while it is missing: nothing is made through it.
    std::filesystem::remove(station / "db/sys_set.mdb");
    // A symbolic link sits at the ".new" path beside the users file. After ensureExists, its
    // target must not exist and the users file must still hold admin.
    std::filesystem::create_symlink(station / "elsewhere.mdb", station / "db/sys_set.mdb.new");
    store.ensureExists();
    EXPECT_FALSE(std::filesystem::exists(station / "elsewhere.mdb"));
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin"}));
}

TEST_F(Users, AddingUsersRefusesEmptyAndDuplicateNamesAndRecreatesAdminWithANewPassword) {
    UserAdministration admin(store, dialogs);
    // Each addUser takes a name answer and, when the name is accepted, a password answer. An empty
    // name and a cancelled dialog (nullopt) give the same message.
    dialogs.answerInput("");
    EXPECT_FALSE(admin.addUser());
    dialogs.answerInput(std::nullopt);
    EXPECT_FALSE(admin.addUser());
    dialogs.answerInput("admin");
    EXPECT_FALSE(admin.addUser());
    dialogs.answerInput("li");
    dialogs.answerInput("");
    EXPECT_FALSE(admin.addUser());
    EXPECT_EQ(dialogs.messages(),
              (std::vector<std::string>{"用户名为空!|用户名空", "用户名为空!|用户名空",
                                        "用户名重复!|用户名重复", "密码空!|密码不能为空"}));

    dialogs.answerInput("li");
    // A password containing a quote is stored and checked back unchanged.
    dialogs.answerInput("pw'1");
    EXPECT_TRUE(admin.addUser());
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin", "li/Tester"}));
    EXPECT_TRUE(store.checkPassword(*store.find("li"), "pw'1"));

    // UserAdministration refuses to delete admin, but store.remove bypasses that check, which sets
    // up the re-creation below.
    EXPECT_FALSE(admin.deleteUser(*store.find("admin")));
    EXPECT_EQ(dialogs.messages().back(), "管理员admin不能删|不能删");
    store.remove(store.find("admin")->id);
    // Re-adding admin refuses a cancelled, an empty or the initial password, so admin never comes
    // back with 583.
    for (const auto& refused : std::vector<std::optional<std::string>>{std::nullopt, "", "583"}) {
        dialogs.answerInput("admin");
        dialogs.answerInput(refused);
        EXPECT_FALSE(admin.addUser()) << refused.value_or("(cancelled)");
    }
    EXPECT_EQ(dialogs.messages().back(), "admin 的密码不能是初始密码|密码无效");
    EXPECT_FALSE(store.find("admin")) << "never re-created with the initial password";
    dialogs.answerInput("admin");
    dialogs.answerInput("管理员");
    // The recreated admin gets the role Admin, not the Tester role that li got.
    EXPECT_TRUE(admin.addUser());
    const auto recreated = store.find("admin");
    ASSERT_TRUE(recreated);
    EXPECT_EQ(recreated->role, "Admin");
    EXPECT_TRUE(store.checkPassword(*recreated, "管理员"));
    EXPECT_TRUE(admin.deleteUser(*store.find("li")));
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin"}));
}

TEST_F(Users, NamesWithQuotesBackslashesAndQuestionMarksFindOnlyThemselves) {
    // Names with quotes, backslashes, a question mark and SQL-like text; lookups must match them
    // exactly.
    const std::vector<std::string> names{"O'Brien", "a\\b", "?", "x' or '1'='1"};
    for (const auto& name : names) {
        store.add(name, "pw", "Tester");
    }
    for (const auto& name : names) {
        const auto found = store.find(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->name, name);
    }
    // A doubled quote, a doubled backslash, a different name and the injection-shaped text must
    // each find nothing.
    for (const char* other : {"O''Brien", "a\\\\b", "x", "' or '1'='1"}) {
        EXPECT_FALSE(store.find(other)) << other;
    }
}

TEST_F(Users, PasswordChangeFlows) {
    UserAdministration admin(store, dialogs);
    const UserRow user = *store.find("admin");
    struct Flow {
        const char* what;
        std::string nameInEdit;
        std::vector<std::optional<std::string>> answers;
        bool changed;
    };
    // Each refused flow ends in the same single message. With no user selected, no dialog is
    // answered.
    const std::vector<Flow> flows{
        {"no user selected", "", {}, false},
        {"old password cancelled", "admin", {std::nullopt}, false},
        {"old password empty", "admin", {""}, false},
        {"old password wrong", "admin", {"584"}, false},
        {"new password empty", "admin", {"583", ""}, false},
        {"changed", "admin", {"583", "新密码"}, true},
    };
    for (const auto& flow : flows) {
        dialogs.shown.clear();
        for (const auto& answer : flow.answers) {
            dialogs.answerInput(answer);
        }
        EXPECT_EQ(admin.changePassword(flow.nameInEdit, *store.find("admin")), flow.changed) << flow.what;
        if (!flow.changed) {
            EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"密码错|密码错"})) << flow.what;
        }
    }
    // shown was cleared at the start of the last flow, so entries 0 and 1 are the two prompts of
    // the successful change. Their trailing spaces are part of the expected text.
    EXPECT_EQ(dialogs.shown.at(0).caption, "输入老密码");
    EXPECT_EQ(dialogs.shown.at(0).text, "输入：(admin) 老密码            ");
    EXPECT_EQ(dialogs.shown.at(1).caption, "新密码输入:");
    EXPECT_EQ(dialogs.shown.at(1).text, "用户：admin  的新密码    ");
    EXPECT_TRUE(store.checkPassword(*store.find("admin"), "新密码"));
    EXPECT_FALSE(store.checkPassword(*store.find("admin"), "583"));
    // A password change keeps the row's ID, so the row is updated in place.
    EXPECT_EQ(user.id, store.find("admin")->id);
}

// A user addressed by its ID is the only one changed or removed, and one removed in the meantime is said so.
TEST_F(Users, AUserIsChangedAndRemovedByItsIdAlone) {
    for (const char* name : {"li", "wang", "zhao"}) {
        store.add(name, "pw", "Tester");
    }
    const std::int64_t wang = store.find("wang")->id;
    // Changing wang's password by ID must leave li and zhao on their old one.
    store.setPassword(wang, "新密码");
    EXPECT_TRUE(store.checkPassword(*store.find("wang"), "新密码"));
    for (const char* other : {"li", "zhao"}) {
        EXPECT_TRUE(store.checkPassword(*store.find(other), "pw")) << other;
    }
    store.remove(wang);
    EXPECT_EQ(names(), (std::vector<std::string>{"admin/Admin", "li/Tester", "zhao/Tester"}));
    // Changing a removed ID throws DatabaseError, while removing it a second time is a no-op.
    EXPECT_THROW(store.setPassword(wang, "again"), storage::DatabaseError);
    store.remove(wang);
    EXPECT_EQ(store.users().size(), 3u) << "removing an ID that is gone removes nothing";
}

// Refused log-ons and every change of the users are in the station's history: names and roles, never a
// password.
TEST_F(Users, RefusedLogOnsAndUserChangesAreInTheHistoryWithoutPasswords) {
    events::StationEvents events(station.folder());
    // Login gets the history through a pointer, and every log-on refusal here must appear in it.
    Login login(store, station.settingsFile(), dialogs, &events);
    LoginState state;
    EXPECT_EQ(login.submit("nobody", "secret-1", "COM1", state), LoginOutcome::Refused);
    EXPECT_EQ(login.submit("admin", "secret-2", "COM1", state), LoginOutcome::Refused);
    ASSERT_EQ(login.submit("admin", "583", "COM1", state), LoginOutcome::NewPasswordNeeded);
    ASSERT_TRUE(login.replaceInitialPassword("admin", "secret-0", "secret-0"));
    EXPECT_EQ(login.submit("admin", "secret-0", "COM1", state), LoginOutcome::LoggedOn)
        << "an accepted log-on is the window's entry";

    // Entries made before setUser have an empty user, which is why the first three expected lines
    // start with a space.
    events.setUser("admin");
    UserAdministration administration(store, dialogs, &events);
    dialogs.answerInput("li");
    dialogs.answerInput("secret-3");
    ASSERT_TRUE(administration.addUser());
    dialogs.answerInput("secret-3");
    dialogs.answerInput("secret-4");
    ASSERT_TRUE(administration.changePassword("li", *store.find("li")));
    ASSERT_TRUE(administration.deleteUser(*store.find("li")));
    dialogs.answerInput("li");
    dialogs.answerInput("");
    // A refused addUser leaves no entry, which the expected list below confirms.
    ASSERT_FALSE(administration.addUser()) << "refused: no entry";

    std::vector<std::string> lines;
    std::string everything;
    for (const auto& entry : history::StationHistory::open(station.folder()).entriesFrom(1)) {
        lines.push_back(entry.user + " " + entry.kind + " " + entry.detail);
        // Every field of every entry is joined so that one search can show no password text
        // appears anywhere.
        everything += entry.time + entry.user + entry.station + entry.kind + entry.subject + entry.detail;
    }
    // Entries with history-started are dropped; only the entries from the log-on and user changes
    // are compared.
    std::erase_if(lines,
                  [](const std::string& line) { return line.find("history-started") != std::string::npos; });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"( log-on-refused {"tried":"nobody"})",
                         R"( log-on-refused {"tried":"admin"})",
                         R"( user-changed {"name":"admin","role":"Admin","change":"password"})",
                         R"(admin user-added {"name":"li","role":"Tester"})",
                         R"(admin user-changed {"name":"li","role":"Tester","change":"password"})",
                         R"(admin user-removed {"name":"li","role":"Tester"})",
                     }));
    // All test passwords start with "secret", so one search covers them all.
    EXPECT_EQ(everything.find("secret"), std::string::npos) << "no password in the history";
    EXPECT_TRUE(dialogs.errors().empty());
}

TEST(UserRoles, OnlyTheExactTextAdminIsAnAdministrator) {
    // The role check is exact text: "admin" in lower case is not an administrator.
    EXPECT_TRUE(isAdminRole("Admin"));
    EXPECT_FALSE(isAdminRole("admin"));
    EXPECT_FALSE(isAdminRole("Tester"));
}

} // namespace
} // namespace vamo::users
