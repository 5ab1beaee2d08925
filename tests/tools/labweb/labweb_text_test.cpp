// The lab page without a server: what it takes from a request, the texts it writes (HTML, CSV, JSON, SVG),
// the outline of a curve, the sessions and the passwords.

#include "lab/curve_outline.h"
#include "tools/labweb/curve_chart.h"
#include "tools/labweb/data_exports.h"
#include "tools/labweb/group_facts.h"
#include "tools/labweb/html_pages.h"
#include "tools/labweb/listing_request.h"
#include "tools/labweb/sessions.h"
#include "tools/labweb/text_formats.h"
#include "tools/labweb/web_options.h"
#include "tools/labweb/web_users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace vamo::labweb {
namespace {

// The 400 message of a listing request, "" when it is taken.
std::string refusal(const QueryParameters& parameters, ListingUse use = ListingUse::Page) {
    // Only ParameterError is caught, so any other exception from the parser escapes and fails the
    // test instead of being read as a refusal.
    try {
        parseListingRequest(parameters, use);
    } catch (const ParameterError& error) {
        return error.what();
    }
    // An accepted request gives the empty text, and no expected reason below is empty, so an
    // accepted request can never pass as the wanted refusal.
    return "";
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    // The search goes on after the end of each match, so matches are counted without overlap:
    // "aaaa" holds "aa" twice, not three times.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++found;
    }
    return found;
}

// The values sit at the edges of what a page takes: a leap day, a Chinese method name, a number
// made only of LIKE wildcards, quotes, slashes and a backslash, kept byte for byte, and the
// largest page size.
TEST(ListingRequestTest, AcceptedRequestsAreReadIntoTheirFilter) {
    const auto request = parseListingRequest({{"from", "2024-02-29"},
                                              {"to", "2024-03-31"},
                                              {"method", "普通混凝土抗压"},
                                              {"station", "12"},
                                              {"number", "%'/_\\"},
                                              {"size", "200"},
                                              {"after", "2024-03-01:77"}},
                                             ListingUse::Page);
    EXPECT_EQ(request.dateFrom, "2024-02-29");
    EXPECT_EQ(request.dateTo, "2024-03-31");
    EXPECT_EQ(request.method, "普通混凝土抗压");
    EXPECT_EQ(request.stationId, 12);
    EXPECT_EQ(request.number, "%'/_\\");
    EXPECT_EQ(request.pageSize, 200);
    // The cursor text splits at its colon into a date and a whole number, "2024-03-01:77" giving
    // date 2024-03-01 and 77.
    EXPECT_EQ(request.after, (ListingCursor{"2024-03-01", 77}));

    // Empty fields of the form are no filter; the defaults differ by use.
    const auto empty = parseListingRequest({{"from", ""}, {"method", ""}, {"number", ""}}, ListingUse::Page);
    // A field given but left empty reads the same as a field never sent, so a submitted blank form
    // equals the default request.
    EXPECT_EQ(empty, ListingRequest{});
    EXPECT_EQ(parseListingRequest({}, ListingUse::Export).pageSize, defaultExportSize);
    // "undated:5" stands for a cursor with an empty date, the reverse of cursorText below.
    EXPECT_EQ(parseListingRequest({{"before", "undated:5"}}, ListingUse::Page).before,
              (ListingCursor{"", 5}));
    // An export takes sizes far above the page limit of 200; 10000 is taken and 10001 is refused
    // further down.
    EXPECT_EQ(parseListingRequest({{"size", "10000"}}, ListingUse::Export).pageSize, 10000);
    // The number filter has no length check at 5000 bytes.
    EXPECT_EQ(parseListingRequest({{"number", std::string(5000, '9')}}, ListingUse::Page).number.size(),
              5000u);
}

