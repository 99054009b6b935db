#include "make/sweep.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "dictionary/inspect.h"
#include "dictionary/native_dictionary.h"
#include "dictionary/offer_table.h"
#include "engine/record_store.h"
#include "engine/work_crew.h"
#include "text/list_files.h"
#include "text/text_file.h"
#include "text/text_scanner.h"

namespace lexicard {
namespace {

constexpr char kSweepDb[] = "sweepdb";
constexpr int kHeldOutLines = 40;  // a block of lines
constexpr int kHeldOutEvery = 10;  // of blocks, the last held out

// A scratch file written from its start, in few large writes.
class ScratchFile {
  public:
    ScratchFile(FileSystem& files, const std::string& path) : file_(files.CreateOrReplace(path)) {}

    bool opened() const { return file_ != nullptr; }
    void Append(std::string_view bytes) {
        pending_.append(bytes);
        if (pending_.size() >= (std::size_t{1} << 16)) Flush();
    }
    // Writes what is pending; false once any write has failed.
    bool Flush() {
        if (!failed_ && !pending_.empty()) {
            failed_ = !file_->WriteAt(written_, pending_.data(), pending_.size());
            written_ += pending_.size();
        }
        pending_.clear();
        return !failed_;
    }

  private:
    std::unique_ptr<File> file_;
    std::string pending_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

// A fresh dictionary in a memory database of its own, gone with it.
class ScratchDictionary {
  public:
    explicit ScratchDictionary(RecordStore& store) : dictionary(store), store_(store) {
        store_.DeleteDatabase(DeviceMemory, kSweepDb);
        std::uint16_t count = 0;
        ok_ = store_.CreateDatabase(DeviceMemory, 0, 0, kSweepDb, &kWorkingDatabaseParams) ==
                  StoreOk &&
              store_.OpenDatabase(DeviceMemory, kSweepDb, count, db_) == StoreOk;
        if (ok_) ok_ = dictionary.AttachTo(db_);
    }
    ~ScratchDictionary() {
        if (db_ != 0) store_.CloseDatabase(db_);
        store_.DeleteDatabase(DeviceMemory, kSweepDb);
    }
    ScratchDictionary(const ScratchDictionary&) = delete;
    ScratchDictionary& operator=(const ScratchDictionary&) = delete;

    bool ok() const { return ok_; }
    DictionaryImage Image() const { return ImageOfDatabase(store_, db_); }

    Dictionary dictionary;

