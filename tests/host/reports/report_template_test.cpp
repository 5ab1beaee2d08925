/*
 * Tests the report template parser on text built from validLines, a minimal template that passes
 * every check. Each test copies and edits those lines, joins them with newlines and parses them.
 * The valid case checks page geometry, fonts, bands, columns and components. The malformed cases
 * check that each error names the file and the 1-based line, or only the file for whole-template
 * checks. loadReportTemplate is also tried on a missing file, an empty file and every shipped
 * template, and the statement parser is tested on single lines and on a whole text.
 */
#include "host/methods/method_catalogue.h"
#include "host/reports/report_template.h"
#include "host/reports/report_template_statements.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

namespace vamo::reports {
namespace {

// A small template that carries every component the program looks for; line numbers matter below.
const std::vector<std::string> validLines = {
    "report Report_printall", // 1
    "page Page_printall size=A4 margins=15", // 2
    "font default family=\"Noto Sans CJK SC\" size=10", // 3
    "font big family=\"Noto Sans CJK SC\" size=16 bold", // 4
    "database Database_tab", // 5
    "dataview DriverDataView_tab database=Database_tab", // 6
    "database Database1", // 7
    "band top height=30", // 8
    "  text Text_bt x=0 y=0 w=180 h=10 font=big align=center", // 9
    "  text Text_jcyj x=0 y=10 w=180 h=6 align=center", // 10
    "  text Text_bh x=0 y=16 w=60 h=6", // 11
    "  text Text_rq x=60 y=16 w=60 h=6", // 12
    "  text Text_name x=120 y=16 w=60 h=6", // 13
    "  text Text_yxqd x=0 y=22 w=60 h=6 frame", // 14
    "databand specimens source=Database1 row-height=7 header-height=8 grid", // 15
    "  column field=Nu title=\"序号\" x=0 w=20", // 16
    "band curves1 height=62", // 17
    "  metafile MetaFile1 x=0 y=0 w=60 h=60", // 18
    "  metafile MetaFile2 x=60 y=0 w=60 h=60", // 19
    "  metafile MetaFile3 x=120 y=0 w=60 h=60", // 20
    "band curves2 height=62", // 21
    "  metafile MetaFile4 x=0 y=0 w=60 h=60", // 22
    "  metafile MetaFile5 x=60 y=0 w=60 h=60", // 23
    "  metafile MetaFile6 x=120 y=0 w=60 h=60", // 24
};

// Every line ends with a newline, including the last, so line k of the parsed text is always entry
// k-1 of the vector.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Returns the TemplateError message, or "(no error)" when parsing succeeds, so a missing error
// still fails the prefix comparison. Any other exception type propagates and fails the test.
std::string errorOf(const std::vector<std::string>& lines) {
    try {
        parseReportTemplate(joined(lines), "test.rav");
    } catch (const TemplateError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ReportTemplate, ReadsPageFontsBandsColumnsAndComponents) {
    auto lines = validLines;
    lines.insert(lines.begin(), "# a comment line\r");
    // lines[1] is now the report line, and the comment after its statement must be ignored.
    lines[1] += "   # and a comment after a statement";
    lines.push_back("footer foot height=8");
    // Inside the quotes the template text holds an escaped quote, an escaped backslash and a #
    // that must not start a comment. The check below expects the value to end in one quote, #=,
    // and one backslash.
    lines.push_back("  label x=0 y=0 w=180 h=6 text=\"第 {page} 页 \\\"#=\\\\\" align=right");
    lines.push_back("  line x1=0 y1=1 x2=180 y2=1 width=0.5");
    const ReportTemplate t = parseReportTemplate(joined(lines), "test.rav");

    EXPECT_EQ(t.reportName, "Report_printall");
    EXPECT_EQ(t.pageName, "Page_printall");
    EXPECT_DOUBLE_EQ(t.page.width, 210);
    // A4 is 210 mm wide, and margins=15 applies to every side, which leaves 210 - 15 - 15 = 180.
    EXPECT_DOUBLE_EQ(t.page.contentWidth(), 180);
    ASSERT_EQ(t.fonts.size(), 2u);
    EXPECT_EQ(t.font("big").family, "Noto Sans CJK SC");
    EXPECT_TRUE(t.font("big").bold);
    // An empty font name resolves to the default font, whose size is 10.
    EXPECT_DOUBLE_EQ(t.font("").pointSize, 10);
    // Five bands appear in file order: top, specimens, curves1, curves2 and the appended footer.
    // That puts the databand at index 1 and the footer at index 4.
    ASSERT_EQ(t.bands.size(), 5u);
    EXPECT_EQ(t.bands[1].kind, BandKind::Data);
    EXPECT_TRUE(t.bands[1].grid);
    EXPECT_EQ(t.bands[1].columns.at(0).title, "序号");
    const TemplateBand& footer = t.bands[4];
    EXPECT_EQ(footer.kind, BandKind::Footer);
    EXPECT_EQ(footer.components.at(0).text, "第 {page} 页 \"#=\\");
    EXPECT_EQ(footer.components.at(0).align, TextAlign::Right);
    // The line component runs from x1=0 to x2=180, so its width is 180.
    EXPECT_DOUBLE_EQ(footer.components.at(1).w, 180);
    const TemplateComponent* yxqd = t.component("Text_yxqd");
    ASSERT_NE(yxqd, nullptr);
    EXPECT_TRUE(yxqd->frame);
    EXPECT_EQ(yxqd->line, 15);
    EXPECT_EQ(t.component("Text_bt")->align, TextAlign::Center);
}

TEST(ReportTemplate, LandscapePagesSwapTheSides) {
    auto lines = validLines;
    lines[1] = "page Page_printall size=A5 orientation=landscape margins=10,10,10,10";
    // 190 mm of content: the components of 180 mm still fit.
    const ReportTemplate t = parseReportTemplate(joined(lines), "a5.rav");
    // Landscape A5 comes out 210 by 148, with the portrait sides swapped.
    EXPECT_DOUBLE_EQ(t.page.width, 210);
    EXPECT_DOUBLE_EQ(t.page.height, 148);
    EXPECT_TRUE(t.page.landscape);
}

// Describes one edit of validLines and the message prefix that edit must produce.
struct Malformed {
    const char* what;
    int line; // the line replaced (1-based), 0 to append
    const char* text; // the new line, or "" to remove it
    const char* message;
};

TEST(ReportTemplate, MalformedTemplatesNameTheFileAndLine) {
    const Malformed cases[] = {
        {"unknown keyword", 0, "txt Text_x x=0 y=0 w=1 h=1", "test.rav:25: unknown keyword \"txt\""},
        {"unknown setting", 11, "  text Text_bh x=0 y=16 wdth=60 h=6",
         "test.rav:11: unknown setting \"wdth\" for text"},
        {"not a number", 11, "  text Text_bh x=1O y=16 w=60 h=6", "test.rav:11: \"1O\" is not a number (x)"},
        {"negative", 11, "  text Text_bh x=-1 y=16 w=60 h=6", "test.rav:11: x must not be negative"},
        {"nan", 11, "  text Text_bh x=nan y=16 w=60 h=6", "test.rav:11: \"nan\" is not a number (x)"},
        {"NaN with a sign", 11, "  text Text_bh x=0 y=16 w=-NaN h=6",
         "test.rav:11: \"-NaN\" is not a number (w)"},
        {"inf", 17, "band curves1 height=inf", "test.rav:17: \"inf\" is not a number (height)"},
        {"INFINITY", 3, "font default family=\"Noto Sans CJK SC\" size=INFINITY",
         "test.rav:3: \"INFINITY\" is not a number (size)"},
        {"-Inf", 18, "  metafile MetaFile1 x=0 y=-Inf w=60 h=60",
         "test.rav:18: \"-Inf\" is not a number (y)"},
        {"+inf", 15, "databand specimens source=Database1 row-height=+inf",
         "test.rav:15: \"+inf\" is not a number (row-height)"},
        {"nan margin", 2, "page Page_printall size=A4 margins=15,nan,15,15",
         "test.rav:2: \"nan\" is not a number (margins)"},
        {"beyond any size", 11, "  text Text_bh x=1e999 y=16 w=60 h=6",
         "test.rav:11: \"1e999\" is not a number (x)"},
        {"missing size", 11, "  text Text_bh x=0 y=16 h=6", "test.rav:11: text needs w=..."},
        {"open quote", 16, "  column field=Nu title=\"序号 x=0 w=20",
         "test.rav:16: a quoted text is not closed"},
        {"text before a band", 8, "text Text_zz x=0 y=0 w=1 h=1",
         "test.rav:8: text must follow a band or footer line"},
        {"column outside a databand", 0, "column field=Nu x=0 w=10",
         "test.rav:25: a column belongs to a databand"},
        {"past the margin", 11, "  text Text_bh x=170 y=16 w=20 h=6",
         "test.rav:11: text reaches past the right margin (190 > 180 mm)"},
        {"below the band", 11, "  text Text_bh x=0 y=25 w=60 h=6",
         "test.rav:11: text reaches below its band top (31 > 30 mm)"},
        {"unknown font", 11, "  text Text_bh x=0 y=16 w=60 h=6 font=huge",
         "test.rav:11: the font \"huge\" is not declared above"},
        {"name used twice", 11, "  text Text_bt x=0 y=16 w=60 h=6",
         "test.rav:11: the name \"Text_bt\" is used twice"},
        {"bad source", 15, "databand specimens source=print_all row-height=7",
         "test.rav:15: source is DriverDataView_tab (the heading rows) or Database1 (the specimen rows)"},
        {"unknown field", 16, "  column field=Nu2 x=0 w=20",
         "test.rav:16: the source Database1 has no field \"Nu2\""},
        {"bad alignment", 11, "  text Text_bh x=0 y=16 w=60 h=6 align=middle",
         "test.rav:11: align is left, center or right, not \"middle\""},
        {"band taller than a page", 17, "band curves1 height=400", "test.rav:17: the band curves1 is taller"},
        {"tiny metafile", 18, "  metafile MetaFile1 x=0 y=0 w=20 h=20",
         "test.rav:18: a metafile needs at least"},
        {"no Text_yxqd", 14, "", "test.rav: no text component Text_yxqd"},
        {"no MetaFile6", 24, "", "test.rav: no metafile component MetaFile6"},
        {"no heading view", 6, "", "test.rav: no data view DriverDataView_tab on Database_tab"},
        {"wrong report", 1, "report Report1",
         "test.rav: the report is named \"Report1\", not Report_printall"},
        {"wrong page", 2, "page Page1", "test.rav: the page must be named Page_printall"},
        {"unknown paper", 2, "page Page_printall size=A3", "test.rav:2: size is A4, A5, B5 or Letter"},
    };
    for (const auto& c : cases) {
        auto lines = validLines;
        // Each case starts from a fresh copy, so edits never accumulate. Removal cases expect
        // file-level messages, so the shift of later line numbers does not affect them.
        if (c.line == 0) {
            lines.push_back(c.text);
        } else if (std::string(c.text).empty()) {
            lines.erase(lines.begin() + (c.line - 1));
        } else {
            lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        }
        const std::string message = errorOf(lines);
        // rfind(prefix, 0) can only match at position 0, so this tests that the message starts
        // with the expected text. Longer messages, such as the band-height and metafile-size ones,
        // may carry more detail after the prefix.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    }
}

TEST(ReportTemplate, AMissingOrEmptyFileIsReportedByName) {
    // A fresh TempStation has no print/hntky.rav, so the first load fails as missing. After an
    // empty file is written, the load fails for lacking the report line instead. The FAIL() after
    // each load catches a load that returns normally.
    vamo::testing::TempStation station;
    try {
        loadReportTemplate(station / "print/hntky.rav", "print/hntky.rav");
        FAIL() << "no error";
    } catch (const TemplateError& error) {
        EXPECT_STREQ(error.what(), "print/hntky.rav: the report template is missing");
    }
    station.write("print/hntky.rav", "");
    try {
        loadReportTemplate(station / "print/hntky.rav", "print/hntky.rav");
        FAIL() << "no error";
    } catch (const TemplateError& error) {
        EXPECT_STREQ(error.what(), "print/hntky.rav: no report line (report Report_printall)");
    }
}

TEST(ReportTemplate, EveryShippedTemplateParses) {
    const char* built = std::getenv("VAMO_STATION_DIR");
    ASSERT_NE(built, nullptr);
    // Every menu method names its template relative to the station directory. Each template must
    // load without throwing and use Noto Sans CJK SC as its default font, and the streamed
    // template name labels any failure.
    for (const methods::TestMethod& method : methods::menuMethods()) {
        const auto path = std::filesystem::path(built) / std::string(method.reportTemplate);
        EXPECT_NO_THROW({
            const ReportTemplate t = loadReportTemplate(path, method.reportTemplate);
            EXPECT_EQ(t.font("").family, "Noto Sans CJK SC") << method.recordName;
        }) << method.reportTemplate;
    }
}

} // namespace
} // namespace vamo::reports

namespace vamo::reports {
namespace {

// A statement as text, for comparing: keyword|words|key=value or key! (a switch).
std::string described(const std::optional<TemplateStatement>& statement) {
    // A missing statement prints "(none)", which is what blank and comment lines produce.
    if (!statement) {
        return "(none)";
    }
    std::string text = statement->keyword;
    // All words are printed before any setting, so bare tokens such as frame and bold appear ahead
    // of the key=value settings wherever they stood in the line.
    for (const auto& word : statement->words) {
        text += "|" + word;
    }
    for (const auto& setting : statement->settings) {
        text += "|" + setting.key + (setting.flag ? "!" : "=" + setting.value);
    }
    return text;
}

TEST(TemplateStatement, OneLineIsOneStatement) {
    struct Case {
        const char* line;
        const char* expected; // or the error after "t.rav:7: "
    };
    // Quoted values keep = and # literally, an escaped quote and an escaped backslash become a
    // plain quote and a plain backslash, and an empty quoted value gives an empty value. A line
    // that starts with a setting, or a setting with no name before =, is rejected.
    const std::vector<Case> cases{
        {"", "(none)"},
        {"   \t ", "(none)"},
        {"# a comment", "(none)"},
        {"  band top height=30  # trailing comment", "band|top|height=30"},
        {"text Text_bt x=0 y=1.5 frame", "text|Text_bt|frame|x=0|y=1.5"},
        {"font big family=\"Noto Sans CJK SC\" size=16 bold",
         "font|big|bold|family=Noto Sans CJK SC|size=16"},
        {"label text=\"a=b \\\"c\\\" \\\\ d\"", "label|text=a=b \"c\" \\ d"},
        {"label text=\"\"", "label|text="},
        {"label text=\"#not a comment\"", "label|text=#not a comment"},
        {"label text=\"open", "error: a quoted text is not closed with \""},
        {"x=1 band", "error: a line begins with a keyword, not a setting"},
        {"band =30", "error: a setting without a name before \"=\""},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            got = described(templateStatementOf(c.line, 7, "t.rav"));
        } catch (const TemplateError& error) {
            const std::string message = error.what();
            // The prefix "t.rav:7: " is 9 characters long, and stripping it leaves only the
            // message. An error without that prefix is kept whole, so the comparison fails
            // visibly.
            got = message.rfind("t.rav:7: ", 0) == 0 ? "error: " + message.substr(9) : message;
        }
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST(TemplateStatement, ATextIsSplitIntoNumberedLines) {
    const auto statements =
        templateStatementsOf("\xEF\xBB\xBFreport R\r\n\r\n# note\r\npage P size=A4", "t.rav");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].keyword, "report") << "the byte-order mark is not part of the keyword";
    EXPECT_EQ(statements[0].line, 1);
    EXPECT_EQ(described(statements[1]), "page|P|size=A4");
    EXPECT_EQ(statements[1].line, 4);
}

} // namespace
} // namespace vamo::reports
