/*
 * Runs one size sweep and turns its result into a table, JSON or CSV. RunSweep drives it: it
 * checks the inputs, opens the CSV, makes a scratch folder, calls Sweep and tries to remove the
 * folder. After that, either SweepError words the failure or the renderers print the filled Swept.
 * The renderers share its points, and since a point's classic figures are optional, each renderer
 * has its own way of showing that they are absent.
 */
#include "app/inspect/sweep_report.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "engine/grouped.h"
#include "engine/record_store.h"
#include "engine/replacing_file.h"

namespace lexicard {
namespace {

// The rate is a fraction, so 0.4567 becomes 45.67 and prints as "45.7%".
std::string Percent(const KeystrokeSavings& s) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", s.rate() * 100.0);
    return text;
}

// Appends one formatted piece without a line end, so several calls can build one line. The
// attribute lets the compiler check the arguments against the format. A piece longer than 255
// characters is cut, so keep formats short.
[[gnu::format(printf, 2, 3)]] void Row(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace

std::string SweepText(const Swept& swept, const SweepInputs& inputs) {
    std::string out;
    if (swept.split) {
        out += "Held out:     every tenth block of 40 lines of the texts, " +
               Grouped(swept.heldOutWords) + " words\n";
    } else {
        out += "Held out:     " + inputs.heldOut + ", " + Grouped(swept.heldOutWords) + " words\n";
    }
    out += "Offers shown: " + std::to_string(inputs.count) + "\n";
    out += "Read as:      " + swept.read.Brief() + "\n";
    // The heading looks at the first point alone, while each row below looks at its own. Headings
    // and columns therefore agree as long as either all points carry classic figures or none do.
    const bool classic = !swept.points.empty() && swept.points[0].classic.has_value();
    Row(out, "%6s %11s %9s %8s", "limit", "make bytes", "words", "savings");
    if (classic) Row(out, "  %14s %9s %8s", "classic bytes", "words", "savings");
    out += "\n";
    for (const SweepPoint& p : swept.points) {
        // Five digits and the K fill the six columns of the "limit" heading, so a width changed
        // here must change there too. The strings behind c_str() live until the call ends, which
        // is long enough for Row.
        Row(out, "%5uK %11s %9s %8s", p.limit, Grouped(p.made.bytes).c_str(),
            Grouped(p.made.words).c_str(), Percent(p.made.savings).c_str());
        if (p.classic) {
            Row(out, "  %14s %9s %8s", Grouped(p.classic->bytes).c_str(),
                Grouped(p.classic->words).c_str(), Percent(p.classic->savings).c_str());
        }
        out += "\n";
    }
    return out;
}

// Builds the object by hand. It holds only numbers, nulls and fixed keys, so nothing needs
// escaping; a text field added here would have to go through JsonString.
std::string SweepJson(const Swept& swept, std::size_t count) {
    std::string out =
        "{\"count\": " + std::to_string(count) +
        ", \"encodings\": {\"utf-8\": " + std::to_string(swept.read.files(TextEncoding::Utf8)) +
        ", \"cp1252\": " + std::to_string(swept.read.files(TextEncoding::Windows1252)) +
        "}, \"points\": [";
    for (std::size_t i = 0; i < swept.points.size(); ++i) {
        const SweepPoint& p = swept.points[i];
        out += i == 0 ? "" : ", ";
        out += "{\"limit\": " + std::to_string(p.limit) +
               ", \"bytes\": " + std::to_string(p.made.bytes) +
               ", \"words\": " + std::to_string(p.made.words) +
               ", \"savings\": " + JsonNumber(p.made.savings.rate());
        if (p.classic) {
            out += ", \"classicBytes\": " + std::to_string(p.classic->bytes) +
                   ", \"classicWords\": " + std::to_string(p.classic->words) +
                   ", \"classicSavings\": " + JsonNumber(p.classic->savings.rate());
        } else {
            // Nulls keep the same seven keys in each point, so a reader need not test whether a
            // key exists.
            out += ", \"classicBytes\": null, \"classicWords\": null, \"classicSavings\": null";
        }
        out += "}";
    }
    return out + "]}\n";
}

// Numbers are written without Grouped, and the rate as a fraction, so that a program can read the
// fields back.
std::string SweepCsv(const Swept& swept) {
    std::string out = "limit,bytes,words,savings,classicBytes,classicWords,classicSavings\r\n";
    for (const SweepPoint& p : swept.points) {
        out += std::to_string(p.limit) + "," + std::to_string(p.made.bytes) + "," +
               std::to_string(p.made.words) + "," + JsonNumber(p.made.savings.rate()) + ",";
        if (p.classic) {
            out += std::to_string(p.classic->bytes) + "," + std::to_string(p.classic->words) + "," +
                   JsonNumber(p.classic->savings.rate());
        } else {
            // The savings field has already written its comma, so two more leave three empty
            // fields and the row keeps the seven columns of the heading.
            out += ",,";
        }
        out += "\r\n";
    }
    return out;
}

// For kDone the text is empty but exitCode is still 1, so callers test the result before using
// either. The noHeldOut text ends two of the messages with advice that suits the front end.
std::string SweepError(SweepResult result, const Swept& swept, const std::string& scratch,
                       int& exitCode, const char* noHeldOut) {
    exitCode = 1;
    auto failed = [&exitCode](std::string text, int code) {
        exitCode = code;
        return text;
    };
    switch (result) {
        case SweepResult::kDone:
            break;
        case SweepResult::kNoHeldOut:
            return failed(std::string("Only count files were given: ") + noHeldOut, 2);
        case SweepResult::kCannotWrite:
            return failed("Cannot write in the scratch folder " + scratch, 1);
        case SweepResult::kCannotOpen:
            return failed("Cannot open " + TextFault{swept.file, swept.why}.Text(), 2);
        case SweepResult::kCannotRead:
            return failed("Cannot read " + TextFault{swept.file, swept.why}.Text(), 2);
        case SweepResult::kCountTooLarge:
            return failed("A count in " + swept.file +
                              (swept.line > 0 ? ", line " + std::to_string(swept.line) : "") +
                              ", alone or added up, is larger than 9223372036854775807",
                          1);
        case SweepResult::kNothingCounted:
            return failed("No words counted in the texts and count files", 1);
        case SweepResult::kNothingHeldOut:
            // With a split, the tenth block starts after 9 x 40 = 360 lines, which is the figure
            // kLongerTexts gives.
            return failed(swept.split ? std::string("The texts are too short to hold a part out "
                                                    "(every tenth block of 40 lines): ") +
                                            noHeldOut
                                      : std::string("The held-out text has no words to type"),
                          1);
        case SweepResult::kPhrasesTooLarge:
            return failed("The phrases alone take more than the limit of " +
                              std::to_string(swept.limit) + "K",
                          1);
        case SweepResult::kCancelled:
            return failed("Stopped", 1);
    }
    return {};
}

CommandResult RunSweep(SweepInputs inputs, bool json, const std::string& csvPath,
                       FileSystem& files) {
    if (inputs.make.texts.empty() && inputs.make.countFiles.empty())
        return CommandFailed("Name at least one text or count file to count words in!", 2);
    // The CSV's place is tried before the sweep, which may take long.
    std::optional<ReplacingFile> csv;
    // Dereferences csv, so it may be called only once csv has been emplaced. Warnings gathered so
    // far go ahead of the error line.
    auto cannotWrite = [&](const std::string& warnings) {
        const std::string why = csv->why();
        CommandResult failed =
            CommandFailed("Cannot write " + csvPath + (why.empty() ? "" : ": " + why), 1);
        failed.error.insert(0, warnings);
        return failed;
    };
    if (!csvPath.empty()) {
        csv.emplace(csvPath, &files);
        // Returning here leaves nothing to tidy up, as the scratch folder is not made yet.
        if (!csv->ok()) return cannotWrite({});
    }
    const std::string scratch = files.MakeScratchFolder();
    if (scratch.empty())
        return CommandFailed("Cannot make a scratch folder in " + files.ScratchPlace(), 1);
    inputs.scratch = scratch;
    std::string warnings;
    // Wraps the caller's callback instead of replacing it: the old one is copied into `also`
    // before the assignment, then called if set. The lambda holds a reference to the local
    // `warnings`, so it must not be called after this function returns.
    inputs.make.warn = [&warnings, also = inputs.make.warn](std::string_view text) {
        warnings += "Warning: " + std::string(text) + "\n";
        if (also) also(text);
    };
    Swept swept;
    RecordStore store(&files);
    store.Initialize();
    const SweepResult result = Sweep(store, inputs, swept, {}, files);
    // Comes before the result is looked at, so that the failing and the successful return both
    // have it behind them. SweepError uses the folder's name only as text.
    files.RemoveFolder(scratch);
    if (result != SweepResult::kDone) {
        int exitCode = 1;
        const std::string error = SweepError(result, swept, scratch, exitCode);
        CommandResult failed = CommandFailed(error, exitCode);
        failed.error.insert(0, warnings);
        return failed;
    }
    if (csv) {
        csv->Append(SweepCsv(swept));
        // Commit is tried only if the append left the file ok. When either fails, the error is
        // returned in place of the report, even though the sweep itself finished.
        if (!csv->ok() || !csv->Commit()) return cannotWrite(warnings);
    }
    return CommandResult{json ? SweepJson(swept, inputs.count) : SweepText(swept, inputs), warnings,
                         0};
}

}  // namespace lexicard
