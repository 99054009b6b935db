// lexicard: the four jobs (and a fresh dictionary) from the command line.
// Each option is a dialog field, with the dialog's default when left out;
// each message box becomes one line.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "app/cli/terminal_progress.h"
#include "app/inspect_report.h"
#include "app/operations_driver.h"
#include "app/sweep_report.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

class CommandLineServices final : public JobServices {
  public:
    int job = 0;
    PdbToListsFields pdbToLists;
    ListsToPdbFields listsToPdb;
    ScanTextFields scanText;
    FormatFields format;
    MakeFields make;
    bool errorShown = false;
    bool quiet = false;
    TerminalProgress progress{stderr, false};

    int CheckedJob() override { return job; }
    bool RunDialog(PdbToListsFields& f) override { return Fill(f, pdbToLists); }
    bool RunDialog(ListsToPdbFields& f) override { return Fill(f, listsToPdb); }
    bool RunDialog(ScanTextFields& f) override { return Fill(f, scanText); }
    bool RunDialog(FormatFields& f) override { return Fill(f, format); }
    bool RunDialog(MakeFields& f) override { return Fill(f, make); }
    void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        progress.Erase();
        if (icon == MessageIcon::Error) {
            errorShown = true;
            std::cerr << "Error: " << text;
            if (!reason.empty()) std::cerr << " (" << reason << ")";
            std::cerr << std::endl;
        } else {
            if (!reason.empty()) std::cerr << "Note: " << reason << std::endl;
            if (!quiet) std::cout << caption << ": " << text << std::endl;
        }
        reason.clear();
    }
    void Reason(std::string_view why) override { reason = why; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowProgress(std::string_view step, std::uint64_t done, std::uint64_t total) override {
        progress.Show(step, done, total);
    }
    void ShowProgressFile(std::string_view file) override { progress.ShowFile(file); }
    void EndProgress() override { progress.Erase(); }

  private:
    std::string reason;  // of the next message
    template <typename Fields>
    static bool Fill(Fields& shown, const Fields& given) {
        shown = given;
        return true;
    }
};

}  // namespace
}  // namespace lexicard

