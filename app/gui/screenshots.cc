// Saves a picture of the main dialog, each job dialog and the About box as
// the windowing system shows them, for the documentation:
//   lexicard-screenshots FOLDER      (run under X, for example xvfb-run)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/gui/dialogs.h"

namespace {

bool Save(QWidget& window, const QString& path) {
    window.show();
    window.raise();
    // Let the window system map and paint the window before grabbing it.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTimer wait;
        wait.start(10);
        while (wait.remainingTime() > 0) QApplication::processEvents();
    }
    bool saved = window.grab().save(path);
    window.hide();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(lexicard::gui::ApplicationIcon());
    if (argc != 2) {
        std::fprintf(stderr, "usage: lexicard-screenshots FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    using namespace lexicard;
    gui::CMainDlg main;
    gui::CAboutDlg about;
    gui::CPDBTOLISTSDlg pdbToLists{PdbToListsFields{}};
    gui::CLISTSTOPDBDlg listsToPdb{ListsToPdbFields{}};
    gui::CSCANTEXTDlg scanText{ScanTextFields{}};
    gui::CFORMATDlg format{FormatFields{}};
    bool ok = Save(main, folder.filePath("main-dialog.png")) &&
              Save(about, folder.filePath("about-box.png")) &&
              Save(pdbToLists, folder.filePath("pdb-to-lists.png")) &&
              Save(listsToPdb, folder.filePath("lists-to-pdb.png")) &&
              Save(scanText, folder.filePath("scan-text.png")) &&
              Save(format, folder.filePath("format.png"));
    return ok ? 0 : 1;
}
