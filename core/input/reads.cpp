// Joypad reads: what the console's program sees of its controllers through
// the latch, the serial ports and the automatic read.
#include "input/reads.h"

#include <cassert>

#include "cpu/cpu.h"
#include "input/mapping.h"
#include "input/ports.h"
#include "mem/memmap.h"
#include "state/snapshot.h"

namespace {

// Turns the active devices into the bits and registers a console program reads. A rising latch
// polls the devices and rewinds the read positions, a falling one activates the configured ports,
// and serial reads then pick bits by position. The automatic read polls if needed, fills its
// registers and moves positions to 16, so serial reading continues behind those bits. Slots are
// not polled while a movie plays. Positions stop at 255 instead of wrapping, so a long read never
// starts over.
uint8_t Advance(uint8_t &index) {
  const uint8_t old = index;
  if (index != 255) index++;
  return old;
}

void PollPorts() {
  const bool playing = QvlMoviePlaying();
  for (int port = 0; port < 2; port++) {
    ControllerPorts.ReadPosition[port][0] = ControllerPorts.ReadPosition[port][1] = 0;
    const int32_t code = ControllerPorts.Active[port];
    auto poll = [playing](int slot) {
      if (!playing) QvlPollSlot(slot);
    };
    switch (code) {
      case PortMouse1:
      case PortMouse2:
        poll(code);
        // The serial read sends these steps later, so they are fixed here, right after the poll.
        if (!playing) QvlComputeMouseSteps(code);
        break;
      case PortSuperScope: {
        SuperScopeState &s = SuperScope;
        if (s.Pending & ScopeFire) s.Pending = uint8_t((s.Pending & ~ScopeTurbo) | (s.Held & ScopeTurbo));
        if (s.Pending & (ScopeFire | ScopeCursor))
          s.Pending = uint8_t((s.Pending & ~ScopeOffscreen) | (s.Held & ScopeOffscreen));
        // Latched is copied before the bits are dropped, so a press is seen at least once. Pending
        // 0x80 with nothing held gives Latched 0x80 and Pending 0; with turbo held, fire stays
        // pending and goes out again at the next latch.
        s.Latched = s.Pending;
        s.Pending &= uint8_t(~ScopePause);
        if (!(s.Held & ScopeTurbo)) s.Pending &= uint8_t(~(ScopeFire | ScopeCursor));
        poll(PortSuperScope);
        break;
      }
      case PortOneJustifier:
        // Flips on each poll, during movie playback too; serial position 28 reports it.
        Justifier.Status ^= JustifierSelect;
        poll(11);
        break;
      case PortTwoJustifiers:
        poll(12);
        Justifier.Status ^= JustifierSelect;
        poll(11);
        break;
      case PortMacsRifle:
        poll(13);
        break;
      case PortMultiPlayer5:
        for (int8_t pad : ControllerPorts.MultiPlayer5[port])
          if (pad >= 0 && pad <= 7) poll(pad);
        break;
      case PortNone:
        break;
      default:
        if (code >= 0 && code <= 7) poll(code);
        break;
    }
  }
}

uint8_t JoypadBit(int8_t pad, uint8_t p) {
  if (pad < 0 || pad > 7) return 0;
  if (p >= 16) return 1;
  return uint8_t((Joypads[pad].Held >> (15 - p)) & 1);
}

// The extra registers receive the second pad of a multi-player-5 pair and are zeroed for other
// devices.
void AutoReadPort(int port, uint16_t base, uint16_t extra, uint8_t ioBit) {
  uint8_t *R = Memory.RegisterSpace;
  const int32_t code = ControllerPorts.Active[port];
  uint8_t lo = 0, hi = 0, xlo = 0, xhi = 0;
  uint8_t *positions = ControllerPorts.ReadPosition[port];
  if (code >= 0 && code <= 7) {
    lo = uint8_t(Joypads[code].Held), hi = uint8_t(Joypads[code].Held >> 8);
    positions[0] = 16;
  } else if (code == PortMouse1 || code == PortMouse2) {
    // The high byte stays 0, like the first eight serial bits; movement starts at position 16 and
    // has to be read serially.
    lo = Mice[code - PortMouse1].Status;
    positions[0] = 16;
  } else if (code == PortSuperScope) {
    lo = 0xFF, hi = SuperScope.Latched;
    positions[0] = 16;
  } else if (code == PortOneJustifier || code == PortTwoJustifiers) {
    // Equals serial positions 8 to 15 of the constant in QvlReadJoypadSerial, where 12, 13 and 14
    // are ones.
    lo = 0x0E;
    positions[0] = 16;
  } else if (code == PortMacsRifle) {
    lo = 0xFF, hi = MacsRifle.Trigger;
    positions[0] = 16;
  } else if (code == PortMultiPlayer5) {
    const bool firstPair = (R[0x4213] & ioBit) != 0;
    const int8_t *pads = ControllerPorts.MultiPlayer5[port] + (firstPair ? 0 : 2);
    auto held = [](int8_t pad) { return pad >= 0 && pad <= 7 ? Joypads[pad].Held : uint16_t(0); };
    lo = uint8_t(held(pads[0])), hi = uint8_t(held(pads[0]) >> 8);
    xlo = uint8_t(held(pads[1])), xhi = uint8_t(held(pads[1]) >> 8);
    // The pair not selected keeps its own position.
    positions[firstPair ? 0 : 1] = 16;
  }
  R[base] = lo, R[base + 1] = hi;
  R[extra] = xlo, R[extra + 1] = xhi;
}

}  // namespace

