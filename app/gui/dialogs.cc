/*
 * Builds the program's main dialog, its About box and the job dialogs, and moves values between
 * plain field structs and widgets. The main dialog does no conversion itself: it hands a chosen
 * job, a new dictionary or a path to its owner through callbacks and a signal. A job dialog is
 * filled from a struct in its constructor, laid out row by row with JobDialog's helpers, closed
 * off by Finish, and read back by Fields. Object names made from numeric ids tie widgets to the
 * tab order lists. The dialog that makes a dictionary also runs a sweep for its savings chart,
 * whose marker follows the size limit field.
 */
#include "app/gui/dialogs.h"

#include "app/gui/savings_chart.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <vector>

// Resources compiled into a static library must be registered by hand.
static void InitResources() {
    // Must stand at global scope: the macro declares a function, which inside a namespace would
    // get another name and fail to link.
    Q_INIT_RESOURCE(lexicard);
}

namespace lexicard::gui {
namespace {

const char kAboutEntry[] = "&About Lexicard Database Builder...";

// The way back from QFile::encodeName, which FileName below uses: the structs keep paths as file
// system bytes while the fields show text.
QString FromFileName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QPushButton* Button(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    // Id 1 becomes "button1", the name TabOrder looks for, so ids have to be unique within a
    // dialog.
    button->setObjectName(QStringLiteral("button%1").arg(id));
    return button;
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
    // setTabOrder places the second widget after the first, so the pairs are set front to back:
    // {a, b, c} gives a-b, then b-c. A list of none or one sets nothing.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

namespace {

// "Text files (*.txt *.text)" of "Text files" and "*.txt;*.text", and any
// file beside it.
QString FilterOf(const QString& description, const QString& pattern) {
    // "Dictionary files" with "*.pdb;*.wde" gives "Dictionary files (*.pdb *.wde);;All files (*)":
    // in Qt ';;' parts the filters and blanks part the patterns.
    return description + " (" + QString(pattern).replace(';', ' ') + ");;All files (*)";
}

// The file dialogs do not ask before replacing: whoever writes asks, once.
bool ConfirmReplace(QWidget* parent, const QString& path) {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    QStringLiteral("%1 already exists. Replace it?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, parent);
    ask.setObjectName(QStringLiteral("replaceQuestion"));
    // No is the default, so pressing Enter straight away keeps the file.
    ask.setDefaultButton(QMessageBox::No);
    return ask.exec() == QMessageBox::Yes;
}

// Put in the edit: alone, or after what it names already.
void Fill(QLineEdit* edit, const QString& chosen, bool adding) {
    // Adding "b.txt" to "a.txt" gives "a.txt; b.txt", which SplitFileNames takes apart again. A
    // field of blanks counts as empty, so no stray separator leads the list.
    edit->setText(adding && !edit->text().trimmed().isEmpty()
                      ? edit->text() + QStringLiteral("; ") + chosen
                      : chosen);
}

}  // namespace

// The static is made on the first call and handed out by reference: assigning to Chooser()
// replaces it even for Browse buttons that exist already, since they look it up at the click
// rather than when built.
FileChooser& Chooser() {
    static FileChooser chooser = [](QWidget* parent, const QString& description,
                                    const QString& pattern) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            FilterOf(description, pattern));
    };
    return chooser;
}

FolderChooser& ChooseFolder() {
    static FolderChooser chooser = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent);
    };
    return chooser;
}

