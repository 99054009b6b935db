/*
 * Turns each subcommand's options into fields and runs the work they ask for. A Define function
 * binds options to state held by a shared_ptr and returns a closure that shares that state; main
 * parses in between, so the closure must be kept alive until then, or the options would write into
 * freed memory. The jobs go through RunJob, which gives 1 once an error was shown; the other
 * commands hand a CommandResult to Print, which gives its exit code. Edit and sweep also give 2
 * for arguments they refuse after the parse. The name lookups near the end serve main's hints for
 * mistyped words.
 */
#include "app/cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/document/edit_script.h"
#include "app/inspect/inspect_report.h"
#include "app/inspect/sweep_report.h"
#include "app/jobs/jobs.h"
#include "app/jobs/length_rule.h"
#include "app/jobs/same_file.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr char kTexts[] = "a file, a folder, an archive, a compressed file or - (repeatable)";
constexpr char kDictionaryFile[] = "Dictionary .pdb or .wde file";
constexpr char kJsonHelp[] = "Print one JSON object";

void AddEncoding(CLI::App& command, std::string& encoding, const char* what) {
    // The default shown in the help is what `encoding` holds at this moment, so a caller has to
    // set it before this call. IsMember refuses any other spelling during the parse, before a job
    // starts.
    command
        .add_option("--encoding", encoding,
                    std::string("Encoding of ") + what + ": cp1252 (Windows-1252) or utf-8")
        ->check(CLI::IsMember({"cp1252", "utf-8"}))
        ->capture_default_str();
}

// The jobs with no classic behaviour to keep tell the encoding per file
// unless told otherwise.
void AddToldEncoding(CLI::App& command, std::string& encoding, const char* what) {
    // Set before capture_default_str, which copies the value as it stands into the help. It also
    // replaces the "cp1252" that the option structs start with.
    encoding = "auto";
    command
        .add_option("--encoding", encoding,
                    std::string("Encoding of ") + what +
                        ": auto (told from each file's bytes), cp1252 (Windows-1252) or utf-8")
        ->check(CLI::IsMember({"auto", "cp1252", "utf-8"}))
        ->capture_default_str();
}

// A whole number from `least` to `most`, or the line saying it is not a
// number of `what`.
CLI::Validator WholeNumber(std::size_t least, std::size_t most, std::string what) {
    // CLI::Validator takes an empty string as acceptance and any other text as the reason for
    // refusal.
    return CLI::Validator(
        [least, most, what](std::string& value) -> std::string {
            std::size_t n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // from_chars takes no plus sign or leading space and stops at the first character that
            // is no digit, so the end is compared as well. With 1 to 64, "8" passes; "8x" stops
            // one character short; "-1" and "" give an error code; "65" is out of range; and a
            // number too large for size_t gives an error code instead of wrapping round.
            if (ec == std::errc() && end == value.data() + value.size() && n >= least && n <= most)
                return {};
            return "\"" + value + "\" is not a number of " + what;
        },
        "", what);
}

// 0, the default, is the cores there are.
void AddThreads(CLI::App& command, unsigned& threads) {
    // There is no capture_default_str here, since the help would then show 0, a number the check
    // refuses. Because a typed 0 is refused, a 0 found in the field later can only mean that the
    // option was left out.
    command
        .add_option("--threads", threads,
                    "Threads to work on, 1 to 64 (default: one for each core this process may "
                    "use; 1 works on one, as before)")
        ->type_name("N")
        ->check(WholeNumber(1, 64, "threads from 1 to 64"));
}

// The job tells a length out of range in its own words; a value that is
// no number at all would be read as 0 and misreported.
void AddWordLengths(CLI::App& command, std::string& least, const char* leastHelp, std::string& most,
                    const char* mostHelp) {
    // The lengths are bound to strings and reach the job as typed. Only their form is checked
    // here: "1" and "900" pass, while "abc" and "-3" are refused during the parse.
    command.add_option("--min", least, leastHelp)
        ->type_name("N")
        ->check(WholeNumber(0, SIZE_MAX, "letters"))
        ->capture_default_str();
    command.add_option("--max", most, mostHelp)
        ->type_name("N")
        ->check(WholeNumber(0, SIZE_MAX, "letters"))
        ->capture_default_str();
}

