/*
 * Edits one bucket as an array of nodes linked by number instead of by byte offset. Load unpacks a
 * record, Insert and RemoveEntry change the links in memory, and Store packs the result into a
 * record again. maxBelow is not kept while editing but worked out from the frequencies when
 * needed. Node 0 is the root and is never a link's target, so 0 also means no node. Removed nodes
 * keep their place, marked in parents_, until Compact closes the gaps, and until then node numbers
 * stay valid.
 */
#include "dictionary/native_bucket.h"

#include "dictionary/bucket_layout.h"
#include "dictionary/tree_check.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// A link of a clean record as a node number, 0 for none.
std::uint16_t NodeOfLink(std::uint16_t link) {
    return link == 0 ? 0 : static_cast<std::uint16_t>(BucketView::IndexOf(link));
}

// The reverse of NodeOfLink: node n lies n node sizes after the root. Node 0 gives link 0, not the
// root's offset.
std::uint16_t LinkOfNode(std::uint16_t n) {
    return n == 0 ? 0 : static_cast<std::uint16_t>(kRootOffset + kNodeSize * n);
}

}  // namespace

// Everything is reset before the first step that can fail, so after a false the bucket has no
// nodes, and Insert, FindEntry and NextToRemove return 0.
bool NativeBucket::Load(RecordStore& store, std::uint16_t db, std::uint16_t record) {
    nodes_.clear();
    parents_.clear();
    entryCount_ = 0;
    maximum_ = 0;
    maximumStale_ = false;
    removed_ = 0;
    candidates_ = {};
    candidatesFound_ = false;
    std::uint16_t size = 0;
    if (store.GetRecordSize(db, record, size) != StoreOk) return false;
    std::vector<std::uint8_t> bytes(size);
    if (size > 0 && store.ReadRecord(db, record, bytes.data(), 0, size) != StoreOk) return false;
    const TreeReader v(bytes.data(), size);
    bool clean = true;
    // Only findings flagged as stopping edits refuse the record. Others leave it loadable.
    CheckTree(v, [&clean](std::uint32_t, const std::string&, bool stopsEditing) {
        if (stopsEditing) clean = false;
    });
    if (!clean) return false;

    // A clean tree: every link leads to a node, each reached once, after its
    // parent.
    nodes_.resize(v.nodeCount());
    parents_.assign(nodes_.size(), 0);
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        auto at = static_cast<std::uint16_t>(kRootOffset + kNodeSize * i);
        NativeNode& n = nodes_[i];
        n.ch = v.ch(at);
        n.pad = bytes[at + 1u];
        n.frequency = v.frequency(at);
        n.child = NodeOfLink(v.child(at));
        n.next = NodeOfLink(v.next(at));
    }
    // The record has no parent links. They are gathered here by going through each node's list of
    // children, and RemoveEntry and MaxBelow climb by them.
    for (std::uint16_t i = 0; i < nodes_.size(); ++i) {
        for (std::uint16_t c = nodes_[i].child; c != 0; c = nodes_[c].next) parents_[c] = i;
    }
    maximum_ = v.maxBelow(kRootOffset);
    entryCount_ = v.entryCount();
    return true;
}

// For a chain 1, 2, 3 below the root with frequencies 0, 4 and 9, node 3 gives 9 to node 2, which
// passes on max(4, 9) = 9, and so on up to the root. Node 3 itself gets 0. The root's own
// frequency is not included.
std::vector<std::uint16_t> NativeBucket::MaxBelow() const {
    // Parents come before their children: one pass from the end suffices.
    std::vector<std::uint16_t> below(nodes_.size(), 0);
    for (std::size_t i = nodes_.size(); i-- > 1;) {
        // Must come before the parent is used: a removed node has kRemoved there, which is no node
        // number.
        if (IsRemoved(static_cast<std::uint16_t>(i))) continue;
        std::uint16_t here = std::max(nodes_[i].frequency, below[i]);
        std::uint16_t& up = below[parents_[i]];
        if (here > up) up = here;
    }
    return below;
}

void NativeBucket::RefreshMaximum() const {
    maximum_ = MaxBelow()[0];
    maximumStale_ = false;
}

