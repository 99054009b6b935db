// The one judge of a bucket record's tree: `check` reports what it finds,
// and the tree in memory loads a record for editing only when it finds
// nothing that stops editing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dictionary/bucket_layout.h"

namespace lexicard {

// Called with the offset a problem lies at (0 for the record's head), what
// it is, and whether it stops the tree from being edited: a damaged shape
// does; a frequency above 32767 or an entryCount that disagrees does not,
// as a list's entry of frequency 0 leaves one (and jobs have always gone on
// with such a bucket).
using TreeProblem = std::function<void(std::uint32_t offset, std::string text, bool stopsEditing)>;

// Reports, in order, a record short of an empty bucket, a length other than
// its size, bytes after the last whole node, links that lead off the nodes,
// nodes reached twice or never, a child stored before its parent, siblings
// out of order, a root with a next sibling, frequencies above 32767,
// maxBelow other than the largest frequency below, and an entryCount other
// than the entries the tree holds. Returns those entries.
std::uint32_t CheckTree(const TreeReader& tree, const TreeProblem& report);

// printf for a problem's text.
[[gnu::format(printf, 1, 2)]] std::string Describe(const char* format, ...);

}  // namespace lexicard