FileChooser& SaveChooser() {
    static FileChooser chooser = [](QWidget* parent, const QString& description,
                                    const QString& pattern) {
        // Qt's own question is switched off because AskNew and SaveChart ask through
        // ConfirmReplace; with both, the user would be asked twice.
        return QFileDialog::getSaveFileName(parent, QString(), QString(),
                                            FilterOf(description, pattern), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    return chooser;
}

QIcon ApplicationIcon() {
    // The comma expression gives the static a value to be initialised with, so registration
    // happens once, however often the icon is asked for.
    static const bool registered = (InitResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/lexicard.svg"));
}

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
    // The number does double duty: it is the button's id in jobs_, which CheckedJob returns, and a
    // part of the radio's object name.
    const std::pair<int, const char*> radios[] = {
        {JobPdbToLists, "Convert database file to word and phrase lists"},
        {JobListsToPdb, "Convert word and phrase lists to database file"},
        {JobScanText, "Scan text file to create word list"},
        {JobChangeFormat, "Change database file Format"}};
    // Tab order, not screen order: OK and Quit come first here though they stand at the bottom,
    // then the radios, then the three extra buttons as they are made.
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
        // A cancelled chooser gives an empty path, and then no signal goes out.
        if (!path.isEmpty()) emit dictionaryChosen(path);
    });
    // And a dictionary made to measure, by a job of its own.
    auto* make = new QPushButton(QStringLiteral("&Make dictionary..."), this);
    make->setObjectName(QStringLiteral("makeDictionary"));
    order.push_back(make);
    connect(make, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so an unset callback is passed over. Unlike
        // OK, this button leaves the dialog open.
        if (onMake) onMake();
    });
    // And an empty one to start from, as `lexicard new` writes.
    auto* fresh = new QPushButton(QStringLiteral("&New dictionary..."), this);
    fresh->setObjectName(QStringLiteral("newDictionary"));
    order.push_back(fresh);
    connect(fresh, &QPushButton::clicked, this, &CMainDlg::AskNew);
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
        // The callback runs while the dialog is still up; accept() closes it after the callback
        // has returned.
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
    // Needs jobs_ and its radios, so it comes after they are made.
    Prepare();
}

CMainDlg::~CMainDlg() = default;

// Puts the choice back to the first job. The group is exclusive, so checking this radio clears the
// other three.
void CMainDlg::Prepare() {
    jobs_->button(JobPdbToLists)->setChecked(true);
}

// The ids are the Job values given in the constructor, so the result can be compared with them
// directly.
int CMainDlg::CheckedJob() const {
    return jobs_->checkedId();
}

void CMainDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

// Asks for the path first, then the database name, then whether to replace. Giving up at either of
// the first two returns without a call to onNew; a No to the last still goes on, with m_replace
// false.
void CMainDlg::AskNew() {
    const QString path =
        SaveChooser()(this, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));
    if (path.isEmpty()) return;
    NewDictionaryFields f;
    // The path is kept in file system bytes, the database name below in UTF-8.
    f.m_outPdbFile = QFile::encodeName(path).toStdString();
    QInputDialog name(this);
    name.setObjectName(QStringLiteral("newDictionaryName"));
    name.setWindowTitle(QStringLiteral("New dictionary"));
    name.setLabelText(QStringLiteral("Database name"));
    name.setTextValue(QString::fromStdString(f.m_dbName));
    name.setMinimumWidth(320);  // room for the title and a 31-character name
    if (name.exec() != QDialog::Accepted) return;
    f.m_dbName = name.textValue().toUtf8().toStdString();
    // Answered no, the driver says the file stays as it was.
    f.m_replace = QFileInfo::exists(path) && ConfirmReplace(this, path);
    if (onNew) onNew(f);
}

// Quit comes here, as do Escape and the window's close button, which QDialog turns into reject().
// A main window may refuse to close; then the dialog stays open and m_quit is not set. Windows
// closed before the refusal are not opened again.
void CMainDlg::reject() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && !window->close()) return;
    }
    m_quit = true;
    QDialog::reject();
}

// Has the same effect as F1. The menu can live on the stack because exec returns only once it is
// closed.
void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kAboutEntry), this, &CMainDlg::ShowAbout);
    menu.exec(event->globalPos());
}

// grid_ belongs to no layout yet: the constructors of the derived dialogs fill it and Finish puts
// it in place.
JobDialog::JobDialog(const QString& title) {
    setWindowTitle(title);
    grid_ = new QGridLayout;
}

// Columns are fixed: caption in 0, field in 1, Browse in 2, and the chart of CMAKEDICTDlg in 3.
// rows_ is the next free row; code that adds a row to the grid directly has to advance it too, or
// two widgets share a cell.
QLineEdit* JobDialog::AddRow(int editId, const QString& label, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QStringLiteral("edit%1").arg(editId));
    edit->setMinimumWidth(220);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit);
    grid_->addWidget(caption, rows_, 0);
    grid_->addWidget(edit, rows_, 1);
    ++rows_;
    return edit;
}