  private:
    RecordStore& store_;
    std::uint16_t db_ = 0;
    bool ok_ = false;
};

SweepSide Measure(DictionaryImage image, std::uint32_t bytes, const TextWordTally& heldOut,
                  std::size_t count, bool keepRecords) {
    SweepSide side;
    side.bytes = bytes;
    side.words = Summarize(image).words;
    side.savings = heldOut.Type(OfferTable(image, count));
    if (keepRecords) side.records = std::move(image.records);
    return side;
}

SweepSide Measure(const ScratchDictionary& scratch, const TextWordTally& heldOut, std::size_t count,
                  bool keepRecords) {
    return Measure(scratch.Image(), scratch.dictionary.TotalSize(), heldOut, count, keepRecords);
}

// Every tenth block of 40 lines of each text to `heldOut`, the rest of it to
// a training part of its own; false with `failed` naming the file (and
// `why`, for a text), or with `text` the text that could not be read. Texts
// whose encoding is told are written in UTF-8, the parts of a folder or an
// archive told apart having no encoding in common else.
bool SplitTexts(const std::vector<std::string>& texts, const TextOptions& options,
                const std::string& scratch, std::vector<std::string>& training,
                std::string& heldOut, std::string& failed, std::optional<TextSource>& text,
                FileSystem& files) {
    const bool toUtf8 = options.encoding == TextEncoding::Auto;
    std::string converted;
    heldOut = scratch + "/held-out.txt";
    ScratchFile held(files, heldOut);
    if (!held.opened()) {
        failed = heldOut;
        return false;
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    bool heldEnded = true;  // the held-out part ends with a line break
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text.emplace(std::vector<std::string>{texts[i]}, options);
        training.push_back(scratch + "/training-" + std::to_string(i + 1) + ".txt");
        ScratchFile train(files, training.back());
        if (!train.opened()) {
            failed = training.back();
            return false;
        }
        std::uint64_t line = 0;
        std::size_t got;
        while ((got = text->Read(buffer.data(), buffer.size())) > 0) {
            const bool asUtf8 = toUtf8 && text->encoding() == TextEncoding::Windows1252;
            for (std::size_t at = 0; at < got;) {
                const bool out = (line / kHeldOutLines) % kHeldOutEvery == kHeldOutEvery - 1;
                const void* lf = std::memchr(buffer.data() + at, '\n', got - at);
                const std::size_t end =
                    lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) -
                                                  buffer.data()) +
                             1
                       : got;
                const std::string_view piece(reinterpret_cast<const char*>(buffer.data()) + at,
                                             end - at);
                std::string_view written = piece;
                if (asUtf8) {
                    converted.clear();
                    AppendAsUtf8(converted, piece);
                    written = converted;
                }
                (out ? held : train).Append(written);
                if (out) heldEnded = lf != nullptr;
                if (lf) ++line;
                at = end;
            }
        }
        if (text->result() != TextReadResult::kRead) return false;
        if (!train.Flush()) {
            failed = training.back();
            return false;
        }
        // Parts of two texts never join into one word.
        if (!heldEnded) held.Append("\n");
        heldEnded = true;
    }
    text.reset();
    if (!held.Flush()) {
        failed = heldOut;
        return false;
    }
    return true;
}

// A text that stopped a read, as the sweep reports it.
SweepResult TextFailed(const TextSource& text, Swept& swept) {
    swept.file = text.fault().file;
    swept.why = text.fault().why;
    switch (text.result()) {
        case TextReadResult::kCannotOpen:
            return SweepResult::kCannotOpen;
        case TextReadResult::kCancelled:
            return SweepResult::kCancelled;
        case TextReadResult::kRead:
        case TextReadResult::kReadError:
            break;
    }
    return SweepResult::kCannotRead;
}

// Runs point(k, store) for each of `n` points at once on the crew's
// members, each with a memory store of its own (the caller's member the
// caller's); point 0 on the caller, first. False when `stopped` was seen.
template <typename Point>
bool ForEachPoint(WorkCrew& crew, RecordStore& store, FileSystem& files, std::size_t n,
                  const std::function<bool()>& stop, const Point& point) {
    std::vector<std::unique_ptr<RecordStore>> stores;
    for (unsigned m = 1; m < crew.members(); ++m) {
        stores.push_back(std::make_unique<RecordStore>(&files));
        stores.back()->Initialize();
    }
    std::atomic<std::size_t> next{1};
    std::atomic<bool> stopped{false};
    crew.Run([&](unsigned member) {
        RecordStore& mine = member == 0 ? store : *stores[member - 1];
        // After point 0 the largest limits first, as they take longest: the
        // smaller ones fill in after them, and no thread is left alone with
        // a large one at the end.
        for (std::size_t t = member == 0 ? 0 : next++; t < n && !stopped; t = next++) {
            const std::size_t k = t == 0 ? 0 : n - t;
            // Only the caller is asked, as it alone may be.
            if (member == 0 && stop()) {
                stopped = true;
                break;
            }
            point(k, mine, member);
        }
    });
    for (auto& s : stores) s->Shutdown();
    return !stopped;
}

// What a point came to, when it could not be made.
struct PointFault {
    SweepResult result = SweepResult::kDone;
    std::string file;
};

SweepResult FromMake(MakeResult r) {
    switch (r) {
        case MakeResult::kMade:
            return SweepResult::kDone;
        case MakeResult::kCannotOpen:
            return SweepResult::kCannotOpen;
        case MakeResult::kCannotRead:
            return SweepResult::kCannotRead;
        case MakeResult::kCountTooLarge:
            return SweepResult::kCountTooLarge;
        case MakeResult::kNothingCounted:
            return SweepResult::kNothingCounted;
        case MakeResult::kPhrasesTooLarge:
            break;
    }
    return SweepResult::kPhrasesTooLarge;
}

}  // namespace

bool ParseSweepLimits(std::string_view text, std::vector<std::uint32_t>& limits,
                      std::string& error) {
    limits.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = text.substr(at, comma - at);
        std::uint32_t k = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), k);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size()) {
            error = "\"" + std::string(item) + "\" is not a size limit in K";
            return false;
        }
        if (k < 10 || k > 999) {
            error = "A size limit of " + std::string(item) + "K is not between 10K and 999K";
            return false;
        }
        if (!limits.empty() && k <= limits.back()) {
            error = "The size limits must go up: " + std::to_string(k) + "K comes after " +
                    std::to_string(limits.back()) + "K";
            return false;
        }
        limits.push_back(k);
        at = comma + 1;
    }
    return true;
}

