// What the jobs need from a front end, and nothing more: a message box, a
// wait cursor, and the progress of a long step; and what the driver needs
// besides: the checked job and a modal run of a job dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/jobs/job_fields.h"

namespace lexicard {

enum class MessageIcon { Error = 16, Information = 64 };

class JobServices {
  public:
    virtual ~JobServices() = default;

    virtual void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // Why the message that follows is shown, when the job knows more than
    // its message says (a file that is a folder, a device, too long...). A
    // dialog shows the job's own message alone; the command line adds this.
    virtual void Reason(std::string_view reason) { static_cast<void>(reason); }
    // Something the user should know that does not stop the job (a text that
    // looks like another encoding, a file skipped); the job goes on.
    virtual void Warning(std::string_view text) { static_cast<void>(text); }
    // A yes-or-no question before something that cannot be undone (replacing
    // a file the job also reads); false unless the user says yes.
    virtual bool Ask(std::string_view question) {
        static_cast<void>(question);
        return false;
    }
    // Begins nest; the normal cursor returns when every begin has ended.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // A long step has done `done` of `total`; `step` names it. Calls come
    // from the job's loops, at most every few thousand units, so a front end
    // limits how often it redraws. EndProgress removes what they showed.
    virtual void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) = 0;
    // The file a long step has begun to read ("a.txt", "b.txt in c.zip"),
    // shown with its progress; empty once the reading is over.
    virtual void ShowProgressFile(std::string_view file) { static_cast<void>(file); }
    virtual void EndProgress() = 0;
};

// A front end with the main dialog and the job dialogs.
class DriverServices : public JobServices {
  public:
    // The id of the checked job, 1003 to 1006.
    virtual int CheckedJob() = 0;
    // Shows a job dialog filled with `fields`; true when it ends with OK,
    // leaving what the user entered in `fields`.
    virtual bool RunDialog(PdbToListsFields& fields) = 0;
    virtual bool RunDialog(ListsToPdbFields& fields) = 0;
    virtual bool RunDialog(ScanTextFields& fields) = 0;
    virtual bool RunDialog(FormatFields& fields) = 0;
    virtual bool RunDialog(MakeFields& fields) = 0;
    // Runs a long job with the services it is to use: here, returning when
    // it has, unless the front end runs it elsewhere and returns at once
    // (the GUI, on a thread of its own). `job` owns all it needs.
    virtual void RunLongJob(std::function<void(JobServices&)> job) { job(*this); }
};

}  // namespace lexicard
