/*
 * Shows one opened dictionary file in a window of its own and lets the user browse, edit, save and
 * evaluate it. Open loads the file into a document on a private record store; Refresh then copies
 * the document's image into image_ and redraws the header, problems, chart, lists and offers from
 * it. Edits go to the document by way of Apply, which redraws on success, while UpdateTitle
 * follows the edit history. The windows find each other through a shared list, so that a save does
 * not cross another window's unsaved edits. A file watcher reports changes on disk, and Watch has
 * to run again after a save, a reload or a change.
 */
#include "app/gui/dictionary_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/document/file_identity.h"
#include "app/gui/add_entry_dialog.h"
#include "app/gui/main_dialog.h"
#include "app/gui/shown_text.h"
#include "app/inspect/inspect_report.h"
#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "engine/record_store.h"
#include "pdb/name_encoding.h"

namespace lexicard::gui {
namespace {

// The limit handed to Predict when the offers for a prefix are listed.
constexpr int kOffered = 10;

// The path as bytes in the encoding the system uses for file names, the form the document opens
// and saves by.
std::string FileName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The windows now alive, in order of opening. The constructor enters a window and the destructor
// takes it out; the list does not own them. Being local to the function, it is made at the first
// call.
std::vector<DictionaryWindow*>& Windows() {
    static std::vector<DictionaryWindow*> windows;
    return windows;
}

}  // namespace

// The dialog is also the context of the connection, so the connection ends when the dialog is
// destroyed.
void OpenChosenDictionaries(CMainDlg& main) {
    QObject::connect(&main, &CMainDlg::dictionaryChosen, &main,
                     [](const QString& path) { DictionaryWindow::Open(path); });
}

// Returned by reference, so a caller can put another function in place of the message box and have
// this window's complaints go there. The failure in Open and the questions with buttons do not
// pass through it.
Complaint& Complain() {
    static Complaint complain = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Lexicard Database Builder"), text);
    };
    return complain;
}

// Returns null, after telling the user, when the file cannot be read. Otherwise the window is
// shown and returned, but the caller must not delete it: it deletes itself on closing.
DictionaryWindow* DictionaryWindow::Open(const QString& path, QWidget* parent) {
    // Windows share no engine: the number open is not bound by one's
    // memory databases.
    auto store = std::make_unique<RecordStore>();
    // The document is built on a reference to this store, so the store is set up first and both
    // pass to the window together.
    store->Initialize();
    auto document = std::make_unique<DictionaryDocument>(*store);
    if (const DictionaryRead read = document->Open(FileName(path)); !read.done()) {
        QMessageBox::critical(parent, QStringLiteral("Error"), Utf8(read.message));
        return nullptr;
    }
    auto* window = new DictionaryWindow(std::move(store), std::move(document), parent);
    window->show();
    return window;
}

// A copy of the list as it stands at the call. Its pointers are good only until the windows they
// name are closed.
std::vector<DictionaryWindow*> DictionaryWindow::OpenWindows() {
    return Windows();
}

// The order matters: Build makes the widgets and actions, Refresh fills the widgets, and
// UpdateTitle sets the undo and redo actions made by BuildMenus.
DictionaryWindow::DictionaryWindow(std::unique_ptr<RecordStore> store,
                                   std::unique_ptr<DictionaryDocument> document, QWidget* parent)
    : QMainWindow(parent, Qt::Window), store_(std::move(store)), document_(std::move(document)) {
    // Closing destroys the window, and with it the document and its store.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DictionaryWindow"));
    Windows().push_back(this);
    Build();
    Refresh();
    UpdateTitle();
    Watch();
}

// Leaves the shared list, so that HolderWithEdits in another window never meets a dead pointer.
DictionaryWindow::~DictionaryWindow() {
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

// Stacks the parts from top to bottom: the bar, the summary with its chart, then the lists, which
// take the spare height.
void DictionaryWindow::Build() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildChangedBar(central));
    BuildSummary(central, layout);
    BuildLists(central, layout);
    setCentralWidget(central);
    BuildMenus();
    resize(900, 700);
}

