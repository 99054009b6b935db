#include "make/word_choice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <functional>
#include <queue>
#include <unordered_map>

#include "dictionary/word_hash.h"

namespace lexicard {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint8_t kNever = 0xFF;

// The trees of a set of words, one root a first letter (which costs
// nothing: the empty bucket has it), nodes in pre-order so that a parent
// comes before its children and list order is word order.
class WordTrees {
  public:
    WordTrees(const std::vector<CountedWord>& words, std::vector<std::size_t> members)
        : words_(words), members_(std::move(members)) {
        std::sort(members_.begin(), members_.end(),
                  [&](std::size_t a, std::size_t b) { return words_[a].text < words_[b].text; });
        std::vector<std::uint32_t> path;  // path[d] is the node of depth d + 1
        std::string_view previous;
        bool any = false;
        entryNode_.reserve(members_.size());
        for (std::size_t m : members_) {
            const std::string_view text = words_[m].text;
            std::size_t common = 0;
            if (any) {
                while (common < text.size() && common < previous.size() &&
                       text[common] == previous[common]) {
                    ++common;
                }
            }
            path.resize(common);
            for (std::size_t d = common; d < text.size(); ++d) {
                const std::uint32_t parent = d == 0 ? kNone : path[d - 1];
                path.push_back(static_cast<std::uint32_t>(nodes_.size()));
                nodes_.push_back(Node{parent, static_cast<std::uint8_t>(d + 1),
                                      static_cast<std::uint8_t>(text[0])});
            }
            entryNode_.push_back(path[text.size() - 1]);
            previous = text;
            any = true;
        }
        entryOfNode_.assign(nodes_.size(), kNone);
        for (std::size_t e = 0; e < entryNode_.size(); ++e)
            entryOfNode_[entryNode_[e]] = static_cast<std::uint32_t>(e);
        // Words in text order: a bucket's nodes and entries lie together.
        for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
            Span& b = buckets_[nodes_[i].first];
            if (b.nodeEnd == 0) b.nodeBegin = i;
            b.nodeEnd = i + 1;
        }
        for (std::uint32_t e = 0; e < entryNode_.size(); ++e) {
            Span& b = buckets_[nodes_[entryNode_[e]].first];
            if (b.entryEnd == 0) b.entryBegin = e;
            b.entryEnd = e + 1;
        }
    }

    struct Node {
        std::uint32_t parent;
        std::uint8_t depth;  // letters of the prefix it ends
        std::uint8_t first;  // the bucket's letter
    };

    std::size_t entries() const { return members_.size(); }
    std::size_t word(std::size_t e) const { return members_[e]; }
    std::uint64_t count(std::size_t e) const { return words_[members_[e]].count; }
    std::size_t length(std::size_t e) const { return words_[members_[e]].text.size(); }
    std::uint32_t node(std::size_t e) const { return entryNode_[e]; }
    const std::vector<Node>& nodes() const { return nodes_; }
    std::uint32_t entryOf(std::uint32_t node) const { return entryOfNode_[node]; }

    // A part of the trees: one bucket's, or all.
    struct Span {
        std::uint32_t nodeBegin = 0, nodeEnd = 0;
        std::uint32_t entryBegin = 0, entryEnd = 0;
    };
    Span All() const {
        return Span{0, static_cast<std::uint32_t>(nodes_.size()), 0,
                    static_cast<std::uint32_t>(entries())};
    }
    const Span& Bucket(std::uint8_t first) const { return buckets_[first]; }

    // The keystrokes each kept entry's pick saves, ranked among the kept.
    void Saved(const std::vector<char>& kept, std::size_t offers,
               std::vector<std::uint8_t>& saved) const {
        saved.assign(entries(), 0);
        SavedIn(All(), kept, offers, saved.data());
    }

    std::uint64_t Total(const std::vector<char>& kept, std::size_t offers) const {
        return TotalIn(All(), kept, offers);
    }

