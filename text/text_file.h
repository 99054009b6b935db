// Reading a file the way a text-mode C runtime on the handheld's desktop
// platform does: CR LF becomes LF, a lone CR stays, 0x1A is an ordinary byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"
#include "text/text_encoding.h"

namespace lexicard {

// Opens a file to read its bytes; null for a missing or unreadable file, a
// folder and a device. A FIFO is a stream like any text: it is opened (and
// the open waits for its writer).
std::unique_ptr<ReadStream> OpenForReading(const std::string& path,
                                           FileSystem& files = *FileSystem::Default());
// Why OpenForReading would give null for `path`, in a few words for the
// user ("there is no such file", "it is a folder"...); empty when it looks
// readable. Never opens a FIFO, so never waits on one.
std::string WhyNotReadable(const std::string& path, FileSystem& files = *FileSystem::Default());

// How much of a stream that cannot be read twice (a pipe, a compressed
// text) tells its encoding; a regular file is looked through whole.
inline constexpr std::size_t kEncodingWindow = std::size_t{1} << 20;

// Feeds `check` the bytes `in` reads from `offset` to the end, read in
// place (the read position stays), until they cannot be UTF-8; false when
// `in` is no regular file or a read fails.
bool CheckFileFrom(ReadStream& in, std::uint64_t offset, Utf8Check& check);

// The encoding of the file `in` reads, still at its start, told from its
// bytes, `check` having seen those looked at and `whole` set when that was
// all of them. A regular file is looked through in place; from any other
// stream up to kEncodingWindow bytes are read into `head`, to be taken
// before the rest. `failed` is set when a read failed (in.Error() says why):
// the file breaks off after `head`.
TextEncoding TellEncoding(ReadStream& in, std::vector<std::uint8_t>& head, Utf8Check& check,
                          bool& whole, bool& failed);

class TextFileReader {
  public:
    // Fails (ok() false) where OpenForReading does.
    explicit TextFileReader(const std::string& path, FileSystem& files = *FileSystem::Default());
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    bool ok() const { return in_ != nullptr; }
    // Once a read has failed: the file broke off after the bytes given,
    // which are no whole file; error() says why.
    bool failed() const { return failed_; }
    std::string error() const { return in_->Error(); }
    // The next byte, or -1 at the end of the file (or where it broke off).
    int Next() {
        if (pos_ == end_ && !Fill()) return -1;
        std::uint8_t b = buffer_[pos_++];
        if (b == '\r') {
            if (pos_ == end_ && !Fill()) return '\r';
            if (buffer_[pos_] == '\n') {
                ++pos_;
                return '\n';
            }
        }
        return b;
    }
    // Reads up to `capacity` bytes into `line`, stopping after an LF; the
    // number of bytes read, 0 at the end of the file (or where it broke off).
    std::size_t ReadLine(char* line, std::size_t capacity);
    // Bytes of the file taken so far, and its size when it was opened.
    std::uint64_t Consumed() const { return filled_ - (end_ - pos_); }
    std::uint64_t Size() const { return size_; }

    // TellEncoding of the file, before a byte of it is read.
    TextEncoding Tell(Utf8Check& check, bool& whole);
    // Whether a NUL is among the file's first kNotTextBytes, looked at
    // before a byte of it is read (after Tell, if at all).
    bool PlainlyNotText();
    // Feeds `check` every byte read from here on.
    void Watch(Utf8Check* check) { watch_ = check; }

  private:
    bool Fill();

    static constexpr std::size_t kBufferSize = 1 << 16;
    // Room past the bytes read for reading 16 at a time.
    static constexpr std::size_t kSlack = 16;

    std::unique_ptr<ReadStream> in_;
    bool failed_ = false;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t filled_ = 0;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> head_;  // read to tell the encoding, taken first
    std::size_t headAt_ = 0;
    std::size_t headTold_ = 0;  // of head_, fed to Tell's check already
    Utf8Check* watch_ = nullptr;
};

}  // namespace lexicard