// Shown when the file changed on disk under unsaved edits.
QWidget* DictionaryWindow::BuildChangedBar(QWidget* central) {
    auto* changed = new QFrame(central);
    changed->setFrameShape(QFrame::StyledPanel);
    changedBar_ = changed;
    changedBar_->setObjectName(QStringLiteral("changedOnDisk"));
    // The rule names the frame by its object name, so the colour is not set on the label and
    // button inside it as well.
    changedBar_->setStyleSheet(QStringLiteral("#changedOnDisk { background: #fff3c4; }"));
    auto* barLayout = new QHBoxLayout(changedBar_);
    auto* barText = new QLabel(
        QStringLiteral("The file changed on disk since it was opened. Saving asks before "
                       "writing over it."),
        changedBar_);
    barText->setWordWrap(true);
    auto* reload = new QPushButton(QStringLiteral("&Reload"), changedBar_);
    reload->setObjectName(QStringLiteral("reloadButton"));
    // The history can be clean again by the time the button is pressed, for example after undoing
    // back to the saved state; then there is nothing to lose and no question is put.
    connect(reload, &QPushButton::clicked, this, [this] {
        if (document_->history().IsClean() || ConfirmReload()) Reload();
    });
    barLayout->addWidget(barText, 1);
    barLayout->addWidget(reload);
    // Hidden until FileChanged finds a change it must not, or was not allowed to, load at once.
    changedBar_->hide();
    return changedBar_;
}

// The header, the check and the buckets' fill.
void DictionaryWindow::BuildSummary(QWidget* central, QVBoxLayout* layout) {
    auto* top = new QHBoxLayout;
    auto* headerBox = new QGroupBox(QStringLiteral("Header"), central);
    headerText_ = new QLabel(headerBox);
    headerText_->setObjectName(QStringLiteral("headerText"));
    headerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(headerBox))->addWidget(headerText_);
    auto* checkBox = new QGroupBox(QStringLiteral("Check"), central);
    checkText_ = new QLabel(checkBox);
    checkText_->setObjectName(QStringLiteral("checkText"));
    problems_ = new QListWidget(checkBox);
    problems_->setObjectName(QStringLiteral("problems"));
    auto* checkLayout = new QVBoxLayout(checkBox);
    checkLayout->addWidget(checkText_);
    checkLayout->addWidget(problems_);
    top->addWidget(headerBox);
    // The stretch gives the spare width to the check, whose problem lines can be long, and leaves
    // the header at its natural width.
    top->addWidget(checkBox, 1);
    layout->addLayout(top);

    chart_ = new BucketChart(central);
    layout->addWidget(chart_);
}

// The prefix, the lists of words and phrases, and what is offered.
void DictionaryWindow::BuildLists(QWidget* central, QVBoxLayout* layout) {
    auto* prefixRow = new QHBoxLayout;
    prefix_ = new QLineEdit(central);
    prefix_->setObjectName(QStringLiteral("prefix"));
    prefix_->setPlaceholderText(QStringLiteral("Letters typed on the handheld"));
    prefix_->setClearButtonEnabled(true);
    auto* prefixLabel = new QLabel(QStringLiteral("&Prefix"), central);
    prefixLabel->setBuddy(prefix_);
    prefixRow->addWidget(prefixLabel);
    prefixRow->addWidget(prefix_);
    layout->addLayout(prefixRow);

    auto* lists = new QHBoxLayout;
    tabs_ = new QTabWidget(central);
    // Sets up one table the same way for words and for phrases: model, then filter, then view. The
    // view therefore numbers its rows as the filter does, and they have to be mapped back before
    // the model is asked for one.
    auto table = [&](PrefixFilter& filter, EntryModel& model, const char* name) {
        filter.setSourceModel(&model);
        // Sorting compares what the model gives for Qt::UserRole, not the displayed text.
        filter.setSortRole(Qt::UserRole);
        auto* view = new QTableView(tabs_);
        view->setObjectName(QString::fromUtf8(name));
        view->setModel(&filter);
        // This sorts at once by the header's current section, so the call that clears the sort
        // column has to come after it.
        view->setSortingEnabled(true);
        view->sortByColumn(-1, Qt::AscendingOrder);  // list order until a header is clicked
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->verticalHeader()->hide();
        // Rows of one height, so a long list needs no measuring.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The font's height plus a margin of 6 pixels: a font 16 pixels high gives rows of 22.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        // The header has sections only once the view has its model, so a single column's mode
        // cannot be set before setModel.
        view->horizontalHeader()->setSectionResizeMode(EntryModel::kEntry, QHeaderView::Stretch);
        return view;
    };
    words_ = table(wordFilter_, wordModel_, "words");
    phrases_ = table(phraseFilter_, phraseModel_, "phrases");
    tabs_->addTab(words_, QStringLiteral("&Words"));
    tabs_->addTab(phrases_, QStringLiteral("P&hrases"));
    offers_ = new QListWidget(central);
    offers_->setObjectName(QStringLiteral("offers"));
    offers_->setMaximumWidth(260);
    auto* offersBox = new QGroupBox(QStringLiteral("Offered for the prefix"), central);
    (new QVBoxLayout(offersBox))->addWidget(offers_);
    lists->addWidget(tabs_, 1);
    lists->addWidget(offersBox);
    layout->addLayout(lists, 1);

    // An edit made in a table cell goes to the document through SetFrequency, and the result tells
    // the model whether it was taken. The loop variable is captured by value, so each model keeps
    // its own list's flag.
    for (bool phrases : {false, true}) {
        model(phrases).onFrequencyEdited = [this, phrases](const EntryModel::Row& row, int f) {
            return SetFrequency(phrases, row.stored, f);
        };
    }
    connect(prefix_, &QLineEdit::textChanged, this, &DictionaryWindow::SetPrefix);
    // The offers come from the list on the current tab, so a switch of tabs renews them. Connected
    // after the tabs were added, so adding the first one does not call RefreshOffers.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { RefreshOffers(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { FileChanged(); });
}

