// The lengths of a text's words a job takes: at least 2 and at most 50
// bytes, the shortest no longer than the longest. The jobs, the sweep of the
// command line and the chart of the make dialog all keep to it.
#pragma once

#include <optional>
#include <string>

namespace lexicard {

inline constexpr int kShortestWordLength = 2;
inline constexpr int kLongestWordLength = 50;

// What is wrong with the pair, in the jobs' words, or nothing.
std::optional<std::string> WordLengthsProblem(int minimum, int maximum);

// A length brought within the bounds, for a front end that takes any text
// and has no message to show.
int WithinWordLengths(int length);

}  // namespace lexicard
