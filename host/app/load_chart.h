#pragma once

#include "host/app/core/run_interfaces.h"
#include "host/curves/curve_thinning.h"

#include <QChartView>
#include <QTimer>

#include <filesystem>
#include <optional>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vamo::host {

// The load-time chart DBChart1: Series1 the curve (red line), Series2 the peak mark of the finished
// specimen (cross with its label), Series3 a lime line that is switched off and never filled.
//
// Qt Charts lays out every point of a series anew whenever a point or an axis changes, so the tick does
// not touch the chart: new points and axes are kept and shown together by a refresh a moment later
// (at most a few times a second), and before the chart is marked or saved.
class LoadChart : public QChartView, public RunChart {
    Q_OBJECT
public:
    explicit LoadChart(QWidget* parent = nullptr);

    void clearSeries() override;
    void addCurvePoint(double seconds, double force) override;
    void addPeakMark(double seconds, double force, std::string_view label) override;
    void showAxes(const ChartAxes& axes) override;
    ChartImages renderImages() override;

    // Writes the chart as an image; the format follows the file name (".bmp", ".jpg").
    void saveAs(const std::filesystem::path& path);
    // Shows the points and axes kept since the last refresh.
    void refresh();

    QLineSeries* spareSeries() const { return series3_; }
    QValueAxis* timeAxis() const { return timeAxis_; }
    QValueAxis* forceAxis() const { return forceAxis_; }

private:
    // The curve shows at most this many points, however long the run: more than the chart has pixels.
    static constexpr std::size_t shownCurvePoints = 1000;
    // How long new points wait to be shown.
    static constexpr int refreshMilliseconds = 400;

    void scheduleRefresh();

    curves::CurveThinning thinning_{shownCurvePoints};
    std::size_t shownCount_ = 0; // points of thinning_.shown() already in Series1
    bool replaceCurve_ = false; // the thinning merged points: Series1 is replaced as a whole
    std::optional<ChartAxes> pendingAxes_;
    QTimer refreshTimer_;
    QLineSeries* series1_;
    QScatterSeries* series2_;
    QLineSeries* series3_;
    QValueAxis* timeAxis_;
    QValueAxis* forceAxis_;
};

} // namespace vamo::host
