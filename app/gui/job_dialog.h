// A job dialog: labelled edits in a grid, optional Browse buttons, OK and
// Cancel. Each job's dialog only declares its rows. Control ids of the
// original dialogs are kept as object names ("edit1000", "button1004").
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "app/gui/dialog_support.h"
#include "app/jobs/job_fields.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace lexicard::gui {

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
    QPushButton* ok_ = nullptr;  // once finished
};

}  // namespace lexicard::gui
