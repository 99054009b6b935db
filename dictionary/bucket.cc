/*
 * Edits a character tree directly in the bytes of one store record. Lookups and changes lock the
 * record through LockedBucket and follow the key one byte at a time along sibling lists sorted by
 * character, while the short getters only copy the head. New nodes are appended at the record's
 * end and removed ones are closed up, so links are offsets that have to be shifted when a node
 * goes away. Changes to a frequency are carried up the path so that maxBelow in the ancestors
 * follows. Removing the least frequent entry works instead on a NativeBucket loaded from the
 * record and stored back.
 */
#include "dictionary/bucket.h"

#include <array>
#include <cstring>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/native_bucket.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

// Longest key a tree holds: a phrase of 99 bytes, or a word of 99 bytes
// without its first character.
constexpr std::size_t kMaxKey = kMaxEntryText;

using Path = std::array<std::uint16_t, kMaxKey + 1>;

// A bucket record locked for the length of one operation. The dictionary
// holds at most one record locked at a time.
class LockedBucket {
  public:
    // The lock may fail, or the record may be too short for a root, so callers test ok() before
    // using the view.
    LockedBucket(RecordStore& store, std::uint16_t db, std::uint16_t record)
        : store_(store), db_(db), record_(record) {
        Lock();
    }
    ~LockedBucket() { Unlock(); }
    LockedBucket(const LockedBucket&) = delete;
    LockedBucket& operator=(const LockedBucket&) = delete;

    bool ok() const { return locked_ && view_.HasRoot(); }
    BucketView& view() { return view_; }
    // The mark takes effect only at the next unlock, and Lock clears it. Edits made after a Resize
    // therefore need a new call.
    void Changed() { writeBack_ = true; }

    // Resizing is allowed only while unlocked; the bytes are fetched anew.
    bool Resize(std::uint16_t newSize) {
        // Unlocking first hands over edits already marked as changed. The record is locked again
        // even when resizing failed, so the view matches the record as it now is; byte pointers
        // taken before the call must not be used.
        Unlock();
        bool resized = store_.ResizeRecord(db_, record_, newSize) == StoreOk;
        Lock();
        return resized && locked_;
    }

  private:
    void Lock() {
        std::uint16_t size = 0;
        std::uint8_t* data = nullptr;
        locked_ = store_.LockRecord(db_, record_, size, data) == StoreOk;
        view_ = BucketView(locked_ ? data : nullptr, locked_ ? size : 0);
        writeBack_ = false;
    }
    void Unlock() {
        if (locked_) store_.UnlockRecord(db_, record_, writeBack_);
        locked_ = false;
    }

    RecordStore& store_;
    std::uint16_t db_;
    std::uint16_t record_;
    bool locked_ = false;
    bool writeBack_ = false;
    BucketView view_{nullptr, 0};
};

// Records the root and the nodes holding key[0] .. key[n-1]; false when the
// key's path is not in the tree.
bool FindPath(const BucketView& v, std::string_view key, Path& path) {
    if (key.size() > kMaxKey) return false;
    path[0] = kRootOffset;
    std::uint16_t parent = kRootOffset;
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = static_cast<std::uint8_t>(key[i]);
        std::uint16_t n = v.Child(parent);
        // Siblings are in ascending order of unsigned byte, so the search can stop at the first
        // one not below c. The step limit ends the loop when the links of a damaged record form a
        // ring.
        for (std::uint32_t steps = 0; n != 0 && v.ch(n) < c && steps < v.nodeCount(); ++steps) {
            n = v.Next(n);
        }
        if (n == 0 || v.ch(n) != c) return false;
        // Positions are shifted by one because path[0] is the root: for the key "at", path[1]
        // holds 'a' and path[2] holds 't'.
        path[i + 1] = n;
        parent = n;
    }
    return true;
}

