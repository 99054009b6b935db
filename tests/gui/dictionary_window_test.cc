// The dictionary window under the offscreen platform: what it shows of a
// dictionary the jobs built, the handheld's offers, edits with undo, saving,
// the question on closing with changes, and damaged files kept read-only.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/gui/dialogs.h"
#include "app/gui/dictionary_window.h"
#include "app/gui/evaluate_dialog.h"
#include "app/gui/gui_services.h"
#include "app/inspect/inspect_report.h"
#include "app/jobs/operations_driver.h"
#include "built_dictionary.h"
#include "engine_test_util.h"
#include "script.h"

using namespace lexicard;
using namespace lexicard::gui;
using lexicard::testing::Script;
namespace lt = lexicard::testing;

namespace {

// Drives dictionary windows through keys, clicks, menu actions and direct calls, and compares what
// they show and save with file bytes and with the results of RunCheck, RunPredict and RunEvaluate.
// A modal question blocks the call that raises it, so a Script holding the answers is set up
// before the action. Messages go to a replaced Complain hook that collects them for comparison.
// The test functions share one temporary directory, and each begins by building dict.pdb there
// again.
std::string Bytes(const QString& path) {
    lt::Bytes b = lt::ReadWholeFile(path.toStdString());
    return std::string(b.begin(), b.end());
}

}  // namespace