// The mouse's speed setting (status bits 5-4) as the Nintendo mouse applies
// it to each count it reports, after the published measurements of the
// hardware: slow (0) passes the count as it is; medium (1) and fast (2) look
// it up in a table of the counts 0-7, where a count of 7 or more gives 21:
//   medium 0 1 2 3  8 10 12 21
//   fast   0 1 3 6 12 15 18 21
static uint8_t SpeedCount(uint8_t speed, uint8_t count) {
  static const uint8_t kCounts[2][8] = {{0, 1, 2, 3, 8, 10, 12, 21}, {0, 1, 3, 6, 12, 15, 18, 21}};
  if (speed != 1 && speed != 2) return count;
  return kCounts[speed - 1][count < 7 ? count : 7];
}

void QvlComputeMouseSteps(int32_t code) {
  if (code != PortMouse1 && code != PortMouse2) return;
  MouseState &m = Mice[code - PortMouse1];
  const uint8_t speed = uint8_t((m.Status >> 4) & 3);
  auto step = [speed](int16_t position, int16_t &last) -> uint8_t {
    const int16_t d = int16_t(position - last);
    if (d < -127) {
      // Only 127 counts are consumed, so a long move is spread over several polls: 300 gives 127,
      // 127 and 46 before the speed table. The remainder is kept in raw counts, whatever the
      // speed.
      last = int16_t(last - 127);
      return uint8_t(0x80 | SpeedCount(speed, 127));
    }
    if (d < 0) {
      last = position;
      return uint8_t(0x80 | SpeedCount(speed, uint8_t(-d)));
    }
    if (d <= 127) {
      last = position;
      return SpeedCount(speed, uint8_t(d));
    }
    last = int16_t(last + 127);
    return SpeedCount(speed, 127);
  };
  m.StepX = step(m.X, m.LastX);
  m.StepY = step(m.Y, m.LastY);
}

void QvlSetJoypadLatch(uint8_t latch) {
  latch &= 1;
  // Acts on the edge only: writing 1 again while the latch is high neither polls nor rewinds.
  if (latch && !ControllerPorts.Latch) PollPorts();
  if (!latch && ControllerPorts.Latch) QvlApplyConfiguredPorts();
  ControllerPorts.Latch = latch;
}

