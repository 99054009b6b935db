/*
 * Spreads words and phrases over the buckets of one database and keeps a header record with their
 * totals. A word's folded first byte selects its bucket and the remaining bytes are the key, while
 * phrases share one bucket and are keyed in full. Attach comes first, as it creates the records
 * that the other methods read and binds the buckets to them. Adding or removing an entry changes
 * the bucket first and then adds the measured difference to the header. Raising a word or setting
 * its frequency also brings the header's top frequency up to date, which phrases do not affect.
 */
#include "dictionary/dictionary.h"

#include <string>
#include <utility>

#include "dictionary/bucket_layout.h"
#include "dictionary/native_dictionary.h"
#include "engine/byte_order.h"
#include "engine/record_store.h"

namespace lexicard {
namespace {

constexpr std::size_t kEntryCountOffset = 0;
constexpr std::size_t kTotalSizeOffset = 4;
constexpr std::size_t kMaxFrequencyOffset = 8;

}  // namespace

// Adding 32 turns 'B' (66) into 'b' (98). Bytes without a counterpart come back unchanged, and
// folding a folded byte changes nothing.
std::uint8_t FoldChar(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222)) return static_cast<std::uint8_t>(c + 32);
    switch (c) {
        case 138:
            return 154;
        case 140:
            return 156;
        case 142:
            return 158;
        case 159:
            return 255;
        default:
            return c;
    }
}

// Expects a byte already folded, so capitals find no bucket. 97 to 122 give 0 to 25 and 223 to 255
// give 27 to 59; no byte gives 26.
std::optional<std::size_t> BucketIndexOf(std::uint8_t f) {
    if (f >= 97 && f <= 122) return f - 97u;
    if (f >= 223) return f - 196u;
    switch (f) {
        case 158:
            return 60;
        case 156:
            return 61;
        case 154:
            return 62;
        default:
            return std::nullopt;
    }
}

// The reverse of BucketIndexOf for word buckets: 27 gives 223 and 60 gives 158. The phrase bucket
// gets 123, a byte that BucketIndexOf refuses. The index must not exceed 62, the end of kLast.
std::uint8_t BucketKeyChar(std::size_t index) {
    if (index < 26) return static_cast<std::uint8_t>(97 + index);
    if (index == kPhraseBucket) return 123;
    if (index < 60) return static_cast<std::uint8_t>(index + 196);
    static constexpr std::uint8_t kLast[] = {158, 156, 154};
    return kLast[index - 60];
}

void Dictionary::Clear() {
    db_ = 0;
    shift_ = 0;
    for (Bucket& b : buckets_) b.Reset();
}

// Creates only what is absent, so it can be repeated on a filled database without changing its
// records. It stops at the first failure, leaving the later buckets as they were.
bool Dictionary::Attach(std::uint16_t db, std::uint16_t shift) {
    db_ = db;
    shift_ = shift;
    std::uint16_t attributes = 0;
    if (store_->GetRecordAttributes(db, kHeaderRecord, attributes) != StoreOk) {
        std::uint16_t record = 0;
        if (store_->NewRecord(db, record, kHeaderSize, 1) != StoreOk) return false;
        std::uint8_t header[kHeaderSize] = {};
        // A new dictionary already counts its header and one bare root per bucket, so later
        // changes only need to add differences.
        PutLe32(header + kTotalSizeOffset, kHeaderSize + kBucketCount * kEmptyBucketSize);
        store_->WriteRecord(db, record, header, 0, kHeaderSize);
    }
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        // Bucket 0, for words in 'a', lives in record 2, and the others follow in index order.
        auto record = static_cast<std::uint16_t>(i + 2);
        if (!buckets_[i].Bind(*store_, db, record, BucketKeyChar(i), shift)) return false;
    }
    return true;
}

DictionaryHeader Dictionary::ReadHeader() const {
    std::uint8_t raw[kHeaderSize] = {};
    store_->ReadRecord(db_, kHeaderRecord, raw, 0, kHeaderSize);
    DictionaryHeader h;
    h.entryCount = GetLe32(raw + kEntryCountOffset);
    h.totalSize = GetLe32(raw + kTotalSizeOffset);
    h.maxFrequency = static_cast<std::uint16_t>(raw[8] | raw[9] << 8);
    h.reserved10 = static_cast<std::uint16_t>(raw[10] | raw[11] << 8);
    std::copy(raw + 12, raw + kHeaderSize, h.reserved12.begin());
    return h;
}

std::uint32_t Dictionary::TotalSize() const {
    return ReadHeader().totalSize;
}

