/*
 * Carries a dictionary job from its names to an attached working database and on to its closing
 * lines. WritesNoInput and NameStorable refuse bad names before TakeReference loads the
 * reference's header and attaches a fresh dictionary to the WorkingDatabase. A check that refuses
 * has already shown its message through Error, so its caller just returns. SkippedText and
 * PrunedText only build text; showing it is left to the job.
 */
#include "app/jobs/job_steps.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/jobs/jobs.h"
#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "pdb/database_stamp.h"
#include "pdb/name_encoding.h"
#include "pdb/pdb_image.h"

namespace lexicard {
namespace {

constexpr char kErrorCaption[] = "Error";
// The size counts the terminating null, so the longest usable name has 199 bytes.
constexpr std::size_t kNameBuffer = 200;

// "1 word", "2 phrases".
std::string CountOf(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Works in long long and holds the magnitude at 2147483648, one past INT_MAX, so a long run of
// digits cannot overflow and -2147483648 still comes out exact. Leading white space and one sign
// are taken, and reading stops at the first character that is no digit: " -12K" gives -12, "K"
// gives 0 and "3000000000" gives 2147483647.
int ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

WorkingDatabase::WorkingDatabase(RecordStore& store) : store_(store) {
    // The name is fixed, so two of these alive on one store would name the same database.
    store_.CreateDatabase(DeviceMemory, 0, 0, kTempDb, &kWorkingDatabaseParams);
    store_.OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
}

WorkingDatabase::~WorkingDatabase() {
    Close();
    store_.DeleteDatabase(DeviceMemory, kTempDb);
}

void WorkingDatabase::Close() {
    if (handle_ != 0) store_.CloseDatabase(handle_);
    // Zero marks it closed, so a second Close, or the destructor after a job has closed it, does
    // not close the handle twice.
    handle_ = 0;
}

// The new handle may differ from the old, so whatever was attached to the old one must be attached
// again.
void WorkingDatabase::Reopen() {
    Close();
    store_.OpenDatabase(DeviceMemory, kTempDb, recordCount_, handle_);
}

bool Usable(const std::string& name) {
    return name.size() < kNameBuffer;
}

std::string Because(const std::string& path, const std::string& reason) {
    return reason.empty() ? std::string() : path + ": " + reason;
}

std::string Unopenable(const std::string& path) {
    FileSystem& files = *FileSystem::ReadOnly();
    // The file may open by now; then there is no reason to give and the text is empty.
    if (files.OpenExisting(path)) return {};
    return Because(path, WhyNotOpened(files, path));
}

bool HasExtension(const std::string& name, const char* lower, const char* upper) {
    return name.find(lower) != std::string::npos || name.find(upper) != std::string::npos;
}

void Error(JobServices& services, std::string_view text, std::string_view reason) {
    if (!reason.empty()) services.Reason(reason);
    services.MessageBox(text, kErrorCaption, MessageIcon::Error);
}

void Inform(JobServices& services, std::string_view text, std::string_view caption) {
    services.MessageBox(text, caption, MessageIcon::Information);
}

bool WritesNoInput(JobServices& services, const std::vector<RoleFile>& outputs,
                   const std::vector<RoleFile>& inputs) {
    // Writing the new dictionary over its reference can be meant; every
    // other pair is a slip.
    auto replacesReference = [](const RoleFile& output, const RoleFile& input) {
        return std::string_view(output.role) == kOutputDatabase &&
               std::string_view(input.role) == kReferenceDatabase;
    };
    if (const auto twice = FindOutputNamedTwice(outputs)) {
        Error(services, twice->Text() + kNothingWritten);
        return false;
    }
    std::optional<SameFilePair> reference;
    // The reference pair is only remembered here, so the question below is asked once, after every
    // other pair has passed.
    for (SameFilePair& pair : SameFilePairs(outputs, inputs)) {
        if (!replacesReference(pair.output, pair.input)) {
            Error(services, pair.Text() + kNothingWritten);
            return false;
        }
        reference = std::move(pair);
    }
    if (!reference) return true;
    if (services.Ask("The output database file " + reference->output.path +
                     " is the reference database file " + reference->input.path +
                     ". Replace the reference with the new dictionary?")) {
        return true;
    }
    Error(services, reference->Text() + kNothingWritten,
          "replacing the reference was not confirmed; on the command line, --force confirms it");
    return false;
}

bool NameStorable(JobServices& services, const std::string& name, bool needed,
                  std::string_view from) {
    if (name.empty()) {
        if (!needed) return true;
        Error(services, std::string("A database needs a name") + kNothingWritten);
        return false;
    }
    const std::string problem = DatabaseNameProblem(name);
    if (problem.empty()) return true;
    Error(services,
          "Database name \"" + name + "\"" + std::string(from) + " " + problem + kNothingWritten);
    return false;
}

bool TakeReference(JobServices& services, const WorkingDatabase& work, const std::string& path,
                   const std::string& dbName, PdbImage& image, Dictionary& dict) {
    image.Init(work.store(), work.handle());
    std::string reason;
    // A name too long skips the load and leaves the reason empty, so the error is shown without
    // one.
    if (!Usable(path) || image.Load(path, &reason) != PdbOk) {
        Error(services, "Cannot open reference database file - check file name and type",
              Because(path, reason));
        return false;
    }
    // Only the reference's header is wanted: its records go before the new dictionary is attached.
    image.ClearRecords();
    dict.AttachTo(work.handle());
    // Checked by NameStorable before: an empty name leaves the reference's.
    const std::string name = ToWindows1252(dbName);
    if (!name.empty() && name.size() < kPdbNameSize) {
        // The size test leaves room for the null, which the extra byte copies.
        std::memcpy(image.name.data(), name.c_str(), name.size() + 1);
    }
    return true;
}

std::string SkippedText(std::uint32_t count, const char* one, const char* many) {
    // Wide enough for the jobs' longest wording: a ten-digit count of "phrase list entries" makes
    // 109 characters.
    char text[160];
    std::snprintf(text, sizeof text,
                  count == 1 ? "%u %s skipped: it holds a character Windows-1252 lacks, or bytes "
                               "that are not UTF-8."
                             : "%u %s skipped: they hold characters Windows-1252 lacks, or bytes "
                               "that are not UTF-8.",
                  count, count == 1 ? one : many);
    return text;
}

std::string PrunedText(const PruneTally& pruned, std::uint32_t limit) {
    const std::string within = std::to_string(limit) + "K";
    if (pruned.words + pruned.phrases == 0) {
        return pruned.fitsAfter
                   ? "Pruning removed no entry: the lists fit within " + within + "."
                   : "Pruning removed no entry, and the dictionary is larger than " + within + ".";
    }
    const std::string removed = "Pruning removed " + CountOf(pruned.words, "word", "words") +
                                " and " + CountOf(pruned.phrases, "phrase", "phrases");
    // A dictionary that fitted at the start gets its own sentence, as saying entries went "to fit
    // within" the limit would be untrue of it.
    if (pruned.fittedBefore) {
        return removed + ": it removes at least one entry, even when the lists fit within " +
               within + ".";
    }
    if (!pruned.fitsAfter) {
        return removed + ", and the dictionary is still larger than " + within + ".";
    }
    return removed + " to fit within " + within + ".";
}

}  // namespace lexicard
