/*
 * Draws one bar per bucket, its height the bucket's bytes as a share of the most a bucket may
 * hold, and describes the bucket under the mouse in a tooltip. SetBuckets replaces the data and
 * asks for a repaint; painting and tooltips both read that copy. Both also split the width evenly
 * among the buckets, so BucketAt has to match the bar positions in paintEvent.
 */
#include "app/gui/bucket_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "app/gui/shown_text.h"
#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"

namespace lexicard::gui {

BucketChart::BucketChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bucketChart"));
    setMinimumHeight(120);
}

void BucketChart::SetBuckets(std::vector<BucketSummary> buckets) {
    buckets_ = std::move(buckets);
    update();
}

// Multiplies before dividing to keep integer precision: with 63 buckets in 640 pixels, x = 320
// gives 20160 / 640 = 31. x = 640, just past the right edge, gives 63 and so -1, as does an empty
// chart.
int BucketChart::BucketAt(int x) const {
    if (buckets_.empty() || width() <= 0) return -1;
    int i = x * static_cast<int>(buckets_.size()) / width();
    return i >= 0 && i < static_cast<int>(buckets_.size()) ? i : -1;
}

void BucketChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (buckets_.empty()) return;
    const int labels = fontMetrics().height();
    const int chartHeight = height() - labels - 2;
    const double barWidth = static_cast<double>(width()) / static_cast<double>(buckets_.size());
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const BucketSummary& b = buckets_[i];
        // A bucket over the limit is drawn at full height rather than beyond the widget.
        const double fill = std::min(1.0, b.bytes / static_cast<double>(kMaxBucketLength));
        const int h = static_cast<int>(fill * chartHeight);
        // One pixel is left free on each side, and a bar stays at least one pixel wide however
        // narrow the widget.
        const QRectF bar(barWidth * static_cast<double>(i) + 1, chartHeight - h,
                         std::max(1.0, barWidth - 2), h);
        painter.fillRect(bar, b.full ? QColor(200, 40, 40) : QColor(60, 120, 200));
        painter.setPen(palette().text().color());
        // The phrase bucket's key is no letter: it gets a mark of its own.
        painter.drawText(
            QRectF(barWidth * static_cast<double>(i), chartHeight + 1, barWidth, labels),
            Qt::AlignCenter,
            i == kPhraseBucket ? QStringLiteral("\u00b6")
                               : Shown(std::string(1, static_cast<char>(b.keyChar))));
    }
    // The limit, where a bucket takes no more.
    painter.setPen(QPen(palette().text().color(), 1, Qt::DashLine));
    // Bars of full height end at y = 0, so the top edge is the limit.
    painter.drawLine(0, 0, width(), 0);
    painter.drawText(QRect(0, 1, width() - 4, labels), Qt::AlignRight,
                     QStringLiteral("64000 bytes"));
}

bool BucketChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int i = BucketAt(help->pos().x());
        if (i >= 0) {
            const BucketSummary& b = buckets_[static_cast<std::size_t>(i)];
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Bucket %1 (%2): %3 bytes, %4 entries%5")
                                   .arg(i)
                                   .arg(i == static_cast<int>(kPhraseBucket)
                                            ? QStringLiteral("phrases")
                                            : Shown(std::string(1, static_cast<char>(b.keyChar))))
                                   .arg(b.bytes)
                                   .arg(b.entries)
                                   .arg(b.full ? QStringLiteral(", full") : QString()));
        } else {
            QToolTip::hideText();
        }
        // Handled here; other events have to reach QWidget::event, which calls paintEvent among
        // others.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace lexicard::gui