// How many entries the handheld offers for a prefix: 1 or more.
void AddOfferCount(CLI::App& command, std::size_t& offers) {
    // The lower bound makes the parse refuse 0, so evaluate and sweep never run with an offer
    // count of zero typed by the user.
    command.add_option("--count", offers, "How many entries the handheld offers for a prefix")
        ->type_name("N")
        ->check(WholeNumber(1, SIZE_MAX, "entries of 1 or more"))
        ->capture_default_str();
}

// Windows-1252 is the starting value, so it is also the answer if the lookup leaves the variable
// alone. Call this only after the parse, when the option's text is final.
TextEncoding EncodingNamed(const std::string& name) {
    TextEncoding encoding = TextEncoding::Windows1252;
    TextEncodingNamed(name, encoding);
    return encoding;
}

// The bar rewrites its own line with carriage returns, which would clutter a file or a pipe. It is
// drawn only when standard error is a terminal and --quiet is off.
bool DrawsProgress(const CommandLine& line) {
    return !line.services.quiet && ::isatty(STDERR_FILENO) == 1;
}

// A job on a fresh engine of its own; 1 when it showed an error.
int RunJob(CommandLine& line, const std::function<void(JobServices&, RecordStore&)>& run) {
    // The services start with a progress that is switched off. It is replaced here and not at
    // construction because --quiet is known only after the parse.
    line.services.progress = TerminalProgress(stderr, DrawsProgress(line));
    RecordStore store;
    store.Initialize();
    run(line.services, store);
    store.Shutdown();
    // MessageBox sets errorShown on an error and nothing here clears it, so a second job run on
    // the same CommandLine would also give 1 after a failed first one. Warning does not set it: a
    // job that only warned gives 0.
    return line.services.errorShown ? 1 : 0;
}

// A job's options: its dialog's fields and the encoding named.
template <typename Fields>
struct JobOptions {
    Fields f;
    std::string encoding = "cp1252";
    // Copied into the services, where it becomes the answer to each Ask.
    bool force = false;
};

constexpr char kForceHelp[] =
    "Write the new dictionary over the reference when --out names the same file";

// Runs the job with its fields, in the encoding named.
template <typename Fields>
RunCommand RunsJob(std::shared_ptr<JobOptions<Fields>> s,
                   void (*job)(const Fields&, JobServices&, RecordStore&)) {
    // The closure holds `s` by value and so keeps the fields alive that the options write to.
    // Fields is deduced from both arguments, so pairing a job with another job's options does not
    // compile. The inner lambda may capture by reference because RunJob calls it before returning.
    return [s, job](CommandLine& line) {
        line.services.force = s->force;
        s->f.m_encoding = EncodingNamed(s->encoding);
        return RunJob(
            line, [&](JobServices& services, RecordStore& store) { job(s->f, services, store); });
    };
}

int Print(const CommandResult& result) {
    // Standard output is flushed before the error is written, so the two appear in this order when
    // both go to the same terminal.
    std::cout << result.output << std::flush;
    std::cerr << result.error;
    return result.exitCode;
}

RunCommand DefineExport(CLI::App& c) {
    auto s = std::make_shared<JobOptions<PdbToListsFields>>();
    // capture_default_str copies the field's present value into the help, so the default shown is
    // the one the job gets when the option is left out.
    c.add_option("--pdb", s->f.m_pdbFile, "Dictionary .pdb file")->capture_default_str();
    c.add_option("--words", s->f.m_wordListFile, "Word list to write")->capture_default_str();
    c.add_option("--phrases", s->f.m_phraseListFile, "Phrase list to write")->capture_default_str();
    // This sets the job's own m_force, not JobOptions::force, which stays false here; the services
    // therefore still answer no to each question of an export.
    c.add_flag("--force", s->f.m_force,
               "Write the lists of a dictionary that lexicard check finds damaged");
    AddEncoding(c, s->encoding, "the lists");
    return RunsJob(s, RunPdbToLists);
}

