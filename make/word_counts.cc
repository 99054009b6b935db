#include "make/word_counts.h"

#include <algorithm>
#include <cstring>

#include "dictionary/dictionary.h"
#include "dictionary/word_hash.h"
#include "engine/memory_advice.h"

namespace lexicard {

// Never 0.
std::uint64_t WordCounts::Hash(const std::uint8_t* folded, std::size_t n) {
    return HashWord(folded[0], folded + 1, n - 1) | 1;
}

std::uint64_t WordCounts::Hash(std::uint8_t first, const std::uint8_t* rest, std::size_t n) {
    return HashWord(first, rest, n - 1) | 1;
}

WordCounts::WordCounts(std::size_t capacity, unsigned parts)
    : capacity_(std::max<std::size_t>(capacity, 2)), parts_(std::max(parts, 1u)) {
    for (int b = 0; b < 256; ++b) fold_[b] = FoldChar(static_cast<std::uint8_t>(b));
    for (Part& part : parts_) {
        part.records.assign(1, '\0');
        part.cells.resize(1024);
    }
}

// A slot keeps the hash's high half; its low half is worked out again from
// the text when the table grows.
std::uint64_t WordCounts::Part::Home(const Slot& slot) const {
    const auto* text = reinterpret_cast<const std::uint8_t*>(records.data()) + slot.offset + 8;
    return Hash(text + 1, text[0]);
}

void WordCounts::Part::Place(const Slot& slot) {
    const std::size_t mask = cells.size() - 1;
    auto i = static_cast<std::size_t>(Home(slot) & mask);
    while (cells[i].offset != 0) i = (i + 1) & mask;
    cells[i] = slot;
}

WordCounts::Slot* WordCounts::Part::Find(const std::uint8_t* folded, std::size_t length,
                                         std::uint64_t hash) {
    const std::size_t mask = cells.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data()) + 8;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = cells[i];
        if (s.offset == 0) return &s;
        if (s.tag == tag && bytes[s.offset] == length &&
            SameBytes(bytes + s.offset + 1, folded, length)) {
            return &s;
        }
    }
}

void WordCounts::Part::FetchRecord(std::uint64_t hash) const {
    const std::size_t mask = cells.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // The first few cells only: further on the word is rarely found.
    for (std::size_t i = hash & mask, k = 0; k < 4; i = (i + 1) & mask, ++k) {
        const Slot& s = cells[i];
        if (s.offset == 0) return;
        if (s.tag == tag) {
            __builtin_prefetch(records.data() + s.offset);
            return;
        }
    }
}

void WordCounts::Part::Append(Slot* slot, const std::uint8_t* folded, std::size_t length,
                              std::uint64_t hash, std::uint64_t count) {
    *slot =
        Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(records.size())};
    char head[9];
    std::memcpy(head, &count, 8);
    head[8] = static_cast<char>(length);
    records.append(head, sizeof head);
    records.append(reinterpret_cast<const char*>(folded), length);
    ++used;
}

void WordCounts::Part::Grow() {
    Rehash(cells.size() * 2);
}

void WordCounts::Part::Rehash(std::size_t size) {
    std::vector<Slot> old;
    old.reserve(size);
    AdviseLargeTable(old.data(), size * sizeof(Slot));
    old.resize(size);
    old.swap(cells);
    for (const Slot& s : old)
        if (s.offset != 0) Place(s);
}

void WordCounts::Fold(std::string_view word, std::string& into) {
    if (word.empty()) return;
    into += static_cast<char>(FoldChar(static_cast<std::uint8_t>(word[0])));
    into.append(word.substr(1));
}

std::size_t WordCounts::AddFolded(std::string_view folded, const std::uint32_t* ends,
                                  const std::uint64_t* counts, std::size_t n) {
    // The slot of a word some way ahead is fetched while this one is counted.
    constexpr std::size_t kAhead = 32;
    std::uint64_t hashes[kAhead];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    auto begin = [&](std::size_t k) -> std::uint32_t { return k == 0 ? 0 : ends[k - 1]; };
    auto fetch = [&](std::size_t k) {
        const std::size_t length = ends[k] - begin(k);
        const std::uint64_t hash = length == 0 ? 0 : Hash(bytes + begin(k), length);
        hashes[k % kAhead] = hash;
        parts_[PartOf(hash)].FetchSlot(hash);
    };
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) fetch(k);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t hash = hashes[k % kAhead];
        if (k + kAhead < n) fetch(k + kAhead);
        const std::size_t length = ends[k] - begin(k);
        if (length == 0 || length > 99 || counts[k] == 0) continue;
        if (!Insert(bytes + begin(k), length, hash, counts[k])) return k;
    }
    return n;
}

bool WordCounts::Add(std::string_view word, std::uint64_t count) {
    return AddAll(&word, &count, 1) == 1;
}

std::size_t WordCounts::AddAll(const std::string_view* words, const std::uint64_t* counts,
                               std::size_t n) {
    constexpr std::size_t kBatch = 16;
    std::uint8_t folded[kBatch][100];
    std::uint64_t hashes[kBatch];
    for (std::size_t from = 0; from < n; from += kBatch) {
        const std::size_t batch = std::min(kBatch, n - from);
        // The cells of the whole batch are fetched at once, then filled.
        for (std::size_t k = 0; k < batch; ++k) {
            const std::string_view word = words[from + k];
            if (word.empty() || word.size() > 99) continue;
            std::memcpy(folded[k], word.data(), word.size());
            folded[k][0] = fold_[folded[k][0]];
            hashes[k] = Hash(folded[k], word.size());
            parts_[PartOf(hashes[k])].FetchSlot(hashes[k]);
        }
        for (std::size_t k = 0; k < batch; ++k) {
            const std::string_view word = words[from + k];
            if (word.empty() || word.size() > 99 || counts[from + k] == 0) continue;
            if (!Insert(folded[k], word.size(), hashes[k], counts[from + k])) return from + k;
        }
    }
    return n;
}