// Makes the menus and the toolbar and the evaluation they start. The actions are kept in members
// where their state changes later.
void DictionaryWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* save = file->addAction(QStringLiteral("&Save"), this, [this] { Save(); });
    save->setShortcut(QKeySequence::Save);
    save->setObjectName(QStringLiteral("save"));
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."), this, [this] { AskSaveAs(); });
    saveAs->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), this, &QWidget::close)
        ->setShortcut(QKeySequence::Close);

    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* undo = editMenu->addAction(QStringLiteral("&Undo"), this, &DictionaryWindow::Undo);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = editMenu->addAction(QStringLiteral("&Redo"), this, &DictionaryWindow::Redo);
    redo->setShortcut(QKeySequence::Redo);
    // UpdateTitle enables and renames these two as the history moves.
    undo_ = undo;
    redo_ = redo;
    editMenu->addSeparator();
    QAction* add =
        editMenu->addAction(QStringLiteral("&Add entry..."), this, &DictionaryWindow::AskAdd);
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    QAction* remove =
        editMenu->addAction(QStringLiteral("&Remove entries"), this, &DictionaryWindow::AskRemove);
    remove->setShortcut(QKeySequence::Delete);
    QAction* frequency = editMenu->addAction(QStringLiteral("Change &frequency..."), this,
                                             &DictionaryWindow::AskFrequency);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    evaluateAction_ = tools->addAction(QStringLiteral("E&valuate on a text..."), this,
                                       &DictionaryWindow::AskEvaluate);
    evaluateAction_->setObjectName(QStringLiteral("evaluateAction"));
    evaluation_ = new Evaluation(this);
    connect(evaluation_, &Evaluation::ended, this, &DictionaryWindow::EvaluationEnded);
    // The actions that a read-only document must not offer; Reload sets them again. Undo and redo
    // are left out because the history decides when they are enabled.
    editActions_ = {save, saveAs, add, remove, frequency};
    for (QAction* a : editActions_) a->setEnabled(!document_->readOnly());

    QToolBar* bar = addToolBar(QStringLiteral("Edit"));
    bar->setObjectName(QStringLiteral("editBar"));
    bar->setMovable(false);
    // The same action objects as in the menus, so enabling or renaming one shows in both places.
    for (QAction* a : {save, undo, redo, add, remove, frequency}) bar->addAction(a);
}

