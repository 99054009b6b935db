// A bucket's tree held in process memory for long runs of edits, node for
// node as its record holds it: the same order and fields, with links as node
// numbers and a parent per node. It is loaded once, edited with the same
// rules as the record operations, and stored back once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lexicard {

struct NativeNode {
    std::uint8_t ch = 0;
    std::uint8_t pad = 0;
    std::uint16_t frequency = 0;
    std::uint16_t maxBelow = 0;
    // Node numbers: the node at record offset 4 + 10 n is node n, the root
    // is node 0, and 0 in a link means none, as the root is nobody's child.
    std::uint16_t child = 0;
    std::uint16_t next = 0;
    std::uint16_t parent = 0;
};

class NativeBucket {
  public:
    // Takes the record as it is; false, leaving the bucket empty, when the
    // record is missing or is not a well-formed tree (a length other than its
    // size, a link off a node, a node reached twice or never, siblings out
    // of order).
    bool Load(std::uint16_t db, std::uint16_t record);
    // Writes the record back, resized to the nodes held.
    bool Store(std::uint16_t db, std::uint16_t record) const;

    std::uint16_t Length() const;
    std::uint16_t EntryCount() const { return entryCount_; }
    std::uint16_t MaxFrequency() const { return nodes_[0].maxBelow; }
    std::size_t NodeCount() const { return nodes_.size(); }
    const NativeNode& node(std::uint16_t n) const { return nodes_[n]; }

    // Counts as a stored entry's end, as the record operations decide.
    bool IsEntryEnd(std::uint16_t n) const {
        const NativeNode& x = nodes_[n];
        return x.frequency != 0 || (x.child == 0 && x.next == 0);
    }
    // The node at which the key's path ends, or 0.
    std::uint16_t FindNode(std::string_view key) const;
    // As a record's insertion: refused when the bucket is at its size limit;
    // the node that ends the key, or 0 when refused.
    std::uint16_t Insert(std::string_view key, std::uint16_t frequency);
    // Sets the frequency of node `target` and brings maxBelow up to date
    // towards the root, stopping where the record operation stops.
    void ApplyFrequency(std::uint16_t target, std::uint16_t frequency);
    // Raises the entry ending at `target` by the bucket's step (`shift`),
    // rescaling the whole bucket when it passes 32767.
    void Bump(std::uint16_t target, std::uint16_t shift);

  private:
    std::uint16_t LargestAmongChildren(std::uint16_t n) const;

    std::uint16_t entryCount_ = 0;
    std::vector<NativeNode> nodes_;
};

}  // namespace lexicard
