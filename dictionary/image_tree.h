// A dictionary image's records read in place, in either byte order: the
// header's fields, and a bucket's tree through the view of its layout.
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

inline const std::vector<std::uint8_t>* RecordOf(const DictionaryImage& image, std::size_t number) {
    return number >= 1 && number <= image.records.size() ? &image.records[number - 1] : nullptr;
}

inline TreeReader BucketTree(const DictionaryImage& image, std::size_t index) {
    const std::vector<std::uint8_t>* record = RecordOf(image, index + 2);
    return record == nullptr ? TreeReader(nullptr, 0, image.bigEndian)
                             : TreeReader(record->data(), record->size(), image.bigEndian);
}

}  // namespace lexicard
