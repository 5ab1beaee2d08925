/*
 * Parses the line-based report template text into a ReportTemplate and checks it.
 * templateStatementsOf splits the text into statements, and TemplateReader applies them in order.
 * A statement may therefore only refer to fonts, databases and views declared above it, and column
 * and component lines attach to the most recent band. The nested Settings class checks each
 * statement's key=value settings against the keys its keyword allows before any value is read.
 * After the last statement, check() requires the fixed report and page names, both databases, the
 * heading view, six text components and six metafiles, and bands that fit on a page. Every error
 * throws TemplateError naming the file and, where known, the line.
 */
#include "host/reports/report_template.h"

#include "host/reports/report_template_statements.h"
#include "platform/file_io.h"
#include "platform/number_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace vamo::reports {

namespace {

// A column ending at 190.0004 on a content width of 190 still passes.
constexpr double tolerance = 0.001; // mm: rounding of values written with decimals

using Setting = TemplateSetting;
using Statement = TemplateStatement;

// Statements into a template, checked as they come and as a whole at the end.
class TemplateReader {
public:
    // text_ is a view on the caller's text, which must stay alive until read() returns;
    // parseReportTemplate meets this by reading at once.
    TemplateReader(std::string_view text, std::string_view file) : text_(text), file_(file) {}

