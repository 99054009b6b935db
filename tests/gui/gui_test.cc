// The graphical front end driven as a user would, under the offscreen
// platform: the main dialog, each job dialog with its defaults and tab
// order, OK and Cancel, the message boxes, the About box and Quit.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

#include "app/document/dictionary_document.h"
#include "app/gui/background_work.h"
#include "app/gui/dialogs.h"
#include "app/gui/evaluate_dialog.h"
#include "app/gui/gui_services.h"
#include "app/gui/savings_chart.h"
#include "app/jobs/jobs.h"
#include "app/jobs/operations_driver.h"
#include "engine/record_store.h"
#include "engine_test_util.h"
#include "script.h"
#include "scripted_services.h"

using namespace lexicard;
using namespace lexicard::gui;
using lexicard::testing::Script;
namespace lt = lexicard::testing;

namespace {

// Builds the object name from the id, so ButtonOf(&a, 1) looks for "button1", and searches the
// widget's descendants at any depth. A name that is not there gives null, and the callers use the
// result at once, so the id must be one the dialog has. In the dialogs driven here, button 1 is OK
// and button 2 is Cancel or, in the main dialog, Quit.
QPushButton* ButtonOf(QWidget* w, int id) {
    return w->findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}
QLineEdit* EditOf(QWidget* w, int id) {
    return w->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
}
QRadioButton* RadioOf(QWidget* w, int id) {
    return w->findChild<QRadioButton*>(QStringLiteral("radio%1").arg(id));
}

// Opening for writing truncates an existing file, so the file ends up holding exactly these bytes.
// An error makes write() return -1 and a short write a smaller count; both give false. The file is
// closed when `file` goes out of scope, so a job may open it once this returns.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Walks Qt's focus chain from `first` and collects the names of the widgets Tab stops at, until it
// has `count` of them or is back where it began. Asking for exactly as many as expected checks the
// first stops; asking for one more, as the main dialog's test does, also shows that no further
// stop follows. `first` must not be null.
QStringList TabOrder(QWidget* first, int count) {
    QStringList names;
    QWidget* w = first;
    while (names.size() < count) {
        // The chain also holds labels, frames and other widgets that Tab passes over. Testing the
        // one flag lets StrongFocus and WheelFocus through as well, since both include TabFocus.
        if (w->focusPolicy() & Qt::TabFocus) names << w->objectName();
        w = w->nextInFocusChain();
        // The focus chain is a ring. Without this, a window with fewer stops than `count` would be
        // walked round again, its names repeated until the list was full.
        if (w == first) break;
    }
    return names;
}

// Words of many lengths and frequencies, a few as often as the rest
// together, as a text has them: `bytes` long, the same for the same seed.
QByteArray VariedText(std::size_t bytes, unsigned seed) {
    // mt19937 gives the same numbers for a seed everywhere, but the distribution below may differ
    // between standard libraries. The tests compare two results made from one text in one run, so
    // they do not depend on its exact words.
    std::mt19937 random(seed);
    std::vector<std::string> words(30000);
    for (std::string& w : words) {
        // Lengths run from 2 to 10 letters. Short words repeat in the list: there are 20 * 20 =
        // 400 of two letters, while about one in nine of the 30000 entries, some 3300, has that
        // length.
        for (std::size_t n = 2 + random() % 9; n > 0; --n)
            w += "abcdefghiklmnoprstuw"[random() % 20];
    }
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(bytes + 100));
    // The length is tested between lines, so the text ends with a whole line and may run past
    // `bytes`. One line adds from 31 bytes (ten words of 2 letters, nine spaces, the full stop and
    // the newline) to 111 (ten words of 10 letters).
    while (static_cast<std::size_t>(text.size()) < bytes) {
        for (int k = 0; k < 10; ++k) {
            // The fourth power crowds the draws towards the start of the list. With u = 0.5 the
            // index is 0.0625 * 30000 = 1875, so half of the draws fall on the first 1875 words;
            // with u = 0.1 it is 3, so a tenth of them fall on the first three. u is drawn from
            // [0, 1), which keeps the index below 30000.
            const double u = uniform(random);
            text +=
                words[static_cast<std::size_t>(u * u * u * u * static_cast<double>(words.size()))];
            text += k == 9 ? ".\n" : " ";
        }
    }
    return text;
}

// Compares field by field and exactly, with no tolerance, since both sides should come from the
// same computation on the same input. A field that is not named here can differ without being
// noticed.
bool SameSide(const SweepSide& a, const SweepSide& b) {
    return a.bytes == b.bytes && a.words == b.words && a.savings.words == b.savings.words &&
           a.savings.keystrokesWithout == b.savings.keystrokesWithout &&
           a.savings.keystrokesWith == b.savings.keystrokesWith &&
           a.savings.offered == b.savings.offered && a.savings.unknown == b.savings.unknown;
}

// The form of std::equal that takes both ends returns false for lists of different lengths, so a
// sweep that stopped early does not pass as equal to a whole one.
bool SamePoints(const std::vector<SweepPoint>& a, const std::vector<SweepPoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SweepPoint& x, const SweepPoint& y) {
                          // The has_value() comparison must come before the classic sides are
                          // read: once it holds and x has a classic side, y has one too, and both
                          // may be dereferenced. Two points that both lack it count as equal.
                          return x.limit == y.limit && SameSide(x.made, y.made) &&
                                 x.classic.has_value() == y.classic.has_value() &&
                                 (!x.classic || SameSide(*x.classic, *y.classic));
                      });
}

// What a message box showed, copied while it was up. The checks come after the session has ended,
// when the box itself can no longer be asked.
struct Box {
    QString text, title;
    QMessageBox::Icon icon;
    bool waitCursor;
};

}  // namespace