// Asks the grid where the field stands instead of keeping a record of it. The field must sit in
// grid_ directly, as AddRow puts it.
int JobDialog::RowOf(QLineEdit* edit) const {
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid_->getItemPosition(grid_->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
    return row;
}

void JobDialog::AddBrowse(QLineEdit* edit, int buttonId, const QString& description,
                          const QString& pattern, bool adding) {
    auto* browse = Button(this, QStringLiteral("Browse"), buttonId);
    grid_->addWidget(browse, RowOf(edit), 2);
    // The description and pattern are references to the caller's arguments, so the lambda copies
    // them: it runs long after AddBrowse has returned. The edit can be held as a pointer because
    // it and the button are both children of the dialog.
    connect(browse, &QPushButton::clicked, this, [this, edit, description, pattern, adding] {
        QString chosen = Chooser()(this, description, pattern);
        if (!chosen.isEmpty()) Fill(edit, chosen, adding);
    });
}

void JobDialog::AddTextBrowse(QLineEdit* edit, int buttonId, bool adding) {
    AddBrowse(edit, buttonId, QStringLiteral("Texts and archives"),
              QStringLiteral("*.txt;*.text;*.gz;*.tgz;*.bz2;*.xz;*.zst;*.tar;*.zip"), adding);
    // Beside Browse, in the same column: what stands right of the rows stays.
    const int row = RowOf(edit);
    // AddBrowse has to run first, as this takes its button out of column 2. removeItem only
    // detaches the item and leaves it to the caller, hence the delete below.
    QLayoutItem* browse = grid_->itemAtPosition(row, 2);
    grid_->removeItem(browse);
    auto* folder = new QPushButton(QStringLiteral("Folder..."), this);
    folder->setObjectName(QStringLiteral("folder%1").arg(buttonId));
    folder->setToolTip(QStringLiteral("Every file under a folder, hidden ones left out"));
    auto* both = new QHBoxLayout;
    both->addWidget(browse->widget());
    both->addWidget(folder);
    // widget() had to be read before this. Deleting the layout item leaves the button itself
    // alive, as the dialog owns it.
    delete browse;
    grid_->addLayout(both, row, 2);
    // A cancelled choice leaves the field alone; otherwise Fill treats the folder's path like a
    // file's, so with `adding` files and folders can mix in one list.
    connect(folder, &QPushButton::clicked, this, [this, edit, adding] {
        QString chosen = ChooseFolder()(this);
        if (!chosen.isEmpty()) Fill(edit, chosen, adding);
    });
}

// Each entry carries its TextEncoding as data, so the order and wording of the entries can change
// without touching EncodingOf.
QComboBox* JobDialog::AddEncoding(TextEncoding encoding, bool tellable) {
    auto* choice = new QComboBox(this);
    choice->setObjectName(QStringLiteral("encoding"));
    choice->addItem(QStringLiteral("Windows-1252"), static_cast<int>(TextEncoding::Windows1252));
    choice->addItem(QStringLiteral("UTF-8"), static_cast<int>(TextEncoding::Utf8));
    if (tellable) {
        choice->addItem(QStringLiteral("Told from each file's bytes"),
                        static_cast<int>(TextEncoding::Auto));
    }
    // findData gives -1 for an encoding that is not on offer, such as Auto when tellable is false;
    // the first entry, Windows-1252, is shown then.
    const int shown = choice->findData(static_cast<int>(encoding));
    choice->setCurrentIndex(shown < 0 ? 0 : shown);
    auto* caption = new QLabel(QStringLiteral("Text encoding"), this);
    caption->setBuddy(choice);
    grid_->addWidget(caption, rows_, 0);
    grid_->addWidget(choice, rows_, 1);
    ++rows_;
    return choice;
}

// Works only on a box made by AddEncoding, since it casts the stored int back without a check.
TextEncoding JobDialog::EncodingOf(const QComboBox* choice) {
    return static_cast<TextEncoding>(choice->currentData().toInt());
}

// Called once per dialog, after the rows: it makes the buttons and installs the top layout, which
// takes over grid_. TabOrder can run only after it, since button1 and button2 do not exist
// earlier.
void JobDialog::Finish() {
    auto* ok = Button(this, QStringLiteral("OK"), 1);
    auto* cancel = Button(this, QStringLiteral("Cancel"), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    layout->addLayout(buttons);
}

// Takes the name as typed, blanks included; an empty field gives an empty string, and what that
// means is left to the code that gets the struct.
std::string JobDialog::FileName(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

// For "a.txt; ;b.txt;" the split yields "a.txt", " " and "b.txt"; trimming empties the middle one
// and it is dropped, leaving two names. A field with no names gives an empty list, which
// ShowSavings checks for.
std::vector<std::string> JobDialog::SplitFileNames(const QLineEdit* edit) {
    std::vector<std::string> names;
    for (const QString& name : edit->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) names.push_back(QFile::encodeName(trimmed).toStdString());
    }
    return names;
}

// The inverse of SplitFileNames: the blank after each ';' is there for reading and is trimmed off
// on the way back.
QString JobDialog::JoinFileNames(const std::vector<std::string>& names) {
    QStringList shown;
    for (const std::string& name : names) shown << QFile::decodeName(name.c_str());
    return shown.join(QStringLiteral("; "));
}

// For values that are not paths: UTF-8, whatever the file system uses. Numbers go out this way
// too, as typed and unchecked.
std::string JobDialog::Text(const QLineEdit* edit) {
    return edit->text().toUtf8().toStdString();
}

namespace {

// The tab order of a dialog, by object name: OK and Cancel first, then the
// controls as the original dialogs list them.
void TabOrder(QWidget* dialog, std::initializer_list<const char*> names) {
    std::vector<QWidget*> order;
    // A name that no child carries would put a null in the list, so the lists have to change along
    // with the ids passed to AddRow, AddBrowse and Button.
    for (const char* name : names)
        order.push_back(dialog->findChild<QWidget*>(QString::fromUtf8(name)));
    ChainTabOrder(order);
}

}  // namespace

CPDBTOLISTSDlg::CPDBTOLISTSDlg(const PdbToListsFields& f)
    : JobDialog(QStringLiteral("Convert PDB File to Lists")) {
    // Rows appear in the order of the AddRow and AddEncoding calls; the ids only name the widgets.
    // Browse buttons are added afterwards because each needs the row of its field.
    pdb_ = AddRow(1000, QStringLiteral("PDB file name"), FromFileName(f.m_pdbFile));
    words_ = AddRow(1001, QStringLiteral("Word list file name"), FromFileName(f.m_wordListFile));
    phrases_ =
        AddRow(1002, QStringLiteral("Phrase list file name"), FromFileName(f.m_phraseListFile));
    encoding_ = AddEncoding(f.m_encoding);
    AddBrowse(pdb_, 1004, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));
    Finish();
    TabOrder(this,
             {"button1", "button2", "edit1000", "edit1001", "edit1002", "encoding", "button1004"});
}

// Reads the widgets as they stand at the call and does not look at the dialog's result, so telling
// OK from Cancel is up to the caller.
PdbToListsFields CPDBTOLISTSDlg::Fields() const {
    PdbToListsFields f;
    f.m_pdbFile = FileName(pdb_);
    f.m_wordListFile = FileName(words_);
    f.m_phraseListFile = FileName(phrases_);
    f.m_encoding = EncodingOf(encoding_);
    return f;
}

CLISTSTOPDBDlg::CLISTSTOPDBDlg(const ListsToPdbFields& f)
    : JobDialog(QStringLiteral("Create PDB file from lists")) {
    words_ = AddRow(1000, QStringLiteral("Word list file name"), FromFileName(f.m_wordListFile));
    phrases_ =
        AddRow(1001, QStringLiteral("Phrase list file name"), FromFileName(f.m_phraseListFile));
    encoding_ = AddEncoding(f.m_encoding);
    ref_ = AddRow(1002, QStringLiteral("Ref PDB file name"), FromFileName(f.m_refPdbFile));
    out_ = AddRow(1007, QStringLiteral("PDB file name"), FromFileName(f.m_outPdbFile));
    name_ = AddRow(1008, QStringLiteral("Lexicard database name"),
                   QString::fromUtf8(f.m_dbName.c_str()));
    limit_ = AddRow(1009, QStringLiteral("Database size limit (K)"),
                    QString::fromUtf8(f.m_sizeLimit.c_str()));
    AddBrowse(words_, 1004, QStringLiteral("Text files"), QStringLiteral("*.txt"));
    AddBrowse(phrases_, 1005, QStringLiteral("Text files"), QStringLiteral("*.txt"));
    AddBrowse(ref_, 1006, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));
    Finish();
    // Not the order on the screen: button1006 stands beside edit1002 but is reached only after
    // edit1008.
    TabOrder(this, {"button1", "button2", "edit1000", "button1004", "edit1001", "button1005",
                    "encoding", "edit1002", "edit1007", "edit1008", "button1006", "edit1009"});
}

