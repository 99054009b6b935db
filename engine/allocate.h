// Allocation that reports failure as null instead of throwing, so the engine
// can turn it into a result code.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace lexicard {

// `count` value-initialised (zeroed) elements; never a null array for 0.
template <typename T>
std::unique_ptr<T[]> AllocateArray(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

}  // namespace lexicard
