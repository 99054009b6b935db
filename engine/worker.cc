/*
 * Counts the living WorkersHeldOff objects, so overlapping holds end only when the last one goes.
 */
#include "engine/worker.h"

#include <atomic>

namespace lexicard {
namespace {

std::atomic<int> heldOff{0};

}  // namespace

WorkersHeldOff::WorkersHeldOff() {
    ++heldOff;
}

WorkersHeldOff::~WorkersHeldOff() {
    --heldOff;
}

bool WorkersHeldOff::Now() {
    return heldOff.load() > 0;
}

}  // namespace lexicard
