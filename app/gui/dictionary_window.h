// The dictionary window: a dictionary file's header, its check, its buckets'
// fill, its words and phrases, what the handheld offers for a prefix, and
// edits with undo. The window shows and forwards; DictionaryDocument does
// the work.
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "app/document/dictionary_document.h"
#include "app/gui/bucket_chart.h"
#include "app/gui/entry_model.h"
#include "app/gui/evaluate_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace lexicard {
class RecordStore;
}

namespace lexicard::gui {

// Tells the user why something was refused: (window, text). Tests put their
// own here.
using Complaint = std::function<void(QWidget*, const QString&)>;
Complaint& Complain();

class CMainDlg;

// Opens a dictionary window for each file the main dialog's "View
// dictionary..." chooses.
void OpenChosenDictionaries(CMainDlg& main);

class DictionaryWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Opens the file in a new window, or says why not; null then.
    static DictionaryWindow* Open(const QString& path, QWidget* parent = nullptr);
    // Every dictionary window still open.
    static std::vector<DictionaryWindow*> OpenWindows();
    ~DictionaryWindow() override;

    DictionaryDocument& document() { return *document_; }
    EntryModel& model(bool phrases) { return phrases ? phraseModel_ : wordModel_; }
    // The edits the menus make, for the current list unless told.
    bool AddEntry(bool phrase, const QString& text, int frequency);
    bool RemoveEntries(bool phrase, const std::vector<std::string>& stored);
    bool SetFrequency(bool phrase, const std::string& stored, int frequency);
    // Saving asks first when the file changed on disk since it was read or
    // last saved (overwrite, reload or cancel), and is refused while another
    // window holds the same file with unsaved edits.
    bool Save();
    bool SaveAs(const QString& path);
    // Reads the file again; the window's edits and their undo are gone.
    bool Reload();
    // Takes back the last edit, or makes again the last taken back.
    void Undo();
    void Redo();
    void SetPrefix(const QString& prefix);
    // What the handheld offers for the prefix, as shown.
    QStringList Offers() const;
    // "Evaluate on a text..." runs on a thread of its own; the window stays
    // usable meanwhile.
    bool evaluating() const;

  signals:
    // What an evaluation gave has been shown, or why not.
    void evaluated();

  protected:
    // A running evaluation is stopped once the window is to close.
    void closeEvent(QCloseEvent* event) override;

  private:
    // Whether the edits may go; `event` is accepted or ignored.
    void AskToClose(QCloseEvent* event);
    DictionaryWindow(std::unique_ptr<RecordStore> store,
                     std::unique_ptr<DictionaryDocument> document, QWidget* parent);
    void Build();
    QWidget* BuildChangedBar(QWidget* central);
    void BuildSummary(QWidget* central, QVBoxLayout* layout);
    void BuildLists(QWidget* central, QVBoxLayout* layout);
    void BuildMenus();
    void Refresh();
    void RefreshOffers();
    bool Apply(const DictionaryDocument::Edit& edit);
    bool CurrentIsPhrases() const;
    QTableView* CurrentTable() const;
    void AskAdd();
    void AskRemove();
    void AskFrequency();
    void AskSaveAs();
    void AskEvaluate();
    void EvaluationEnded();
    void UpdateTitle();
    void Watch();
    void FileChanged();
    bool ConfirmReload();
    // Another window holding `path` with unsaved edits, or null.
    DictionaryWindow* HolderWithEdits(const std::string& path) const;

    // The engine of the window's document alone, gone after it.
    std::unique_ptr<RecordStore> store_;
    std::unique_ptr<DictionaryDocument> document_;
    DictionaryImage image_;  // the records as last shown
    EntryModel wordModel_;
    EntryModel phraseModel_;
    PrefixFilter wordFilter_;
    PrefixFilter phraseFilter_;
    QLabel* headerText_ = nullptr;
    QLabel* checkText_ = nullptr;
    QListWidget* problems_ = nullptr;
    BucketChart* chart_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QListWidget* offers_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* words_ = nullptr;
    QTableView* phrases_ = nullptr;
    QList<QAction*> editActions_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    EvaluateFields evaluate_;  // as last asked
    Evaluation* evaluation_ = nullptr;
    QAction* evaluateAction_ = nullptr;
    QFileSystemWatcher watcher_;
    QWidget* changedBar_ = nullptr;  // the file changed on disk under unsaved edits
    bool offering_ = false;          // a reload is being offered
};

}  // namespace lexicard::gui
