/*
 * Draws the load-time curve, the peak mark and the axes of a run in a Qt chart view. New curve
 * points go through a thinning filter. A single-shot timer then shows only the points added since
 * the last refresh, or replaces the whole series when the filter merged points. Axis changes wait
 * in pendingAxes_ until the same refresh. clearSeries resets the filter and the series together,
 * and marking, saving and rendering refresh first so they see every pending point.
 */
#include "host/app/load_chart.h"

#include "platform/ui/qt_text.h"

#include <QBuffer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <filesystem>
#include <stdexcept>

namespace vamo::host {

namespace {

// A cross-shaped marker for the peak series: Qt's scatter series draws its brush inside the marker.
QImage crossMarker(int size, const QColor& colour) {
    // The image starts transparent, so only the two red diagonals show inside the marker.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(0, 0, size - 1, size - 1);
    painter.drawLine(0, size - 1, size - 1, 0);
    return image;
}

void applyScale(QValueAxis* axis, const AxisScale& scale) {
    axis->setRange(scale.minimum, scale.maximum);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(scale.minimum);
    // A zero or negative increment leaves the axis's previous tick interval unchanged. The ticks
    // stay anchored at the minimum either way.
    if (scale.increment > 0) {
        axis->setTickInterval(scale.increment);
    }
}

} // namespace

LoadChart::LoadChart(QWidget* parent)
    : QChartView(parent),
      series1_(new QLineSeries),
      series2_(new QScatterSeries),
      series3_(new QLineSeries),
      timeAxis_(new QValueAxis),
      forceAxis_(new QValueAxis) {
    setObjectName("DBChart1");
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("载荷-时间曲线"));
    chart->legend()->hide();

    series1_->setObjectName("Series1");
    series1_->setPen(QPen(Qt::red, 1.5));
    series2_->setObjectName("Series2");
    // The same size is used for the marker and its image, so the cross fills the marker square.
    constexpr int markerSize = 12;
    series2_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    series2_->setMarkerSize(markerSize);
    series2_->setBrush(crossMarker(markerSize, Qt::red));
    series2_->setPen(Qt::NoPen);
    series2_->setPointLabelsVisible(true);
    series2_->setPointLabelsColor(Qt::red);
    series2_->setPointLabelsClipping(false);
    series3_->setObjectName("Series3");
    series3_->setPen(QPen(QColor(0, 255, 0), 1.5));

    timeAxis_->setTitleText(QStringLiteral("时间(S)"));
    timeAxis_->setLabelFormat("%.0f");
    forceAxis_->setTitleText(QStringLiteral("载荷(kN)"));
    forceAxis_->setLabelFormat("%g");

    chart->addSeries(series1_);
    chart->addSeries(series2_);
    chart->addSeries(series3_);
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(forceAxis_, Qt::AlignLeft);
    // Each series is attached to both axes, so all three share one scale.
    for (auto* series : std::initializer_list<QXYSeries*>{series1_, series2_, series3_}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(forceAxis_);
    }
    setChart(chart);
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &LoadChart::refresh);
    // Queues the default axes, and the refresh that follows applies them at once, so the chart
    // never shows unscaled axes.
    showAxes(ChartAxes{});
    refresh();
}

void LoadChart::scheduleRefresh() {
    // A running timer is not restarted. A steady stream of points is therefore shown every 400 ms
    // instead of being put off for as long as points keep coming.
    if (!refreshTimer_.isActive()) {
        refreshTimer_.start(refreshMilliseconds);
    }
}

void LoadChart::refresh() {
    // Stops the timer so that a direct call does not leave a second refresh queued.
    refreshTimer_.stop();
    if (pendingAxes_) {
        forceAxis_->setTitleText(platform::qt(pendingAxes_->forceTitle));
        applyScale(timeAxis_, pendingAxes_->time);
        applyScale(forceAxis_, pendingAxes_->force);
        pendingAxes_.reset();
    }
    const auto& shown = thinning_.shown();
    if (replaceCurve_) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(shown.size()));
        for (const auto& point : shown) {
            points.append(QPointF(point.x, point.y));
        }
        series1_->replace(points);
        replaceCurve_ = false;
    } else if (shownCount_ < shown.size()) {
        QList<QPointF> added;
        for (std::size_t i = shownCount_; i < shown.size(); ++i) {
            added.append(QPointF(shown[i].x, shown[i].y));
        }
        series1_->append(added);
    }
    // Always set to the full count, so the next refresh starts from here whether the series was
    // replaced or appended to.
    shownCount_ = shown.size();
}

void LoadChart::clearSeries() {
    thinning_.clear();
    shownCount_ = 0;
    replaceCurve_ = false;
    series1_->clear();
    series2_->clear();
    series3_->clear();
    // The peak mark's label is drawn outside its series' bounds (it is not clipped), so clearing the
    // series alone leaves it on the screen: the whole chart is drawn again.
    viewport()->update();
}

void LoadChart::addCurvePoint(double seconds, double force) {
    switch (thinning_.add({seconds, force})) {
    // The filter dropped the point, so no refresh is scheduled.
    case curves::CurveThinning::Change::None:
        return;
    case curves::CurveThinning::Change::Appended:
        break;
    case curves::CurveThinning::Change::Replaced:
        replaceCurve_ = true;
        break;
    }
    scheduleRefresh();
}

void LoadChart::addPeakMark(double seconds, double force, std::string_view label) {
    // Shows the pending curve first, so the mark is drawn over an up-to-date curve.
    refresh();
    // One mark per finished specimen (the series is cleared at each start), so the series' label format
    // carries the mark's text.
    series2_->setPointLabelsFormat(platform::qt(label));
    series2_->append(seconds, force);
}

void LoadChart::showAxes(const ChartAxes& axes) {
    pendingAxes_ = axes;
    scheduleRefresh();
}

void LoadChart::saveAs(const std::filesystem::path& path) {
    // The image must contain the points still waiting for the timer.
    refresh();
    const QPixmap picture = grab();
    if (!picture.save(platform::qtPath(path))) {
        throw std::runtime_error("cannot write the chart image " + path.string());
    }
}

ChartImages LoadChart::renderImages() {
    refresh();
    const QImage picture = grab().toImage();
    QByteArray bitmap;
    QBuffer bitmapBuffer(&bitmap);
    bitmapBuffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&bitmapBuffer, "BMP")) {
        throw std::runtime_error("cannot make the chart image chart_temp.bmp");
    }
    // The JPEG is made from the bitmap, as the upload program expects both to match.
    QImage fromBitmap;
    QByteArray jpeg;
    QBuffer jpegBuffer(&jpeg);
    jpegBuffer.open(QIODevice::WriteOnly);
    if (!fromBitmap.loadFromData(bitmap, "BMP") || !fromBitmap.save(&jpegBuffer, "JPG")) {
        throw std::runtime_error("cannot make the chart image chart_temp.jpg");
    }
    // Returns the BMP bytes first, then the JPEG bytes.
    return {bitmap.toStdString(), jpeg.toStdString()};
}

} // namespace vamo::host