// Paths go through FileName, the database name and the limit through Text, because the two
// encodings may differ; a path sent through Text might then not name the file that was chosen.
ListsToPdbFields CLISTSTOPDBDlg::Fields() const {
    ListsToPdbFields f;
    f.m_wordListFile = FileName(words_);
    f.m_phraseListFile = FileName(phrases_);
    f.m_refPdbFile = FileName(ref_);
    f.m_outPdbFile = FileName(out_);
    f.m_dbName = Text(name_);
    f.m_sizeLimit = Text(limit_);
    f.m_encoding = EncodingOf(encoding_);
    return f;
}

CSCANTEXTDlg::CSCANTEXTDlg(const ScanTextFields& f)
    : JobDialog(QStringLiteral("Scan text file to create word list")) {
    text_ = AddRow(1000, QStringLiteral("Text file name"), FromFileName(f.m_textFile));
    words_ = AddRow(1001, QStringLiteral("Word list file name"), FromFileName(f.m_wordListFile));
    encoding_ = AddEncoding(f.m_encoding);
    min_ =
        AddRow(1002, QStringLiteral("Min word length"), QString::fromUtf8(f.m_minLength.c_str()));
    max_ =
        AddRow(1007, QStringLiteral("Max word length"), QString::fromUtf8(f.m_maxLength.c_str()));
    // This puts two buttons in the row, so the tab order below names folder1004 right after
    // button1004.
    AddTextBrowse(text_, 1004);
    Finish();
    TabOrder(this, {"button1", "button2", "edit1000", "button1004", "folder1004", "edit1001",
                    "encoding", "edit1002", "edit1007"});
}

