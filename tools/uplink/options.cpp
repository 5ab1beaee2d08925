/*
 * Turns the program's arguments into an Options value and holds the --help text. Arguments are
 * read left to right, and an option that takes a value consumes the next argument. A repeated
 * option overrides the earlier one. An unknown argument, a missing value or an interval out of
 * range throws UsageError, so the caller gets either a complete Options or none.
 */
#include "tools/uplink/options.h"

#include "platform/number_text.h"

namespace vamo::uplink {

namespace {

// This is the upper bound for --interval, and the lower bound 10 sits in the check below; both
// must match the error message and usageText.
constexpr int longestIntervalMs = 60000;

int interval(std::string_view text) {
    const auto value = platform::parseInteger(text);
    // An empty result rejects text that is not a number; for example, "5" and "60001" fail the
    // range, while "10" and "60000" pass.
    if (!value || *value < 10 || *value > longestIntervalMs) {
        throw UsageError("bad value for --interval: \"" + std::string(text)
                         + "\" (milliseconds from 10 to 60000 expected)");
    }
    return *value;
}

} // namespace

Options parseOptions(const std::vector<std::string_view>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        // This advances i past the value it returns, so the loop's ++i moves on to the next
        // option. When an option needing a value is the last argument, it throws rather than read
        // past the end.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string(option) + " needs a value");
            }
            return arguments[++i];
        };
        // This only sets the field and parsing goes on, so a later unknown option still throws;
        // main checks help before it uses any other field.
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--folder") {
            options.folder = std::filesystem::path(value());
        } else if (option == "--output") {
            options.output = std::filesystem::path(value());
        } else if (option == "--interval") {
            options.intervalMs = interval(value());
        } else if (option == "--once") {
            options.once = true;
        } else {
            throw UsageError("unknown option \"" + std::string(option) + "\"");
        }
    }
    return options;
}

std::string usageText() {
    // main prints this raw text as it is. The defaults it names (500 ms, uplink-sent.jsonl, the
    // exit statuses) must be kept in step with Options, main and interval.
    return R"(Usage: uplink [options]

A stand-in for the upload program of the testing station, for demonstrations and tests. It is not
the link to a supervision server: it passes the finished upload rows to a file instead.

The station starts the program uplink of its program folder (without arguments, with the station
folder in VAMODESK_STATION) when its setting 数据上传 is 1, and only when root or the station's own
account installed it there where nobody else can change it. While it runs, the stand-in
  - sets Link_Flag = 1 in section SC_Flag of pz_set.ini (the station then shows 上传网络状态:连接),
  - every interval takes the rows of table test_nu of sctemp.mdb (password "zup") that have
    end_flag "yes" and read_flag "no", appends each to the output file as one JSON object on a
    line, and sets their read_flag to "yes",
  - ends when End_Flag is "0" (the station has ended), on SIGTERM or SIGINT, or when its folder is
    gone; it takes the finished rows a last time and sets Link_Flag = 0 before it ends.
A second instance on the same folder ends at once. It never makes a write of the station fail: it
waits for the station's writes and holds the database only for a few milliseconds.

Each output line holds every column of the row by name, as text ("ID" as a number), the chart
image ACSData as Base64.

Options:
  --folder DIR     the upload folder with pz_set.ini and sctemp.mdb (default: shangchuan/ of the
                   station folder VAMODESK_STATION when that is set, else shangchuan/ beside
                   this program)
  --output FILE    the file the rows are appended to (default: DIR/uplink-sent.jsonl)
  --interval MS    milliseconds between two looks at the database, 10 to 60000 (default 500)
  --once           take the finished rows once and end; the flags are left alone
  --help           this text

Exit status: 0 when it ended normally, 1 on an error (the message on standard error), 2 for a bad
command line, 3 when another instance serves the folder.
)";
}

} // namespace vamo::uplink
