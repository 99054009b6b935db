// What an interrupt of the process (Ctrl-C) must not leave behind: the
// hidden files being written beside their targets, and a set of files put
// in place only in part. The core only keeps the list; the front end that
// catches the interrupt removes the files.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace lexicard::interruption {

// A hidden file now being written, and no longer.
void Track(const std::string& path);
void Untrack(const std::string& path);

// While one lives on any thread, an interrupt waits: the files put in place
// meanwhile all are, or none.
class Hold {
  public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// For the front end's interrupt: waits for every Hold to end, then gives
// the hidden files being written, to remove, and from then on holds off
// every Track, Untrack and Hold for good, as the process is ending.
std::vector<std::string> Stop();

}  // namespace lexicard::interruption
