// The main dialog and its About box. Control ids of the original dialogs
// are kept as object names ("button1", "radio1003") so tests and tools can
// find them.
#pragma once

#include <QDialog>
#include <functional>

#include "app/gui/dialog_support.h"
#include "app/jobs/job_fields.h"

class QButtonGroup;
class QPushButton;

namespace lexicard::gui {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CMainDlg : public QDialog {
    Q_OBJECT
  public:
    CMainDlg();
    ~CMainDlg() override;

    // Called before every showing: the first job is checked again.
    void Prepare();
    int CheckedJob() const;
    bool quit() const { return m_quit; }
    // While a job runs on a thread of its own: no other may start from here,
    // and Quit waits for it to end.
    void SetBusy(bool busy);
    bool busy() const { return busy_; }
    // The OK handler; set by the application.
    std::function<void()> onOk;
    // "Make dictionary..."; set by the application.
    std::function<void()> onMake;
    // "New dictionary...", with the file and the name asked for; set by the
    // application.
    std::function<void(const NewDictionaryFields&)> onNew;

  signals:
    // "View dictionary..." chose a file; the application opens its window.
    void dictionaryChosen(const QString& path);

  public slots:
    void ShowAbout();
    // Asks for the file and the name, and before replacing a file.
    void AskNew();

  protected:
    // Closes every other main window first (the dictionary windows, which
    // may ask to save); one that stays open keeps the application running.
    void reject() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QButtonGroup* jobs_;
    QList<QPushButton*> starters_;  // of jobs and dialogs that run one
    bool m_quit = false;
    bool busy_ = false;
    bool quitWhenIdle_ = false;
};

}  // namespace lexicard::gui
