// A bucket's tree held in process memory for long runs of edits, node for
// node as its record holds it: the same order and fields, with links as node
// numbers and a parent per node. It is loaded once, edited with the same
// rules as the record operations, and stored back once.
//
// Only insertions and raises happen to it, so every node's maxBelow stays
// the largest frequency below it: it is worked out once, when the tree is
// stored, rather than carried up the path at every raise. Only the bucket's
// maximum, which decides the raises, is kept as it goes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lexicard {

struct NativeNode {
    std::uint8_t ch = 0;
    std::uint8_t pad = 0;
    std::uint16_t frequency = 0;
    // Node numbers: the node at record offset 4 + 10 n is node n, the root
    // is node 0, and 0 in a link means none, as the root is nobody's child.
    std::uint16_t child = 0;
    std::uint16_t next = 0;
};

class NativeBucket {
  public:
    // Takes the record as it is; false, leaving the bucket empty, when the
    // record is missing or is not a well-formed tree: a length other than
    // its size, a link off a node, a node reached twice or never, siblings
    // out of order, a parent after its child, or a maxBelow other than the
    // largest frequency below.
    bool Load(std::uint16_t db, std::uint16_t record);
    // Writes the record back, resized to the nodes held.
    bool Store(std::uint16_t db, std::uint16_t record) const;

    std::uint16_t Length() const;
    std::uint16_t EntryCount() const { return entryCount_; }
    // The root's maxBelow.
    std::uint16_t MaxFrequency() const { return maximum_; }
    std::size_t NodeCount() const { return nodes_.size(); }
    const NativeNode& node(std::uint16_t n) const { return nodes_[n]; }
    std::uint16_t parent(std::uint16_t n) const { return parents_[n]; }

    // Counts as a stored entry's end, as the record operations decide.
    bool IsEntryEnd(std::uint16_t n) const {
        const NativeNode& x = nodes_[n];
        return x.frequency != 0 || (x.child == 0 && x.next == 0);
    }
    // As a record's insertion: refused when the bucket is at its size limit;
    // the node that ends the key, or 0 when refused.
    std::uint16_t Insert(std::string_view key, std::uint16_t frequency);
    // Raises the entry ending at `target` by the bucket's step (`shift`),
    // rescaling the whole bucket when it passes 32767.
    void Bump(std::uint16_t target, std::uint16_t shift) {
        std::uint32_t top = maximum_;
        std::uint32_t step = shift < 32 ? top >> shift : 0;
        if (step == 0) step = 1;
        std::uint32_t raised = nodes_[target].frequency + step;
        if (raised > top) raised = top + 1;
        if (raised > 0xFFFF) raised = 0xFFFF;
        nodes_[target].frequency = static_cast<std::uint16_t>(raised);
        if (raised > maximum_) maximum_ = static_cast<std::uint16_t>(raised);
        if (raised > 32767) Rescale();
    }

  private:
    // Divides every frequency by 8, keeping those that were not 0 at 1 or
    // more.
    void Rescale();
    // The largest frequency below each node.
    std::vector<std::uint16_t> MaxBelow() const;

    std::uint16_t entryCount_ = 0;
    std::uint16_t maximum_ = 0;
    std::vector<NativeNode> nodes_;
    std::vector<std::uint16_t> parents_;
};

}  // namespace lexicard
