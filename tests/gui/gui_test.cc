// The graphical front end driven as a user would, under the offscreen
// platform: the main dialog, each job dialog with its defaults and tab
// order, OK and Cancel, the message boxes, the About box and Quit.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <deque>
#include <functional>
#include <random>

#include "app/gui/dialogs.h"
#include "app/gui/gui_services.h"
#include "app/gui/savings_chart.h"
#include "app/jobs/operations_driver.h"
#include "engine/record_store.h"
#include "script.h"
#include "scripted_services.h"

using namespace lexicard;
using namespace lexicard::gui;
using lexicard::testing::Script;
namespace lt = lexicard::testing;

namespace {

QPushButton* ButtonOf(QWidget* w, int id) {
    return w->findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}
QLineEdit* EditOf(QWidget* w, int id) {
    return w->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
}
QRadioButton* RadioOf(QWidget* w, int id) {
    return w->findChild<QRadioButton*>(QStringLiteral("radio%1").arg(id));
}

QStringList TabOrder(QWidget* first, int count) {
    QStringList names;
    QWidget* w = first;
    while (names.size() < count) {
        if (w->focusPolicy() & Qt::TabFocus) names << w->objectName();
        w = w->nextInFocusChain();
        if (w == first) break;
    }
    return names;
}

struct Box {
    QString text, title;
    QMessageBox::Icon icon;
    bool waitCursor;
};

}  // namespace

class GuiTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        theStore = &store;
        store.Initialize();
        QVERIFY(dir.isValid());
    }

    void mainDialogShowsWithTheFirstJobChecked() {
        CMainDlg main;
        QCOMPARE(main.windowTitle(), QStringLiteral("Lexicard Database Builder"));
        QVERIFY(RadioOf(&main, 1003)->isChecked());
        QCOMPARE(main.CheckedJob(), JobPdbToLists);
        QCOMPARE(TabOrder(ButtonOf(&main, 1), 6),
                 (QStringList{"button1", "button2", "radio1003", "radio1004", "radio1005",
                              "radio1006"}));
        QVERIFY(!main.windowIcon().isNull());
    }

    void jobDialogsOpenWithTheirDefaultsAndTabOrder() {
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
        QCOMPARE(d.Fields().m_direction, 0);  // 0 until OK
        QCOMPARE(TabOrder(ButtonOf(&d, 1), 6),
                 (QStringList{"button1", "button2", "edit1014", "button1012", "edit1015",
                              "button1013"}));
    }

    // A whole session: a failing export, a scan, a cancelled format change,
    // the About box, then Quit.
    void aSessionRunsJobsUntilQuit() {
        const QString text = dir.filePath("notes.txt");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the fox and the dog and the cat");
        file.close();
        const QString words = dir.filePath("words.txt");

        CMainDlg main;
        GuiServices services(main);
        OperationsDriver driver(services);
        main.onOk = [&driver] { driver.OnOk(); };
        std::vector<Box> boxes;
        int showings = 0;
        auto recordBox = [&](QMessageBox* box) {
            boxes.push_back(Box{box->text(), box->windowTitle(), box->icon(),
                                QApplication::overrideCursor() != nullptr &&
                                    QApplication::overrideCursor()->shape() == Qt::WaitCursor});
            box->button(QMessageBox::Ok)->click();
        };

        Script script;
        script
            .Then<CMainDlg>([&](CMainDlg* m) {
                ++showings;
                QVERIFY(RadioOf(m, 1003)->isChecked());
                ButtonOf(m, 1)->click();
            })
            .Then<CPDBTOLISTSDlg>([&](CPDBTOLISTSDlg* d) {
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
                QTest::keyClick(m, Qt::Key_F1);
            })
            .Then<CAboutDlg>([&](CAboutDlg* about) {
                QCOMPARE(about->windowTitle(), QStringLiteral("About Lexicard Database Builder"));
                ButtonOf(about, 1)->click();
            })
            .Then<CMainDlg>([&](CMainDlg* m) {
                QVERIFY(!m->quit());
                ButtonOf(m, 2)->click();  // Quit
            });
        RunMainLoop(main);

        QVERIFY(script.done());
        QVERIFY(main.quit());
        QCOMPARE(showings, 4);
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
        QCOMPARE(store.FindMemoryDatabase("tempdb"), MaxMemoryDatabases);
    }

    void browseFillsTheEditAndOkHandsOverTheFields() {
        Chooser() = [](QWidget*, const QString& description, const QString& pattern) {
            return QStringLiteral("/chosen/%1 %2.wde").arg(description, pattern);
        };
        CMainDlg main;
        GuiServices services(main);
        Script script;
        script.Then<CFORMATDlg>([](CFORMATDlg* d) {
            ButtonOf(d, 1013)->click();
            EditOf(d, 1014)->setText(QStringLiteral("typed.wde"));
            RadioOf(d, 1011)->click();
            ButtonOf(d, 1)->click();
        });
        FormatFields fields;
        QVERIFY(services.RunDialog(fields));
        QCOMPARE(QString::fromStdString(fields.m_outputFile),
                 QStringLiteral("/chosen/PDB or WDE files *.pdb;*.wde.wde"));
        QCOMPARE(QString::fromStdString(fields.m_inputFile), QStringLiteral("typed.wde"));
        QCOMPARE(fields.m_direction, DirectionWindowsToPalm);

        Script cancel;
        cancel.Then<CPDBTOLISTSDlg>([](CPDBTOLISTSDlg* d) {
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
        file.write(
            "Caf\xC3\xA9 \xC4\x86"
            "evapi caf\xC3\xA9");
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
                d->findChild<QComboBox*>(QStringLiteral("encoding"))->setCurrentIndex(1);
                ButtonOf(d, 1)->click();
            })
            .Then<QMessageBox>(recordBox)
            .Then<QMessageBox>(recordBox)
            .Then<CMainDlg>([&](CMainDlg* m) { ButtonOf(m, 2)->click(); });
        RunMainLoop(main);

        QVERIFY(script.done());
        QCOMPARE(shown, (QStringList{"2 words scaned in input file.  Word list saved.",
                                     "1 word skipped: it holds a character Windows-1252 lacks, "
                                     "or bytes that are not UTF-8."}));
        QFile list(words);
        QVERIFY(list.open(QIODevice::ReadOnly));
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
        CSCANTEXTDlg scan{ScanTextFields{}};
        scan.findChild<QPushButton*>(QStringLiteral("folder1004"))->click();
        QCOMPARE(scan.Fields().m_textFile, std::string("/corpora/novels"));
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
    }

    // "Make dictionary..." beside "View dictionary...": its dialog takes
    // several texts through Browse, and the job reports in a box.
    void makeDictionaryRunsItsOwnJob() {
        const std::string folder = dir.path().toStdString();
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the cat and the dog\n");
        }
        QStringList chosen{dir.filePath("a.txt"), dir.filePath("b.txt")};
        Chooser() = [&](QWidget*, const QString&, const QString&) { return chosen.takeFirst(); };
        {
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
        dialog.findChild<QPushButton*>(QStringLiteral("sweepButton"))->click();

        SweepInputs in;
        in.make.texts = fields.m_textFiles;
        std::string error;
        QVERIFY(ParseSweepLimits(kDefaultSweepLimits, in.limits, error));
        QTemporaryDir scratch;
        in.scratch = scratch.path().toStdString();
        Swept swept;
        QCOMPARE(Sweep(in, swept), SweepResult::kDone);
        QCOMPARE(chart->makeSeries()->count(), 12);
        QCOMPARE(chart->classicSeries()->count(), 12);
        for (int i = 0; i < 12; ++i) {
            const SweepPoint& p = swept.points[static_cast<std::size_t>(i)];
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
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRectF plot = chart->chart()->plotArea();
        const QPointF onChart(plot.left() + plot.width() * (300 - chart->xAxis()->min()) /
                                                (chart->xAxis()->max() - chart->xAxis()->min()),
                              plot.center().y());
        const QPoint at = chart->mapFromScene(chart->chart()->mapToScene(onChart));
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
        const int chosen = limit->text().toInt();
        QVERIFY2(std::abs(chosen - 300) <= 3, qPrintable(limit->text()));
        QCOMPARE(chart->markerSeries()->at(0).x(), static_cast<double>(chosen));
        QCOMPARE(dialog.Fields().m_sizeLimit, std::to_string(chosen));

        const QString png = dir.filePath("chart.png");
        SaveChooser() = [png](QWidget*, const QString&, const QString&) { return png; };
        dialog.findChild<QPushButton*>(QStringLiteral("saveChart"))->click();
        QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart->size());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 10, "a picture, not a blank");
        const QString svg = dir.filePath("chart.svg");
        QVERIFY(chart->Save(svg));
        QFile saved(svg);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<svg"));
    }

    // The progress dialog stands over the main dialog, modal to every window, and is
    // gone when the step ends.
    void progressShowsOverTheMainDialog() {
        CMainDlg main;
        main.show();
        GuiServices services(main);
        services.ShowProgress("Scanning text file", 0, 200);
        QPointer<QProgressDialog> progress = services.progressDialog();
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->parentWidget(), &main);
        QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
        QCOMPARE(progress->labelText(), QStringLiteral("Scanning text file"));
        services.ShowProgress("Scanning text file", 200, 200);
        QCOMPARE(progress->value(), progress->maximum());
        services.ShowProgress("Reading word list", 50, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list"));
        QCOMPARE(progress->value(), progress->maximum() / 4);
        // The file a step reads is named under it, until the reading ends.
        services.ShowProgressFile("b.txt in corpus.zip");
        services.ShowProgress("Reading word list", 60, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list\nb.txt in corpus.zip"));
        services.ShowProgressFile("");
        services.ShowProgress("Reading word list", 70, 200);
        QCOMPARE(progress->labelText(), QStringLiteral("Reading word list"));
        services.EndProgress();
        QVERIFY(progress == nullptr);
        services.EndProgress();  // nothing left to end
    }

  private:
    RecordStore store;
    QTemporaryDir dir;
};

QTEST_MAIN(GuiTest)
#include "gui_test.moc"