TEST(ListingRequestTest, EveryBadParameterIsRefusedWithItsReason) {
    struct Case {
        QueryParameters parameters;
        std::string reason;
    };
    // Each reason is matched as a part of the message, so several cases check only its start.
    // 2023-02-29 fails because 2023 is no leap year. A station must be a positive whole number: a
    // query fragment and a 20-digit value are refused alike. "+5" and "5.0" are refused even
    // though they read as five.
    const std::vector<Case> cases{
        {{{"form", "2024-01-01"}}, "unknown parameter 'form'"},
        {{{"from", "2024-01-01"}, {"from", "2024-01-02"}}, "parameter from is given more than once"},
        {{{"from", "2024-13-01"}}, "from must be a date yyyy-mm-dd, not '2024-13-01'"},
        {{{"to", "2023-02-29"}}, "to must be a date yyyy-mm-dd, not '2023-02-29'"},
        {{{"from", "20240101"}}, "from must be a date yyyy-mm-dd"},
        {{{"from", "0000-01-01"}}, "from must be a date"},
        {{{"from", "2024-03-02"}, {"to", "2024-03-01"}}, "from (2024-03-02) is after to (2024-03-01)"},
        {{{"method", "木材抗压"}}, "method '木材抗压' is no test method of the stations"},
        {{{"station", "0"}}, "station must be a station's id"},
        {{{"station", "-3"}}, "station must be a station's id"},
        {{{"station", "1 or 1=1"}}, "station must be a station's id"},
        {{{"station", "99999999999999999999"}}, "station must be a station's id"},
        {{{"size", "0"}}, "size must be a whole number from 1 to 200, not '0'"},
        {{{"size", "201"}}, "size must be a whole number from 1 to 200"},
        {{{"size", "+5"}}, "size must be a whole number"},
        {{{"size", "5.0"}}, "size must be a whole number"},
        {{{"after", "2024-03-01"}}, "after must be a place in the listing"},
        {{{"after", "yesterday:5"}}, "after must be a place in the listing"},
        {{{"before", "2024-03-01:x"}}, "before must be a place in the listing"},
        {{{"after", "2024-03-01:5"}, {"before", "2024-03-01:9"}},
         "after and before cannot be given together"},
        {{{"number", "\xff"}}, "parameter 'number' must be UTF-8 text"},
        {{{"number", std::string("a\0b", 3)}}, "must be UTF-8 text without NUL characters"},
    };
    for (const auto& [parameters, reason] : cases) {
        // The streamed message after the assertion is only built when it fails, so the second call
        // to refusal runs only then.
        EXPECT_NE(refusal(parameters).find(reason), std::string::npos)
            << "refused with '" << refusal(parameters) << "', expected '" << reason << "'";
    }
    // The export limit shows up in the message instead of the page limit of 200.
    EXPECT_NE(refusal({{"size", "10001"}}, ListingUse::Export).find("from 1 to 10000"), std::string::npos);
    // A long refused value is shown shortened, never cut inside a character.
    const std::string message = refusal({{"method", std::string(30, 'x') + "组组组组组组组"}});
    // 30 'x' and seven 组 of three bytes each make the 51 bytes reported; the shown part stops
    // after three whole 组 (39 bytes) and adds an ellipsis instead of splitting a character.
    EXPECT_NE(message.find("'" + std::string(30, 'x') + "组组组…' (51 bytes)"), std::string::npos) << message;
}

TEST(ListingRequestTest, TheQueryOfARequestReadsBackAsTheSameRequest) {
    ListingRequest request;
    request.dateFrom = "2024-01-01";
    request.method = "钢珠抗压";
    request.stationId = 3;
    request.number = "a&b=c %";
    request.pageSize = 20;
    // Default fields (dateTo, after, before) are left out, and the rest come in a fixed order.
    // Every byte of the method is percent-encoded in upper-case hex. The &, = and % in the number
    // are encoded so they cannot split the query, and the space becomes %20, not '+'.
    const std::string query = listingQuery(request, ListingUse::Page);
    EXPECT_EQ(query,
              "from=2024-01-01&method=%E9%92%A2%E7%8F%A0%E6%8A%97%E5%8E%8B&station=3&number=a%26b%3Dc%20%25"
              "&size=20");
    // The default request writes no parameter at all, so its page link carries no query.
    EXPECT_EQ(listingQuery(ListingRequest{}, ListingUse::Page), "");
    EXPECT_EQ(cursorText({"2024-03-01", 77}), "2024-03-01:77");
    // cursorText writes the empty date as "undated", which parseListingRequest reads back as shown
    // above.
    EXPECT_EQ(cursorText({"", 5}), "undated:5");
}

