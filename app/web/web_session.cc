/*
 * Answers text requests from a page with JSON text. Handle parses the request and the first branch
 * that fits the action answers it: a job runs on a store made for that request while PageServices
 * gathers its messages, a looking command gives back exit code, output and error, and the editing
 * actions work on the open dictionary. That dictionary is kept between requests, so an open has to
 * succeed before an edit, undo or save. Progress goes out through the session's callback while a
 * request is still being worked on.
 */
#include "app/web/web_session.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/document/dictionary_document.h"
#include "app/document/edit_script.h"
#include "app/inspect/inspect_report.h"
#include "app/inspect/sweep_report.h"
#include "app/jobs/jobs.h"
#include "app/jobs/length_rule.h"
#include "dictionary/inspect.h"
#include "engine/record_store.h"
#include "make/sweep.h"
#include "pdb/name_encoding.h"

namespace lexicard {
namespace {

// The action stands on the first line, key=value pairs on the lines after it. With the lines scan,
// text=a.txt, text=b.txt and min=2, the action is scan, text holds two values in order and min
// holds one. Keys are stored whether or not the action uses them, so a misspelt key is passed over
// without a message.
class Request {
  public:
    explicit Request(std::string_view text) {
        const std::size_t end = text.find('\n');
        action_ = std::string(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!text.empty()) {
            const std::size_t line = text.find('\n');
            const std::string_view pair = text.substr(0, line);
            // On the last line there is no newline and line is npos; npos + 1 wraps to 0, so a
            // plain substr would give the same text again and the loop would not end.
            text = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
            // The split is at the first equals sign, so name=a=b gives the value a=b. Blank lines
            // and others without the sign are skipped.
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            values_[std::string(pair.substr(0, equals))].emplace_back(pair.substr(equals + 1));
        }
    }

    const std::string& action() const { return action_; }
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    // The last value given, as the command line takes a repeated option.
    std::string Get(const std::string& key, std::string otherwise = {}) const {
        const auto found = values_.find(key);
        // A key enters the map together with a value, so back() has one to return. A key given
        // with an empty value yields that empty text and not the fallback.
        return found == values_.end() ? otherwise : found->second.back();
    }
    // A key left out keeps the default already in the field, while a key with an empty value
    // overwrites it.
    void Take(const std::string& key, std::string& into) const {
        if (Has(key)) into = Get(key);
    }
    std::vector<std::string> All(const std::string& key) const {
        const auto found = values_.find(key);
        return found == values_.end() ? std::vector<std::string>{} : found->second;
    }
    // On for any value but 0, the empty one included. As the last value counts, force=1 followed
    // by force=0 is off.
    bool Flag(const std::string& key) const { return Has(key) && Get(key) != "0"; }

  private:
    std::string action_;
    std::map<std::string, std::vector<std::string>> values_;
};

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// A whole number in [least, most], or nothing.
std::optional<long> Number(const std::string& text, long least, long most) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to fill the whole text: 5x, an empty text and a value too big for long are
    // refused just like one out of range. A leading space or plus sign is refused too, as
    // from_chars does not take them.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// The command line's --encoding: cp1252 unless named.
TextEncoding EncodingOf(const Request& request, const char* otherwise) {
    // The fallback differs by action: export, build and scan pass cp1252, while make, evaluate and
    // sweep pass auto.
    TextEncoding encoding = TextEncoding::Windows1252;
    TextEncodingNamed(request.Get("encoding", otherwise), encoding);
    return encoding;
}

// Refusals made by Failure take this same form, so a bad argument reaches the page as a report
// with an exit code and an error text.
std::string Result(const CommandResult& result) {
    return "{\"exit\": " + std::to_string(result.exitCode) +
           ", \"output\": " + JsonString(result.output) +
           ", \"error\": " + JsonString(result.error) + "}";
}

std::string Failure(const std::string& error, int exitCode) {
    return Result(CommandFailed(error, exitCode));
}

// Message boxes kept in order, for the page to show as the dialogs do.
class PageServices final : public JobServices {
  public:
    // Keeps a reference and not a copy, so the callback must outlive this object; Handle passes
    // the session's own.
    explicit PageServices(const WebSession::Progress& progress) : progress_(progress) {}

    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        const bool error = icon == MessageIcon::Error;
        // Once an error box has been shown this stays true, so a later information box cannot turn
        // the result back to ok. Warnings leave it alone.
        failed_ = failed_ || error;
        Add(error ? "error" : "information", caption, text);
        // A reason belongs to the box that follows it; kept, it would be shown with the next box
        // as well.
        reason_.clear();
    }
    void Reason(std::string_view why) override { reason_ = why; }
    void Warning(std::string_view text) override { Add("warning", "", text); }
    // The page asks before a job and answers here: only with force=1.
    bool Ask(std::string_view) override { return force; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        // The callback may be unset. Progress calls bring no file name, so the last one given to
        // ShowProgressFile is sent along.
        if (progress_) progress_(step, done, total, file_);
    }
    void ShowProgressFile(std::string_view file) override { file_ = file; }
    void EndProgress() override {}

