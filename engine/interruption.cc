#include "engine/interruption.h"

#include <algorithm>

namespace lexicard::interruption {
namespace {

// Recursive: a file is untracked as it is put in place, under a Hold.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::vector<std::string>& Tracked() {
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

void Track(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> held(Lock());
    Tracked().push_back(path);
}

void Untrack(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> held(Lock());
    std::vector<std::string>& paths = Tracked();
    const auto found = std::find(paths.begin(), paths.end(), path);
    if (found != paths.end()) paths.erase(found);
}

Hold::Hold() {
    Lock().lock();
}

Hold::~Hold() {
    Lock().unlock();
}

std::vector<std::string> Stop() {
    // Never let go: the process ends holding it.
    Lock().lock();
    return Tracked();
}

}  // namespace lexicard::interruption