int main(int argc, char** argv) {
    using namespace lexicard;
    CommandLineServices services;
    NewDictionaryFields fresh;
    std::string direction = "wde";

    CLI::App app{
        "Builds and converts the dictionary of a predictive-text input method for Palm OS "
        "handhelds.",
        "lexicard"};
    app.set_version_flag("--version", std::string("lexicard ") + LEXICARD_VERSION);
    app.require_subcommand(1);
    app.add_flag("-q,--quiet", services.quiet, "Print errors only: no progress, no success lines");
    std::string encoding = "cp1252";
    auto addEncoding = [&encoding](CLI::App* command, const char* what) {
        command
            ->add_option("--encoding", encoding,
                         std::string("Encoding of ") + what + ": cp1252 (Windows-1252) or utf-8")
            ->check(CLI::IsMember({"cp1252", "utf-8"}))
            ->capture_default_str();
    };

    CLI::App* exportCmd = app.add_subcommand(
        "export", "Write a dictionary .pdb out as a word list and a phrase list");
    exportCmd->add_option("--pdb", services.pdbToLists.m_pdbFile, "Dictionary .pdb file")
        ->capture_default_str();
    exportCmd->add_option("--words", services.pdbToLists.m_wordListFile, "Word list to write")
        ->capture_default_str();
    exportCmd->add_option("--phrases", services.pdbToLists.m_phraseListFile, "Phrase list to write")
        ->capture_default_str();
    addEncoding(exportCmd, "the lists");

    CLI::App* build =
        app.add_subcommand("build", "Build a dictionary .pdb from lists, pruned to a size limit");
    build->add_option("--words", services.listsToPdb.m_wordListFile, "Word list to read")
        ->capture_default_str();
    build->add_option("--phrases", services.listsToPdb.m_phraseListFile, "Phrase list to read")
        ->capture_default_str();
    build
        ->add_option("--ref", services.listsToPdb.m_refPdbFile,
                     "Reference .pdb whose header is used")
        ->capture_default_str();
    build->add_option("--out", services.listsToPdb.m_outPdbFile, ".pdb file to write")
        ->capture_default_str();
    build->add_option("--name", services.listsToPdb.m_dbName, "Database name (1 to 31 characters)")
        ->capture_default_str();
    build->add_option("--limit", services.listsToPdb.m_sizeLimit, "Size limit in K (10 to 999)")
        ->capture_default_str();
    build->add_option("--pruned-words", services.listsToPdb.m_prunedWordsFile,
                      "Word list to write of the words pruning removed");
    build->add_option("--pruned-phrases", services.listsToPdb.m_prunedPhrasesFile,
                      "Phrase list to write of the phrases pruning removed");
    addEncoding(build, "the lists read and written");

    CLI::App* scan =
        app.add_subcommand("scan", "Scan a text file into a word list with counted frequencies");
    std::vector<std::string> scanTexts;
    scan->add_option("--text", scanTexts,
                     "Text to scan: a file, a folder, an archive, a compressed file or - for "
                     "standard input (repeatable)")
        ->allow_extra_args(false);
    scan->add_option("--words", services.scanText.m_wordListFile, "Word list to write")
        ->capture_default_str();
    scan->add_option("--min", services.scanText.m_minLength, "Minimum word length (at least 2)")
        ->capture_default_str();
    scan->add_option("--max", services.scanText.m_maxLength, "Maximum word length (at most 50)")
        ->capture_default_str();
    addEncoding(scan, "the text and the word list");

    CLI::App* convert =
        app.add_subcommand("convert", "Convert a .pdb to a .wde database file, or back");
    convert->add_option("--to", direction, "Format to write: wde (from .pdb) or pdb (from .wde)")
        ->check(CLI::IsMember({"wde", "pdb"}))
        ->capture_default_str();
    convert->add_option("--in", services.format.m_inputFile, "Input database file")
        ->capture_default_str();
    convert->add_option("--out", services.format.m_outputFile, "Output database file")
        ->capture_default_str();

    CLI::App* makeCmd = app.add_subcommand(
        "make",
        "Make the dictionary .pdb that saves the most keystrokes for its size, from texts and "
        "count files");
    MakeFields& mk = services.make;
    makeCmd
        ->add_option("--text", mk.m_textFiles,
                     "Text whose words are counted: a file, a folder, an archive, a compressed "
                     "file or - (repeatable)")
        ->allow_extra_args(false);
    makeCmd
        ->add_option("--counts", mk.m_countFiles,
                     "Count file: a word and a count a line, either first (repeatable)")
        ->allow_extra_args(false);
    makeCmd->add_option("--phrases", mk.m_phraseListFile, "Phrase list to read (none by default)");
    makeCmd->add_option("--ref", mk.m_refPdbFile, "Reference .pdb whose header is used")
        ->capture_default_str();
    makeCmd->add_option("--out", mk.m_outPdbFile, ".pdb file to write")->capture_default_str();
    makeCmd->add_option("--name", mk.m_dbName, "Database name (1 to 31 characters)")
        ->capture_default_str();
    makeCmd->add_option("--limit", mk.m_sizeLimit, "Size limit in K (10 to 999)")
        ->capture_default_str();
    makeCmd->add_option("--min", mk.m_minLength, "Minimum length of a text's words (at least 2)")
        ->capture_default_str();
    makeCmd->add_option("--max", mk.m_maxLength, "Maximum length of a text's words (at most 50)")
        ->capture_default_str();
    makeCmd->add_option("--kept-words", mk.m_keptWordsFile,
                        "Word list to write of the words kept, with their frequencies");
    makeCmd->add_option("--dropped-words", mk.m_droppedWordsFile,
                        "Word list to write of the words left out, most frequent first, with "
                        "their counts");
    makeCmd->add_option("--save-counts", mk.m_countsFile,
                        "Count file to write of every word counted");
    makeCmd->add_flag("--most-frequent", mk.m_mostFrequentOnly,
                      "Keep the most frequent words that fit, for comparison");
    addEncoding(makeCmd, "the texts, count files and lists");

    CLI::App* create =
        app.add_subcommand("new", "Write a fresh, empty dictionary .pdb to start from");
    create->add_option("--out", fresh.m_outPdbFile, ".pdb file to write")->capture_default_str();
    create->add_option("--name", fresh.m_dbName, "Database name")->capture_default_str();
    create->add_flag("--force", fresh.m_replace, "Replace an existing file");

    std::string file;
    std::string other;
    std::string prefix;
    bool json = false;
    bool phrases = false;
    std::size_t count = 10;
    CLI::App* info =
        app.add_subcommand("info", "Show a dictionary's header, totals and buckets (.pdb or .wde)");
    info->add_option("FILE", file, "Dictionary .pdb or .wde file")->required();
    info->add_flag("--json", json, "Print one JSON object");
    CLI::App* check = app.add_subcommand(
        "check", "Report every problem the handheld would meet in a dictionary (.pdb or .wde)");
    check->add_option("FILE", file, "Dictionary .pdb or .wde file")->required();
    CLI::App* predict = app.add_subcommand(
        "predict", "Show the entries the handheld offers for a prefix, most frequent first");
    predict->add_option("FILE", file, "Dictionary .pdb or .wde file")->required();
    predict->add_option("PREFIX", prefix, "The letters typed")->required();
    predict->add_option("--count", count, "How many entries to show")->capture_default_str();
    predict->add_flag("--phrases", phrases, "Offer phrases instead of words");
    CLI::App* diff = app.add_subcommand(
        "diff", "Show the words and phrases two dictionaries do not share (.pdb or .wde)");
    diff->add_option("A", file, "First dictionary")->required();
    diff->add_option("B", other, "Second dictionary")->required();
    diff->add_flag("--json", json, "Print one JSON object");
    std::string text;
    std::size_t offers = 5;
    CLI::App* evaluate = app.add_subcommand(
        "evaluate",
        "Simulate typing a text's words with a dictionary (.pdb or .wde) and report the "
        "keystrokes it saves; phrases are not part of the simulation");
    evaluate->add_option("FILE", file, "Dictionary .pdb or .wde file")->required();
    evaluate
        ->add_option("TEXT", text,
                     "Text whose words are typed: a file, a folder, an archive, a compressed "
                     "file or -")
        ->required();
    evaluate->add_option("--count", offers, "How many entries the handheld offers for a prefix")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    addEncoding(evaluate, "the text");
    evaluate->add_flag("--json", json, "Print one JSON object");

    SweepInputs sweepIn;
    std::string limits = kDefaultSweepLimits;
    std::string csv;
    CLI::App* sweep = app.add_subcommand(
        "sweep",
        "Make dictionaries at a row of size limits, as make and as scan + build do, and report "
        "the keystrokes each saves on held-out text");
    sweep
        ->add_option("--text", sweepIn.make.texts,
                     "Text whose words are counted: a file, a folder, an archive, a compressed "
                     "file or - (repeatable)")
        ->allow_extra_args(false);
    sweep
        ->add_option("--counts", sweepIn.make.countFiles,
                     "Count file: a word and a count a line, either first (repeatable)")
        ->allow_extra_args(false);
    sweep->add_option("--phrases", sweepIn.phraseList, "Phrase list to read (none by default)");
    sweep->add_option("--held-out", sweepIn.heldOut,
                      "Text to type (by default every tenth block of 40 lines of the texts, "
                      "which are then not counted)");
    sweep->add_option("--limits", limits, "Size limits in K, comma-separated, going up")
        ->capture_default_str();
    sweep->add_option("--count", sweepIn.count, "How many entries the handheld offers for a prefix")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    sweep->add_option("--min", sweepIn.make.minLength, "Minimum length of a text's words")
        ->check(CLI::Range(2, 50))
        ->capture_default_str();
    sweep->add_option("--max", sweepIn.make.maxLength, "Maximum length of a text's words")
        ->check(CLI::Range(2, 50))
        ->capture_default_str();
    sweep->add_option("--csv", csv, "CSV file to write the points to");
    addEncoding(sweep, "the texts, count files and lists");
    sweep->add_flag("--json", json, "Print one JSON object");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        std::cerr << app.help();
        return 2;
    }

    TextEncoding textEncoding = TextEncoding::Windows1252;
    TextEncodingNamed(encoding, textEncoding);
    if (*info || *check || *predict || *diff || *evaluate) {
        CommandResult result = *info       ? RunInfo(file, json)
                               : *check    ? RunCheck(file)
                               : *diff     ? RunDiff(file, other, json)
                               : *evaluate ? RunEvaluate(file, text, offers, textEncoding, json)
                                           : RunPredict(file, prefix, count, phrases);
        std::cout << result.output << std::flush;
        std::cerr << result.error;
        return result.exitCode;
    }

    if (*sweep) {
        std::string error;
        if (!ParseSweepLimits(limits, sweepIn.limits, error)) {
            std::cerr << "Error: " << error << "\n";
            return 2;
        }
        if (sweepIn.make.minLength > sweepIn.make.maxLength) {
            std::cerr << "Error: Maximum word length can not be less than minimum word length!\n";
            return 2;
        }
        sweepIn.make.encoding = textEncoding;
        TerminalProgress progress(stderr, !services.quiet && ::isatty(STDERR_FILENO) == 1);
        sweepIn.make.progress = [&progress](const char* what, std::uint64_t done,
                                            std::uint64_t total) {
            progress.Show(what, done, total);
        };
        sweepIn.make.reading = [&progress](std::string_view name) { progress.ShowFile(name); };
        RecordStore store;
        theStore = &store;
        store.Initialize();
        CommandResult result = RunSweep(sweepIn, json, csv);
        progress.Erase();
        theStore = nullptr;
        std::cout << result.output << std::flush;
        std::cerr << result.error;
        return result.exitCode;
    }

    services.pdbToLists.m_encoding = textEncoding;
    services.listsToPdb.m_encoding = textEncoding;
    services.scanText.m_encoding = textEncoding;
    if (!scanTexts.empty()) {
        services.scanText.m_textFile = scanTexts.front();
        services.scanText.m_moreTextFiles.assign(scanTexts.begin() + 1, scanTexts.end());
    }
    services.make.m_encoding = textEncoding;
    services.progress = TerminalProgress(stderr, !services.quiet && ::isatty(STDERR_FILENO) == 1);

    RecordStore store;
    theStore = &store;
    store.Initialize();
    OperationsDriver driver(services);
    if (*create) {
        driver.NewDictionary(fresh);
    } else if (*makeCmd) {
        driver.MakeDictionary();
    } else {
        services.job = *exportCmd ? JobPdbToLists
                       : *build   ? JobListsToPdb
                       : *scan    ? JobScanText
                                  : JobChangeFormat;
        services.format.m_direction =
            direction == "pdb" ? DirectionWindowsToPalm : DirectionPalmToWindows;
        driver.OnOk();
    }
    store.Shutdown();
    return services.errorShown ? 1 : 0;
}