    bool force = false;

    // A job that shows no error box counts as ok, even with no message at all, as when export is
    // given an empty pdb.
    std::string Json() const {
        return "{\"ok\": " + Bool(!failed_) + ", \"messages\": [" + messages_ + "]}";
    }

  private:
    void Add(const char* kind, std::string_view caption, std::string_view text) {
        if (!messages_.empty()) messages_ += ", ";
        // messages_ holds finished JSON, the inside of an array. The kind goes in unquoted by
        // JsonString because it comes from the literals in this class; the other texts may hold
        // anything and are passed through it.
        messages_ += std::string("{\"kind\": \"") + kind +
                     "\", \"caption\": " + JsonString(caption) + ", \"text\": " + JsonString(text) +
                     ", \"reason\": " + JsonString(reason_) + "}";
    }

    const WebSession::Progress& progress_;
    std::string messages_;
    std::string reason_;
    std::string file_;
    bool failed_ = false;
};

// Gives pairs of text and frequency in the order received, such as [["cat", 3], ["dog", 1]], and
// [] for no entries. The texts are held in Windows-1252 and are converted before being quoted.
std::string Entries(const std::vector<ListedEntry>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) out += ", ";
        out += "[" + JsonString(FromWindows1252(entries[i].text)) + ", " +
               std::to_string(entries[i].frequency) + "]";
    }
    return out + "]";
}

}  // namespace

// An open dictionary together with the store it lives in. Jobs get stores of their own, so a job
// run between two edits leaves this store alone.
struct WebSession::Document {
    explicit Document(FileSystem& files) : store(&files) {
        store.Initialize();
        document = std::make_unique<DictionaryDocument>(store, files);
    }
    ~Document() {
        // The document works on the store and has to go first. Left to the members' own
        // destruction, it would still exist when Shutdown runs.
        document.reset();
        store.Shutdown();
    }