    ReportTemplate read() {
        result_.file = file_;
        // Statements are taken by non-const reference because takeName and takeSwitches move their
        // words into the settings.
        for (auto& statement : templateStatementsOf(text_, file_)) {
            apply(statement);
        }
        check();
        return std::move(result_);
    }

private:
    // Messages read "file:line: what"; failFile omits the line for errors that concern the whole
    // template.
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw TemplateError(file_ + ":" + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void failFile(const std::string& what) const { throw TemplateError(file_ + ": " + what); }

    // The settings of one statement, each read at most once; unknown or repeated keys are errors.
    class Settings {
    public:
        // Every key is checked at construction, so an unknown or repeated key fails even if it is
        // never read. The message lists the allowed keys, and lists none when the keyword allows
        // none.
        Settings(const TemplateReader& reader, const Statement& statement,
                 const std::vector<std::string_view>& known)
            : reader_(reader),
              statement_(statement) {
            std::set<std::string> seen;
            for (const auto& setting : statement.settings) {
                if (std::find(known.begin(), known.end(), setting.key) == known.end()) {
                    std::string list;
                    for (auto key : known) {
                        list += (list.empty() ? "" : ", ") + std::string(key);
                    }
                    reader.fail(statement.line, "unknown setting \"" + setting.key + "\" for "
                                                    + statement.keyword
                                                    + (list.empty() ? "" : " (known: " + list + ")"));
                }
                if (!seen.insert(setting.key).second) {
                    reader.fail(statement.line, "\"" + setting.key + "\" is given twice");
                }
            }
        }

        const Setting* find(std::string_view key) const {
            for (const auto& setting : statement_.settings) {
                if (setting.key == key) {
                    return &setting;
                }
            }
            return nullptr;
        }
        std::optional<std::string> text(std::string_view key) const {
            const Setting* setting = find(key);
            if (setting == nullptr) {
                return std::nullopt;
            }
            // A bare switch word, which takeSwitches turned into a flag setting, fails where a
            // value is needed.
            if (setting->flag) {
                reader_.fail(statement_.line,
                             "\"" + setting->key + "\" needs a value (" + setting->key + "=...)");
            }
            return setting->value;
        }
        std::string requiredText(std::string_view key) const {
            auto value = text(key);
            // An empty value counts as missing.
            if (!value || value->empty()) {
                reader_.fail(statement_.line, statement_.keyword + " needs " + std::string(key) + "=...");
            }
            return *value;
        }
        // An absent key gives the fallback unless it is required; a present value must parse as a
        // non-negative number.
        double number(std::string_view key, double fallback, bool required = false) const {
            auto value = text(key);
            if (!value) {
                if (required) {
                    reader_.fail(statement_.line, statement_.keyword + " needs " + std::string(key) + "=...");
                }
                return fallback;
            }
            return reader_.parseNumber(statement_.line, key, *value);
        }
        // Required numbers have no fallback; the 0 passed on is never returned.
        double required(std::string_view key) const { return number(key, 0, true); }
        bool flag(std::string_view key) const {
            const Setting* setting = find(key);
            if (setting == nullptr) {
                return false;
            }
            // A bare switch or "yes" is true and "no" is false; any other value fails.
            if (setting->flag || setting->value == "yes") {
                return true;
            }
            if (setting->value == "no") {
                return false;
            }
            reader_.fail(statement_.line,
                         "\"" + setting->key + "\" is yes or no, not \"" + setting->value + "\"");
        }

    private:
        const TemplateReader& reader_;
        const Statement& statement_;
    };

    double parseNumber(int line, std::string_view key, const std::string& value) const {
        // Infinity and NaN are no sizes: they would pass every bounds check and draw nothing.
        const auto number = platform::parseFloatingPoint(value);
        if (!number) {
            fail(line, "\"" + value + "\" is not a number (" + std::string(key) + ")");
        }
        // Negative values are rejected for every key, so all sizes and coordinates are at least 0.
        if (*number < 0) {
            fail(line, std::string(key) + " must not be negative");
        }
        return *number;
    }

    // The name written after the keyword; the words after it are switches (bold, grid, frame).
    std::string takeName(Statement& statement, std::string_view what) const {
        // For "font Heading bold" the name is "Heading", and "bold" becomes a flag setting.
        if (statement.words.empty()) {
            fail(statement.line, statement.keyword + " needs " + std::string(what) + " after it");
        }
        std::string name = statement.words.front();
        statement.words.erase(statement.words.begin());
        takeSwitches(statement);
        return name;
    }
    void takeSwitches(Statement& statement) const {
        for (auto& word : statement.words) {
            // Each remaining word becomes a key with an empty value and the flag set; Settings
            // then rejects words that are not allowed keys.
            statement.settings.push_back({std::move(word), "", true});
        }
        statement.words.clear();
    }

    TextAlign align(const Settings& settings, const Statement& statement, TextAlign fallback) const {
        const auto value = settings.text("align");
        if (!value) {
            return fallback;
        }
        if (*value == "left") {
            return TextAlign::Left;
        }
        if (*value == "center") {
            return TextAlign::Center;
        }
        if (*value == "right") {
            return TextAlign::Right;
        }
        fail(statement.line, "align is left, center or right, not \"" + *value + "\"");
    }

    void apply(Statement& s) {
        const std::string k = s.keyword;
        if (k == "report") {
            if (!result_.reportName.empty()) {
                fail(s.line, "a second report line");
            }
            result_.reportName = takeName(s, "the report's name");
            // Built and discarded only to reject any settings, since the report line allows none.
            Settings(*this, s, {});
        } else if (k == "page") {
            pageLine(s);
        } else if (k == "font") {
            fontLine(s);
        } else if (k == "database") {
            const std::string name = takeName(s, "the database's name");
            Settings(*this, s, {});
            // Databases, data views and named components share one namespace; fonts and bands are
            // checked separately or not at all.
            claimName(s, name);
            result_.databases.push_back(name);
        } else if (k == "dataview") {
            const std::string name = takeName(s, "the data view's name");
            Settings settings(*this, s, {"database"});
            TemplateDataView view{name, settings.requiredText("database")};
            claimName(s, view.name);
            if (!result_.hasDatabase(view.database)) {
                fail(s.line, "the database \"" + view.database + "\" is not declared above");
            }
            result_.dataViews.push_back(std::move(view));
        } else if (k == "band" || k == "footer") {
            TemplateBand band;
            // Band and footer lines differ only in kind: the layouter places footers at the foot
            // of every page.
            band.kind = k == "band" ? BandKind::Fixed : BandKind::Footer;
            band.id = takeName(s, "the band's name");
            Settings settings(*this, s, {"height"});
            band.height = settings.required("height");
            // The line is kept so that check() can report band errors at their source.
            band.line = s.line;
            result_.bands.push_back(std::move(band));
        } else if (k == "databand") {
            databandLine(s);
        } else if (k == "column") {
            columnLine(s);
        } else if (k == "text" || k == "label" || k == "line" || k == "box" || k == "metafile") {
            componentLine(s);
        } else {
            fail(s.line, "unknown keyword \"" + k
                             + "\" (known: report, page, font, database, dataview, band, databand, footer, "
                               "column, text, label, line, box, metafile)");
        }
    }

    void claimName(const Statement& s, const std::string& name) {
        if (!names_.insert(name).second) {
            fail(s.line, "the name \"" + name + "\" is used twice");
        }
    }

    void pageLine(Statement& s) {
        if (pageSeen_) {
            fail(s.line, "a second page line");
        }
        pageSeen_ = true;
        result_.pageName = takeName(s, "the page's name");
        Settings settings(*this, s, {"size", "orientation", "margins"});
        PageSetup& page = result_.page;
        page.size = settings.text("size").value_or("A4");
        // Paper sizes in millimetres, width then height, portrait.
        static const std::map<std::string, std::pair<double, double>> sizes{
            {"A4", {210, 297}}, {"A5", {148, 210}}, {"B5", {176, 250}}, {"Letter", {215.9, 279.4}}};
        const auto size = sizes.find(page.size);
        if (size == sizes.end()) {
            fail(s.line, "size is A4, A5, B5 or Letter, not \"" + page.size + "\"");
        }
        const std::string orientation = settings.text("orientation").value_or("portrait");
        if (orientation != "portrait" && orientation != "landscape") {
            fail(s.line, "orientation is portrait or landscape, not \"" + orientation + "\"");
        }
        page.landscape = orientation == "landscape";
        // Landscape swaps width and height, so A4 landscape is 297 × 210.
        page.width = page.landscape ? size->second.second : size->second.first;
        page.height = page.landscape ? size->second.first : size->second.second;
        if (const auto margins = settings.text("margins")) {
            std::vector<double> values;
            std::size_t start = 0;
            // The loop runs once past the last comma, so "5,10,5,10" gives four pieces, and "8"
            // gives one piece that is copied to all four sides.
            while (start <= margins->size()) {
                const std::size_t comma = std::min(margins->find(',', start), margins->size());
                values.push_back(parseNumber(s.line, "margins", margins->substr(start, comma - start)));
                start = comma + 1;
            }
            if (values.size() == 1) {
                values.assign(4, values.front());
            }
            if (values.size() != 4) {
                fail(s.line, "margins is one number or four (left,top,right,bottom)");
            }
            page.marginLeft = values[0];
            page.marginTop = values[1];
            page.marginRight = values[2];
            page.marginBottom = values[3];
        }
        // At least 10 mm of content must remain in each direction.
        if (page.contentWidth() < 10 || page.contentHeight() < 10) {
            fail(s.line, "the margins leave no room on the page");
        }
    }

    void fontLine(Statement& s) {
        TemplateFont font;
        font.id = takeName(s, "the font's name");
        Settings settings(*this, s, {"family", "size", "bold", "italic"});
        font.family = settings.requiredText("family");
        font.pointSize = settings.required("size");
        if (font.pointSize < 1 || font.pointSize > 200) {
            fail(s.line, "a font size lies between 1 and 200 points");
        }
        font.bold = settings.flag("bold");
        font.italic = settings.flag("italic");
        // Font ids are checked among fonts only; they do not use the shared name set.
        for (const auto& other : result_.fonts) {
            if (other.id == font.id) {
                fail(s.line, "the font \"" + font.id + "\" is declared twice");
            }
        }
        result_.fonts.push_back(std::move(font));
    }

    void databandLine(Statement& s) {
        TemplateBand band;
        band.kind = BandKind::Data;
        band.id = takeName(s, "the band's name");
        Settings settings(*this, s, {"source", "row-height", "header-height", "font", "header-font", "grid"});
        band.source = settings.requiredText("source");
        // The source must be the heading view or the specimen database, and it must also be
        // declared above.
        if (band.source != headingViewName && band.source != specimenDatabaseName) {
            fail(s.line, "source is " + std::string(headingViewName) + " (the heading rows) or "
                             + std::string(specimenDatabaseName) + " (the specimen rows), not \""
                             + band.source + "\"");
        }
        if (!result_.hasDatabase(band.source) && result_.dataView(band.source) == nullptr) {
            fail(s.line, "the source \"" + band.source + "\" is not declared above");
        }
        band.rowHeight = settings.required("row-height");
        if (band.rowHeight < 1) {
            fail(s.line, "row-height is at least 1 mm");
        }
        // Without header-height the band prints no header row.
        band.headerHeight = settings.number("header-height", 0);
        band.font = fontReference(s, settings.text("font").value_or(""));
        // The header font defaults to the row font.
        band.headerFont = fontReference(s, settings.text("header-font").value_or(band.font));
        band.grid = settings.flag("grid");
        band.line = s.line;
        result_.bands.push_back(std::move(band));
    }

    void columnLine(Statement& s) {
        // A column has no name, so every word becomes a flag setting and is then checked like the
        // other settings.
        takeSwitches(s);
        Settings settings(*this, s, {"field", "title", "x", "w", "align"});
        // Setting errors are reported before this placement error, since Settings is constructed
        // first.
        if (result_.bands.empty() || result_.bands.back().kind != BandKind::Data) {
            fail(s.line, "a column belongs to a databand: write it after the databand line");
        }
        TemplateBand& band = result_.bands.back();
        TemplateColumn column;
        column.field = settings.requiredText("field");
        // The allowed fields depend on the band's source, and the layouter reads the same names.
        const auto& fields = band.source == headingViewName ? headingFields() : specimenFields();
        if (std::find(fields.begin(), fields.end(), column.field) == fields.end()) {
            std::string list;
            for (const auto& field : fields) {
                list += (list.empty() ? "" : ", ") + field;
            }
            fail(s.line, "the source " + band.source + " has no field \"" + column.field
                             + "\" (fields: " + list + ")");
        }
        column.title = settings.text("title").value_or("");
        column.x = settings.required("x");
        column.w = settings.required("w");
        column.align = align(settings, s, TextAlign::Center);
        // Column x is measured from the left margin, so only the right edge needs checking.
        if (column.x + column.w > result_.page.contentWidth() + tolerance) {
            fail(s.line, "the column reaches past the right margin (" + number(column.x + column.w) + " > "
                             + number(result_.page.contentWidth()) + " mm)");
        }
        band.columns.push_back(std::move(column));
    }

    void componentLine(Statement& s) {
        const std::string k = s.keyword;
        if (result_.bands.empty()) {
            fail(s.line, k + " must follow a band or footer line");
        }
        TemplateBand& band = result_.bands.back();
        // A databand holds only columns, so components go into band and footer lines only.
        if (band.kind == BandKind::Data) {
            fail(s.line, "a databand holds columns only; put " + k + " into a band");
        }
        TemplateComponent component;
        component.line = s.line;
        // A line is given by its end points and stored as a start with a signed width and height.
        // Example: x1 50 and x2 10 give x 50 and w -40, and inside() checks the right edge at 50.
        if (k == "line") {
            takeSwitches(s);
            Settings settings(*this, s, {"x1", "y1", "x2", "y2", "width"});
            component.kind = ComponentKind::Line;
            const double x1 = settings.required("x1");
            const double y1 = settings.required("y1");
            const double x2 = settings.required("x2");
            const double y2 = settings.required("y2");
            component.x = x1;
            component.y = y1;
            component.w = x2 - x1;
            component.h = y2 - y1;
            component.lineWidth = settings.number("width", 0.3);
            inside(s, band, std::max(x1, x2), std::max(y1, y2));
            band.components.push_back(std::move(component));
            return;
        }
        // Only text and metafile components have names, which must be unique; labels and boxes
        // take their words as switches.
        const bool named = k == "text" || k == "metafile";
        if (named) {
            component.name = takeName(s, "the component's name");
            claimName(s, component.name);
        } else {
            takeSwitches(s);
        }
        // Every component needs a position and size; each kind adds its own keys.
        std::vector<std::string_view> known{"x", "y", "w", "h"};
        if (k == "text" || k == "label") {
            known.insert(known.end(), {"font", "align", "text", "frame"});
        } else if (k == "metafile") {
            known.push_back("font");
        } else {
            known.push_back("width");
        }
        Settings settings(*this, s, known);
        component.kind = k == "text"    ? ComponentKind::Text
                         : k == "label" ? ComponentKind::Label
                         : k == "box"   ? ComponentKind::Box
                                        : ComponentKind::MetaFile;
        component.x = settings.required("x");
        component.y = settings.required("y");
        component.w = settings.required("w");
        component.h = settings.required("h");
        if (k == "text" || k == "label" || k == "metafile") {
            component.font = fontReference(s, settings.text("font").value_or(""));
        }
        if (k == "text" || k == "label") {
            component.align = align(settings, s, TextAlign::Left);
            // A label needs its text. For a text component the text is optional, since the report
            // content can replace it by name.
            component.text =
                k == "label" ? settings.requiredText("text") : settings.text("text").value_or("");
            component.frame = settings.flag("frame");
        }
        if (k == "box") {
            component.lineWidth = settings.number("width", 0.3);
        }
        // The chart's title, axis labels and plot need at least 30 × 25 mm.
        if (component.kind == ComponentKind::MetaFile && (component.w < 30 || component.h < 25)) {
            fail(s.line, "a metafile needs at least 30 x 25 mm for its curve and axes");
        }
        inside(s, band, component.x + component.w, component.y + component.h);
        band.components.push_back(std::move(component));
    }

    // Prints sizes for messages without trailing zeros: 190.000000 becomes "190" and 12.500000
    // becomes "12.5".
    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    }