// Sets the frequency of the node at path[n] and brings maxBelow up to date
// from there to the root.
void ApplyFrequency(BucketView& v, const Path& path, std::size_t n, std::uint16_t f) {
    std::uint16_t target = path[n];
    if (v.frequency(target) == f) return;
    std::uint16_t old = v.frequency(target);
    v.setFrequency(target, f);
    std::uint16_t s = f;
    // Climbs with `s`, the new value coming from below, and `old`, the value it replaces. A larger
    // s is simply written into the ancestor.
    for (std::size_t i = n; i-- > 0;) {
        std::uint16_t a = path[i];
        if (s > v.maxBelow(a)) {
            old = v.maxBelow(a);
            v.setMaxBelow(a, s);
            continue;
        }
        // The replaced value was not this ancestor's largest, so nothing changes here or higher
        // up.
        if (old != v.maxBelow(a)) return;
        // The largest value itself went down, so the children are searched again. If 9 drops to 2
        // beside a sibling with 5, maxBelow goes from 9 to 5 and the 5 is carried upwards; with
        // another 9 beside it, the climb ends.
        std::uint16_t m = v.LargestAmongChildren(a);
        if (m == v.maxBelow(a)) return;
        old = v.maxBelow(a);
        v.setMaxBelow(a, m);
        s = m;
    }
}

}  // namespace

// An existing record is left as it is, which lets the same bucket be bound repeatedly. Otherwise a
// bare root is written to the record number NewRecord returns, while record_ keeps the number
// asked for; later calls rely on the two being equal.
bool Bucket::Bind(RecordStore& store, std::uint16_t db, std::uint16_t record, std::uint8_t keyChar,
                  std::uint16_t shift) {
    store_ = &store;
    db_ = db;
    record_ = record;
    shift_ = shift;
    std::uint16_t attributes = 0;
    if (store.GetRecordAttributes(db, record, attributes) == StoreOk) return true;
    std::uint16_t created = 0;
    if (store.NewRecord(db, created, kEmptyBucketSize, 1) != StoreOk) return false;
    std::uint8_t empty[kEmptyBucketSize] = {};
    BucketView v(empty, kEmptyBucketSize);
    v.setLength(kEmptyBucketSize);
    v.PutNode(kRootOffset, TreeNode{keyChar, 0, 0, 0, 0, 0});
    store.WriteRecord(db, created, empty, 0, kEmptyBucketSize);
    return true;
}

// Afterwards store_ is null and the other operations dereference it, so Bind has to come before
// any further use.
void Bucket::Reset() {
    store_ = nullptr;
    db_ = 0;
    record_ = 0;
    shift_ = 0;
}

namespace {

// The first 14 bytes of a bucket record, zero where the record is shorter.
std::array<std::uint8_t, kEmptyBucketSize> ReadHead(RecordStore& store, std::uint16_t db,
                                                    std::uint16_t record) {
    std::array<std::uint8_t, kEmptyBucketSize> head{};
    std::uint16_t size = 0;
    // The size is asked for first so that the copy does not reach past a short record.
    if (store.GetRecordSize(db, record, size) == StoreOk) {
        auto count = static_cast<std::uint16_t>(size < head.size() ? size : head.size());
        store.ReadRecord(db, record, head.data(), 0, count);
    }
    return head;
}

}  // namespace

std::uint16_t Bucket::Length() const {
    auto head = ReadHead(*store_, db_, record_);
    return BucketView(head.data(), kEmptyBucketSize).length();
}

std::uint16_t Bucket::EntryCount() const {
    auto head = ReadHead(*store_, db_, record_);
    return BucketView(head.data(), kEmptyBucketSize).entryCount();
}

// The root's maxBelow lies within the first 14 bytes, so the bucket's top frequency is known
// without walking the tree.
std::uint16_t Bucket::MaxFrequency() const {
    auto head = ReadHead(*store_, db_, record_);
    return BucketView(head.data(), kEmptyBucketSize).maxBelow(kRootOffset);
}

// Returns the node's offset, with 0 for not found, since offset 0 belongs to the head and never to
// a node. The node may lie in the middle of longer entries; Contains is the stricter test.
std::uint16_t Bucket::FindNode(std::string_view key) const {
    if (key.empty()) return kRootOffset;
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return 0;
    Path path;
    return FindPath(locked.view(), key, path) ? path[key.size()] : 0;
}

std::uint16_t Bucket::Contains(std::string_view key) const {
    if (key.empty()) return 0;
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return 0;
    Path path;
    if (!FindPath(locked.view(), key, path)) return 0;
    std::uint16_t node = path[key.size()];
    // With only "cat" stored, the path of "ca" exists, but its last node has a child and no
    // frequency, so it is not an entry.
    return locked.view().IsEntryEnd(node) ? node : 0;
}