RunCommand DefineBuild(CLI::App& c) {
    auto s = std::make_shared<JobOptions<ListsToPdbFields>>();
    c.add_option("--words", s->f.m_wordListFile, "Word list to read")->capture_default_str();
    c.add_option("--phrases", s->f.m_phraseListFile, "Phrase list to read")->capture_default_str();
    c.add_option("--ref", s->f.m_refPdbFile, "Reference .pdb whose header is used")
        ->capture_default_str();
    c.add_option("--out", s->f.m_outPdbFile, ".pdb file to write")->capture_default_str();
    c.add_option("--name", s->f.m_dbName, "Database name (1 to 31 characters)")
        ->capture_default_str();
    c.add_option("--limit", s->f.m_sizeLimit, "Size limit in K (10 to 999)")->capture_default_str();
    c.add_option("--pruned-words", s->f.m_prunedWordsFile,
                 "Word list to write of the words pruning removed");
    c.add_option("--pruned-phrases", s->f.m_prunedPhrasesFile,
                 "Phrase list to write of the phrases pruning removed");
    // Unlike export's flag of the same name, this one reaches the services: with it each Ask is
    // answered yes, without it no.
    c.add_flag("--force", s->force, kForceHelp);
    AddEncoding(c, s->encoding, "the lists read and written");
    return RunsJob(s, RunListsToPdb);
}

RunCommand DefineScan(CLI::App& c) {
    struct State {
        ScanTextFields f;
        std::vector<std::string> texts;
        std::string encoding = "cp1252";
    };
    auto s = std::make_shared<State>();
    // A vector option would otherwise swallow all the words after it. With extra arguments off,
    // each --text takes exactly one value and has to be repeated for the next.
    c.add_option("--text", s->texts, std::string("Text to scan: ") + kTexts)
        ->allow_extra_args(false);
    c.add_option("--words", s->f.m_wordListFile, "Word list to write")->capture_default_str();
    AddWordLengths(c, s->f.m_minLength, "Minimum word length (at least 2)", s->f.m_maxLength,
                   "Maximum word length (at most 50)");
    AddEncoding(c, s->encoding, "the text and the word list");
    AddThreads(c, s->f.m_threads);
    return [s](CommandLine& line) {
        s->f.m_encoding = EncodingNamed(s->encoding);
        // The job has one field for the first text and a list for the others: --text a --text b
        // --text c gives m_textFile a and m_moreTextFiles b, c. With no --text at all, m_textFile
        // keeps its initial value. This has to wait for the run, as the parse fills `texts` only
        // after the definition has returned.
        if (!s->texts.empty()) {
            s->f.m_textFile = s->texts.front();
            s->f.m_moreTextFiles.assign(s->texts.begin() + 1, s->texts.end());
        }
        return RunJob(line, [&](JobServices& services, RecordStore& store) {
            RunScanText(s->f, services, store);
        });
    };
}

RunCommand DefineConvert(CLI::App& c) {
    struct State {
        FormatFields f;
        std::string direction = "wde";
    };
    auto s = std::make_shared<State>();
    c.add_option("--to", s->direction, "Format to write: wde (from .pdb) or pdb (from .wde)")
        ->check(CLI::IsMember({"wde", "pdb"}))
        ->capture_default_str();
    c.add_option("--in", s->f.m_inputFile, "Input database file")->capture_default_str();
    c.add_option("--out", s->f.m_outputFile, "Output database file")->capture_default_str();
    c.add_option("--name", s->f.m_dbName,
                 "Database name of a .pdb written (1 to 31 characters; by default that of the "
                 ".pdb beside the .wde with the same name, else the .wde's file name)");
    return [s](CommandLine& line) {
        // IsMember has let through only "wde" and "pdb", so whatever is not "pdb" here is "wde",
        // the default.
        s->f.m_direction = s->direction == "pdb" ? DirectionWindowsToPalm : DirectionPalmToWindows;
        return RunJob(line, [&](JobServices& services, RecordStore& store) {
            RunChangeFormat(s->f, services, store);
        });
    };
}

