/*
 * Keeps counts for a bounded number of words in an open-addressing table. Each slot points into
 * one shared string, where a word lies as a length byte followed by its text with the first letter
 * folded. AddAll folds and hashes words in batches and hands them to Insert, which adds to a count
 * or takes a free slot. When the capacity is reached, the rarer words are dropped to make room,
 * and bound_ adds up how much a word's count may have lost that way.
 */
#include "dictionary/word_counts.h"

#include <algorithm>
#include <cstring>

#include "dictionary/dictionary.h"
#include "dictionary/word_hash.h"

namespace lexicard {
namespace {

// Never 0, which marks a free slot's hash.
std::uint64_t HashOf(const std::uint8_t* folded, std::size_t n) {
    // Needs n of at least 1, as n - 1 would wrap; AddAll skips empty words.
    return HashWord(folded[0], folded + 1, n - 1) | 1;
}

}  // namespace

// The floor on the capacity means DropRarest never has to take the median of no counts.
WordCounts::WordCounts(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {
    for (int b = 0; b < 256; ++b) fold_[b] = FoldChar(static_cast<std::uint8_t>(b));
    slots_.resize(1024);
}

// A slot keeps the hash's high half; its low half is worked out again from
// the text when the table grows.
std::size_t WordCounts::Home(const Slot& slot) const {
    const auto* text = reinterpret_cast<const std::uint8_t*>(texts_.data()) + slot.offset;
    return static_cast<std::size_t>(HashOf(text + 1, text[0]));
}

void WordCounts::Place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(slot) & mask;
    while (slots_[i].count != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

// Returns the word's slot or the free one where it belongs. The pointer goes stale once the table
// is rebuilt, so Insert searches again after DropRarest or Rehash.
WordCounts::Slot* WordCounts::Find(const std::uint8_t* folded, std::size_t length,
                                   std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const auto* texts = reinterpret_cast<const std::uint8_t*>(texts_.data());
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.count == 0) return &s;
        if (s.tag == tag && texts[s.offset] == length &&
            SameBytes(texts + s.offset + 1, folded, length)) {
            return &s;
        }
    }
}

bool WordCounts::Add(std::string_view word, std::uint64_t count) {
    return AddAll(&word, &count, 1) == 1;
}

// Returns the index of the first word whose count was refused, with those before it already added,
// or n. Words that are empty, longer than 99 bytes or counted 0 are passed over without stopping.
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
            hashes[k] = HashOf(folded[k], word.size());
            // If an insertion in this batch grows the table, the fetch is merely wasted: Insert
            // masks the full hash with the new size.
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
    if (s->count != 0) {
        // Subtracting from the limit avoids the overflow that adding first could cause.
        if (count > kLargestCount - s->count) return false;
        s->count += count;
        return true;
    }
    // Refused before DropRarest, so that a count that cannot be stored pushes no words out.
    if (count > kLargestCount) return false;
    if (used_ == capacity_) {
        DropRarest();
        s = Find(folded, length, hash);
    }
    if ((used_ + 1) * 2 > slots_.size()) {
        Rehash(slots_.size() * 2);
        s = Find(folded, length, hash);
    }
    *s = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(texts_.size()),
              count};
    texts_.push_back(static_cast<char>(length));
    texts_.append(reinterpret_cast<const char*>(folded), length);
    ++used_;
    return true;
}

void WordCounts::Reserve(std::size_t words) {
    // Doubling keeps the size a power of two: 3000 words need 6000 slots, so 1024 grows to 8192.
    std::size_t slots = slots_.size();
    while (slots < 2 * std::min(words, capacity_)) slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
}

void WordCounts::Rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    for (const Slot& s : old)
        if (s.count != 0) Place(s);
}

// The words at or below the median count go; the largest count dropped is
// what any word may have lost by it.
void WordCounts::DropRarest() {
    std::vector<std::uint64_t> counts;
    counts.reserve(used_);
    for (const Slot& s : slots_)
        if (s.count != 0) counts.push_back(s.count);
    auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    // Counts 1, 1, 2 and 5 give a threshold of 2, and only the 5 stays. The median itself always
    // goes, so at least one place is freed; if all counts are equal, every word goes.
    const std::uint64_t threshold = *middle;
    std::string texts;
    std::vector<Slot> kept;
    for (const Slot& s : slots_) {
        if (s.count == 0 || s.count <= threshold) continue;
        Slot moved = s;
        moved.offset = static_cast<std::uint32_t>(texts.size());
        texts.append(texts_, s.offset, 1 + static_cast<std::uint8_t>(texts_[s.offset]));
        kept.push_back(moved);
    }
    // Must come before Place, which hashes each word from texts_ at its new offset.
    texts_.swap(texts);
    std::fill(slots_.begin(), slots_.end(), Slot{});
    for (const Slot& s : kept) Place(s);
    used_ = kept.size();
    bound_ += threshold;
    ++purges_;
}

std::vector<WordCounts::Counted> WordCounts::All() const {
    std::vector<Counted> all;
    all.reserve(used_);
    for (const Slot& s : slots_) {
        if (s.count != 0) {
            // The view points into texts_, which later insertions may move or replace.
            all.push_back(Counted{std::string_view(texts_).substr(
                                      s.offset + 1, static_cast<std::uint8_t>(texts_[s.offset])),
                                  s.count});
        }
    }
    return all;
}

}  // namespace lexicard