TEST(ListingRequestTest, QueryStringsAreReadAsFormsAre) {
    // '+' and %20 both become a space; the empty piece between "&&" is skipped; "c" without '='
    // gets an empty value. The value is cut at the first '=' only, so "1=1" stays inside the
    // station value, to be refused later by the listing parser.
    EXPECT_EQ(
        parseQueryString("a=1&b=x+y%20z&&c&station=1%20or%201=1&number=%25%27%2F&e="),
        (QueryParameters{
            {"a", "1"}, {"b", "x y z"}, {"c", ""}, {"station", "1 or 1=1"}, {"number", "%'/"}, {"e", ""}}));
    // Keys are decoded as well as values, and lower-case hex is taken.
    EXPECT_EQ(parseQueryString("%E7%BB%84=%e5%8f%b7"), (QueryParameters{{"组", "号"}}));
    // Repeated names are all kept, which is what lets the listing parser refuse a parameter given
    // twice.
    EXPECT_EQ(parseQueryString("a=1&a=2").count("a"), 2u);
    EXPECT_TRUE(parseQueryString("").empty());
    // A '%' must be followed by exactly two hex digits, in keys as in values: a bare '%', one
    // digit and non-hex digits are all errors.
    for (const char* bad : {"a=%", "a=%4", "a=%G1", "%zz=1"}) {
        EXPECT_THROW(parseQueryString(bad), ParameterError) << bad;
    }
}

TEST(ListingRequestTest, GroupIdsAndPagesWithoutParameters) {
    EXPECT_EQ(parseGroupId("42"), 42);
    // Only plain positive decimal digits pass. 9007199254740992, which is 2^53, is refused, while
    // the JSON test below writes 9007199254740991 exactly.
    for (const char* bad : {"", "0", "-1", "abc", "4 2", "42.json", "9007199254740992"}) {
        EXPECT_THROW(parseGroupId(bad), ParameterError) << bad;
    }
    EXPECT_NO_THROW(expectNoParameters({}));
    // Pages that take no parameters refuse any parameter rather than ignoring it.
    EXPECT_THROW(expectNoParameters({{"x", "1"}}), ParameterError);
}