uint8_t QvlReadJoypadSerial(uint16_t n) {
  // Takes a port number or a register address: 0x4016 becomes 0 and 0x4017 becomes 1.
  if (n > 1) n = uint16_t(n - 0x4016);
  assert(n == 0 || n == 1);
  n &= 1;  // a bad port number stays inside the two ports in release builds too
  uint8_t bits = uint8_t((OpenBus & 0xFC) | (n == 1 ? 0x1C : 0));
  const int32_t code = ControllerPorts.Active[n];
  uint8_t *positions = ControllerPorts.ReadPosition[n];
  const bool playing = QvlMoviePlaying();
  // With the latch high, the read positions do not advance.
  if (ControllerPorts.Latch) {
    if (code >= 0 && code <= 7) return uint8_t(bits | (Joypads[code].Held >> 15));
    switch (code) {
      case PortMouse1:
      case PortMouse2: {
        uint8_t &status = Mice[code - PortMouse1].Status;
        // Each read with the latch high steps the mouse speed through 0, 1, 2 and back to 0.
        status = uint8_t(status + 0x10);
        if ((status & 0x30) == 0x30) status &= uint8_t(~0x30);
        return bits;
      }
      case PortSuperScope:
        return uint8_t(bits | (SuperScope.Latched >> 7));
      case PortMacsRifle:
        if (!playing) QvlPollSlot(13);
        return uint8_t(bits | (MacsRifle.Trigger & 1));
      case PortMultiPlayer5:
        return uint8_t(bits | 2);
      default:
        return bits;
    }
  }
  if (code >= 0 && code <= 7) {
    const uint8_t i = Advance(positions[0]);
    return uint8_t(bits | (i < 16 ? (Joypads[code].Held >> (15 - i)) & 1 : 1));
  }
  switch (code) {
    case PortMouse1:
    case PortMouse2: {
      const MouseState &m = Mice[code - PortMouse1];
      const uint8_t i = Advance(positions[0]);
      // Eight zeros come first, then status, vertical and horizontal steps, highest bit first,
      // then ones.
      if (i < 8) return bits;
      if (i < 16) return uint8_t(bits | ((m.Status >> (15 - i)) & 1));
      if (i < 24) return uint8_t(bits | ((m.StepY >> (23 - i)) & 1));
      if (i < 32) return uint8_t(bits | ((m.StepX >> (31 - i)) & 1));
      return uint8_t(bits | 1);
    }
    case PortSuperScope: {
      const uint8_t i = Advance(positions[0]);
      return uint8_t(bits | (i < 8 ? (SuperScope.Latched >> (7 - i)) & 1 : 1));
    }
    case PortOneJustifier:
    case PortTwoJustifiers: {
      const uint8_t i = Advance(positions[0]);
      // With one gun, 0xA8 keeps trigger 1, start 1 and the select bit and hides the second gun's
      // buttons.
      const uint8_t status = code == PortOneJustifier ? uint8_t(Justifier.Status & 0xA8) : Justifier.Status;
      if (i < 24) return uint8_t(bits | ((0x00AA7000u >> i) & 1));
      if (i < 32) return uint8_t(bits | ((status >> (31 - i)) & 1));
      return uint8_t(bits | 1);
    }
    case PortMacsRifle:
      if (!playing) QvlPollSlot(13);
      return uint8_t(bits | (MacsRifle.Trigger & 1));
    case PortMultiPlayer5: {
      const uint8_t ioBit = n == 0 ? 0x40 : 0x80;
      // Tested on every read, so a program can switch pairs midway and each resumes at its own
      // position.
      const bool firstPair = (Memory.RegisterSpace[0x4213] & ioBit) != 0;
      const uint8_t p = Advance(positions[firstPair ? 0 : 1]);
      const int8_t *pads = ControllerPorts.MultiPlayer5[n] + (firstPair ? 0 : 2);
      return uint8_t(bits | JoypadBit(pads[0], p) | (JoypadBit(pads[1], p) << 1));
    }
    default:
      Advance(positions[0]);
      return bits;
  }
}

void QvlDoAutoJoypad() {
  // A latch still high was polled when it rose; a second poll would flip the Justifier select bit
  // again.
  if (!ControllerPorts.Latch) PollPorts();
  QvlApplyConfiguredPorts();
  ControllerPorts.Latch = 0;
  // Placed after the poll and before the registers are filled, so pad changes made here show up in
  // them.
  QvlMovieUpdate(false);
  AutoReadPort(0, 0x4218, 0x421C, 0x40);
  AutoReadPort(1, 0x421A, 0x421E, 0x80);
}