    // What the page shows of it: header, check, buckets, history.
    std::string State() const {
        const DictionaryDocument& d = *document;
        const DictionaryDocument::Header header = d.header();
        // Summed up from the image at the time of the call, so the counts and buckets include the
        // edit just made.
        const DictionarySummary summary = Summarize(d.Image());
        std::string out =
            "{\"path\": " + JsonString(d.path()) + ", \"kind\": \"" +
            (d.kind() == DictionaryFileKind::kWde ? "wde" : "pdb") +
            "\", \"readOnly\": " + Bool(d.readOnly()) +
            ", \"check\": " + JsonString(CheckText(d.problems())) +
            ", \"name\": " + JsonString(header.name) + ", \"type\": " + JsonString(header.type) +
            ", \"creator\": " + JsonString(header.creator) +
            ", \"created\": " + JsonString(PalmDate(header.created)) +
            ", \"modified\": " + JsonString(PalmDate(header.modified)) +
            ", \"words\": " + std::to_string(summary.words) +
            ", \"phrases\": " + std::to_string(summary.phrases) +
            ", \"totalSize\": " + std::to_string(summary.totalSize) +
            ", \"maxFrequency\": " + std::to_string(summary.maxFrequency) + ", \"buckets\": [";
        for (std::size_t i = 0; i < summary.buckets.size(); ++i) {
            const BucketSummary& b = summary.buckets[i];
            // The key character is a single Windows-1252 byte, made into a string of length one so
            // it can be converted as the entry texts are.
            out += (i ? ", " : "") + std::string("{\"index\": ") + std::to_string(b.index) +
                   ", \"char\": " +
                   JsonString(FromWindows1252(std::string(1, static_cast<char>(b.keyChar)))) +
                   ", \"entries\": " + std::to_string(b.entries) +
                   ", \"bytes\": " + std::to_string(b.bytes) + ", \"full\": " + Bool(b.full) + "}";
        }
        const EditHistory& history = d.history();
        // The names are asked for only when there is a step to undo or redo; otherwise the page
        // gets an empty text.
        out += "], \"canUndo\": " + Bool(history.CanUndo()) +
               ", \"canRedo\": " + Bool(history.CanRedo()) +
               ", \"undoName\": " + JsonString(history.CanUndo() ? history.UndoName() : "") +
               ", \"redoName\": " + JsonString(history.CanRedo() ? history.RedoName() : "") +
               ", \"clean\": " + Bool(history.IsClean()) + "}";
        return out;
    }

    RecordStore store;
    std::unique_ptr<DictionaryDocument> document;
    bool open = false;
};

WebSession::WebSession(FileSystem& files) : files_(files) {}

// Defaulted here, after Document is defined, because deleting the open document needs its complete
// type.
WebSession::~WebSession() = default;

