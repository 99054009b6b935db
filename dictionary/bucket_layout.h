// The bytes of a bucket record: a 4-byte head (length, entryCount) and
// 10-byte tree nodes, little-endian while worked on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/byte_order.h"

namespace lexicard {

inline constexpr std::uint16_t kNodeSize = 10;
inline constexpr std::uint16_t kRootOffset = 4;
inline constexpr std::uint16_t kEmptyBucketSize = 14;
// Insertions stop here, so that nodes stay below the link limit.
inline constexpr std::uint16_t kMaxBucketLength = 64000;
inline constexpr std::uint16_t kLinkLimit = 65000;
// Longest text a tree spells, first character included.
inline constexpr std::size_t kMaxEntryText = 99;

struct TreeNode {
    std::uint8_t ch = 0;
    std::uint8_t pad = 0;
    std::uint16_t frequency = 0;
    std::uint16_t maxBelow = 0;
    std::uint16_t child = 0;
    std::uint16_t next = 0;
};

// The rules of a tree's nodes, for the records and the tree in memory alike.

// Frequencies the callers store, and past which a raise rescales a bucket.
inline constexpr std::uint16_t kLargestFrequency = 32767;

// A stored entry ends at a node with a frequency, or at one with neither a
// child nor a next sibling.
inline bool IsEntryEnd(std::uint16_t frequency, std::uint16_t child, std::uint16_t next) {
    return frequency != 0 || (child == 0 && next == 0);
}

// An entry at `current` raised in a bucket whose largest frequency is `top`:
// by top >> shift, at least 1, to one past `top` at most (and 65535).
inline std::uint32_t RaisedFrequency(std::uint32_t current, std::uint32_t top,
                                     std::uint16_t shift) {
    std::uint32_t step = shift < 32 ? top >> shift : 0;
    if (step == 0) step = 1;
    std::uint32_t raised = current + step;
    if (raised > top) raised = top + 1;
    return raised > 0xFFFF ? 0xFFFF : raised;
}

// A frequency (or maxBelow) of a bucket rescaled after a raise past
// kLargestFrequency: divided by 8, kept at 1 when it was not 0.
inline std::uint16_t Rescaled(std::uint16_t value) {
    auto scaled = static_cast<std::uint16_t>(value / 8);
    return value != 0 && scaled == 0 ? std::uint16_t{1} : scaled;
}

// A view of a bucket record's bytes, little-endian as worked on (or in
// either byte order, read only, as a file holds them). Links are followed
// only when they are well formed and the whole node lies inside the record,
// and reads past its end give 0, so a damaged record can never lead outside
// its bytes.
template <typename Byte>
class BasicTreeView {
  public:
    BasicTreeView(Byte* bytes, std::size_t size, bool bigEndian = false)
        : bytes_(bytes), size_(bytes == nullptr ? 0 : size), bigEndian_(bigEndian) {}

    std::size_t size() const { return size_; }
    Byte* bytes() const { return bytes_; }
    std::uint32_t nodeCount() const {
        return size_ < kRootOffset ? 0u
                                   : static_cast<std::uint32_t>((size_ - kRootOffset) / kNodeSize);
    }
    bool HasRoot() const { return size_ >= kEmptyBucketSize; }

    bool IsNode(std::uint32_t link) const { return IsNodeOf(link, size_); }
    // Whether `link` leads to a whole node of a record of `size` bytes.
    static bool IsNodeOf(std::uint32_t link, std::size_t size) {
        return link >= kRootOffset && link < kLinkLimit && (link - kRootOffset) % kNodeSize == 0 &&
               link + kNodeSize <= size;
    }

    std::uint16_t length() const { return Get16(0); }
    std::uint16_t entryCount() const { return Get16(2); }
    std::uint8_t ch(std::uint32_t node) const { return node < size_ ? bytes_[node] : 0; }
    std::uint16_t frequency(std::uint32_t node) const { return Get16(node + 2); }
    std::uint16_t maxBelow(std::uint32_t node) const { return Get16(node + 4); }
    std::uint16_t child(std::uint32_t node) const { return Get16(node + 6); }
    std::uint16_t next(std::uint32_t node) const { return Get16(node + 8); }
    // The linked node, or 0 when the link leads nowhere valid.
    std::uint16_t Child(std::uint32_t node) const { return Follow(child(node)); }
    std::uint16_t Next(std::uint32_t node) const { return Follow(next(node)); }
    bool IsEntryEnd(std::uint32_t node) const {
        return lexicard::IsEntryEnd(frequency(node), child(node), next(node));
    }

