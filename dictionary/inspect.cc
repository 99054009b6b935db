#include "dictionary/inspect.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <queue>
#include <unordered_map>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "dictionary/image_tree.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

__attribute__((format(printf, 1, 2))) std::string Describe(const char* format, ...) {
    char text[160];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The checks of one bucket's tree; returns its entries counted as the
// format counts them.
std::uint32_t CheckBucket(const TreeReader& t, int bucket, std::vector<Problem>& problems) {
    auto report = [&](std::uint32_t offset, std::string text) {
        problems.push_back(Problem{bucket, offset, std::move(text)});
    };
    if (t.length() != t.size()) {
        report(0, Describe("length %u is not the record's size %u", t.length(),
                           static_cast<unsigned>(t.size())));
    }
    const std::uint32_t nodes = t.nodeCount();
    if ((t.size() - kRootOffset) % kNodeSize != 0) {
        report(static_cast<std::uint32_t>(kRootOffset + nodes * kNodeSize),
               "bytes after the last whole node");
    }
    std::vector<std::uint8_t> reached(nodes, 0);
    std::uint32_t entries = 0;
    // Depth-first with an explicit stack: damaged records can be deep.
    struct Frame {
        std::uint16_t node;
        bool visited;  // children done: check maxBelow on the way up
    };
    std::vector<std::uint16_t> largestBelow(nodes, 0);
    std::vector<std::uint16_t> parentOf(nodes, 0);
    std::vector<Frame> stack{{kRootOffset, false}};
    reached[0] = 1;
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        std::uint16_t n = frame.node;
        std::size_t i = TreeReader::IndexOf(n);
        if (frame.visited) {
            if (t.maxBelow(n) != largestBelow[i]) {
                report(n, Describe("maxBelow %u is not %u, the largest frequency below it",
                                   t.maxBelow(n), largestBelow[i]));
            }
            if (n != kRootOffset) {
                std::size_t p = TreeReader::IndexOf(parentOf[i]);
                std::uint16_t up = std::max(largestBelow[i], t.frequency(n));
                largestBelow[p] = std::max(largestBelow[p], up);
            }
            continue;
        }
        if (t.frequency(n) > kLargestFrequency) {
            report(n, Describe("frequency %u is above 32767", t.frequency(n)));
        }
        if (n != kRootOffset && t.IsEntryEnd(n)) ++entries;
        stack.push_back(Frame{n, true});
        std::uint16_t link = t.child(n);
        int previous = -1;
        // Siblings are pushed in reverse so they are checked in order.
        std::vector<std::uint16_t> children;
        for (std::uint32_t from = n; link != 0; from = link, link = t.next(link)) {
            if (!t.IsNode(link)) {
                report(from, Describe("link %u leads outside the record or between nodes", link));
                break;
            }
            std::size_t j = TreeReader::IndexOf(link);
            if (reached[j]) {
                report(link, "node reached twice");
                break;
            }
            reached[j] = 1;
            parentOf[j] = n;
            if (static_cast<int>(t.ch(link)) <= previous) {
                report(link,
                       Describe("sibling '%c' (%u) does not follow the one before it in order",
                                t.ch(link) >= 32 && t.ch(link) < 127 ? t.ch(link) : '?',
                                static_cast<unsigned>(t.ch(link))));
            }
            previous = t.ch(link);
            children.push_back(link);
        }
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, false});
    }
    if (t.next(kRootOffset) != 0) report(kRootOffset, "the root has a next sibling");
    for (std::uint32_t i = 1; i < nodes; ++i) {
        if (!reached[i])
            report(static_cast<std::uint32_t>(kRootOffset + i * kNodeSize),
                   "node never reached from the root");
    }
    if (t.entryCount() != entries) {
        report(0, Describe("entryCount %u is not the %u entries the tree holds", t.entryCount(),
                           entries));
    }
    return entries;
}

}  // namespace

