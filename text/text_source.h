// The texts of a job as people have them: plain files, standard input ("-"),
// folders, compressed files and archives, read as one stream of bytes. Two
// texts are parted by a line break, so that no word spans them; a single
// plain file reads as exactly its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_encoding.h"

namespace lexicard {

enum class TextReadResult { kRead, kCannotOpen, kReadError, kCancelled };

// What stopped a read: the file ("a.txt", "b.txt in corpus.zip", "standard
// input") and why, in a few words for the user.
struct TextFault {
    std::string file;
    std::string why;

    // "FILE: WHY", or FILE alone.
    std::string Text() const { return why.empty() ? file : file + ": " + why; }
};

// The name standard input goes by on the command line, and in messages.
inline constexpr std::string_view kStandardInput = "-";
inline constexpr char kStandardInputShown[] = "standard input";

// True when a file beginning with `first` (its first 512 bytes, or all of
// a shorter one) is read unpacked: its bytes are those of gzip, bzip2, xz,
// zstd, zip or a tar header. No text written as text begins so.
bool ReadAsPacked(std::string_view first);

// True when standard input is among `texts` more than once: it can be read
// once in a job.
bool StandardInputNamedTwice(const std::vector<std::string>& texts);
inline constexpr char kStandardInputTwice[] = "it is named more than once, and can be read once";

// The files a job's texts have reached, by device and inode.
class FilesOnce {
  public:
    // The name the file was first reached by, or null: it is new.
    const std::string* Reached(std::uint64_t device, std::uint64_t inode, const std::string& name) {
        auto [at, added] = seen_.try_emplace({device, inode}, name);
        return added ? nullptr : &at->second;
    }

  private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seen_;
};

// A regular file found under a folder given as a text.
struct FolderFile {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Every regular file under `folder`, hidden ones and those in hidden
// folders left out, in byte order of the path: the files a text source
// reads of a folder. A link is followed to a file, never into a folder, so
// no walk goes round. False with `fault` set when a folder cannot be listed
// or a link leads nowhere.
bool ListFolderFiles(FileSystem& files, const std::string& folder, std::vector<FolderFile>& found,
                     TextFault& fault);

class TextSource {
  public:
    // `options` give the texts' encoding, which the readers apply, and the
    // progress, which the source reports in bytes of the files read
    // (compressed bytes for a compressed file), of their sizes; the total is
    // 0 when standard input is a pipe, until the last report. A file reached
    // twice (by links, or named twice) is read once, and a file in a folder
    // that is plainly not text (a NUL byte in its first 512 bytes) is passed
    // over; `options.warn` hears of both, save a file reached again within
    // a folder, and of a text read as Windows-1252 that looks like UTF-8.
    explicit TextSource(std::vector<std::string> texts, TextOptions options = {});
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // Up to `capacity` bytes of the texts, fewer at the end of each; 0 at
    // the end of the last, or when a fault stopped the read. The first call
    // lists what the texts name.
    std::size_t Read(std::uint8_t* into, std::size_t capacity);

    // kRead until a fault: kCannotOpen when a text named cannot be opened
    // (there is no such file, it is a device...), kReadError when what it
    // holds cannot be read (a damaged archive, a folder with no files...).
    TextReadResult result() const { return result_; }
    const TextFault& fault() const { return fault_; }
    // "Cannot open text file FILE: WHY", or "Cannot read text file ..."
    // after a fault that stopped the read part way.
    std::string Failure() const;
    const TextOptions& options() const { return options_; }
    // The bytes of the files named, once the first Read has listed them
    // (compressed bytes for a compressed file; 0 for a pipe).
    std::uint64_t size() const { return total_; }
    // The encoding of the text the last bytes read are of: the one asked
    // for, or with TextEncoding::Auto the one told from the text's bytes.
    TextEncoding encoding() const { return encoding_; }
    // Marks the read cancelled, for a reader asked to stop.
    void Cancel() { result_ = TextReadResult::kCancelled; }
    // For a read on a worker: what the options would hear is kept back, in
    // order, for the caller to make on its own thread, as a window system
    // wants of its progress dialog.
    void HoldCalls(bool hold) { holding_ = hold; }
    std::vector<std::function<void()>> TakeHeldCalls() { return std::exchange(held_, {}); }

    class File;

  private:
    struct Listed {
        std::string path;
        std::uint64_t size = 0;
        bool inFolder = false;
    };
    enum class Begun { kText, kPassedOver, kFault };

    bool List();
    bool ListFolder(const std::string& folder);
    // False for a file reached before; a text named is said to be one.
    bool FirstReach(std::uint64_t device, std::uint64_t inode, const std::string& path, bool named);
    bool NextText();
    Begun BeginText(const std::string& shown);
    // Holds the text's bytes back until `want` are held or it ends; false
    // on a fault.
    bool Hold(std::size_t want, bool untilBroken);
    std::ptrdiff_t Pull(std::uint8_t* into, std::size_t capacity);
    void EndText();
    void Report();
    // Calls `fn` with `args`, or keeps the call back while holding.
    template <typename Fn, typename... Args>
    void Tell(const Fn& fn, Args... args);
    bool Fail(TextReadResult result, std::string file, std::string why);

    std::vector<std::string> texts_;
    TextOptions options_;
    TextReadResult result_ = TextReadResult::kRead;
    TextFault fault_;
    bool listed_ = false;
    std::vector<Listed> files_;
    std::size_t next_ = 0;  // of files_
    std::unique_ptr<File> file_;
    // Standard input, opened when the texts are listed, until it is read.
    std::unique_ptr<ReadStream> standardInput_;
    std::string member_;  // of the text being read, in an archive
    bool inText_ = false;
    std::uint64_t textsBegun_ = 0;
    std::uint64_t textsTaken_ = 0;  // files read as text, past the look at their first bytes
    std::uint64_t passedOver_ = 0;  // files in folders that are plainly not text
    std::uint64_t total_ = 0;
    std::uint64_t doneBefore_ = 0;  // bytes of the files read to their end
    std::uint64_t reported_ = 0;
    std::shared_ptr<FilesOnce> once_;
    TextEncoding encoding_;
    std::string shown_;               // the text being read, as named
    std::vector<std::uint8_t> head_;  // its first bytes, held back to look at
    std::size_t headAt_ = 0;          // of head_, given out
    bool ended_ = false;              // its end was met while holding
    Utf8Check check_;                 // of its bytes read so far
    bool watching_ = false;           // feeding check_
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};

}  // namespace lexicard