std::string WebSession::Handle(std::string_view text) {
    const Request r(text);
    const std::string& action = r.action();

    // The jobs, on a store of their own each, as the command line runs them.
    const auto job = [&](auto fields, auto run, bool force = false) {
        // The store and services live for this one call, so no records or messages carry over to
        // the next request. The messages are held by the services, which is why they can still be
        // read after the store is shut down.
        PageServices services(progress_);
        services.force = force;
        RecordStore store(&files_);
        store.Initialize();
        run(fields, services, store);
        store.Shutdown();
        return services.Json();
    };
    if (action == "export") {
        PdbToListsFields f;
        r.Take("pdb", f.m_pdbFile);
        r.Take("words", f.m_wordListFile);
        r.Take("phrases", f.m_phraseListFile);
        f.m_encoding = EncodingOf(r, "cp1252");
        // For this job force is a field that skips the check for damage; it is not passed on as an
        // answer to Ask.
        f.m_force = r.Flag("force");
        return job(f, RunPdbToLists);
    }
    if (action == "build") {
        ListsToPdbFields f;
        r.Take("words", f.m_wordListFile);
        r.Take("phrases", f.m_phraseListFile);
        r.Take("ref", f.m_refPdbFile);
        r.Take("out", f.m_outPdbFile);
        r.Take("name", f.m_dbName);
        r.Take("limit", f.m_sizeLimit);
        r.Take("pruned-words", f.m_prunedWordsFile);
        r.Take("pruned-phrases", f.m_prunedPhrasesFile);
        f.m_encoding = EncodingOf(r, "cp1252");
        // Here, as for make, force goes to the services and becomes the answer when the job asks a
        // question.
        return job(f, RunListsToPdb, r.Flag("force"));
    }
    if (action == "scan") {
        ScanTextFields f;
        const std::vector<std::string> texts = r.All("text");
        // The repeated key is split into a first file and the rest, which RunScanText joins again
        // in the same order: a.txt, b.txt and c.txt become a.txt and a list of two. With no text
        // given, both fields keep their defaults.
        if (!texts.empty()) {
            f.m_textFile = texts.front();
            f.m_moreTextFiles.assign(texts.begin() + 1, texts.end());
        }
        r.Take("words", f.m_wordListFile);
        r.Take("min", f.m_minLength);
        r.Take("max", f.m_maxLength);
        f.m_encoding = EncodingOf(r, "cp1252");
        return job(f, RunScanText);
    }
    if (action == "convert") {
        FormatFields f;
        r.Take("in", f.m_inputFile);
        r.Take("out", f.m_outputFile);
        r.Take("name", f.m_dbName);
        // Any value other than pdb, or none at all, means Palm to Windows.
        f.m_direction =
            r.Get("to", "wde") == "pdb" ? DirectionWindowsToPalm : DirectionPalmToWindows;
        return job(f, RunChangeFormat);
    }
    if (action == "make") {
        MakeFields f;
        // text and counts may be repeated and all their values are taken; for the other keys the
        // last value counts.
        f.m_textFiles = r.All("text");
        f.m_countFiles = r.All("counts");
        r.Take("phrases", f.m_phraseListFile);
        r.Take("ref", f.m_refPdbFile);
        r.Take("out", f.m_outPdbFile);
        r.Take("name", f.m_dbName);
        r.Take("limit", f.m_sizeLimit);
        r.Take("min", f.m_minLength);
        r.Take("max", f.m_maxLength);
        r.Take("kept-words", f.m_keptWordsFile);
        r.Take("dropped-words", f.m_droppedWordsFile);
        r.Take("save-counts", f.m_countsFile);
        f.m_mostFrequentOnly = r.Flag("most-frequent");
        f.m_encoding = EncodingOf(r, "auto");
        return job(f, RunMake, r.Flag("force"));
    }
    if (action == "new") {
        NewDictionaryFields f;
        r.Take("out", f.m_outPdbFile);
        r.Take("name", f.m_dbName);
        // Without force, a file already at the output path is kept and the job reports an error.
        f.m_replace = r.Flag("force");
        return job(f, RunNewDictionary);
    }

    // The looking commands, with the command line's reports.
    if (action == "info") return Result(RunInfo(r.Get("file"), r.Flag("json")));
    if (action == "check") return Result(RunCheck(r.Get("file")));
    if (action == "diff") return Result(RunDiff(r.Get("a"), r.Get("b"), r.Flag("json")));
    if (action == "predict" || action == "evaluate") {
        const long least = 1;
        // Left out, count is 10 for predict and 5 for evaluate. The lower bound differs as well:
        // count=0 passes for predict and is refused for evaluate. An empty count= is a value
        // given, so it is refused and does not become the default.
        const auto count = Number(r.Get("count", action == "predict" ? "10" : "5"),
                                  action == "predict" ? 0 : least, 1000000);
        if (!count) return Failure("--count must be a positive number", 2);
        const auto n = static_cast<std::size_t>(*count);
        if (action == "predict")
            return Result(RunPredict(r.Get("file"), r.Get("prefix"), n, r.Flag("phrases")));
        return Result(
            RunEvaluate(r.Get("file"), r.Get("text"), n, EncodingOf(r, "auto"), r.Flag("json")));
    }
    if (action == "sweep") {
        SweepInputs in;
        in.make.texts = r.All("text");
        in.make.countFiles = r.All("counts");
        r.Take("phrases", in.phraseList);
        r.Take("held-out", in.heldOut);
        if (std::string error;
            !ParseSweepLimits(r.Get("limits", kDefaultSweepLimits), in.limits, error))
            return Failure(error, 2);
        const auto count = Number(r.Get("count", "5"), 1, 1000000);
        const auto min = Number(r.Get("min", "2"), kShortestWordLength, kLongestWordLength);
        const auto max = Number(r.Get("max", "50"), kShortestWordLength, kLongestWordLength);
        if (!count || !min || !max)
            return Failure("--count, --min and --max must be numbers in their ranges", 2);
        // The rule for the pair needs both numbers, so it comes after each has been found present
        // and within its own range.
        if (const auto problem = WordLengthsProblem(static_cast<int>(*min), static_cast<int>(*max)))
            return Failure(*problem, 2);
        in.count = static_cast<std::size_t>(*count);
        in.make.minLength = static_cast<std::uint16_t>(*min);
        in.make.maxLength = static_cast<std::uint16_t>(*max);
        in.make.encoding = EncodingOf(r, "auto");
        std::string file;
        // The name is noted when a file is begun and sent with the progress calls, which bring
        // none themselves. Both callbacks refer to the local string, which lives until RunSweep
        // has returned.
        in.make.reading = [&file](std::string_view name) { file = name; };
        in.make.progress = [this, &file](const char* what, std::uint64_t done,
                                         std::uint64_t total) {
            if (progress_) progress_(what, done, total, file);
        };
        return Result(RunSweep(in, r.Flag("json"), r.Get("csv"), files_));
    }

    // The dictionary open in the page.
    if (action == "open") {
        // Opened apart from document_ and moved in only on success, so a file that cannot be read
        // leaves the dictionary already open as it was, edits and history included.
        auto opened = std::make_unique<Document>(files_);
        const DictionaryRead read = opened->document->Open(r.Get("file"));
        if (!read.done()) return "{\"ok\": false, \"message\": " + JsonString(read.message) + "}";
        document_ = std::move(opened);
        return "{\"ok\": true, \"message\": \"\", \"document\": " + document_->State() + "}";
    }
    // Checked ahead of the open document, so an unknown action is named as such even when nothing
    // is open. Each name added here needs a branch of its own below, because whatever falls
    // through to the end is treated as save.
    static const char* const kEdits[] = {"entries", "offers", "add",  "remove",
                                         "set",     "undo",   "redo", "save"};
    if (std::find(std::begin(kEdits), std::end(kEdits), action) == std::end(kEdits))
        return "{\"ok\": false, \"message\": " + JsonString("Unknown request \"" + action + "\"") +
               "}";
    if (!document_) return "{\"ok\": false, \"message\": \"No dictionary is open.\"}";
    DictionaryDocument& d = *document_->document;
    const bool phrase = r.Flag("phrase");
    if (action == "entries")
        return "{\"ok\": true, \"entries\": " + Entries(ListEntries(d.Image(), phrase)) + "}";
    if (action == "offers") {
        // A count that is no number or lies outside 1 to 1000 becomes 5 without a message, where
        // predict would refuse a bad one: 5000 asks for 5 offers, not 1000.
        const auto count = Number(r.Get("count", "5"), 1, 1000);
        return "{\"ok\": true, \"offers\": " +
               Entries(Predict(d.Image(), ToWindows1252(r.Get("prefix")),
                               static_cast<std::size_t>(count.value_or(5)), phrase)) +
               "}";
    }
    // The document's state is sent with a refusal as well as with a success.
    const auto done = [&](const Outcome<>& outcome) {
        return "{\"ok\": " + Bool(outcome.done()) +
               ", \"message\": " + JsonString(outcome.message) +
               ", \"document\": " + document_->State() + "}";
    };
    if (action == "add" || action == "remove" || action == "set") {
        const EditStep::Kind kind = action == "add"      ? EditStep::Kind::kAdd
                                    : action == "remove" ? EditStep::Kind::kRemove
                                                         : EditStep::Kind::kSet;
        EditStep step;
        std::string argument = r.Get("text");
        // The step is parsed from one text. For add, the text cat with no frequency gives cat=1,
        // and with frequency=7 it gives cat=7; remove takes the text alone.
        if (kind != EditStep::Kind::kRemove) argument += "=" + r.Get("frequency", "1");
        // A step that does not parse is answered before the document is touched.
        if (Outcome<> parsed = ParseEditStep(kind, phrase, argument, step); !parsed.done())
            return done(parsed);
        const DictionaryDocument::Edit edit = ApplyEditStep(d, step);
        return done(edit);
    }
    if (action == "undo" || action == "redo") {
        const bool moved = action == "undo" ? d.Undo() : d.Redo();
        // The action's own name completes the message, as in "Nothing to undo."
        return done(moved ? Outcome<>{} : Failed("Nothing to " + action + "."));
    }
    // Only save gets this far, as the branches for the other names in kEdits have returned.
    return done(d.SaveAs(r.Get("file")));
}

}  // namespace lexicard
