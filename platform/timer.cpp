// Monotonic clock and E-clock over std::chrono::steady_clock.
#include "timer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Time and sleep go through two replaceable function pointers, where null means the host. Seconds
// and E-clock ticks both derive from QvlTimerMicros, so one replaced clock drives them together;
// the sleep is replaced separately.
std::atomic<uint64_t (*)()> g_clock{nullptr};
std::atomic<void (*)(uint64_t)> g_sleep{nullptr};

uint64_t HostMicros() {
  // Set on the first call, so host time counts from the first reading.
  static const auto start = std::chrono::steady_clock::now();
  return uint64_t(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

uint64_t QvlTimerMicros() {
  // Loaded once, so a concurrent reset to null cannot fall between the test and the call.
  uint64_t (*fn)() = g_clock.load(std::memory_order_relaxed);
  return fn ? fn() : HostMicros();
}

void QvlTimerSetClock(uint64_t (*micros)()) { g_clock.store(micros, std::memory_order_relaxed); }

QvlTimeVal QvlTimerGetSysTime() {
  const uint64_t us = QvlTimerMicros();
  return QvlTimeVal{us / 1000000u, uint32_t(us % 1000000u)};
}

uint32_t QvlTimerReadEClock(QvlEClockVal &value) {
  const uint64_t us = QvlTimerMicros();
  // Whole seconds and the remainder apart, so the product cannot overflow.
  const uint64_t ticks = (us / 1000000u) * kQvlEClockFrequency + (us % 1000000u) * kQvlEClockFrequency / 1000000u;
  // At 2500000 microseconds, 1418758 + 354689 gives 1773447 ticks, the half tick dropped; Hi is 0
  // and Lo holds it all.
  value.Hi = uint32_t(ticks >> 32);
  value.Lo = uint32_t(ticks);
  return kQvlEClockFrequency;
}

void QvlTimerSleepMicros(uint64_t micros) {
  void (*fn)(uint64_t) = g_sleep.load(std::memory_order_relaxed);
  if (fn) {
    fn(micros);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }
}

void QvlTimerSetSleep(void (*sleep)(uint64_t micros)) { g_sleep.store(sleep, std::memory_order_relaxed); }
