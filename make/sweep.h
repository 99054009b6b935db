// Savings against size: the dictionary `make` makes, and the one the classic
// scan and build make, at a row of size limits, each typed on text held out
// of the counting. The words are counted once and the held-out text read
// once; each point is what separate runs at its limit would give.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"
#include "make/keystroke_savings.h"
#include "make/make_dictionary.h"

namespace lexicard {

class RecordStore;

inline constexpr char kDefaultSweepLimits[] = "10,20,30,50,75,100,150,200,300,500,750,999";

// "10,20,..." as limits in K: each 10 to 999, each larger than the one
// before; false with a line for the user in `error`.
bool ParseSweepLimits(std::string_view text, std::vector<std::uint32_t>& limits,
                      std::string& error);

struct SweepInputs {
    MakeInputs make;                    // texts, count files, lengths, encoding
    std::string phraseList;             // none when empty
    std::string heldOut;                // empty: every tenth block of 40 lines of the texts
    std::size_t count = 5;              // offers the handheld shows, for the typing
    std::vector<std::uint32_t> limits;  // in K, as ParseSweepLimits gives them
    std::string scratch;                // a folder for the texts' parts and the classic word list
    bool classic = true;                // the classic jobs too, when there are texts
    bool keepRecords = false;           // each dictionary's records in its point, to check
};

struct SweepSide {
    std::uint32_t bytes = 0;  // the dictionary's total size
    std::uint64_t words = 0;
    KeystrokeSavings savings;
    std::vector<std::vector<std::uint8_t>> records;  // native order, when kept
};

struct SweepPoint {
    std::uint32_t limit = 0;  // K
    SweepSide made;
    std::optional<SweepSide> classic;  // none when only count files were given
};

enum class SweepResult {
    kDone,
    kNoHeldOut,      // no text to hold a part of out, and no held-out text
    kCannotWrite,    // the scratch folder
    kCannotOpen,     // `file`
    kCannotRead,     // `file`
    kCountTooLarge,  // `file`, `line`
    kNothingCounted,
    kNothingHeldOut,   // the held-out text has no words
    kPhrasesTooLarge,  // at `limit`
    kCancelled,
};

struct Swept {
    std::vector<SweepPoint> points;
    EncodingsRead read;  // of the user's files, as each was read
    bool split = false;  // the held-out text was cut from the texts
    std::uint64_t heldOutWords = 0;
    std::string file;
    std::string why;  // `file` cannot be opened or read
    std::uint64_t line = 0;
    std::uint32_t limit = 0;
};

// Makes its dictionaries, one at a time, in a memory database of `store`.
// `progress` is told (what, done, total) of each step; returning true from
// `cancelled` stops it. The scratch files are written through `files`.
SweepResult Sweep(RecordStore& store, const SweepInputs& inputs, Swept& swept,
                  const std::function<bool()>& cancelled = {},
                  FileSystem& files = *FileSystem::Default());

}  // namespace lexicard