    // What the kept entries of one part save: a bucket's offers never take
    // another's entries, so the parts add up to the whole.
    std::uint64_t TotalIn(const Span& span, const std::vector<char>& kept,
                          std::size_t offers) const {
        saved_.resize(entries());
        SavedIn(span, kept, offers, saved_.data());
        std::uint64_t total = 0;
        for (std::uint32_t e = span.entryBegin; e < span.entryEnd; ++e)
            total += count(e) * saved_[e];
        return total;
    }

  private:
    void SavedIn(const Span& span, const std::vector<char>& kept, std::size_t offers,
                 std::uint8_t* saved) const {
        // Called again and again on the same trees: the room is kept.
        std::vector<std::uint32_t>& lists = lists_;
        std::vector<std::uint32_t>& sizes = sizes_;
        std::vector<std::uint8_t>& offeredAt = offeredAt_;
        lists.resize(nodes_.size() * offers);
        sizes.resize(nodes_.size());
        offeredAt.resize(entries());
        std::fill(sizes.begin() + static_cast<std::ptrdiff_t>(span.nodeBegin),
                  sizes.begin() + static_cast<std::ptrdiff_t>(span.nodeEnd), 0);
        std::fill(offeredAt.begin() + static_cast<std::ptrdiff_t>(span.entryBegin),
                  offeredAt.begin() + static_cast<std::ptrdiff_t>(span.entryEnd), kNever);
        for (std::uint32_t e = span.entryBegin; e < span.entryEnd; ++e) {
            if (!kept[e]) continue;
            lists[entryNode_[e] * offers] = e;
            sizes[entryNode_[e]] = 1;
        }
        auto before = [this](std::uint32_t a, std::uint32_t b) {
            if (count(a) != count(b)) return count(a) > count(b);
            return a < b;
        };
        std::vector<std::uint32_t>& merged = merged_;
        merged.resize(2 * offers);
        for (std::size_t i = span.nodeEnd; i-- > span.nodeBegin;) {
            std::uint32_t* list = &lists[i * offers];
            for (std::uint32_t j = 0; j < sizes[i]; ++j) offeredAt[list[j]] = nodes_[i].depth;
            const std::uint32_t parent = nodes_[i].parent;
            if (parent == kNone || sizes[i] == 0) continue;
            std::uint32_t* into = &lists[parent * offers];
            auto end = std::merge(into, into + sizes[parent], list, list + sizes[i], merged.begin(),
                                  before);
            const auto size =
                std::min<std::size_t>(offers, static_cast<std::size_t>(end - merged.begin()));
            std::copy(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(size), into);
            sizes[parent] = static_cast<std::uint32_t>(size);
        }
        for (std::uint32_t e = span.entryBegin; e < span.entryEnd; ++e) {
            saved[e] = kept[e] && offeredAt[e] < length(e)
                           ? static_cast<std::uint8_t>(length(e) - offeredAt[e])
                           : 0;
        }
    }

    const std::vector<CountedWord>& words_;
    std::vector<std::size_t> members_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> entryNode_;
    std::vector<std::uint32_t> entryOfNode_;
    mutable std::vector<std::uint32_t> lists_;
    mutable std::vector<std::uint32_t> sizes_;
    mutable std::vector<std::uint8_t> offeredAt_;
    mutable std::vector<std::uint32_t> merged_;
    mutable std::vector<std::uint8_t> saved_;
    std::array<Span, 256> buckets_{};
};

// The greedy: from every word of the trees, drop the one whose pick saves
// least for the bytes its going frees, until the nodes fit.
class Dropping {
  public:
    Dropping(const WordTrees& trees, std::size_t offers, const ProgressFn& progress)
        : t_(trees),
          offers_(offers),
          progress_(progress),
          kept_(trees.entries(), 1),
          keptBelow_(trees.nodes().size(), 0) {
        const auto& nodes = t_.nodes();
        for (std::size_t e = 0; e < t_.entries(); ++e) {
            for (std::uint32_t n = t_.node(e); n != kNone; n = nodes[n].parent) ++keptBelow_[n];
        }
        for (const auto& node : nodes) {
            if (node.depth >= 2) {
                ++nodes_;
                ++bucketNodes_[node.first];
            }
        }
    }

