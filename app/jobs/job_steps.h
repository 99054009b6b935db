// What the jobs share: the working database, the messages, the wait cursor
// and progress of a step, the checks on the files named, and the lines
// that follow a success. Internal to app/jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/job_services.h"
#include "app/jobs/same_file.h"
#include "dictionary/progress.h"

namespace lexicard {

struct PdbImage;
class Dictionary;
class RecordStore;
struct PruneTally;

inline constexpr char kTempDb[] = "tempdb";
inline constexpr char kOutputDatabase[] = "output database file";
inline constexpr char kReferenceDatabase[] = "reference database file";
inline constexpr char kWordListRole[] = "word list file";
inline constexpr char kPhraseListRole[] = "phrase list file";
inline constexpr char kTextRole[] = "text file";
inline constexpr char kNothingWritten[] = " - nothing written!";

// The job's memory database "tempdb", open from here to the end of the
// scope and then deleted, whatever the job did with it on the way.
class WorkingDatabase {
  public:
    explicit WorkingDatabase(RecordStore& store);
    ~WorkingDatabase();
    WorkingDatabase(const WorkingDatabase&) = delete;
    WorkingDatabase& operator=(const WorkingDatabase&) = delete;

    RecordStore& store() const { return store_; }
    std::uint16_t handle() const { return handle_; }
    std::uint16_t recordCount() const { return recordCount_; }
    // Before the engine copies the database, which it does only closed.
    void Close();
    // After a copy made it anew.
    void Reopen();

  private:
    RecordStore& store_;
    std::uint16_t handle_ = 0;
    std::uint16_t recordCount_ = 0;
};

// Names are copied into a 200-byte buffer before use: a longer one fails as
// a file that cannot be opened or created, never cut to another name.
bool Usable(const std::string& name);
// "PATH: reason", or nothing without a reason.
std::string Because(const std::string& path, const std::string& reason);
// Why a database file would not open, found after the fact.
std::string Unopenable(const std::string& path);
bool HasExtension(const std::string& name, const char* lower, const char* upper);

// `reason`, when given, goes to the front end ahead of the message.
void Error(JobServices& services, std::string_view text, std::string_view reason = {});
void Inform(JobServices& services, std::string_view text, std::string_view caption);

// False once refused: an output that is one of the inputs, or named twice.
// The new dictionary replaces its reference only when the user says so.
bool WritesNoInput(JobServices& services, const std::vector<RoleFile>& outputs,
                   const std::vector<RoleFile>& inputs);

// False once refused: a name a header would not hold as it stands (too long
// in Windows-1252, or a character Windows-1252 lacks), or none when one is
// `needed`. `from`, when given, tells where the name came from.
bool NameStorable(JobServices& services, const std::string& name, bool needed,
                  std::string_view from = {});

// The reference's header for the output, under the name unless it is empty,
// and a fresh dictionary in the working database; false once the error is
// shown.
bool TakeReference(JobServices& services, const WorkingDatabase& work, const std::string& path,
                   const std::string& dbName, PdbImage& image, Dictionary& dict);

// The wait cursor from here to the end of the scope, message boxes included.
class WaitCursor {
  public:
    explicit WaitCursor(JobServices& services) : services_(services) {
        services_.BeginWaitCursor();
    }
    ~WaitCursor() { services_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    JobServices& services_;
};

// The progress of one long step, shown from the first report to the end of
// the scope; the warnings heard meanwhile follow it, never over it.
class ProgressStep {
  public:
    ProgressStep(JobServices& services, std::string_view step) : services_(services), step_(step) {}
    ~ProgressStep() {
        services_.EndProgress();
        for (const std::string& text : warnings_) services_.Warning(text);
    }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

    ProgressFn Reporter() {
        return [this](std::uint64_t done, std::uint64_t total) {
            services_.ShowProgress(step_, done, total);
        };
    }
    std::function<void(std::string_view)> Naming() {
        return [this](std::string_view file) { services_.ShowProgressFile(file); };
    }
    std::function<void(std::string_view)> Warner() {
        return [this](std::string_view text) { warnings_.emplace_back(text); };
    }

  private:
    JobServices& services_;
    std::string_view step_;
    std::vector<std::string> warnings_;
};

// The line that follows a job's success when UTF-8 input held what the
// dictionary cannot: `one` and `many` name what was skipped.
std::string SkippedText(std::uint32_t count, const char* one, const char* many);
// What pruning removed, for the line after the build's success.
std::string PrunedText(const PruneTally& pruned, std::uint32_t limit);

}  // namespace lexicard
