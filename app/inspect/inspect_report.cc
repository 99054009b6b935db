/*
 * Writes what is found in dictionary files as plain text or JSON, and runs the commands that ask
 * for it. A command reads its files, has the dictionary code work on the images, passes the
 * outcome to one of the formatters and returns output, error text and exit code together, printing
 * nothing itself. Dictionary text is Windows-1252 and becomes UTF-8 before it is written, and JSON
 * strings are escaped after that. Exit code 2 means an input could not be used, 1 that a check or
 * comparison found something, 0 neither; a check also gives 1 for a file that is no dictionary.
 */
#include "app/inspect/inspect_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "pdb/name_encoding.h"
#include "text/text_file.h"

namespace lexicard {
namespace {

// Seconds from 1904-01-01 (a Palm OS date) to 1970-01-01.
constexpr std::int64_t kPalmToUnix = 2082844800;
// Characters in the fill bar; against 64000 bytes each stands for 3200.
constexpr int kBarWidth = 20;

// One call adds at most 511 bytes, the buffer less its closing NUL; longer output is cut there.
// The attribute lets the compiler check the arguments against the format: 2 is the format's place
// and 3 the first value's.
__attribute__((format(printf, 2, 3))) void Append(std::string& out, const char* format, ...) {
    char line[512];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    out += line;
}

std::string Utf8(std::string_view text) {
    return FromWindows1252(text);
}

// The name may fill its array with no NUL at the end. The view is bounded by the array, and when
// find meets no NUL, substr keeps the whole of it.
std::string PdbName(const PdbImage& header) {
    std::string_view raw(header.name.data(), header.name.size());
    return Utf8(raw.substr(0, raw.find('\0')));
}

// Local date and time of a Palm OS date; empty for 0, which means never.
std::string Date(std::uint32_t palm, bool iso) {
    if (palm == 0) return {};
    // Worked out in 64 bits, so a date before 1970 becomes negative instead of wrapping round. A
    // Palm date of 2082844800 gives 0, the start of 1970 in UTC.
    std::time_t when = static_cast<std::time_t>(std::int64_t{palm} - kPalmToUnix);
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S%z" : "%Y-%m-%d %H:%M:%S", &local);
    std::string out = text;
    // ISO 8601 writes the offset as +hh:mm.
    if (iso && out.size() >= 5) out.insert(out.size() - 2, ":");
    return out;
}

}  // namespace

// Takes the bytes from the highest down, so 0x44415441 reads as DATA.
std::string FourChars(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        auto c = static_cast<char>(code >> shift);
        // Bytes outside printable ASCII become a dot. Those of 0x80 and up fail the test whether
        // char is signed, where they are negative, or unsigned, where they are above 127.
        text.push_back(c >= 32 && c < 127 ? c : '.');
    }
    return text;
}

std::string PalmDate(std::uint32_t palm) {
    return Date(palm, false);
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The test above casts to unsigned char first; with a signed char the bytes of a UTF-8
            // sequence would be negative and taken for control characters.
            Append(out, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

// A date of 0 becomes the bare word null, not a string.
std::string JsonDate(std::uint32_t palm) {
    std::string date = Date(palm, true);
    return date.empty() ? "null" : JsonString(date);
}

std::string BucketChar(std::uint8_t keyChar) {
    return Utf8(std::string(1, static_cast<char>(keyChar)));
}

std::string JsonEntries(const std::vector<ListedEntry>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Append(out, "%s{\"entry\": %s, \"frequency\": %u}", i ? ", " : "",
               JsonString(Utf8(entries[i].text)).c_str(), entries[i].frequency);
    }
    return out + "]";
}

std::string JsonDifference(const EntryDifference& d) {
    std::string out = "{\"removed\": " + JsonEntries(d.removed) +
                      ", \"added\": " + JsonEntries(d.added) + ", \"changed\": [";
    for (std::size_t i = 0; i < d.changed.size(); ++i) {
        Append(out, "%s{\"entry\": %s, \"from\": %u, \"to\": %u}", i ? ", " : "",
               JsonString(Utf8(d.changed[i].text)).c_str(), d.changed[i].from, d.changed[i].to);
    }
    return out + "]}";
}

// The counts come first, then a line for each entry: - for removed, + for added and ~ for a
// changed frequency, with a tab before the entry.
void DifferenceText(std::string& out, const char* kind, const EntryDifference& d) {
    Append(out, "%s: %zu removed, %zu added, %zu changed\n", kind, d.removed.size(), d.added.size(),
           d.changed.size());
    for (const ListedEntry& e : d.removed)
        Append(out, "- %u\t%s\n", e.frequency, Utf8(e.text).c_str());
    for (const ListedEntry& e : d.added)
        Append(out, "+ %u\t%s\n", e.frequency, Utf8(e.text).c_str());
    for (const auto& c : d.changed)
        Append(out, "~ %u -> %u\t%s\n", c.from, c.to, Utf8(c.text).c_str());
}

}  // namespace

