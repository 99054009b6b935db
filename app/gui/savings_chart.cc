/*
 * Draws savings against size, lets the limit be picked on the drawing, and runs the sweep that
 * works the points out. The chart keeps one marker position, limit_: SetLimit changes it silently,
 * while a click or drag also emits limitChosen, so a field can follow the marker without the two
 * setting each other off in a loop. The sweep hands its inputs to a background thread, and End
 * turns what the thread left into points_ or error_ before it emits ended. Between Start and End
 * the inputs, swept_ and result_ belong to the thread.
 */
#include "app/gui/savings_chart.h"

#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/gui/evaluate_dialog.h"
#include "app/inspect/sweep_report.h"
#include "engine/record_store.h"

namespace lexicard::gui {
namespace {

constexpr int kLowest = 10;
constexpr int kHighest = 999;

// A hovered point may lie between two swept sizes, so the size is rounded to a whole K: x 99.6 and
// y 41.27 read as 100K and 41.3%.
QString Figures(const QString& method, const QPointF& point) {
    return QStringLiteral("%1 at %2K: %3% of the keystrokes saved")
        .arg(method)
        .arg(static_cast<int>(std::lround(point.x())))
        .arg(point.y(), 0, 'f', 1);
}

}  // namespace

SavingsChart::SavingsChart(QWidget* parent)
    // A chart of its own from the start: one set later would leave the
    // view's first chart to nobody.
    : QChartView(new QChart, parent),
      make_(new QLineSeries),
      classic_(new QLineSeries),
      marker_(new QLineSeries),
      x_(new QValueAxis),
      y_(new QValueAxis) {
    setObjectName(QStringLiteral("savingsChart"));
    QChart* chart = this->chart();
    chart->setTitle(QStringLiteral("Keystrokes saved on held-out text, by size"));
    make_->setName(QStringLiteral("make"));
    make_->setObjectName(QStringLiteral("makeSeries"));
    make_->setPointsVisible(true);
    classic_->setName(QStringLiteral("scan + build"));
    classic_->setObjectName(QStringLiteral("classicSeries"));
    classic_->setPointsVisible(true);
    marker_->setName(QStringLiteral("size limit"));
    marker_->setObjectName(QStringLiteral("markerSeries"));
    QPen pen(Qt::darkGray);
    pen.setStyle(Qt::DashLine);
    marker_->setPen(pen);
    for (QLineSeries* s : {make_, classic_, marker_}) chart->addSeries(s);
    x_->setTitleText(QStringLiteral("Size limit (K)"));
    x_->setRange(0, 1000);
    x_->setLabelFormat(QStringLiteral("%d"));
    y_->setTitleText(QStringLiteral("Keystrokes saved (%)"));
    y_->setRange(0, 60);
    y_->setTickCount(7);
    y_->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x_, Qt::AlignBottom);
    chart->addAxis(y_, Qt::AlignLeft);
    // A series can be attached to an axis just when both belong to the same chart, so this follows
    // addSeries and addAxis.
    for (QLineSeries* s : {make_, classic_, marker_}) {
        s->attachAxis(x_);
        s->attachAxis(y_);
    }
    for (QLineSeries* s : {make_, classic_}) {
        connect(s, &QLineSeries::hovered, this, [this, s](const QPointF& point, bool over) {
            if (over) {
                QToolTip::showText(QCursor::pos(), Figures(s->name(), point), this);
            } else {
                QToolTip::hideText();
            }
        });
    }
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(520, 300);
    // Comes after the y range is set, because the marker runs from the bottom of that range to its
    // top.
    DrawMarker();
}

// Turns each rate, a fraction, into a percentage and fits the y axis to the highest one, rounded
// up to a whole ten with a tick at each ten. A top of 43.2 gives tens = 5, so the axis runs from 0
// to 50 with 6 ticks. With no points top stays 10, and the axis runs from 0 to 10 with 2.
void SavingsChart::SetPoints(const std::vector<SweepPoint>& points) {
    QList<QPointF> made;
    QList<QPointF> classic;
    double top = 10;
    for (const SweepPoint& p : points) {
        made.append(QPointF(p.limit, p.made.savings.rate() * 100.0));
        top = std::max(top, p.made.savings.rate() * 100.0);
        if (p.classic) {
            classic.append(QPointF(p.limit, p.classic->savings.rate() * 100.0));
            top = std::max(top, p.classic->savings.rate() * 100.0);
        }
    }
    points_ = points;
    make_->replace(made);
    classic_->replace(classic);
    classic_->setVisible(!classic.isEmpty());
    const double tens = std::ceil(top / 10.0);
    y_->setRange(0, tens * 10.0);
    y_->setTickCount(static_cast<int>(tens) + 1);
    // The y range has just changed, so the marker is drawn again to reach its new top.
    DrawMarker();
}