RunCommand DefineMake(CLI::App& c) {
    auto s = std::make_shared<JobOptions<MakeFields>>();
    // Only a shorter name for the fields inside the shared state. The closure below captures `s`
    // and not this reference, since `s` is what keeps the fields alive.
    MakeFields& mk = s->f;
    c.add_option("--text", mk.m_textFiles, std::string("Text whose words are counted: ") + kTexts)
        ->allow_extra_args(false);
    c.add_option("--counts", mk.m_countFiles,
                 "Count file: a word and a count a line, either first (repeatable)")
        ->allow_extra_args(false);
    c.add_option("--phrases", mk.m_phraseListFile, "Phrase list to read (none by default)");
    c.add_option("--ref", mk.m_refPdbFile, "Reference .pdb whose header is used")
        ->capture_default_str();
    c.add_option("--out", mk.m_outPdbFile, ".pdb file to write")->capture_default_str();
    c.add_option("--name", mk.m_dbName, "Database name (1 to 31 characters)")
        ->capture_default_str();
    c.add_option("--limit", mk.m_sizeLimit, "Size limit in K (10 to 999)")->capture_default_str();
    AddWordLengths(c, mk.m_minLength, "Minimum length of a text's words (at least 2)",
                   mk.m_maxLength, "Maximum length of a text's words (at most 50)");
    c.add_option("--kept-words", mk.m_keptWordsFile,
                 "Word list to write of the words kept, with their frequencies");
    c.add_option("--dropped-words", mk.m_droppedWordsFile,
                 "Word list to write of the words left out, most frequent first, with "
                 "their counts");
    c.add_option("--save-counts", mk.m_countsFile, "Count file to write of every word counted");
    c.add_flag("--most-frequent", mk.m_mostFrequentOnly,
               "Keep the most frequent words that fit, for comparison");
    c.add_flag("--force", s->force, kForceHelp);
    AddToldEncoding(c, s->encoding, "the texts, count files and lists");
    AddThreads(c, mk.m_threads);
    return [s](CommandLine& line) {
        // As in RunsJob, the answer to questions and the encoding must be in place before RunJob,
        // because the job runs inside that call.
        line.services.force = s->force;
        s->f.m_encoding = EncodingNamed(s->encoding);
        return RunJob(line, [&](JobServices& services, RecordStore& store) {
            RunMake(s->f, services, store);
        });
    };
}

RunCommand DefineNew(CLI::App& c) {
    auto fresh = std::make_shared<NewDictionaryFields>();
    c.add_option("--out", fresh->m_outPdbFile, ".pdb file to write")->capture_default_str();
    c.add_option("--name", fresh->m_dbName, "Database name (1 to 31 characters)")
        ->capture_default_str();
    // Bound to a field of the job; the services' own force is not touched by this command.
    c.add_flag("--force", fresh->m_replace, "Replace an existing file");
    return [fresh](CommandLine& line) {
        return RunJob(line, [&](JobServices& services, RecordStore& store) {
            RunNewDictionary(*fresh, services, store);
        });
    };
}

