// A dictionary image's records read in place, in either byte order: a
// bucket's tree whose links are followed only where they lead to a whole
// node, so damaged bytes never lead outside their record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dictionary/bucket_layout.h"
#include "dictionary/inspect.h"

namespace lexicard {

// One record's bytes in either byte order; reads past the end give 0.
class RecordBytes {
  public:
    RecordBytes(const std::vector<std::uint8_t>* bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
    std::uint8_t U8(std::size_t at) const { return at < size() ? (*bytes_)[at] : 0; }
    std::uint16_t U16(std::size_t at) const {
        if (at + 2 > size()) return 0;
        std::uint8_t a = (*bytes_)[at];
        std::uint8_t b = (*bytes_)[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t a = U16(at);
        std::uint32_t b = U16(at + 2);
        return bigEndian_ ? a << 16 | b : b << 16 | a;
    }

  private:
    const std::vector<std::uint8_t>* bytes_;
    bool bigEndian_;
};

// A bucket's tree, links followed only where they lead to a whole node.
class ImageTree : public RecordBytes {
  public:
    using RecordBytes::RecordBytes;

    bool HasRoot() const { return size() >= kEmptyBucketSize; }
    std::uint32_t nodeCount() const {
        return size() < kRootOffset
                   ? 0u
                   : static_cast<std::uint32_t>((size() - kRootOffset) / kNodeSize);
    }
    bool IsNode(std::uint32_t link) const {
        return link >= kRootOffset && link < kLinkLimit && (link - kRootOffset) % kNodeSize == 0 &&
               link + kNodeSize <= size();
    }
    std::uint16_t length() const { return U16(0); }
    std::uint16_t entryCount() const { return U16(2); }
    std::uint8_t ch(std::uint32_t node) const { return U8(node); }
    std::uint16_t frequency(std::uint32_t node) const { return U16(node + 2); }
    std::uint16_t maxBelow(std::uint32_t node) const { return U16(node + 4); }
    std::uint16_t child(std::uint32_t node) const { return U16(node + 6); }
    std::uint16_t next(std::uint32_t node) const { return U16(node + 8); }
    std::uint16_t Child(std::uint32_t node) const { return Follow(child(node)); }
    std::uint16_t Next(std::uint32_t node) const { return Follow(next(node)); }
    bool IsEntryEnd(std::uint32_t node) const {
        return frequency(node) != 0 || (child(node) == 0 && next(node) == 0);
    }
    static std::size_t IndexOf(std::uint32_t node) { return (node - kRootOffset) / kNodeSize; }

  private:
    std::uint16_t Follow(std::uint16_t link) const { return IsNode(link) ? link : 0; }
};

inline const std::vector<std::uint8_t>* RecordOf(const DictionaryImage& image, std::size_t number) {
    return number >= 1 && number <= image.records.size() ? &image.records[number - 1] : nullptr;
}

inline ImageTree BucketTree(const DictionaryImage& image, std::size_t index) {
    return ImageTree(RecordOf(image, index + 2), image.bigEndian);
}

}  // namespace lexicard