    void Run(std::uint64_t budget) {
        const std::uint64_t start = nodes_;
        for (int letter = 0; letter < 256; ++letter) {
            while (bucketNodes_[static_cast<std::size_t>(letter)] > kBucketNodeLimit)
                DropSome(letter, kBucketNodeLimit);
        }
        while (nodes_ > budget) {
            DropSome(-1, budget);
            if (progress_ && start > budget)
                progress_(std::min(start - nodes_, start - budget), start - budget);
        }
    }

    // Dropping whole words leaves bytes over, up to those of the last one
    // dropped: the most frequent words left out that fit them are tried
    // back, each kept when it saves more in all.
    void Fill(std::uint64_t budget) {
        constexpr int kTries = 16;
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < t_.entries(); ++e)
            if (!kept_[e]) out.push_back(e);
        std::stable_sort(out.begin(), out.end(), [this](std::uint32_t a, std::uint32_t b) {
            return t_.count(a) > t_.count(b);
        });
        // A word tried changes only its own bucket's offers.
        std::array<std::uint64_t, 256> bucketSaved{};
        for (int letter = 0; letter < 256; ++letter) {
            const auto& span = t_.Bucket(static_cast<std::uint8_t>(letter));
            if (span.entryEnd > span.entryBegin)
                bucketSaved[static_cast<std::size_t>(letter)] = t_.TotalIn(span, kept_, offers_);
        }
        int tries = 0;
        for (std::uint32_t e : out) {
            if (nodes_ >= budget || tries == kTries) break;
            const std::uint32_t added = Added(e);
            const std::uint8_t first = t_.nodes()[t_.node(e)].first;
            if (nodes_ + added > budget || bucketNodes_[first] + added > kBucketNodeLimit) continue;
            ++tries;
            Keep(e);
            const std::uint64_t saved = t_.TotalIn(t_.Bucket(first), kept_, offers_);
            if (saved > bucketSaved[first]) {
                bucketSaved[first] = saved;
            } else {
                Drop(e);
            }
        }
    }

    std::uint64_t nodes() const { return nodes_; }
    const std::vector<char>& kept() const { return kept_; }

  private:
    struct Candidate {
        double worth;  // keystrokes saved a byte freed
        std::uint32_t entry;
        bool operator<(const Candidate& other) const {
            // The least worth first; among equals the later in list order.
            if (worth != other.worth) return worth > other.worth;
            return entry < other.entry;
        }
    };

    bool Removable(std::uint32_t e) const { return kept_[e] && keptBelow_[t_.node(e)] == 1; }

    std::uint32_t Freed(std::uint32_t e) const {
        const auto& nodes = t_.nodes();
        std::uint32_t freed = 0;
        for (std::uint32_t n = t_.node(e); n != kNone && keptBelow_[n] == 1 && nodes[n].depth >= 2;
             n = nodes[n].parent) {
            ++freed;
        }
        return freed;
    }

    double Worth(std::uint32_t e) const {
        const double value = static_cast<double>(t_.count(e)) * saved_[e];
        return value / std::max<std::uint32_t>(1, Freed(e));
    }

    // Works the offers out afresh, then drops words of the bucket `letter`
    // (or any, for -1) until that many go or the nodes fit the limit.
    void DropSome(int letter, std::uint64_t limit) {
        t_.Saved(kept_, offers_, saved_);
        std::priority_queue<Candidate> queue;
        for (std::uint32_t e = 0; e < t_.entries(); ++e) {
            if (Removable(e) && (letter < 0 || t_.nodes()[t_.node(e)].first == letter))
                queue.push(Candidate{Worth(e), e});
        }
        std::size_t left = 0;
        for (char k : kept_) left += k != 0;
        std::size_t round = std::max<std::size_t>(16, left / 4);
        auto over = [&] {
            return letter < 0 ? nodes_ > limit
                              : bucketNodes_[static_cast<std::size_t>(letter)] > limit;
        };
        while (round-- > 0 && over() && !queue.empty()) {
            Candidate c = queue.top();
            queue.pop();
            if (!Removable(c.entry)) continue;
            const double now = Worth(c.entry);
            if (now > c.worth) {  // more was freed before; it still goes in turn
                queue.push(Candidate{now, c.entry});
                continue;
            }
            const std::uint32_t next = Drop(c.entry);
            if (next != kNone && (letter < 0 || t_.nodes()[t_.node(next)].first == letter))
                queue.push(Candidate{Worth(next), next});
        }
    }

    // The nodes keeping `e` would add.
    std::uint32_t Added(std::uint32_t e) const {
        const auto& nodes = t_.nodes();
        std::uint32_t added = 0;
        for (std::uint32_t n = t_.node(e); n != kNone && keptBelow_[n] == 0 && nodes[n].depth >= 2;
             n = nodes[n].parent) {
            ++added;
        }
        return added;
    }

    void Keep(std::uint32_t e) {
        const auto& nodes = t_.nodes();
        kept_[e] = 1;
        for (std::uint32_t n = t_.node(e); n != kNone; n = nodes[n].parent) {
            if (keptBelow_[n]++ == 0 && nodes[n].depth >= 2) {
                ++nodes_;
                ++bucketNodes_[nodes[n].first];
            }
        }
    }

    // Drops the entry; the one entry left alone below its nearest kept
    // fork, which may now go and free more, or kNone.
    std::uint32_t Drop(std::uint32_t e) {
        const auto& nodes = t_.nodes();
        kept_[e] = 0;
        std::uint32_t n = kNone;  // the nearest node still holding a kept entry
        for (std::uint32_t m = t_.node(e); m != kNone; m = nodes[m].parent) {
            if (--keptBelow_[m] == 0 && nodes[m].depth >= 2) {
                --nodes_;
                --bucketNodes_[nodes[m].first];
            }
            if (keptBelow_[m] != 0 && n == kNone) n = m;
        }
        if (n == kNone || keptBelow_[n] != 1) return kNone;
        // The one kept entry below n: n itself, or down its one live path.
        while (t_.entryOf(n) == kNone || !kept_[t_.entryOf(n)]) {
            std::uint32_t child = n + 1;
            while (keptBelow_[child] == 0 || nodes[child].parent != n) ++child;
            n = child;
        }
        return t_.entryOf(n);
    }

    const WordTrees& t_;
    std::size_t offers_;
    const ProgressFn& progress_;
    std::vector<char> kept_;
    std::vector<std::uint32_t> keptBelow_;
    std::vector<std::uint8_t> saved_;
    std::uint64_t nodes_ = 0;
    std::array<std::uint64_t, 256> bucketNodes_{};
};

