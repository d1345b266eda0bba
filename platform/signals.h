// Task signals of this process: bits that one thread allocates and waits
// for and that any other thread (an exit hook, say) may set.
#pragma once
#include <cstdint>

namespace platform {

// A free signal bit (0 to 31), or -1 when all are taken.
int AllocSignal();
void FreeSignal(int bit);
// Sets the bits of mask and wakes a waiter.
void Signal(uint32_t mask);
// Blocks until one of the bits of mask is set; clears and returns those.
uint32_t Wait(uint32_t mask);

}  // namespace platform
