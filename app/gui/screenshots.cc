// Saves a picture of the main dialog, each job dialog (the make job's too), the About box, the
// progress dialog and, given a dictionary, its window, and given a text too,
// the keystrokes the dictionary saves on it, as the windowing system shows
// them, for the documentation:
//   lexicard-screenshots FOLDER [DICTIONARY [TEXT]]   (run under X, for example xvfb-run)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/gui/dialogs.h"
#include "app/gui/dictionary_window.h"
#include "app/gui/evaluate_dialog.h"
#include "app/gui/gui_services.h"

namespace {

// Lets the window system map and paint what was shown.
void Settle() {
    // Twenty short waits with events handled throughout, because mapping and painting a window can
    // take several exchanges with the window system.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTimer wait;
        wait.start(10);
        while (wait.remainingTime() > 0) QApplication::processEvents();
    }
}

// Shows the window, waits until it is painted, and hides it again so that it does not lie over the
// next one. The result tells whether the picture was written.
bool Save(QWidget& window, const QString& path) {
    window.show();
    window.raise();
    Settle();
    bool saved = window.grab().save(path);
    window.hide();
    return saved;
}

// The progress dialog of a running scan, drawn where it stands: over the
// middle of the main dialog.
bool SaveProgress(lexicard::gui::CMainDlg& main, const QString& path) {
    main.show();
    lexicard::gui::GuiServices services(main);
    // Sample figures: 420 of 1000 is a job 42% done.
    services.ShowProgressFile("letters/1998/march.txt in corpus.tar.gz");
    services.ShowProgress("Scanning text file", 420, 1000);
    QProgressDialog* progress = services.progressDialog();
    progress->show();
    Settle();
    // grab() takes a widget with its children but not another window lying over it, so the two are
    // grabbed apart and put together below.
    QPixmap picture = main.grab();
    const QPixmap over = progress->grab();
    QPainter painter(&picture);
    // Centres the dialog: 600 wide under 300 wide puts the left edge at (600 - 300) / 2 = 150.
    const QPoint corner((picture.width() - over.width()) / 2,
                        (picture.height() - over.height()) / 2);
    painter.drawPixmap(corner, over);
    painter.setPen(Qt::darkGray);
    // With a pen one pixel wide drawRect puts the right and bottom lines one pixel past the
    // rectangle, so it is made one smaller to keep the frame on the dialog's own edge.
    painter.drawRect(QRect(corner, over.size()).adjusted(0, 0, -1, -1));
    // Painting ends before the pixmap is saved.
    painter.end();
    // The dialog was grabbed above, and its pointer is not used after this.
    services.EndProgress();
    main.hide();
    return picture.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the icon and the dialogs, as Qt needs the application object before it
    // makes a pixmap or a widget.
    QApplication app(argc, argv);
    QApplication::setWindowIcon(lexicard::gui::ApplicationIcon());
    // One to three arguments may follow the program's name. A wrong call exits with 2, a picture
    // that could not be made with 1.
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: lexicard-screenshots FOLDER [DICTIONARY [TEXT]]\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes the folder itself, with its parents, and does no harm when it is there. Should it
    // fail, the first Save below fails too.
    folder.mkpath(QStringLiteral("."));
    using namespace lexicard;
    gui::CMainDlg main;
    gui::CAboutDlg about;
    gui::CPDBTOLISTSDlg pdbToLists{PdbToListsFields{}};
    gui::CLISTSTOPDBDlg listsToPdb{ListsToPdbFields{}};
    ScanTextFields scanFields;
    scanFields.m_textFile = "corpus.tar.gz";
    scanFields.m_encoding = TextEncoding::Utf8;
    gui::CSCANTEXTDlg scanText{scanFields};
    gui::CFORMATDlg format{FormatFields{}};
    MakeFields makeFields;
    makeFields.m_textFiles = {"novels.txt", "letters.txt"};
    makeFields.m_countFiles = {"published-counts.txt"};
    makeFields.m_phraseListFile = "phrase.txt";
    makeFields.m_outPdbFile = "Made.pdb";
    makeFields.m_sizeLimit = "64";
    makeFields.m_encoding = TextEncoding::Utf8;
    gui::CMAKEDICTDlg make{makeFields};
    // The chain stops at the first picture that cannot be written, and ok then skips the later
    // parts as well.
    bool ok = Save(main, folder.filePath("main-dialog.png")) &&
              Save(about, folder.filePath("about-box.png")) &&
              Save(pdbToLists, folder.filePath("pdb-to-lists.png")) &&
              Save(listsToPdb, folder.filePath("lists-to-pdb.png")) &&
              Save(scanText, folder.filePath("scan-text.png")) &&
              Save(format, folder.filePath("format.png")) &&
              Save(make, folder.filePath("make-dictionary.png")) &&
              SaveProgress(main, folder.filePath("progress.png"));
    // The make dialog's chart, worked out on a real corpus when one is named.
    if (const char* corpus = std::getenv("LEXICARD_CHART_TEXT"); ok && corpus != nullptr) {
        MakeFields chartFields;
        chartFields.m_textFiles = {corpus};
        chartFields.m_encoding = TextEncoding::Utf8;
        chartFields.m_sizeLimit = "100";
        gui::CMAKEDICTDlg chartDialog{chartFields};
        // Connected before the sweep starts, so its end cannot be missed.
        QEventLoop sweeping;
        QObject::connect(&chartDialog, &gui::CMAKEDICTDlg::savingsShown, &sweeping,
                         &QEventLoop::quit);
        chartDialog.ShowSavings();
        // Waits just while a sweep is running. Had it failed to begin, or ended already, no signal
        // would come to leave this loop.
        if (chartDialog.sweeping()) sweeping.exec();
        ok = Save(chartDialog, folder.filePath("make-chart.png"));
    }
    if (ok && argc >= 3) {
        gui::DictionaryWindow* window =
            gui::DictionaryWindow::Open(QString::fromLocal8Bit(argv[2]));
        // Without a window there is nothing to draw, so the run ends here; the pictures made so
        // far stay.
        if (window == nullptr) return 1;
        window->resize(1000, 760);
        window->SetPrefix(QStringLiteral("th"));
        ok = Save(*window, folder.filePath("dictionary-window.png"));
        if (ok && argc == 4) {
            gui::EvaluateFields fields{argv[3], TextEncoding::Auto, 5};
            gui::EvaluateDialog dialog(fields);
            QString error;
            // Takes its number of offers from the same fields the dialog was given, so the two
            // pictures agree.
            const OfferTable offers(window->document().Image(),
                                    static_cast<std::size_t>(fields.m_count));
            auto evaluated = gui::EvaluateFile(offers, fields, {}, {}, error);
            const QFileInfo text(QString::fromLocal8Bit(argv[3]));
            // evaluated is tested first because the last Save reads through it.
            ok = evaluated && Save(dialog, folder.filePath("evaluate.png")) &&
                 Save(*gui::SavingsBox(nullptr, text.fileName(),
                                       QFileInfo(QString::fromLocal8Bit(argv[2])).fileName(),
                                       *evaluated),
                      folder.filePath("savings.png"));
        }
    }
    return ok ? 0 : 1;
}