RunCommand DefineEdit(CLI::App& c) {
    struct State {
        std::string file;
        std::vector<std::string> add, remove, set;
        bool phrase = false;
    };
    auto s = std::make_shared<State>();
    c.add_option("FILE", s->file, kDictionaryFile)->required();
    // The three option pointers are kept so that the run can recognise them in the parse order.
    CLI::Option* add =
        c.add_option("--add", s->add, "Add WORD[=FREQ] (frequency 1 unless given; repeatable)")
            ->allow_extra_args(false);
    CLI::Option* remove =
        c.add_option("--remove", s->remove, "Remove WORD (repeatable)")->allow_extra_args(false);
    CLI::Option* set =
        c.add_option("--set", s->set, "Give WORD=FREQ another frequency (repeatable)")
            ->allow_extra_args(false);
    c.add_flag("--phrase", s->phrase, "Act on phrases instead of words");
    // `c` is captured by reference, so the subcommand must still exist when the closure runs; main
    // keeps its app until the end.
    return [s, &c, add, remove, set](CommandLine& line) {
        // The steps in the order they were given, whatever their kind.
        std::vector<EditStep> steps;
        // How many values of each kind have been used. CLI11 keeps the values per option and the
        // order separately, and these counters join them again: for --add a --remove b --add c the
        // order is add, remove, add, so the steps become add a, remove b, add c.
        std::size_t next[3] = {0, 0, 0};
        for (const CLI::Option* option : c.parse_order()) {
            // FILE and --phrase turn up in the parse order too; they get -1 and are passed over.
            const int which = option == add ? 0 : option == remove ? 1 : option == set ? 2 : -1;
            if (which < 0) continue;
            const std::vector<std::string>& given = which == 0   ? s->add
                                                    : which == 1 ? s->remove
                                                                 : s->set;
            // Keeps the index inside the vector should the order list an option more often than it
            // has values.
            if (next[which] >= given.size()) continue;
            EditStep step;
            const auto kind = which == 0   ? EditStep::Kind::kAdd
                              : which == 1 ? EditStep::Kind::kRemove
                                           : EditStep::Kind::kSet;
            // Every step is parsed before RunEdit is called, so one bad step ends the command with
            // the dictionary not yet opened for editing. --phrase applies to all the steps,
            // wherever it stood on the command line.
            if (Outcome<> parsed = ParseEditStep(kind, s->phrase, given[next[which]++], step);
                !parsed.done()) {
                std::cerr << "Error: " << parsed.message << "\n";
                return 2;
            }
            steps.push_back(step);
        }
        if (steps.empty()) {
            std::cerr << "Error: Name at least one --add, --remove or --set\n";
            return 2;
        }
        CommandResult result = RunEdit(s->file, steps);
        // --quiet drops only the success text; the error text and the exit code still go through
        // Print.
        if (line.services.quiet) result.output.clear();
        return Print(result);
    };
}

RunCommand DefineInfo(CLI::App& c) {
    struct State {
        std::string file;
        bool json = false;
    };
    auto s = std::make_shared<State>();
    c.add_option("FILE", s->file, kDictionaryFile)->required();
    c.add_flag("--json", s->json, kJsonHelp);
    // The CommandLine is not looked at, so --quiet does not hold back the report. Check, predict,
    // diff and evaluate work the same way.
    return [s](CommandLine&) { return Print(RunInfo(s->file, s->json)); };
}

RunCommand DefineCheck(CLI::App& c) {
    auto file = std::make_shared<std::string>();
    c.add_option("FILE", *file, kDictionaryFile)->required();
    return [file](CommandLine&) { return Print(RunCheck(*file)); };
}

RunCommand DefinePredict(CLI::App& c) {
    struct State {
        std::string file;
        std::string prefix;
        std::size_t count = 10;
        bool phrases = false;
    };
    auto s = std::make_shared<State>();
    // Positional options take words in the order they are defined, so moving PREFIX above FILE
    // would swap the meaning of the two. The same holds for A and B in diff and for FILE and TEXT
    // in evaluate.
    c.add_option("FILE", s->file, kDictionaryFile)->required();
    c.add_option("PREFIX", s->prefix, "The letters typed")->required();
    c.add_option("--count", s->count, "How many entries to show")->capture_default_str();
    c.add_flag("--phrases", s->phrases, "Offer phrases instead of words");
    return
        [s](CommandLine&) { return Print(RunPredict(s->file, s->prefix, s->count, s->phrases)); };
}

RunCommand DefineDiff(CLI::App& c) {
    struct State {
        std::string a;
        std::string b;
        bool json = false;
    };
    auto s = std::make_shared<State>();
    c.add_option("A", s->a, "First dictionary")->required();
    c.add_option("B", s->b, "Second dictionary")->required();
    c.add_flag("--json", s->json, kJsonHelp);
    return [s](CommandLine&) { return Print(RunDiff(s->a, s->b, s->json)); };
}

