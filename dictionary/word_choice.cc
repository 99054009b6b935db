/*
 * Chooses which counted words to keep when tree nodes are limited, looking for the choice whose
 * offers save the most keystrokes. ChooseWords takes the most frequent words up to the budget as
 * the simple choice, and about twice as many nodes as a start; Dropping thins that start, and the
 * choice that saves more wins. Both are scored by WordTrees, whose trees stay fixed while a flag
 * per entry says what is kept. Words must not be empty and their texts must differ. The other
 * functions score a given choice and turn counts into frequencies.
 */
#include "dictionary/word_choice.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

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
        // Sorted, words that share a prefix stand together, so comparing with the word before
        // finds the nodes already there. After "card", "care" has 3 letters in common: the path is
        // cut back to c, ca, car and one node of depth 4 is added.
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

    // The keystrokes each kept entry's pick saves, ranked among the kept.
    void Saved(const std::vector<char>& kept, std::size_t offers,
               std::vector<std::uint8_t>& saved) const {
        const std::size_t n = nodes_.size();
        // Node i has room for `offers` entries from i * offers on, with sizes[i] of them in use.
        // `offers` has to be at least 1 for a kept entry to fit its own node.
        std::vector<std::uint32_t> lists(n * offers);
        std::vector<std::uint32_t> sizes(n, 0);
        std::vector<std::uint8_t> offeredAt(entries(), kNever);
        for (std::size_t e = 0; e < entries(); ++e) {
            if (!kept[e]) continue;
            lists[entryNode_[e] * offers] = static_cast<std::uint32_t>(e);
            sizes[entryNode_[e]] = 1;
        }
        // Entries are numbered in text order, so the smaller index is the earlier in the list, and
        // no two entries rank equal.
        auto before = [this](std::uint32_t a, std::uint32_t b) {
            if (count(a) != count(b)) return count(a) > count(b);
            return a < b;
        };
        std::vector<std::uint32_t> merged(2 * offers);
        // Backwards through pre-order, a node comes after all its descendants: its list is
        // complete before it is read and passed to the parent. Shorter prefixes come later and
        // overwrite offeredAt.
        for (std::size_t i = n; i-- > 0;) {
            std::uint32_t* list = &lists[i * offers];
            for (std::uint32_t j = 0; j < sizes[i]; ++j) offeredAt[list[j]] = nodes_[i].depth;
            const std::uint32_t parent = nodes_[i].parent;
            if (parent == kNone || sizes[i] == 0) continue;
            std::uint32_t* into = &lists[parent * offers];
            // std::merge must not write over its own input, so the result goes through `merged`,
            // which has room for two full lists.
            auto end = std::merge(into, into + sizes[parent], list, list + sizes[i], merged.begin(),
                                  before);
            const auto size =
                std::min<std::size_t>(offers, static_cast<std::size_t>(end - merged.begin()));
            std::copy(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(size), into);
            sizes[parent] = static_cast<std::uint32_t>(size);
        }
        saved.assign(entries(), 0);
        for (std::size_t e = 0; e < entries(); ++e) {
            // An entry of 8 letters offered at 3 saves 5; one offered only when whole keeps 0.
            if (kept[e] && offeredAt[e] < length(e))
                saved[e] = static_cast<std::uint8_t>(length(e) - offeredAt[e]);
        }
    }

    // A dropped entry adds nothing; a word counted 10 times that saves 3 adds 30.
    std::uint64_t Total(const std::vector<char>& kept, std::size_t offers) const {
        std::vector<std::uint8_t> saved;
        Saved(kept, offers, saved);
        std::uint64_t total = 0;
        for (std::size_t e = 0; e < entries(); ++e) total += count(e) * saved[e];
        return total;
    }

  private:
    const std::vector<CountedWord>& words_;
    std::vector<std::size_t> members_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> entryNode_;
    std::vector<std::uint32_t> entryOfNode_;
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
        // Counts the kept entries at a node and under it, so a node is needed while its count is
        // above 0.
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

    // Buckets over their own limit are cut first, whatever the budget; the rest is dropped from
    // all buckets together. A call of DropSome ends after a bounded round, hence the loops.
    void Run(std::uint64_t budget) {
        const std::uint64_t start = nodes_;
        for (int letter = 0; letter < 256; ++letter) {
            while (bucketNodes_[static_cast<std::size_t>(letter)] > kBucketNodeLimit)
                DropSome(letter, kBucketNodeLimit);
        }
        while (nodes_ > budget) {
            DropSome(-1, budget);
            // The last word dropped may free more than was needed: going from 300 nodes to 195
            // with a budget of 200 frees 105, told as 100 of 100.
            if (progress_ && start > budget)
                progress_(std::min(start - nodes_, start - budget), start - budget);
        }
    }

    // Dropping whole words leaves bytes over, up to those of the last one
    // dropped: the most frequent words left out that fit them are tried
    // back, each kept when it saves more in all.
    void Fill(std::uint64_t budget) {
        // A try ranks the offers of the whole trees again, so the number of tries is bounded.
        constexpr int kTries = 16;
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < t_.entries(); ++e)
            if (!kept_[e]) out.push_back(e);
        std::stable_sort(out.begin(), out.end(), [this](std::uint32_t a, std::uint32_t b) {
            return t_.count(a) > t_.count(b);
        });
        std::uint64_t best = t_.Total(kept_, offers_);
        int tries = 0;
        for (std::uint32_t e : out) {
            if (nodes_ >= budget || tries == kTries) break;
            const std::uint32_t added = Added(e);
            const std::uint8_t first = t_.nodes()[t_.node(e)].first;
            // A word too big for what is left is passed over without using up a try.
            if (nodes_ + added > budget || bucketNodes_[first] + added > kBucketNodeLimit) continue;
            ++tries;
            Keep(e);
            // The new word can push others out of the offers, so the total is worked out in full,
            // not by adding its own savings.
            const std::uint64_t total = t_.Total(kept_, offers_);
            if (total > best) {
                best = total;
            } else {
                // Drop takes back what Keep counted; the entry it returns is not needed here.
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
        // std::priority_queue gives the largest first, so the comparison of worth is turned round.
        bool operator<(const Candidate& other) const {
            // The least worth first; among equals the later in list order.
            if (worth != other.worth) return worth > other.worth;
            return entry < other.entry;
        }
    };

    // A word with a kept longer word below it would free no node: while "card" is kept, "car"
    // stays.
    bool Removable(std::uint32_t e) const { return kept_[e] && keptBelow_[t_.node(e)] == 1; }

    // Climbs while the word is the sole kept entry of the node. With "car" and "cartoon" kept,
    // "cartoon" frees 4 nodes and the climb stops at "car", which holds two.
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
        // A one-letter word frees no node, and the divisor must not be 0. A count of 40 saving 3
        // each over 4 nodes is worth 30.
        return value / std::max<std::uint32_t>(1, Freed(e));
    }

    // Works the offers out afresh, then drops words of the bucket `letter`
    // (or any, for -1) until that many go or the nodes fit the limit.
    void DropSome(int letter, std::uint64_t limit) {
        // These savings serve for the whole round, though drops let other words into the offers;
        // the bound on the round limits how far they go out of date.
        t_.Saved(kept_, offers_, saved_);
        std::priority_queue<Candidate> queue;
        for (std::uint32_t e = 0; e < t_.entries(); ++e) {
            if (Removable(e) && (letter < 0 || t_.nodes()[t_.node(e)].first == letter))
                queue.push(Candidate{Worth(e), e});
        }
        std::size_t left = 0;
        for (char k : kept_) left += k != 0;
        // With 400 words kept a round is 100 pops, with 40 it is 16. Pops that drop nothing count
        // as well.
        std::size_t round = std::max<std::size_t>(16, left / 4);
        auto over = [&] {
            return letter < 0 ? nodes_ > limit
                              : bucketNodes_[static_cast<std::size_t>(letter)] > limit;
        };
        while (round-- > 0 && over() && !queue.empty()) {
            Candidate c = queue.top();
            queue.pop();
            // An entry can be in the queue twice, since the one Drop returns may be waiting
            // already; the copy left over is passed by once the entry has gone.
            if (!Removable(c.entry)) continue;
            const double now = Worth(c.entry);
            if (now > c.worth) {  // more was freed before; it still goes in turn
                queue.push(Candidate{now, c.entry});
                continue;
            }
            const std::uint32_t next = Drop(c.entry);
            // With its neighbour gone this entry may free more nodes, or be removable for the
            // first time, so it is queued at its new worth.
            if (next != kNone && (letter < 0 || t_.nodes()[t_.node(next)].first == letter))
                queue.push(Candidate{Worth(next), next});
        }
    }

    // The nodes keeping `e` would add.
    std::uint32_t Added(std::uint32_t e) const {
        const auto& nodes = t_.nodes();
        std::uint32_t added = 0;
        // The nodes above a live one are live too, so the climb can stop at the first that holds a
        // kept entry.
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
            // A node is added on the step from 0 to 1, as Drop takes it away on the step from 1 to
            // 0.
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
        // The climb goes on to the root, since the counts above the fork change as well. If "card"
        // is dropped and "care" is the one word left in the bucket, "care" is returned and now
        // frees 3 nodes instead of 1.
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
            // In pre-order a first child directly follows its parent. The scan passes over dead
            // subtrees to the child of n that still holds the entry; keptBelow_[n] == 1 guarantees
            // there is one.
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

}  // namespace

