#include "app/gui/gui_services.h"

#include <QFile>

#include <QApplication>
#include <QMessageBox>

namespace lexicard::gui {
namespace {

template <typename Dialog, typename Fields>
bool Run(QWidget* parent, Fields& fields) {
    Dialog dialog(fields);
    dialog.setParent(parent, dialog.windowFlags());
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Fields();
    return true;
}

}  // namespace

int GuiServices::CheckedJob() {
    return main_.CheckedJob();
}

bool GuiServices::RunDialog(PdbToListsFields& f) {
    return Run<CPDBTOLISTSDlg>(&main_, f);
}
bool GuiServices::RunDialog(ListsToPdbFields& f) {
    return Run<CLISTSTOPDBDlg>(&main_, f);
}
bool GuiServices::RunDialog(ScanTextFields& f) {
    return Run<CSCANTEXTDlg>(&main_, f);
}
bool GuiServices::RunDialog(FormatFields& f) {
    return Run<CFORMATDlg>(&main_, f);
}
bool GuiServices::RunDialog(MakeFields& f) {
    return Run<CMAKEDICTDlg>(&main_, f);
}

void GuiServices::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, &main_);
    box.exec();
}

void GuiServices::ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) {
    constexpr int kSteps = 1000;
    const QString stepText = QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size()));
    const QString label = file_.isEmpty() ? stepText : stepText + QStringLiteral("\n") + file_;
    if (progress_ == nullptr) {
        progress_ = new QProgressDialog(label, QString(), 0, kSteps, &main_);
        progress_->setObjectName(QStringLiteral("progress"));
        progress_->setWindowTitle(QStringLiteral("Lexicard Database Builder"));
        // Modal to every window: a dictionary window must not edit while a job
        // runs on this thread.
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setCancelButton(nullptr);  // the jobs run to their end
        progress_->setMinimumDuration(500);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setValue(0);
    } else if (progress_->labelText() != label) {
        progress_->setLabelText(label);
    } else if (sinceDrawn_.isValid() && sinceDrawn_.elapsed() < 100 && done < total) {
        return;
    }
    sinceDrawn_.start();
    const double fraction =
        total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    // A modal progress dialog keeps the window system answered while it is
    // set; the job itself runs on this thread.
    progress_->setValue(static_cast<int>(fraction * kSteps));
}

void GuiServices::ShowProgressFile(std::string_view file) {
    file_ = QFile::decodeName(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
}

void GuiServices::EndProgress() {
    file_.clear();
    delete progress_;
    sinceDrawn_.invalidate();
}

// Override cursors stack, as the wait cursor's begins nest.
void GuiServices::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void GuiServices::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

int RunMainLoop(CMainDlg& main) {
    while (!main.quit()) {
        main.Prepare();
        main.exec();
    }
    return 0;
}

}  // namespace lexicard::gui
