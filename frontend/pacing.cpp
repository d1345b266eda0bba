// Frame pacing: holds the emulation to the frame time on a monotonic clock,
// decides which frames are drawn, and the core's small frame hooks.
#include <time.h>

#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "settings.h"

static uint64_t MonotonicNow() {
  struct timespec ts;
  while (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
  }
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

static void SleepNs(uint64_t ns) {
  struct timespec ts = {time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
  nanosleep(&ts, nullptr);
}

SPaceClock PaceClock = {MonotonicNow, SleepNs};

uint64_t QvlFramePeriodNs() {
  const SEmulatorSettings &s = EmulatorSettings;
  if (s.FrameTime > 0) return uint64_t(s.FrameTime) * 1000ull;
  // The console's own rate: 60.0988 frames a second, 50.007 in PAL.
  return s.IsPAL ? 19997200ull : 16639267ull;
}

// A sound device's clock is not the host's: one that plays a little faster
// empties the ring, one that plays slower fills it until frames are dropped,
// each a gap or a click. The frame time follows the ring's level instead,
// within 5 %, smoothed over a few frames, with a slow part that takes up a
// device's steady offset; the pitch stays.
static uint64_t SoundPacedPeriodNs() {
  static double smoothed = -1.0, offset = 0.0;
  const uint64_t period = QvlFramePeriodNs();
  const double level = QvlSoundBufferLevel();
  if (level < 0) {
    smoothed = -1.0;
    offset = 0.0;
    return period;
  }
  smoothed = smoothed < 0 ? level : smoothed + (level - smoothed) / 8.0;
  const double error = smoothed - 1.0;
  offset += error / 1024.0;
  offset = offset < -0.04 ? -0.04 : offset > 0.04 ? 0.04 : offset;
  double adjust = offset + 0.1 * error;
  adjust = adjust < -0.05 ? -0.05 : adjust > 0.05 ? 0.05 : adjust;
  // A device that stopped for a while (a busy host) never plays that time:
  // well above the level the emulation waits for it rather than overfill
  // the ring.
  if (level > 1.5) adjust += level - 1.5 > 1.0 ? 1.0 : level - 1.5;
  return uint64_t(double(period) * (1.0 + adjust));
}

static void NetworkStep() {
  SPpuInternalState &p = PpuInternalState;
  QvlNetPlayPaceStep(FrontEndState.LocalJoypads[0], FrontEndState.NetJoypads, p.SkippedFrames, p.RenderThisFrame);
}

void QvlPaceFrame() {
  SEmulatorSettings &s = EmulatorSettings;
  SPpuInternalState &p = PpuInternalState;
  // With sound sync on and the sound running the frame timer still holds the
  // rate, but every frame is drawn.
  const bool soundSync = !s.SoundMute && s.SoundSync;
  if (s.DumpStreams && s.FramesToSeek == 0) return;
  if (s.NetPlay && NetPlayClientState.NetPlayConnected) {
    NetworkStep();
    return;
  }
  if (s.FramesToSeek != 0) s.FramesToSeek--;
  if (s.TurboMode) {
    p.TurboSkipCount++;
    if (p.TurboSkipCount >= s.TurboFrameSkip && s.FramesToSeek == 0) {
      p.TurboSkipCount = p.SkippedFrames = 0;
      p.RenderThisFrame = 1;
    } else {
      p.SkippedFrames++;
      p.RenderThisFrame = 0;
    }
    return;
  }
  uint64_t now = PaceClock.Now();
  uint64_t &next = FrontEndState.NextFrameTime;
  if (next == 0) next = now + 1000;
  uint32_t limit = s.FrameSkip == 200 ? (now > next ? 10 : 1) : s.FrameSkip;
  if (soundSync || limit == 0) limit = 1;
  p.SkippedFrames++;
  if (p.SkippedFrames >= limit) {
    p.RenderThisFrame = 1;
    p.SkippedFrames = 0;
  } else {
    p.RenderThisFrame = 0;
    if (now > next && now - next > 499999000ull) next = now;
  }
  while (now < next) {
    PaceClock.Sleep(next - now);
    now = PaceClock.Now();
  }
  next += SoundPacedPeriodNs();
}

int QvlBeginFrameHook() { return 1; }
int QvlInterlaceFieldHook(uint32_t width, uint32_t height) {
  (void)width, (void)height;
  return 1;
}

bool QvlSaveBatteryMemory() {
  if (Memory.BatterySize() == 0) return true;
  QvlMakeDirectory(QvlGetDirectory(DirSram));
  // A game that wrote nothing since its file was loaded or saved leaves the
  // file be: another copy of it may have saved there meanwhile. The clock
  // runs on regardless.
  if (!Memory.BatteryChanged()) return Memory.SaveClockFile();
  const char *name = QvlGetSramFilename();
  if (!name[0] || !Memory.SaveSRAMFile(name)) {
    snprintf(MessageBuffer, sizeof MessageBuffer, "Could not save battery memory to %s", name);
    QvlShowMessage(MSG_ERROR, 0, MessageBuffer);
    return false;
  }
  return true;
}

bool QvlAutoSaveSram() { return QvlSaveBatteryMemory(); }