std::string InfoText(const DictionaryFile& file) {
    std::string out;
    if (file.kind == DictionaryFileKind::kPdb) {
        const PdbImage& h = file.header;
        auto date = [](std::uint32_t palm) {
            std::string d = Date(palm, false);
            return d.empty() ? std::string("never") : d;
        };
        Append(out, "File:         Palm OS database (.pdb)\n");
        Append(out, "Name:         %s\n", PdbName(h).c_str());
        Append(out, "Type:         %s\n", FourChars(h.type).c_str());
        Append(out, "Creator:      %s\n", FourChars(h.creator).c_str());
        Append(out, "Attributes:   0x%04X\n", h.attributes);
        Append(out, "Version:      %u\n", h.version);
        Append(out, "Created:      %s\n", date(h.creationDate).c_str());
        Append(out, "Modified:     %s\n", date(h.modificationDate).c_str());
        Append(out, "Backed up:    %s\n", date(h.lastBackupDate).c_str());
    } else {
        Append(out, "File:         database file (.wde), no Palm OS header\n");
    }
    // The rest of the report comes from the records alone, so it is the same for both kinds of
    // file.
    DictionarySummary s = Summarize(file.image);
    Append(out, "Records:      %zu\n", file.image.records.size());
    Append(out, "Words:        %u\n", s.words);
    Append(out, "Phrases:      %u\n", s.phrases);
    Append(out, "Total size:   %u bytes\n", s.totalSize);
    Append(out, "Largest frequency: %u\n\n", s.maxFrequency);
    Append(out, "Bucket  Char    Entries  Bytes  Largest  Fill of 64000 bytes\n");
    for (const BucketSummary& b : s.buckets) {
        // Widened before multiplying, as 64000 * 20 does not fit in 16 bits. The division rounds
        // down: of 64000, 16000 bytes fill 5 places and 3199 none.
        int filled = static_cast<int>(std::uint32_t{b.bytes} * kBarWidth / kMaxBucketLength);
        // Past the limit the bar would be too long, and kBarWidth - filled below would be negative
        // and turn into a huge size.
        if (filled > kBarWidth) filled = kBarWidth;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
        std::string shown = b.index == kPhraseBucket ? "phrases" : BucketChar(b.keyChar);
        // The percentage is not held at the limit as the bar is: against 64000, 65000 bytes show a
        // full bar and 101.6%.
        Append(out, "%6zu  %-7s %7u %6u %8u  [%s] %5.1f%%%s\n", b.index, shown.c_str(), b.entries,
               b.bytes, b.maxFrequency, bar.c_str(), b.bytes * 100.0 / kMaxBucketLength,
               b.full ? "  FULL" : "");
    }
    return out;
}

std::string InfoJson(const DictionaryFile& file) {
    std::string out = "{";
    if (file.kind == DictionaryFileKind::kPdb) {
        const PdbImage& h = file.header;
        // The strings behind these c_str() pointers are temporaries that last until the whole call
        // has ended, so they may be passed on like this.
        Append(out, "\"name\": %s, \"type\": %s, \"creator\": %s, \"attributes\": %u, ",
               JsonString(PdbName(h)).c_str(), JsonString(FourChars(h.type)).c_str(),
               JsonString(FourChars(h.creator)).c_str(), h.attributes);
        Append(out, "\"version\": %u, \"created\": %s, \"modified\": %s, \"backedUp\": %s, ",
               h.version, JsonDate(h.creationDate).c_str(), JsonDate(h.modificationDate).c_str(),
               JsonDate(h.lastBackupDate).c_str());
    } else {
        // A .wde has no header, but the keys are still written, as null, so a reader finds the
        // same set for both kinds.
        out +=
            "\"name\": null, \"type\": null, \"creator\": null, \"attributes\": null, "
            "\"version\": null, \"created\": null, \"modified\": null, \"backedUp\": null, ";
    }
    DictionarySummary s = Summarize(file.image);
    Append(out,
           "\"records\": %zu, \"words\": %u, \"phrases\": %u, \"totalSize\": %u, "
           "\"maxFrequency\": %u, \"buckets\": [",
           file.image.records.size(), s.words, s.phrases, s.totalSize, s.maxFrequency);
    for (const BucketSummary& b : s.buckets) {
        // The comma is left out for index 0 alone, which relies on the summary listing that bucket
        // first.
        Append(out,
               "%s{\"index\": %zu, \"char\": %s, \"entries\": %u, \"bytes\": %u, "
               "\"maxFrequency\": %u}",
               b.index ? ", " : "", b.index, JsonString(BucketChar(b.keyChar)).c_str(), b.entries,
               b.bytes, b.maxFrequency);
    }
    return out + "]}\n";
}

