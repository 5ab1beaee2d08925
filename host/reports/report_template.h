#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::reports {

// A report template that is missing or cannot be read; the message names the file and, where there is
// one, the line ("print/hntky.rav:12: ...").
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TextAlign { Left, Center, Right };

struct TemplateFont {
    std::string id;
    std::string family;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
};

enum class ComponentKind {
    Text, // a named text the program fills (Text_bt, ...); may carry a text of its own
    Label, // a fixed text of the template
    Line,
    Box,
    MetaFile, // a specimen curve, shown only when curves are printed
};

// One component of a band, placed in millimetres from the band's top left corner. A line runs from
// (x, y) to (x + w, y + h).
struct TemplateComponent {
    ComponentKind kind = ComponentKind::Label;
    std::string name;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    std::string font; // a font id; empty means the default font
    TextAlign align = TextAlign::Left;
    std::string text;
    bool frame = false;
    double lineWidth = 0.3;
    int line = 0; // where the template declares it
};

// A data band's column: the field of each row drawn in a cell at x (from the left margin), w wide.
struct TemplateColumn {
    std::string field;
    std::string title;
    double x = 0;
    double w = 0;
    TextAlign align = TextAlign::Center;
};

enum class BandKind {
    Fixed, // placed once, in template order
    Data, // one row per record of its source, continued on the next page when the page is full
    Footer, // at the bottom of every page
};

struct TemplateBand {
    BandKind kind = BandKind::Fixed;
    std::string id;
    double height = 0; // fixed and footer bands
    std::string source; // data bands: the data view or database the rows come from
    double rowHeight = 0;
    double headerHeight = 0; // 0: no header row
    std::string font;
    std::string headerFont;
    bool grid = false;
    std::vector<TemplateColumn> columns;
    std::vector<TemplateComponent> components;
    int line = 0;
};

struct PageSetup {
    std::string size = "A4";
    double width = 210; // mm, after the orientation is applied
    double height = 297;
    bool landscape = false;
    double marginLeft = 15;
    double marginTop = 15;
    double marginRight = 15;
    double marginBottom = 15;

    double contentWidth() const { return width - marginLeft - marginRight; }
    double contentHeight() const { return height - marginTop - marginBottom; }
};

struct TemplateDataView {
    std::string name;
    std::string database;
};

struct ReportTemplate {
    std::string file; // the name used in messages
    std::string reportName;
    std::string pageName;
    PageSetup page;
    std::vector<TemplateFont> fonts;
    std::vector<std::string> databases;
    std::vector<TemplateDataView> dataViews;
    std::vector<TemplateBand> bands;

    // The font of that id; the font "default" for an empty id. A template without "default" gets
    // "Noto Sans CJK SC" at 10 points.
    const TemplateFont& font(std::string_view id) const;
    const TemplateComponent* component(std::string_view name) const;
    bool hasDatabase(std::string_view name) const;
    const TemplateDataView* dataView(std::string_view name) const;
};

// The font of that id among `fonts`; the font "default" for an empty id. Without it, "Noto Sans CJK SC" at
// 10 points.
const TemplateFont& findFont(const std::vector<TemplateFont>& fonts, std::string_view id);

// The names the program looks for in every report template.
inline constexpr std::string_view reportProjectName = "Report_printall";
inline constexpr std::string_view reportPageName = "Page_printall";
inline constexpr std::string_view headingDatabaseName = "Database_tab";
inline constexpr std::string_view headingViewName = "DriverDataView_tab";
inline constexpr std::string_view specimenDatabaseName = "Database1";
inline constexpr std::string_view defaultReportFamily = "Noto Sans CJK SC";

// The fields a data band may show, by source: the heading rows and the specimen rows.
const std::vector<std::string>& headingFields();
const std::vector<std::string>& specimenFields();

// Reads a template text. `file` names it in the messages. Throws TemplateError.
ReportTemplate parseReportTemplate(std::string_view text, std::string_view file);

// Reads the template file at `path`; `file` names it in the messages (for example "print/hntky.rav").
// Throws TemplateError when the file is missing, unreadable or malformed.
ReportTemplate loadReportTemplate(const std::filesystem::path& path, std::string_view file);

} // namespace vamo::reports