    void setLength(std::uint16_t v) { Put16(0, v); }
    void setEntryCount(std::uint16_t v) { Put16(2, v); }
    void setFrequency(std::uint32_t node, std::uint16_t v) { Put16(node + 2, v); }
    void setMaxBelow(std::uint32_t node, std::uint16_t v) { Put16(node + 4, v); }
    void setChild(std::uint32_t node, std::uint16_t v) { Put16(node + 6, v); }
    void setNext(std::uint32_t node, std::uint16_t v) { Put16(node + 8, v); }

    static std::size_t IndexOf(std::uint32_t node) { return (node - kRootOffset) / kNodeSize; }

    void PutNode(std::uint32_t node, const TreeNode& n) {
        bytes_[node] = n.ch;
        bytes_[node + 1] = n.pad;
        setFrequency(node, n.frequency);
        setMaxBelow(node, n.maxBelow);
        setChild(node, n.child);
        setNext(node, n.next);
    }

    // Largest frequency or maxBelow among the children of `node`.
    std::uint16_t LargestAmongChildren(std::uint32_t node) const {
        std::uint16_t best = 0;
        std::uint32_t steps = 0;
        for (std::uint16_t c = Child(node); c != 0 && steps < nodeCount(); c = Next(c), ++steps) {
            if (frequency(c) > best) best = frequency(c);
            if (maxBelow(c) > best) best = maxBelow(c);
        }
        return best;
    }

  private:
    std::uint16_t Follow(std::uint16_t link) const { return IsNode(link) ? link : 0; }
    std::uint16_t Get16(std::uint32_t at) const {
        if (at + 2 > size_) return 0;
        return bigEndian_ ? GetBe16(bytes_ + at) : GetLe16(bytes_ + at);
    }
    void Put16(std::uint32_t at, std::uint16_t v) {
        if (bigEndian_) {
            PutBe16(bytes_ + at, v);
        } else {
            PutLe16(bytes_ + at, v);
        }
    }

    Byte* bytes_;
    std::size_t size_;
    bool bigEndian_;
};

// A record locked for editing, little-endian.
using BucketView = BasicTreeView<std::uint8_t>;
// A record read as a file or an image holds it.
using TreeReader = BasicTreeView<const std::uint8_t>;

// Every entry of the tree in list order, as the list writers give them:
// pre-order, siblings as linked, an entry wherever a frequency is not 0,
// from the root's own letter (word buckets) or from its children (the
// phrase bucket). Each node is visited at most once, so a walk through a
// damaged record whose links loop still ends; texts stop at kMaxEntryText.
template <typename View, typename Visit>
void WalkEntries(const View& v, bool fromRoot, Visit&& visit) {
    if (!v.HasRoot()) return;
    char text[kMaxEntryText];
    std::uint32_t budget = v.nodeCount();
    auto siblings = [&](auto& self, std::uint16_t node, std::size_t depth) -> void {
        for (std::uint16_t n = node; n != 0 && budget > 0; n = v.Next(n)) {
            --budget;
            text[depth] = static_cast<char>(v.ch(n));
            if (v.frequency(n) != 0) visit(std::string_view(text, depth + 1), v.frequency(n));
            const std::uint16_t child = v.Child(n);
            if (child != 0 && depth + 1 < kMaxEntryText) self(self, child, depth + 1);
        }
    };
    if (!fromRoot) {
        siblings(siblings, v.Child(kRootOffset), 0);
        return;
    }
    --budget;
    text[0] = static_cast<char>(v.ch(kRootOffset));
    if (v.frequency(kRootOffset) != 0) visit(std::string_view(text, 1), v.frequency(kRootOffset));
    siblings(siblings, v.Child(kRootOffset), 1);
}

}  // namespace lexicard
