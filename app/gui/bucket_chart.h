// A bar for each of the 63 buckets, its bytes against the limit.
#pragma once

#include <QWidget>
#include <vector>

#include "dictionary/inspect.h"

namespace lexicard::gui {

// The 63 buckets' bytes against the 64000-byte limit.
class BucketChart : public QWidget {
    Q_OBJECT
  public:
    explicit BucketChart(QWidget* parent = nullptr);
    void SetBuckets(std::vector<BucketSummary> buckets);
    QSize sizeHint() const override { return {640, 150}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int BucketAt(int x) const;
    std::vector<BucketSummary> buckets_;
};

}  // namespace lexicard::gui
