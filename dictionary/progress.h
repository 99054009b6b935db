// How far a long piece of work has come, for a front end to show.
#pragma once

#include <cstdint>
#include <functional>

namespace lexicard {

// Called now and then with `done` of `total` units; `done` never goes back,
// and the last call has done == total. Empty when nobody is watching.
using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace lexicard
