/*
 * Reads a dictionary held as plain records and answers questions about it: totals, structural
 * problems, entry lists, predictions and differences. Bucket i lives in record i + 2, after the
 * header in record 1, and each bucket is read through a TreeReader in the image's byte order. No
 * state is kept between calls, so they may come in any order. ImageOfDatabase makes such an image
 * from an open database. The entry lists that ListEntries returns are in the form DiffEntries
 * compares.
 */
#include "dictionary/inspect.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <queue>
#include <unordered_map>

#include "dictionary/bucket_layout.h"
#include "dictionary/dictionary.h"
#include "dictionary/image_tree.h"
#include "dictionary/tree_check.h"
#include "engine/record_store.h"
#include "pdb/name_encoding.h"

namespace lexicard {

DictionarySummary Summarize(const DictionaryImage& image) {
    DictionarySummary s;
    // A missing or short header is no error here: RecordBytes gives 0 for a field past the end, so
    // the totals read as 0.
    RecordBytes header(RecordOf(image, 1), image.bigEndian);
    s.words = header.U32(0);
    s.totalSize = header.U32(4);
    s.maxFrequency = header.U16(8);
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        TreeReader t = BucketTree(image, i);
        BucketSummary b;
        b.index = i;
        b.keyChar = BucketKeyChar(i);
        // Without a root the summary keeps its index and key character, and its numbers stay 0.
        if (t.HasRoot()) {
            b.entries = t.entryCount();
            b.bytes = t.length();
            b.maxFrequency = t.maxBelow(kRootOffset);
            b.full = t.length() >= kMaxBucketLength;
        }
        s.buckets.push_back(b);
    }
    // The header's entryCount covers words alone, so the phrase count comes from the bucket
    // itself. The loop has pushed all 63 buckets, which makes index 26 valid.
    s.phrases = s.buckets[kPhraseBucket].entries;
    return s;
}

std::vector<Problem> CheckDictionary(const DictionaryImage& image) {
    std::vector<Problem> problems;
    RecordBytes header(RecordOf(image, 1), image.bigEndian);
    // Missing means that the image has no such position. An image from ImageOfDatabase has 64
    // positions, so there an absent header is an empty record and is reported as short of 24
    // bytes.
    if (RecordOf(image, 1) == nullptr) {
        problems.push_back(Problem{-1, 0, "header record missing"});
    } else if (header.size() < kHeaderSize) {
        problems.push_back(
            Problem{-1, 0, Describe("header record is %zu bytes, short of 24", header.size())});
    }
    // The header's totals can be judged only when every bucket is there.
    bool allBuckets = true;
    // Starts at 24 because totalSize includes the header. With 63 buckets of length 100 it would
    // have to be 24 + 6300 = 6324.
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
        auto report = [&](std::uint32_t offset, std::string text, bool) {
            problems.push_back(Problem{bucket, offset, std::move(text)});
        };
        // CheckTree still runs, to report what is wrong, but its count is dropped. With this
        // bucket's share unknown, comparing the totals would only add misleading problems.
        if (!t.HasRoot()) {
            CheckTree(t, report);
            allBuckets = false;
            continue;
        }
        totalSize += t.length();
        std::uint32_t entries = CheckTree(t, report);
        // The phrase bucket's length counts in totalSize, but its entries do not count in
        // entryCount.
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
    // Bucket order is the first level of the list order, so this loop must go up by index.
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        if (i != kPhraseBucket) WalkEntries(BucketTree(image, i), true, take);
    }
    return entries;
}

// Finds the prefix's node, then expands subtrees from a queue ordered by the best frequency each
// can hold. If "ca" has frequency 3 and "cat" below it 9, the subtree "ca" enters with worth 9 and
// is split into the entry "ca" (3) and the subtree "cat" (9), so "cat" is found first.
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
    // Only the first character is folded, since it chooses the bucket. The others must match the
    // stored bytes exactly.
    folded[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(folded[0])));
    std::size_t index = kPhraseBucket;
    std::string spelled;  // the text of the node the walk starts from
    std::string_view key = folded;
    if (!phrases) {
        auto word = BucketIndexOf(static_cast<std::uint8_t>(folded[0]));
        // A word bucket's root stands for the first character, so the walk starts with that
        // character spelled and the rest as key. Phrases keep the whole prefix as key, because
        // their root adds no character.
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
        // A sibling list cannot be longer than the node count. The step limit ends the search in a
        // damaged list that loops.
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
    // The queue's top is the item that comes after no other. An entry's text never sorts before
    // that of a subtree holding it, so opening the smaller text first among equal worths keeps
    // list order. Characters compare unsigned, or those above 127 would sort before the letters.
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
        // Entries have at most kMaxEntryText characters, so nothing deeper is looked at.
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
    // The start node is marked too, so that a link back to it does not bring it in again.
    seen[TreeReader::IndexOf(node)] = 1;
    pushChildren(node, spelled);
    // An entry taken from the top is final, provided maxBelow is right: whatever is still queued
    // is worth no more. The walk can therefore stop at `count` without looking at the rest.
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
    // For a text that occurs twice, emplace keeps the first frequency. Texts compare byte for
    // byte, so a difference in case makes two entries.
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
    // Frequencies are not compared again here, as the first loop has already listed the changed
    // ones.
    for (const ListedEntry& e : b) {
        if (!inA.contains(e.text)) d.added.push_back(e);
    }
    return d;
}

DictionaryImage ImageOfDatabase(RecordStore& store, std::uint16_t db) {
    DictionaryImage image;
    image.bigEndian = false;
    for (std::uint16_t n = 1; n <= 64; ++n) {
        std::uint16_t size = 0;
        std::vector<std::uint8_t> bytes;
        if (store.GetRecordSize(db, n, size) == StoreOk) {
            bytes.resize(size);
            if (size > 0) store.ReadRecord(db, n, bytes.data(), 0, size);
        }
        // An absent record is pushed as an empty one, so that record n stays at position n - 1,
        // where RecordOf looks for it.
        image.records.push_back(std::move(bytes));
    }
    return image;
}

std::string ProblemText(const Problem& problem) {
    std::string where = "header";
    // Bucket -1 keeps the name "header". It must not reach BucketKeyChar, which takes an unsigned
    // index.
    if (problem.bucket >= 0) {
        const auto index = static_cast<std::size_t>(problem.bucket);
        where = "bucket " + std::to_string(index) + " (" +
                FromWindows1252(std::string(1, static_cast<char>(BucketKeyChar(index)))) + ")";
    }
    return where + ", offset " + std::to_string(problem.offset) + ": " + problem.text;
}

}  // namespace lexicard
