// "Evaluate on a text...": which text to type, in which encoding, with how
// many offers; and the run itself, with progress and a way to stop.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/gui/background_work.h"
#include "app/gui/job_dialog.h"
#include "dictionary/inspect.h"
#include "dictionary/offer_table.h"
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

// The progress of long work in a dialog with Stop over `parent`, shown
// after `minimumMs`, redrawn at most every 100 ms. Modal to nothing: the
// work runs on a thread of its own and other windows stay usable; Stop
// stops the work.
class StopProgress {
  public:
    StopProgress(const QString& label, int minimumMs, QWidget* parent, BackgroundWork& work);
    ~StopProgress();
    StopProgress(const StopProgress&) = delete;
    StopProgress& operator=(const StopProgress&) = delete;
    // `step`, when given, becomes the label.
    void Show(std::uint64_t done, std::uint64_t total, const std::string& step = {});
    QProgressDialog* dialog() const { return dialog_; }

  private:
    static constexpr int kSteps = 1000;
    QPointer<QProgressDialog> dialog_;  // the parent may take it down first
    // Told to report elsewhere once this goes: a report it posted may
    // still be on its way.
    QPointer<BackgroundWork> work_;
    QElapsedTimer sinceDrawn_;
};

// Types the text's words with `offers`. Nothing when the text cannot be read
// (with `error` set) or `cancelled` said so (`error` empty). Touches no
// widget: it runs on a thread of its own.
std::optional<Evaluated> EvaluateFile(
    const OfferTable& offers, const EvaluateFields& fields,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress,
    const std::function<bool()>& cancelled, QString& error);

// Typing a text with a dictionary's records, on a thread of its own with
// progress over `parent`.
class Evaluation : public QObject {
    Q_OBJECT
  public:
    explicit Evaluation(QWidget* parent);
    ~Evaluation() override;
    // The records are taken as they are now; edits made meanwhile do not count.
    void Start(const DictionaryImage& image, const EvaluateFields& fields);
    bool running() const { return work_.running(); }
    void StopAndWait();
    const EvaluateFields& fields() const { return fields_; }
    // Once ended: the figures, or none with error() set (empty when stopped).
    const std::optional<Evaluated>& evaluated() const { return evaluated_; }
    const QString& error() const { return error_; }

  signals:
    void ended();

  private:
    QWidget* parent_;
    EvaluateFields fields_;
    std::unique_ptr<OfferTable> offers_;
    std::unique_ptr<StopProgress> progress_;
    std::optional<Evaluated> evaluated_;
    QString error_;
    // Last: gone first, so the thread has returned before what it uses goes.
    BackgroundWork work_;
};

// The figures, as `lexicard evaluate` prints them, in a message box.
std::unique_ptr<QMessageBox> SavingsBox(QWidget* parent, const QString& textName,
                                        const QString& dictionaryName, const Evaluated& evaluated);

}  // namespace lexicard::gui
