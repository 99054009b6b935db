/*
 * Collects the input file, output file, database name and direction for a conversion between the
 * two database formats. The constructor fills the rows from the given fields but starts the
 * direction afresh, and Fields() reads everything back once the dialog has ended.
 */
#include "app/gui/format_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

namespace lexicard::gui {

CFORMATDlg::CFORMATDlg(const FormatFields& f)
    : JobDialog(QStringLiteral("Convert database file format")) {
    input_ = AddRow(1014, QStringLiteral("Input database file"), FromFileName(f.m_inputFile));
    output_ = AddRow(1015, QStringLiteral("Output database file"), FromFileName(f.m_outputFile));
    name_ = AddRow(1016,
                   QStringLiteral("Database name of a .pdb (empty: the old .pdb's, or the file's)"),
                   QString::fromUtf8(f.m_dbName.c_str()));
    AddBrowse(input_, 1012, QStringLiteral("PDB or WDE files"), QStringLiteral("*.pdb;*.wde"));
    AddBrowse(output_, 1013, QStringLiteral("PDB or WDE files"), QStringLiteral("*.pdb;*.wde"));
    grid_->addWidget(new QLabel(QStringLiteral("Format Conversion"), this), rows_++, 0, 1, 3);
    direction_ = new QButtonGroup(this);
    // The direction constants serve as button ids, so checkedId() gives the direction back without
    // a lookup. They are also part of the object names.
    const std::pair<int, const char*> radios[] = {
        {DirectionPalmToWindows, "Palm OS format to Windows format"},
        {DirectionWindowsToPalm, "Windows format to Palm OS format"}};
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
    // The order goes by object name, so renaming a widget means changing this list too. The radio
    // buttons are left out, as they take focus by click only.
    TabOrder(this, {"button1", "button2", "edit1014", "button1012", "edit1015", "button1013",
                    "edit1016"});
}

FormatFields CFORMATDlg::Fields() const {
    FormatFields f;
    f.m_inputFile = FileName(input_);
    f.m_outputFile = FileName(output_);
    f.m_dbName = Text(name_);
    // The direction counts only after OK; a cancelled or still open dialog gives 0. checkedId() is
    // -1 when nothing is checked, and max turns that into 0 as well.
    f.m_direction = result() == QDialog::Accepted ? std::max(direction_->checkedId(), 0) : 0;
    return f;
}

}  // namespace lexicard::gui