// Asks for the text and settings, then starts the evaluation and returns; the result arrives later
// in EvaluationEnded.
void DictionaryWindow::AskEvaluate() {
    if (evaluating()) return;
    EvaluateDialog dialog(evaluate_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Kept so that the next dialog starts from the same answers.
    evaluate_ = dialog.Fields();
    // One at a time: a second would only race the first to its box.
    evaluateAction_->setEnabled(false);
    // The records as shown, unsaved edits and all.
    evaluation_->Start(image_, evaluate_);
}

bool DictionaryWindow::evaluating() const {
    return evaluation_->running();
}

// Shows the savings if there is a result, or else the error if there is one. A run that ends with
// neither shows nothing. The action is enabled again first, in all three cases.
void DictionaryWindow::EvaluationEnded() {
    evaluateAction_->setEnabled(true);
    const std::optional<Evaluated>& evaluated = evaluation_->evaluated();
    if (!evaluated) {
        if (!evaluation_->error().isEmpty()) Complain()(this, evaluation_->error());
    } else {
        SavingsBox(
            this, QFileInfo(QFile::decodeName(evaluation_->fields().m_textFile.c_str())).fileName(),
            QFileInfo(Utf8(document_->path())).fileName(), *evaluated)
            ->exec();
    }
    // The local reference of the same name hides the signal, hence the explicit this. It is sent
    // after the box has been closed, and also when the run gave no result.
    emit this->evaluated();
}

void DictionaryWindow::UpdateTitle() {
    // Qt replaces [*] with an asterisk while the window is marked modified: words.pdb[*] reads
    // words.pdb* with edits and words.pdb without.
    setWindowTitle(QFileInfo(Utf8(document_->path())).fileName() +
                   QStringLiteral("[*] - Dictionary"));
    setWindowModified(!document_->history().IsClean());
    // The history's ends and next steps, as a QUndoStack's actions show them.
    const EditHistory& history = document_->history();
    undo_->setEnabled(history.CanUndo());
    // With a next step named "Add cat" the item reads "Undo Add cat"; with no step it falls back
    // to the plain word.
    undo_->setText(history.CanUndo() ? QStringLiteral("&Undo %1").arg(Utf8(history.UndoName()))
                                     : QStringLiteral("&Undo"));
    redo_->setEnabled(history.CanRedo());
    redo_->setText(history.CanRedo() ? QStringLiteral("&Redo %1").arg(Utf8(history.RedoName()))
                                     : QStringLiteral("&Redo"));
}

// Redraws only if the document took a step back; with nothing to undo, the window stays as it is.
// Redo works the same way.
void DictionaryWindow::Undo() {
    if (!document_->Undo()) return;
    Refresh();
    UpdateTitle();
}

void DictionaryWindow::Redo() {
    if (!document_->Redo()) return;
    Refresh();
    UpdateTitle();
}

// Brings everything but the title and the undo and redo actions in line with the document. To be
// called after any change to its contents, since the offers and the evaluation read image_ and not
// the document.
void DictionaryWindow::Refresh() {
    image_ = document_->Image();
    const DictionaryImage& image = image_;
    const DictionarySummary summary = Summarize(image);
    const DictionaryDocument::Header h = document_->header();
    // PalmDate gives an empty string for a date it has no text for, and a dash stands in its
    // place.
    auto date = [](std::uint32_t palm) {
        std::string d = PalmDate(palm);
        return d.empty() ? QStringLiteral("-") : Utf8(d);
    };
    // The three parts are filled separately and joined afterwards, so a name that happens to
    // contain %1 is not taken for a place to put a later value. Only a .pdb has a type, creator
    // and dates to show.
    QString header =
        QStringLiteral("Name: %1\n").arg(Utf8(h.name)) +
        (document_->kind() == DictionaryFileKind::kPdb
             ? QStringLiteral("Type: %1   Creator: %2\nCreated: %3\nModified: %4\n")
                   .arg(Utf8(h.type), Utf8(h.creator), date(h.created), date(h.modified))
             : QStringLiteral("A .wde database file\n")) +
        QStringLiteral("Words: %1\nPhrases: %2\nTotal size: %3 bytes")
            .arg(summary.words)
            .arg(summary.phrases)
            .arg(summary.totalSize);
    headerText_->setText(header);

    const auto& problems = document_->problems();
    problems_->clear();
    if (problems.empty()) {
        checkText_->setText(QStringLiteral("OK"));
        problems_->hide();
    } else {
        checkText_->setText(QStringLiteral("%1 problems: the dictionary is damaged and opens "
                                           "read-only.")
                                .arg(problems.size()));
        // One list item for each line of the report; the empty piece after a closing line break is
        // dropped.
        for (const QString& line : Utf8(CheckText(problems)).split('\n', Qt::SkipEmptyParts))
            problems_->addItem(line);
        problems_->show();
    }
    chart_->SetBuckets(summary.buckets);
    const bool editable = !document_->readOnly();
    // Both models get new rows, so row numbers and references into the old ones must not be kept
    // across a Refresh.
    wordModel_.Reset(EntryModel::RowsOf(ListEntries(image, false), false), editable);
    phraseModel_.Reset(EntryModel::RowsOf(ListEntries(image, true), true), editable);
    RefreshOffers();
}

// Can be called by code or by the field's own signal. If the text differs, setText calls this
// method again through textChanged; that inner call finds the texts equal and goes on, so the
// recursion ends after one step.
void DictionaryWindow::SetPrefix(const QString& prefix) {
    if (prefix_->text() != prefix) prefix_->setText(prefix);  // comes back here
    wordFilter_.SetPrefix(prefix);
    phraseFilter_.SetPrefix(prefix);
    RefreshOffers();
}

// Lists what is offered for the typed letters, from the words or the phrases according to the tab.
// An empty prefix leaves the list empty.
void DictionaryWindow::RefreshOffers() {
    offers_->clear();
    // The field holds Unicode, while the prefix is matched in Windows-1252.
    const std::string prefix = ToWindows1252(prefix_->text().toStdString());
    if (prefix.empty()) return;
    for (const ListedEntry& e : Predict(image_, prefix, kOffered, CurrentIsPhrases()))
        offers_->addItem(QStringLiteral("%1\t%2").arg(e.frequency).arg(Shown(e.text)));
}

// The lines as shown, frequency first and then a tab: an entry "cat" of frequency 120 reads 120,
// tab, cat.
QStringList DictionaryWindow::Offers() const {
    QStringList offers;
    for (int i = 0; i < offers_->count(); ++i) offers << offers_->item(i)->text();
    return offers;
}

// Decides which list the offers and the add, remove and frequency commands work on.
bool DictionaryWindow::CurrentIsPhrases() const {
    return tabs_->currentWidget() == phrases_;
}

QTableView* DictionaryWindow::CurrentTable() const {
    return CurrentIsPhrases() ? phrases_ : words_;
}

// The common end of add, remove and set frequency. A refused edit is reported and nothing is
// redrawn; a successful one renews the lists and then the title.
bool DictionaryWindow::Apply(const DictionaryDocument::Edit& edit) {
    if (!edit.done()) {
        Complain()(this, Utf8(edit.message));
        return false;
    }
    Refresh();
    UpdateTitle();
    return true;
}

bool DictionaryWindow::AddEntry(bool phrase, const QString& text, int frequency) {
    // Clamped before the cast, which would otherwise wrap: 70000 becomes 65535 and not 4464, and
    // -5 becomes 0.
    const auto f = static_cast<std::uint16_t>(std::clamp(frequency, 0, 65535));
    return Apply(document_->Add(phrase, text.toStdString(), f));
}

// Hands over all the entries in a single Remove, named by their stored form and not by row, since
// rows shift with sorting and filtering.
bool DictionaryWindow::RemoveEntries(bool phrase, const std::vector<std::string>& stored) {
    return Apply(document_->Remove(phrase, stored));
}

bool DictionaryWindow::SetFrequency(bool phrase, const std::string& stored, int frequency) {
    const auto f = static_cast<std::uint16_t>(std::clamp(frequency, 0, 65535));
    return Apply(document_->SetFrequency(phrase, stored, f));
}

void DictionaryWindow::AskAdd() {
    // Read once, so that the dialog and the edit after it agree on the list.
    const bool phrase = CurrentIsPhrases();
    AddEntryDialog dialog(phrase, this);
    if (dialog.exec() == QDialog::Accepted) AddEntry(phrase, dialog.text(), dialog.frequency());
}

void DictionaryWindow::AskRemove() {
    const bool phrase = CurrentIsPhrases();
    QTableView* view = CurrentTable();
    const auto* filter = static_cast<const QSortFilterProxyModel*>(view->model());
    std::vector<std::string> stored;
    // Selected rows are counted in the filtered and sorted view, where row 0 may be row 40 of the
    // model, so each is mapped back. The stored forms are collected before removing, because the
    // removal resets the model.
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        stored.push_back(model(phrase).row(filter->mapToSource(index).row()).stored);
    if (!stored.empty()) RemoveEntries(phrase, stored);
}

void DictionaryWindow::AskFrequency() {
    const bool phrase = CurrentIsPhrases();
    QTableView* view = CurrentTable();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return;
    const auto* filter = static_cast<const QSortFilterProxyModel*>(view->model());
    // A copy, because the model can be reset while the input box is open, for instance when the
    // file is reloaded.
    const EntryModel::Row row = model(phrase).row(filter->mapToSource(current).row());
    bool ok = false;
    // The box allows 1 to 32767, narrower than the 0 to 65535 that SetFrequency lets through. When
    // cancelled, ok stays false and nothing changes.
    int f = QInputDialog::getInt(this, QStringLiteral("Change frequency"), row.text, row.frequency,
                                 1, 32767, 1, &ok);
    if (ok) SetFrequency(phrase, row.stored, f);
}

// Finds another window that has unsaved edits to the file at this path, or null. Windows without
// edits are passed over, as they have nothing to lose.
DictionaryWindow* DictionaryWindow::HolderWithEdits(const std::string& path) const {
    const FileIdentity target = FileIdentity::Of(path);
    for (DictionaryWindow* w : Windows()) {
        if (w == this || w->document().history().IsClean()) continue;
        const FileIdentity held = FileIdentity::Of(w->document().path());
        // Files are compared by identity, so two names for the same file match. A target that does
        // not exist has no file to compare, and then equal paths decide.
        if (target.SameFileAs(held) || (!target.exists && w->document().path() == path)) return w;
    }
    return nullptr;
}

// Returns true only when the file was written. The checks come first: another window's edits stop
// the save outright, and a change on disk needs the user's decision.
bool DictionaryWindow::Save() {
    if (DictionaryWindow* other = HolderWithEdits(document_->path())) {
        Complain()(this, QStringLiteral("%1 is open with unsaved edits in another window, "
                                        "\"%2\": save or close that window first.")
                             .arg(QFileInfo(Utf8(document_->path())).fileName(),
                                  other->windowTitle().remove(QStringLiteral("[*]"))));
        return false;
    }
    if (document_->ChangedOnDisk()) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Lexicard Database Builder"),
                        QStringLiteral("%1 changed on disk since it was opened or last saved.")
                            .arg(QFileInfo(Utf8(document_->path())).fileName()),
                        QMessageBox::NoButton, this);
        ask.setObjectName(QStringLiteral("changedOnDiskQuestion"));
        ask.setInformativeText(
            QStringLiteral("Overwrite it with what this window shows, or reload it and lose "
                           "this window's edits?"));
        QPushButton* overwrite =
            ask.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
        overwrite->setObjectName(QStringLiteral("overwrite"));
        QPushButton* reload = ask.addButton(QStringLiteral("&Reload"), QMessageBox::ActionRole);
        reload->setObjectName(QStringLiteral("reload"));
        ask.addButton(QMessageBox::Cancel);
        // Enter or Escape therefore leaves both the file and the edits alone.
        ask.setDefaultButton(QMessageBox::Cancel);
        ask.exec();
        if (ask.clickedButton() == reload) {
            // A reload still returns false, since nothing was saved; a window that was closing
            // then stays open with the reloaded contents.
            if (document_->history().IsClean() || ConfirmReload()) Reload();
            return false;
        }
        if (ask.clickedButton() != overwrite) return false;
    }
    if (const Outcome<> saved = document_->Save(); !saved.done()) {
        Complain()(this, Utf8(saved.message));
        return false;
    }
    // The file now holds what the window shows, so the warning no longer applies. The watch is
    // renewed in case the write replaced the file.
    changedBar_->hide();
    UpdateTitle();
    Watch();
    return true;
}

