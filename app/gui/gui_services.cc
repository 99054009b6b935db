#include "app/gui/gui_services.h"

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

void GuiServices::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, &main_);
    box.exec();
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