bool WordCounts::Insert(const std::uint8_t* folded, std::size_t length, std::uint64_t hash,
                        std::uint64_t count) {
    Part* part = &parts_[PartOf(hash)];
    Slot* s = part->Find(folded, length, hash);
    if (s->offset != 0) {
        const std::uint64_t was = part->CountAt(s->offset);
        if (count > kLargestCount - was) return false;
        part->SetCountAt(s->offset, was + count);
        return true;
    }
    if (count > kLargestCount) return false;
    if (size() == capacity_) {
        DropRarest();
        s = part->Find(folded, length, hash);
    }
    if ((part->used + 1) * 2 > part->cells.size()) {
        part->Grow();
        s = part->Find(folded, length, hash);
    }
    part->Append(s, folded, length, hash, count);
    return true;
}

std::size_t WordCounts::Unknown(unsigned which, const char* folded, const std::uint32_t* ends,
                                const std::uint64_t* hashes, std::size_t n,
                                std::uint32_t* found) const {
    const Part& part = parts_[which];
    constexpr std::size_t kAhead = 16;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded);
    std::size_t unknown = 0;
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) part.FetchSlot(hashes[k]);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) part.FetchSlot(hashes[k + kAhead]);
        const std::uint32_t begin = k == 0 ? 0 : ends[k - 1];
        found[k] = part.Find(bytes + begin, ends[k] - begin, hashes[k])->offset;
        if (found[k] == 0) ++unknown;
    }
    return unknown;
}

bool WordCounts::AddToPart(unsigned which, const char* folded, const std::uint32_t* ends,
                           const std::uint64_t* hashes, std::size_t n, const std::uint32_t* found) {
    Part& part = parts_[which];
    // Two steps ahead: the slot of a word far ahead, then the record of a
    // nearer one whose slot has come in by now.
    constexpr std::size_t kSlotAhead = 32;
    constexpr std::size_t kRecordAhead = 16;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded);
    bool fits = true;
    for (std::size_t k = 0; k < std::min(n, kSlotAhead); ++k) part.FetchSlot(hashes[k]);
    for (std::size_t k = 0; k < std::min(n, kRecordAhead); ++k) part.FetchRecord(hashes[k]);
    if (found != nullptr) {
        // Those known only counted; the rest as below.
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kRecordAhead < n && found[k + kRecordAhead] != 0)
                __builtin_prefetch(part.records.data() + found[k + kRecordAhead]);
            if (found[k] == 0) continue;
            const std::uint64_t was = part.CountAt(found[k]);
            if (was == kLargestCount) {
                fits = false;
            } else {
                part.SetCountAt(found[k], was + 1);
            }
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (found != nullptr && found[k] != 0) continue;
        if (k + kSlotAhead < n) part.FetchSlot(hashes[k + kSlotAhead]);
        if (k + kRecordAhead < n) part.FetchRecord(hashes[k + kRecordAhead]);
        const std::uint32_t begin = k == 0 ? 0 : ends[k - 1];
        const std::size_t length = ends[k] - begin;
        Slot* s = part.Find(bytes + begin, length, hashes[k]);
        if (s->offset != 0) {
            const std::uint64_t was = part.CountAt(s->offset);
            if (was == kLargestCount) {
                fits = false;
            } else {
                part.SetCountAt(s->offset, was + 1);
            }
            continue;
        }
        if ((part.used + 1) * 2 > part.cells.size()) {
            part.Grow();
            s = part.Find(bytes + begin, length, hashes[k]);
        }
        part.Append(s, bytes + begin, length, hashes[k], 1);
    }
    return fits;
}

void WordCounts::Reserve(std::size_t words) {
    words = std::min(words, capacity_);
    // A part's share, with some over for an uneven one.
    const std::size_t share =
        parts_.size() == 1 ? words : words / parts_.size() + words / (8 * parts_.size()) + 64;
    for (Part& part : parts_) {
        std::size_t cells = part.cells.size();
        while (cells < 2 * share) cells *= 2;
        if (cells > part.cells.size()) part.Rehash(cells);
        // Room asked for is not touched, so a generous guess costs nothing.
        part.records.reserve(part.records.size() + share * 24);
        AdviseLargeTable(part.records.data(), part.records.capacity());
    }
}

void WordCounts::Part::KeepAbove(std::uint64_t threshold) {
    std::string kept(1, '\0');
    kept.reserve(records.size());
    std::size_t n = 0;
    for (std::size_t at = 1; at < records.size();) {
        const std::size_t size = 9 + static_cast<std::uint8_t>(records[at + 8]);
        if (CountAt(at) > threshold) {
            kept.append(records, at, size);
            ++n;
        }
        at += size;
    }
    records.swap(kept);
    std::fill(cells.begin(), cells.end(), Slot{});
    for (std::size_t at = 1; at < records.size();
         at += std::size_t{9} + static_cast<std::uint8_t>(records[at + 8])) {
        Slot s{0, static_cast<std::uint32_t>(at)};
        s.tag = static_cast<std::uint32_t>(Home(s) >> 32);
        Place(s);
    }
    used = n;
}

// The words at or below the median count go; the largest count dropped is
// what any word may have lost by it.
void WordCounts::DropRarest() {
    std::vector<std::uint64_t> counts;
    counts.reserve(size());
    ForEach([&](std::string_view, std::uint64_t count) { counts.push_back(count); });
    auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    const std::uint64_t threshold = *middle;
    for (Part& part : parts_) part.KeepAbove(threshold);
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
