#include "dictionary/native_bucket.h"

#include "dictionary/bucket_layout.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr std::uint16_t kNoNode = 0xFFFF;

// A record link as a node number: 0 for none, kNoNode for a link that
// leads off the nodes of a record of `size` bytes.
std::uint16_t NodeOfLink(std::uint16_t link, std::uint16_t size) {
    if (link == 0) return 0;
    BucketView probe(nullptr, size);
    // A link back to the root can only make a loop.
    if (!probe.IsNode(link) || link == kRootOffset) return kNoNode;
    return static_cast<std::uint16_t>(BucketView::IndexOf(link));
}

std::uint16_t LinkOfNode(std::uint16_t n) {
    return n == 0 ? 0 : static_cast<std::uint16_t>(kRootOffset + kNodeSize * n);
}

}  // namespace

bool NativeBucket::Load(std::uint16_t db, std::uint16_t record) {
    nodes_.clear();
    entryCount_ = 0;
    std::uint16_t size = 0;
    if (theStore->GetRecordSize(db, record, size) != StoreOk) return false;
    if (size < kEmptyBucketSize || (size - kRootOffset) % kNodeSize != 0) return false;
    std::vector<std::uint8_t> bytes(size);
    if (theStore->ReadRecord(db, record, bytes.data(), 0, size) != StoreOk) return false;
    BucketView v(bytes.data(), size);
    if (v.length() != size) return false;

    std::vector<NativeNode> nodes(v.nodeCount());
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        auto at = static_cast<std::uint16_t>(kRootOffset + kNodeSize * i);
        NativeNode& n = nodes[i];
        n.ch = v.ch(at);
        n.pad = bytes[at + 1u];
        n.frequency = v.frequency(at);
        n.maxBelow = v.maxBelow(at);
        n.child = NodeOfLink(v.child(at), size);
        n.next = NodeOfLink(v.next(at), size);
        if (n.child == kNoNode || n.next == kNoNode) return false;
    }
    // The root's own `next` is never followed by anything; it stays in the
    // record untouched.
    if (v.next(kRootOffset) != 0) return false;

    // Every node below the root reached exactly once, siblings ascending.
    std::vector<std::uint8_t> seen(nodes.size(), 0);
    seen[0] = 1;
    std::vector<std::uint16_t> chains{0};
    std::size_t reached = 0;
    while (!chains.empty()) {
        std::uint16_t parent = chains.back();
        chains.pop_back();
        int previous = -1;
        for (std::uint16_t n = nodes[parent].child; n != 0; n = nodes[n].next) {
            if (seen[n]++ != 0 || nodes[n].ch <= previous) return false;
            previous = nodes[n].ch;
            nodes[n].parent = parent;
            ++reached;
            if (nodes[n].child != 0) chains.push_back(n);
        }
    }
    if (reached + 1 != nodes.size()) return false;
    nodes_ = std::move(nodes);
    entryCount_ = v.entryCount();
    return true;
}

bool NativeBucket::Store(std::uint16_t db, std::uint16_t record) const {
    std::uint16_t size = Length();
    std::vector<std::uint8_t> bytes(size);
    BucketView v(bytes.data(), size);
    v.setLength(size);
    v.setEntryCount(entryCount_);
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        const NativeNode& n = nodes_[i];
        std::uint32_t at = kRootOffset + kNodeSize * i;
        v.PutNode(at, TreeNode{n.ch, n.pad, n.frequency, n.maxBelow, LinkOfNode(n.child),
                               LinkOfNode(n.next)});
    }
    std::uint16_t current = 0;
    if (theStore->GetRecordSize(db, record, current) != StoreOk) return false;
    if (current != size && theStore->ResizeRecord(db, record, size) != StoreOk) return false;
    return theStore->WriteRecord(db, record, bytes.data(), 0, size) == StoreOk;
}

std::uint16_t NativeBucket::Length() const {
    return static_cast<std::uint16_t>(kRootOffset + kNodeSize * nodes_.size());
}

