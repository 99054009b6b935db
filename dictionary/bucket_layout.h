// The bytes of a bucket record: a 4-byte head (length, entryCount) and
// 10-byte tree nodes, little-endian while worked on.
#pragma once

#include <cstdint>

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

// A view of a locked bucket record. Links are followed only when they are
// well formed and the whole node lies inside the record, so a damaged record
// can never lead outside its bytes.
class BucketView {
  public:
    BucketView(std::uint8_t* bytes, std::uint16_t size) : bytes_(bytes), size_(size) {}

    std::uint16_t size() const { return size_; }
    std::uint8_t* bytes() const { return bytes_; }
    std::uint32_t nodeCount() const {
        return size_ < kRootOffset ? 0u : (size_ - kRootOffset) / std::uint32_t{kNodeSize};
    }
    bool HasRoot() const { return size_ >= kEmptyBucketSize; }

    bool IsNode(std::uint32_t link) const {
        return link >= kRootOffset && link < kLinkLimit && (link - kRootOffset) % kNodeSize == 0 &&
               link + kNodeSize <= size_;
    }

    std::uint16_t length() const { return Get16(0); }
    void setLength(std::uint16_t v) { Put16(0, v); }
    std::uint16_t entryCount() const { return Get16(2); }
    void setEntryCount(std::uint16_t v) { Put16(2, v); }

    std::uint8_t ch(std::uint32_t node) const { return bytes_[node]; }
    std::uint16_t frequency(std::uint32_t node) const { return Get16(node + 2); }
    std::uint16_t maxBelow(std::uint32_t node) const { return Get16(node + 4); }
    std::uint16_t child(std::uint32_t node) const { return Get16(node + 6); }
    std::uint16_t next(std::uint32_t node) const { return Get16(node + 8); }
    void setFrequency(std::uint32_t node, std::uint16_t v) { Put16(node + 2, v); }
    void setMaxBelow(std::uint32_t node, std::uint16_t v) { Put16(node + 4, v); }
    void setChild(std::uint32_t node, std::uint16_t v) { Put16(node + 6, v); }
    void setNext(std::uint32_t node, std::uint16_t v) { Put16(node + 8, v); }
    // The linked node, or 0 when the link leads nowhere valid.
    std::uint16_t Child(std::uint32_t node) const { return Follow(child(node)); }
    std::uint16_t Next(std::uint32_t node) const { return Follow(next(node)); }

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
    std::uint16_t Get16(std::uint32_t at) const { return GetLe16(bytes_ + at); }
    void Put16(std::uint32_t at, std::uint16_t v) { PutLe16(bytes_ + at, v); }

    std::uint8_t* bytes_;
    std::uint16_t size_;
};

}  // namespace lexicard
