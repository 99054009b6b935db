/*
 * Works out how many letters each word entry saves when it is picked from the offers, and answers
 * lookups from a hash table. The constructor walks one bucket's tree at a time, bottom up, merging
 * a prefix's offers from those of its children, then stores the bucket's letter and the entry's
 * text as one string. Find folds, hashes and probes as Add does, so the two must stay in step. The
 * slot count stays a power of two with at least half the slots free, which lets a search end.
 */
#include "dictionary/offer_table.h"

#include <algorithm>
#include <cstring>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "dictionary/image_tree.h"
#include "dictionary/word_hash.h"

namespace lexicard {
namespace {

constexpr std::uint8_t kNever = 0xFF;

// The offers of every prefix of one word bucket, as `Predict` ranks them:
// frequency, then list order, which is the order this walk meets entries.
class BucketWalk {
  public:
    struct Entry {
        std::string key;  // the text after the bucket's letter
        std::uint8_t length;
        std::uint8_t offeredAt = kNever;  // fewest letters typed to be offered
    };

    BucketWalk(const TreeReader& tree, std::size_t count)
        : t_(tree), count_(count), seen_(tree.nodeCount(), 0) {}

    std::vector<Entry> Run() {
        if (!t_.HasRoot()) return {};
        std::string key;
        seen_[0] = 1;
        Visit(kRootOffset, 1, key);
        // Moving the entries out, with the nodes left marked as seen, makes a walk good for one
        // Run.
        return std::move(entries_);
    }

  private:
    struct Candidate {
        std::uint16_t frequency;
        std::uint32_t id;  // list order
    };
    static bool Before(const Candidate& a, const Candidate& b) {
        return a.frequency != b.frequency ? a.frequency > b.frequency : a.id < b.id;
    }

    // The offers for the prefix that ends at `node` (`length` letters),
    // after those of every longer prefix below it.
    std::vector<Candidate> Visit(std::uint16_t node, std::uint8_t length, std::string& key) {
        std::vector<Candidate> top;
        if (t_.frequency(node) != 0) {
            // The id is the index the entry is about to get, so the candidate is made before the
            // entry is pushed.
            top.push_back(
                Candidate{t_.frequency(node), static_cast<std::uint32_t>(entries_.size())});
            entries_.push_back(Entry{key, length});
        }
        if (length < kMaxEntryText) {
            std::vector<Candidate> merged;
            for (std::uint16_t c = t_.Child(node); c != 0; c = t_.Next(c)) {
                if (seen_[TreeReader::IndexOf(c)]) break;  // a damaged record's loop
                seen_[TreeReader::IndexOf(c)] = 1;
                key.push_back(static_cast<char>(t_.ch(c)));
                std::vector<Candidate> below = Visit(c, static_cast<std::uint8_t>(length + 1), key);
                key.pop_back();
                merged.resize(top.size() + below.size());
                auto end = std::merge(top.begin(), top.end(), below.begin(), below.end(),
                                      merged.begin(), Before);
                // An entry cut here is beaten by count_ others below this prefix, so no shorter
                // prefix could offer it either. With a count of 2, frequencies 9, 4 merged with 7,
                // 7 give 9, 7, 7, 4, and 9, 7 go on.
                merged.resize(
                    std::min<std::size_t>(count_, static_cast<std::size_t>(end - merged.begin())));
                top.swap(merged);
            }
        }
        // Shorter prefixes come later and overwrite: the fewest letters win.
        for (const Candidate& c : top) entries_[c.id].offeredAt = length;
        return top;
    }

    const TreeReader& t_;
    std::size_t count_;
    std::vector<std::uint8_t> seen_;
    std::vector<Entry> entries_;
};

}  // namespace

OfferTable::OfferTable(const DictionaryImage& image, std::size_t count) : count_(count) {
    for (int b = 0; b < 256; ++b) fold_[b] = FoldChar(static_cast<std::uint8_t>(b));
    slots_.resize(1024);
    // The slots exist by now, so Find on an empty table stops at a free one.
    if (count == 0) return;
    std::string folded;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (i == kPhraseBucket) continue;
        const TreeReader tree = BucketTree(image, i);
        for (const BucketWalk::Entry& e : BucketWalk(tree, count).Run()) {
            folded.assign(1, static_cast<char>(BucketKeyChar(i)));
            folded += e.key;
            // An entry offered at 3 letters of 7 saves 4. kNever is not below a one-byte length,
            // so an entry in no offers saves 0.
            const bool early = e.offeredAt < e.length;
            Add(folded, early ? static_cast<std::uint8_t>(e.length - e.offeredAt) : 0);
        }
    }
}

void OfferTable::Add(std::string_view folded, std::uint8_t saved) {
    // Growing comes before the search, since it changes the mask and moves the slots. With 1024
    // slots the 513th entry doubles them.
    if ((entries_ + 1) * 2 > slots_.size()) Grow();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    const std::uint64_t h = HashWord(bytes[0], bytes + 1, folded.size() - 1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.length == 0) {
            s = Slot{h, static_cast<std::uint32_t>(texts_.size()),
                     static_cast<std::uint8_t>(folded.size()), saved};
            texts_ += folded;
            ++entries_;
            return;
        }
        // A damaged tree may spell a text twice; the first in list order
        // is the one a prefix's walk meets.
        if (s.hash == h && s.length == folded.size() &&
            texts_.compare(s.offset, s.length, folded) == 0) {
            return;
        }
    }
}

void OfferTable::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.length == 0) continue;
        // The stored texts differ from one another, so the first free slot will do; the offsets
        // stay good because texts_ is not touched.
        std::size_t i = s.hash & mask;
        while (slots_[i].length != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

OfferTable::Word OfferTable::Find(const std::uint8_t* word, std::size_t length) const {
    if (length == 0 || length > kLongest) return {};
    const std::uint8_t first = fold_[word[0]];
    const std::uint64_t h = HashWord(first, word + 1, length - 1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        // Entries are not removed, so a free slot proves the word is not there.
        if (s.length == 0) return {};
        if (s.hash == h && s.length == length) {
            const auto* text = reinterpret_cast<const std::uint8_t*>(texts_.data()) + s.offset;
            // Hashes can agree for different texts, so the bytes decide.
            if (text[0] == first && SameBytes(text + 1, word + 1, length - 1))
                return Word{true, s.saved};
        }
    }
}

}  // namespace lexicard
