// "Evaluate on a text...": which text to type, in which encoding, with how
// many offers; and the run itself, with progress and a way to stop.
#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>
#include <memory>
#include <optional>

#include "app/gui/job_dialog.h"
#include "dictionary/inspect.h"
#include "make/keystroke_savings.h"

class QMessageBox;
class QSpinBox;

namespace lexicard::gui {

struct EvaluateFields {
    std::string m_textFile;
    TextEncoding m_encoding = TextEncoding::Auto;
    int m_count = 5;
};

// What typing a text gave: the figures, the encoding each file was read in,
// and what the user should know (a file that looks like UTF-8 read as
// Windows-1252).
struct Evaluated {
    KeystrokeSavings savings;
    EncodingsRead read;
    std::vector<std::string> warnings;
};

class EvaluateDialog : public JobDialog {
    Q_OBJECT
  public:
    explicit EvaluateDialog(const EvaluateFields& fields, QWidget* parent = nullptr);
    EvaluateFields Fields() const;

  private:
    QLineEdit* text_;
    QComboBox* encoding_;
    QSpinBox* count_;
};

// The progress of a long step in a dialog with Stop over every window,
// shown after `minimumMs`, redrawn at most every 100 ms.
class StopProgress {
  public:
    StopProgress(const QString& label, int minimumMs, QWidget* parent);
    // `step`, when given, becomes the label.
    void Show(std::uint64_t done, std::uint64_t total, const char* step = nullptr);
    bool stopped() const { return dialog_.wasCanceled(); }

  private:
    static constexpr int kSteps = 1000;
    QProgressDialog dialog_;
    QElapsedTimer sinceDrawn_;
};

// Types the text's words with the dictionary's records, showing progress
// over `parent` on a long text. Nothing when the text cannot be read (with
// `error` set) or the user stopped it (`error` empty).
std::optional<Evaluated> EvaluateWithProgress(QWidget* parent, const DictionaryImage& image,
                                              const EvaluateFields& fields, QString& error);

// The figures, as `lexicard evaluate` prints them, in a message box.
std::unique_ptr<QMessageBox> SavingsBox(QWidget* parent, const QString& textName,
                                        const QString& dictionaryName, const Evaluated& evaluated);

}  // namespace lexicard::gui