// With five nodes of which node 2 is removed, the result is 0, 1, 0, 2, 3. The 0 for a removed
// node is not used as a link, since RemoveEntry has unlinked it, and the root stays 0, so an empty
// link stays empty.
std::vector<std::uint16_t> NativeBucket::Renumbered() const {
    // Removal closes the gaps: the survivors are numbered anew in order.
    std::vector<std::uint16_t> renumbered(nodes_.size(), 0);
    std::uint16_t next = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (!IsRemoved(static_cast<std::uint16_t>(i))) renumbered[i] = next++;
    }
    return renumbered;
}

// Works in place: `kept` never passes i, so no node is overwritten before it is read. Node numbers
// obtained earlier are no longer valid afterwards, and the candidates, which contain such numbers,
// are dropped.
void NativeBucket::Compact() {
    if (removed_ == 0) return;
    std::vector<std::uint16_t> renumbered = Renumbered();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (IsRemoved(static_cast<std::uint16_t>(i))) continue;
        NativeNode n = nodes_[i];
        n.child = renumbered[n.child];
        n.next = renumbered[n.next];
        nodes_[kept] = n;
        parents_[kept] = renumbered[parents_[i]];
        ++kept;
    }
    nodes_.resize(kept);
    parents_.resize(kept);
    removed_ = 0;
    candidates_ = {};
    candidatesFound_ = false;
}

// Writes the nodes without gaps but leaves the ones in memory as they are, so node numbers held by
// a caller stay valid. The record is touched only once all its bytes are built.
bool NativeBucket::Store(RecordStore& store, std::uint16_t db, std::uint16_t record) const {
    std::vector<std::uint16_t> renumbered = Renumbered();
    std::uint16_t size = Length();
    std::vector<std::uint8_t> bytes(size);
    BucketView v(bytes.data(), size);
    v.setLength(size);
    v.setEntryCount(entryCount_);
    std::vector<std::uint16_t> below = MaxBelow();
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        if (IsRemoved(static_cast<std::uint16_t>(i))) continue;
        const NativeNode& n = nodes_[i];
        std::uint32_t at = kRootOffset + kNodeSize * std::uint32_t{renumbered[i]};
        v.PutNode(at, TreeNode{n.ch, n.pad, n.frequency, below[i], LinkOfNode(renumbered[n.child]),
                               LinkOfNode(renumbered[n.next])});
    }
    std::uint16_t current = 0;
    if (store.GetRecordSize(db, record, current) != StoreOk) return false;
    if (current != size && store.ResizeRecord(db, record, size) != StoreOk) return false;
    return store.WriteRecord(db, record, bytes.data(), 0, size) == StoreOk;
}

// Returns the node of the key's last character, or 0 when nothing was inserted. The key must not
// be stored yet, because entryCount_ goes up in any case. The length limit is tested once, before
// the first new node, so a bucket just under it still takes the whole key.
std::uint16_t NativeBucket::Insert(std::string_view key, std::uint16_t frequency) {
    if (nodes_.empty() || key.empty() || key.size() > kMaxEntryText) return 0;
    if (Length() >= kMaxBucketLength) return 0;
    // New links may end some candidacies: the candidates are found anew.
    if (candidatesFound_) {
        candidates_ = {};
        candidatesFound_ = false;
    }
    std::uint16_t cur = 0;
    std::uint16_t n = 0;
    for (char k : key) {
        auto c = static_cast<std::uint8_t>(k);
        std::uint16_t before = 0;
        n = nodes_[cur].child;
        while (n != 0 && nodes_[n].ch < c) {
            before = n;
            n = nodes_[n].next;
        }
        // Siblings stay in ascending order. To put b between a and c, `before` is a and n is c:
        // the new node's next becomes c, and a's next the new node. New nodes go at the end, which
        // keeps parents before their children as MaxBelow needs.
        if (n == 0 || nodes_[n].ch != c) {
            auto added = static_cast<std::uint16_t>(nodes_.size());
            nodes_.push_back(NativeNode{c, 0, 0, 0, n});
            parents_.push_back(cur);
            if (before == 0) {
                nodes_[cur].child = added;
            } else {
                nodes_[before].next = added;
            }
            n = added;
        }
        cur = n;
    }
    // Only keys not stored are inserted: this replaces a 0, a raise.
    nodes_[n].frequency = frequency;
    ++entryCount_;
    if (frequency > MaxFrequency()) maximum_ = frequency;
    return n;
}