// No problems gives the single line OK, so the output is not empty for a good result.
std::string CheckText(const std::vector<Problem>& problems) {
    if (problems.empty()) return "OK\n";
    std::string out;
    for (const Problem& p : problems) out += ProblemText(p) + "\n";
    return out;
}

std::string PredictText(const std::vector<ListedEntry>& entries) {
    std::string out;
    for (const ListedEntry& e : entries) Append(out, "%u\t%s\n", e.frequency, Utf8(e.text).c_str());
    return out;
}

std::string DiffText(const EntryDifference& words, const EntryDifference& phrases) {
    std::string out;
    DifferenceText(out, "words", words);
    DifferenceText(out, "phrases", phrases);
    return out;
}

std::string DiffJson(const EntryDifference& words, const EntryDifference& phrases) {
    return "{\"words\": " + JsonDifference(words) + ", \"phrases\": " + JsonDifference(phrases) +
           "}\n";
}

// read may be null, and the last line is then left out. The casts make the counts match %llu on
// platforms where a 64-bit integer is another type.
std::string SavingsText(const KeystrokeSavings& s, const EncodingsRead* read) {
    std::string out;
    Append(out, "Words:              %llu\n", static_cast<unsigned long long>(s.words));
    Append(out, "Keystrokes without: %llu\n", static_cast<unsigned long long>(s.keystrokesWithout));
    Append(out, "Keystrokes with:    %llu\n", static_cast<unsigned long long>(s.keystrokesWith));
    // The rate is a fraction: 0.4127 is shown as 41.3%.
    Append(out, "Savings:            %.1f%%\n", s.rate() * 100.0);
    Append(out, "Picked from offers: %llu\n", static_cast<unsigned long long>(s.offered));
    Append(out, "Unknown words:      %llu\n", static_cast<unsigned long long>(s.unknown));
    Append(out, "Offers shown:       %llu\n", static_cast<unsigned long long>(s.count));
    if (read != nullptr) Append(out, "Read as:            %s\n", read->Brief().c_str());
    return out;
}

std::string JsonNumberByPrintf(double value) {
    // These have no exponent for the strchr below to find, so they must leave here.
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    // The fewest significant digits that read back as the value...
    char scientific[40];
    // %e puts one digit before the point, hence the precision of digits - 1. The value 0.1 reads
    // back from 1e-01, so one digit is enough. Seventeen digits bring back any finite double, so
    // the loop stops there without a test.
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
        if (std::strtod(scientific, nullptr) == value) break;
    }
    // Needed when the loop ran out, since the buffer then still holds 16 digits; after a break it
    // writes the same text again.
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
    // ...written plain or with an exponent, whichever is shorter; plain on a tie.
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    // Room for the longest plain forms: the largest double has 309 digits before the point, and
    // the smallest ones need over 320 after it.
    char plain[400];
    // Enough decimals to keep the digits found: 4.127e-01 has four and an exponent of -1, so 3 + 1
    // = 4 decimals give 0.4127. For 1e+05 the sum is -5, held at 0, which gives 100000; that is
    // longer than 1e+05, so the exponent form is returned.
    std::snprintf(plain, sizeof plain, "%.*f", std::max(0, digits - 1 - exponent), value);
    return std::strlen(plain) <= std::strlen(scientific) ? plain : scientific;
}

std::string JsonNumber(double value) {
#if defined(__cpp_lib_to_chars)
    // to_chars without a format writes the shortest text that reads back as the same double, at
    // most 24 characters, so it fits. It writes no NUL, so the string is made from the start and
    // the returned end.
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
#else
    // libc++ 14 (the WebAssembly build's) has no floating-point to_chars.
    return JsonNumberByPrintf(value);
#endif
}

std::string SavingsJson(const KeystrokeSavings& s, const EncodingsRead* read) {
    // Stays a fraction here, at full precision, where the text report shows a percentage with one
    // decimal.
    const std::string rate = JsonNumber(s.rate());
    // Stays empty when read is null, and the encodings key is then missing altogether. Otherwise
    // it brings its own leading comma, so the format below needs none.
    std::string encodings;
    if (read != nullptr) {
        Append(encodings, ", \"encodings\": {\"utf-8\": %llu, \"cp1252\": %llu}",
               static_cast<unsigned long long>(read->files(TextEncoding::Utf8)),
               static_cast<unsigned long long>(read->files(TextEncoding::Windows1252)));
    }
    std::string out;
    Append(out,
           "{\"words\": %llu, \"keystrokesWithout\": %llu, \"keystrokesWith\": %llu, "
           "\"savings\": %s, \"offered\": %llu, \"unknown\": %llu, \"count\": %llu%s}\n",
           static_cast<unsigned long long>(s.words),
           static_cast<unsigned long long>(s.keystrokesWithout),
           static_cast<unsigned long long>(s.keystrokesWith), rate.c_str(),
           static_cast<unsigned long long>(s.offered), static_cast<unsigned long long>(s.unknown),
           static_cast<unsigned long long>(s.count), encodings.c_str());
    return out;
}

