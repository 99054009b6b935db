/*
 * Makes a dictionary from counted words: it checks the fields, takes the reference's header, reads
 * the phrases into the working database, and has MakeDictionary choose words within the size
 * limit. The outputs are prepared before the counting and committed after everything is written,
 * so an error on the way puts none in place. The encodings met by both reading steps gather in one
 * EncodingsRead, which later settles the encoding of the lists and one of the closing messages.
 * The field checks come first, so a bad number is told before the reference is loaded.
 */
#include <algorithm>
#include <cstdio>

#include "app/jobs/job_outputs.h"
#include "app/jobs/job_steps.h"
#include "app/jobs/jobs.h"
#include "app/jobs/length_rule.h"
#include "dictionary/dictionary.h"
#include "engine/grouped.h"
#include "engine/record_store.h"
#include "make/make_dictionary.h"
#include "pdb/database_stamp.h"
#include "pdb/pdb_image.h"
#include "text/list_files.h"
#include "text/text_file.h"

namespace lexicard {

void RunMake(const MakeFields& f, JobServices& services, RecordStore& store) {
    // Declared first and so deleted last: image and dict refer to it until they are gone.
    WorkingDatabase work(store);
    WaitCursor wait(services);
    constexpr char kNothingMade[] = " - no dictionary made!";
    if (f.m_textFiles.empty() && f.m_countFiles.empty()) {
        Error(services, "Name at least one text or count file to count words in!");
        return;
    }
    // Text that is no number gives 0 and is refused here too.
    const int limit = ParseNumber(f.m_sizeLimit);
    if (limit < 10 || limit > 999) {
        Error(services, "Database size limit must be between 10K and 999K!");
        return;
    }
    const int minimum = ParseNumber(f.m_minLength);
    const int maximum = ParseNumber(f.m_maxLength);
    if (const auto problem = WordLengthsProblem(minimum, maximum)) {
        Error(services, *problem);
        return;
    }
    if (!NameStorable(services, f.m_dbName, false)) return;
    std::vector<RoleFile> inputs{{kReferenceDatabase, f.m_refPdbFile},
                                 {kPhraseListRole, f.m_phraseListFile}};
    // Each text and count file is an input of its own, so no output may replace one of them.
    for (const std::string& text : f.m_textFiles) inputs.push_back({kTextRole, text});
    for (const std::string& counts : f.m_countFiles) inputs.push_back({"count file", counts});
    if (!WritesNoInput(services,
                       {{kOutputDatabase, f.m_outPdbFile},
                        {"kept word list file", f.m_keptWordsFile},
                        {"dropped word list file", f.m_droppedWordsFile},
                        {"count file to save", f.m_countsFile}},
                       inputs)) {
        return;
    }
    PdbImage image;
    Dictionary dict(work.store());
    if (!TakeReference(services, work, f.m_refPdbFile, f.m_dbName, image, dict)) return;
    // A new dictionary under an old header: modified now. The classic build
    // keeps the reference's dates.
    image.modificationDate = CreationStamp();
    std::uint32_t skippedPhrases = 0;
    EncodingsRead used;
    // Holds used by reference and serves the phrase list as well as the counting, so the phrase
    // list has a say in the encoding of the written lists.
    auto readAs = [&used](std::string_view file, TextEncoding e) { used.Add(file, e); };
    if (!f.m_phraseListFile.empty()) {
        ProgressStep step(services, "Reading phrase list");
        TextOptions options{ListEncoding(f.m_encoding), step.Reporter()};
        options.warn = step.Warner();
        options.readAs = readAs;
        if (!Usable(f.m_phraseListFile) ||
            !ReadPhraseList(dict, f.m_phraseListFile, options, &skippedPhrases)) {
            Error(services, "Cannot open phrase list file!",
                  Because(f.m_phraseListFile, WhyNotReadable(f.m_phraseListFile)));
            return;
        }
    }

    // Every output's place is tried before the counting, the dictionary last
    // to be put in place.
    JobOutputs outputs(services, store);
    ReplacingFile* keptOut = outputs.Add(
        f.m_keptWordsFile, "Cannot open kept word list file - kept word list not saved");
    ReplacingFile* droppedOut = outputs.Add(
        f.m_droppedWordsFile, "Cannot open dropped word list file - dropped word list not saved");
    ReplacingFile* countsOut =
        outputs.Add(f.m_countsFile, "Cannot open count file - counts not saved");
    constexpr char kCannotSave[] = "Cannot save database file!";
    ReplacingFile* pdbOut = outputs.Add(f.m_outPdbFile, kCannotSave);
    // Null for an empty name as well as one too long; unlike the lists, the dictionary is not
    // optional here.
    if (pdbOut == nullptr) {
        Error(services, kCannotSave);
        return;
    }
    if (!outputs.Ready()) return;

    MakeInputs in;
    in.texts = f.m_textFiles;
    in.countFiles = f.m_countFiles;
    // The casts lose nothing: WordLengthsProblem has passed both, so they lie between 2 and 50.
    in.minLength = static_cast<std::uint16_t>(minimum);
    in.maxLength = static_cast<std::uint16_t>(maximum);
    in.encoding = f.m_encoding;
    in.mostFrequentOnly = f.m_mostFrequentOnly;
    in.threads = f.m_threads;
    // Each report brings its own step name, so the ProgressStep below does not supply one; it ends
    // the progress and holds back the warnings.
    in.progress = [&services](const char* what, std::uint64_t done, std::uint64_t total) {
        services.ShowProgress(what, done, total);
    };
    in.reading = [&services](std::string_view file) { services.ShowProgressFile(file); };
    in.readAs = readAs;
    MadeDictionary made;
    MakeResult result = MakeResult::kMade;
    {
        ProgressStep step(services, "Counting words");
        in.warn = step.Warner();
        // The limit goes in as bytes: 100 gives 102400. The phrases are already in dict and count
        // towards it.
        result =
            lexicard::MakeDictionary(dict, in, static_cast<std::uint32_t>(limit) * 1024u, made);
    }
    // Each case but kMade shows its error and returns with nothing committed.
    switch (result) {
        case MakeResult::kMade:
            break;
        case MakeResult::kCannotOpen:
            Error(services, "Cannot open " + TextFault{made.file, made.why}.Text() + kNothingMade);
            return;
        case MakeResult::kCannotRead:
            Error(services, "Cannot read " + TextFault{made.file, made.why}.Text() + kNothingMade);
            return;
        case MakeResult::kCountTooLarge:
            // The number is the largest a signed 64-bit integer holds. The line is named only when
            // made.line is above 0.
            Error(services,
                  "A count in " + made.file +
                      (made.line > 0 ? ", line " + std::to_string(made.line) : std::string()) +
                      ", alone or added up, is larger than 9223372036854775807" + kNothingMade);
            return;
        case MakeResult::kNothingCounted:
            Error(services,
                  std::string("No words counted in the texts and count files") + kNothingMade);
            return;
        case MakeResult::kPhrasesTooLarge:
            Error(services, "The phrases alone take " + Grouped(made.totalSize) +
                                " bytes, more than the limit of " +
                                Grouped(static_cast<std::uint64_t>(limit) * 1024u) + " bytes" +
                                kNothingMade);
            return;
    }
    // Told per file: the lists written are UTF-8 when any file read was.
    TextEncoding written = f.m_encoding;
    // One UTF-8 file is enough: with three files in Windows-1252 and one in UTF-8, Auto writes
    // UTF-8, and with none in UTF-8 it writes Windows-1252. An encoding set in the fields is kept
    // as it is.
    const bool utf8 = used.files(TextEncoding::Utf8) > 0;
    if (written == TextEncoding::Auto)
        written = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;

    // The words as they went in, what was left out, and every count: most
    // frequent first, equal counts in byte order.
    auto mostFrequentFirst = [&](std::vector<std::size_t>& order) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const CountedWord& x = made.words[a];
            const CountedWord& y = made.words[b];
            return x.count != y.count ? x.count > y.count : x.text < y.text;
        });
    };
    dict.SwapByteOrder();
    image.Write(*pdbOut);
    // Must come before WriteWordList, which reads the dictionary in the order it was built in.
    dict.SwapByteOrder();
    if (keptOut != nullptr) WriteWordList(dict, *keptOut, written);
    if (droppedOut != nullptr) {
        std::vector<std::size_t> dropped;
        // Marks by index, so each word needs one lookup: of five words with 0 and 3 kept, 1, 2 and
        // 4 are dropped and then sorted.
        std::vector<char> kept(made.words.size(), 0);
        for (std::size_t i : made.choice.kept) kept[i] = 1;
        for (std::size_t i = 0; i < made.words.size(); ++i)
            if (!kept[i]) dropped.push_back(i);
        mostFrequentFirst(dropped);
        WriteCountedList(made.words, dropped, *droppedOut, written);
    }
    if (countsOut != nullptr) {
        std::vector<std::size_t> all(made.words.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        mostFrequentFirst(all);
        WriteCountFile(made.words, all, *countsOut, written);
    }
    // Commit shows its own failure; the messages below speak of files in place.
    if (!outputs.Commit()) return;

    char savings[32];
    // Savings is a fraction: 0.4237 prints as 42.4%.
    std::snprintf(savings, sizeof savings, "%.1f%%", made.Savings() * 100.0);
    Inform(services,
           Grouped(made.choice.kept.size()) + " of " + Grouped(made.words.size()) +
               " words counted kept in " + Grouped(made.totalSize) +
               " bytes; they save an estimated " + savings + " of the keystrokes of the input.",
           "Dictionary made");
    // Told only for Auto, where the encoding was settled per file; with a set encoding there is no
    // choice to report.
    if (f.m_encoding == TextEncoding::Auto && utf8) {
        const bool cp1252 = used.files(TextEncoding::Windows1252) > 0;
        Inform(services,
               "Read as UTF-8: " + used.Named(TextEncoding::Utf8) +
                   (cp1252 ? "; as Windows-1252: " + used.Named(TextEncoding::Windows1252)
                           : std::string()) +
                   ".",
               "Dictionary made");
    }
    if (made.bound > 0) {
        Inform(services,
               "The input held more distinct words than are counted at once: the rarest were "
               "dropped on the way, so a count may be low by up to " +
                   Grouped(made.bound) + ".",
               "Dictionary made");
    }
    if (made.skippedWords > 0) {
        // Clamped because SkippedText takes 32 bits: a larger count shows as 4294967295 rather
        // than wrapping to a small one.
        Inform(services,
               SkippedText(static_cast<std::uint32_t>(
                               std::min<std::uint64_t>(made.skippedWords, UINT32_MAX)),
                           "word", "words"),
               "Dictionary made");
    }
    if (made.skippedLines > 0) {
        Inform(services,
               made.skippedLines == 1
                   ? std::string("1 count file line skipped: it is not a word and a count.")
                   : Grouped(made.skippedLines) +
                         " count file lines skipped: they are not a word and a count.",
               "Dictionary made");
    }
    if (skippedPhrases > 0)
        Inform(services, SkippedText(skippedPhrases, "phrase list entry", "phrase list entries"),
               "Dictionary made");
    // By now a null pointer means only that the file was not asked for, as Ready has refused names
    // too long.
    if (keptOut != nullptr)
        Inform(services, "Kept word list file created successfully!", "Dictionary made");
    if (droppedOut != nullptr)
        Inform(services, "Dropped word list file created successfully!", "Dictionary made");
    if (countsOut != nullptr)
        Inform(services, "Count file created successfully!", "Dictionary made");
}

}  // namespace lexicard
