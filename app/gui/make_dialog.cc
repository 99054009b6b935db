/*
 * Collects the settings for a dictionary made from texts and charts, beside them, the savings at
 * several sizes. ShowSavings copies the current fields into a sweep that runs while the dialog
 * stays open, with OK and the chart button disabled. SweepEnded enables them again and passes the
 * points to the chart; done() stops a sweep still running before the dialog closes. The chart's
 * marker and the size limit edit are kept in step by two connections.
 */
#include "app/gui/make_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/gui/savings_chart.h"
#include "app/jobs/length_rule.h"

namespace lexicard::gui {

CMAKEDICTDlg::CMAKEDICTDlg(const MakeFields& f)
    : JobDialog(QStringLiteral("Make a dictionary from texts")) {
    texts_ = AddRow(1100, QStringLiteral("Text files"), JoinFileNames(f.m_textFiles));
    counts_ = AddRow(1101, QStringLiteral("Count files"), JoinFileNames(f.m_countFiles));
    phrases_ =
        AddRow(1102, QStringLiteral("Phrase list file name"), FromFileName(f.m_phraseListFile));
    ref_ =
        AddRow(1103, QStringLiteral("Reference database file name"), FromFileName(f.m_refPdbFile));
    out_ = AddRow(1104, QStringLiteral("Output database file name"), FromFileName(f.m_outPdbFile));
    name_ = AddRow(1105, QStringLiteral("Database name"), QString::fromUtf8(f.m_dbName.c_str()));
    limit_ = AddRow(1106, QStringLiteral("Database size limit (K)"),
                    QString::fromUtf8(f.m_sizeLimit.c_str()));
    min_ = AddRow(1107, QStringLiteral("Minimum word length"),
                  QString::fromUtf8(f.m_minLength.c_str()));
    max_ = AddRow(1108, QStringLiteral("Maximum word length"),
                  QString::fromUtf8(f.m_maxLength.c_str()));
    kept_ =
        AddRow(1109, QStringLiteral("Kept word list file name"), FromFileName(f.m_keptWordsFile));
    dropped_ = AddRow(1110, QStringLiteral("Dropped word list file name"),
                      FromFileName(f.m_droppedWordsFile));
    saveCounts_ = AddRow(1111, QStringLiteral("Save counts to file"), FromFileName(f.m_countsFile));
    encoding_ = AddEncoding(f.m_encoding, true);
    mostFrequent_ = new QCheckBox(QStringLiteral("Keep the most frequent words that fit"), this);
    mostFrequent_->setObjectName(QStringLiteral("mostFrequent"));
    mostFrequent_->setChecked(f.m_mostFrequentOnly);
    // Placed without AddRow, so rows_ is raised by hand; otherwise the chart panel would span one
    // row too few.
    grid_->addWidget(mostFrequent_, rows_++, 1);
    texts_->setToolTip(
        QStringLiteral("Files, folders or archives, parted by ';'; Browse and Folder... add one"));
    counts_->setToolTip(
        QStringLiteral("A word and a count a line, either first; several files are parted by ';'"));
    // Texts and counts may name several files, so a chosen one is added; for the phrase list and
    // the reference database it replaces the name.
    AddTextBrowse(texts_, 1120, true);
    AddBrowse(counts_, 1121, QStringLiteral("Count files"), QStringLiteral("*.txt"), true);
    AddBrowse(phrases_, 1122, QStringLiteral("Text files"), QStringLiteral("*.txt"));
    AddBrowse(ref_, 1123, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));

    auto* panel = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    chart_ = new SavingsChart(panel);
    panelLayout->addWidget(chart_, 1);
    auto* chartButtons = new QHBoxLayout;
    auto* show = new QPushButton(QStringLiteral("&Show savings by size"), panel);
    show_ = show;
    show->setObjectName(QStringLiteral("sweepButton"));
    show->setToolTip(QStringLiteral(
        "Makes the dictionary at each of 12 sizes, as this job and as the classic jobs do, and "
        "types every tenth block of 40 lines of the texts, held out of the counting"));
    auto* save = new QPushButton(QStringLiteral("Save c&hart..."), panel);
    save->setObjectName(QStringLiteral("saveChart"));
    chartButtons->addWidget(show);
    chartButtons->addStretch();
    chartButtons->addWidget(save);
    panelLayout->addLayout(chartButtons);
    // rows_ must be final here, as it is the height of the panel: 12 edits, the encoding and the
    // check box make 14 rows. Column 3 lies right of the Browse buttons.
    grid_->addWidget(panel, 0, 3, rows_, 1);
    // The other columns have no stretch, so extra width goes to the chart.
    grid_->setColumnStretch(3, 1);
    connect(show, &QPushButton::clicked, this, &CMAKEDICTDlg::ShowSavings);
    connect(save, &QPushButton::clicked, this, &CMAKEDICTDlg::SaveChart);
    // The marker and the limit field follow each other.
    connect(chart_, &SavingsChart::limitChosen, this,
            [this](int limit) { limit_->setText(QString::number(limit)); });
    // Typing 250 passes through "2", which is out of range and leaves the marker alone, then 25
    // and 250, which move it. The comparison with the chart's own limit keeps the two connections
    // from answering each other without end.
    connect(limit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int limit = text.toInt(&ok);
        if (ok && limit >= 10 && limit <= 999 && limit != chart_->limit()) chart_->SetLimit(limit);
    });
    // The edit was filled before its signal was connected, so the marker is set once by hand.
    bool ok = false;
    const int limit = limit_->text().toInt(&ok);
    if (ok) chart_->SetLimit(limit);
    sweep_ = new SavingsSweep(this);
    connect(sweep_, &SavingsSweep::ended, this, &CMAKEDICTDlg::SweepEnded);
    Finish();
}

