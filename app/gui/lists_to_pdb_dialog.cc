/*
 * Shows the fields of the job that turns word and phrase lists into a database, and reads them
 * back. The constructor fills the rows from the fields it is given; Fields() builds a new set from
 * the widgets at each call. Nothing is checked here: the size limit stays the text that was typed.
 */
#include "app/gui/lists_to_pdb_dialog.h"

#include <QComboBox>
#include <QLineEdit>

namespace lexicard::gui {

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
    // Has to follow Finish, which creates "button1" and "button2". The order differs from the
    // layout: "button1006" stands beside "edit1002" but is reached after "edit1008".
    TabOrder(this, {"button1", "button2", "edit1000", "button1004", "edit1001", "button1005",
                    "encoding", "edit1002", "edit1007", "edit1008", "button1006", "edit1009"});
}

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

}  // namespace lexicard::gui
