// How an operation beyond the four jobs ended, one shape for all of them:
// its own kind of ending, whose first value means done, and for any other a
// line for the user saying why. (The four jobs report through their message
// boxes; a looking command's CommandResult is what it prints.)
#pragma once

#include <string>
#include <utility>

namespace lexicard {

// For an operation that either works or does not.
enum class Ended { kDone, kFailed };

template <typename Kind = Ended>
struct Outcome {
    Kind kind{};
    std::string message;  // why not, for the user

    bool done() const { return kind == Kind{}; }
    static Outcome Failed(Kind why, std::string text) { return Outcome{why, std::move(text)}; }
};

inline Outcome<> Failed(std::string text) {
    return Outcome<>{Ended::kFailed, std::move(text)};
}

}  // namespace lexicard
