#include "app/gui/gui_services.h"

#include <QFile>

#include <QApplication>
#include <QMessageBox>

namespace lexicard::gui {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Dialog, typename Fields>
bool Run(QWidget* parent, Fields& fields) {
    Dialog dialog(fields);
    dialog.setParent(parent, dialog.windowFlags());
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Fields();
    return true;
}

// A job's services on its own thread: each call is made on the GUI thread,
// the job waiting for it; progress is merged and goes without waiting.
class RelayedServices final : public JobServices {
  public:
    RelayedServices(JobServices& gui, BackgroundWork& work) : gui_(gui), work_(work) {}

    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        work_.Call([&] { gui_.MessageBox(text, caption, icon); });
    }
    void Reason(std::string_view reason) override {
        work_.Call([&] { gui_.Reason(reason); });
    }
    void Warning(std::string_view text) override {
        work_.Call([&] { gui_.Warning(text); });
    }
    bool Ask(std::string_view question) override {
        bool yes = false;
        work_.Call([&] { yes = gui_.Ask(question); });
        return yes;
    }
    void BeginWaitCursor() override {
        work_.Call([&] { gui_.BeginWaitCursor(); });
    }
    void EndWaitCursor() override {
        work_.Call([&] { gui_.EndWaitCursor(); });
    }
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        work_.Report(step, done, total);
    }
    void ShowProgressFile(std::string_view file) override {
        work_.Call([&] { gui_.ShowProgressFile(file); });
    }
    void EndProgress() override {
        work_.Call([&] { gui_.EndProgress(); });
    }

  private:
    JobServices& gui_;
    BackgroundWork& work_;
};

}  // namespace

GuiServices::~GuiServices() {
    if (work_) work_->Wait();
}

void GuiServices::RunLongJob(std::function<void(JobServices&)> job) {
    if (work_) return;  // the main dialog starts none meanwhile
    work_ = std::make_unique<BackgroundWork>();
    relay_ = std::make_unique<RelayedServices>(*this, *work_);
    work_->progress = [this](const std::string& step, std::uint64_t done, std::uint64_t total) {
        ShowProgress(step, done, total);
    };
    QObject::connect(work_.get(), &BackgroundWork::ended, &main_, [this] {
        relay_.reset();
        // Not here, in the signal it sends.
        work_.release()->deleteLater();
        main_.SetBusy(false);
    });
    main_.SetBusy(true);
    work_->Start([job = std::move(job), &relay = *relay_] { job(relay); });
}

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
    if (make_) f = *make_;
    CMAKEDICTDlg dialog(f);
    dialog.setParent(&main_, dialog.windowFlags());
    // Over the main dialog alone: the dictionary windows stay usable while
    // its chart's sweep runs.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return false;
    f = dialog.Fields();
    make_ = f;
    return true;
}

void GuiServices::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
    ShowWarnings();
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    FromUtf8(caption), FromUtf8(text), QMessageBox::Ok, &main_);
    box.setInformativeText(FromUtf8(reason_));
    reason_.clear();
    box.exec();
}

void GuiServices::Reason(std::string_view reason) {
    reason_ = reason;
}

void GuiServices::Warning(std::string_view text) {
    warnings_.emplace_back(text);
    if (waitDepth_ == 0) ShowWarnings();
}

void GuiServices::ShowWarnings() {
    if (warnings_.empty()) return;
    constexpr std::size_t kListed = 20;
    QString text;
    QString more;
    if (warnings_.size() == 1) {
        text = FromUtf8(warnings_.front());
    } else {
        text = QStringLiteral("%1 warnings:").arg(warnings_.size());
        for (std::size_t i = 0; i < warnings_.size() && i < kListed; ++i)
            more += FromUtf8(warnings_[i]) + QStringLiteral("\n");
        if (warnings_.size() > kListed)
            more += QStringLiteral("and %1 more").arg(warnings_.size() - kListed);
    }
    warnings_.clear();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, &main_);
    box.setObjectName(QStringLiteral("jobWarning"));
    box.setInformativeText(more.trimmed());
    box.exec();
}

bool GuiServices::Ask(std::string_view question) {
    ShowWarnings();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    FromUtf8(question), QMessageBox::Yes | QMessageBox::No, &main_);
    box.setObjectName(QStringLiteral("jobQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void GuiServices::ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) {
    constexpr int kSteps = 1000;
    const QString stepText = FromUtf8(step);
    const QString label = file_.isEmpty() ? stepText : stepText + QStringLiteral("\n") + file_;
    if (progress_ == nullptr) {
        progress_ = new QProgressDialog(label, QString(), 0, kSteps, &main_);
        progress_->setObjectName(QStringLiteral("progress"));
        progress_->setWindowTitle(QStringLiteral("Lexicard Database Builder"));
        // A job on this thread: modal to every window, as a dictionary window
        // must not edit meanwhile. On its own thread: modal to none, the main
        // dialog busy instead; modal, setValue would run the event loop,
        // where the job's next call could take the dialog down under it.
        progress_->setWindowModality(work_ ? Qt::NonModal : Qt::ApplicationModal);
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

// Override cursors stack, as the wait cursor's begins nest. A job on its
// own thread keeps the other windows' cursors as they are.
void GuiServices::BeginWaitCursor() {
    ++waitDepth_;
    if (work_) {
        main_.setCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}
void GuiServices::EndWaitCursor() {
    if (work_) {
        if (waitDepth_ == 1) main_.unsetCursor();
    } else {
        QApplication::restoreOverrideCursor();
    }
    if (--waitDepth_ == 0) ShowWarnings();
}

int RunMainLoop(CMainDlg& main) {
    while (!main.quit()) {
        main.Prepare();
        main.exec();
    }
    return 0;
}

}  // namespace lexicard::gui
