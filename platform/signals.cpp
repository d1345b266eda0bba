// One signal word for the process, under a mutex.
#include "signals.h"

#include <condition_variable>
#include <mutex>

namespace platform {

// Both words are guarded by one mutex; received keeps bits until a Wait takes them, so a Signal
// sent before the Wait is not lost.
static std::mutex lock;
static std::condition_variable changed;
static uint32_t allocated, received;

int AllocSignal() {
  std::lock_guard<std::mutex> g(lock);
  for (int bit = 0; bit < 32; bit++)
    if (!(allocated & (1u << bit))) {
      allocated |= 1u << bit;
      // Otherwise a signal left from the bit's previous owner would wake the new one at once.
      received &= ~(1u << bit);
      return bit;
    }
  return -1;
}

void FreeSignal(int bit) {
  if (bit < 0 || bit > 31) return;
  std::lock_guard<std::mutex> g(lock);
  allocated &= ~(1u << bit);
}

void Signal(uint32_t mask) {
  {
    std::lock_guard<std::mutex> g(lock);
    received |= mask;
  }
  changed.notify_all();
}

uint32_t Wait(uint32_t mask) {
  std::unique_lock<std::mutex> g(lock);
  changed.wait(g, [mask] { return (received & mask) != 0; });
  uint32_t got = received & mask;
  // With mask 0x6 and received 0xA, this returns 0x2 and leaves 0x8 pending.
  received &= ~got;
  return got;
}

}  // namespace platform
