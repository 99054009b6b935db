/*
 * Builds the frame that job dialogs share: rows go into a grid one below the other, Browse buttons
 * write chosen names into the edits, and static helpers turn widget contents into the strings and
 * values of the job fields. rows_ holds the next free grid row, which AddRow and AddEncoding use
 * and raise, as a derived dialog must when it places a widget itself. Finish comes after the rows:
 * it sets ok_ and hands the grid to the dialog's layout.
 */
#include "app/gui/job_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexicard::gui {
namespace {

// Put in the edit: alone, or after what it names already.
void Fill(QLineEdit* edit, const QString& chosen, bool adding) {
    // An edit holding only blanks counts as empty, so no leading separator appears. Adding "b.txt"
    // to "a.txt" gives "a.txt; b.txt", which SplitFileNames takes apart again.
    edit->setText(adding && !edit->text().trimmed().isEmpty()
                      ? edit->text() + QStringLiteral("; ") + chosen
                      : chosen);
}

}  // namespace

JobDialog::JobDialog(const QString& title) {
    setWindowTitle(title);
    // Created without a parent; the dialog takes it over in Finish.
    grid_ = new QGridLayout;
}

// The id becomes the object name, 1000 giving "edit1000", and derived dialogs pass such names to
// TabOrder, so a changed id has to be changed there too.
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

// Reads the row back from the layout, so Browse buttons can be added after all rows are in place.
// The edit must already stand in the grid itself, as AddRow leaves it.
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
    // The strings are captured by value because the click comes long after the caller's arguments
    // are gone.
    connect(browse, &QPushButton::clicked, this, [this, edit, description, pattern, adding] {
        QString chosen = Chooser()(this, description, pattern);
        // An empty result leaves the edit as it was.
        if (!chosen.isEmpty()) Fill(edit, chosen, adding);
    });
}

void JobDialog::AddTextBrowse(QLineEdit* edit, int buttonId, bool adding) {
    AddBrowse(edit, buttonId, QStringLiteral("Texts and archives"),
              QStringLiteral("*.txt;*.text;*.gz;*.tgz;*.bz2;*.xz;*.zst;*.tar;*.zip"), adding);
    // Beside Browse, in the same column: what stands right of the rows stays.
    const int row = RowOf(edit);
    QLayoutItem* browse = grid_->itemAtPosition(row, 2);
    // Taking the item out of the grid frees the cell but deletes neither the item nor its button.
    grid_->removeItem(browse);
    auto* folder = new QPushButton(QStringLiteral("Folder..."), this);
    folder->setObjectName(QStringLiteral("folder%1").arg(buttonId));
    folder->setToolTip(QStringLiteral("Every file under a folder, hidden ones left out"));
    auto* both = new QHBoxLayout;
    both->addWidget(browse->widget());
    both->addWidget(folder);
    // Only the layout item goes; the button is a child of the dialog and now sits in the new row
    // layout. The item was still needed above to reach the button.
    delete browse;
    grid_->addLayout(both, row, 2);
    connect(folder, &QPushButton::clicked, this, [this, edit, adding] {
        QString chosen = ChooseFolder()(this);
        if (!chosen.isEmpty()) Fill(edit, chosen, adding);
    });
}

QComboBox* JobDialog::AddEncoding(TextEncoding encoding, bool tellable) {
    auto* choice = new QComboBox(this);
    choice->setObjectName(QStringLiteral("encoding"));
    // Each entry carries its enum value as data, so EncodingOf does not depend on the order or
    // wording of the entries.
    choice->addItem(QStringLiteral("Windows-1252"), static_cast<int>(TextEncoding::Windows1252));
    choice->addItem(QStringLiteral("UTF-8"), static_cast<int>(TextEncoding::Utf8));
    if (tellable) {
        choice->addItem(QStringLiteral("Told from each file's bytes"),
                        static_cast<int>(TextEncoding::Auto));
    }
    // findData gives -1 for an encoding not on offer, such as Auto without `tellable`; the first
    // entry, Windows-1252, is shown then.
    const int shown = choice->findData(static_cast<int>(encoding));
    choice->setCurrentIndex(shown < 0 ? 0 : shown);
    auto* caption = new QLabel(QStringLiteral("Text encoding"), this);
    caption->setBuddy(choice);
    grid_->addWidget(caption, rows_, 0);
    grid_->addWidget(choice, rows_, 1);
    ++rows_;
    return choice;
}

TextEncoding JobDialog::EncodingOf(const QComboBox* choice) {
    return static_cast<TextEncoding>(choice->currentData().toInt());
}

void JobDialog::Finish() {
    auto* ok = Button(this, QStringLiteral("OK"), 1);
    ok_ = ok;
    auto* cancel = Button(this, QStringLiteral("Cancel"), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // Constructed on the dialog, this becomes its one layout, so Finish is to be called once.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    layout->addLayout(buttons);
}

// Encodes the name as the file system expects it, which need not be UTF-8. Blanks at the ends
// stay, unlike in SplitFileNames.
std::string JobDialog::FileName(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

std::vector<std::string> JobDialog::SplitFileNames(const QLineEdit* edit) {
    std::vector<std::string> names;
    for (const QString& name : edit->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of no length, so blank ones are caught after trimming:
        // "a.txt; ;b.txt;" gives "a.txt" and "b.txt".
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) names.push_back(QFile::encodeName(trimmed).toStdString());
    }
    return names;
}

// The counterpart of SplitFileNames: decodeName undoes its encodeName, so names survive being
// shown and read back.
QString JobDialog::JoinFileNames(const std::vector<std::string>& names) {
    QStringList shown;
    for (const std::string& name : names) shown << QFile::decodeName(name.c_str());
    return shown.join(QStringLiteral("; "));
}

// For values that are not file names: UTF-8 whatever the file system uses.
std::string JobDialog::Text(const QLineEdit* edit) {
    return edit->text().toUtf8().toStdString();
}

}  // namespace lexicard::gui