// Walks the key, adding the nodes that are absent and reusing shared prefixes. The key is taken to
// be new: entryCount rises by one even when the whole path was already there.
bool Bucket::Insert(std::string_view key, std::uint16_t frequency) {
    if (key.empty() || key.size() > kMaxKey) return false;
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return false;
    // The record's own size counts too: a damaged length field must not let
    // appends run past the largest record.
    if (locked.view().length() >= kMaxBucketLength || locked.view().size() >= kMaxBucketLength) {
        locked.Changed();
        return false;
    }
    std::uint16_t cur = kRootOffset;
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = static_cast<std::uint8_t>(key[i]);
        BucketView* v = &locked.view();
        std::uint16_t before = 0;
        std::uint16_t n = v->Child(cur);
        for (std::uint32_t steps = 0; n != 0 && v->ch(n) < c && steps < v->nodeCount(); ++steps) {
            before = n;
            n = v->Next(n);
        }
        if (n == 0 || v->ch(n) != c) {
            // Appended at the record's end, which is where `length` points.
            auto at = static_cast<std::uint16_t>(v->size());
            // The new node goes between `before` and the first larger sibling. Adding 'c' between
            // 'a' and 'e' makes c.next point to 'e' and a.next to 'c'; with no smaller sibling it
            // becomes the parent's first child.
            std::uint16_t above = n;
            // Marked before resizing, because the unlock inside Resize must write back links set
            // for earlier characters of this key.
            locked.Changed();
            if (!locked.Resize(static_cast<std::uint16_t>(at + kNodeSize))) return false;
            v = &locked.view();
            v->PutNode(at, TreeNode{c, 0, 0, 0, 0, above});
            if (before == 0) {
                v->setChild(cur, at);
            } else {
                v->setNext(before, at);
            }
            v->setLength(static_cast<std::uint16_t>(v->size()));
            n = at;
        }
        if (i + 1 == key.size()) {
            v->setFrequency(n, frequency);
        } else {
            // Only raised, since other entries below this node may hold a larger frequency.
            if (frequency > v->maxBelow(n)) v->setMaxBelow(n, frequency);
            cur = n;
        }
    }
    BucketView& v = locked.view();
    v.setEntryCount(static_cast<std::uint16_t>(v.entryCount() + 1));
    // The loop updates the nodes of the key but not the root above them, so the root is raised
    // here.
    if (frequency > v.maxBelow(kRootOffset)) v.setMaxBelow(kRootOffset, frequency);
    locked.Changed();
    return true;
}

// Starts a new entry at the bucket's top shifted right: a top of 800 with shift 4 gives 50. A
// result of 0 becomes 1, because WalkEntries passes over nodes whose frequency is 0.
bool Bucket::InsertDefault(std::string_view key) {
    auto frequency = static_cast<std::uint16_t>(MaxFrequency() >> shift_);
    return Insert(key, frequency == 0 ? 1 : frequency);
}

// Accepts any node on a path, not just the end of an entry, so callers that mean an entry check
// Contains first.
bool Bucket::SetFrequency(std::string_view key, std::uint16_t frequency, std::uint16_t maxLength) {
    if (key.empty() || key.size() > kMaxKey || key.size() > maxLength) return false;
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return false;
    Path path;
    if (!FindPath(locked.view(), key, path)) return false;
    ApplyFrequency(locked.view(), path, key.size(), frequency);
    locked.Changed();
    return true;
}

bool Bucket::Bump(std::string_view key, std::uint16_t maxLength) {
    if (key.empty() || key.size() > kMaxKey || key.size() > maxLength) return false;
    // One lock for the find, the raise and the rescale: the record is not
    // touched by anything else in between.
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return false;
    BucketView& v = locked.view();
    Path path;
    if (!FindPath(v, key, path) || !v.IsEntryEnd(path[key.size()])) return false;
    // With shift 3 and a top of 100 the step is 12: a frequency of 10 becomes 22, while 95 would
    // pass the top and becomes 101.
    const std::uint32_t raised =
        RaisedFrequency(v.frequency(path[key.size()]), v.maxBelow(kRootOffset), shift_);
    ApplyFrequency(v, path, key.size(), static_cast<std::uint16_t>(raised));
    locked.Changed();
    // Runs after the raise so that the new value is scaled too: 32768 becomes 4096 and 5 becomes
    // 1. Sweeping by offset reaches each node without following links. Scaling keeps the order of
    // values, so each maxBelow still matches the largest value below it.
    if (raised > kLargestFrequency) {
        for (std::uint32_t n = kRootOffset; n + kNodeSize <= v.size(); n += kNodeSize) {
            v.setFrequency(n, Rescaled(v.frequency(n)));
            v.setMaxBelow(n, Rescaled(v.maxBelow(n)));
        }
    }
    return true;
}

