/*
 * Counts words in open-addressed hash tables, one to a part, each word turned into a 24-byte key
 * whose hash picks both the part and the slot where probing starts. Add, AddAll and AddFolded end
 * in Insert, which refuses a total that would grow too large, drops the rarer words when the table
 * is at capacity and grows a crowded part. Unknown and AddToPart work on one part and leave the
 * capacity to the caller. Insert reads the size of every part, so it must not run while threads
 * are inside AddToPart.
 */
#include "make/word_counts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dictionary/dictionary.h"
#include "dictionary/word_hash.h"
#include "engine/memory_advice.h"

namespace lexicard {
// Fixed-size copies, some overlapping, rather than one of a length known
// only at run time: this runs for every word of a text.
WordCounts::Key WordCounts::MakeKey(std::uint8_t first, const std::uint8_t* rest,
                                    std::size_t length, std::string& longs) {
    // Zeroed because Find compares, and HashKey mixes, whole 8-byte words: the bytes past a short
    // word must be the same each time.
    alignas(8) std::uint8_t bytes[32] = {};
    bytes[0] = static_cast<std::uint8_t>(length);
    bytes[1] = first;
    // `length` must be at least 1: the subtraction is unsigned, and 0 would wrap to a huge n.
    const std::size_t n = std::min(length, std::size_t{16}) - 1;  // of `rest` inline
    if (n >= 8) {
        std::memcpy(bytes + 2, rest, 8);
        // The last 8 bytes may overlap the first 8. For a word of 12, n is 11: rest[0..7] goes to
        // bytes 2 to 9, then rest[3..10] to bytes 5 to 12, and nothing past the word is read.
        std::memcpy(bytes + 2 + n - 8, rest + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(bytes + 2, rest, 4);
        std::memcpy(bytes + 2 + n - 4, rest + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) bytes[2 + i] = rest[i];
    }
    Key key;
    const char* text = nullptr;
    if (length <= kInline) {
        if (length > 16) std::memcpy(bytes + 2 + length - 1 - 8, rest + length - 1 - 8, 8);
        std::memcpy(key.w, bytes, 24);
    } else {
        // The first 15 bytes inline, the whole text apart.
        std::memcpy(key.w, bytes, 16);
        // An offset rather than a pointer, since `longs` may move as it grows; `text` is taken
        // after the appends for the same reason.
        key.w[2] = longs.size();
        longs += static_cast<char>(first);
        longs.append(reinterpret_cast<const char*>(rest), length - 1);
        text = longs.data() + key.w[2];
    }
    // A long word is hashed by its text, not by w[2]: the same word lies at one offset here and at
    // another in its part.
    key.hash = HashKey(key.w, text);
    return key;
}

WordCounts::WordCounts(std::size_t capacity, unsigned parts)
    : capacity_(std::max<std::size_t>(capacity, 2)) {
    for (int b = 0; b < 256; ++b) fold_[b] = FoldChar(static_cast<std::uint8_t>(b));
    parts_.resize(std::clamp(parts, 1u, 64u));
    // Part 0 a fifth less than an even share.
    const std::size_t first = parts_.size() == 1 ? 64 : 64 * 4 / (5 * parts_.size());
    // With 4 parts `first` is 12: part 0 gets 12 slices, parts 1 to 3 get 18, 17 and 17. With one
    // part `first` is 64, so the division by 64 - first is never reached.
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t part =
            i < first ? 0 : 1 + (i - first) * (parts_.size() - 1) / (64 - first);
        slices_[i] = static_cast<std::uint8_t>(part);
        ++sliced_[slices_[i]];
    }
    // Find reads a slot before anything else, so no part may be without a table. 1024 slots take
    // 768 words before the part grows.
    for (Part& part : parts_) part.Resize(1024);
}

// Probing ends only at a match or a free slot, so a table must never be filled completely; Full()
// keeps a quarter of it free.
WordCounts::Slot* WordCounts::Part::Find(const Key& key, const std::string& keyLongs) {
    const std::size_t length = key.length();
    for (std::size_t i = Home(key.hash);;) {
        Slot& s = table[i];
        if (s.count == 0) return &s;
        if (s.w[0] == key.w[0] && s.w[1] == key.w[1]) {
            // The length is the low byte of w[0], so both words are equally long here. For long
            // ones w[2] is an offset into two different strings, and the texts themselves decide.
            if (length <= kInline) {
                if (s.w[2] == key.w[2]) return &s;
            } else if (std::memcmp(longs.data() + s.w[2], keyLongs.data() + key.w[2], length) ==
                       0) {
                return &s;
            }
        }
        if (++i == cells) i = 0;
    }
}

void WordCounts::Part::Put(Slot* into, const Key& key, const std::string& keyLongs,
                           std::uint64_t count) {
    std::memcpy(into->w, key.w, sizeof key.w);
    if (key.length() > kInline) {
        // The key's offset belongs to the caller's `keyLongs`; the text is copied into the part's
        // own string and the slot given its place there.
        into->w[2] = longs.size();
        longs.append(keyLongs, static_cast<std::size_t>(key.w[2]), key.length());
    }
    into->count = count;
    ++used;
}

// Slots zeroed by the system where it can: a table of many megabytes is
// not written twice.
void WordCounts::Part::Resize(std::size_t size) {
    constexpr std::size_t kLine = 64;
    void* fresh = std::calloc(size * sizeof(Slot) + kLine, 1);
    // Thrown before any member changes, so the part keeps its old table.
    if (fresh == nullptr) throw std::bad_alloc();
    auto* first = reinterpret_cast<Slot*>((reinterpret_cast<std::uintptr_t>(fresh) + kLine - 1) &
                                          ~std::uintptr_t{kLine - 1});
    AdviseLargeTable(first, size * sizeof(Slot));
    Slot* old = table;
    const std::size_t oldCells = cells;
    void* oldMemory = memory;
    // Place works on these members, so they must be set before the old slots are moved over. The
    // offsets into `longs` stay good.
    table = first;
    cells = size;
    memory = fresh;
    for (std::size_t i = 0; i < oldCells; ++i) {
        const Slot& s = old[i];
        if (s.count != 0) Place(s);
    }
    std::free(oldMemory);
}

// The words are distinct, so the first free slot will do without comparing. The hash is worked out
// again because a slot does not store it.
void WordCounts::Part::Place(const Slot& s) {
    const auto length = static_cast<std::uint8_t>(s.w[0]);
    Slot* to = &table[Home(HashKey(s.w, length > kInline ? longs.data() + s.w[2] : nullptr))];
    while (to->count != 0) to = to + 1 == table + cells ? table : to + 1;
    *to = s;
}

void WordCounts::Fold(std::string_view word, std::string& into) {
    if (word.empty()) return;
    into += static_cast<char>(FoldChar(static_cast<std::uint8_t>(word[0])));
    into.append(word.substr(1));
}

std::size_t WordCounts::AddFolded(std::string_view folded, const std::uint32_t* ends,
                                  const std::uint64_t* counts, std::size_t n) {
    // The slot of a word some way ahead is fetched while this one is counted.
    constexpr std::size_t kAhead = 16;
    // A ring of keys for the words ahead. `longs` is not cleared during the call, as these keys
    // hold offsets into it.
    Key keys[kAhead];
    std::string longs;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    auto begin = [&](std::size_t k) -> std::uint32_t { return k == 0 ? 0 : ends[k - 1]; };
    auto usable = [&](std::size_t k) {
        const std::size_t length = ends[k] - begin(k);
        return length > 0 && length <= 99;
    };
    auto fetch = [&](std::size_t k) {
        if (!usable(k)) return;
        keys[k % kAhead] = FoldedKey(bytes + begin(k), ends[k] - begin(k), longs);
        const Key& key = keys[k % kAhead];
        parts_[PartOf(key)].Fetch(key);
    };
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) fetch(k);
    for (std::size_t k = 0; k < n; ++k) {
        // Copied, not referenced: the fetch of word k + 16 writes to this same place in the ring.
        const Key key = keys[k % kAhead];
        if (k + kAhead < n) fetch(k + kAhead);
        // A count of 0 must not reach Insert: it would be put in a slot that still reads as free.
        if (!usable(k) || counts[k] == 0) continue;
        if (!Insert(key, longs, counts[k])) return k;
    }
    return n;
}

