// A bucket's tree held in process memory for long runs of edits, node for
// node as its record holds it: the same order and fields, with links as node
// numbers and a parent per node. It is loaded once, edited with the same
// rules as the record operations, and stored back once.
//
// Insertions, raises and the removals of pruning all keep every node's
// maxBelow the largest frequency below it, as the record operations do: it
// is worked out once, when the tree is stored, rather than carried up the
// path at every change. Only the bucket's maximum, which decides the raises,
// is kept as it goes. Removed nodes stay in place, marked, until the tree is
// stored; the survivors keep their order.
#pragma once

#include <cstdint>
#include <queue>
#include <string_view>
#include <vector>

#include "dictionary/bucket_layout.h"

namespace lexicard {

class RecordStore;

struct NativeNode {
    std::uint8_t ch = 0;
    std::uint8_t pad = 0;
    std::uint16_t frequency = 0;
    // Node numbers: the node at record offset 4 + 10 n when loaded (or the
    // n-th node appended after them) is node n, the root
    // is node 0, and 0 in a link means none, as the root is nobody's child.
    std::uint16_t child = 0;
    std::uint16_t next = 0;
};

class NativeBucket {
  public:
    // Takes the record as it is; false, leaving the bucket empty, when the
    // record is missing or `CheckTree` finds what stops editing, so that a
    // bucket is edited exactly when `check` finds nothing wrong with its
    // shape.
    bool Load(RecordStore& store, std::uint16_t db, std::uint16_t record);
    // Writes the record back, resized to the nodes held.
    bool Store(RecordStore& store, std::uint16_t db, std::uint16_t record) const;

    // 4 + 10 bytes a node, removed nodes left out.
    std::uint16_t Length() const {
        return static_cast<std::uint16_t>(4 + 10 * (nodes_.size() - removed_));
    }
    std::uint16_t EntryCount() const { return entryCount_; }
    // The root's maxBelow.
    std::uint16_t MaxFrequency() const {
        if (maximumStale_) RefreshMaximum();
        return maximum_;
    }
    std::size_t NodeCount() const { return nodes_.size(); }
    const NativeNode& node(std::uint16_t n) const { return nodes_[n]; }
    std::uint16_t parent(std::uint16_t n) const { return parents_[n]; }
    bool IsRemoved(std::uint16_t n) const { return n != 0 && parents_[n] == kRemoved; }

    // Counts as a stored entry's end, as the record operations decide.
    bool IsEntryEnd(std::uint16_t n) const {
        const NativeNode& x = nodes_[n];
        return lexicard::IsEntryEnd(x.frequency, x.child, x.next);
    }
    // As a record's insertion: refused when the bucket is at its size limit;
    // the node that ends the key, or 0 when refused.
    std::uint16_t Insert(std::string_view key, std::uint16_t frequency);
    // Raises the entry ending at `target` by the bucket's step (`shift`),
    // rescaling the whole bucket when it passes 32767.
    void Bump(std::uint16_t target, std::uint16_t shift) {
        const std::uint32_t raised =
            RaisedFrequency(nodes_[target].frequency, MaxFrequency(), shift);
        nodes_[target].frequency = static_cast<std::uint16_t>(raised);
        if (raised > maximum_) maximum_ = static_cast<std::uint16_t>(raised);
        if (raised > kLargestFrequency) Rescale();
    }

    // The node ending `key` when it ends a stored entry, else 0.
    std::uint16_t FindEntry(std::string_view key) const;
    // As a record's SetFrequency: the entry ending at `node` takes
    // `frequency`; maxBelow follows when the tree is stored.
    void SetFrequency(std::uint16_t node, std::uint16_t frequency) {
        nodes_[node].frequency = frequency;
        maximumStale_ = true;
    }

    // Removes the least frequent entry among those whose last node has
    // neither a child nor a next sibling, the earliest node of equal
    // frequency first, with every node above it that no longer carries
    // anything. False when there is none.
    bool RemoveLeastFrequent();
    // The same in two steps: the node ending the entry that goes next (0
    // when there is none), then its removal.
    std::uint16_t NextToRemove();
    void RemoveEntry(std::uint16_t last);

    // Drops the removed nodes and numbers the survivors anew in order, as
    // the record will hold them; node numbers known before are void.
    void Compact();

  private:
    static constexpr std::uint16_t kRemoved = 0xFFFF;

    std::vector<std::uint16_t> Renumbered() const;
    void RefreshMaximum() const;

    // Queues `n` for removal once it has become a candidate.
    void Offer(std::uint16_t n);
    // Divides every frequency by 8, keeping those that were not 0 at 1 or
    // more.
    void Rescale();
    // The largest frequency below each node.
    std::vector<std::uint16_t> MaxBelow() const;

    std::uint16_t entryCount_ = 0;
    // Worked out again only when asked for after a removal took the top.
    mutable std::uint16_t maximum_ = 0;
    mutable bool maximumStale_ = false;
    std::size_t removed_ = 0;
    std::vector<NativeNode> nodes_;
    std::vector<std::uint16_t> parents_;  // kRemoved for a removed node
    // Candidates for removal as frequency << 16 | node, smallest first,
    // filled at the first removal; removed nodes are skipped when met.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> candidates_;
    bool candidatesFound_ = false;
};

}  // namespace lexicard