SweepResult Sweep(RecordStore& store, const SweepInputs& in, Swept& swept,
                  const std::function<bool()>& cancelled, FileSystem& files) {
    swept = Swept{};
    auto progress = [&in](const char* what, std::uint64_t done, std::uint64_t total) {
        if (in.make.progress) in.make.progress(what, done, total);
    };
    auto stop = [&] { return cancelled && cancelled(); };

    std::vector<std::string> read = in.make.texts;
    read.push_back(in.heldOut);
    if (StandardInputNamedTwice(read)) {
        swept.file = kStandardInputShown;
        swept.why = kStandardInputTwice;
        return SweepResult::kCannotOpen;
    }
    // The part typed, and the parts counted. What is said of the user's
    // files is said once, when each is first read.
    MakeInputs make = in.make;
    make.files = &files;
    make.readAs = [&swept, &in](std::string_view file, TextEncoding used) {
        swept.read.Add(file, used);
        if (in.make.readAs) in.make.readAs(file, used);
    };
    // The parts the texts are split into, and the classic jobs' word list.
    const TextEncoding parts =
        in.make.encoding == TextEncoding::Auto ? TextEncoding::Utf8 : in.make.encoding;
    std::string heldOut = in.heldOut;
    if (heldOut.empty()) {
        if (make.texts.empty()) return SweepResult::kNoHeldOut;
        std::vector<std::string> training;
        std::optional<TextSource> failed;
        TextOptions splitting{in.make.encoding, {}, in.make.reading};
        splitting.progress = [&progress](std::uint64_t done, std::uint64_t total) {
            progress("Holding a part of the texts out", done, total);
        };
        splitting.warn = in.make.warn;
        splitting.files = &files;
        splitting.readAs = make.readAs;
        splitting.once = std::make_shared<FilesOnce>();
        splitting.refuseNotText = true;
        if (!SplitTexts(in.make.texts, splitting, in.scratch, training, heldOut, swept.file, failed,
                        files)) {
            return failed && failed->result() != TextReadResult::kRead ? TextFailed(*failed, swept)
                                                                       : SweepResult::kCannotWrite;
        }
        make.texts = training;
        make.textsAreParts = true;
        swept.split = true;
    }
    TextWordTally tally;
    TextOptions reading{swept.split ? parts : in.make.encoding, {}, in.make.reading};
    reading.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        progress("Reading the held-out text", done, total);
    };
    reading.files = &files;
    reading.refuseNotText = true;
    if (!swept.split) {
        reading.warn = in.make.warn;
        reading.readAs = make.readAs;
    }
    if (TextSource text({heldOut}, reading);
        tally.Read(text, cancelled, in.make.threads) != TextReadResult::kRead)
        return TextFailed(text, swept);
    if (tally.distinct() == 0) return SweepResult::kNothingHeldOut;

    MadeDictionary made;
    if (MakeResult r = CountWords(make, made); r != MakeResult::kMade) {
        swept.file = made.file;
        swept.why = made.why;
        swept.line = made.line;
        return FromMake(r);
    }
    // The dictionaries of the limits are made at once, a thread each; the
    // caller alone says how far they have come.
    const std::size_t n = in.limits.size();
    std::vector<SweepPoint> points(n);
    std::vector<PointFault> faults(n);
    std::atomic<std::size_t> pointsDone{0};
    WorkCrew crew(ThreadsFor(in.make.threads));
    std::vector<std::unique_ptr<MadeDictionary>> choosers(crew.members());
    MakeInputs choosing = make;
    choosing.progress = nullptr;
    const bool ran = ForEachPoint(
        crew, store, files, n, stop, [&](std::size_t i, RecordStore& mine, unsigned member) {
            if (member == 0) progress("Making a dictionary at each limit", pointsDone.load(), n);
            const std::uint32_t k = in.limits[i];
            ScratchDictionary scratch(mine);
            if (!scratch.ok()) {
                faults[i].result = SweepResult::kCannotWrite;
                ++pointsDone;
                return;
            }
            TextOptions phrases{ListEncoding(in.make.encoding), {}};
            phrases.files = &files;
            if (i == 0) {  // on the caller
                phrases.warn = in.make.warn;
                phrases.readAs = make.readAs;
            }
            if (!in.phraseList.empty() &&
                !ReadPhraseList(scratch.dictionary, in.phraseList, phrases)) {
                faults[i] = {SweepResult::kCannotOpen, in.phraseList};
                ++pointsDone;
                return;
            }
            auto& chooser = choosers[member];
            if (!chooser) {
                chooser = std::make_unique<MadeDictionary>();
                chooser->words = made.words;
            }
            if (MakeResult r = ChooseAndFill(scratch.dictionary, choosing, k * 1024u, *chooser);
                r != MakeResult::kMade) {
                faults[i].result = FromMake(r);
                ++pointsDone;
                return;
            }
            points[i].limit = k;
            points[i].made = Measure(scratch, tally, in.count, in.keepRecords);
            ++pointsDone;
        });
    // As one at a time would have stopped: at the first limit that failed.
    for (std::size_t i = 0; i < n; ++i) {
        if (faults[i].result == SweepResult::kDone && points[i].limit != 0) {
            swept.points.push_back(std::move(points[i]));
            continue;
        }
        if (faults[i].result == SweepResult::kPhrasesTooLarge) swept.limit = in.limits[i];
        if (!faults[i].file.empty()) swept.file = faults[i].file;
        if (faults[i].result != SweepResult::kDone) return faults[i].result;
        break;  // not reached: stopped
    }
    if (!ran) return SweepResult::kCancelled;
    choosers.clear();
    made = MadeDictionary{};
    swept.heldOutWords = swept.points.empty() ? 0 : swept.points[0].made.savings.words;

    if (!in.classic || make.texts.empty()) return SweepResult::kDone;
    // The classic jobs as separate runs would do them: scan into a word list,
    // then at each limit a build from it, its pruning draws from the start.
    const std::string scanned = in.scratch + "/scanned.txt";
    {
        ScratchDictionary scan(store);
        if (!scan.ok()) return SweepResult::kCannotWrite;
        TextOptions options{swept.split ? parts : in.make.encoding, {}};
        options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
            progress("Scanning the texts", done, total);
        };
        options.files = &files;
        TextSource texts(make.texts, options);
        ScanText(scan.dictionary, texts, in.make.minLength, in.make.maxLength, nullptr,
                 in.make.threads);
        if (texts.result() != TextReadResult::kRead) return TextFailed(texts, swept);
        if (!WriteWordList(scan.dictionary, scanned, parts, files)) {
            swept.file = scanned;
            return SweepResult::kCannotWrite;
        }
    }
    // The list is read once and pruned down through the limits, the largest
    // first: pruning to a limit passes where pruning to each larger one
    // stopped, so each stop is what a separate build would make. Then the
    // dictionaries are typed at once.
    const std::size_t kept = swept.points.size();
    std::vector<std::pair<DictionaryImage, std::uint32_t>> built(kept);
    {
        progress("Building at each limit", 0, 2 * kept);
        ScratchDictionary build(store);
        if (!build.ok()) return SweepResult::kCannotWrite;
        TextOptions list{parts, {}};
        list.files = &files;
        // A list that breaks off would build a smaller dictionary than asked.
        if (!ReadWordList(build.dictionary, scanned, list)) {
            swept.file = scanned;
            return SweepResult::kCannotRead;
        }
        if (!in.phraseList.empty()) {
            list.encoding = ListEncoding(in.make.encoding);
            ReadPhraseList(build.dictionary, in.phraseList, list);
        }
        std::vector<std::uint32_t> limits;
        for (std::size_t i = kept; i-- > 0;) limits.push_back(swept.points[i].limit * 1024u);
        const bool pruned = PruneThrough(build.dictionary, limits, [&](std::size_t k) {
            built[kept - 1 - k] = {build.Image(), build.dictionary.TotalSize()};
            progress("Building at each limit", k + 1, 2 * kept);
            return !stop();
        });
        if (!pruned) return SweepResult::kCancelled;
    }
    pointsDone = 0;
    const bool typed = ForEachPoint(
        crew, store, files, kept, stop, [&](std::size_t i, RecordStore&, unsigned member) {
            if (member == 0) progress("Building at each limit", kept + pointsDone.load(), 2 * kept);
            swept.points[i].classic = Measure(std::move(built[i].first), built[i].second, tally,
                                              in.count, in.keepRecords);
            ++pointsDone;
        });
    return typed ? SweepResult::kDone : SweepResult::kCancelled;
}

}  // namespace lexicard
