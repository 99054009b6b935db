#include "app/gui/main_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <vector>

namespace lexicard::gui {
namespace {

const char kAboutEntry[] = "&About Lexicard Database Builder...";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Lexicard Database Builder"));
    setObjectName(QStringLiteral("CAboutDlg"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    auto* lines = new QVBoxLayout;
    for (const char* text :
         {"Lexicard Database Builder Version 1.0", "Made by the Lexicard Database Builder team",
          "Free software for Palm OS dictionary makers", "Built with C++20 and Qt 6"}) {
        lines->addWidget(new QLabel(QString::fromUtf8(text), this));
    }
    auto* ok = Button(this, QStringLiteral("OK"), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(lines);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

CMainDlg::CMainDlg() {
    setWindowTitle(QStringLiteral("Lexicard Database Builder"));
    setObjectName(QStringLiteral("CMainDlg"));
    setWindowIcon(ApplicationIcon());
    auto* ok = Button(this, QStringLiteral("OK"), 1);
    auto* quit = Button(this, QStringLiteral("Quit"), 2);
    ok->setDefault(true);
    jobs_ = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What do you want to do?"), this));
    const std::pair<int, const char*> radios[] = {
        {JobPdbToLists, "Convert database file to word and phrase lists"},
        {JobListsToPdb, "Convert word and phrase lists to database file"},
        {JobScanText, "Scan text file to create word list"},
        {JobChangeFormat, "Change database file Format"}};
    std::vector<QWidget*> order{ok, quit};
    for (auto [id, text] : radios) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        radio->setObjectName(QStringLiteral("radio%1").arg(id));
        jobs_->addButton(radio, id);
        layout->addWidget(radio);
        order.push_back(radio);
    }
    // Beyond the four jobs: a dictionary's own window, beside this dialog.
    auto* view = new QPushButton(QStringLiteral("&View dictionary..."), this);
    view->setObjectName(QStringLiteral("viewDictionary"));
    order.push_back(view);
    connect(view, &QPushButton::clicked, this, [this] {
        QString path =
            Chooser()(this, QStringLiteral("Dictionary files"), QStringLiteral("*.pdb;*.wde"));
        if (!path.isEmpty()) emit dictionaryChosen(path);
    });
    // And a dictionary made to measure, by a job of its own.
    auto* make = new QPushButton(QStringLiteral("&Make dictionary..."), this);
    make->setObjectName(QStringLiteral("makeDictionary"));
    order.push_back(make);
    connect(make, &QPushButton::clicked, this, [this] {
        if (onMake) onMake();
    });
    // And an empty one to start from, as `lexicard new` writes.
    auto* fresh = new QPushButton(QStringLiteral("&New dictionary..."), this);
    fresh->setObjectName(QStringLiteral("newDictionary"));
    order.push_back(fresh);
    connect(fresh, &QPushButton::clicked, this, &CMainDlg::AskNew);
    starters_ = {ok, make, fresh};
    auto* more = new QHBoxLayout;
    more->addWidget(view);
    more->addWidget(make);
    more->addWidget(fresh);
    more->addStretch();
    layout->addLayout(more);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    ChainTabOrder(order);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (onOk) onOk();
        accept();
    });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // A Linux window manager's window menu takes no entries from programs:
    // the About box is on the dialog's context menu and on F1.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CMainDlg::ShowAbout);
    // Modal to no other window: the dictionary windows opened from here take
    // input while it is up. The job dialogs and boxes over it stay modal to
    // every window.
    setWindowModality(Qt::WindowModal);
    Prepare();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::Prepare() {
    jobs_->button(JobPdbToLists)->setChecked(true);
}

int CMainDlg::CheckedJob() const {
    return jobs_->checkedId();
}

void CMainDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::AskNew() {
    const QString path =
        SaveChooser()(this, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));
    if (path.isEmpty()) return;
    NewDictionaryFields f;
    f.m_outPdbFile = QFile::encodeName(path).toStdString();
    QInputDialog name(this);
    name.setObjectName(QStringLiteral("newDictionaryName"));
    name.setWindowTitle(QStringLiteral("New dictionary"));
    name.setLabelText(QStringLiteral("Database name"));
    name.setTextValue(QString::fromStdString(f.m_dbName));
    name.setMinimumWidth(320);  // room for the title and a 31-character name
    if (name.exec() != QDialog::Accepted) return;
    f.m_dbName = name.textValue().toUtf8().toStdString();
    // Answered no, the job says the file stays as it was.
    f.m_replace = QFileInfo::exists(path) && ConfirmReplace(this, path);
    if (onNew) onNew(f);
}

void CMainDlg::SetBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* button : starters_) button->setEnabled(!busy);
    if (!busy && quitWhenIdle_) {
        quitWhenIdle_ = false;
        reject();
    }
}

void CMainDlg::reject() {
    if (busy_) {
        // The job cannot be stopped part way; it writes its files at its end.
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                        QStringLiteral("A dictionary is being made. Quit once it is done?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        ask.setObjectName(QStringLiteral("quitWhenDone"));
        ask.setDefaultButton(QMessageBox::No);
        quitWhenIdle_ = ask.exec() == QMessageBox::Yes;
        // It may have ended while the box was up.
        if (!quitWhenIdle_ || busy_) return;
        quitWhenIdle_ = false;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && !window->close()) return;
    }
    m_quit = true;
    QDialog::reject();
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kAboutEntry), this, &CMainDlg::ShowAbout);
    menu.exec(event->globalPos());
}

}  // namespace lexicard::gui