RunCommand DefineEvaluate(CLI::App& c) {
    struct State {
        std::string file;
        std::string text;
        std::size_t offers = 5;
        std::string encoding = "cp1252";
        bool json = false;
        // 0 stands for an option left out and is passed on to RunEvaluate as it is.
        unsigned threads = 0;
    };
    auto s = std::make_shared<State>();
    c.add_option("FILE", s->file, kDictionaryFile)->required();
    c.add_option("TEXT", s->text,
                 "Text whose words are typed: a file, a folder, an archive, a compressed "
                 "file or -")
        ->required();
    AddOfferCount(c, s->offers);
    AddToldEncoding(c, s->encoding, "the text");
    c.add_flag("--json", s->json, kJsonHelp);
    AddThreads(c, s->threads);
    return [s](CommandLine&) {
        return Print(RunEvaluate(s->file, s->text, s->offers, EncodingNamed(s->encoding), s->json,
                                 s->threads));
    };
}

RunCommand DefineSweep(CLI::App& c) {
    struct State {
        SweepInputs in;
        // Kept as text until the run, when ParseSweepLimits turns it into the list in `in`. A bad
        // list therefore gives its error there, with the same status 2 that main uses for a failed
        // parse.
        std::string limits = kDefaultSweepLimits;
        std::string csv;
        std::string encoding = "cp1252";
        bool json = false;
    };
    auto s = std::make_shared<State>();
    SweepInputs& in = s->in;
    c.add_option("--text", in.make.texts, std::string("Text whose words are counted: ") + kTexts)
        ->allow_extra_args(false);
    c.add_option("--counts", in.make.countFiles,
                 "Count file: a word and a count a line, either first (repeatable)")
        ->allow_extra_args(false);
    c.add_option("--phrases", in.phraseList, "Phrase list to read (none by default)");
    c.add_option("--held-out", in.heldOut,
                 "Text to type (by default every tenth block of 40 lines of the texts, "
                 "which are then not counted)");
    c.add_option("--limits", s->limits, "Size limits in K, comma-separated, going up")
        ->capture_default_str();
    AddOfferCount(c, in.count);
    // These lengths are numbers whose range is checked at the parse, unlike the strings of
    // AddWordLengths, whose range is left to the job.
    c.add_option("--min", in.make.minLength, "Minimum length of a text's words")
        ->check(CLI::Range(kShortestWordLength, kLongestWordLength))
        ->capture_default_str();
    c.add_option("--max", in.make.maxLength, "Maximum length of a text's words")
        ->check(CLI::Range(kShortestWordLength, kLongestWordLength))
        ->capture_default_str();
    c.add_option("--csv", s->csv, "CSV file to write the points to");
    AddToldEncoding(c, s->encoding, "the texts, count files and lists");
    c.add_flag("--json", s->json, kJsonHelp);
    AddThreads(c, in.make.threads);
    return [s](CommandLine& line) {
        SweepInputs& sweep = s->in;
        std::string error;
        if (!ParseSweepLimits(s->limits, sweep.limits, error)) {
            std::cerr << "Error: " << error << "\n";
            return 2;
        }
        // The options' ranges hold the bounds; the order is left to check.
        if (const auto problem = WordLengthsProblem(sweep.make.minLength, sweep.make.maxLength)) {
            std::cerr << "Error: " << *problem << "\n";
            return 2;
        }
        // Each input is listed with its role, so that the message can say which one the CSV file
        // collides with.
        std::vector<RoleFile> inputs{{"phrase list file", sweep.phraseList},
                                     {"held-out text file", sweep.heldOut}};
        for (const std::string& text : sweep.make.texts) inputs.push_back({"text file", text});
        for (const std::string& counts : sweep.make.countFiles)
            inputs.push_back({"count file", counts});
        // This has to come before RunSweep, which is given the CSV path: writing the points to a
        // file that is also an input would destroy that input.
        if (auto same = FindSameFile({{"CSV file", s->csv}}, inputs)) {
            std::cerr << "Error: " << same->Text() << " - nothing written!\n";
            return 1;
        }
        sweep.make.encoding = EncodingNamed(s->encoding);
        // A sweep does not go through RunJob, so it makes a progress of its own. The two callbacks
        // below refer to this local object but are stored in the shared state, so they are valid
        // only until this run returns.
        TerminalProgress progress(stderr, DrawsProgress(line));
        sweep.make.progress = [&progress](const char* what, std::uint64_t done,
                                          std::uint64_t total) {
            progress.Show(what, done, total);
        };
        sweep.make.reading = [&progress](std::string_view name) { progress.ShowFile(name); };
        CommandResult result = RunSweep(sweep, s->json, s->csv);
        // The bar is wiped before the result is printed; otherwise the first line of output would
        // start on the bar's line.
        progress.Erase();
        return Print(result);
    };
}