void Dictionary::SetMaxFrequency(std::uint16_t value) {
    std::uint8_t raw[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    store_->WriteRecord(db_, kHeaderRecord, raw, kMaxFrequencyOffset, 2);
}

void Dictionary::SetTotals(std::uint32_t entryCount, std::uint32_t totalSize) {
    std::uint8_t raw[8];
    PutLe32(raw + kEntryCountOffset, entryCount);
    PutLe32(raw + kTotalSizeOffset, totalSize);
    store_->WriteRecord(db_, kHeaderRecord, raw, 0, sizeof raw);
}

// A negative change works through unsigned wraparound: 1000 plus -10 leaves 990 once cut back to
// 32 bits.
void Dictionary::AddToHeader(std::size_t offset, std::int64_t change) {
    std::uint8_t raw[4] = {};
    auto at = static_cast<std::uint16_t>(offset);
    store_->ReadRecord(db_, kHeaderRecord, raw, at, 4);
    PutLe32(raw, static_cast<std::uint32_t>(GetLe32(raw) + static_cast<std::uint64_t>(change)));
    store_->WriteRecord(db_, kHeaderRecord, raw, at, 4);
}

// "House" goes to bucket 7 with the key "ouse"; only the first byte is folded, so case matters in
// the rest. A one-byte word would leave an empty key and is refused. The key points into the
// caller's text and is set only on success.
const Bucket* Dictionary::WordBucket(std::string_view word, std::string_view& key) const {
    if (word.size() < 2) return nullptr;
    auto index = BucketIndexOf(FoldChar(static_cast<std::uint8_t>(word[0])));
    if (!index) return nullptr;
    key = word.substr(1);
    return &buckets_[*index];
}

Bucket* Dictionary::WordBucket(std::string_view word, std::string_view& key) {
    return const_cast<Bucket*>(std::as_const(*this).WordBucket(word, key));
}

bool Dictionary::FindWord(std::string_view word) const {
    std::string_view key;
    const Bucket* b = WordBucket(word, key);
    return b != nullptr && b->Contains(key) != 0;
}

bool Dictionary::AddWord(std::string_view word, std::uint16_t frequency) {
    return AddWordWith(word, frequency);
}

bool Dictionary::AddWordDefault(std::string_view word) {
    return AddWordWith(word, std::nullopt);
}

// Without a frequency the bucket chooses its own default. Adding "cat" beside "car" appends one
// node, so the total size grows by 10 and the entry count by 1.
bool Dictionary::AddWordWith(std::string_view word, std::optional<std::uint16_t> frequency) {
    std::string_view key;
    Bucket* b = WordBucket(word, key);
    if (b == nullptr) return false;
    std::uint16_t old = b->Length();
    if (!(frequency ? b->Insert(key, *frequency) : b->InsertDefault(key))) return false;
    AddToHeader(kEntryCountOffset, 1);
    AddToHeader(kTotalSizeOffset, std::int64_t{b->Length()} - old);
    Attach(db_, shift_);
    return true;
}

bool Dictionary::BumpWord(std::string_view word, std::uint16_t maxLength) {
    std::string_view key;
    Bucket* b = WordBucket(word, key);
    if (b == nullptr) return false;
    // Has to be read before the raise, which may rescale the bucket and hide that it held the top.
    bool wasTop = b->MaxFrequency() == ReadHeader().maxFrequency;
    if (!b->Bump(key, maxLength)) return false;
    FollowMaxFrequency(*b, wasTop);
    return true;
}

void Dictionary::FollowMaxFrequency(const Bucket& changed, bool wasTop) {
    std::uint16_t m = changed.MaxFrequency();
    // A higher top in the changed bucket can be taken over directly, with no need to look at the
    // others.
    if (m > ReadHeader().maxFrequency) {
        SetMaxFrequency(m);
        return;
    }
    if (wasTop) {
        // The top bucket came down (a raise that rescaled it, or a lowered
        // entry): the top may be elsewhere now.
        std::uint16_t top = 0;
        // If a bucket falls from 32767 to 4096 while another holds 20000, the header gets 20000.
        for (std::size_t i = 0; i < kBucketCount; ++i) {
            if (i != kPhraseBucket && buckets_[i].MaxFrequency() > top)
                top = buckets_[i].MaxFrequency();
        }
        SetMaxFrequency(top);
    }
}

namespace {

// The key of a phrase: the phrase with its first byte folded. Phrases longer
// than a tree can spell are refused rather than cut.
std::optional<std::string> PhraseKey(std::string_view phrase) {
    if (phrase.size() < 2 || phrase.size() > kMaxEntryText) return std::nullopt;
    std::string key(phrase);
    key[0] = static_cast<char>(FoldChar(static_cast<std::uint8_t>(key[0])));
    return key;
}

}  // namespace

bool Dictionary::FindPhrase(std::string_view phrase) const {
    auto key = PhraseKey(phrase);
    return key && buckets_[kPhraseBucket].Contains(*key) != 0;
}

bool Dictionary::AddPhrase(std::string_view phrase, std::uint16_t frequency) {
    auto key = PhraseKey(phrase);
    if (!key) return false;
    // The phrase bucket is shared by all first letters, so the key keeps its first byte, unlike a
    // word's.
    Bucket& b = buckets_[kPhraseBucket];
    std::uint16_t old = b.Length();
    if (!b.Insert(*key, frequency)) return false;
    // Phrases do not count in entryCount.
    AddToHeader(kTotalSizeOffset, std::int64_t{b.Length()} - old);
    Attach(db_, shift_);
    return true;
}

// Works on a native copy of the dictionary, which is committed whether or not an entry was
// removed.
bool Dictionary::PruneOne() {
    NativeDictionary native(*this);
    bool removed = native.PruneOne();
    native.Commit();
    return removed;
}

bool Dictionary::RemoveWord(std::string_view word) {
    std::string_view key;
    Bucket* b = WordBucket(word, key);
    return b != nullptr && RemoveKey(*b, key, true);
}

bool Dictionary::RemovePhrase(std::string_view phrase) {
    auto key = PhraseKey(phrase);
    return key && RemoveKey(buckets_[kPhraseBucket], *key, false);
}

bool Dictionary::SetWordFrequency(std::string_view word, std::uint16_t frequency) {
    std::string_view key;
    Bucket* b = WordBucket(word, key);
    // Bucket::SetFrequency would also accept a mere prefix of a longer word, so only real entries
    // get past this test.
    if (b == nullptr || b->Contains(key) == 0) return false;
    bool wasTop = b->MaxFrequency() == ReadHeader().maxFrequency;
    if (!b->SetFrequency(key, frequency, kMaxEntryText)) return false;
    FollowMaxFrequency(*b, wasTop);
    return true;
}

bool Dictionary::SetPhraseFrequency(std::string_view phrase, std::uint16_t frequency) {
    auto key = PhraseKey(phrase);
    Bucket& b = buckets_[kPhraseBucket];
    // The key is tested first because a refused phrase leaves nothing to dereference.
    return key && b.Contains(*key) != 0 && b.SetFrequency(*key, frequency, kMaxEntryText);
}

// Contains comes first because Bucket::Remove accepts any existing path. Sizes and counts are
// taken before and after, so removing a word that alone used three nodes adds -30 to the total.
// Phrases pass false since they are not in the entry count.
bool Dictionary::RemoveKey(Bucket& b, std::string_view key, bool countsInHeader) {
    if (b.Contains(key) == 0) return false;
    std::uint16_t oldLength = b.Length();
    std::uint16_t oldCount = b.EntryCount();
    if (!b.Remove(key)) return false;
    AddToHeader(kTotalSizeOffset, std::int64_t{b.Length()} - oldLength);
    if (countsInHeader) AddToHeader(kEntryCountOffset, std::int64_t{b.EntryCount()} - oldCount);
    Attach(db_, shift_);
    return true;
}

// Goes by the size the store reports and not by the stored length field, so it works in both
// directions, and a second call restores the bytes. The other methods read little-endian, so they
// must not run while the records are swapped.
void Dictionary::SwapByteOrder() {
    auto swap2 = [](std::uint8_t* p) { std::swap(p[0], p[1]); };
    for (std::uint16_t record = kHeaderRecord; record <= kBucketCount + 1; ++record) {
        std::uint16_t size = 0;
        std::uint8_t* p = nullptr;
        bool locked = store_->LockRecord(db_, record, size, p) == StoreOk;
        // Only fields lying wholly inside the record are swapped.
        if (locked && record == kHeaderRecord) {
            if (size >= 4) std::swap(p[0], p[3]), std::swap(p[1], p[2]);
            if (size >= 8) std::swap(p[4], p[7]), std::swap(p[5], p[6]);
            if (size >= 10) swap2(p + 8);
            if (size >= 12) swap2(p + 10);
        } else if (locked) {
            if (size >= 2) swap2(p);
            if (size >= 4) swap2(p + 2);
            // A node's first two bytes are single-byte fields and stay put; the four 16-bit fields
            // at 2, 4, 6 and 8 are swapped.
            for (std::uint32_t node = kRootOffset; node + kNodeSize <= size; node += kNodeSize) {
                for (std::uint32_t field = 2; field < kNodeSize; field += 2)
                    swap2(p + node + field);
            }
        }
        store_->UnlockRecord(db_, record, true);
    }
}

}  // namespace lexicard