// The errors name files by their own bytes, already what the terminal shows.
CommandResult CommandFailed(const std::string& error, int exitCode) {
    return CommandResult{"", "Error: " + error + "\n", exitCode};
}

CommandResult RunInfo(const std::string& path, bool json) {
    DictionaryFile file;
    if (const DictionaryRead read = ReadDictionaryFile(path, file); !read.done())
        return CommandFailed(read.message, 2);
    return CommandResult{json ? InfoJson(file) : InfoText(file), "", 0};
}

CommandResult RunCheck(const std::string& path) {
    DictionaryFile file;
    const DictionaryRead read = ReadDictionaryFile(path, file);
    // The two failures part here: a file that cannot be opened is an error with exit code 2, while
    // one that is no dictionary is a finding, given as output with exit code 1.
    switch (read.kind) {
        case ReadResult::kRead:
            break;
        case ReadResult::kCannotOpen:
            return CommandFailed(read.message, 2);
        case ReadResult::kNotDictionary:
            // A file that opens but is no dictionary is the worst problem of all.
            return CommandResult{"header, offset 0: " + read.message + "\n", "", 1};
    }
    std::vector<Problem> problems = CheckDictionary(file.image);
    // Problems go to the output, not the error text, as finding them is what the command is for.
    return CommandResult{CheckText(problems), "", problems.empty() ? 0 : 1};
}

CommandResult RunPredict(const std::string& path, const std::string& prefixUtf8, std::size_t count,
                         bool phrases) {
    DictionaryFile file;
    if (const DictionaryRead read = ReadDictionaryFile(path, file); !read.done())
        return CommandFailed(read.message, 2);
    // The prefix arrives as UTF-8 and is turned into Windows-1252, the encoding of the entries it
    // is matched with.
    return CommandResult{
        PredictText(Predict(file.image, ToWindows1252(prefixUtf8), count, phrases)), "", 0};
}

CommandResult RunDiff(const std::string& a, const std::string& b, bool json) {
    DictionaryFile first;
    DictionaryFile second;
    // Pointers, so that the loop fills the two files declared above and not copies. The files are
    // read in the order given, so when neither can be read the message is about the first.
    for (auto [path, file] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
        if (const DictionaryRead read = ReadDictionaryFile(*path, *file); !read.done())
            return CommandFailed(read.message, 2);
    }
    // The flag picks the list: false gives the words, true the phrases. They are compared apart so
    // that an entry is not matched with one of the other kind.
    EntryDifference words =
        DiffEntries(ListEntries(first.image, false), ListEntries(second.image, false));
    EntryDifference phrases =
        DiffEntries(ListEntries(first.image, true), ListEntries(second.image, true));
    bool same = words.empty() && phrases.empty();
    // Exit code 1 means the dictionaries differ, so a script can tell without reading the output.
    return CommandResult{json ? DiffJson(words, phrases) : DiffText(words, phrases), "",
                         same ? 0 : 1};
}

CommandResult RunEvaluate(const std::string& path, const std::string& textPath, std::size_t count,
                          TextEncoding encoding, bool json, unsigned threads) {
    DictionaryFile file;
    if (const DictionaryRead read = ReadDictionaryFile(path, file); !read.done())
        return CommandFailed(read.message, 2);
    const OfferTable offers(file.image, count);
    // Lets go of the image before the text is read. From here on the offers must stand without it.
    file = DictionaryFile{};
    KeystrokeSavings savings;
    EncodingsRead read;
    std::string warnings;
    TextOptions options{encoding, {}};
    options.refuseNotText = true;
    // These callbacks hold references to read and warnings, which are declared before the text
    // source and so outlive it.
    options.readAs = [&read](std::string_view name, TextEncoding used) { read.Add(name, used); };
    options.warn = [&warnings](std::string_view text) {
        warnings += "Warning: " + std::string(text) + "\n";
    };
    TextSource text({textPath}, options);
    if (EvaluateText(offers, text, savings, {}, threads) != TextReadResult::kRead) {
        CommandResult failed = CommandFailed(text.Failure(), 2);
        // Warnings gathered before the failure are put ahead of the error, in the order they came
        // up.
        failed.error.insert(0, warnings);
        return failed;
    }
    // Warnings fill the error text here too, but the exit code stays 0, because the text was read
    // to its end.
    return CommandResult{json ? SavingsJson(savings, &read) : SavingsText(savings, &read), warnings,
                         0};
}

}  // namespace lexicard