// Emits nothing, so passing on a typed limit brings no signal back. Values outside the range are
// pulled in: 5 becomes 10 and 2000 becomes 999.
void SavingsChart::SetLimit(int limit) {
    limit_ = std::clamp(limit, kLowest, kHighest);
    DrawMarker();
}

void SavingsChart::DrawMarker() {
    marker_->replace(QList<QPointF>{QPointF(limit_, y_->min()), QPointF(limit_, y_->max())});
}

// Takes the x of the position alone, rounded to a whole K. A drag that stays within the same K
// changes nothing and emits nothing.
void SavingsChart::ChooseAt(const QPointF& position) {
    const QPointF value = chart()->mapToValue(position, make_);
    const int limit = std::clamp(static_cast<int>(std::lround(value.x())), kLowest, kHighest);
    if (limit == limit_) return;
    SetLimit(limit);
    emit limitChosen(limit_);
}

// Where a point of the view falls on the chart, in the chart's own terms.
QPointF SavingsChart::OnChart(const QPointF& position) const {
    return chart()->mapFromScene(mapToScene(position.toPoint()));
}

void SavingsChart::mousePressEvent(QMouseEvent* event) {
    const QPointF at = OnChart(event->position());
    if (event->button() == Qt::LeftButton && chart()->plotArea().contains(at)) {
        ChooseAt(at);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

// During a move buttons() tells what is held down; button() names the one that caused the event,
// which for a move is none.
void SavingsChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = OnChart(event->position());
    if ((event->buttons() & Qt::LeftButton) && chart()->plotArea().contains(at)) {
        ChooseAt(at);
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

SavingsSweep::SavingsSweep(QWidget* parent) : QObject(parent), parent_(parent) {
    connect(&work_, &BackgroundWork::ended, this, &SavingsSweep::End);
}

// Runs while the members are still whole, so the thread has returned before the first of them is
// destroyed.
SavingsSweep::~SavingsSweep() {
    StopAndWait();
}

bool SavingsSweep::Start(SweepInputs inputs, QString& error) {
    error.clear();
    if (running()) return false;
    // Old results go first, so points() and error() do not show an earlier sweep's while this one
    // runs.
    points_.reset();
    error_.clear();
    scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid()) {
        scratch_.reset();
        error = QStringLiteral("Cannot make a scratch folder");
        return false;
    }
    inputs_ = std::move(inputs);
    inputs_.scratch = QFile::encodeName(scratch_->path()).toStdString();
    progress_ = std::make_unique<StopProgress>(
        QStringLiteral("Making dictionaries at each size..."), 300, parent_, work_);
    inputs_.make.progress = [this](const char* what, std::uint64_t done, std::uint64_t total) {
        work_.Report(what, done, total);
    };
    // The inputs must be complete before this line, since the thread reads them from here on.
    work_.Start([this] {
        // A store of the sweep's own: nothing it does meets a window's.
        RecordStore store;
        store.Initialize();
        result_ = Sweep(store, inputs_, swept_, [this] { return work_.stopped(); });
        store.Shutdown();
    });
    return true;
}

// Done gives points, cancelled gives neither points nor an error, and the other results give an
// error text.
void SavingsSweep::End() {
    progress_.reset();
    if (result_ == SweepResult::kDone) {
        points_ = std::move(swept_.points);
    } else if (result_ != SweepResult::kCancelled) {
        int exitCode = 0;
        error_ = QString::fromStdString(
            SweepError(result_, swept_, inputs_.scratch, exitCode, kLongerTexts));
    }
    // The error text above still needs swept_, so it is cleared after that. The signal goes last:
    // a listener finds the results ready and the scratch folder gone.
    swept_ = Swept{};
    scratch_.reset();
    emit ended();
}

// Wait has to return before swept_ and the folder are cleared, because the thread uses both until
// then.
void SavingsSweep::StopAndWait() {
    work_.Stop();
    work_.Wait();
    progress_.reset();
    swept_ = Swept{};
    scratch_.reset();
}

// An ending of svg, in either case, gives a vector drawing; other endings give a PNG whatever they
// say.
bool SavingsChart::Save(const QString& path) {
    if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(chart()->title());
        // Declared after the generator, so it is destroyed before the device it paints on.
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        render(&painter);
        return painter.end();
    }
    return grab().save(path, "PNG");
}

}  // namespace lexicard::gui
