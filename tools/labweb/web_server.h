#pragma once

#include "tools/labweb/connection_pool.h"
#include "tools/labweb/sessions.h"
#include "tools/labweb/web_users.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The lab page's HTTP server: its routes, the log-on and the sessions, over a pool of read-only
// connections to the lab database.
namespace vamo::labweb {

struct WebSettings {
    std::string connectionString;
    int onlineWithinSeconds = 30;
    // Points per curve on the chart: about twice this many, the peak kept.
    std::size_t curveBuckets = 450;
    int statementTimeoutMs = 20000;
};

class WebServer {
public:
    // Checks the lab database (its schema and the table of users). Throws LabDatabaseError.
    explicit WebServer(WebSettings settings);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds to `host`:`port` (port 0: any free one); returns the port, or -1 when it cannot bind.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when it could not.
    bool serve();
    void stop();

private:
    struct Handled;
    void route();
    std::optional<std::string> sessionUser(const httplib::Request& request);

    WebSettings settings_;
    ConnectionPool pool_;
    SessionStore sessions_;
    LogOnCheck logOn_;
    std::unique_ptr<httplib::Server> server_;
};

} // namespace vamo::labweb
