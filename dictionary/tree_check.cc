/*
 * Walks a bucket record's tree once from the root, tells the caller of the damage it meets and
 * goes on where it can, so that one run can report several problems. A node goes on the stack
 * twice: on the way down its links are followed and its children noted, on the way up its maxBelow
 * is compared with what the children passed to it. The flags of reached nodes keep a damaged loop
 * from running on, and show at the end which nodes the walk did not come to.
 */
#include "dictionary/tree_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace lexicard {

std::string Describe(const char* format, ...) {
    // vsnprintf cuts a longer text to 159 characters and its ending zero.
    char text[160];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::uint32_t CheckTree(const TreeReader& t, const TreeProblem& report) {
    if (!t.HasRoot()) {
        report(0, Describe("record is %zu bytes, short of an empty bucket's 14", t.size()), true);
        return 0;
    }
    if (t.length() != t.size()) {
        report(0,
               Describe("length %u is not the record's size %u", t.length(),
                        static_cast<unsigned>(t.size())),
               true);
    }
    const std::uint32_t nodes = t.nodeCount();
    if ((t.size() - kRootOffset) % kNodeSize != 0) {
        report(static_cast<std::uint32_t>(kRootOffset + nodes * kNodeSize),
               "bytes after the last whole node", true);
    }
    std::vector<std::uint8_t> reached(nodes, 0);
    std::uint32_t entries = 0;
    // Depth-first with an explicit stack: damaged records can be deep.
    struct Frame {
        std::uint16_t node;
        bool visited;  // children done: check maxBelow on the way up
    };
    // Filled in by a node's children as they finish, so it is complete when the node itself comes
    // up again.
    std::vector<std::uint16_t> largestBelow(nodes, 0);
    std::vector<std::uint16_t> parentOf(nodes, 0);
    std::vector<Frame> stack{{kRootOffset, false}};
    std::vector<std::uint16_t> children;
    reached[0] = 1;
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        std::uint16_t n = frame.node;
        std::size_t i = TreeReader::IndexOf(n);
        if (frame.visited) {
            if (t.maxBelow(n) != largestBelow[i]) {
                report(n,
                       Describe("maxBelow %u is not %u, the largest frequency below it",
                                t.maxBelow(n), largestBelow[i]),
                       true);
            }
            if (n != kRootOffset) {
                std::size_t p = TreeReader::IndexOf(parentOf[i]);
                // A child of frequency 5 with 9 below it passes up 9.
                std::uint16_t up = std::max(largestBelow[i], t.frequency(n));
                largestBelow[p] = std::max(largestBelow[p], up);
            }
            continue;
        }
        if (t.frequency(n) > kLargestFrequency) {
            report(n, Describe("frequency %u is above 32767", t.frequency(n)), false);
        }
        if (n != kRootOffset && t.IsEntryEnd(n)) ++entries;
        // Pushed before the children, so it is popped after everything below it.
        stack.push_back(Frame{n, true});
        std::uint16_t link = t.child(n);
        // Lower than any character code, so a first child of code 0 is in order.
        int previous = -1;
        // Siblings are pushed in reverse so they are checked in order.
        children.clear();
        for (std::uint32_t from = n; link != 0; from = link, link = t.next(link)) {
            if (!t.IsNode(link)) {
                report(from, Describe("link %u leads outside the record or between nodes", link),
                       true);
                break;
            }
            std::size_t j = TreeReader::IndexOf(link);
            // Leaving the sibling list here keeps a node from being pushed for a second way down,
            // so a loop of links ends.
            if (reached[j]) {
                report(link, "node reached twice", true);
                break;
            }
            reached[j] = 1;
            parentOf[j] = n;
            // Parents before children: the tree in memory works out maxBelow
            // in one pass from the end.
            if (link < n) report(link, "node stored before its parent", true);
            // Equal characters are reported too, as two such siblings would spell the same prefix.
            if (static_cast<int>(t.ch(link)) <= previous) {
                report(link,
                       Describe("sibling '%c' (%u) does not follow the one before it in order",
                                t.ch(link) >= 32 && t.ch(link) < 127 ? t.ch(link) : '?',
                                static_cast<unsigned>(t.ch(link))),
                       true);
            }
            previous = t.ch(link);
            children.push_back(link);
        }
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, false});
    }
    // The walk does not follow this link; nodes that hang from it alone are also reported as never
    // reached.
    if (t.next(kRootOffset) != 0) report(kRootOffset, "the root has a next sibling", true);
    for (std::uint32_t i = 1; i < nodes; ++i) {
        if (!reached[i])
            report(static_cast<std::uint32_t>(kRootOffset + i * kNodeSize),
                   "node never reached from the root", true);
    }
    if (t.entryCount() != entries) {
        report(
            0,
            Describe("entryCount %u is not the %u entries the tree holds", t.entryCount(), entries),
            false);
    }
    return entries;
}

}  // namespace lexicard