// Letters added, removed, changed, or two neighbours swapped.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of `a` and the first j of `b`. Row 0 and
    // column 0 are the distances to an empty string, so they equal the length, and an empty
    // argument gives the other's length.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three choices are dropping a letter of `a`, adding one of `b`, and keeping or
            // changing the last one.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two crossed letters count as one slip instead of two changes. For "biuld" and
            // "build", at i = 3 and j = 3 the pairs "iu" and "ui" cross, so the cell becomes
            // d[1][1] + 1 = 1, and the matching "ld" keeps it at 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

bool IsCommand(std::string_view name) {
    // The whole name must match, letter case included; a shortened "bui" is not a command here and
    // goes on to the hints.
    for (const Command& command : Commands())
        if (name == command.name) return true;
    return false;
}

namespace {

// `best` starts one above the largest distance allowed, so the strict comparison does both jobs:
// it enforces the limit and lets the first of equal candidates win. Two letters allow (2 + 1) / 2
// = 1 slip, so "ed" is not taken for "edit", which is 2 away; three letters or more allow 2. An
// empty name allows none and finds nothing among non-empty candidates.
std::string Nearest(std::string_view name, const std::vector<std::string>& candidates) {
    std::string nearest;
    // Beyond two slips, or half the word, a guess misleads more than it helps.
    std::size_t best = std::min<std::size_t>(2, (name.size() + 1) / 2) + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

}  // namespace

std::string NearestCommand(std::string_view name) {
    std::vector<std::string> names;
    // The names go in table order, which therefore decides between two commands equally close.
    for (const Command& command : Commands()) names.emplace_back(command.name);
    return Nearest(name, names);
}

std::string NearestOption(const CLI::App& command, std::string_view option) {
    std::vector<std::string> names;
    for (const CLI::Option* known : command.get_options()) {
        // get_lnames gives the names without dashes, while the caller passes the option with them.
        // Without the prefix each distance would be 2 too large and slips would go unrecognised.
        // Positional options have no long name and so add no candidate.
        for (const std::string& name : known->get_lnames()) names.push_back("--" + name);
    }
    return Nearest(option, names);
}

const std::vector<Command>& Commands() {
    // Built at the first call and kept until the program ends, so references to its entries stay
    // valid. An entry holds only its Define function; no option exists until main calls that with
    // the subcommand.
    static const std::vector<Command> commands{
        {"export", "Write a dictionary .pdb out as a word list and a phrase list", DefineExport},
        {"build", "Build a dictionary .pdb from lists, pruned to a size limit", DefineBuild},
        {"scan", "Scan a text file into a word list with counted frequencies", DefineScan},
        {"convert", "Convert a .pdb to a .wde database file, or back", DefineConvert},
        {"make",
         "Make the dictionary .pdb that saves the most keystrokes for its size, from texts and "
         "count files",
         DefineMake},
        {"new", "Write a fresh, empty dictionary .pdb to start from", DefineNew},
        {"edit",
         "Add, remove or change the frequency of a few entries of a dictionary (.pdb or .wde) "
         "in place",
         DefineEdit},
        {"info", "Show a dictionary's header, totals and buckets (.pdb or .wde)", DefineInfo},
        {"check", "Report every problem the handheld would meet in a dictionary (.pdb or .wde)",
         DefineCheck},
        {"predict", "Show the entries the handheld offers for a prefix, most frequent first",
         DefinePredict},
        {"diff", "Show the words and phrases two dictionaries do not share (.pdb or .wde)",
         DefineDiff},
        {"evaluate",
         "Simulate typing a text's words with a dictionary (.pdb or .wde) and report the "
         "keystrokes it saves; phrases are not part of the simulation",
         DefineEvaluate},
        {"sweep",
         "Make dictionaries at a row of size limits, as make and as scan + build do, and report "
         "the keystrokes each saves on held-out text",
         DefineSweep},
    };
    return commands;
}

}  // namespace lexicard
