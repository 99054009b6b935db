#include "make/word_counts.h"

#include <algorithm>
#include <cstring>

#include "dictionary/dictionary.h"
#include "dictionary/word_hash.h"

namespace lexicard {
namespace {

// Never 0.
std::uint64_t SlotHash(const std::uint8_t* folded, std::size_t n) {
    return HashWord(folded[0], folded + 1, n - 1) | 1;
}

}  // namespace

WordCounts::WordCounts(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 2)), records_(1, '\0') {
    for (int b = 0; b < 256; ++b) fold_[b] = FoldChar(static_cast<std::uint8_t>(b));
    slots_.resize(1024);
}

// A slot keeps the hash's high half; its low half is worked out again from
// the text when the table grows.
std::uint64_t WordCounts::Home(const Slot& slot) const {
    const auto* text = reinterpret_cast<const std::uint8_t*>(records_.data()) + slot.offset + 8;
    return SlotHash(text + 1, text[0]);
}

void WordCounts::Place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    auto i = static_cast<std::size_t>(Home(slot) & mask);
    while (slots_[i].offset != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

WordCounts::Slot* WordCounts::Find(const std::uint8_t* folded, std::size_t length,
                                   std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const auto* records = reinterpret_cast<const std::uint8_t*>(records_.data()) + 8;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.offset == 0) return &s;
        if (s.tag == tag && records[s.offset] == length &&
            SameBytes(records + s.offset + 1, folded, length)) {
            return &s;
        }
    }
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
        const std::uint64_t hash = length == 0 ? 0 : SlotHash(bytes + begin(k), length);
        hashes[k % kAhead] = hash;
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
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
        // The slots of the whole batch are fetched at once, then filled.
        for (std::size_t k = 0; k < batch; ++k) {
            const std::string_view word = words[from + k];
            if (word.empty() || word.size() > 99) continue;
            std::memcpy(folded[k], word.data(), word.size());
            folded[k][0] = fold_[folded[k][0]];
            hashes[k] = SlotHash(folded[k], word.size());
            __builtin_prefetch(&slots_[hashes[k] & (slots_.size() - 1)]);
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
    Slot* s = Find(folded, length, hash);
    if (s->offset != 0) {
        const std::uint64_t was = CountAt(s->offset);
        if (count > kLargestCount - was) return false;
        SetCountAt(s->offset, was + count);
        return true;
    }
    if (count > kLargestCount) return false;
    if (used_ == capacity_) {
        DropRarest();
        s = Find(folded, length, hash);
    }
    if ((used_ + 1) * 2 > slots_.size()) {
        Rehash(slots_.size() * 2);
        s = Find(folded, length, hash);
    }
    *s = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(records_.size())};
    char head[9];
    std::memcpy(head, &count, 8);
    head[8] = static_cast<char>(length);
    records_.append(head, sizeof head);
    records_.append(reinterpret_cast<const char*>(folded), length);
    ++used_;
    return true;
}

void WordCounts::Reserve(std::size_t words) {
    words = std::min(words, capacity_);
    std::size_t slots = slots_.size();
    while (slots < 2 * words) slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
    // Room asked for is not touched, so a generous guess costs nothing.
    records_.reserve(records_.size() + words * 24);
}

void WordCounts::Rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    for (const Slot& s : old)
        if (s.offset != 0) Place(s);
}

// The words at or below the median count go; the largest count dropped is
// what any word may have lost by it.
void WordCounts::DropRarest() {
    std::vector<std::uint64_t> counts;
    counts.reserve(used_);
    ForEach([&](std::string_view, std::uint64_t count) { counts.push_back(count); });
    auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    const std::uint64_t threshold = *middle;
    std::string records(1, '\0');
    records.reserve(records_.size());
    std::size_t kept = 0;
    for (std::size_t at = 1; at < records_.size();) {
        const std::size_t size = 9 + static_cast<std::uint8_t>(records_[at + 8]);
        if (CountAt(at) > threshold) {
            records.append(records_, at, size);
            ++kept;
        }
        at += size;
    }
    records_.swap(records);
    std::fill(slots_.begin(), slots_.end(), Slot{});
    for (std::size_t at = 1; at < records_.size();
         at += std::size_t{9} + static_cast<std::uint8_t>(records_[at + 8])) {
        Slot s{0, static_cast<std::uint32_t>(at)};
        s.tag = static_cast<std::uint32_t>(Home(s) >> 32);
        Place(s);
    }
    used_ = kept;
    bound_ += threshold;
    ++purges_;
}

std::vector<WordCounts::Counted> WordCounts::All() const {
    std::vector<Counted> all;
    all.reserve(used_);
    ForEach([&](std::string_view text, std::uint64_t count) {
        all.push_back(Counted{text, count});
    });
    return all;
}

}  // namespace lexicard