// Clears the entry's frequency, then climbs its path, deleting nodes that no longer serve any
// entry and lowering maxBelow where the removed value was the largest.
bool Bucket::Remove(std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return false;
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return false;
    Path q;
    if (!FindPath(locked.view(), key, q)) return false;
    const std::size_t n = key.size();
    locked.Changed();
    std::uint16_t v = locked.view().frequency(q[n]);
    locked.view().setFrequency(q[n], 0);
    bool active = true;
    for (std::size_t i = n; i-- > 0;) {
        BucketView* b = &locked.view();
        std::uint16_t x = q[i + 1];
        std::uint16_t p = q[i];
        // Nodes shared with other entries stay: removing "cart" while "car" has a frequency
        // deletes only the node of 't'.
        if (b->frequency(x) == 0 && b->child(x) == 0) {
            // Unlink x, then close its gap and shift every link above it.
            if (b->child(p) == x) {
                b->setChild(p, b->next(x));
            } else {
                std::uint16_t s = b->Child(p);
                for (std::uint32_t steps = 0; s != 0 && b->next(s) != x && steps < b->nodeCount();
                     ++steps) {
                    s = b->Next(s);
                }
                if (s != 0 && b->next(s) == x) b->setNext(s, b->next(x));
            }
            std::uint16_t newSize = static_cast<std::uint16_t>(b->size() - kNodeSize);
            // In a record of 34 bytes with x at 14, the 10 bytes from 24 on move down to 14, and
            // newSize is 24.
            std::memmove(b->bytes() + x, b->bytes() + x + kNodeSize, newSize - x);
            for (std::uint32_t k = kRootOffset; k + kNodeSize <= newSize; k += kNodeSize) {
                // Nodes behind the gap moved down by one node size, so links to them must follow.
                // Links below x are unaffected, and x itself has just been unlinked.
                if (b->child(k) > x)
                    b->setChild(k, static_cast<std::uint16_t>(b->child(k) - kNodeSize));
                if (b->next(k) > x)
                    b->setNext(k, static_cast<std::uint16_t>(b->next(k) - kNodeSize));
            }
            // The offsets saved for the rest of the climb may point behind the gap as well.
            for (std::size_t j = 0; j <= i; ++j) {
                if (q[j] > x) q[j] = static_cast<std::uint16_t>(q[j] - kNodeSize);
            }
            p = q[i];
            b->setLength(newSize);
            // Shrinking comes last, once the tail has been moved down; earlier it would cut off
            // live nodes.
            if (!locked.Resize(newSize)) return false;
            b = &locked.view();
            locked.Changed();
        }
        // `v` is the largest value that has just gone from below. Once an ancestor's maxBelow
        // proves unaffected, `active` turns false and the climb continues only to delete empty
        // nodes.
        if (active && v == b->maxBelow(p)) {
            std::uint16_t m = b->LargestAmongChildren(p);
            if (m == b->maxBelow(p)) {
                active = false;
            } else {
                v = b->maxBelow(p);
                b->setMaxBelow(p, m);
            }
        } else {
            active = false;
        }
    }
    BucketView& b = locked.view();
    b.setEntryCount(static_cast<std::uint16_t>(b.entryCount() - 1));
    return true;
}

// The record stays locked while the visitor runs, so the visitor must not call back into
// operations that lock a record.
void Bucket::Walk(bool fromRoot, const Visitor& visitor) const {
    LockedBucket locked(*store_, db_, record_);
    if (!locked.ok()) return;
    WalkEntries(locked.view(), fromRoot, visitor);
}

// Stores the tree back only when an entry was removed, yet returns true in each case, so the
// result does not tell whether anything changed.
bool Bucket::RemoveLeastFrequent() {
    NativeBucket tree;
    if (tree.Load(*store_, db_, record_) && tree.RemoveLeastFrequent())
        tree.Store(*store_, db_, record_);
    return true;
}

}  // namespace lexicard