// QtTest calls each private slot except init and cleanup as a test, in the order declared, on one
// object. The directory therefore keeps its files from test to test: names such as ref.pdb,
// words.txt and a.txt recur, so a test must write what it reads and not count on a name being
// free.
class GuiTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test. The store is a member shared by the tests, so it is initialized again
    // each time. A failed QVERIFY here keeps the test that follows from running.
    void init() {
        store.Initialize();
        QVERIFY(dir.isValid());
        CancelChoosers();
    }
    // Choosers set by a test hold its locals: none outlives it.
    void cleanup() { CancelChoosers(); }

    void mainDialogShowsWithTheFirstJobChecked() {
        CMainDlg main;
        QCOMPARE(main.windowTitle(), QStringLiteral("Lexicard Database Builder"));
        QVERIFY(RadioOf(&main, 1003)->isChecked());
        QCOMPARE(main.CheckedJob(), JobPdbToLists);
        // Ten names are asked for and nine expected: the walk comes back to button1 after
        // newDictionary, which proves that there is no tenth stop.
        QCOMPARE(TabOrder(ButtonOf(&main, 1), 10),
                 (QStringList{"button1", "button2", "radio1003", "radio1004", "radio1005",
                              "radio1006", "viewDictionary", "makeDictionary", "newDictionary"}));
        QVERIFY(!main.windowIcon().isNull());
    }

    // Alt and the underlined letter press the one button it names.
    void theMainDialogsButtonsTakeAltKeys() {
        CMainDlg main;  // every chooser cancelled
        int made = 0;
        main.onMake = [&made] { ++made; };
        main.show();
        // Qt delivers a mnemonic as a shortcut, and shortcuts go to the active window. A key sent
        // before the window is active would press nothing.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        const QStringList names{"viewDictionary", "makeDictionary", "newDictionary"};
        const std::pair<Qt::Key, QString> cases[] = {{Qt::Key_V, "viewDictionary"},
                                                     {Qt::Key_M, "makeDictionary"},
                                                     {Qt::Key_N, "newDictionary"}};
        for (const auto& [key, pressed] : cases) {
            // New spies for each key, so each count starts from zero. They are held by pointer
            // because a QSignalSpy, being a QObject, can be neither copied nor moved into the
            // vector.
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (const QString& name : names) {
                auto* button = main.findChild<QPushButton*>(name);
                QVERIFY(button != nullptr);
                spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            }
            QTest::keyClick(&main, key, Qt::AltModifier);
            // A mnemonic animates the click: it lands a moment later.
            QTRY_COMPARE(spies[static_cast<std::size_t>(names.indexOf(pressed))]->count(), 1);
            for (qsizetype i = 0; i < names.size(); ++i)
                QVERIFY2(
                    spies[static_cast<std::size_t>(i)]->count() == (names[i] == pressed ? 1 : 0),
                    qPrintable(pressed + " pressed, " + names[i] + " clicked"));
        }
        // Alt+M alone reached onMake. Alt+V and Alt+N also clicked their buttons, but this counter
        // was not touched by them.
        QCOMPARE(made, 1);
    }

    // "New dictionary..." asks for the file and the name, and before
    // replacing a file; the driver writes the dictionary or says why not.
    void newDictionaryAsksForTheFileAndTheName() {
        struct Case {
            const char* file;
            bool exists;
            const char* name;                     // typed; null: the name dialog is cancelled
            QMessageBox::StandardButton replace;  // when the file exists
            QStringList shown;
            const char* written;  // the name in the file; null: the file is untouched
        };
        const QString made = QStringLiteral("Output database created successfully!");
        const Case cases[] = {
            {"fresh.pdb", false, "My words", QMessageBox::NoButton, {made}, "My words"},
            {"kept.pdb",
             true,
             "LexicardDB",
             QMessageBox::No,
             {"Output database file already exists - not replaced!"},
             nullptr},
            {"replaced.pdb", true, "Other", QMessageBox::Yes, {made}, "Other"},
            {"cancelled.pdb", false, nullptr, QMessageBox::NoButton, {}, nullptr},
            {"nameless.pdb",
             false,
             "",
             QMessageBox::NoButton,
             {"A database needs a name - nothing written!"},
             nullptr},
        };
        for (const Case& c : cases) {
            const QString path = dir.filePath(QString::fromUtf8(c.file));
            // Bytes that are no dictionary, so a file left alone can be told from one written
            // over, by content and not just by being there.
            const QByteArray before("not a dictionary");
            if (c.exists) {
                // The inner scope closes the file, and so flushes it, before the job looks at the
                // path.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(before);
            }
            QString pattern;
            // The lambda holds `pattern` and `path`, locals of this round, by reference. The next
            // round replaces it before any click, and cleanup() replaces the last one.
            SaveChooser() = [&](QWidget*, const QString&, const QString& p) {
                pattern = p;
                return path;
            };
            CMainDlg main;
            GuiServices services(main);
            OperationsDriver driver(services);
            main.onNew = [&driver](const NewDictionaryFields& f) { driver.NewDictionary(f); };
            main.show();
            QString defaultName;
            QString asked;
            QStringList shown;
            // The steps are queued before the click because the dialogs may open and be answered
            // inside click() itself. They follow the order of the conversation: the name, then the
            // question about replacing, then the outcome.
            Script script;
            script.Then<QInputDialog>([&](QInputDialog* d) {
                defaultName = d->textValue();
                if (c.name == nullptr) {
                    d->reject();
                    return;
                }
                d->setTextValue(QString::fromUtf8(c.name));
                d->accept();
            });
            if (c.exists) {
                script.Then<QMessageBox>([&](QMessageBox* box) {
                    asked = box->text();
                    // No is the default button, so pressing Return without reading does not
                    // replace the file.
                    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                    box->button(c.replace)->click();
                });
            }
            // One step for each message expected. A cancelled name dialog has an empty list, so no
            // step is queued and nothing is to be shown.
            for (qsizetype i = 0; i < c.shown.size(); ++i) {
                script.Then<QMessageBox>([&](QMessageBox* box) {
                    shown << box->text();
                    box->button(QMessageBox::Ok)->click();
                });
            }
            main.findChild<QPushButton*>(QStringLiteral("newDictionary"))->click();
            QTRY_VERIFY2(script.done(), c.file);
            QCOMPARE(pattern, QStringLiteral("*.pdb"));
            QCOMPARE(defaultName, QStringLiteral("LexicardDB"));
            // `asked` stays empty when no file was there, so this also checks that the question is
            // not put without need.
            QCOMPARE(asked,
                     c.exists ? path + QStringLiteral(" already exists. Replace it?") : QString());
            QCOMPARE(shown, c.shown);
            // Nothing may have been written. A file that was there must hold its old bytes, and
            // one that was not must still be missing: a cancelled name must not leave an empty
            // file behind.
            if (c.written == nullptr) {
                QFile file(path);
                QCOMPARE(file.exists(), c.exists);
                if (c.exists) {
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    QCOMPARE(file.readAll(), before);
                }
                continue;
            }
            // Reads the file back through the document class, so the check covers a dictionary
            // that opens and not just a file that exists.
            DictionaryDocument written(store);
            const DictionaryRead read = written.Open(path.toStdString());
            QVERIFY2(read.done(), read.message.c_str());
            QCOMPARE(QString::fromStdString(written.header().name), QString::fromUtf8(c.written));
            QCOMPARE(written.Image().records.size(), std::size_t{64});
        }
    }

    void jobDialogsOpenWithTheirDefaultsAndTabOrder() {
        // The dialogs in this test are never shown. Texts, checked buttons and the focus chain are
        // set up by their constructors, so they can be read straight away.
        CPDBTOLISTSDlg a{PdbToListsFields{}};
        QCOMPARE(a.windowTitle(), QStringLiteral("Convert PDB File to Lists"));
        QCOMPARE(EditOf(&a, 1000)->text(), QStringLiteral("LexicardDB.pdb"));
        QCOMPARE(EditOf(&a, 1001)->text(), QStringLiteral("word.txt"));
        QCOMPARE(EditOf(&a, 1002)->text(), QStringLiteral("phrase.txt"));
        QCOMPARE(TabOrder(ButtonOf(&a, 1), 7),
                 (QStringList{"button1", "button2", "edit1000", "edit1001", "edit1002", "encoding",
                              "button1004"}));

        CLISTSTOPDBDlg b{ListsToPdbFields{}};
        QCOMPARE(b.windowTitle(), QStringLiteral("Create PDB file from lists"));
        QCOMPARE(EditOf(&b, 1007)->text(), QStringLiteral("LexicardDB.pdb"));
        QCOMPARE(EditOf(&b, 1008)->text(), QStringLiteral("LexicardDB"));
        QCOMPARE(EditOf(&b, 1009)->text(), QStringLiteral("999"));
        QCOMPARE(TabOrder(ButtonOf(&b, 1), 12),
                 (QStringList{"button1", "button2", "edit1000", "button1004", "edit1001",
                              "button1005", "encoding", "edit1002", "edit1007", "edit1008",
                              "button1006", "edit1009"}));

        CSCANTEXTDlg c{ScanTextFields{}};
        QCOMPARE(c.windowTitle(), QStringLiteral("Scan text file to create word list"));
        QCOMPARE(EditOf(&c, 1000)->text(), QString());
        QCOMPARE(EditOf(&c, 1002)->text(), QStringLiteral("2"));
        QCOMPARE(EditOf(&c, 1007)->text(), QStringLiteral("30"));
        QCOMPARE(TabOrder(ButtonOf(&c, 1), 9),
                 (QStringList{"button1", "button2", "edit1000", "button1004", "folder1004",
                              "edit1001", "encoding", "edit1002", "edit1007"}));
        // The three job dialogs that read or write lists share the name "encoding" for the combo
        // box. The list holds them by their base class, as their own types differ.
        for (QWidget* dialog : std::initializer_list<QWidget*>{&a, &b, &c}) {
            auto* encoding = dialog->findChild<QComboBox*>(QStringLiteral("encoding"));
            QVERIFY(encoding != nullptr);
            QCOMPARE(encoding->currentText(), QStringLiteral("Windows-1252"));
        }

        CFORMATDlg d{FormatFields{}};
        QCOMPARE(d.windowTitle(), QStringLiteral("Convert database file format"));
        QCOMPARE(EditOf(&d, 1014)->text(), QStringLiteral("LexicardDB.pdb"));
        QCOMPARE(EditOf(&d, 1015)->text(), QStringLiteral("LexicardDB.wde"));
        QVERIFY(RadioOf(&d, 1010)->isChecked());
        QCOMPARE(d.Fields().m_direction, 0);            // 0 until OK
        QCOMPARE(EditOf(&d, 1016)->text(), QString());  // the name: none given
        QCOMPARE(TabOrder(ButtonOf(&d, 1), 7),
                 (QStringList{"button1", "button2", "edit1014", "button1012", "edit1015",
                              "button1013", "edit1016"}));
    }

    // A whole session: a failing export, a scan, a cancelled format change,
    // the About box, then Quit.
    void aSessionRunsJobsUntilQuit() {
        // Eight words, five of them different; the scan's message further down counts each
        // occurrence and so says 8.
        const QString text = dir.filePath("notes.txt");
        QVERIFY(WriteFile(text, "the fox and the dog and the cat"));
        const QString words = dir.filePath("words.txt");

        CMainDlg main;
        GuiServices services(main);
        // Given the test's own store, so that what the jobs leave in it can be looked up at the
        // end.
        OperationsDriver driver(services, store);
        main.onOk = [&driver] { driver.OnOk(); };
        std::vector<Box> boxes;
        int showings = 0;
        // Copies the box's state first and clicks last, since the click closes the box.
        // overrideCursor() is null when no cursor is set, so that is tested before its shape is
        // read.
        auto recordBox = [&](QMessageBox* box) {
            boxes.push_back(Box{box->text(), box->windowTitle(), box->icon(),
                                QApplication::overrideCursor() != nullptr &&
                                    QApplication::overrideCursor()->shape() == Qt::WaitCursor});
            box->button(QMessageBox::Ok)->click();
        };

        Script script;
        // Each step waits for a window of its type. The main dialog comes up again after each job,
        // so its steps alternate with those of the dialogs it opens.
        script
            .Then<CMainDlg>([&](CMainDlg* m) {
                ++showings;
                QVERIFY(RadioOf(m, 1003)->isChecked());
                ButtonOf(m, 1)->click();
            })
            .Then<CPDBTOLISTSDlg>([&](CPDBTOLISTSDlg* d) {
                // Over every window, unlike the main dialog.
                QCOMPARE(d->windowModality(), Qt::ApplicationModal);
                // No such file is ever written in the directory, so this export must fail with a
                // box; the session has to go on after it.
                EditOf(d, 1000)->setText(dir.filePath("missing.pdb"));
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>(recordBox)
            .Then<CMainDlg>([&](CMainDlg* m) {
                ++showings;
                QVERIFY(RadioOf(m, 1003)->isChecked());
                RadioOf(m, 1005)->click();
                ButtonOf(m, 1)->click();
            })
            .Then<CSCANTEXTDlg>([&](CSCANTEXTDlg* d) {
                EditOf(d, 1000)->setText(text);
                EditOf(d, 1001)->setText(words);
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>(recordBox)
            .Then<CMainDlg>([&](CMainDlg* m) {
                ++showings;
                // The last showing ended with 1005 checked. The choice is not kept: each showing
                // starts from the first job again, so each step has to click the radio button it
                // wants.
                QVERIFY(RadioOf(m, 1003)->isChecked());
                RadioOf(m, 1006)->click();
                ButtonOf(m, 1)->click();
            })
            .Then<CFORMATDlg>([&](CFORMATDlg* d) {
                QVERIFY(RadioOf(d, 1010)->isChecked());
                ButtonOf(d, 2)->click();  // Cancel: nothing runs
            })
            .Then<CMainDlg>([&](CMainDlg* m) {
                ++showings;
                // F1 stands in for the user's way to the About box; no job starts, and the next
                // main dialog step runs once the box is closed.
                QTest::keyClick(m, Qt::Key_F1);
            })
            .Then<CAboutDlg>([&](CAboutDlg* about) {
                QCOMPARE(about->windowTitle(), QStringLiteral("About Lexicard Database Builder"));
                ButtonOf(about, 1)->click();
            })
            .Then<CMainDlg>([&](CMainDlg* m) {
                // Two jobs, a cancelled dialog and the About box have gone by without setting the
                // flag. The click on button 2 sets it, as the check after the loop shows.
                QVERIFY(!m->quit());
                ButtonOf(m, 2)->click();  // Quit
            });
        // The steps queued above run inside this call, which returns when Quit ends the session.
        // The locals they hold by reference are still alive then.
        RunMainLoop(main);

        QVERIFY(script.done());
        QVERIFY(main.quit());
        // Four of the five main dialog steps count themselves; the one after the About box does
        // not.
        QCOMPARE(showings, 4);
        // One box from the failed export and one from the scan. The cancelled format change must
        // add none.
        QCOMPARE(boxes.size(), std::size_t{2});
        QCOMPARE(boxes[0].text,
                 QStringLiteral("Cannot open database file - check file name and type"));
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!boxes[0].waitCursor);  // the export shows no wait cursor while loading
        QCOMPARE(boxes[1].text, QStringLiteral("8 words scaned in input file.  Word list saved."));
        QCOMPARE(boxes[1].title, QStringLiteral("Word list saved"));
        QCOMPARE(boxes[1].icon, QMessageBox::Information);
        QVERIFY(boxes[1].waitCursor);  // the scan's cursor stays up while its box shows
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(QFile::exists(words));
        // Looks into the store the session ran on: the scan's temporary database must not stay
        // behind in it.
        QCOMPARE(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
    }

    void browseFillsTheEditAndOkHandsOverTheFields() {
        // The answer is made out of the arguments, so the path that lands in the edit shows what
        // the dialog asked for. With "PDB or WDE files" and "*.pdb;*.wde" it becomes "/chosen/PDB
        // or WDE files *.pdb;*.wde.wde", which is compared below.
        Chooser() = [](QWidget*, const QString& description, const QString& pattern) {
            return QStringLiteral("/chosen/%1 %2.wde").arg(description, pattern);
        };
        CMainDlg main;
        GuiServices services(main);
        Script script;
        // Each control is moved from its default, so each value read back must have come from the
        // dialog. Button 1013 fills the output edit through the chooser; the other edits are set
        // directly.
        script.Then<CFORMATDlg>([](CFORMATDlg* d) {
            ButtonOf(d, 1013)->click();
            EditOf(d, 1014)->setText(QStringLiteral("typed.wde"));
            EditOf(d, 1016)->setText(QStringLiteral("Caf\u00e9"));
            RadioOf(d, 1011)->click();
            ButtonOf(d, 1)->click();
        });
        FormatFields fields;
        // RunDialog returns once the dialog is closed, so the script answers it from within this
        // call. True means OK, and the fields have then been filled.
        QVERIFY(services.RunDialog(fields));
        QCOMPARE(QString::fromStdString(fields.m_outputFile),
                 QStringLiteral("/chosen/PDB or WDE files *.pdb;*.wde.wde"));
        QCOMPARE(QString::fromStdString(fields.m_inputFile), QStringLiteral("typed.wde"));
        QCOMPARE(fields.m_direction, DirectionWindowsToPalm);
        // The fields hold UTF-8: the one character U+00E9 typed in the edit comes out as the two
        // bytes C3 A9.
        QCOMPARE(fields.m_dbName, std::string("Caf\xC3\xA9"));

        Script cancel;
        cancel.Then<CPDBTOLISTSDlg>([](CPDBTOLISTSDlg* d) {
            // The edit is changed before Cancel, so the check that the field still holds its
            // default proves that a cancelled dialog hands nothing over.
            EditOf(d, 1000)->clear();
            ButtonOf(d, 2)->click();
        });
        PdbToListsFields untouched;
        QVERIFY(!services.RunDialog(untouched));
        QCOMPARE(untouched.m_pdbFile, std::string("LexicardDB.pdb"));
    }

    // UTF-8 chosen in the dialog reaches the job, which says in a box of its
    // own what it skipped.
    void utf8ScanSaysWhatItSkipped() {
        const QString text = dir.filePath("utf8.txt");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "Café Ćevapi café" in UTF-8. The literal is split before "evapi" because a hex escape
        // takes as many hex digits as follow: unsplit, the "e" would be read as part of \x86.
        file.write(
            "Caf\xC3\xA9 \xC4\x86"
            "evapi caf\xC3\xA9");
        // The file must be closed before the job runs, or the bytes might still sit in the buffer
        // and the job find an empty text.
        file.close();
        const QString words = dir.filePath("utf8-words.txt");

        CMainDlg main;
        GuiServices services(main);
        OperationsDriver driver(services);
        main.onOk = [&driver] { driver.OnOk(); };
        QStringList shown;
        auto recordBox = [&](QMessageBox* box) {
            shown << box->text();
            box->button(QMessageBox::Ok)->click();
        };
        Script script;
        script
            .Then<CMainDlg>([&](CMainDlg* m) {
                RadioOf(m, 1005)->click();
                ButtonOf(m, 1)->click();
            })
            .Then<CSCANTEXTDlg>([&](CSCANTEXTDlg* d) {
                EditOf(d, 1000)->setText(text);
                EditOf(d, 1001)->setText(words);
                // Index 1 is UTF-8. Left at index 0, the scan would read each of these bytes as a
                // character of Windows-1252.
                d->findChild<QComboBox*>(QStringLiteral("encoding"))->setCurrentIndex(1);
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>(recordBox)
            .Then<QMessageBox>(recordBox)
            .Then<CMainDlg>([&](CMainDlg* m) { ButtonOf(m, 2)->click(); });
        RunMainLoop(main);

        QVERIFY(script.done());
        // "Café" and "café" are the two words counted. "Ćevapi" is skipped because its first
        // letter, U+0106, is not in Windows-1252, though it is sound UTF-8.
        QCOMPARE(shown, (QStringList{"2 words scaned in input file.  Word list saved.",
                                     "1 word skipped: it holds a character Windows-1252 lacks, "
                                     "or bytes that are not UTF-8."}));
        QFile list(words);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // Both spellings were folded into one lower-case entry with the count 2. The list is
        // written in the encoding chosen for the text, so the é is again two bytes, and the line
        // ends with CR LF.
        QCOMPARE(list.readAll(), QByteArray("2       caf\xC3\xA9\r\n"));
    }

    // A text row takes an archive through Browse, or a folder; the make
    // dialog adds each to the texts it names.
    void textRowsTakeArchivesAndFolders() {
        QString patternSeen;
        Chooser() = [&](QWidget*, const QString&, const QString& pattern) {
            patternSeen = pattern;
            return QStringLiteral("/corpora/letters.tar.gz");
        };
        ChooseFolder() = [](QWidget*) { return QStringLiteral("/corpora/novels"); };
        // The dialog is not shown: click() works on hidden buttons as well, and Fields() reads
        // what the edits hold at the moment, without an OK.
        CSCANTEXTDlg scan{ScanTextFields{}};
        scan.findChild<QPushButton*>(QStringLiteral("folder1004"))->click();
        QCOMPARE(scan.Fields().m_textFile, std::string("/corpora/novels"));
        // The scan takes one text, so this choice replaces the folder chosen before it. The make
        // dialog below appends instead and ends with three texts, in the order chosen.
        ButtonOf(&scan, 1004)->click();
        QCOMPARE(scan.Fields().m_textFile, std::string("/corpora/letters.tar.gz"));
        for (const char* kind : {"*.gz", "*.zip", "*.tar", "*.zst", "*.txt"})
            QVERIFY2(patternSeen.split(';').contains(QString::fromUtf8(kind)), kind);

        MakeFields fields;
        fields.m_textFiles = {"a.txt"};
        CMAKEDICTDlg make(fields);
        make.findChild<QPushButton*>(QStringLiteral("folder1120"))->click();
        ButtonOf(&make, 1120)->click();
        QCOMPARE(make.Fields().m_textFiles,
                 (std::vector<std::string>{"a.txt", "/corpora/novels", "/corpora/letters.tar.gz"}));
        // Making tells each file's encoding by default; the classic jobs
        // offer only the two they always had.
        auto* told = make.findChild<QComboBox*>(QStringLiteral("encoding"));
        QCOMPARE(told->currentText(), QStringLiteral("Told from each file's bytes"));
        QCOMPARE(make.Fields().m_encoding, TextEncoding::Auto);
        // Index 1 is UTF-8 here as in the scan's box, though index 0 differs: told from the bytes
        // here, Windows-1252 there.
        told->setCurrentIndex(1);
        QCOMPARE(make.Fields().m_encoding, TextEncoding::Utf8);
        QCOMPARE(scan.findChild<QComboBox*>(QStringLiteral("encoding"))->count(), 2);
    }

    // "Make dictionary..." beside "View dictionary...": its dialog takes
    // several texts through Browse, and the job reports in a box.
    void makeDictionaryRunsItsOwnJob() {
        const std::string folder = dir.path().toStdString();
        for (const char* name : {"a.txt", "b.txt"})
            QVERIFY(WriteFile(dir.filePath(name), "the cat and the dog\n"));
        // One name for each click on Browse: the chooser takes them off the front, so two clicks
        // give a.txt and then b.txt. A further click would find the list empty.
        QStringList chosen{dir.filePath("a.txt"), dir.filePath("b.txt")};
        Chooser() = [&](QWidget*, const QString&, const QString&) { return chosen.takeFirst(); };
        {
            // The reference dictionary the make needs is written by the same driver code on
            // scripted services, so no window comes up and the script below sees the make job's
            // windows alone.
            lt::ScriptedServices quiet;
            NewDictionaryFields fresh;
            fresh.m_outPdbFile = folder + "/ref.pdb";
            OperationsDriver(quiet).NewDictionary(fresh);
        }
        CMainDlg main;
        GuiServices services(main);
        OperationsDriver driver(services);
        main.onMake = [&driver] { driver.MakeDictionary(); };
        QStringList shown;
        Script script;
        script
            .Then<CMAKEDICTDlg>([&](CMAKEDICTDlg* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Make a dictionary from texts"));
                ButtonOf(d, 1120)->click();
                ButtonOf(d, 1120)->click();
                EditOf(d, 1103)->setText(dir.filePath("ref.pdb"));
                EditOf(d, 1104)->setText(dir.filePath("made.pdb"));
                EditOf(d, 1106)->setText(QStringLiteral("10"));
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>([&](QMessageBox* box) {
                shown << box->text();
                box->button(QMessageBox::Ok)->click();
            });
        main.show();
        main.findChild<QPushButton*>(QStringLiteral("makeDictionary"))->click();
        QTRY_VERIFY(script.done());
        // The script is done when the message is answered, which can be before the job has wound
        // up. Waiting for the job as well keeps `driver` and `services` from being destroyed under
        // it.
        QTRY_VERIFY(!services.jobRunning());
        // The two files hold "the", "cat", "and" and "dog", four different words, and the limit
        // leaves room for them all.
        QCOMPARE(shown, (QStringList{"4 of 4 words counted kept in 986 bytes; they save an "
                                     "estimated 50.0% of the keystrokes of the input."}));
        QVERIFY(QFile::exists(dir.filePath("made.pdb")));
    }

    // The make dialog's chart: one line per method with one point per limit,
    // the same figures as the sweep; the marker and the limit field follow
    // each other; a saved PNG is a picture of the chart.
    void theMakeDialogChartsSavingsBySize() {
        std::string text;
        std::mt19937 random(3);
        // 800 lines are 20 blocks of 40, so holding out every tenth block leaves parts on both
        // sides. Words have 2 to 7 letters: one from the first set, then 1 to 6 from the second.
        for (int line = 0; line < 800; ++line) {
            for (int k = 0; k < 8; ++k) {
                std::string w(1, "tsacbp"[random() % 6]);
                for (std::size_t n = 1 + random() % 6; n > 0; --n) w += "aeiounrst"[random() % 9];
                text += w + (k == 7 ? ".\n" : " ");
            }
        }
        QFile file(dir.filePath("text.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
        file.close();
        MakeFields fields;
        fields.m_textFiles = {dir.filePath("text.txt").toStdString()};
        fields.m_sizeLimit = "100";
        CMAKEDICTDlg dialog(fields);
        dialog.show();
        SavingsChart* chart = dialog.chart();
        QCOMPARE(chart->markerSeries()->at(0).x(), 100.0);
        // The spy is set up before the click so that no signal can be missed. The wait has a long
        // limit because the sweep makes a dictionary for each size limit.
        QSignalSpy shown(&dialog, &CMAKEDICTDlg::savingsShown);
        dialog.findChild<QPushButton*>(QStringLiteral("sweepButton"))->click();
        QVERIFY(shown.wait(60000));

        SweepInputs in;
        // Apart from the texts the make settings keep their defaults, as they do in the dialog's
        // fields. If a default changed on one side only, the figures compared below would part.
        in.make.texts = fields.m_textFiles;
        std::string error;
        QVERIFY(ParseSweepLimits(kDefaultSweepLimits, in.limits, error));
        // The sweep here works in a directory of its own, so its files do not mix with the test's
        // own in `dir`.
        QTemporaryDir scratch;
        in.scratch = scratch.path().toStdString();
        Swept swept;
        QCOMPARE(Sweep(store, in, swept), SweepResult::kDone);
        QCOMPARE(chart->makeSeries()->count(), 12);
        QCOMPARE(chart->classicSeries()->count(), 12);
        for (int i = 0; i < 12; ++i) {
            const SweepPoint& p = swept.points[static_cast<std::size_t>(i)];
            // rate() is a fraction and the axis is in percent: a rate of 0.25 is plotted at 25.
            QCOMPARE(chart->makeSeries()->at(i), QPointF(p.limit, p.made.savings.rate() * 100));
            QCOMPARE(chart->classicSeries()->at(i),
                     QPointF(p.limit, p.classic->savings.rate() * 100));
        }
        QCOMPARE(chart->xAxis()->titleText(), QStringLiteral("Size limit (K)"));
        QCOMPARE(chart->yAxis()->titleText(), QStringLiteral("Keystrokes saved (%)"));

        // The field moves the marker; a click on the chart moves the field.
        QLineEdit* limit = EditOf(&dialog, 1106);
        limit->setText(QStringLiteral("150"));
        QCOMPARE(chart->markerSeries()->at(0).x(), 150.0);
        // The plot area is settled by the layout, which needs the window on screen. Read too
        // early, it would give a wrong place to click.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Finds the pixel that stands for a limit of 300. The axis is linear, so the place is the
        // same share of the plot's width as of its range: on an axis from 0 to 400 it would be
        // three quarters of the way. The point then goes from the chart to the scene and on to the
        // viewport, which is the widget that takes the click.
        const QRectF plot = chart->chart()->plotArea();
        const QPointF onChart(plot.left() + plot.width() * (300 - chart->xAxis()->min()) /
                                                (chart->xAxis()->max() - chart->xAxis()->min()),
                              plot.center().y());
        const QPoint at = chart->mapFromScene(chart->chart()->mapToScene(onChart));
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
        const int chosen = limit->text().toInt();
        // The mouse position is in whole pixels and one pixel may cover more than one K, so a
        // click meant for 300 can land a little beside it. After that the field, the marker and
        // the dialog's value must agree exactly.
        QVERIFY2(std::abs(chosen - 300) <= 3, qPrintable(limit->text()));
        QCOMPARE(chart->markerSeries()->at(0).x(), static_cast<double>(chosen));
        QCOMPARE(dialog.Fields().m_sizeLimit, std::to_string(chosen));

        const QString png = dir.filePath("chart.png");
        SaveChooser() = [png](QWidget*, const QString&, const QString&) { return png; };
        dialog.findChild<QPushButton*>(QStringLiteral("saveChart"))->click();
        QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart->size());
        // Samples every fourth pixel in both directions. A blank image would give one colour,
        // while axes, text, lines and their smoothed edges give many.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 10, "a picture, not a blank");
        const QString svg = dir.filePath("chart.svg");
        // The path is the one thing Save is given, so its suffix decides the format: the same
        // chart comes out as SVG text here and as pixels above.
        QVERIFY(chart->Save(svg));
        QFile saved(svg);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<svg"));
    }

    // A text too short to hold a part out: the box says what the dialog can
    // do about it, not the command line's option.
    void theChartOfAShortTextSaysWhatToGive() {
        QFile file(dir.filePath("short.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 100; ++line) file.write("some words on a line\n");
        file.close();
        MakeFields fields;
        fields.m_textFiles = {dir.filePath("short.txt").toStdString()};
        CMAKEDICTDlg dialog(fields);
        dialog.show();
        QString said;
        Script script;
        script.Then<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        dialog.findChild<QPushButton*>(QStringLiteral("sweepButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), 60000);
        QCOMPARE(said, QStringLiteral("The texts are too short to hold a part out (every tenth "
                                      "block of 40 lines): give a text of more than 360 lines"));
    }

    // The progress dialog stands over the main dialog, modal to every window, and is
    // gone when the step ends.
    void progressShowsOverTheMainDialog() {
        CMainDlg main;
        main.show();
        GuiServices services(main);
        services.ShowProgress("Scanning text file", 0, 200);
        // A QPointer turns null when its object is deleted, which lets the end of the test see
        // that the dialog is really gone and not merely hidden.
        QPointer<QProgressDialog> progress = services.progressDialog();
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->parentWidget(), &main);
        QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
        QCOMPARE(progress->labelText(), QStringLiteral("Scanning text file"));
        // A step that reaches its end leaves the dialog up with its bar full, and the next step
        // goes on in the same dialog: `progress` is still good afterwards.
        services.ShowProgress("Scanning text file", 200, 200);
        QCOMPARE(progress->value(), progress->maximum());
        services.ShowProgress("Reading word list", 50, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list"));
        // Compared as a share of the maximum, 50 of 200 being a quarter, so the test does not
        // depend on the scale the bar uses.
        QCOMPARE(progress->value(), progress->maximum() / 4);
        // The file a step reads is named under it, until the reading ends.
        services.ShowProgressFile("b.txt in corpus.zip");
        services.ShowProgress("Reading word list", 60, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list\nb.txt in corpus.zip"));
        // An empty name takes the second line away again. Without this the label would go on
        // naming a file that is no longer being read.
        services.ShowProgressFile("");
        services.ShowProgress("Reading word list", 70, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list"));
        services.EndProgress();
        // No event loop runs between the two calls, so the dialog must be deleted within
        // EndProgress itself: a deletion put off until later would leave the pointer set here.
        QVERIFY(progress == nullptr);
        services.EndProgress();  // nothing left to end
    }

    // A job's warning and its yes-or-no question, in boxes over the main
    // dialog; only Yes says yes.
    void warningsAndQuestionsShowOverTheMainDialog() {
        CMainDlg main;
        main.show();
        GuiServices services(main);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* over = nullptr;
        Script warned;
        warned.Then<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            over = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        // Returns once the box has been answered, so the script must be done on the next line and
        // no waiting is needed.
        services.Warning("notes.txt looks like UTF-8: its text was read as Windows-1252");
        QVERIFY(warned.done());
        QCOMPARE(title, QStringLiteral("Warning"));
        QCOMPARE(text,
                 QStringLiteral("notes.txt looks like UTF-8: its text was read as Windows-1252"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(over, &main);

        // A job's warnings come together in one box, before its next message.
        QString listed;
        Script gathered;
        gathered.Then<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            listed = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        });
        // While the wait cursor is up, warnings are gathered and not shown, which the check in the
        // middle confirms. EndWaitCursor brings them up in one box, with their number as its text
        // and the warnings, one to a line, below.
        services.BeginWaitCursor();
        services.Warning("a.dat is not text");
        services.Warning("b.dat is not text");
        QVERIFY(!gathered.done());
        services.EndWaitCursor();
        QVERIFY(gathered.done());
        QCOMPARE(text, QStringLiteral("2 warnings:"));
        QCOMPARE(listed, QStringLiteral("a.dat is not text\nb.dat is not text"));

        // Four ways to answer. Return gives No because that is the default button, and Escape
        // gives No too, so a hasty key never agrees to a replacement.
        const std::pair<std::function<void(QMessageBox*)>, bool> answers[] = {
            {[](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
            {[](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, false},
            {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
            {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        };
        for (const auto& [answer, yes] : answers) {
            QString question;
            Script asked;
            asked.Then<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                icon = box->icon();
                over = box->parentWidget();
                answer(box);
            });
            QCOMPARE(services.Ask("Replace ref.pdb, which the job also reads?"), yes);
            QVERIFY(asked.done());
            QCOMPARE(question, QStringLiteral("Replace ref.pdb, which the job also reads?"));
            QCOMPARE(icon, QMessageBox::Question);
            QCOMPARE(over, &main);
        }
    }

    // What the command line adds to an error shows under the box's message;
    // the box after it has nothing added.
    void anErrorBoxSaysWhy() {
        {
            lt::ScriptedServices quiet;
            NewDictionaryFields fresh;
            fresh.m_outPdbFile = dir.filePath("ref.pdb").toStdString();
            OperationsDriver(quiet).NewDictionary(fresh);
        }
        // A folder with the name of a text file: it exists but cannot be read as one, so the
        // reason shown must differ from that for a missing file. mkdir fails on a name already
        // taken, so no other test may use this one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
        const std::pair<const char*, QString> cases[] = {
            {"missing.txt", QStringLiteral("there is no such file")},
            {"folder.txt", QStringLiteral("it is a folder")},
        };
        for (const auto& [name, why] : cases) {
            const QString words = dir.filePath(QString::fromUtf8(name));
            CMainDlg main;
            GuiServices services(main);
            OperationsDriver driver(services);
            main.onOk = [&driver] { driver.OnOk(); };
            QList<QPair<QString, QString>> shown;
            auto record = [&](QMessageBox* box) {
                shown.append({box->text(), box->informativeText()});
                box->button(QMessageBox::Ok)->click();
            };
            Script script;
            script
                .Then<CMainDlg>([&](CMainDlg* m) {
                    // The job constant serves as the id of the radio button that chooses the job.
                    RadioOf(m, JobListsToPdb)->click();
                    ButtonOf(m, 1)->click();
                })
                .Then<CLISTSTOPDBDlg>([&](CLISTSTOPDBDlg* d) {
                    EditOf(d, 1000)->setText(words);
                    EditOf(d, 1001)->clear();
                    EditOf(d, 1002)->setText(dir.filePath("ref.pdb"));
                    EditOf(d, 1007)->setText(dir.filePath("out.pdb"));
                    EditOf(d, 1009)->setText(QStringLiteral("10"));
                    ButtonOf(d, 1)->click();
                })
                .Then<QMessageBox>(record)
                .Then<CMainDlg>([](CMainDlg* m) { ButtonOf(m, 2)->click(); });
            RunMainLoop(main);
            QVERIFY2(script.done(), name);
            // A second box from the same services. The reason belongs to the first error, so here
            // the informative text must be empty; a reason kept from before would show up in the
            // last comparison.
            Script next;
            next.Then<QMessageBox>(record);
            services.MessageBox("Output database created successfully!", "Success",
                                MessageIcon::Information);
            QVERIFY(next.done());
            QCOMPARE(shown, (QList<QPair<QString, QString>>{
                                {"Cannot open word list file!", words + ": " + why},
                                {"Output database created successfully!", QString()}}));
        }
    }

    // A build whose output is its own reference asks first: Yes replaces the
    // reference, No writes nothing and says so.
    void replacingTheReferenceAsksFirst() {
        const QString words = dir.filePath("words.txt");
        QVERIFY(WriteFile(words, "5 kiwi\r\n3 lime\r\n"));
        const QString ref = dir.filePath("ref.pdb");
        // No comes first and must leave the reference as it was, then Yes must change it. The
        // dictionary is written afresh at the start of each round, so the rounds do not depend on
        // each other.
        for (const auto& [answer, replaced] :
             {std::pair{QMessageBox::No, false}, std::pair{QMessageBox::Yes, true}}) {
            {
                lt::ScriptedServices quiet;
                NewDictionaryFields fresh;
                fresh.m_outPdbFile = ref.toStdString();
                // ref.pdb may be there from the round before or from another test, so the driver
                // is told beforehand that it may be written over.
                fresh.m_replace = true;
                OperationsDriver(quiet).NewDictionary(fresh);
            }
            QFile file(ref);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The old bytes are what tells a replaced file from one left alone. The file is closed
            // before the job runs, so that the job can write the path and the same QFile can be
            // opened again afterwards.
            const QByteArray before = file.readAll();
            file.close();
            CMainDlg main;
            GuiServices services(main);
            OperationsDriver driver(services);
            main.onOk = [&driver] { driver.OnOk(); };
            QString question;
            QStringList outcomes;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            Script script;
            script
                .Then<CMainDlg>([](CMainDlg* m) {
                    RadioOf(m, JobListsToPdb)->click();
                    ButtonOf(m, 1)->click();
                })
                .Then<CLISTSTOPDBDlg>([&](CLISTSTOPDBDlg* d) {
                    EditOf(d, 1000)->setText(words);
                    EditOf(d, 1001)->clear();
                    EditOf(d, 1002)->setText(ref);
                    EditOf(d, 1007)->setText(ref);
                    EditOf(d, 1009)->setText(QStringLiteral("10"));
                    ButtonOf(d, 1)->click();
                })
                .Then<QMessageBox>([&, answer = answer](QMessageBox* box) {
                    question = box->text();
                    box->button(answer)->click();
                })
                .Every<QMessageBox>([&](QMessageBox* box) {
                    // Keeps the icon of the first outcome, the one whose text is checked first;
                    // later boxes do not overwrite it.
                    if (outcomes.isEmpty()) icon = box->icon();
                    outcomes << box->text();
                    box->button(QMessageBox::Ok)->click();
                })
                .Then<CMainDlg>([](CMainDlg* m) { ButtonOf(m, 2)->click(); });
            RunMainLoop(main);
            QVERIFY(script.done());
            QVERIFY2(question.contains(ref), qPrintable(question));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll() != before, replaced);
            file.close();
            QVERIFY(!outcomes.isEmpty());
            if (!replaced) {
                QCOMPARE(icon, QMessageBox::Critical);
                // After a No there is a single message, the refusal, and no success box behind it.
                QCOMPARE(outcomes.size(), 1);
                QVERIFY2(outcomes[0].endsWith(QStringLiteral(" - nothing written!")),
                         qPrintable(outcomes[0]));
                continue;
            }
            QCOMPARE(outcomes[0], QStringLiteral("Lexicard database file created successfully!"));
            DictionaryDocument made(store);
            QVERIFY(made.Open(ref.toStdString()).done());
            // The entry must carry the count from the list, "5 kiwi", which shows that the new
            // dictionary was built from the words and not just written empty over the old one.
            const std::vector<ListedEntry> entries = ListEntries(made.Image(), false);
            QVERIFY(std::find(entries.begin(), entries.end(), ListedEntry{"kiwi", 5}) !=
                    entries.end());
        }
    }

    // The make dialog opens again with what was last confirmed in it, after
    // the job failed too; what a Cancel left behind is not kept.
    void theMakeDialogKeepsWhatWasLastConfirmed() {
        for (const char* name : {"a.txt", "b.txt"})
            QVERIFY(WriteFile(dir.filePath(name), "the cat and the dog\n"));
        CMainDlg main;
        GuiServices services(main);
        OperationsDriver driver(services);
        main.onMake = [&driver] { driver.MakeDictionary(); };
        main.show();
        // Gathers the fields into a tuple so that two sets can be compared at once. A field added
        // to MakeFields has to be added here too, or losing it between two openings would go
        // unnoticed.
        auto fields = [](const MakeFields& f) {
            return std::tuple(f.m_textFiles, f.m_countFiles, f.m_phraseListFile, f.m_refPdbFile,
                              f.m_outPdbFile, f.m_dbName, f.m_sizeLimit, f.m_minLength,
                              f.m_maxLength, f.m_keptWordsFile, f.m_droppedWordsFile,
                              f.m_countsFile, f.m_encoding, f.m_mostFrequentOnly);
        };
        // A value for each edit by its id. The reference names a file that does not exist, so OK
        // closes the dialog and the job then fails, which is the case under test.
        const std::pair<int, QString> typed[] = {
            {1100, dir.filePath("a.txt") + "; " + dir.filePath("b.txt")},
            {1101, dir.filePath("counts.txt")},
            {1102, dir.filePath("phrases.txt")},
            {1103, dir.filePath("no-such-ref.pdb")},
            {1104, dir.filePath("made.pdb")},
            {1105, QStringLiteral("Kept")},
            {1106, QStringLiteral("64")},
            {1107, QStringLiteral("3")},
            {1108, QStringLiteral("20")},
            {1109, dir.filePath("kept.txt")},
            {1110, dir.filePath("dropped.txt")},
            {1111, dir.filePath("saved-counts.txt")},
        };
        MakeFields confirmed;
        QString error;
        Script failing;
        failing
            .Then<CMAKEDICTDlg>([&](CMAKEDICTDlg* d) {
                for (const auto& [id, text] : typed) EditOf(d, id)->setText(text);
                d->findChild<QComboBox*>(QStringLiteral("encoding"))->setCurrentIndex(1);
                d->findChild<QCheckBox*>(QStringLiteral("mostFrequent"))->setChecked(true);
                // Taken from the dialog itself just before OK, so the later openings are compared
                // with what the dialog understood and not with the raw texts typed.
                confirmed = d->Fields();
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>([&](QMessageBox* box) {
                error = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        auto* make = main.findChild<QPushButton*>(QStringLiteral("makeDictionary"));
        make->click();
        QTRY_VERIFY(failing.done());
        QTRY_VERIFY(make->isEnabled());  // the job has ended
        QVERIFY2(error.startsWith(QStringLiteral("Cannot open reference database file")),
                 qPrintable(error));
        // If these values equalled the defaults, a dialog that forgot everything would pass the
        // comparisons below.
        QVERIFY(fields(confirmed) != fields(MakeFields{}));

        // The first round opens the dialog after the failed job, changes the name to "Cancelled"
        // and cancels. The second must show "Kept" once more, so both rounds expect the same
        // fields.
        for (const char* round : {"after the error", "after a Cancel"}) {
            MakeFields shown;
            Script again;
            again.Then<CMAKEDICTDlg>([&](CMAKEDICTDlg* d) {
                shown = d->Fields();
                EditOf(d, 1105)->setText(QStringLiteral("Cancelled"));
                ButtonOf(d, 2)->click();
            });
            make->click();
            QTRY_VERIFY2(again.done(), round);
            QVERIFY2(fields(shown) == fields(confirmed), round);
        }
    }

    // An output inside the folder given as the text is one of the job's
    // inputs: the make dialog's job refuses it, naming both, and the text
    // stays as it was.
    void theMakeDialogRefusesAnOutputInsideItsTextFolder() {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ff")));
        const QString text = dir.filePath(QStringLiteral("ff/a.txt"));
        QVERIFY(WriteFile(text, "the cat and the dog\n"));
        CMainDlg main;
        GuiServices services(main);
        OperationsDriver driver(services);
        main.onMake = [&driver] { driver.MakeDictionary(); };
        main.show();
        QString error;
        Script script;
        script
            .Then<CMAKEDICTDlg>([&](CMAKEDICTDlg* d) {
                EditOf(d, 1100)->setText(dir.filePath(QStringLiteral("ff")));
                // The output is the very file that the folder given as text contains. The job can
                // see the clash only by comparing the output with the files inside the folder, not
                // with the folder's own path.
                EditOf(d, 1104)->setText(text);
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>([&](QMessageBox* box) {
                error = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        auto* make = main.findChild<QPushButton*>(QStringLiteral("makeDictionary"));
        make->click();
        QTRY_VERIFY(script.done());
        QTRY_VERIFY(make->isEnabled());
        // The path appears twice, once as the output and once as the text file it collides with.
        QCOMPARE(error, QStringLiteral("Cannot write output database file ") + text +
                            QStringLiteral(": it is the same file as text file ") + text +
                            QStringLiteral(" - nothing written!"));
        QFile kept(text);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // A refusal that came after the output was opened would already have emptied the text, so
        // its content is checked as well as the message.
        QCOMPARE(kept.readAll(), QByteArray("the cat and the dog\n"));
    }

    // A report posted as the work ended reaches the work's window after its
    // progress dialog is gone: it is dropped, not shown on what is gone.
    void aReportThatComesAfterItsProgressWentIsDropped() {
        // Declared before the progress dialog, which is given a reference to it, so it is still
        // alive when that dialog goes.
        BackgroundWork work;
        auto progress =
            std::make_unique<StopProgress>(QStringLiteral("Typing..."), 0, nullptr, work);
        // The report is queued, not delivered: no events are handled until sendPostedEvents below.
        // That leaves time to take the dialog away while the report is under way.
        work.Report("Typing", 1, 2);
        progress.reset();
        QVERIFY(!work.progress);
        // Delivers the waiting report now. There is nothing to compare afterwards: the test passes
        // if the delivery does not reach for the dialog that is gone.
        QCoreApplication::sendPostedEvents();
    }

    // The chart's sweep runs on a thread of its own: the click comes back
    // with it running, the event loop turns until it ends, and the points
    // are those of a sweep run here on the same inputs. Stop, or closing
    // the dialog, ends one with nothing drawn.
    void theChartsSweepLeavesTheEventLoopTurning() {
        const QString path = dir.filePath("long.txt");
        // Long enough for the sweep to be still running when the click returns; the checks right
        // after the click depend on it. A line has at most 111 bytes, so there are over 27000 of
        // them, far more than holding a part out needs.
        QVERIFY(WriteFile(path, VariedText(3'000'000, 5)));
        MakeFields fields;
        fields.m_textFiles = {path.toStdString()};
        CMAKEDICTDlg dialog(fields);
        dialog.show();
        auto* show = dialog.findChild<QPushButton*>(QStringLiteral("sweepButton"));
        // The 1 ms timer can tick only while the event loop turns. Its count is noted at the
        // moment the sweep is shown; -1 would mean that the signal never came.
        int ticks = 0;
        int ticksWhenShown = -1;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(1);
        QSignalSpy shown(&dialog, &CMAKEDICTDlg::savingsShown);
        connect(&dialog, &CMAKEDICTDlg::savingsShown, this, [&] { ticksWhenShown = ticks; });
        show->click();
        QVERIFY(dialog.sweeping());
        QVERIFY(!show->isEnabled());
        QVERIFY(!ButtonOf(&dialog, 1)->isEnabled());  // no OK while it runs
        bool postedWhileSweeping = false;
        // Posted now and run by the first turn of the loop inside wait(), so it records whether
        // the sweep was still going once other events were being handled.
        QTimer::singleShot(0, this, [&] { postedWhileSweeping = dialog.sweeping(); });
        QVERIFY(shown.wait(120000));
        QVERIFY(postedWhileSweeping);
        QVERIFY2(ticksWhenShown > 0, qPrintable(QString::number(ticksWhenShown)));
        QVERIFY(show->isEnabled());
        QVERIFY(ButtonOf(&dialog, 1)->isEnabled());

        // The same inputs as the dialog's, with the lengths turned from the fields' text into
        // numbers, so that the two sweeps can be compared point by point.
        SweepInputs in;
        in.make.texts = fields.m_textFiles;
        in.make.minLength = static_cast<std::uint16_t>(std::stoi(fields.m_minLength));
        in.make.maxLength = static_cast<std::uint16_t>(std::stoi(fields.m_maxLength));
        in.make.encoding = fields.m_encoding;
        std::string error;
        QVERIFY(ParseSweepLimits(kDefaultSweepLimits, in.limits, error));
        QTemporaryDir scratch;
        in.scratch = scratch.path().toStdString();
        Swept swept;
        QCOMPARE(Sweep(store, in, swept), SweepResult::kDone);
        QCOMPARE(swept.points.size(), std::size_t{12});
        // The last limit keeps more words than the first, so the limits do bind on this text.
        // Twelve equal points would make the comparison below prove little.
        QVERIFY(swept.points.back().made.words > swept.points.front().made.words);
        QVERIFY(SamePoints(dialog.chart()->points(), swept.points));

        const std::pair<const char*, std::function<void()>> ends[] = {
            {"Stop",
             [&] {
                 auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("progress"));
                 progress->findChild<QPushButton*>()->click();
             }},
            {"Cancel", [&] { ButtonOf(&dialog, 2)->click(); }},
        };
        for (const auto& [how, end] : ends) {
            // Clears what the round before left: the signals counted and the points drawn. The
            // dialog is shown again because a round may have closed it.
            shown.clear();
            dialog.chart()->SetPoints({});  // a sweep that ran to its end would fill it
            dialog.show();
            show->click();
            QVERIFY2(dialog.sweeping(), how);
            end();
            // The stop may already have taken effect inside end(). wait() looks for a signal that
            // comes after it is called, so it is used only while the sweep still runs; otherwise
            // it would sit out its whole time. savingsShown thus comes for a sweep cut short, too.
            if (dialog.sweeping()) QVERIFY2(shown.wait(120000), how);
            QVERIFY2(!dialog.sweeping(), how);
            QVERIFY2(show->isEnabled() && ButtonOf(&dialog, 1)->isEnabled(), how);
            QVERIFY2(dialog.chart()->points().empty(), how);
        }
        QVERIFY(!dialog.isVisible());  // closed by Cancel once the sweep stopped
    }

    // Make runs on a thread of its own: the main dialog is busy and no
    // other job starts from it until it ends; its question is asked over
    // the main dialog meanwhile; the file and the messages are those of the
    // job run here.
    void makeOnItsThreadWritesWhatTheJobWritesHere() {
        // Both makes are written as modified "now": the same now.
        struct FixedNow {
            // The variable is set for the life of this local and removed by the destructor, so a
            // check that fails and returns early does not leave the fixed time to later tests.
            FixedNow() { qputenv("SOURCE_DATE_EPOCH", "1268611200"); }
            ~FixedNow() { qunsetenv("SOURCE_DATE_EPOCH"); }
        } fixedNow;
        const QString text = dir.filePath("long.txt");
        // Long enough for the job to be running still when the click returns, so that the disabled
        // buttons can be seen.
        QVERIFY(WriteFile(text, VariedText(1'500'000, 9)));
        // Two references with the same content, one for the job in the window and one for the job
        // run here. The second case overwrites its reference, so sharing one would give the later
        // run a different input.
        for (const char* name : {"ref.pdb", "ref-here.pdb"}) {
            lt::ScriptedServices quiet;
            NewDictionaryFields fresh;
            fresh.m_outPdbFile = dir.filePath(name).toStdString();
            fresh.m_replace = true;
            OperationsDriver(quiet).NewDictionary(fresh);
        }
        struct Case {
            const char* out;  // in the GUI; "ref-here.pdb" for it here
            bool asks;        // the output is the reference
        };
        // The case that replaces the reference must come last: the first needs both references as
        // they were written above.
        for (const auto& [out, asks] : {Case{"made.pdb", false}, Case{"ref.pdb", true}}) {
            MakeFields fields;
            fields.m_textFiles = {text.toStdString()};
            fields.m_refPdbFile = dir.filePath("ref.pdb").toStdString();
            fields.m_outPdbFile = dir.filePath(out).toStdString();
            fields.m_sizeLimit = "60";
            fields.m_keptWordsFile = dir.filePath("kept.txt").toStdString();

            CMainDlg main;
            GuiServices services(main);
            OperationsDriver driver(services);
            main.onMake = [&driver] { driver.MakeDictionary(); };
            main.show();
            QStringList shown;
            bool busyWhenAsked = false;
            Script script;
            script.Then<CMAKEDICTDlg>([&](CMAKEDICTDlg* d) {
                // Only the fields this test sets are typed. The rest stay as the dialog opens them
                // and must equal the defaults of MakeFields, with which the job here is run.
                EditOf(d, 1100)->setText(text);
                EditOf(d, 1103)->setText(QString::fromStdString(fields.m_refPdbFile));
                EditOf(d, 1104)->setText(QString::fromStdString(fields.m_outPdbFile));
                EditOf(d, 1106)->setText(QString::fromStdString(fields.m_sizeLimit));
                EditOf(d, 1109)->setText(QString::fromStdString(fields.m_keptWordsFile));
                ButtonOf(d, 1)->click();
            });
            if (asks) {
                script.Then<QMessageBox>([&](QMessageBox* box) {
                    busyWhenAsked = main.busy() && box->parentWidget() == &main;
                    box->button(QMessageBox::Yes)->click();
                });
            }
            // Takes however many messages the job shows. Their number and texts are checked later
            // against those of the job run here.
            script.Every<QMessageBox>([&](QMessageBox* box) {
                shown << box->text();
                box->button(QMessageBox::Ok)->click();
            });
            auto* make = main.findChild<QPushButton*>(QStringLiteral("makeDictionary"));
            make->click();
            // The make dialog is answered within click(), so by now the job has been started and
            // not yet finished.
            QVERIFY2(services.jobRunning(), out);
            // OK, which would start another job, is disabled, while Quit stays enabled.
            for (int id : {1, 2}) QCOMPARE(ButtonOf(&main, id)->isEnabled(), id == 2);
            QVERIFY(!make->isEnabled());
            QVERIFY(!main.findChild<QPushButton*>(QStringLiteral("newDictionary"))->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!services.jobRunning(), 120000);
            QVERIFY(make->isEnabled() && ButtonOf(&main, 1)->isEnabled());
            QCOMPARE(busyWhenAsked, asks);

            lt::ScriptedServices here;
            // The same answer as the click on Yes above, so that both runs go the same way when
            // the reference is to be replaced.
            here.answer = true;
            MakeFields direct = fields;
            direct.m_refPdbFile = dir.filePath("ref-here.pdb").toStdString();
            direct.m_outPdbFile =
                dir.filePath(asks ? "ref-here.pdb" : "made-here.pdb").toStdString();
            direct.m_keptWordsFile = dir.filePath("kept-here.txt").toStdString();
            // A store of its own for the second run, so that nothing the other left behind can
            // help it or get in its way.
            RecordStore hereStore;
            hereStore.Initialize();
            RunMake(direct, here, hereStore);
            QStringList expected;
            for (const lt::Shown& box : here.shown) expected << QString::fromStdString(box.text);
            QCOMPARE(shown, expected);
            QCOMPARE(here.questions.size(), std::size_t{asks ? 1u : 0u});
            const lt::Bytes made = lt::ReadWholeFile(fields.m_outPdbFile);
            // Two missing or empty files would also compare as equal, so the output must first be
            // shown to have some size.
            QVERIFY(made.size() > 1000);
            // Compared byte for byte, the time of writing included, which is why the clock is
            // fixed at the top of the test.
            QVERIFY(made == lt::ReadWholeFile(direct.m_outPdbFile));
            QVERIFY(lt::ReadWholeFile(fields.m_keptWordsFile) ==
                    lt::ReadWholeFile(direct.m_keptWordsFile));
        }
    }

  private:
    // An empty path is what a chooser gives when the user cancels, so a test that sets none never
    // waits on a real file dialog. The file chooser must be set first, as the save chooser takes
    // its value.
    static void CancelChoosers() {
        Chooser() = [](QWidget*, const QString&, const QString&) { return QString(); };
        SaveChooser() = Chooser();
        ChooseFolder() = [](QWidget*) { return QString(); };
    }

    RecordStore store;
    // Removed with everything in it when the test object is destroyed, after the last test.
    QTemporaryDir dir;
};

// Creates the QApplication the widgets need and runs the tests. The .moc file has to be included
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(GuiTest)
#include "gui_test.moc"