// Texts of prefixes, looked up by the hundred thousand while words are
// taken in; they are views of the words, which outlive the set.
class PrefixSet {
  public:
    // Room for about `size` prefixes before it grows.
    explicit PrefixSet(std::size_t size)
        : slots_(std::bit_ceil(std::max<std::size_t>(size * 2, 1024))) {}

    bool Contains(std::string_view text) const {
        const std::uint64_t hash = HashOf(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].data != nullptr; i = (i + 1) & mask) {
            if (slots_[i].hash == hash && Text(slots_[i]) == text) return true;
        }
        return false;
    }

    // `text` must not be in the set yet.
    void Insert(std::string_view text) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        Place(Slot{text.data(), HashOf(text), static_cast<std::uint32_t>(text.size())});
        ++used_;
    }

  private:
    struct Slot {
        const char* data = nullptr;
        std::uint64_t hash = 0;
        std::uint32_t size = 0;
    };

    static std::string_view Text(const Slot& s) { return {s.data, s.size}; }
    static std::uint64_t HashOf(std::string_view text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        return HashWord(bytes[0], bytes + 1, text.size() - 1);
    }
    void Place(const Slot& slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].data != nullptr) i = (i + 1) & mask;
        slots_[i] = slot;
    }
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.data != nullptr) Place(s);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The words whose counts reach that of the word at `rank` (from 1) in
// order of count, most first, and that count. A sample of the counts gives
// a count a few more words reach, so that only those are looked at twice.
std::vector<std::size_t> MostFrequent(const std::vector<CountedWord>& words, std::size_t rank,
                                      std::uint64_t& threshold) {
    const std::size_t n = words.size();
    const std::size_t step = std::max<std::size_t>(1, n / 8192);
    std::vector<std::uint64_t> sample;
    for (std::size_t i = 0; i < n; i += step) sample.push_back(words[i].count);
    const std::size_t at = std::min(sample.size() - 1, rank / step + rank / step / 4 + 32);
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), sample.end(),
                     std::greater<>());
    const std::uint64_t low = sample[at];
    std::vector<std::size_t> most;
    for (std::size_t i = 0; i < n; ++i)
        if (words[i].count >= low) most.push_back(i);
    if (most.size() < rank) {  // the sample misled: all of them, then
        most.resize(n);
        for (std::size_t i = 0; i < n; ++i) most[i] = i;
    }
    std::vector<std::uint64_t> counts;
    counts.reserve(most.size());
    for (std::size_t i : most) counts.push_back(words[i].count);
    const auto nth = counts.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(counts.begin(), nth, counts.end(), std::greater<>());
    threshold = *nth;
    std::erase_if(most, [&](std::size_t i) { return words[i].count < threshold; });
    return most;
}

}  // namespace

