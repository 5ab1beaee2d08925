/*
 * Turns a laid-out ReportDocument into Qt drawing calls on a paged device, and writes it as a PDF.
 * paintReport opens one QPainter on the device and hands each page to PagePainter. PagePainter
 * converts the document's millimetre coordinates to device pixels and draws lines first, then
 * polyline paths, then texts, so texts lie on top of rules and curves. reportPageLayout gives the
 * zero-margin paper that both the preview and the PDF writer use. writeReportPdf draws into a side
 * file at 1200 dpi and then renames it into place.
 */
#include "host/reports/ui/report_painter.h"

#include "platform/ui/qt_text.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <stdexcept>

namespace vamo::reports {

namespace {

using platform::qt;

constexpr double minimumTextScale = 0.7; // a text too wide for its box shrinks to this, then is cut short

// Holds the painter, document and device of one paint run; the document is read for its fonts, and
// the device for its resolution and font metrics.
class PagePainter {
public:
    PagePainter(QPainter& painter, const ReportDocument& document, const QPaintDevice& device)
        : painter_(painter),
          document_(document),
          device_(device),
          pixelsPerMm_(device.logicalDpiX() / 25.4) {}

    void paint(const ReportPageDrawing& page) {
        for (const auto& line : page.lines) {
            painter_.setPen(pen(line.width, line.color));
            painter_.drawLine(QPointF(px(line.x1), px(line.y1)), QPointF(px(line.x2), px(line.y2)));
        }
        for (const auto& path : page.paths) {
            QPainterPath curve;
            // A path starts at its first point and joins each following point with a straight
            // segment; round joins keep sharp bends of a curve from ending in pointed corners.
            curve.moveTo(px(path.points.front().first), px(path.points.front().second));
            for (std::size_t i = 1; i < path.points.size(); ++i) {
                curve.lineTo(px(path.points[i].first), px(path.points[i].second));
            }
            QPen curvePen = pen(path.width, path.color);
            curvePen.setJoinStyle(Qt::RoundJoin);
            painter_.setPen(curvePen);
            // NoBrush keeps the open polyline from being filled between its first and last points.
            painter_.setBrush(Qt::NoBrush);
            painter_.drawPath(curve);
        }
        for (const auto& text : page.texts) {
            drawText(text);
        }
    }

private:
    // Worked example: a PDF writer at 1200 dpi gives 1200 / 25.4 ≈ 47.24 pixels per mm, so a 10 mm
    // offset lands at about 472 pixels.
    double px(double mm) const { return mm * pixelsPerMm_; }

    // Widths are clamped to at least one device pixel. At 1200 dpi, 0.01 mm is about 0.47 px and
    // becomes 1, so hairlines stay visible. Flat caps end a line exactly at its end points.
    QPen pen(double widthMm, std::uint32_t rgb) const {
        QPen result(QColor::fromRgb(static_cast<QRgb>(rgb)));
        result.setWidthF(std::max(1.0, px(widthMm)));
        result.setCapStyle(Qt::FlatCap);
        return result;
    }

    QFont fontOf(const DrawnText& text, double scale) const {
        const TemplateFont& spec = document_.font(text.font);
        QFont font(qt(spec.family));
        font.setPointSizeF(spec.pointSize * text.scale * scale);
        font.setBold(spec.bold);
        font.setItalic(spec.italic);
        // Shaping substitutes glyphs that have no character of their own (the digits after a letter in the
        // CJK fonts); a PDF then loses their text. Latin and Chinese print correctly without it.
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    void drawText(const DrawnText& text) {
        if (text.text.empty()) {
            return;
        }
        const QRectF box(px(text.rect.x), px(text.rect.y), px(text.rect.w), px(text.rect.h));
        QString shown = qt(text.text);
        QFont font = fontOf(text, 1);
        // The width is measured with the device's own metrics, because the device's resolution
        // decides how wide the text is drawn.
        double width = QFontMetricsF(font, &device_).horizontalAdvance(shown);
        if (width > box.width()) {
            // Shrinks by the ratio of box width to text width, but never below the minimum. A 50
            // mm text in a 40 mm box is drawn at 0.8. An 80 mm text would need 0.5, gets 0.7
            // instead, and is then cut with an ellipsis on the right.
            font = fontOf(text, std::max(minimumTextScale, box.width() / width));
            const QFontMetricsF metrics(font, &device_);
            shown = metrics.elidedText(shown, Qt::ElideRight, box.width());
        }
        const Qt::Alignment horizontal = text.align == TextAlign::Center  ? Qt::AlignHCenter
                                         : text.align == TextAlign::Right ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
        painter_.setFont(font);
        // Texts are drawn black whatever the document says; the document's colours apply only to
        // lines and paths.
        painter_.setPen(Qt::black);
        // Centred vertically in its box on one line; TextSingleLine draws any line breaks in the
        // text as spaces.
        painter_.drawText(box, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

    QPainter& painter_;
    const ReportDocument& document_;
    const QPaintDevice& device_;
    double pixelsPerMm_;
};

} // namespace

// When landscape, width and height are handed to QPageSize swapped and the layout's orientation is
// set to Landscape. FuzzyMatch lets Qt snap a size close to a standard paper onto that paper, and
// page.size is given as the size's name.
QPageLayout reportPageLayout(const PageSetup& page) {
    const QPageSize size(
        QSizeF(page.landscape ? page.height : page.width, page.landscape ? page.width : page.height),
        QPageSize::Millimeter, qt(page.size), QPageSize::FuzzyMatch);
    return QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintReport(const ReportDocument& document, QPagedPaintDevice& device) {
    QPainter painter;
    // A device that refuses the painter is turned into an exception, which writeReportPdf replaces
    // with its own error naming the file.
    if (!painter.begin(&device)) {
        throw std::runtime_error("the report cannot be drawn on its device");
    }
    painter.setRenderHint(QPainter::Antialiasing);
    PagePainter pages(painter, document, device);
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        // The device starts on its first page, so a new page is requested only between pages. An
        // empty document still opens and ends the painter but draws nothing.
        if (i > 0) {
            device.newPage();
        }
        pages.paint(document.pages[i]);
    }
    painter.end();
}

void writeReportPdf(const ReportDocument& document, const std::filesystem::path& file) {
    // Drawn into a file beside the target and renamed over it, so that a failure leaves no half a PDF.
    const auto part = std::filesystem::path(file.string() + ".part");
    // Removes the side file, ignoring any removal error, then throws. It is called both from the
    // catch block and after a failed rename.
    const auto fail = [&file, &part](const std::string& why) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write the PDF file " + file.string()
                                 + (why.empty() ? "" : ": " + why));
    };
    try {
        // The writer lives only inside the try block, so it is destroyed before the rename. Its
        // 1200 dpi is the resolution PagePainter uses to convert millimetres.
        QPdfWriter writer(platform::qtPath(part));
        writer.setCreator("vamodesk");
        writer.setResolution(1200);
        writer.setPageLayout(reportPageLayout(document.page));
        paintReport(document, writer);
    } catch (const std::exception&) {
        // The original exception's message is dropped; the new error names only the target file.
        fail("");
    }
    std::error_code error;
    // Reached only after a complete drawing; a rename error adds its system message to the error.
    std::filesystem::rename(part, file, error);
    if (error) {
        fail(error.message());
    }
}

} // namespace vamo::reports