    // Component positions are relative to the band, so the bottom edge is compared with the band's
    // height.
    void inside(const Statement& s, const TemplateBand& band, double right, double bottom) const {
        if (right > result_.page.contentWidth() + tolerance) {
            fail(s.line, s.keyword + " reaches past the right margin (" + number(right) + " > "
                             + number(result_.page.contentWidth()) + " mm)");
        }
        if (bottom > band.height + tolerance) {
            fail(s.line, s.keyword + " reaches below its band " + band.id + " (" + number(bottom) + " > "
                             + number(band.height) + " mm)");
        }
    }

    // An empty id means the default font, which findFont resolves; any other id must name a font
    // declared above.
    std::string fontReference(const Statement& s, const std::string& id) const {
        if (id.empty()) {
            return id;
        }
        for (const auto& font : result_.fonts) {
            if (font.id == id) {
                return id;
            }
        }
        fail(s.line, "the font \"" + id + "\" is not declared above");
    }

    void check() {
        // The report and page names must match fixed names, and the databases and heading view
        // must exist, whatever the rest declares.
        if (result_.reportName != reportProjectName) {
            failFile(result_.reportName.empty()
                         ? "no report line (report " + std::string(reportProjectName) + ")"
                         : "the report is named \"" + result_.reportName + "\", not "
                               + std::string(reportProjectName));
        }
        if (!pageSeen_ || result_.pageName != reportPageName) {
            failFile("the page must be named " + std::string(reportPageName) + " (page "
                     + std::string(reportPageName) + " ...)");
        }
        for (auto name : {headingDatabaseName, specimenDatabaseName}) {
            if (!result_.hasDatabase(name)) {
                failFile("no database " + std::string(name) + " (database " + std::string(name) + ")");
            }
        }
        const TemplateDataView* view = result_.dataView(headingViewName);
        if (view == nullptr || view->database != headingDatabaseName) {
            failFile("no data view " + std::string(headingViewName) + " on "
                     + std::string(headingDatabaseName) + " (dataview " + std::string(headingViewName)
                     + " database=" + std::string(headingDatabaseName) + ")");
        }
        // The report content fills these six text components by name.
        for (const char* name : {"Text_bt", "Text_jcyj", "Text_bh", "Text_rq", "Text_name", "Text_yxqd"}) {
            const TemplateComponent* component = result_.component(name);
            if (component == nullptr || component->kind != ComponentKind::Text) {
                failFile("no text component " + std::string(name));
            }
        }
        // MetaFile1 to MetaFile6 must all exist as metafiles; curves without content are hidden
        // while printing.
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "MetaFile" + std::to_string(i);
            const TemplateComponent* component = result_.component(name);
            if (component == nullptr || component->kind != ComponentKind::MetaFile) {
                failFile("no metafile component " + name);
            }
        }
        double footers = 0;
        for (const auto& band : result_.bands) {
            if (band.kind == BandKind::Footer) {
                footers += band.height;
            }
        }
        // The room on each page is the content height minus all footers, matching the layouter's
        // bottom_.
        const double room = result_.page.contentHeight() - footers;
        for (const auto& band : result_.bands) {
            // A databand needs room for its header and at least one row, and a fixed band needs
            // its height, so every band fits on a fresh page.
            const double needed =
                band.kind == BandKind::Data ? band.headerHeight + band.rowHeight : band.height;
            if (band.kind != BandKind::Footer && needed > room + tolerance) {
                fail(band.line,
                     "the band " + band.id + " is taller than the room on a page (" + number(room) + " mm)");
            }
            if (band.kind == BandKind::Data && band.columns.empty()) {
                fail(band.line, "the databand " + band.id + " has no columns");
            }
        }
    }