WordChoice ChooseWords(const std::vector<CountedWord>& words, std::uint64_t budget,
                       std::size_t offers, bool mostFrequentOnly, const ProgressFn& progress) {
    offers = std::max<std::size_t>(offers, 1);
    // Most frequent first; equal counts in an order of the words' own, so
    // that the order they come in changes nothing: their hashes, then their
    // texts.
    struct Ranked {
        std::uint64_t count;
        std::uint64_t hash;
        std::size_t word;
    };
    auto ranked = [&](std::size_t i) {
        const auto* text = reinterpret_cast<const std::uint8_t*>(words[i].text.data());
        return Ranked{words[i].count, HashWord(text[0], text + 1, words[i].text.size() - 1), i};
    };
    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.hash != b.hash) return a.hash < b.hash;
        return words[a.word].text < words[b.word].text;
    };
    // Only the most frequent are looked at, far fewer than all when the
    // words are many: they are put in order a share at a time, the most
    // frequent first, each share larger, as far as the words are taken.
    std::vector<Ranked> order;
    std::size_t rank = 0;
    std::uint64_t threshold = UINT64_MAX;  // the words counted above are in order
    auto more = [&] {
        rank =
            std::min(words.size(), rank == 0 ? static_cast<std::size_t>(budget) + 4096 : rank * 2);
        const std::uint64_t above = threshold;
        const std::size_t from = order.size();
        if (rank < words.size()) {
            for (std::size_t i : MostFrequent(words, rank, threshold))
                if (words[i].count < above) order.push_back(ranked(i));
        } else {
            threshold = 0;
            for (std::size_t i = 0; i < words.size(); ++i)
                if (words[i].count < above) order.push_back(ranked(i));
        }
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(from), order.end(), before);
    };

    // Most frequent first into one set of trees, counting the nodes each
    // new word adds: those that fit make the simple choice, twice as many
    // nodes the greedy's start (wider starts kept rare words that saved
    // little on text not seen: 23.0% against 23.4% at 10K in bench/quality.sh).
    PrefixSet prefixes(static_cast<std::size_t>(std::min<std::uint64_t>(budget * 2 + 64, 1 << 22)));
    std::array<std::uint64_t, 256> bucketNodes{};
    std::uint64_t nodes = 0;
    std::uint64_t fitNodes = 0;
    std::vector<std::size_t> fits;
    std::vector<std::size_t> start;
    const std::uint64_t wide = budget * 2 + 64;
    bool full = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        while (k == order.size()) more();  // ties may fill a share already taken
        const std::size_t i = order[k].word;
        const std::string_view text = words[i].text;
        // The kept prefixes of a word are those up to some length: found
        // by halving.
        std::size_t shared = 1;
        for (std::size_t high = text.size(); shared < high;) {
            const std::size_t mid = (shared + high + 1) / 2;
            if (prefixes.Contains(text.substr(0, mid))) {
                shared = mid;
            } else {
                high = mid - 1;
            }
        }
        const std::size_t added = text.size() - shared;
        const auto first = static_cast<std::uint8_t>(text[0]);
        if (bucketNodes[first] + added > kBucketNodeLimit) {
            if (!full) continue;
        }
        if (!full && nodes + added > budget) full = true;
        if (nodes + added > wide) break;
        for (std::size_t d = shared + 1; d <= text.size(); ++d) prefixes.Insert(text.substr(0, d));
        nodes += added;
        bucketNodes[first] += added;
        start.push_back(i);
        if (!full) {
            fits.push_back(i);
            fitNodes = nodes;
        }
    }

    WordChoice choice;
    WordTrees trees(words, start);
    std::vector<char> simple(trees.entries(), 0);
    {
        std::vector<std::size_t> sorted = fits;
        std::sort(sorted.begin(), sorted.end(),
                  [&](std::size_t a, std::size_t b) { return words[a].text < words[b].text; });
        for (std::size_t e = 0, k = 0; e < trees.entries() && k < sorted.size(); ++e) {
            if (trees.word(e) == sorted[k]) {
                simple[e] = 1;
                ++k;
            }
        }
    }
    const std::uint64_t simpleSaved = trees.Total(simple, offers);
    choice.kept = fits;
    choice.nodes = fitNodes;
    choice.saved = simpleSaved;
    choice.mostFrequent = true;
    if (!mostFrequentOnly && fits.size() < start.size()) {
        Dropping dropping(trees, offers, progress);
        dropping.Run(budget);
        dropping.Fill(budget);
        const std::uint64_t greedySaved = trees.Total(dropping.kept(), offers);
        if (greedySaved > simpleSaved) {
            choice.kept.clear();
            for (std::size_t e = 0; e < trees.entries(); ++e)
                if (dropping.kept()[e]) choice.kept.push_back(trees.word(e));
            choice.nodes = dropping.nodes();
            choice.saved = greedySaved;
            choice.mostFrequent = false;
        }
    }
    std::sort(choice.kept.begin(), choice.kept.end());
    return choice;
}

