// One bucket of the dictionary: a record holding a character tree whose
// nodes carry a frequency and the largest frequency found below them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace lexicard {

class RecordStore;

class Bucket {
  public:
    // Called with the spelled text and its frequency for every entry.
    using Visitor = std::function<void(std::string_view text, std::uint16_t frequency)>;

    // The record `record` of the database `db` of `store`, which must outlive
    // the binding.
    bool Bind(RecordStore& store, std::uint16_t db, std::uint16_t record, std::uint8_t keyChar,
              std::uint16_t shift);
    void Reset();

    std::uint16_t Length() const;
    std::uint16_t EntryCount() const;
    std::uint16_t MaxFrequency() const;

    std::uint16_t FindNode(std::string_view key) const;
    std::uint16_t Contains(std::string_view key) const;
    bool Insert(std::string_view key, std::uint16_t frequency);
    bool InsertDefault(std::string_view key);
    bool SetFrequency(std::string_view key, std::uint16_t frequency, std::uint16_t maxLength);
    bool Bump(std::string_view key, std::uint16_t maxLength);
    bool Remove(std::string_view key);
    void Walk(bool fromRoot, const Visitor& visitor) const;
    bool RemoveLeastFrequent();

    RecordStore& store() const { return *store_; }
    std::uint16_t db() const { return db_; }
    std::uint16_t record() const { return record_; }
    std::uint16_t shift() const { return shift_; }

  private:
    RecordStore* store_ = nullptr;
    std::uint16_t db_ = 0;
    std::uint16_t record_ = 0;
    std::uint16_t shift_ = 0;
};

}  // namespace lexicard