bool WordCounts::Add(std::string_view word, std::uint64_t count) {
    return AddAll(&word, &count, 1) == 1;
}

std::size_t WordCounts::AddAll(const std::string_view* words, const std::uint64_t* counts,
                               std::size_t n) {
    constexpr std::size_t kBatch = 16;
    Key keys[kBatch];
    std::string longs;
    for (std::size_t from = 0; from < n; from += kBatch) {
        const std::size_t batch = std::min(kBatch, n - from);
        // Only the keys of one batch point into `longs`, so its text can go with them.
        longs.clear();
        // The slots of the whole batch are fetched at once, then filled.
        for (std::size_t k = 0; k < batch; ++k) {
            const std::string_view word = words[from + k];
            if (word.empty() || word.size() > 99) continue;
            const auto* typed = reinterpret_cast<const std::uint8_t*>(word.data());
            keys[k] = MakeKey(fold_[typed[0]], typed + 1, word.size(), longs);
            parts_[PartOf(keys[k])].Fetch(keys[k]);
        }
        for (std::size_t k = 0; k < batch; ++k) {
            const std::string_view word = words[from + k];
            if (word.empty() || word.size() > 99 || counts[from + k] == 0) continue;
            if (!Insert(keys[k], longs, counts[from + k])) return from + k;
        }
    }
    return n;
}