// The length bounds stay text as typed; the clamping that ShowSavings does for its sweep has no
// counterpart here.
ScanTextFields CSCANTEXTDlg::Fields() const {
    ScanTextFields f;
    f.m_textFile = FileName(text_);
    f.m_wordListFile = FileName(words_);
    f.m_minLength = Text(min_);
    f.m_maxLength = Text(max_);
    f.m_encoding = EncodingOf(encoding_);
    return f;
}

CFORMATDlg::CFORMATDlg(const FormatFields& f)
    : JobDialog(QStringLiteral("Convert database file format")) {
    input_ = AddRow(1014, QStringLiteral("Input database file"), FromFileName(f.m_inputFile));
    output_ = AddRow(1015, QStringLiteral("Output database file"), FromFileName(f.m_outputFile));
    AddBrowse(input_, 1012, QStringLiteral("PDB or WDE files"), QStringLiteral("*.pdb;*.wde"));
    AddBrowse(output_, 1013, QStringLiteral("PDB or WDE files"), QStringLiteral("*.pdb;*.wde"));
    // Direct additions to the grid use rows_++ to take a row of their own; the span of 3 columns
    // lets the text run on under the fields and Browse buttons.
    grid_->addWidget(new QLabel(QStringLiteral("Format Conversion"), this), rows_++, 0, 1, 3);
    direction_ = new QButtonGroup(this);
    const std::pair<int, const char*> radios[] = {
        {DirectionPalmToWindows, "Palm OS format to Windows format"},
        {DirectionWindowsToPalm, "Windows format to Palm OS format"}};
    // The direction value is the button's id, so checkedId() gives Fields the direction without a
    // lookup.
    for (auto [id, text] : radios) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        radio->setObjectName(QStringLiteral("radio%1").arg(id));
        radio->setFocusPolicy(Qt::ClickFocus);  // no tab stop
        direction_->addButton(radio, id);
        grid_->addWidget(radio, rows_++, 0, 1, 3);
    }
    // Checked anew on every showing, whatever was chosen before.
    direction_->button(DirectionPalmToWindows)->setChecked(true);
    Finish();
    // The radios are left out, in keeping with their click-only focus.
    TabOrder(this, {"button1", "button2", "edit1014", "button1012", "edit1015", "button1013"});
}