// Starts the sweep and returns while it runs; SweepEnded takes the result. The reference database,
// the output names and the check box are not passed on.
void CMAKEDICTDlg::ShowSavings() {
    if (sweeping()) return;
    const MakeFields f = Fields();
    if (f.m_textFiles.empty()) {
        QMessageBox::critical(
            this, QStringLiteral("Error"),
            QStringLiteral("The chart types a part of the texts held out of the counting: name "
                           "at least one text file."));
        return;
    }
    SweepInputs in;
    in.make.texts = f.m_textFiles;
    in.make.countFiles = f.m_countFiles;
    // atoi gives 0 for an empty edit or one that is not a number. WithinWordLengths gets the int
    // before it is narrowed to 16 bits.
    in.make.minLength =
        static_cast<std::uint16_t>(WithinWordLengths(std::atoi(f.m_minLength.c_str())));
    in.make.maxLength =
        static_cast<std::uint16_t>(WithinWordLengths(std::atoi(f.m_maxLength.c_str())));
    in.make.encoding = f.m_encoding;
    in.phraseList = f.m_phraseListFile;
    std::string error;
    // The sizes swept come from the built-in list, not from the size limit edit.
    ParseSweepLimits(kDefaultSweepLimits, in.limits, error);
    QString failed;
    // A failed start returns before the buttons are disabled, so the user can correct the fields
    // and try again.
    if (!sweep_->Start(std::move(in), failed)) {
        QMessageBox::critical(this, QStringLiteral("Error"), failed);
        return;
    }
    // One sweep at a time, and OK only once it is over: the job would run
    // beside it.
    show_->setEnabled(false);
    ok_->setEnabled(false);
}

bool CMAKEDICTDlg::sweeping() const {
    return sweep_->running();
}

// The buttons come back whatever the outcome. With neither points nor an error, the chart keeps
// what it showed. savingsShown is emitted in each case, after an error box has been closed.
void CMAKEDICTDlg::SweepEnded() {
    show_->setEnabled(true);
    ok_->setEnabled(true);
    if (sweep_->points()) {
        chart_->SetPoints(*sweep_->points());
    } else if (!sweep_->error().isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), sweep_->error());
    }
    emit savingsShown();
}

// QDialog's accept and reject both end here, so this one place covers OK, Cancel and Escape.
void CMAKEDICTDlg::done(int result) {
    if (sweeping()) {
        // Waits for the sweep before the dialog closes. The buttons are enabled here as well, so a
        // dialog shown again does not depend on SweepEnded having run.
        sweep_->StopAndWait();
        show_->setEnabled(true);
        ok_->setEnabled(true);
    }
    JobDialog::done(result);
}

void CMAKEDICTDlg::SaveChart() {
    const QString path =
        SaveChooser()(this, QStringLiteral("Pictures"), QStringLiteral("*.png;*.svg"));
    // A cancelled chooser and a refused replacement both end quietly; the question is asked only
    // if the file exists.
    if (path.isEmpty() || (QFileInfo::exists(path) && !ConfirmReplace(this, path))) return;
    if (!chart_->Save(path))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Cannot save the chart to %1").arg(path));
}

// Reads the widgets afresh at each call. Limit and lengths stay text as typed, so whoever uses
// them has to convert them, as ShowSavings does for the lengths.
MakeFields CMAKEDICTDlg::Fields() const {
    MakeFields f;
    f.m_textFiles = SplitFileNames(texts_);
    f.m_countFiles = SplitFileNames(counts_);
    f.m_phraseListFile = FileName(phrases_);
    f.m_refPdbFile = FileName(ref_);
    f.m_outPdbFile = FileName(out_);
    f.m_dbName = Text(name_);
    f.m_sizeLimit = Text(limit_);
    f.m_minLength = Text(min_);
    f.m_maxLength = Text(max_);
    f.m_keptWordsFile = FileName(kept_);
    f.m_droppedWordsFile = FileName(dropped_);
    f.m_countsFile = FileName(saveCounts_);
    f.m_encoding = EncodingOf(encoding_);
    f.m_mostFrequentOnly = mostFrequent_->isChecked();
    return f;
}

}  // namespace lexicard::gui
