// The block-wide word byte test agrees with the byte-wise one.
#include <gtest/gtest.h>

#include <array>

#include "text/word_mask.h"

namespace lexicard {
namespace {

TEST(WordByteMask, AgreesWithTheLetterClassesForEveryByteAndPlace) {
    std::array<std::uint8_t, kMaskBytes> bytes{};
    for (int value = 0; value < 256; ++value) {
        for (std::size_t place = 0; place < kMaskBytes; ++place) {
            // Every other place holds a neighbouring byte value.
            for (std::size_t i = 0; i < kMaskBytes; ++i)
                bytes[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(value) + i * 37);
            bytes[place] = static_cast<std::uint8_t>(value);
            ASSERT_EQ(WordByteMask(bytes.data()), WordByteMaskScalar(bytes.data()))
                << "byte " << value << " at " << place;
            ASSERT_EQ((WordByteMask(bytes.data()) >> place) & 1,
                      IsWordChar(static_cast<std::uint8_t>(value)) ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace lexicard