WordChoice ChooseWords(const std::vector<CountedWord>& words, std::uint64_t budget,
                       std::size_t offers, bool mostFrequentOnly, const ProgressFn& progress) {
    offers = std::max<std::size_t>(offers, 1);
    std::vector<std::size_t> order(words.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Most frequent first; equal counts in an order of the words' own, so
    // that the order they come in changes nothing: their hashes, then their
    // texts.
    std::vector<std::uint64_t> hashes(words.size());
    // byCount reads these hashes, so a stretch of the order has to be hashed before it is sorted.
    auto hash = [&](auto from, auto to) {
        for (auto i = from; i != to; ++i) {
            const auto* text = reinterpret_cast<const std::uint8_t*>(words[*i].text.data());
            hashes[*i] = HashWord(text[0], text + 1, words[*i].text.size() - 1);
        }
    };
    auto byCount = [&](std::size_t a, std::size_t b) {
        if (words[a].count != words[b].count) return words[a].count > words[b].count;
        if (hashes[a] != hashes[b]) return hashes[a] < hashes[b];
        return words[a].text < words[b].text;
    };
    // Only the most frequent are looked at, far fewer than all when the
    // words are many: they are put in order first, the rest only if needed.
    std::size_t ordered = std::min(order.size(), static_cast<std::size_t>(budget) * 3 + 4096);
    // The threshold is found on a copy of the counts, and the partition takes in the ties at it,
    // so that hashes and not input order decide among them. Of counts 9, 7, 5, 5, 5, 2 with 3
    // asked for, the threshold is 5 and five words are ordered.
    if (ordered < order.size()) {
        std::vector<std::uint64_t> counts(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) counts[i] = words[i].count;
        const auto nth = counts.begin() + static_cast<std::ptrdiff_t>(ordered - 1);
        std::nth_element(counts.begin(), nth, counts.end(), std::greater<>());
        const std::uint64_t threshold = *nth;
        ordered = static_cast<std::size_t>(
            std::partition(order.begin(), order.end(),
                           [&](std::size_t i) { return words[i].count >= threshold; }) -
            order.begin());
    }
    hash(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ordered));
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ordered), byCount);

    // Most frequent first into one set of trees, counting the nodes each
    // new word adds: those that fit make the simple choice, twice as many
    // nodes the greedy's start (wider starts kept rare words that saved
    // little on text not seen: 23.0% against 23.4% at 10K in bench/quality.sh).
    std::unordered_set<std::string_view> prefixes;
    std::array<std::uint64_t, 256> bucketNodes{};
    std::uint64_t nodes = 0;
    std::uint64_t fitNodes = 0;
    std::vector<std::size_t> fits;
    std::vector<std::size_t> start;
    const std::uint64_t wide = budget * 2 + 64;
    bool full = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The words left have smaller counts than those before, so sorting them on their own keeps
        // the whole order right.
        if (k == ordered) {
            hash(order.begin() + static_cast<std::ptrdiff_t>(k), order.end());
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(k), order.end(), byCount);
            ordered = order.size();
        }
        const std::size_t i = order[k];
        const std::string_view text = words[i].text;
        std::size_t added = 0;
        // A prefix in the set has its shorter ones there too, so counting stops at the first one
        // found. After "card", "cargo" adds 2: "cargo" and "carg".
        for (std::size_t d = text.size(); d >= 2 && !prefixes.contains(text.substr(0, d)); --d)
            ++added;
        const auto first = static_cast<std::uint8_t>(text[0]);
        // Until the budget is full, a word its bucket has no room for is passed over. Later words
        // go to the greedy's start alone, and Dropping::Run cuts the buckets back to the limit.
        if (bucketNodes[first] + added > kBucketNodeLimit) {
            if (!full) continue;
        }
        // `full` does not go back to false: the first word over the budget ends the simple choice,
        // even if a later one would fit.
        if (!full && nodes + added > budget) full = true;
        if (nodes + added > wide) break;
        for (std::size_t d = 2; d <= text.size(); ++d) prefixes.insert(text.substr(0, d));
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
        // Both sides are in text order and the fitting words are part of the start, so one pass
        // matches them.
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
    // When the start holds nothing beyond the simple choice, there is nothing better for the
    // greedy to find.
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
    // Positions in `words`, ascending, whichever choice won.
    std::sort(choice.kept.begin(), choice.kept.end());
    return choice;
}

// The trees are built from the kept words alone, so every flag is set and words left out do not
// compete for the offers.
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

// Equal counts get equal frequencies and a larger count gets a larger one, within 1 to 32767. That
// order has room for at most 32767 distinct counts.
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
        // A share that rounds to 0 becomes 1, since a node of frequency 0 is not an entry.
        f[i] = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(share + 0.5L));
        // Pushed at least one past the count below it: counts 1, 2 and 1000000 give 1, 2 and
        // 32767.
        if (i > 0) f[i] = std::max(f[i], f[i - 1] + 1);
    }
    // The pushing can pass the top: 999999 and 1000000 give 32767 and 32768. The last is set back
    // to 32767, and the pass downwards makes the other 32766.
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
