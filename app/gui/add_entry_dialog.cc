/*
 * Builds a small form with a text field, a bounded number field and OK and Cancel buttons, titled
 * for a word or a phrase. The caller runs it as a QDialog and, once it is accepted, reads what was
 * entered through the two getters; the text itself is not checked here.
 */
#include "app/gui/add_entry_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "dictionary/bucket_layout.h"

namespace lexicard::gui {

AddEntryDialog::AddEntryDialog(bool phrase, QWidget* parent)
    : QDialog(parent), text_(new QLineEdit(this)), frequency_(new QSpinBox(this)) {
    setWindowTitle(phrase ? QStringLiteral("Add phrase") : QStringLiteral("Add word"));
    text_->setObjectName(QStringLiteral("entryText"));
    frequency_->setObjectName(QStringLiteral("entryFrequency"));
    // The spin box holds its value within this range, so frequency() cannot return 0.
    frequency_->setRange(1, kLargestFrequency);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(phrase ? QStringLiteral("Phrase") : QStringLiteral("Word"), text_);
    form->addRow(QStringLiteral("Frequency"), frequency_);
    form->addRow(buttons);
}

QString AddEntryDialog::text() const {
    return text_->text();
}

int AddEntryDialog::frequency() const {
    return frequency_->value();
}

}  // namespace lexicard::gui