// Returns true only when the file was written. A different target is checked for another window's
// edits, but not for changes on disk, which concern the document's own file.
bool DictionaryWindow::SaveAs(const QString& path) {
    const std::string target = FileName(path);
    // Its own file by its own name: a Save, with the Save's questions.
    if (document_->IsItsPath(target)) return Save();
    if (DictionaryWindow* other = HolderWithEdits(target)) {
        Complain()(this, QStringLiteral("%1 is open with unsaved edits in another window, "
                                        "\"%2\": save or close that window first.")
                             .arg(QFileInfo(path).fileName(),
                                  other->windowTitle().remove(QStringLiteral("[*]"))));
        return false;
    }
    if (const Outcome<> saved = document_->SaveAs(target); !saved.done()) {
        Complain()(this, Utf8(saved.message));
        return false;
    }
    changedBar_->hide();
    UpdateTitle();
    // The header depends on the kind of file as well as on the entries, so it is drawn again too.
    Refresh();
    Watch();
    return true;
}

// No is the default, so a hasty Enter keeps the edits.
bool DictionaryWindow::ConfirmReload() {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    QStringLiteral("Reload %1 and lose the edits made in this window?")
                        .arg(QFileInfo(Utf8(document_->path())).fileName()),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName(QStringLiteral("confirmReload"));
    ask.setDefaultButton(QMessageBox::No);
    return ask.exec() == QMessageBox::Yes;
}