    std::string_view text_;
    std::string file_;
    ReportTemplate result_;
    bool pageSeen_ = false;
    std::set<std::string> names_;
};

} // namespace

const TemplateFont& findFont(const std::vector<TemplateFont>& fonts, std::string_view id) {
    // An empty id looks up "default". When no font matches, a static 10 pt font in
    // defaultReportFamily, neither bold nor italic, is returned; it lives for the whole program,
    // so the reference stays valid.
    const std::string_view wanted = id.empty() ? std::string_view("default") : id;
    for (const auto& candidate : fonts) {
        if (candidate.id == wanted) {
            return candidate;
        }
    }
    static const TemplateFont fallback{"default", std::string(defaultReportFamily), 10, false, false};
    return fallback;
}

const TemplateFont& ReportTemplate::font(std::string_view id) const {
    return findFont(fonts, id);
}

const TemplateComponent* ReportTemplate::component(std::string_view name) const {
    for (const auto& band : bands) {
        for (const auto& component : band.components) {
            // Unnamed components are skipped, so labels, boxes and lines never match; the first
            // match in band order wins.
            if (!component.name.empty() && component.name == name) {
                return &component;
            }
        }
    }
    return nullptr;
}

// A data view's name does not count as a database here.
bool ReportTemplate::hasDatabase(std::string_view name) const {
    return std::find(databases.begin(), databases.end(), name) != databases.end();
}

const TemplateDataView* ReportTemplate::dataView(std::string_view name) const {
    for (const auto& view : dataViews) {
        if (view.name == name) {
            return &view;
        }
    }
    return nullptr;
}

const std::vector<std::string>& headingFields() {
    static const std::vector<std::string> fields{"Name1", "Text1", "Name2", "Text2"};
    return fields;
}

const std::vector<std::string>& specimenFields() {
    static const std::vector<std::string> fields{"Nu", "sjgg", "qddj", "sjlq", "lz", "qd"};
    return fields;
}

ReportTemplate parseReportTemplate(std::string_view text, std::string_view file) {
    return TemplateReader(text, file).read();
}

ReportTemplate loadReportTemplate(const std::filesystem::path& path, std::string_view file) {
    std::optional<std::string> text;
    // Read errors become TemplateError with the file name, and a file that does not exist is
    // reported as missing.
    try {
        text = platform::readFileIfExists(path);
    } catch (const std::exception& error) {
        throw TemplateError(std::string(file) + ": the report template cannot be read: " + error.what());
    }
    if (!text) {
        throw TemplateError(std::string(file) + ": the report template is missing");
    }
    return parseReportTemplate(*text, file);
}

} // namespace vamo::reports
