// The main dialog, the About box and the four job dialogs. Control ids of
// the original dialogs are kept as object names ("edit1000", "button1004",
// "radio1003") so tests and tools can find them.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/jobs/job_fields.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QGridLayout;

namespace lexicard::gui {

// Chooses a file to open: (dialog, filter description, pattern) -> path, or
// an empty string when cancelled. Tests put their own chooser here.
using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;
FileChooser& Chooser();
// The same for a file to write. It does not ask before replacing a file:
// whoever writes it asks.
FileChooser& SaveChooser();
// Chooses a folder: (dialog) -> path, or an empty string when cancelled.
using FolderChooser = std::function<QString(QWidget*)>;
FolderChooser& ChooseFolder();

QIcon ApplicationIcon();

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CMainDlg : public QDialog {
    Q_OBJECT
  public:
    CMainDlg();
    ~CMainDlg() override;

    // Called before every showing: the first job is checked again.
    void Prepare();
    int CheckedJob() const;
    bool quit() const { return m_quit; }
    // The OK handler; set by the application.
    std::function<void()> onOk;
    // "Make dictionary..."; set by the application.
    std::function<void()> onMake;
    // "New dictionary...", with the file and the name asked for; set by the
    // application.
    std::function<void(const NewDictionaryFields&)> onNew;

  signals:
    // "View dictionary..." chose a file; the application opens its window.
    void dictionaryChosen(const QString& path);

  public slots:
    void ShowAbout();
    // Asks for the file and the name, and before replacing a file.
    void AskNew();

  protected:
    // Closes every other main window first (the dictionary windows, which
    // may ask to save); one that stays open keeps the application running.
    void reject() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QButtonGroup* jobs_;
    bool m_quit = false;
};

// A job dialog: labelled edits in a grid, optional Browse buttons, OK and
// Cancel. The job dialogs below only declare their rows.
class JobDialog : public QDialog {
    Q_OBJECT
  protected:
    JobDialog(const QString& title);
    QLineEdit* AddRow(int editId, const QString& label, const QString& text);
    // With `adding`, a file chosen is added to those the edit names.
    void AddBrowse(QLineEdit* edit, int buttonId, const QString& description,
                   const QString& pattern, bool adding = false);
    // Browse for a text (a file, an archive or a compressed file) and
    // "Folder..." beside it (object name "folder" and the id).
    void AddTextBrowse(QLineEdit* edit, int buttonId, bool adding = false);
    int RowOf(QLineEdit* edit) const;
    // The encoding of the dialog's text files, on a row of its own; with
    // `tellable`, also "told from each file's bytes".
    QComboBox* AddEncoding(TextEncoding encoding, bool tellable = false);
    static TextEncoding EncodingOf(const QComboBox* choice);
    void Finish();
    static std::string FileName(const QLineEdit* edit);
    static std::string Text(const QLineEdit* edit);
    // Several file names in one edit, parted by ';'.
    static std::vector<std::string> SplitFileNames(const QLineEdit* edit);
    static QString JoinFileNames(const std::vector<std::string>& names);

    QGridLayout* grid_;
    int rows_ = 0;
};

class CPDBTOLISTSDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CPDBTOLISTSDlg(const PdbToListsFields& fields);
    PdbToListsFields Fields() const;

  private:
    QLineEdit *pdb_, *words_, *phrases_;
    QComboBox* encoding_;
};

class CLISTSTOPDBDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CLISTSTOPDBDlg(const ListsToPdbFields& fields);
    ListsToPdbFields Fields() const;

  private:
    QLineEdit *words_, *phrases_, *ref_, *out_, *name_, *limit_;
    QComboBox* encoding_;
};

class CSCANTEXTDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CSCANTEXTDlg(const ScanTextFields& fields);
    ScanTextFields Fields() const;

  private:
    QLineEdit *text_, *words_, *min_, *max_;
    QComboBox* encoding_;
};

class CFORMATDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CFORMATDlg(const FormatFields& fields);
    // m_direction is the checked direction once the dialog ended with OK.
    FormatFields Fields() const;

  private:
    QLineEdit *input_, *output_;
    QButtonGroup* direction_;
};

class SavingsChart;

// With a chart of the savings at each size, for choosing the limit: its
// marker and the limit field follow each other.
class CMAKEDICTDlg : public JobDialog {
    Q_OBJECT
  public:
    explicit CMAKEDICTDlg(const MakeFields& fields);
    MakeFields Fields() const;
    SavingsChart* chart() const { return chart_; }
    // Works the chart's points out from the fields, with progress.
    void ShowSavings();
    void SaveChart();

  private:
    SavingsChart* chart_;
    QLineEdit *texts_, *counts_, *phrases_, *ref_, *out_, *name_, *limit_, *min_, *max_, *kept_,
        *dropped_, *saveCounts_;
    QComboBox* encoding_;
    QCheckBox* mostFrequent_;
};

}  // namespace lexicard::gui
