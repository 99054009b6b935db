/*
 * Asks for a text and an offer count, then simulates typing that text on a worker thread and words
 * the result for a message box. Evaluation owns a run: Start builds the offer table and the
 * progress dialog, then lets the worker call EvaluateFile, which fills evaluated_ or error_.
 * StopProgress ties the dialog to the work in both directions, reports coming in and Stop going
 * out. When the work ends, the dialog and the table are released before ended() is emitted, while
 * the result stays until the next Start.
 */
#include "app/gui/evaluate_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSpinBox>

#include "app/inspect/inspect_report.h"

namespace lexicard::gui {

EvaluateDialog::EvaluateDialog(const EvaluateFields& f, QWidget* parent)
    : JobDialog(QStringLiteral("Evaluate on a text")) {
    // Passing the current window flags keeps this a dialog of its own; setParent with the parent
    // alone would reset them and embed it as a child widget.
    setParent(parent, windowFlags());
    setObjectName(QStringLiteral("evaluate"));
    text_ = AddRow(1100, QStringLiteral("Text file name"), QFile::decodeName(f.m_textFile.c_str()));
    encoding_ = AddEncoding(f.m_encoding, true);
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setRange(1, 1000);
    count_->setValue(f.m_count);
    auto* caption = new QLabel(QStringLiteral("Offers for a prefix"), this);
    caption->setBuddy(count_);
    // rows_ is the next free grid row, so label and spin box share it before it advances.
    grid_->addWidget(caption, rows_, 0);
    grid_->addWidget(count_, rows_, 1);
    ++rows_;
    AddTextBrowse(text_, 1101);
    auto* note =
        new QLabel(QStringLiteral("Every word of the text is typed, picked as soon as the handheld "
                                  "offers it. Phrases are not part of the simulation."),
                   this);
    note->setWordWrap(true);
    grid_->addWidget(note, rows_++, 0, 1, 3);
    Finish();
}

EvaluateFields EvaluateDialog::Fields() const {
    return EvaluateFields{FileName(text_), EncodingOf(encoding_), count_->value()};
}

StopProgress::StopProgress(const QString& label, int minimumMs, QWidget* parent,
                           BackgroundWork& work)
    : dialog_(new QProgressDialog(label, QStringLiteral("Stop"), 0, kSteps, parent)), work_(&work) {
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(QStringLiteral("Lexicard Database Builder"));
    // Modal, setValue would run the event loop inside itself, where the end
    // of the work could take this dialog down under it.
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setMinimumDuration(minimumMs);
    // Without these two, reaching the maximum would reset and hide the dialog, though a later step
    // may still report from a lower value.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    QObject::connect(dialog_, &QProgressDialog::canceled, &work, &BackgroundWork::Stop);
    // The callback captures this object, so the destructor has to clear it before the object goes.
    work.progress = [this](const std::string& step, std::uint64_t done, std::uint64_t total) {
        Show(done, total, step);
    };
}

StopProgress::~StopProgress() {
    // Both pointers are QPointers: work already destroyed is skipped, and deleting a dialog its
    // parent already took down does nothing.
    if (BackgroundWork* work = work_.data(); work != nullptr) work->progress = {};
    delete dialog_;
}

void StopProgress::Show(std::uint64_t done, std::uint64_t total, const std::string& step) {
    if (dialog_ == nullptr || dialog_->wasCanceled()) return;
    // Reports within 100 ms of the last drawn one are dropped, except the final one with done
    // equal to total, so the bar does not stop short. The first report is drawn because the timer
    // is not yet valid.
    if (sinceDrawn_.isValid() && sinceDrawn_.elapsed() < 100 && done < total) return;
    sinceDrawn_.start();
    if (!step.empty())
        dialog_->setLabelText(QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size())) +
                              QStringLiteral("..."));
    // The fraction is scaled to kSteps, which keeps 64-bit counts out of the int the dialog takes:
    // 3 of 8 gives 0.375 and so 375. A total of zero counts as finished and avoids dividing by
    // zero.
    const double fraction =
        total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    dialog_->setValue(static_cast<int>(fraction * kSteps));
}

