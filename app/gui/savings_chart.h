// Savings against size, drawn: one line for `make`, one for the classic
// scan + build, and the chosen limit as a marker that the person can move
// (a click or a drag on the chart) and that follows the limit typed.
#pragma once

#include <QChartView>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "make/sweep.h"

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace lexicard::gui {

class SavingsChart : public QChartView {
    Q_OBJECT
  public:
    explicit SavingsChart(QWidget* parent = nullptr);

    // The points of a sweep; the classic line only where they have one.
    void SetPoints(const std::vector<SweepPoint>& points);
    // Where the marker stands, in K.
    void SetLimit(int limit);
    int limit() const { return limit_; }
    // PNG or SVG by the name's ending; false when it cannot be written.
    bool Save(const QString& path);

    QLineSeries* makeSeries() const { return make_; }
    QLineSeries* classicSeries() const { return classic_; }
    QLineSeries* markerSeries() const { return marker_; }
    QValueAxis* xAxis() const { return x_; }
    QValueAxis* yAxis() const { return y_; }

  signals:
    // The person moved the marker.
    void limitChosen(int limit);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPointF OnChart(const QPointF& position) const;
    void ChooseAt(const QPointF& position);
    void DrawMarker();

    QLineSeries* make_;
    QLineSeries* classic_;
    QLineSeries* marker_;
    QValueAxis* x_;
    QValueAxis* y_;
    int limit_ = 999;
};

// Runs a sweep in a scratch folder of its own, with a progress dialog that
// can stop it: the points, or none with `error` set (empty when stopped).
std::optional<std::vector<SweepPoint>> SweepWithProgress(QWidget* parent, SweepInputs inputs,
                                                         QString& error);

}  // namespace lexicard::gui
