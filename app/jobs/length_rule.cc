/*
 * Reports a bad pair of word lengths, or clamps a single one into range.
 */
#include "app/jobs/length_rule.h"

#include <algorithm>

namespace lexicard {

std::optional<std::string> WordLengthsProblem(int minimum, int maximum) {
    if (minimum < kShortestWordLength) return "Minimum word length can not be less than 2!";
    if (maximum > kLongestWordLength) return "Maximum word length can not be larger than 50!";
    // Also catches a minimum above 50: 60 with a maximum of 50 ends here.
    if (maximum < minimum) return "Maximum word length can not be less than minimum word length!";
    return std::nullopt;
}

int WithinWordLengths(int length) {
    return std::clamp(length, kShortestWordLength, kLongestWordLength);
}

}  // namespace lexicard