std::optional<Evaluated> EvaluateFile(
    const OfferTable& offers, const EvaluateFields& fields,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress,
    const std::function<bool()>& cancelled, QString& error) {
    error.clear();
    TextOptions options{fields.m_encoding, {}};
    options.refuseNotText = true;
    options.progress = progress;
    Evaluated evaluated;
    // Both callbacks write into the local result by reference, so it is declared before the text
    // source and outlives it.
    options.readAs = [&](std::string_view name, TextEncoding used) {
        evaluated.read.Add(name, used);
    };
    options.warn = [&](std::string_view text) { evaluated.warnings.emplace_back(text); };
    TextSource text({fields.m_textFile}, options);
    switch (EvaluateText(offers, text, evaluated.savings, cancelled)) {
        case TextReadResult::kRead:
            return evaluated;
        case TextReadResult::kCancelled:
            // The error stays empty here, which is how a caller tells a stopped run from a text
            // that could not be read.
            return std::nullopt;
        case TextReadResult::kCannotOpen:
        case TextReadResult::kReadError:
            break;
    }
    error = QFile::decodeName(text.Failure().c_str());
    return std::nullopt;
}

Evaluation::Evaluation(QWidget* parent) : QObject(parent), parent_(parent) {
    connect(&work_, &BackgroundWork::ended, this, [this] {
        // Cleared before the signal, so a receiver that opens a message box does not have the
        // progress dialog still standing beside it.
        progress_.reset();
        offers_.reset();
        emit ended();
    });
}

Evaluation::~Evaluation() {
    StopAndWait();
}

void Evaluation::Start(const DictionaryImage& image, const EvaluateFields& fields) {
    // A second start would replace the offer table and clear the results while the worker is using
    // them.
    if (running()) return;
    fields_ = fields;
    evaluated_.reset();
    error_.clear();
    // Built here from the records as shown: the thread reads only its own copy.
    offers_ = std::make_unique<OfferTable>(image, static_cast<std::size_t>(fields.m_count));
    // Made before the work starts, because its constructor installs the progress callback and
    // connects Stop.
    progress_ = std::make_unique<StopProgress>(QStringLiteral("Typing the text's words..."), 500,
                                               parent_, work_);
    // From here until the work ends, the worker reads offers_ and fields_ and writes evaluated_
    // and error_, so the GUI thread must leave them alone.
    work_.Start([this] {
        evaluated_ = EvaluateFile(
            *offers_, fields_,
            [this](std::uint64_t done, std::uint64_t total) { work_.Report({}, done, total); },
            [this] { return work_.stopped(); }, error_);
    });
}

void Evaluation::StopAndWait() {
    // The order matters: Stop only asks, Wait blocks until the thread has returned, and only then
    // may the table it reads be freed.
    work_.Stop();
    work_.Wait();
    progress_.reset();
    offers_.reset();
}

std::unique_ptr<QMessageBox> SavingsBox(QWidget* parent, const QString& textName,
                                        const QString& dictionaryName, const Evaluated& evaluated) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, QStringLiteral("Keystrokes saved"),
        QStringLiteral("%1 typed with %2:").arg(textName, dictionaryName), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("savings"));
    // As the command line shows them: the figures, then the warnings.
    std::string figures = SavingsText(evaluated.savings, &evaluated.read);
    if (!evaluated.warnings.empty()) figures += "\n";
    for (const std::string& warning : evaluated.warnings) figures += "Warning: " + warning + "\n";
    box->setInformativeText(
        QString::fromUtf8(figures.data(), static_cast<qsizetype>(figures.size())).trimmed());
    // A fixed-pitch font keeps figures lined up with spaces in their columns.
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return box;
}

}  // namespace lexicard::gui