std::uint16_t NativeBucket::FindNode(std::string_view key) const {
    if (nodes_.empty()) return 0;
    std::uint16_t n = 0;
    for (char k : key) {
        auto c = static_cast<std::uint8_t>(k);
        n = nodes_[n].child;
        while (n != 0 && nodes_[n].ch < c) n = nodes_[n].next;
        if (n == 0 || nodes_[n].ch != c) return 0;
    }
    return n;
}

std::uint16_t NativeBucket::Insert(std::string_view key, std::uint16_t frequency) {
    if (nodes_.empty() || key.empty() || key.size() > kMaxEntryText) return 0;
    if (Length() >= kMaxBucketLength) return 0;
    std::uint16_t cur = 0;
    std::uint16_t n = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = static_cast<std::uint8_t>(key[i]);
        std::uint16_t before = 0;
        n = nodes_[cur].child;
        while (n != 0 && nodes_[n].ch < c) {
            before = n;
            n = nodes_[n].next;
        }
        if (n == 0 || nodes_[n].ch != c) {
            auto added = static_cast<std::uint16_t>(nodes_.size());
            nodes_.push_back(NativeNode{c, 0, 0, 0, 0, n, cur});
            if (before == 0) {
                nodes_[cur].child = added;
            } else {
                nodes_[before].next = added;
            }
            n = added;
        }
        if (i + 1 == key.size()) {
            nodes_[n].frequency = frequency;
        } else {
            if (frequency > nodes_[n].maxBelow) nodes_[n].maxBelow = frequency;
            cur = n;
        }
    }
    ++entryCount_;
    if (frequency > nodes_[0].maxBelow) nodes_[0].maxBelow = frequency;
    return n;
}

std::uint16_t NativeBucket::LargestAmongChildren(std::uint16_t n) const {
    std::uint16_t best = 0;
    for (std::uint16_t c = nodes_[n].child; c != 0; c = nodes_[c].next) {
        if (nodes_[c].frequency > best) best = nodes_[c].frequency;
        if (nodes_[c].maxBelow > best) best = nodes_[c].maxBelow;
    }
    return best;
}

void NativeBucket::ApplyFrequency(std::uint16_t target, std::uint16_t frequency) {
    NativeNode& t = nodes_[target];
    if (t.frequency == frequency) return;
    std::uint16_t old = t.frequency;
    t.frequency = frequency;
    std::uint16_t s = frequency;
    std::uint16_t a = target;
    do {
        a = nodes_[a].parent;
        NativeNode& up = nodes_[a];
        if (s > up.maxBelow) {
            old = up.maxBelow;
            up.maxBelow = s;
            continue;
        }
        if (old != up.maxBelow) return;
        std::uint16_t m = LargestAmongChildren(a);
        if (m == up.maxBelow) return;
        old = up.maxBelow;
        up.maxBelow = m;
        s = m;
    } while (a != 0);
}

void NativeBucket::Bump(std::uint16_t target, std::uint16_t shift) {
    std::uint32_t top = nodes_[0].maxBelow;
    std::uint32_t step = shift < 32 ? top >> shift : 0;
    if (step == 0) step = 1;
    std::uint32_t raised = nodes_[target].frequency + step;
    if (raised > top) raised = top + 1;
    if (raised > 0xFFFF) raised = 0xFFFF;
    ApplyFrequency(target, static_cast<std::uint16_t>(raised));
    if (raised <= 32767) return;
    auto scale = [](std::uint16_t value) -> std::uint16_t {
        auto scaled = static_cast<std::uint16_t>(value / 8);
        return value != 0 && scaled == 0 ? std::uint16_t{1} : scaled;
    };
    for (NativeNode& n : nodes_) {
        n.frequency = scale(n.frequency);
        n.maxBelow = scale(n.maxBelow);
    }
}

}  // namespace lexicard
