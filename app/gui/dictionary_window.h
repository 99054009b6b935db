// The dictionary window: a dictionary file's header, its check, its buckets'
// fill, its words and phrases, what the handheld offers for a prefix, and
// edits with undo. The window shows and forwards; DictionaryDocument does
// the work.
#pragma once

#include <QAbstractTableModel>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <vector>

#include "app/document/dictionary_document.h"
#include "app/gui/evaluate_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableView;

namespace lexicard::gui {

// Tells the user why something was refused: (window, text). Tests put their
// own here.
using Complaint = std::function<void(QWidget*, const QString&)>;
Complaint& Complain();

// The entries of one list: text, frequency and bucket, sortable by each.
class EntryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kEntry, kFrequency, kBucket, kColumns };
    struct Row {
        QString text;
        std::string stored;  // Windows-1252, as the dictionary spells it
        std::uint16_t frequency;
        int bucket;
    };
    // Asked to give an entry a new frequency (an edit of its cell).
    std::function<bool(const Row&, int frequency)> onFrequencyEdited;

    void Reset(std::vector<Row> rows, bool editable);
    const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    std::vector<Row> rows_;
    bool editable_ = false;
};

// Rows whose entry begins with the prefix, first letter in either case.
class PrefixFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    void SetPrefix(const QString& prefix);

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
    // On the rows' own values: the entries are in list order already, and
    // comparing numbers is much faster than comparing variants.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    QString prefix_;
};

// The 63 buckets' bytes against the 64000-byte limit.
class BucketChart : public QWidget {
    Q_OBJECT
  public:
    explicit BucketChart(QWidget* parent = nullptr);
    void SetBuckets(std::vector<BucketSummary> buckets);
    QSize sizeHint() const override { return {640, 150}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int BucketAt(int x) const;
    std::vector<BucketSummary> buckets_;
};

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

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    explicit DictionaryWindow(std::unique_ptr<DictionaryDocument> document, QWidget* parent);
    void Build();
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
    void UpdateTitle();
    void Watch();
    void FileChanged();
    bool ConfirmReload();
    // Another window holding `path` with unsaved edits, or null.
    DictionaryWindow* HolderWithEdits(const std::string& path) const;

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
    QFileSystemWatcher watcher_;
    QWidget* changedBar_ = nullptr;  // the file changed on disk under unsaved edits
    bool offering_ = false;          // a reload is being offered
};

}  // namespace lexicard::gui