FormatFields CFORMATDlg::Fields() const {
    FormatFields f;
    f.m_inputFile = FileName(input_);
    f.m_outputFile = FileName(output_);
    // Only an accepted dialog gives its direction: before OK, or after Cancel, it is 0.
    // checkedId() is -1 with nothing checked, which max turns into 0 as well.
    f.m_direction = result() == QDialog::Accepted ? std::max(direction_->checkedId(), 0) : 0;
    return f;
}

CMAKEDICTDlg::CMAKEDICTDlg(const MakeFields& f)
    : JobDialog(QStringLiteral("Make a dictionary from texts")) {
    // The first two fields hold lists: they are filled by JoinFileNames, read back by
    // SplitFileNames, and their buttons add to the text instead of replacing it.
    texts_ = AddRow(1100, QStringLiteral("Text files"), JoinFileNames(f.m_textFiles));
    counts_ = AddRow(1101, QStringLiteral("Count files"), JoinFileNames(f.m_countFiles));
    phrases_ =
        AddRow(1102, QStringLiteral("Phrase list file name"), FromFileName(f.m_phraseListFile));
    ref_ =
        AddRow(1103, QStringLiteral("Reference database file name"), FromFileName(f.m_refPdbFile));
    out_ = AddRow(1104, QStringLiteral("Output database file name"), FromFileName(f.m_outPdbFile));
    name_ = AddRow(1105, QStringLiteral("Database name"), QString::fromUtf8(f.m_dbName.c_str()));
    limit_ = AddRow(1106, QStringLiteral("Database size limit (K)"),
                    QString::fromUtf8(f.m_sizeLimit.c_str()));
    min_ = AddRow(1107, QStringLiteral("Minimum word length"),
                  QString::fromUtf8(f.m_minLength.c_str()));
    max_ = AddRow(1108, QStringLiteral("Maximum word length"),
                  QString::fromUtf8(f.m_maxLength.c_str()));
    kept_ =
        AddRow(1109, QStringLiteral("Kept word list file name"), FromFileName(f.m_keptWordsFile));
    dropped_ = AddRow(1110, QStringLiteral("Dropped word list file name"),
                      FromFileName(f.m_droppedWordsFile));
    saveCounts_ = AddRow(1111, QStringLiteral("Save counts to file"), FromFileName(f.m_countsFile));
    // With true the list also offers telling the encoding from each file's bytes, so Auto in the
    // struct can be shown as such.
    encoding_ = AddEncoding(f.m_encoding, true);
    mostFrequent_ = new QCheckBox(QStringLiteral("Keep the most frequent words that fit"), this);
    mostFrequent_->setObjectName(QStringLiteral("mostFrequent"));
    mostFrequent_->setChecked(f.m_mostFrequentOnly);
    grid_->addWidget(mostFrequent_, rows_++, 1);
    texts_->setToolTip(
        QStringLiteral("Files, folders or archives, parted by ';'; Browse and Folder... add one"));
    counts_->setToolTip(
        QStringLiteral("A word and a count a line, either first; several files are parted by ';'"));
    AddTextBrowse(texts_, 1120, true);
    AddBrowse(counts_, 1121, QStringLiteral("Count files"), QStringLiteral("*.txt"), true);
    AddBrowse(phrases_, 1122, QStringLiteral("Text files"), QStringLiteral("*.txt"));
    AddBrowse(ref_, 1123, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));

    // The chart and its buttons share one panel, so the grid has a single widget to place to the
    // right of the rows.
    auto* panel = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    chart_ = new SavingsChart(panel);
    panelLayout->addWidget(chart_, 1);
    auto* chartButtons = new QHBoxLayout;
    auto* show = new QPushButton(QStringLiteral("&Show savings by size"), panel);
    show->setObjectName(QStringLiteral("sweepButton"));
    show->setToolTip(QStringLiteral(
        "Makes the dictionary at each of 12 sizes, as this job and as the classic jobs do, and "
        "types every tenth block of 40 lines of the texts, held out of the counting"));
    auto* save = new QPushButton(QStringLiteral("Save c&hart..."), panel);
    save->setObjectName(QStringLiteral("saveChart"));
    chartButtons->addWidget(show);
    chartButtons->addStretch();
    chartButtons->addWidget(save);
    panelLayout->addLayout(chartButtons);
    // Spans the rows made so far: twelve fields, the encoding and the check box make 14, so it
    // must come after the last of them. A row added later would not be covered. The stretch on
    // column 3 gives spare width to the chart.
    grid_->addWidget(panel, 0, 3, rows_, 1);
    grid_->setColumnStretch(3, 1);
    connect(show, &QPushButton::clicked, this, &CMAKEDICTDlg::ShowSavings);
    connect(save, &QPushButton::clicked, this, &CMAKEDICTDlg::SaveChart);
    // The marker and the limit field follow each other.
    connect(chart_, &SavingsChart::limitChosen, this,
            [this](int limit) { limit_->setText(QString::number(limit)); });
    // Typing 512 passes through "5", which is below 10 and ignored, then sets 51 and at last 512.
    // The comparison with chart_->limit() keeps a value the chart already has from being sent back
    // to it.
    connect(limit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int limit = text.toInt(&ok);
        if (ok && limit >= 10 && limit <= 999 && limit != chart_->limit()) chart_->SetLimit(limit);
    });
    // The field got its text before textChanged was connected, so the first value is passed on by
    // hand; text that is no number leaves the chart with the limit it started with.
    bool ok = false;
    const int limit = limit_->text().toInt(&ok);
    if (ok) chart_->SetLimit(limit);
    Finish();
}

