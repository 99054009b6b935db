// Savings against size, drawn: one line for `make`, one for the classic
// scan + build, and the chosen limit as a marker that the person can move
// (a click or a drag on the chart) and that follows the limit typed.
#pragma once

#include <QChartView>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/gui/background_work.h"
#include "app/gui/evaluate_dialog.h"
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
    // As last set.
    const std::vector<SweepPoint>& points() const { return points_; }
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
    std::vector<SweepPoint> points_;
};

// A sweep on a thread of its own, in a scratch folder of its own, with a
// progress dialog over `parent` whose Stop stops it.
class SavingsSweep : public QObject {
    Q_OBJECT
  public:
    explicit SavingsSweep(QWidget* parent);
    ~SavingsSweep() override;
    // False, with `error` set, when it cannot begin.
    bool Start(SweepInputs inputs, QString& error);
    bool running() const { return work_.running(); }
    // The scratch folder is gone after.
    void StopAndWait();
    // Once ended: the points, or none with error() set (empty when stopped).
    const std::optional<std::vector<SweepPoint>>& points() const { return points_; }
    const QString& error() const { return error_; }

  signals:
    void ended();

  private:
    void End();

    QWidget* parent_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<StopProgress> progress_;
    SweepInputs inputs_;  // the thread's, with `swept_` and `result_`, until it ends
    Swept swept_;
    SweepResult result_ = SweepResult::kDone;
    std::optional<std::vector<SweepPoint>> points_;
    QString error_;
    // Last: gone first, so the thread has returned before what it uses goes.
    BackgroundWork work_;
};

}  // namespace lexicard::gui