std::uint64_t SavedKeystrokes(const std::vector<CountedWord>& words,
                              const std::vector<std::size_t>& kept, std::size_t offers) {
    WordTrees trees(words, kept);
    return trees.Total(std::vector<char>(trees.entries(), 1), std::max<std::size_t>(offers, 1));
}

std::vector<std::uint8_t> SavedPerWord(const std::vector<CountedWord>& words,
                                       const std::vector<std::size_t>& kept, std::size_t offers) {
    WordTrees trees(words, kept);
    std::vector<std::uint8_t> saved;
    trees.Saved(std::vector<char>(trees.entries(), 1), std::max<std::size_t>(offers, 1), saved);
    // The trees hold the words in text order; give them back in kept's.
    std::unordered_map<std::size_t, std::uint8_t> byWord;
    for (std::size_t e = 0; e < trees.entries(); ++e) byWord[trees.word(e)] = saved[e];
    std::vector<std::uint8_t> out;
    out.reserve(kept.size());
    for (std::size_t i : kept) out.push_back(byWord[i]);
    return out;
}

std::vector<std::uint16_t> FrequenciesOf(const std::vector<std::uint64_t>& counts) {
    std::vector<std::uint64_t> distinct = counts;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::size_t m = distinct.size();
    std::vector<std::uint32_t> f(m);
    if (m == 0) return {};
    const long double top = static_cast<long double>(distinct.back());
    for (std::size_t i = 0; i < m; ++i) {
        const long double share = static_cast<long double>(distinct[i]) / top * 32767.0L;
        f[i] = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(share + 0.5L));
        if (i > 0) f[i] = std::max(f[i], f[i - 1] + 1);
    }
    f[m - 1] = std::min<std::uint32_t>(f[m - 1], 32767);
    for (std::size_t i = m - 1; i-- > 0;) f[i] = std::min(f[i], f[i + 1] - 1);
    std::vector<std::uint16_t> out;
    out.reserve(counts.size());
    for (std::uint64_t c : counts) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), c) - distinct.begin();
        out.push_back(static_cast<std::uint16_t>(f[static_cast<std::size_t>(at)]));
    }
    return out;
}

}  // namespace lexicard