bool WordCounts::Insert(const Key& key, const std::string& longs, std::uint64_t count) {
    Part* part = &parts_[PartOf(key)];
    Slot* s = part->Find(key, longs);
    if (s->count != 0) {
        // Subtracting avoids a sum that wraps: 5 held and 2^64 - 3 added would come to 2 and seem
        // to fit.
        if (count > kLargestCount - s->count) return false;
        s->count += count;
        return true;
    }
    // Refused before the drop below, so that a word not taken costs no other its place.
    if (count > kLargestCount) return false;
    if (size() == capacity_) {
        DropRarest();
        s = part->Find(key, longs);
    }
    // Checked even after a drop, which may have taken few words from this part or none.
    if (part->Full()) {
        part->Resize(part->cells * 2);
        s = part->Find(key, longs);
    }
    part->Put(s, key, longs, count);
    return true;
}

std::size_t WordCounts::Unknown(unsigned which, const Key* keys, std::size_t n,
                                const std::string& longs, std::uint32_t* found) const {
    const Part& part = parts_[which];
    constexpr std::size_t kAhead = 16;
    std::size_t unknown = 0;
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) part.Fetch(keys[k]);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) part.Fetch(keys[k + kAhead]);
        const Slot* s = part.Find(keys[k], longs);
        // One more than the slot's index, as slot 0 is a real place and 0 has to mean absent.
        found[k] = s->count == 0 ? 0 : static_cast<std::uint32_t>(s - part.table) + 1;
        if (found[k] == 0) ++unknown;
    }
    return unknown;
}

bool WordCounts::AddToPart(unsigned which, const Key* keys, std::size_t n, const std::string& longs,
                           const std::uint32_t* found) {
    Part& part = parts_[which];
    constexpr std::size_t kAhead = 16;
    bool fits = true;
    auto count = [&](Slot& s) {
        if (s.count == kLargestCount) {
            fits = false;
        } else {
            ++s.count;
        }
    };
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) part.Fetch(keys[k]);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) part.Fetch(keys[k + kAhead]);
        if (found != nullptr && found[k] != 0) {
            count(part.table[found[k] - 1]);
            continue;
        }
        // A word new to the part may have been put there earlier in this same call, so it is
        // looked up before it is put.
        Slot* s = part.Find(keys[k], longs);
        if (s->count != 0) {
            count(*s);
            continue;
        }
        if (part.Full()) {
            part.Resize(part.cells * 2);
            s = part.Find(keys[k], longs);
        }
        part.Put(s, keys[k], longs, 1);
    }
    return fits;
}

void WordCounts::Reserve(std::size_t words) {
    words = std::min(words, capacity_);
    for (std::size_t m = 0; m < parts_.size(); ++m) {
        Part& part = parts_[m];
        // A part's share, with some over for an uneven one: far more than
        // the hash's spread over parts, and a part that takes more still
        // grows.
        const std::size_t share =
            parts_.size() == 1 ? words
                               : words / 64 * sliced_[m] + words / (64 * parts_.size()) + 256;
        // Rounded so that `share` words fit without growing: 6000 words give 8001 cells, and 6000
        // * 8 is within 8001 * 6.
        const std::size_t cells = share * 8 / kFullerThan + 1;
        if (cells > part.cells) part.Resize(cells);
    }
}

void WordCounts::Part::KeepAbove(std::uint64_t threshold) {
    std::string kept;
    std::vector<Slot> keep;
    keep.reserve(used / 2 + 1);
    for (std::size_t i = 0; i < cells; ++i) {
        Slot s = table[i];
        if (s.count <= threshold) continue;
        const auto length = static_cast<std::uint8_t>(s.w[0]);
        if (length > kInline) {
            // Only the texts of kept words are copied, so the dropped ones free their room in
            // `longs`.
            const std::size_t at = kept.size();
            kept.append(longs, static_cast<std::size_t>(s.w[2]), length);
            s.w[2] = at;
        }
        keep.push_back(s);
    }
    // Swapped before Place, which hashes long words through the new offsets.
    longs.swap(kept);
    std::memset(static_cast<void*>(table), 0, cells * sizeof(Slot));
    for (const Slot& s : keep) Place(s);
    used = keep.size();
}

// The words at or below the median count go; the largest count dropped is
// what any word may have lost by it.
void WordCounts::DropRarest() {
    std::vector<std::uint64_t> counts;
    counts.reserve(size());
    ForEach([&](std::string_view, std::uint64_t count) { counts.push_back(count); });
    auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    // Counts of 1, 1, 2 and 5 give a threshold of 2, and only the 5 stays. At least half the words
    // go; when all counts are equal, all of them do.
    const std::uint64_t threshold = *middle;
    for (Part& part : parts_) part.KeepAbove(threshold);
    // Added up, not replaced: a word may be dropped, come back and be dropped again, losing up to
    // the threshold each time.
    bound_ += threshold;
    ++purges_;
}

std::vector<WordCounts::Counted> WordCounts::All() const {
    std::vector<Counted> all;
    all.reserve(size());
    ForEach([&](std::string_view text, std::uint64_t count) {
        all.push_back(Counted{text, count});
    });
    return all;
}

}  // namespace lexicard