// Works from the fields as they stand, with no OK needed first. The reference database, the output
// names, the size limit and the check box have no part in it: the sweep gets a list of sizes of
// its own.
void CMAKEDICTDlg::ShowSavings() {
    const MakeFields f = Fields();
    if (f.m_textFiles.empty()) {
        QMessageBox::critical(
            this, QStringLiteral("Error"),
            QStringLiteral("The chart types a part of the texts held out of the counting: name "
                           "at least one text file."));
        return;
    }
    SweepInputs in;
    in.make.texts = f.m_textFiles;
    in.make.countFiles = f.m_countFiles;
    // atoi gives 0 for text that is no number, so an empty field or "abc" counts as 2; "8" stays 8
    // and "100" becomes 50. Clamping comes before the cast, or a negative number would wrap to a
    // large unsigned one.
    in.make.minLength =
        static_cast<std::uint16_t>(std::clamp(std::atoi(f.m_minLength.c_str()), 2, 50));
    in.make.maxLength =
        static_cast<std::uint16_t>(std::clamp(std::atoi(f.m_maxLength.c_str()), 2, 50));
    in.make.encoding = f.m_encoding;
    in.phraseList = f.m_phraseListFile;
    std::string error;
    ParseSweepLimits(kDefaultSweepLimits, in.limits, error);
    QString failed;
    // There are three endings: points go to the chart, a message in `failed` goes to the user, and
    // with neither the chart silently stays as it was.
    const std::optional<std::vector<SweepPoint>> points = SweepWithProgress(this, in, failed);
    if (points) {
        chart_->SetPoints(*points);
    } else if (!failed.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), failed);
    }
}

void CMAKEDICTDlg::SaveChart() {
    const QString path =
        SaveChooser()(this, QStringLiteral("Pictures"), QStringLiteral("*.png;*.svg"));
    // The order matters: an empty path means cancelled, and the question comes up only for a file
    // that is there. A No ends the matter here, unlike in AskNew.
    if (path.isEmpty() || (QFileInfo::exists(path) && !ConfirmReplace(this, path))) return;
    if (!chart_->Save(path))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Cannot save the chart to %1").arg(path));
}

// Mirrors the constructor: a field added there has to be read here too, or what the user enters in
// it is lost. Lengths and size limit remain text, so a caller that needs numbers has to parse
// them, as ShowSavings does for the lengths.
MakeFields CMAKEDICTDlg::Fields() const {
    MakeFields f;
    f.m_textFiles = SplitFileNames(texts_);
    f.m_countFiles = SplitFileNames(counts_);
    f.m_phraseListFile = FileName(phrases_);
    f.m_refPdbFile = FileName(ref_);
    f.m_outPdbFile = FileName(out_);
    f.m_dbName = Text(name_);
    f.m_sizeLimit = Text(limit_);
    f.m_minLength = Text(min_);
    f.m_maxLength = Text(max_);
    f.m_keptWordsFile = FileName(kept_);
    f.m_droppedWordsFile = FileName(dropped_);
    f.m_countsFile = FileName(saveCounts_);
    f.m_encoding = EncodingOf(encoding_);
    f.m_mostFrequentOnly = mostFrequent_->isChecked();
    return f;
}

}  // namespace lexicard::gui
