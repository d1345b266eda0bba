// Monotonic clock and E-clock: the timer device's system time and E-clock
// unit, over the host's monotonic clock. Tests inject a clock of their own.
#pragma once
#include <cstdint>

// Microseconds since an arbitrary start; never goes back, never wraps.
uint64_t QvlTimerMicros();

// Replaces the clock (nullptr restores the host's); for tests.
void QvlTimerSetClock(uint64_t (*micros)());

// Splits the clock into seconds and microseconds, as the system time is read.
struct QvlTimeVal {
  uint64_t Seconds;
  uint32_t Micros;
};
QvlTimeVal QvlTimerGetSysTime();

// The E-clock: a 64-bit tick count in two 32-bit words at a fixed rate.
constexpr uint32_t kQvlEClockFrequency = 709379;
struct QvlEClockVal {
  uint32_t Hi, Lo;
};
// Returns the E-clock frequency and fills the count.
uint32_t QvlTimerReadEClock(QvlEClockVal &value);

// Sleeps the calling thread; tests may replace the sleep (nullptr restores it).
void QvlTimerSleepMicros(uint64_t micros);
void QvlTimerSetSleep(void (*sleep)(uint64_t micros));