// QtTest runs the private slots as tests, apart from init and cleanup, which it calls around each
// of them. Helpers therefore belong in the plain private section, where they are not taken for
// tests.
class DictionaryWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QVERIFY(dir.isValid());
        // One object serves all the tests, so messages from the previous one would otherwise still
        // be in the list.
        complaints.clear();
        Complain() = [this](QWidget*, const QString& text) { complaints << text; };
    }
    void cleanup() {
        // Deleting a widget sends it no close event, so a window left with unsaved edits goes away
        // without asking, even after a failed test.
        for (DictionaryWindow* w : DictionaryWindow::OpenWindows()) {
            delete w;
        }
    }

    void showsTheCountsOfABuiltDictionary() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        QVERIFY(window != nullptr);
        // The [*] is Qt's place for the modified mark; windowTitle returns it as it was set,
        // whether or not the mark shows.
        QCOMPARE(window->windowTitle(), QStringLiteral("dict.pdb[*] - Dictionary"));
        QVERIFY(!window->isWindowModified());
        const QString header = window->findChild<QLabel*>(QStringLiteral("headerText"))->text();
        QVERIFY2(header.contains(QStringLiteral("Words: 6")), qPrintable(header));
        // Build supplies three phrases, and the one with frequency 1 is pruned.
        QVERIFY2(header.contains(QStringLiteral("Phrases: 2")), qPrintable(header));
        QVERIFY(header.contains(QStringLiteral("Creator: K418")));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("checkText"))->text(),
                 QStringLiteral("OK"));
        QCOMPARE(window->model(false).rowCount(), 6);
        QCOMPARE(window->model(true).rowCount(), 2);
        // Build writes this word with the single byte E9, so the row also shows that the byte was
        // decoded to the right character.
        QCOMPARE(window->model(false).row(1).text, QStringLiteral("caf\u00e9"));
        QCOMPARE(window->model(false).data(window->model(false).index(1, 2), Qt::DisplayRole),
                 QVariant(QStringLiteral("2 (c)")));

        // Sorted by a header: frequency both ways, then back to list order.
        auto* words = window->findChild<QTableView*>(QStringLiteral("words"));
        // Reads through the view's own model, so the values come in the order the table shows
        // them.
        auto column = [&](int c) {
            QStringList values;
            for (int r = 0; r < words->model()->rowCount(); ++r)
                values << words->model()->index(r, c).data().toString();
            return values;
        };
        words->sortByColumn(EntryModel::kFrequency, Qt::DescendingOrder);
        QCOMPARE(column(EntryModel::kFrequency), (QStringList{"9", "7", "6", "4", "3", "2"}));
        words->sortByColumn(EntryModel::kFrequency, Qt::AscendingOrder);
        // The lowest frequency is 2, which belongs to this word alone, so the first row is
        // unambiguous.
        QCOMPARE(column(EntryModel::kEntry).first(), QStringLiteral("caf\u00e9"));
        words->sortByColumn(EntryModel::kEntry, Qt::AscendingOrder);
        QCOMPARE(column(EntryModel::kEntry),
                 (QStringList{"apple", "caf\u00e9", "cherry", "chess", "dog", "zebra"}));
    }

    void prefixFiltersAndOffersWhatPredictOffers() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        QTest::keyClicks(window->findChild<QLineEdit*>(QStringLiteral("prefix")),
                         QStringLiteral("c"));
        const CommandResult predict = RunPredict(path.toStdString(), "c", 10, false);
        // join puts line breaks only between the offers, while the command also ends its last line
        // with one.
        QCOMPARE(window->Offers().join('\n') + '\n', QString::fromStdString(predict.output));
        QCOMPARE(window->Offers().size(), 3);
        auto* words = window->findChild<QAbstractItemView*>(QStringLiteral("words"));
        QCOMPARE(words->model()->rowCount(), 3);
        window->SetPrefix(QStringLiteral("Ch"));  // the handheld folds the first letter only
        QCOMPARE(words->model()->rowCount(), 2);  // cherry, chess
        // Offers come by falling frequency, each as the number, a tab and the word.
        QCOMPARE(window->Offers(), (QStringList{"9\tcherry", "4\tchess"}));
    }

    void anEditSavedAndReopenedStaysAndChecksClean() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        const std::string before = Bytes(path);
        // Entered with a capital, yet offered as "kiwi" after reopening.
        QVERIFY(window->AddEntry(false, QStringLiteral("Kiwi"), 5));
        QVERIFY(window->SetFrequency(false, "zebra", 700));
        QVERIFY(window->isWindowModified());
        QCOMPARE(Bytes(path), before);  // nothing written until saved
        QVERIFY(window->Save());
        QVERIFY(!window->isWindowModified());
        QCOMPARE(RunCheck(path.toStdString()).exitCode, 0);
        // The edited window goes first, so that what follows comes from the file and not from
        // edits still in memory.
        delete window;

        DictionaryWindow* again = DictionaryWindow::Open(path);
        again->SetPrefix(QStringLiteral("k"));
        QCOMPARE(again->Offers(), (QStringList{"5\tkiwi"}));
        again->SetPrefix(QStringLiteral("z"));
        QCOMPARE(again->Offers(), (QStringList{"700\tzebra"}));
    }

    void undoPutsBackTheExactBytes() {
        DictionaryWindow* window = DictionaryWindow::Open(Build());
        // A copy, not a reference: it has to keep the records as they were while the document
        // changes.
        const DictionaryImage original = window->document().Image();
        QVERIFY(window->AddEntry(true, QStringLiteral("d\u00e9j\u00e0 vu"), 6));
        // Two words removed in one call make one undo step, which is why the count below is 3 and
        // not 4.
        QVERIFY(window->RemoveEntries(false, {"apple", "cherry"}));
        // A frequency typed into its cell.
        EntryModel& words = window->model(false);
        // With "apple" gone, this word moves up from row 1 to row 0, the row edited next.
        QCOMPARE(words.row(0).text, QStringLiteral("caf\u00e9"));
        QVERIFY(words.setData(words.index(0, EntryModel::kFrequency), 44, Qt::EditRole));
        // Polled, so that an edit which reaches the history only through the event loop still
        // counts.
        QTRY_COMPARE(window->document().history().count(), 3);
        QCOMPARE(words.row(0).frequency, std::uint16_t{44});
        const DictionaryImage edited = window->document().Image();

        while (window->document().history().CanUndo()) window->Undo();
        QCOMPARE(window->document().Image().records, original.records);
        QCOMPARE(window->model(false).rowCount(), 6);
        // Undoing back to the state of the file clears the modified mark as well; no save is
        // needed.
        QVERIFY(!window->isWindowModified());
        while (window->document().history().CanRedo()) window->Redo();
        QCOMPARE(window->document().Image().records, edited.records);

        // A refusal says why and leaves nothing to undo.
        QVERIFY(!window->AddEntry(false, QStringLiteral("zebra"), 3));
        QCOMPARE(complaints, (QStringList{"The dictionary already holds \"zebra\"."}));
        // The three steps are the redone ones; a refused edit adds none.
        QCOMPARE(window->document().history().count(), 3);
    }

    void closingWithChangesAsks() {
        const QString path = Build();
        const std::string before = Bytes(path);
        // The window deletes itself after closing, and QPointer turns null when that happens,
        // where a plain pointer would dangle.
        QPointer<DictionaryWindow> window = DictionaryWindow::Open(path);
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        QString asked;
        Script cancel;
        // Set up before close, because close does not return until the question is answered.
        cancel.Then<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        // A cancelled question makes close return false, and the window stays up with its edits.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(asked, QStringLiteral("Save the changes to dict.pdb?"));

        Script discard;
        discard.Then<QMessageBox>(
            [](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
        QVERIFY(window->close());
        // The deletion happens after close has returned, once the event loop runs, so it is waited
        // for.
        QTRY_VERIFY(window.isNull());  // deleted on close
        QCOMPARE(Bytes(path), before);

        // Unchanged: closes without a question.
        QPointer<DictionaryWindow> clean = DictionaryWindow::Open(path);
        // No step is left to answer a question here, so one that appeared would not be dismissed.
        QVERIFY(clean->close());
    }

    // Quit closes the dictionary windows first: one whose question is
    // cancelled keeps the application running.
    void quittingClosesTheWindowsFirst() {
        QPointer<DictionaryWindow> window = DictionaryWindow::Open(Build());
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        CMainDlg main;
        Script cancel;
        cancel.Then<QMessageBox>(
            [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
        main.findChild<QPushButton*>(QStringLiteral("button2"))->click();  // Quit
        // Without this, a Quit that never asked could pass unnoticed.
        QVERIFY(cancel.done());
        // The refusal of one window cancels the whole quit: the dialog does not report quitting
        // and the window lives on.
        QVERIFY(!main.quit());
        QVERIFY(!window.isNull());
        Script discard;
        discard.Then<QMessageBox>(
            [](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
        main.findChild<QPushButton*>(QStringLiteral("button2"))->click();
        QVERIFY(main.quit());
        QTRY_VERIFY(window.isNull());
    }

    void aDamagedFileOpensReadOnlyWithItsProblems() {
        const QString path = Build();
        std::string bytes = Bytes(path);
        // In a PDB file the record list starts at byte 78, and its first entry begins with the
        // record's offset, high byte first: 00 00 00 60 would give 96. The casts to unsigned char
        // keep bytes from 80 up from being sign-extended.
        const std::size_t header = (std::size_t{static_cast<unsigned char>(bytes[78])} << 24) |
                                   (std::size_t{static_cast<unsigned char>(bytes[79])} << 16) |
                                   (std::size_t{static_cast<unsigned char>(bytes[80])} << 8) |
                                   static_cast<unsigned char>(bytes[81]);
        // Flipping a bit with XOR changes the byte whatever its value, so the file is sure to
        // differ from the good one.
        bytes[header + 7] = static_cast<char>(bytes[header + 7] ^ 0x40);
        // Written under another name, so the good dictionary stays as built.
        const QString damaged = dir.filePath(QStringLiteral("damaged.pdb"));
        lt::WriteWholeFile(damaged.toStdString(), lt::Bytes(bytes.begin(), bytes.end()));

        DictionaryWindow* window = DictionaryWindow::Open(damaged);
        QVERIFY(window != nullptr);
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("checkText"))
                    ->text()
                    .contains(QStringLiteral("read-only")));
        auto* problems = window->findChild<QListWidget*>(QStringLiteral("problems"));
        QVERIFY(problems->count() > 0);
        const CommandResult check = RunCheck(damaged.toStdString());
        // The list and the check command must agree on the first problem, so only the first line
        // of the output is taken.
        QCOMPARE(problems->item(0)->text() + '\n',
                 QString::fromStdString(check.output).section('\n', 0, 0) + '\n');
        // The damage lies in the first record and leaves the words readable, so all six are still
        // listed.
        QCOMPARE(window->model(false).rowCount(), 6);
        QVERIFY(
            !(window->model(false).flags(window->model(false).index(0, 1)) & Qt::ItemIsEditable));
        // Read-only holds for direct calls too, not just for cells, and the refused edit leaves
        // the history empty.
        QVERIFY(!window->AddEntry(false, QStringLiteral("kiwi"), 5));
        QCOMPARE(window->document().history().count(), 0);
    }

    // The same figures as `lexicard evaluate`, from the records as shown:
    // an unsaved edit counts. A text picked with Browse, in UTF-8.
    void evaluatesTheRecordsAsShown() {
        const QString path = Build();
        const QString text = dir.filePath(QStringLiteral("text.txt"));
        // Here the accented letter takes two bytes, while the dictionary was built from one; the
        // word is found only if the text is read as UTF-8. "kiwi" is the one word the dictionary
        // lacks.
        const std::string words = "Cherry chess kiwi caf\xC3\xA9 dog cherry\n";
        lt::WriteWholeFile(text.toStdString(), lt::Bytes(words.begin(), words.end()));
        // The path is captured by value because the hook stays installed after this test has
        // returned.
        Chooser() = [text](QWidget*, const QString&, const QString&) { return text; };
        DictionaryWindow* window = DictionaryWindow::Open(path);
        // Runs one evaluation through the menu and returns the text of the result box, or "none"
        // if the steps have not finished within 30 seconds. The added line break matches the end
        // of the command's output.
        auto evaluate = [&](int count) {
            QString shown;
            Script script;
            script
                .Then<EvaluateDialog>([count](EvaluateDialog* dialog) {
                    // This is Browse; it gets its path from the Chooser hook above instead of a
                    // file dialog.
                    dialog->findChild<QPushButton*>(QStringLiteral("button1101"))->click();
                    dialog->findChild<QComboBox*>(QStringLiteral("encoding"))->setCurrentIndex(1);
                    dialog->findChild<QSpinBox*>(QStringLiteral("count"))->setValue(count);
                    dialog->accept();
                })
                .Then<QMessageBox>([&](QMessageBox* box) {
                    shown = box->informativeText();
                    box->accept();
                });
            window->findChild<QAction*>(QStringLiteral("evaluateAction"))->trigger();
            // Shown once the typing, on its own thread, has ended.
            if (!QTest::qWaitFor([&] { return script.done(); }, 30000))
                return QStringLiteral("none");
            return shown + '\n';
        };
        for (int count : {5, 1}) {
            // The command reads the file on disk, which still equals the window's records, as
            // nothing has been edited yet.
            const CommandResult expected =
                RunEvaluate(path.toStdString(), text.toStdString(), static_cast<std::size_t>(count),
                            TextEncoding::Utf8, false);
            QCOMPARE(evaluate(count), QString::fromStdString(expected.output));
        }
        QVERIFY(evaluate(5).contains(QStringLiteral("Unknown words:      1\n")));  // kiwi
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        // The file still lacks "kiwi", so a count of 0 can only come from the edited records in
        // the window.
        QVERIFY(evaluate(5).contains(QStringLiteral("Unknown words:      0\n")));

        QFile::remove(text);
        Script gone;
        // Accepted without choosing a text: the complaint names the removed file, so the dialog
        // still held the path from the last run.
        gone.Then<EvaluateDialog>([](EvaluateDialog* dialog) { dialog->accept(); });
        window->findChild<QAction*>(QStringLiteral("evaluateAction"))->trigger();
        QTRY_COMPARE(complaints, (QStringList{QStringLiteral("Cannot open text file ") + text +
                                              QStringLiteral(": there is no such file")}));
    }

    // The typing runs on a thread of its own: the window takes an edit
    // meanwhile, which the figures do not count (the records are those shown
    // when it began). Closing the window stops one, and nothing is shown.
    void anEvaluationLeavesTheWindowUsable() {
        const QString path = Build();
        const QString text = dir.filePath(QStringLiteral("long.txt"));
        std::string words;
        while (words.size() < 4'000'000) words += "cherry chess kiwi dog cherry Chess\n";
        // Each line is 35 bytes, so the text is about 114,000 lines long. The checks made right
        // after the start rely on the evaluation still running then.
        lt::WriteWholeFile(text.toStdString(), lt::Bytes(words.begin(), words.end()));
        DictionaryWindow* window = DictionaryWindow::Open(path);
        // Counts finished evaluations over the whole test; two are started, but one signal is
        // expected at the end.
        QSignalSpy evaluated(window, &DictionaryWindow::evaluated);
        // The dialog's step, then those the caller adds; then the menu.
        auto fill = [&](Script& script) -> Script& {
            // Encoding and count keep the dialog's initial values, which the command call below
            // has to match with Auto and 5. The script is returned so that the caller can add the
            // steps that follow.
            return script.Then<EvaluateDialog>([&](EvaluateDialog* dialog) {
                dialog->findChild<QLineEdit*>(QStringLiteral("edit1100"))->setText(text);
                dialog->accept();
            });
        };
        auto trigger = [&] {
            window->findChild<QAction*>(QStringLiteral("evaluateAction"))->trigger();
        };
        QString shown;
        Script script;
        fill(script).Then<QMessageBox>([&](QMessageBox* box) {
            shown = box->informativeText();
            box->accept();
        });
        trigger();
        // The menu action returns while the typing goes on, so this state can be seen before any
        // result exists.
        QVERIFY(window->evaluating());
        // The disabled action keeps a second evaluation from being started from the menu while one
        // runs.
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("evaluateAction"))->isEnabled());
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        QVERIFY(evaluated.wait(60000));
        // The signal and the result box are separate events, so the box may still be waiting for
        // its answer.
        QTRY_VERIFY(script.done());
        // "kiwi" was never saved, so the file still holds the records the evaluation started with.
        const CommandResult expected =
            RunEvaluate(path.toStdString(), text.toStdString(), 5, TextEncoding::Auto, false);
        QCOMPARE(shown + '\n', QString::fromStdString(expected.output));
        QVERIFY(shown.contains(QStringLiteral("Unknown words:")));
        QVERIFY(!shown.contains(QStringLiteral("Unknown words:      0\n")));  // kiwi, added since

        QPointer<DictionaryWindow> closing(window);
        Script closed;
        fill(closed).Then<QMessageBox>([](QMessageBox* box) {
            // The only box allowed here is the question about the unsaved "kiwi"; a result box
            // would have another name.
            QCOMPARE(box->objectName(), QStringLiteral("unsavedChanges"));
            box->button(QMessageBox::Discard)->click();
        });
        trigger();
        QVERIFY(window->evaluating());
        QVERIFY(window->close());
        // Closing has stopped the evaluation by the time close returns. The window can still be
        // asked, as it is deleted only later.
        QVERIFY(!window->evaluating());
        QTRY_VERIFY(closing == nullptr);
        QVERIFY(closed.done());
        // The stopped evaluation sent no signal, so the count stays at the one from the first run.
        QCOMPARE(evaluated.count(), 1);
    }

    void theMainDialogOpensADictionaryWindow() {
        const QString path = Build();
        Chooser() = [path](QWidget*, const QString&, const QString& pattern) {
            // The path is given only for this exact pattern, so the filter the dialog asks for is
            // tested as well.
            return pattern == QStringLiteral("*.pdb;*.wde") ? path : QString();
        };
        CMainDlg main;
        OpenChosenDictionaries(main);
        main.findChild<QPushButton*>(QStringLiteral("viewDictionary"))->click();
        QCOMPARE(DictionaryWindow::OpenWindows().size(), std::size_t{1});
        QCOMPARE(DictionaryWindow::OpenWindows()[0]->windowTitle(),
                 QStringLiteral("dict.pdb[*] - Dictionary"));
    }

    // The main dialog stays up beside the windows it opens, and they take
    // keys and clicks meanwhile, on its later showings too: the events go
    // through the window system, as a person's do, so a modal main dialog
    // would swallow them.
    void aWindowOpenedFromTheMainDialogTakesInput() {
        const QString path = Build();
        Chooser() = [path](QWidget*, const QString&, const QString&) { return path; };
        CMainDlg main;
        OpenChosenDictionaries(main);
        QPointer<DictionaryWindow> window;
        QStringList typed;
        int tab = -1;
        // The key is sent to the native window, not to the line edit, so focus has to be in the
        // edit first. The text after each key is recorded for the comparison at the end.
        auto type = [&](char key) {
            auto* prefix = window->findChild<QLineEdit*>(QStringLiteral("prefix"));
            prefix->setFocus();
            QTest::keyClick(window->windowHandle(), key);
            typed << prefix->text();
        };
        Script script;
        script
            .Then<CMainDlg>([&](CMainDlg* m) {
                m->findChild<QPushButton*>(QStringLiteral("viewDictionary"))->click();
                QCOMPARE(DictionaryWindow::OpenWindows().size(), std::size_t{1});
                window = DictionaryWindow::OpenWindows()[0];
                // Events sent to a window that is not on screen yet could be lost.
                QVERIFY(QTest::qWaitForWindowExposed(window));
                type('c');
                QTabBar* bar = window->findChild<QTabWidget*>()->tabBar();
                // The click also goes to the whole window, so the centre of the second tab is
                // mapped from the bar's coordinates to the window's.
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                                  bar->mapTo(window, bar->tabRect(1).center()));
                tab = bar->currentIndex();
                // The window active as the main dialog shows again.
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                // With no job set, OK does not end the loop: the dialog shows again, which the
                // second step waits for.
                m->findChild<QPushButton*>(QStringLiteral("button1"))->click();  // OK: no job set
            })
            .Then<CMainDlg>([&](CMainDlg* m) {
                QVERIFY(m->isVisible());
                type('h');
                m->findChild<QPushButton*>(QStringLiteral("button2"))->click();  // Quit
            });
        RunMainLoop(main);
        // A check that fails inside a step only leaves that step, so this confirms that both
        // showings took place.
        QVERIFY(script.done());
        // The second key adds to the first: "c" before the dialog shows again, "ch" after.
        QCOMPARE(typed, (QStringList{"c", "ch"}));
        QCOMPARE(tab, 1);
    }

    // Save As onto the window's own file under another name, a hard or a
    // symbolic link, is refused naming both, and nothing is written; under
    // its own name it is a Save, which asks first when the file changed on
    // disk.
    void saveAsNeverWritesOverItsOwnFileUnasked() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        const std::string before = Bytes(path);
        const QString hard = dir.filePath(QStringLiteral("hard.pdb"));
        const QString soft = dir.filePath(QStringLiteral("soft.wde"));
        // A hard link has no target to resolve, so comparing paths cannot reveal it; the files
        // themselves have to be compared.
        std::filesystem::create_hard_link(path.toStdString(), hard.toStdString());
        std::filesystem::create_symlink(path.toStdString(), soft.toStdString());
        for (const QString& alias : {hard, soft}) {
            // Emptied for each alias, so that the count of 1 below belongs to this attempt.
            complaints.clear();
            QVERIFY2(!window->SaveAs(alias), qPrintable(alias));
            QCOMPARE(complaints.size(), 1);
            QVERIFY2(complaints[0].contains(alias) && complaints[0].contains(path),
                     qPrintable(complaints[0]));
            QCOMPARE(Bytes(path), before);
            QVERIFY(window->isWindowModified());
            // A refused save must not move the window to the alias either.
            QCOMPARE(window->document().path(), path.toStdString());
        }

        // The move puts a new file at this path, so the window's own name now leads to contents it
        // has never read.
        const std::string replaced = ReplaceBehindItsBack(path, "8 mango\n");
        QString asked;
        Script cancel;
        cancel.Then<QMessageBox>([&](QMessageBox* box) {
            asked = box->objectName();
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!window->SaveAs(path));
        QVERIFY(cancel.done());
        QCOMPARE(asked, QStringLiteral("changedOnDiskQuestion"));
        QCOMPARE(Bytes(path), replaced);
    }

    // Another program replaces the file while the window holds unsaved
    // edits: a bar says so, and saving asks. Each answer does what it says,
    // and no edit is lost unless the person chooses to lose it.
    void savingOverAFileChangedBehindItsBackAsks() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        auto* bar = window->findChild<QWidget*>(QStringLiteral("changedOnDisk"));
        QVERIFY(!bar->isVisible());
        QVERIFY(window->AddEntry(false, QStringLiteral("kiwi"), 5));
        const std::string replaced = ReplaceBehindItsBack(path, "8 mango\n");
        // The change is noticed through the event loop, some time after the move, so the bar is
        // waited for.
        QTRY_VERIFY(bar->isVisible());

        // Saves, answers the question with the button of that object name, and returns what Save
        // returned. A name that no button has, such as "cancel" here, falls back to the standard
        // Cancel button. Only "reload" brings a second question, answered by confirm.
        auto answer = [&](const char* button, bool confirm = false) {
            QString asked;
            auto script = std::make_unique<Script>();
            script->Then<QMessageBox>([&asked, button](QMessageBox* box) {
                QCOMPARE(box->objectName(), QStringLiteral("changedOnDiskQuestion"));
                asked = box->text();
                if (auto* b = box->findChild<QPushButton*>(QString::fromUtf8(button))) {
                    b->click();
                } else {
                    box->button(QMessageBox::Cancel)->click();
                }
            });
            if (std::string(button) == "reload") {
                script->Then<QMessageBox>([confirm](QMessageBox* box) {
                    QCOMPARE(box->objectName(), QStringLiteral("confirmReload"));
                    box->button(confirm ? QMessageBox::Yes : QMessageBox::No)->click();
                });
            }
            const bool saved = window->Save();
            // QVERIFY leaves its function with a plain return, which does not compile in a lambda
            // that returns bool. The inner lambda takes that return, and a failure is still
            // recorded.
            [&] { QVERIFY(script->done()); }();
            [&] {
                QCOMPARE(asked, QStringLiteral(
                                    "dict.pdb changed on disk since it was opened or last saved."));
            }();
            return saved;
        };
        QVERIFY(!answer("cancel"));
        QCOMPARE(Bytes(path), replaced);
        QVERIFY(window->isWindowModified());
        QVERIFY(!answer("reload", false));  // reload asked, then not confirmed
        QCOMPARE(Bytes(path), replaced);
        QVERIFY(window->isWindowModified());
        // The declined reload leaves the "kiwi" edit in place and undoable.
        QCOMPARE(window->document().history().count(), 1);

        QVERIFY(answer("overwrite"));
        QVERIFY(!window->isWindowModified());
        QVERIFY(!bar->isVisible());
        QCOMPARE(RunCheck(path.toStdString()).exitCode, 0);
        // Read from the file by the command, so this proves that the window's records replaced the
        // other program's.
        QCOMPARE(QString::fromStdString(RunPredict(path.toStdString(), "k", 5, false).output),
                 QStringLiteral("5\tkiwi\n"));
        // Saved over by the window itself: no question next time.
        QVERIFY(window->AddEntry(false, QStringLiteral("lime"), 3));
        QVERIFY(window->Save());

        QVERIFY(window->AddEntry(false, QStringLiteral("plum"), 2));
        ReplaceBehindItsBack(path, "8 mango\n");
        // Reloading answers the question but writes nothing, so Save still returns false.
        QVERIFY(!answer("reload", true));
        QVERIFY(!window->isWindowModified());
        // The old steps belong to records that are gone, so the history starts empty after a
        // reload.
        QCOMPARE(window->document().history().count(), 0);
        window->SetPrefix(QStringLiteral("m"));
        QCOMPARE(window->Offers(), (QStringList{"8\tmango"}));  // the new entries
        window->SetPrefix(QStringLiteral("p"));
        QCOMPARE(window->Offers(), QStringList{});
    }

    // With no unsaved edits, a change on disk offers to reload at once.
    void aCleanWindowOffersToReload() {
        const QString path = Build();
        DictionaryWindow* window = DictionaryWindow::Open(path);
        Script no;
        // No action of the test raises this question; it comes up by itself once the change is
        // noticed, so the answer is prepared before the file is replaced.
        no.Then<QMessageBox>([](QMessageBox* box) {
            QCOMPARE(box->objectName(), QStringLiteral("reloadOffer"));
            QCOMPARE(box->text(), QStringLiteral("dict.pdb changed on disk. Reload it?"));
            box->button(QMessageBox::No)->click();
        });
        ReplaceBehindItsBack(path, "8 mango\n");
        QTRY_VERIFY(no.done());
        auto* bar = window->findChild<QWidget*>(QStringLiteral("changedOnDisk"));
        // Declining leaves the bar up, as the window still differs from the file.
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(window->model(false).rowCount(), 6);  // declined: as it was

        Script yes;
        yes.Then<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        // Two words this time, so the row count tells the new records from the old six. The window
        // also has to notice a second replacement after the first was declined.
        ReplaceBehindItsBack(path, "8 mango\n9 melon\n");
        QTRY_COMPARE(window->model(false).rowCount(), 2);
        QVERIFY(!bar->isVisible());
        QVERIFY(yes.done());
    }

    // Two windows on one file: the one without edits may not write over the
    // other's unsaved edits.
    void anotherWindowsUnsavedEditsBlockTheSave() {
        const QString path = Build();
        DictionaryWindow* first = DictionaryWindow::Open(path);
        QVERIFY(first->AddEntry(false, QStringLiteral("kiwi"), 5));
        // Opening the same path again gives a second window with its own document, not the first
        // one.
        DictionaryWindow* second = DictionaryWindow::Open(path);
        QVERIFY(second->AddEntry(false, QStringLiteral("lime"), 3));
        const std::string before = Bytes(path);
        // Refused outright, without a question, because the first window's edits would be at
        // stake.
        QVERIFY(!second->Save());
        QCOMPARE(complaints,
                 (QStringList{"dict.pdb is open with unsaved edits in another window, "
                              "\"dict.pdb - Dictionary\": save or close that window first."}));
        QCOMPARE(Bytes(path), before);
        // Save As to the same path must not be a way round the refusal.
        QVERIFY(!second->SaveAs(path));
        QCOMPARE(Bytes(path), before);
        // Elsewhere is fine; then the first window's file is its own again.
        QVERIFY(second->SaveAs(dir.filePath(QStringLiteral("copy.pdb"))));
        // The file has not changed since the first window opened it, so this save needs no answer.
        QVERIFY(first->Save());
        QCOMPARE(QString::fromStdString(RunPredict(path.toStdString(), "k", 5, false).output),
                 QStringLiteral("5\tkiwi\n"));
    }

  private:
    // Six words and two phrases, built by the jobs; pruning took the rarest.
    QString Build() {
        const QString out = dir.filePath(QStringLiteral("dict.pdb"));
        // Each line is a frequency and an entry. The hex escape in the fourth word ends only
        // because a backslash follows; a digit or a letter from a to f there would be read as part
        // of it.
        lt::BuildDictionary(dir.path().toStdString(),
                            "7 zebra\n3 apple\n9 cherry\n2 caf\xE9\n4 chess\n6 dog\n",
                            "5 how are you\n4 see you\n1 gone\n", out.toStdString());
        return out;
    }

    // A new dictionary of `words` moved over `path`, as a build or a sync
    // tool replaces a file; its bytes.
    std::string ReplaceBehindItsBack(const QString& path, const std::string& words) {
        // Built under another name first, so the watched path changes in a single step and never
        // holds a half-written dictionary.
        const QString made = dir.filePath(QStringLiteral("made.pdb"));
        lt::BuildDictionary(dir.path().toStdString(), words, "", made.toStdString());
        // Read before the move, since made.pdb no longer exists after it.
        const std::string bytes = Bytes(made);
        std::filesystem::rename(made.toStdString(), path.toStdString());
        return bytes;
    }

    // Lives as long as the test object, so files of earlier tests remain until the run ends, when
    // the directory is removed.
    QTemporaryDir dir;
    QStringList complaints;
};

// Creates the application object that widgets need, then runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(DictionaryWindowTest)
#include "dictionary_window_test.moc"
