// The ST018's command handshake at $3800-$3804 (the chip's own program is
// not run): command words and parameters in, fixed status bytes out.
#include <cstring>

#include "chips/seta.h"
#include "mem/memmap.h"

// Three bytes written to $3804 form a command, and bytes written to $3802 are its parameters.
// ST018Write prepares the output that reads of $3804 then drain. The waiting flag tells whether
// $3804 takes command bytes.
SST018State ST018State = {true, 0, 0, 0, 0, 0, 0, {0}, 0, 0, {0}};

void ST018Reset() {
  memset(&ST018State, 0, sizeof ST018State);
  ST018State.waiting = true;
}

uint8_t ST018Read(uint32_t address) {
  SST018State &s = ST018State;
  const uint32_t a = address & 0xFFFF;
  if (a == 0x3804) {
    if (!s.out_count) return 0x81;
    const uint8_t v = s.output[s.out_index % sizeof s.output];
    s.out_index++;
    // Once drained, the output counts as empty and further reads give the idle 0x81.
    if (s.out_index >= s.out_count) s.out_count = 0;
    return v;
  }
  if (a == 0x3800) return s.status;
  return 0;
}

void ST018Write(uint8_t value, uint32_t address) {
  SST018State &s = ST018State;
  const uint32_t a = address & 0xFFFF;
  Memory.SRAM[a] = value;
  s.status = 0;
  if (a == 0x3804 && s.waiting) {
    s.command = (s.command << 8) | value;
    if (s.part == 2) {
      s.waiting = false;
      s.in_index = s.out_index = 0;
      s.part = s.pass = 0;
      const uint32_t c = s.command & 0xFFFFFF;
      // With in_count 0 the comparison below already holds on this write, so the first pass needs
      // no parameter.
      if (c == 0x0100 || c == 0xFF00) s.in_count = 0;
      else s.waiting = true;
    } else {
      s.part++;
    }
  } else if (a == 0x3802 && s.in_index < sizeof s.parameters) {
    s.parameters[s.in_index++] = value;
  }
  if (s.in_index == s.in_count) {
    s.waiting = true;
    s.in_index = s.out_index = 0;
    if (s.command == 0x0100 || s.command == 0xFF00) {
      s.waiting = false;
      // Pass 1 asks for one parameter; that byte brings pass 2, and the next one pass 3, which
      // reopens the command port.
      s.pass++;
      if (s.pass == 1) {
        s.in_count = 1;
        s.out_count = 2;
        s.output[0] = s.output[1] = 0x81;
      } else {
        s.out_count = 3;
        s.output[2] = 0x81;
        if (s.pass == 3) s.waiting = true;
      }
    }
  }
}