DictionarySummary Summarize(const DictionaryImage& image) {
    DictionarySummary s;
    RecordBytes header(RecordOf(image, 1), image.bigEndian);
    s.words = header.U32(0);
    s.totalSize = header.U32(4);
    s.maxFrequency = header.U16(8);
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        TreeReader t = BucketTree(image, i);
        BucketSummary b;
        b.index = i;
        b.keyChar = BucketKeyChar(i);
        if (t.HasRoot()) {
            b.entries = t.entryCount();
            b.bytes = t.length();
            b.maxFrequency = t.maxBelow(kRootOffset);
            b.full = t.length() >= kMaxBucketLength;
        }
        s.buckets.push_back(b);
    }
    s.phrases = s.buckets[kPhraseBucket].entries;
    return s;
}

std::vector<Problem> CheckDictionary(const DictionaryImage& image) {
    std::vector<Problem> problems;
    RecordBytes header(RecordOf(image, 1), image.bigEndian);
    if (RecordOf(image, 1) == nullptr) {
        problems.push_back(Problem{-1, 0, "header record missing"});
    } else if (header.size() < kHeaderSize) {
        problems.push_back(
            Problem{-1, 0, Describe("header record is %zu bytes, short of 24", header.size())});
    }
    // The header's totals can be judged only when every bucket is there.
    bool allBuckets = true;
    std::uint64_t totalSize = kHeaderSize;
    std::uint64_t words = 0;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        TreeReader t = BucketTree(image, i);
        int bucket = static_cast<int>(i);
        if (RecordOf(image, i + 2) == nullptr) {
            problems.push_back(Problem{bucket, 0, Describe("record %zu missing", i + 2)});
            allBuckets = false;
            continue;
        }
        if (!t.HasRoot()) {
            problems.push_back(
                Problem{bucket, 0,
                        Describe("record is %zu bytes, short of an empty bucket's 14", t.size())});
            allBuckets = false;
            continue;
        }
        totalSize += t.length();
        std::uint32_t entries = CheckBucket(t, bucket, problems);
        if (i != kPhraseBucket) words += entries;
    }
    if (allBuckets && header.size() >= kHeaderSize) {
        if (header.U32(4) != totalSize) {
            problems.push_back(
                Problem{-1, 4,
                        Describe("totalSize %u is not %llu, 24 plus the buckets' lengths",
                                 header.U32(4), static_cast<unsigned long long>(totalSize))});
        }
        if (header.U32(0) != words) {
            problems.push_back(
                Problem{-1, 0,
                        Describe("entryCount %u is not the %llu words the buckets hold",
                                 header.U32(0), static_cast<unsigned long long>(words))});
        }
    }
    return problems;
}

std::vector<ListedEntry> ListEntries(const DictionaryImage& image, bool phrases) {
    std::vector<ListedEntry> entries;
    auto take = [&](std::string_view text, std::uint16_t frequency) {
        entries.push_back(ListedEntry{std::string(text), frequency});
    };
    if (phrases) {
        WalkEntries(BucketTree(image, kPhraseBucket), false, take);
        return entries;
    }
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (i != kPhraseBucket) WalkEntries(BucketTree(image, i), true, take);
    }
    return entries;
}

