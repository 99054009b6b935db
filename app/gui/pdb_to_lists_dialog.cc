/*
 * Builds the form for turning a .pdb file into a word list and a phrase list, and reads it back as
 * job fields. The constructor fills the rows from one set of fields, and Fields() gathers the same
 * widgets into a fresh set.
 */
#include "app/gui/pdb_to_lists_dialog.h"

#include <QComboBox>
#include <QLineEdit>

namespace lexicard::gui {

CPDBTOLISTSDlg::CPDBTOLISTSDlg(const PdbToListsFields& f)
    : JobDialog(QStringLiteral("Convert PDB File to Lists")) {
    pdb_ = AddRow(1000, QStringLiteral("PDB file name"), FromFileName(f.m_pdbFile));
    words_ = AddRow(1001, QStringLiteral("Word list file name"), FromFileName(f.m_wordListFile));
    phrases_ =
        AddRow(1002, QStringLiteral("Phrase list file name"), FromFileName(f.m_phraseListFile));
    encoding_ = AddEncoding(f.m_encoding);
    AddBrowse(pdb_, 1004, QStringLiteral("Palm database files"), QStringLiteral("*.pdb"));
    Finish();
    // The browse button comes last here, after the encoding, not beside its row.
    TabOrder(this,
             {"button1", "button2", "edit1000", "edit1001", "edit1002", "encoding", "button1004"});
}

PdbToListsFields CPDBTOLISTSDlg::Fields() const {
    PdbToListsFields f;
    f.m_pdbFile = FileName(pdb_);
    f.m_wordListFile = FileName(words_);
    f.m_phraseListFile = FileName(phrases_);
    f.m_encoding = EncodingOf(encoding_);
    return f;
}

}  // namespace lexicard::gui
