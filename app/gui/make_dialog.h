// The dialog of the job that makes a dictionary from texts, with the chart
// of its savings at each size.
#pragma once

#include "app/gui/job_dialog.h"

class QCheckBox;
class QPushButton;

namespace lexicard::gui {

class SavingsChart;
class SavingsSweep;

// With a chart of the savings at each size, for choosing the limit: its
// marker and the limit field follow each other.
class CMAKEDICTDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CMAKEDICTDlg(const MakeFields& fields);
    MakeFields Fields() const;
    SavingsChart* chart() const { return chart_; }
    // Starts working the chart's points out from the fields, on a thread of
    // its own with progress; the chart shows them when it ends.
    void ShowSavings();
    bool sweeping() const;
    void SaveChart();

  signals:
    // The sweep ShowSavings began has ended: shown, failed or stopped.
    void savingsShown();

  protected:
    // However it closes, a sweep still running is stopped first.
    void done(int result) override;

  private:
    void SweepEnded();

    SavingsChart* chart_;
    SavingsSweep* sweep_;
    QPushButton* show_;
    QLineEdit *texts_, *counts_, *phrases_, *ref_, *out_, *name_, *limit_, *min_, *max_, *kept_,
        *dropped_, *saveCounts_;
    QComboBox* encoding_;
    QCheckBox* mostFrequent_;
};

}  // namespace lexicard::gui
