// Compressed files and archives among the texts: the core tells them by
// their first bytes, and the platform unpacks them where it has a library
// that can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file.h"

namespace lexicard {

enum class Packing { kPlain, kCompressed, kTar, kZip };

// The texts of a compressed file (one) or an archive (each regular member
// that is not hidden), unpacked as they are read.
class PackedText {
  public:
    virtual ~PackedText() = default;

    // Moves to the next text; false at the end, or on a fault (why() set,
    // `member` naming the member it met, where it was one). `member` names
    // an archive's member, else stays empty.
    virtual bool NextText(std::string& member) = 0;
    // Up to `capacity` bytes of the text; 0 at its end; -1 on a fault.
    virtual std::ptrdiff_t Read(std::uint8_t* into, std::size_t capacity) = 0;
    // Bytes of the file itself read so far.
    virtual std::uint64_t Consumed() const = 0;
    // What stopped NextText or Read, in a few words for the user ("it is
    // damaged or cut short").
    virtual const std::string& why() const = 0;
};

// The texts `in` holds, packed as `packing` says. `sniffed` are its first
// bytes, read already: a regular file is read again from its start, any
// other stream gives them first.
std::unique_ptr<PackedText> OpenPackedText(std::unique_ptr<ReadStream> in,
                                           std::vector<std::uint8_t> sniffed, Packing packing);

// A name beginning with a dot, as a file or a folder on the way to it; "."
// and ".." are only steps. An archive's hidden members are no texts.
bool HiddenPath(std::string_view path);

}  // namespace lexicard
