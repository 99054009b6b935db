/*
 * Builds the form for scanning a text into a word list, with the shortest and longest word to
 * take, and reads it back as job fields. The lengths stay text both ways, so nothing here checks
 * that they are numbers.
 */
#include "app/gui/scan_text_dialog.h"

#include <QComboBox>
#include <QLineEdit>

namespace lexicard::gui {

CSCANTEXTDlg::CSCANTEXTDlg(const ScanTextFields& f)
    : JobDialog(QStringLiteral("Scan text file to create word list")) {
    text_ = AddRow(1000, QStringLiteral("Text file name"), FromFileName(f.m_textFile));
    words_ = AddRow(1001, QStringLiteral("Word list file name"), FromFileName(f.m_wordListFile));
    encoding_ = AddEncoding(f.m_encoding);
    min_ =
        AddRow(1002, QStringLiteral("Min word length"), QString::fromUtf8(f.m_minLength.c_str()));
    max_ =
        AddRow(1007, QStringLiteral("Max word length"), QString::fromUtf8(f.m_maxLength.c_str()));
    AddTextBrowse(text_, 1004);
    Finish();
    // Differs from the order of making: the text's browse buttons, made last, come right after its
    // row, and the encoding comes before the lengths.
    TabOrder(this, {"button1", "button2", "edit1000", "button1004", "folder1004", "edit1001",
                    "encoding", "edit1002", "edit1007"});
}

ScanTextFields CSCANTEXTDlg::Fields() const {
    ScanTextFields f;
    f.m_textFile = FileName(text_);
    f.m_wordListFile = FileName(words_);
    f.m_minLength = Text(min_);
    f.m_maxLength = Text(max_);
    f.m_encoding = EncodingOf(encoding_);
    return f;
}

}  // namespace lexicard::gui