TEST(Utf8Test, WellFormedTextOnly) {
    // Each false case is a byte sequence that the UTF-8 standard does not allow; the empty text
    // counts as well formed, and so does a four-byte sequence.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", true},
        {"abc", true},
        {"组号", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xff", false},
        {"\xc0\xaf", false},
        {"\xe4\xb8", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\x80", false},
    };
    for (const auto& [text, wellFormed] : cases) {
        EXPECT_EQ(isUtf8(text), wellFormed) << text;
    }
}

TEST(TextFormatsTest, HtmlAndUrlEscaping) {
    // All five characters special in HTML are replaced, the apostrophe as &#39;, so values are
    // safe inside quoted attributes as well as text.
    EXPECT_EQ(htmlEscaped("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(htmlEscaped("组号 1"), "组号 1");
    // Non-ASCII text is left as it is by htmlEscaped but written as percent-encoded UTF-8 bytes by
    // urlEncoded; '/' is encoded, '~' is not.
    EXPECT_EQ(urlEncoded("a b&c/组~"), "a%20b%26c%2F%E7%BB%84~");
}

TEST(TextFormatsTest, CsvOpensInASpreadsheetAsTheRowsWere) {
    CsvWriter csv;
    csv.row({"组号", "a,b", "say \"hi\"", "two\nlines", ""});
    csv.row({"=SUM(A1)", "+1", "@x", "-1.5", "-x", "12"});
    // The text opens with the UTF-8 byte order mark and ends each row with CRLF. Every field is
    // quoted, even empty ones and numbers; inner quotes are doubled and the newline stays inside
    // its quotes. Fields starting with '=', '+', '@', or with '-' when they are not a number, get
    // a leading apostrophe so a spreadsheet shows them as text, while "-1.5" and "12" stay
    // numbers.
    EXPECT_EQ(csv.text(), "\xEF\xBB\xBF\"组号\",\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"\"\r\n"
                          "\"'=SUM(A1)\",\"'+1\",\"'@x\",\"-1.5\",\"'-x\",\"12\"\r\n");
}

TEST(TextFormatsTest, JsonIsEscapedAndNested) {
    JsonWriter json;
    json.beginObject()
        .key("text")
        .value("\"\\\n\t</script>&\x01组")
        .key("list")
        .beginArray()
        .value(1)
        .value(true)
        .number(2.5)
        .number(std::numeric_limits<double>::infinity())
        .null()
        .beginObject()
        .endObject()
        .endArray()
        .key("big")
        .value(9007199254740991LL)
        .endObject();
    EXPECT_EQ(json.text(), "{\"text\":\"\\\"\\\\\\n\\t\\u003c/script\\u003e\\u0026\\u0001组\","
                           "\"list\":[1,true,2.5,null,null,{}],\"big\":9007199254740991}");
}

TEST(CurveOutlineTest, StoredArraysBecomePointsWithoutTheirNulls) {
    const auto points = lab::curvePoints("{0,100,200,300,400}", "{0.5,NULL,2.25,x,1e2}");
    // Times are divided by 1000, so 100 becomes 0.2 s. A NULL or unreadable force drops the point
    // with its time, so the times 100 and 300 are gone, and 1e2 reads as 100.
    EXPECT_EQ(points, (std::vector<lab::CurvePoint>{{0, 0.5}, {0.2, 2.25}, {0.4, 100}}));
    EXPECT_TRUE(lab::curvePoints("{}", "{}").empty());
    // With no time array there are no points, whatever the forces.
    EXPECT_TRUE(lab::curvePoints("", "{1}").empty());
    // Arrays of different length pair up only as far as the shorter one goes, here one point.
    EXPECT_EQ(lab::curvePoints("{0,100,200}", "{1}").size(), 1u);
}

TEST(CurveOutlineTest, TheOutlineIsBoundedKeepsTheEndsAndThePeak) {
    std::vector<lab::CurvePoint> points;
    for (int i = 0; i < 50000; ++i) {
        // The force rises to 299.99, jumps once to 400.25 at point 30000, then swings between 50
        // and 56, so the peak is a single point that simple thinning would miss.
        const double force = i < 30000 ? i / 100.0 : (i == 30000 ? 400.25 : 50 + (i % 7));
        points.push_back({i / 1000.0, force});
    }
    const auto outline = lab::curveOutline(points, 450);
    // 902 = 2 × 450 + 2, room for two points in each of 450 parts plus the first and last point.
    EXPECT_LE(outline.size(), 2u * 450 + 2);
    EXPECT_GE(outline.size(), 450u);
    EXPECT_EQ(outline.front(), points.front());
    EXPECT_EQ(outline.back(), points.back());
    EXPECT_NE(std::find(outline.begin(), outline.end(), points[30000]), outline.end()) << "the peak is lost";
    EXPECT_TRUE(std::is_sorted(outline.begin(), outline.end(),
                               [](const auto& a, const auto& b) { return a.seconds < b.seconds; }));
    // Short curves stay as they are.
    const std::vector<lab::CurvePoint> shortCurve(points.begin(), points.begin() + 900);
    // 900 points, exactly 2 × 450, come back unchanged.
    EXPECT_EQ(lab::curveOutline(shortCurve, 450), shortCurve);
}

TEST(CurveChartTest, OnePathPerSpecimenWithACurveInItsOwnColour) {
    std::vector<ChartCurve> curves;
    for (int specimen = 1; specimen <= 3; ++specimen) {
        curves.push_back({specimen, {{0, 0}, {10, 100.0 * specimen}, {12, 5}}});
    }
    curves.push_back({4, {}});
    // Specimen 4 has no points and must get no path, while the other three get one each.
    const std::string svg = curveChartSvg(curves);
    EXPECT_EQ(count(svg, "<path class=\"curve\""), 3u);
    for (int specimen = 1; specimen <= 3; ++specimen) {
        EXPECT_EQ(count(svg, "data-specimen=\"" + std::to_string(specimen) + "\" stroke=\""
                                 + specimenColour(specimen) + "\""),
                  1u);
    }
    EXPECT_EQ(count(svg, "data-specimen=\"4\""), 0u);
    EXPECT_NE(svg.find("力 (kN)"), std::string::npos);
    EXPECT_NE(svg.find("时间 (s)"), std::string::npos);
    // The peak label is specimen 3's largest force, 100 × 3, with two decimals.
    EXPECT_NE(svg.find("第3块 300.00 kN"), std::string::npos);
    // With no curves the chart still comes out, showing a text instead of paths.
    EXPECT_NE(curveChartSvg({}).find("无曲线"), std::string::npos);
    EXPECT_NE(std::string(specimenColour(1)), specimenColour(2));
}

TEST(CurveChartTest, AxisTicksCoverTheLargestValueInRoundSteps) {
    // 40 fits in eight steps of 5; 41 no longer does, so the step grows to 10 and the axis ends at
    // 50, above the value.
    EXPECT_EQ(axisTicks(40), (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35, 40}));
    EXPECT_EQ(axisTicks(41), (std::vector<double>{0, 10, 20, 30, 40, 50}));
    // A largest value of 0 gets an axis up to 1 in steps of 0.2. The ticks are products of the
    // step, so 3 × 0.2 is 0.6000000000000001 in doubles, and the test compares exact values.
    EXPECT_EQ(axisTicks(0), (std::vector<double>{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
    EXPECT_EQ(axisTicks(883.5).back(), 1000);
    // A largest value that is itself on a step ends the axis there.
    EXPECT_EQ(axisTicks(2.5).back(), 2.5);
}

TEST(GroupFactsTest, ColumnsOfTheStationsBrowserPerMethod) {
    const auto headers = [](std::string_view method) {
        std::vector<std::string> names;
        for (const auto& column : listingColumns(method)) {
            names.emplace_back(column.header);
        }
        return names;
    };
    EXPECT_EQ(headers("普通混凝土抗压"), (std::vector<std::string>{"组号", "龄期", "试件品种", "本组个数",
                                                                   "有效力值", "有效强度", "试验日期"}));
    EXPECT_EQ(headers("普通混凝土弹性模量")[5], "弹性模量");
    EXPECT_EQ(headers("钢珠抗压")[1], "直径");
    // 通用试验: its blank grade column is left out, its 龄期 column (no key) stays empty.
    EXPECT_EQ(headers("通用试验"),
              (std::vector<std::string>{"组号", "龄期", "本组个数", "有效力值", "有效强度", "试验日期"}));
    // An empty method, meaning all methods, shows the 强度等级 column instead of 试件品种.
    EXPECT_EQ(headers(""), (std::vector<std::string>{"组号", "龄期", "强度等级", "本组个数", "有效力值",
                                                     "有效强度", "试验日期"}));

    const NamedTexts testSet{
        {"试件编号", "A-1"}, {"试件日期", "20240315"}, {"有效力值", "812.5"}, {"有效强度", "无效"}};
    // The group has no 试验日期 field, so the value comes from the stored field named second,
    // "20240315", written as a dashed date.
    EXPECT_EQ(columnValue(testSet, {"试验日期", "试件日期"}), "2024-03-15");
    // An empty stored field name gives an empty cell.
    EXPECT_EQ(columnValue(testSet, {"龄期", ""}), "");
    // The group counts as invalid because its 有效强度 is 无效.
    EXPECT_TRUE(isInvalidGroup(testSet));
    EXPECT_FALSE(isInvalidGroup({{"有效力值", "812.5"}, {"有效强度", "36.1"}}));
    // A date that is not a real day is shown as stored, not refused.
    EXPECT_EQ(shownDate("2024-13-01"), "2024-13-01");
    // A leading space before the star still marks a peak.
    EXPECT_TRUE(isMarkedPeak(" *31.50"));
    EXPECT_FALSE(isMarkedPeak("31.50"));
    EXPECT_EQ(storedNumber("*31.50"), 31.5);
    // The star is dropped before reading the number; a text that is no number gives no value.
    EXPECT_EQ(storedNumber("无效"), std::nullopt);
}

TEST(HtmlPagesTest, ValuesFromTheDatabaseAreEscapedEverywhere) {
    const std::string evil = "<script>alert('x')</script>";
    StationStatus station;
    station.id = 1;
    station.name = evil;
    station.unitName = evil;
    // The same script text goes into every text field a page shows, so one unescaped spot anywhere
    // fails the test.
    station.lastSpecimen = StationStatus::LastSpecimen{5, evil, evil, 2, evil, 0};
    GroupDetail group;
    group.group = {5, 1, evil, evil, evil, "", {{evil, evil}, {"有效力值", evil}}};
    group.specimens.push_back({1, {{evil, evil}}, evil, evil, {}, 0});
    ListingPage page;
    page.groups.push_back(group.group);
    for (const std::string& html :
         {stationsPage({station}, "2024-03-15", evil), recordsPage(ListingRequest{}, page, {{1, evil}}, evil),
          groupPage(group, evil), logOnPage(evil, evil), problemPage(evil, evil, evil)}) {
        EXPECT_EQ(html.find("<script>alert"), std::string::npos) << html;
        EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    }
    EXPECT_EQ(listingJson(ListingRequest{}, page).find("<script>"), std::string::npos);
}

TEST(DataExportsTest, ListingCsvAndJsonCarryTheColumnsOfTheMethodAndTheNextPage) {
    ListingRequest request;
    request.method = "普通混凝土抗压";
    request.pageSize = 1;
    ListingPage page;
    page.groups.push_back({7,
                           2,
                           "north",
                           "普通混凝土抗压",
                           "SNKY-1$28.mdb",
                           "2024-03-15",
                           {{"试件编号", "1"},
                            {"试件龄期", "28"},
                            {"强度等级", "C30"},
                            {"已试验块数", "3"},
                            {"有效力值", "无效"},
                            {"有效强度", "无效"},
                            {"试件日期", "20240315"}}});
    page.hasOlder = true;
    // The CSV puts station and method before the method's columns and adds 评定, 文件 and the group id
    // after them. 评定 reads 无效 because the group is invalid.
    EXPECT_EQ(
        listingCsv(request, page),
        "\xEF\xBB\xBF\"站点\",\"方法\",\"组号\",\"龄期\",\"试件品种\",\"本组个数\",\"有效力值\",\"有效强度\","
        "\"试验日期\",\"评定\",\"文件\",\"实验室编号\"\r\n"
        "\"north\",\"普通混凝土抗压\",\"1\",\"28\",\"C30\",\"3\",\"无效\",\"无效\",\"2024-03-15\",\"无效\","
        "\"SNKY-1$28.mdb\",\"7\"\r\n");
    const std::string json = listingJson(request, page);
    EXPECT_NE(json.find("\"invalid\":true"), std::string::npos) << json;
    EXPECT_NE(
        json.find(
            "\"next\":\"method=%E6%99%AE%E9%80%9A%E6%B7%B7%E5%87%9D%E5%9C%9F%E6%8A%97%E5%8E%8B\\u0026size=1"
            "\\u0026after=2024-03-15%3A7\""),
        std::string::npos)
        << json;
    page.hasOlder = false;
    // Without older groups there is no next page and next is null.
    EXPECT_NE(listingJson(request, page).find("\"next\":null"), std::string::npos);
}

TEST(SessionStoreTest, SessionsEndWhenIdleTooLongAfterTheLongestTimeOrOnLogOff) {
    using namespace std::chrono_literals;
    // Sessions end after 60 s unused or 300 s after opening, with at most 3 open at once.
    SessionStore sessions(60s, 300s, 3);
    // The clock starts well past its zero point so that subtracting the limits from it does not go
    // before that zero.
    const auto start = SessionStore::Clock::time_point{} + 1000h;
    const std::string token = sessions.open("质检员", start);
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
    EXPECT_NE(sessions.open("质检员", start), token);
    EXPECT_EQ(sessions.user(token, start + 50s), "质检员");
    // The use at 50 s counted as activity, so at 100 s the session has been idle for only 50 s.
    EXPECT_EQ(sessions.user(token, start + 100s), "质检员") << "used 50 s ago: still open";
    EXPECT_EQ(sessions.user("not a token", start + 100s), std::nullopt);
    EXPECT_EQ(sessions.user(token, start + 161s), std::nullopt) << "idle for 61 s";

    const std::string longLived = sessions.open("a", start);
    // A use every 50 s keeps the session from going idle, but it still ends 300 s after it was
    // opened.
    for (auto at = start + 50s; at < start + 300s; at += 50s) {
        EXPECT_EQ(sessions.user(longLived, at), "a");
    }
    EXPECT_EQ(sessions.user(longLived, start + 300s), std::nullopt) << "open for the longest time";

    const std::string closed = sessions.open("b", start);
    sessions.close(closed);
    EXPECT_EQ(sessions.user(closed, start), std::nullopt);
}

TEST(SessionStoreTest, AtTheLargestCountTheLeastRecentlyUsedSessionGoes) {
    using namespace std::chrono_literals;
    SessionStore sessions(60s, 300s, 3);
    const auto start = SessionStore::Clock::time_point{} + 1000h;
    const std::string first = sessions.open("1", start);
    const std::string second = sessions.open("2", start + 1s);
    const std::string third = sessions.open("3", start + 2s);
    // Using the first session makes the second the least recently used one before the fourth
    // opens.
    sessions.user(first, start + 3s);
    const std::string fourth = sessions.open("4", start + 4s);
    EXPECT_EQ(sessions.count(), 3u);
    EXPECT_EQ(sessions.user(second, start + 5s), std::nullopt);
    EXPECT_EQ(sessions.user(first, start + 5s), "1");
    EXPECT_EQ(sessions.user(third, start + 5s), "3");
    // Opening a fourth session drops only the second; the others are untouched.
    EXPECT_EQ(sessions.user(fourth, start + 5s), "4");
}

TEST(WebUsersTest, NamesAndPasswordsAreCheckedAndHashed) {
    for (const std::string& name : {std::string("质检员"), std::string("a"), std::string(64, 'x')}) {
        // 64 one-byte characters pass and 65 are refused; 质检员 takes 9 bytes, so the check does not
        // refuse it.
        EXPECT_NO_THROW(checkUserName(name)) << name;
    }
    for (const std::string& name :
         {std::string(), std::string(65, 'x'), std::string(" a"), std::string("a\tb")}) {
        EXPECT_THROW(checkUserName(name), UserError) << name;
    }
    // A five-character password is refused before any hashing.
    EXPECT_THROW(hashPassword("short"), UserError);
    const std::string hash = hashPassword("correct horse");
    // The hash is a text in the standard Argon2id form, which holds its own salt and settings, so
    // passwordMatches needs only the hash and the password.
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_NE(hashPassword("correct horse"), hash) << "every hash has its own salt";
    EXPECT_TRUE(passwordMatches(hash, "correct horse"));
    EXPECT_FALSE(passwordMatches(hash, "correct horsf"));
    EXPECT_FALSE(passwordMatches(hash, ""));
}

TEST(WebOptionsTest, ListenAddressesAndOptions) {
    EXPECT_EQ(parseListenAddress("127.0.0.1:8080"), (std::pair<std::string, int>{"127.0.0.1", 8080}));
    // An IPv6 host is written in brackets, which are removed, and port 0 is taken.
    EXPECT_EQ(parseListenAddress("[::1]:0"), (std::pair<std::string, int>{"::1", 0}));
    EXPECT_EQ(parseListenAddress("0.0.0.0:443").second, 443);
    // The port must be written, be a whole number from 0 to 65535 with nothing after it, and
    // follow a host; an opened bracket must be closed.
    for (const char* bad : {"8080", ":8080", "host:", "host:65536", "host:-1", "host:80x", "[::1:80"}) {
        EXPECT_THROW(parseListenAddress(bad), UsageError) << bad;
    }
    const auto options =
        parseWebOptions({"--listen", "[::1]:9000", "--db", "dbname=lab", "--online-within", "60"});
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 9000);
    EXPECT_EQ(options.database, "dbname=lab");
    EXPECT_EQ(options.onlineWithinSeconds, 60);
    EXPECT_EQ(parseWebOptions({}).host, "127.0.0.1") << "only this machine by default";
    for (const std::vector<std::string_view>& bad : {std::vector<std::string_view>{"--listen"},
                                                     {"--online-within", "0"},
                                                     {"--add-user", "a", "--remove-user", "b"},
                                                     {"--db", "x", "--station", "/s"},
                                                     {"--port", "80"}}) {
        EXPECT_THROW(parseWebOptions(bad), UsageError);
    }
}

} // namespace
} // namespace vamo::labweb
