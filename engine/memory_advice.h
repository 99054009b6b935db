// Hints to the platform about memory the core holds, for tables of many
// megabytes read at random: where the platform can, such a table is kept
// in large pages, so that each lookup does not also miss the address cache.
#pragma once

#include <cstddef>

namespace lexicard {

// `bytes` at `at`, allocated and not yet written; a hint only.
void AdviseLargeTable(void* at, std::size_t bytes);

}  // namespace lexicard
