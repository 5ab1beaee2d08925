// labweb: the lab's web page over the lab database (stations, records, groups), and its users.
#include "lab/lab_roles.h"
#include "lab/pg.h"
#include "tools/labweb/web_options.h"
#include "tools/labweb/web_server.h"
#include "tools/labweb/web_users.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Shared between serve and the signal thread: it is set only while serve() runs, so a stop signal
// either stops that server or ends the process.
std::atomic<vamo::labweb::WebServer*> runningServer{nullptr};

void complain(const std::string& text) {
    std::cerr << "labweb: " << text << std::endl;
}

// A line from the terminal without echo, or from standard input when it is no terminal.
std::string readSecretLine(const std::string& prompt) {
    // Echo is turned off only for a terminal, and the saved settings are restored after the read
    // whether or not it gave a line.
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << std::endl;
    }
    if (!read) {
        throw vamo::labweb::UserError("no password given");
    }
    // Drops a carriage return left by a line that ends in CRLF, so it does not become part of the
    // password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// How the page's new role connects, for the administrator to pass on; the password is shown here only.
void printRoleConnection(const vamo::lab::PgConnection& administrator, const vamo::lab::IssuedRole& issued) {
    const std::string host = administrator.host();
    // An empty host or one starting with '/' (a socket directory in libpq's sense) cannot be
    // reached from another machine, so the placeholder LABSERVER is shown instead.
    const std::string setting =
        "host=" + (host.empty() || host.front() == '/' ? std::string("LABSERVER") : host)
        + " port=" + administrator.port() + " dbname=" + administrator.database() + " user=" + issued.role
        + " sslmode=verify-full sslrootcert=/etc/vamodesk/lab-ca.crt";
    std::cout << "On the machine that runs labweb, as the user that runs it:\n";
    // An issued role with no password connects by client certificate. Otherwise the password goes
    // into a line in the pgpass format, hostname:port:database:username:password, with wildcards
    // for host and port.
    if (issued.password.empty()) {
        std::cout << "  1. give that user the client certificate of CN=" << issued.role
                  << " signed by the lab's CA (~/.postgresql/postgresql.crt and postgresql.key, mode 0600)\n";
    } else {
        std::cout
            << "  1. put this line into a passfile of that user (mode 0600), ~/.pgpass or the file that\n"
               "     passfile=PATH names:\n"
            << "     *:*:" << administrator.database() << ":" << issued.role << ":" << issued.password
            << "\n";
    }
    std::cout << "  2. copy the lab's CA certificate to /etc/vamodesk/lab-ca.crt and start the page with:\n"
              << "     labweb --db \"" << setting << "\"\n";
    if (!issued.password.empty()) {
        std::cout << "The password is shown this once and stored nowhere but the server (as its verifier).\n";
    }
}

// Acts on one option: addRole, then removeUser, then addUser, in that order. main calls it only
// when at least one of them is set.
int administer(const vamo::labweb::WebOptions& options) {
    vamo::lab::PgConnection connection(vamo::labweb::webConnectionString(options));
    // Issuing a role comes before checkUserTable, so it does not depend on the users' table.
    if (options.addRole) {
        const auto issued = vamo::lab::addLabPage(connection, *options.addRole, options.certificate);
        std::cout << "labweb: the role " << issued.role << " may read every station's records and the page's "
                  << "users in the " << connection.target() << " and write nothing" << std::endl;
        printRoleConnection(connection, issued);
        return 0;
    }
    vamo::labweb::checkUserTable(connection);
    if (options.removeUser) {
        if (!vamo::labweb::removeUser(connection, *options.removeUser)) {
            complain("there is no user '" + *options.removeUser + "'");
            return 1;
        }
        std::cout << "labweb: user '" << *options.removeUser << "' removed" << std::endl;
        return 0;
    }
    const std::string& name = *options.addUser;
    vamo::labweb::checkUserName(name);
    const std::string password = readSecretLine("password for " + name + ": ");
    // The password is asked for again only at a terminal. Piped input gives a single line.
    if (::isatty(STDIN_FILENO) != 0 && readSecretLine("the same again: ") != password) {
        complain("the two passwords differ; nothing changed");
        return 1;
    }
    const bool added = vamo::labweb::saveUser(connection, name, password);
    std::cout << "labweb: user '" << name << "' " << (added ? "added" : "has a new password") << std::endl;
    return 0;
}

int serve(const vamo::labweb::WebOptions& options) {
    vamo::labweb::WebSettings settings;
    settings.connectionString = vamo::labweb::webConnectionString(options);
    settings.onlineWithinSeconds = options.onlineWithinSeconds;
    vamo::labweb::WebServer server(settings);
    // bind returns the port it listens on, which is the port printed below, or a negative value
    // when it fails.
    const int port = server.bind(options.host, options.port);
    if (port < 0) {
        complain("cannot listen on " + options.host + ":" + std::to_string(options.port));
        return 1;
    }
    const std::string shownHost =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cout << "labweb: serving http://" << shownHost << ":" << port << "/" << std::endl;
    runningServer = &server;
    const bool served = server.serve();
    // Cleared after serve() returns, so a later signal ends the process instead of reaching a
    // destroyed server.
    runningServer = nullptr;
    return served ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Ignoring SIGPIPE keeps a write to a closed connection from killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGTERM and SIGINT end the server from a thread of their own: stop() is no signal handler's work.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask is set before the thread starts, so every thread, including this one, inherits it.
    // The signals then wait for sigwait instead of interrupting any thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread([stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (auto* server = runningServer.load(); server != nullptr) {
            server->stop();
        } else {
            // Without a running server the process ends at once with 128 plus the signal number,
            // the shell's usual code for death by that signal.
            std::_Exit(128 + signal);
        }
    }).detach();
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const auto options = vamo::labweb::parseWebOptions(arguments);
        if (options.help) {
            std::cout << vamo::labweb::webUsageText();
            return 0;
        }
        if (options.addUser || options.removeUser || options.addRole) {
            return administer(options);
        }
        return serve(options);
    } catch (const vamo::labweb::UsageError& error) {
        complain(error.what());
        return 2;
    } catch (const std::exception& error) {
        complain(error.what());
        return 1;
    }
}