std::vector<ListedEntry> Predict(const DictionaryImage& image, std::string_view prefix,
                                 std::size_t count, bool phrases, std::size_t* visited) {
    std::size_t looked = 0;
    std::vector<ListedEntry> found;
    auto done = [&] {
        if (visited) *visited = looked;
        return found;
    };
    if (prefix.empty() || count == 0) return done();
    std::string folded(prefix);
    folded[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(folded[0])));
    std::size_t index = kPhraseBucket;
    std::string spelled;  // the text of the node the walk starts from
    std::string_view key = folded;
    if (!phrases) {
        auto word = BucketIndexOf(static_cast<std::uint8_t>(folded[0]));
        if (!word || *word == kPhraseBucket) return done();
        index = *word;
        spelled = folded.substr(0, 1);
        key.remove_prefix(1);
    }
    TreeReader t = BucketTree(image, index);
    if (!t.HasRoot()) return done();

    // Down to the prefix's node, one sibling list a character.
    std::uint16_t node = kRootOffset;
    for (char c : key) {
        std::uint16_t n = t.Child(node);
        std::uint32_t steps = 0;
        while (n != 0 && t.ch(n) != static_cast<std::uint8_t>(c) && steps++ < t.nodeCount()) {
            ++looked;
            n = t.Next(n);
        }
        ++looked;
        if (n == 0 || t.ch(n) != static_cast<std::uint8_t>(c)) return done();
        node = n;
        spelled.push_back(c);
    }

    // Items are a node's entry (`whole` false) or everything below and
    // including a node, worth at most the larger of its frequency and
    // maxBelow. Highest worth first; among equals the smaller text, which
    // is the earlier in list order, and a subtree before its own entry.
    struct Item {
        std::uint16_t worth;
        std::string text;
        std::uint16_t node;
        bool whole;
    };
    auto later = [](const Item& a, const Item& b) {
        if (a.worth != b.worth) return a.worth < b.worth;
        if (a.text != b.text) {
            return std::lexicographical_compare(
                b.text.begin(), b.text.end(), a.text.begin(), a.text.end(), [](char x, char y) {
                    return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y);
                });
        }
        return !a.whole && b.whole;
    };
    std::priority_queue<Item, std::vector<Item>, decltype(later)> queue(later);
    std::vector<std::uint8_t> seen(t.nodeCount(), 0);
    auto pushChildren = [&](std::uint16_t parent, const std::string& text) {
        if (text.size() >= kMaxEntryText) return;
        for (std::uint16_t c = t.Child(parent); c != 0; c = t.Next(c)) {
            if (seen[TreeReader::IndexOf(c)]) break;  // a damaged record's loop
            seen[TreeReader::IndexOf(c)] = 1;
            ++looked;
            queue.push(Item{std::max(t.frequency(c), t.maxBelow(c)),
                            text + static_cast<char>(t.ch(c)), c, true});
        }
    };
    // A bucket's root holds a one-letter word when it has a frequency.
    if ((node != kRootOffset || !phrases) && t.frequency(node) != 0) {
        queue.push(Item{t.frequency(node), spelled, node, false});
    }
    seen[TreeReader::IndexOf(node)] = 1;
    pushChildren(node, spelled);
    while (!queue.empty() && found.size() < count) {
        Item item = queue.top();
        queue.pop();
        if (!item.whole) {
            found.push_back(ListedEntry{item.text, item.worth});
            continue;
        }
        if (t.frequency(item.node) != 0) {
            queue.push(Item{t.frequency(item.node), item.text, item.node, false});
        }
        pushChildren(item.node, item.text);
    }
    return done();
}

EntryDifference DiffEntries(const std::vector<ListedEntry>& a, const std::vector<ListedEntry>& b) {
    std::unordered_map<std::string, std::uint16_t> inA;
    std::unordered_map<std::string, std::uint16_t> inB;
    for (const ListedEntry& e : a) inA.emplace(e.text, e.frequency);
    for (const ListedEntry& e : b) inB.emplace(e.text, e.frequency);
    EntryDifference d;
    for (const ListedEntry& e : a) {
        auto other = inB.find(e.text);
        if (other == inB.end()) {
            d.removed.push_back(e);
        } else if (other->second != e.frequency) {
            d.changed.push_back(EntryDifference::Changed{e.text, e.frequency, other->second});
        }
    }
    for (const ListedEntry& e : b) {
        if (!inA.contains(e.text)) d.added.push_back(e);
    }
    return d;
}

DictionaryImage ImageOfDatabase(std::uint16_t db) {
    DictionaryImage image;
    image.bigEndian = false;
    for (std::uint16_t n = 1; n <= 64; ++n) {
        std::uint16_t size = 0;
        std::vector<std::uint8_t> bytes;
        if (theStore->GetRecordSize(db, n, size) == StoreOk) {
            bytes.resize(size);
            if (size > 0) theStore->ReadRecord(db, n, bytes.data(), 0, size);
        }
        image.records.push_back(std::move(bytes));
    }
    return image;
}

}  // namespace lexicard
