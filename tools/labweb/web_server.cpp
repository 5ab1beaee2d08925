/*
 * Serves the lab page over HTTP. The constructor checks the lab database through one pooled
 * connection, sets the server's threads and timeouts, and registers every route. A pre-routing
 * hook turns away any request without a session, except the log-on page and its style sheet. It
 * redirects HTML GETs to /login and answers the rest with 401 in the form their path asks for.
 * Data routes run through serveWith, which leases a pooled connection, runs the route's work, and
 * turns thrown errors into 400, 503 or 500 answers in the route's form. Sessions are kept in the
 * session store, keyed by the token in the labweb_session cookie.
 */
#include "tools/labweb/web_server.h"

#include "lab/lab_schema.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "tools/labweb/data_exports.h"
#include "tools/labweb/html_pages.h"
#include "tools/labweb/listing_request.h"
#include "tools/labweb/text_formats.h"
#include "tools/labweb/web_assets.h"
#include "tools/labweb/web_queries.h"

#include <chrono>
#include <httplib.h>
#include <iostream>

namespace vamo::labweb {
namespace {

// sessionToken matches this name exactly, so a cookie named labweb_sessionX is passed over.
constexpr std::string_view sessionCookie = "labweb_session";
// Size of the server's task queue; each kept-alive connection holds one of these threads while it
// is open.
constexpr std::size_t serverThreads = 16;
constexpr const char* htmlType = "text/html; charset=utf-8";
constexpr const char* jsonType = "application/json; charset=utf-8";
constexpr const char* csvType = "text/csv; charset=utf-8";
constexpr const char* textType = "text/plain; charset=utf-8";

// What a route answers with, and so how it reports a problem.
enum class Form { Html, Json, Csv, Fragment };

// These headers go on every answer built here: pages may load scripts, styles and images and fetch
// only from this server, they are never framed, and nothing is cached. The two asset routes set
// their own headers instead.
void setCommonHeaders(httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                        "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
}

std::string errorJson(const std::string& reason) {
    JsonWriter json;
    json.beginObject().key("error").value(reason).endObject();
    return json.text();
}

// An HTML route gets a whole page, a JSON route gets an object with the key error, and CSV and the
// rows fragment get the bare reason on one line. A download or a script therefore never receives a
// page. Only the HTML page uses the title.
void answerProblem(httplib::Response& response, Form form, int status, const std::string& title,
                   const std::string& reason, const std::string& user) {
    response.status = status;
    switch (form) {
    case Form::Html:
        response.set_content(problemPage(title, reason, user), htmlType);
        break;
    case Form::Json:
        response.set_content(errorJson(reason), jsonType);
        break;
    case Form::Csv:
    case Form::Fragment:
        response.set_content(reason + "\n", textType);
        break;
    }
}

// The token of the session cookie, "" when the request has none.
std::string sessionToken(const httplib::Request& request) {
    // A request without a Cookie header gives an empty string, so the loop does not run and the
    // result is "".
    const std::string header = request.get_header_value("Cookie");
    std::string_view rest = header;
    while (!rest.empty()) {
        // find gives npos once no ';' is left, so min takes the rest of the header as the last
        // cookie.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        std::string_view part = rest.substr(0, end);
        // This also skips the ';'. On the last part, end equals the size, and min keeps
        // remove_prefix within bounds.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        // The name must be followed by '='. For "a=1; labweb_session=abc" the token is "abc", and
        // "labweb_session=" yields "", which callers treat as no session. The first matching
        // cookie wins.
        if (part.size() > sessionCookie.size() && part.starts_with(sessionCookie)
            && part[sessionCookie.size()] == '=') {
            return std::string(part.substr(sessionCookie.size() + 1));
        }
    }
    return "";
}

std::string today() {
    // The local calendar day in year-month-day form, used to name the CSV downloads and to pick
    // the stations' day.
    return platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d");
}

void attachment(httplib::Response& response, const std::string& fileName) {
    // The callers build file names only from the date or a numeric group id.
    response.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
}

// The parameters of the request's query string, read by the same rules as every form (never with a
// value cut at a second '=').
QueryParameters queryParameters(const httplib::Request& request) {
    // The raw target is read so parseQueryString applies its own rules. A target without '?' gives
    // no parameters.
    const std::size_t question = request.target.find('?');
    return question == std::string::npos
               ? QueryParameters()
               : parseQueryString(std::string_view(request.target).substr(question + 1));
}

// The form a path asks for by its ending (.json, .csv); the rest of the path.
std::pair<Form, std::string> formOfPath(const std::string& path) {
    // The ending is stripped, so "/groups/12.json" gives Json and "/groups/12". Any other path is
    // Html and is kept whole.
    if (path.ends_with(".json")) {
        // 5 is the length of ".json"; the 4 below is the length of ".csv".
        return {Form::Json, path.substr(0, path.size() - 5)};
    }
    if (path.ends_with(".csv")) {
        return {Form::Csv, path.substr(0, path.size() - 4)};
    }
    return {Form::Html, path};
}

} // namespace

// settings_ is declared before pool_, so it has already been moved in when the pool reads the
// connection string and timeout. server_ is declared last and so is destroyed first, before the
// pool and sessions that its handlers capture through this.
WebServer::WebServer(WebSettings settings)
    : settings_(std::move(settings)),
      pool_(settings_.connectionString, settings_.statementTimeoutMs),
      sessions_(std::chrono::hours(8), std::chrono::hours(24), 10000),
      server_(std::make_unique<httplib::Server>()) {
    {
        // The lease is scoped so the checking connection goes back to the pool before routing. If
        // either check throws LabDatabaseError, no server is built.
        auto lease = pool_.take();
        lab::checkLabSchema(*lease);
        checkUserTable(*lease);
    }
    // A connection holds a thread of the pool while it is kept alive: an open page of the stations asks
    // every 3 s, so an idle connection is let go after 2 s, and the pool has room for a lab's viewers.
    server_->new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
    // Timeouts are in seconds: 10 to read a request and 30 to write an answer.
    server_->set_read_timeout(10);
    server_->set_write_timeout(30);
    server_->set_keep_alive_timeout(2);
    // Request bodies larger than 64 KiB are refused, and this also bounds the log-on form.
    server_->set_payload_max_length(64 * 1024);
    route();
}

WebServer::~WebServer() = default;

int WebServer::bind(const std::string& host, int port) {
    // Port 0 lets httplib choose a free port and return it.
    if (port == 0) {
        return server_->bind_to_any_port(host);
    }
    return server_->bind_to_port(host, port) ? port : -1;
}

bool WebServer::serve() {
    // Needs a successful bind first, and blocks the calling thread until stop().
    return server_->listen_after_bind();
}

void WebServer::stop() {
    server_->stop();
}

std::optional<std::string> WebServer::sessionUser(const httplib::Request& request) {
    const std::string token = sessionToken(request);
    // An empty token is never looked up, so "labweb_session=" counts as no session.
    return token.empty() ? std::nullopt : sessions_.user(token);
}

// Called once, from the constructor.
void WebServer::route() {
    using httplib::Request;
    using httplib::Response;
    using Handler = std::function<void(lab::PgConnection&, const std::string& user, Form form, Response&)>;

    // Runs a route's work with a connection of the pool; a problem becomes its answer in the route's form,
    // and the time the server spent goes into the Server-Timing header.
    const auto serveWith = [this](const Request& request, Response& response, Form form,
                                  const Handler& work) {
        // The clock starts before the lease is taken, so waiting for a free connection counts in
        // Server-Timing.
        const auto start = std::chrono::steady_clock::now();
        setCommonHeaders(response);
        // POST /login passes the pre-routing hook without a session, so the user there is "".
        const std::string user = sessionUser(request).value_or("");
        try {
            // If take throws, nothing was leased and the outer handlers answer directly.
            auto lease = pool_.take();
            try {
                work(*lease, user, form, response);
            } catch (const lab::LabDatabaseError&) {
                // After a database error the lease is marked discarded rather than handed back as
                // is, then the error is rethrown so the outer handler answers 503.
                lease.discard();
                throw;
            }
        } catch (const ParameterError& error) {
            // Bad parameters are the client's fault: 400 with the error's own message.
            answerProblem(response, form, 400, "请求有误", error.what(), user);
        } catch (const lab::LabDatabaseError& error) {
            std::cerr << "labweb: " << error.what() << std::endl;
            // The database's message goes only to the log; the client gets a fixed text.
            answerProblem(response, form, 503, "实验室数据库不可用",
                          "the lab database cannot answer now; try again", user);
        } catch (const std::exception& error) {
            std::cerr << "labweb: " << request.path << ": " << error.what() << std::endl;
            // For any other std::exception, the path and the cause go to the log and the client
            // gets 500 with a fixed text.
            answerProblem(response, form, 500, "内部错误", "the page failed; see the server's log", user);
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The header is set after the work, on every outcome, so it covers the whole handling.
        response.set_header("Server-Timing", "app;dur=" + platform::formatFixed(ms, 2));
    };

    // Nothing but the log-on page and its style sheet without a session.
    server_->set_pre_routing_handler([this](const Request& request, Response& response) {
        // Only these two paths go on without a session.
        if (request.path == "/login" || request.path == "/assets/labweb.css") {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (sessionUser(request)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        setCommonHeaders(response);
        // The rows fragment has no .json or .csv ending, so it is picked out by its path. GET
        // /records.csv without a session gets a plain-text 401, while GET /records is redirected.
        const Form form = request.path == "/stations/rows" ? Form::Fragment : formOfPath(request.path).first;
        // Only a GET for a page is redirected; POST /logout without a session gets a 401 page.
        if (form == Form::Html && request.method == "GET") {
            response.status = 303;
            response.set_header("Location", "/login");
            response.set_content("log on first\n", textType);
        } else {
            answerProblem(response, form, 401, "请先登录", "log on first (POST /login)", "");
        }
        // Handled stops routing, so no route runs for a request without a session.
        return httplib::Server::HandlerResponse::Handled;
    });

    // What no route serves.
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([this](const Request& request, Response& response) {
            // An answer that already has a body, such as a 401 from the hook, a problem from
            // serveWith or a route's 404, is kept. Only empty bodies, like httplib's own answer
            // for an unknown path, are filled in here.
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            setCommonHeaders(response);
            // The status httplib already set is kept.
            answerProblem(response, formOfPath(request.path).first, response.status, "找不到",
                          "no page " + request.path, sessionUser(request).value_or(""));
            return httplib::Server::HandlerResponse::Handled;
        }));

    // Served without a session and without the common headers, so a browser may cache it for an
    // hour.
    server_->Get("/assets/labweb.css", [](const Request&, Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "max-age=3600");
        response.set_content(std::string(styleSheet()), "text/css; charset=utf-8");
    });
    // The pre-routing hook lets only the style sheet through, so the script needs a session;
    // no-cache makes the browser revalidate it on each use.
    server_->Get("/assets/stations.js", [](const Request&, Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "no-cache");
        response.set_content(std::string(stationsScript()), "text/javascript; charset=utf-8");
    });

    server_->Get("/login", [this](const Request& request, Response& response) {
        setCommonHeaders(response);
        // A visitor who is already logged on is sent to the stations instead of the form.
        if (sessionUser(request)) {
            response.status = 303;
            response.set_header("Location", "/stations");
            return;
        }
        response.set_content(logOnPage("", ""), htmlType);
    });
    server_->Post("/login", [this, serveWith](const Request& request, Response& response) {
        serveWith(request, response, Form::Html,
                  [&](lab::PgConnection& connection, const std::string&, Form, Response& answer) {
                      // The form body is parsed by the same rules as query strings.
                      const auto fields = parseQueryString(request.body);
                      checkParameterTexts(fields);
                      for (const auto& [name, value] : fields) {
                          // An unknown field, or a repeated one such as name=a&name=b, refuses the
                          // whole form with 400 rather than picking one value.
                          if ((name != "name" && name != "password") || fields.count(name) > 1) {
                              throw ParameterError("the log-on takes the fields name and password once each");
                          }
                      }
                      // A missing field reads as empty, so a form with only a name checks an empty
                      // password.
                      const auto field = [&fields](const char* name) {
                          const auto found = fields.find(name);
                          return found == fields.end() ? std::string() : found->second;
                      };
                      const std::string name = field("name");
                      const auto user = logOn_.check(connection, name, field("password"));
                      if (!user) {
                          answer.status = 401;
                          // The typed name goes back into the form, and the message does not say
                          // whether the name or the password was wrong.
                          answer.set_content(logOnPage("用户名或密码不正确", name), htmlType);
                          return;
                      }
                      answer.status = 303;
                      // The session is opened only after the check succeeds. HttpOnly keeps the
                      // token from scripts, and SameSite=Lax keeps it off cross-site POSTs.
                      answer.set_header("Set-Cookie", std::string(sessionCookie) + "=" + sessions_.open(*user)
                                                          + "; Path=/; HttpOnly; SameSite=Lax");
                      answer.set_header("Location", "/stations");
                  });
    });
    server_->Post("/logout", [this](const Request& request, Response& response) {
        setCommonHeaders(response);
        // Without a valid session the hook has already answered 401, so this runs for logged-on
        // users.
        if (const std::string token = sessionToken(request); !token.empty()) {
            sessions_.close(token);
        }
        response.status = 303;
        response.set_header("Set-Cookie",
                            std::string(sessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
        response.set_header("Location", "/login");
    });
    server_->Get("/", [](const Request& request, Response& response) {
        setCommonHeaders(response);
        response.status = 303;
        response.set_header("Location", "/stations");
        (void)request;
    });

    // One handler serves four paths and picks its answer by the path.
    const auto stations = [this, serveWith](const Request& request, Response& response) {
        const bool rowsOnly = request.path == "/stations/rows";
        const Form form = rowsOnly ? Form::Fragment : formOfPath(request.path).first;
        serveWith(request, response, form,
                  [&](lab::PgConnection& connection, const std::string& user, Form, Response& answer) {
                      const auto parameters = queryParameters(request);
                      checkParameterTexts(parameters);
                      expectNoParameters(parameters);
                      // The date is read once, so the query, the JSON and the file name all agree
                      // even across midnight.
                      const std::string date = today();
                      const auto status = queryStationStatus(connection, date, settings_.onlineWithinSeconds);
                      if (rowsOnly) {
                          // The fragment is just the table rows, sent as HTML.
                          answer.set_content(stationRows(status), htmlType);
                      } else if (form == Form::Json) {
                          answer.set_content(stationsJson(status, date), jsonType);
                      } else if (form == Form::Csv) {
                          attachment(answer, "stations-" + date + ".csv");
                          answer.set_content(stationsCsv(status), csvType);
                      } else {
                          answer.set_content(stationsPage(status, date, user), htmlType);
                      }
                  });
    };
    for (const char* path : {"/stations", "/stations.json", "/stations.csv", "/stations/rows"}) {
        server_->Get(path, stations);
    }

    const auto records = [serveWith](const Request& request, Response& response) {
        const Form form = formOfPath(request.path).first;
        serveWith(request, response, form,
                  [&](lab::PgConnection& connection, const std::string& user, Form, Response& answer) {
                      const auto listing =
                          parseListingRequest(queryParameters(request),
                                              form == Form::Html ? ListingUse::Page : ListingUse::Export);
                      const auto page = queryListing(connection, listing);
                      if (form == Form::Json) {
                          answer.set_content(listingJson(listing, page), jsonType);
                      } else if (form == Form::Csv) {
                          attachment(answer, "records-" + today() + ".csv");
                          answer.set_content(listingCsv(listing, page), csvType);
                      } else {
                          answer.set_content(
                              recordsPage(listing, page, queryStationChoices(connection), user), htmlType);
                      }
                  });
    };
    for (const char* path : {"/records", "/records.json", "/records.csv"}) {
        server_->Get(path, records);
    }

    // The pattern takes any single segment, including "12.json" or an empty one; formOfPath strips
    // the ending, so rest is "/groups/12".
    server_->Get(R"(/groups/([^/]*))", [this, serveWith](const Request& request, Response& response) {
        const auto [form, rest] = formOfPath(request.path);
        serveWith(request, response, form,
                  [&](lab::PgConnection& connection, const std::string& user, Form, Response& answer) {
                      const auto parameters = queryParameters(request);
                      checkParameterTexts(parameters);
                      expectNoParameters(parameters);
                      const long long id =
                          parseGroupId(std::string_view(rest).substr(std::string_view("/groups/").size()));
                      const auto detail = queryGroup(connection, id, settings_.curveBuckets);
                      // An unknown group is answered 404 here in the requested form; the error
                      // handler sees the body and leaves it as is.
                      if (!detail) {
                          answerProblem(answer, form, 404, "找不到",
                                        "the lab database holds no group " + std::to_string(id), user);
                          return;
                      }
                      if (form == Form::Json) {
                          answer.set_content(groupJson(*detail), jsonType);
                      } else if (form == Form::Csv) {
                          attachment(answer, "group-" + std::to_string(id) + ".csv");
                          answer.set_content(groupCsv(*detail), csvType);
                      } else {
                          answer.set_content(groupPage(*detail, user), htmlType);
                      }
                  });
    });
}

} // namespace vamo::labweb
