// The ST011's command handshake over the shared battery RAM (the chip's own
// game logic is not run): commands and parameters in, fixed answers out.
#include <cstring>

#include "chips/seta.h"
#include "mem/memmap.h"

// Writes at offset 0 drive a small state machine: one byte picks a command, the bytes after it are
// its parameters, and the last of them puts the answer in shared RAM, where ST011Read fetches it.
SST011State ST011State = {true, 0, 0, 0, {0}};

namespace {
inline uint8_t &Shared(uint32_t address) { return Memory.SRAM[address & 0xFFFF]; }
}  // namespace

void ST011Reset() {
  memset(&ST011State, 0, sizeof ST011State);
  ST011State.waiting = true;
}

uint8_t ST011Read(uint32_t address) {
  // Offset 1 reads as a fixed 0xFF, whatever byte the RAM holds there.
  if ((address & 0xFFFF) == 1) return 0xFF;
  return Shared(address);
}

void ST011Write(uint32_t address, uint8_t value) {
  SST011State &s = ST011State;
  Shared(address) = value;
  if ((address & 0xFFFF) == 0) {
    if (s.waiting) {
      s.waiting = false;
      s.command = value;
      s.in_index = 0;
      switch (value) {
        case 0x01: s.in_count = 128; break;
        case 0x02: s.in_count = 4; break;
        case 0x04: case 0x05: case 0x06: case 0x07: case 0x0E: s.in_count = 0; break;
        default: s.waiting = true; break;
      }
    } else if (s.in_index < sizeof s.parameters) {
      s.parameters[s.in_index++] = value;
    }
  }
  // A command without parameters meets this on its own write and is answered at once; command 0x02
  // gets here on its fourth parameter, when in_index reaches 4.
  if (s.in_index == s.in_count) {
    s.waiting = true;
    switch (s.command) {
      case 0x04: case 0x05:
        Shared(0x12C) = 0;
        Shared(0x12E) = 0;
        break;
      case 0x0E:
        Shared(0x12C) = 0;
        Shared(0x12D) = 0;
        break;
      default: break;
    }
  }
}
