// Asks for a word or a phrase to add and its frequency.
#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace lexicard::gui {

class AddEntryDialog : public QDialog {
    Q_OBJECT
  public:
    AddEntryDialog(bool phrase, QWidget* parent = nullptr);
    QString text() const;
    int frequency() const;

  private:
    QLineEdit* text_;
    QSpinBox* frequency_;
};

}  // namespace lexicard::gui