// Reads the file again from the document's path. It does not ask about unsaved edits: the callers
// check the history or call ConfirmReload first. On failure the complaint is shown and the bar,
// lists and title are not touched.
bool DictionaryWindow::Reload() {
    if (const DictionaryRead read = document_->Open(document_->path()); !read.done()) {
        Complain()(this, Utf8(read.message));
        return false;
    }
    changedBar_->hide();
    // The new contents may be damaged where the old were sound, or the other way round, so the
    // editing actions are set again.
    for (QAction* a : editActions_) a->setEnabled(!document_->readOnly());
    Refresh();
    UpdateTitle();
    Watch();
    return true;
}

// A file replaced by a rename leaves the watch: the path is watched afresh
// after every change, and after every save.
void DictionaryWindow::Watch() {
    // Qt prints a warning when removePaths gets an empty list.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    const QString path = Utf8(document_->path());
    if (QFileInfo::exists(path)) watcher_.addPath(path);
}

// Chooses how to tell of a change on disk: unsaved edits get the quiet bar, a clean window gets an
// offer to reload.
void DictionaryWindow::FileChanged() {
    // Comes before the early returns, so that the next change is noticed whatever is decided about
    // this one.
    Watch();
    if (!document_->ChangedOnDisk()) return;  // this window's own save
    if (!document_->history().IsClean()) {
        changedBar_->show();
        return;
    }
    // The question below runs its own event loop, in which further changes can be reported. The
    // flag keeps them from stacking a second question on the first.
    if (offering_) return;
    offering_ = true;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    QStringLiteral("%1 changed on disk. Reload it?")
                        .arg(QFileInfo(Utf8(document_->path())).fileName()),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName(QStringLiteral("reloadOffer"));
    const bool reload = ask.exec() == QMessageBox::Yes;
    offering_ = false;
    // Edits made while the question was up are not thrown away unasked.
    if (reload && (document_->history().IsClean() || ConfirmReload())) {
        Reload();
    } else if (document_->ChangedOnDisk()) {
        // The reload was declined, or its confirmation was, and the file still differs, so the bar
        // keeps the offer open.
        changedBar_->show();
    }
}

void DictionaryWindow::AskSaveAs() {
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save dictionary as"), Utf8(document_->path()),
        QStringLiteral("Palm database files (*.pdb);;Database files (*.wde)"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty()) SaveAs(path);
}

void DictionaryWindow::closeEvent(QCloseEvent* event) {
    // Settles first whether the window closes at all; if the user cancels, a running evaluation
    // goes on.
    AskToClose(event);
    // Typing a text writes nothing: stopped, it loses only its figures.
    if (event->isAccepted()) evaluation_->StopAndWait();
}

// Accepts the event at once when there are no edits. Otherwise the window closes only on Discard
// or on a Save that succeeded; a failed or abandoned save keeps it open with its edits.
void DictionaryWindow::AskToClose(QCloseEvent* event) {
    if (document_->history().IsClean()) {
        event->accept();
        return;
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Lexicard Database Builder"),
                    QStringLiteral("Save the changes to %1?")
                        .arg(QFileInfo(Utf8(document_->path())).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setObjectName(QStringLiteral("unsavedChanges"));
    const int answer = ask.exec();
    if (answer == QMessageBox::Save && Save()) {
        event->accept();
    } else if (answer == QMessageBox::Discard) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace lexicard::gui