std::uint16_t NativeBucket::FindEntry(std::string_view key) const {
    if (key.empty() || key.size() > kMaxEntryText || nodes_.empty()) return 0;
    std::uint16_t n = 0;
    for (char k : key) {
        const auto c = static_cast<std::uint8_t>(k);
        n = nodes_[n].child;
        while (n != 0 && nodes_[n].ch < c) n = nodes_[n].next;
        // The list is ascending, so the first character not smaller than c decides whether the key
        // can go on.
        if (n == 0 || nodes_[n].ch != c) return 0;
    }
    // Reaching a node is not enough, as the path may belong to longer entries.
    return IsEntryEnd(n) ? n : 0;
}

// Queues a node that has neither child nor next sibling. The frequency is in the upper 16 bits and
// the node number in the lower: frequency 3 at node 7 gives 3 * 65536 + 7 = 196615. Values thus
// order by frequency first, and a cast to 16 bits gives the node back.
void NativeBucket::Offer(std::uint16_t n) {
    const NativeNode& x = nodes_[n];
    if (n != 0 && !IsRemoved(n) && x.child == 0 && x.next == 0)
        candidates_.push(std::uint32_t{x.frequency} << 16 | n);
}

bool NativeBucket::RemoveLeastFrequent() {
    std::uint16_t last = NextToRemove();
    if (last != 0) RemoveEntry(last);
    return last != 0;
}

// Names the node without removing it. The first call offers all nodes; later ones rely on
// RemoveEntry to offer those that become free, until Insert or Compact drops the queue.
std::uint16_t NativeBucket::NextToRemove() {
    if (nodes_.empty()) return 0;
    if (!candidatesFound_) {
        for (std::size_t n = 1; n < nodes_.size(); ++n) Offer(static_cast<std::uint16_t>(n));
        candidatesFound_ = true;
    }
    // A candidate stays one until it goes: nothing is ever linked to a node
    // without a child or a next sibling. Nodes taken above an entry may have
    // been offered first.
    while (!candidates_.empty() && IsRemoved(static_cast<std::uint16_t>(candidates_.top())))
        candidates_.pop();
    return candidates_.empty() ? 0 : static_cast<std::uint16_t>(candidates_.top());
}

// Clears the entry's frequency, then climbs and takes out each node left with neither frequency
// nor child. With "ab" and "abcd" stored, removing "abcd" takes d and c but leaves b, which ends
// an entry. `last` must be a stored entry's node.
void NativeBucket::RemoveEntry(std::uint16_t last) {
    const std::uint16_t removedFrequency = nodes_[last].frequency;
    nodes_[last].frequency = 0;
    for (std::uint16_t x = last; x != 0;) {
        // Read before the node is marked, since the mark overwrites its parent.
        const std::uint16_t p = parents_[x];
        if (nodes_[x].frequency == 0 && nodes_[x].child == 0) {
            if (nodes_[p].child == x) {
                nodes_[p].child = nodes_[x].next;
                Offer(p);
            } else {
                // Links run forward only, so the sibling before x is found from the start of the
                // list.
                std::uint16_t s = nodes_[p].child;
                while (nodes_[s].next != x) s = nodes_[s].next;
                nodes_[s].next = nodes_[x].next;
                Offer(s);
            }
            parents_[x] = kRemoved;
            ++removed_;
        }
        x = p;
    }
    // Once for the entry, however many nodes went with it.
    --entryCount_;
    // Another entry may have the same frequency, so the maximum is only marked for recomputing,
    // not lowered.
    if (removedFrequency == maximum_) maximumStale_ = true;
}

// Dividing keeps the order of any two values, so maxBelow stays the largest
// frequency below.
void NativeBucket::Rescale() {
    // MaxBelow works from these frequencies, so the maxBelow values that Store writes follow
    // without a step of their own.
    for (NativeNode& n : nodes_) n.frequency = Rescaled(n.frequency);
    maximum_ = Rescaled(MaxFrequency());
}

}  // namespace lexicard
