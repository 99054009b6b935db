// Numbers as people read them in messages: 3,000,000,000.
#pragma once

#include <cstdint>
#include <string>

namespace lexicard {

inline std::string Grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace lexicard
