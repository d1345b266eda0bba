// Cycle count of every opcode against the chip's published instruction table.
#include <gtest/gtest.h>
#include <cstring>
#include "apu/apu.h"
#include "apu/smp.h"

namespace {

// Published cycles per opcode, branches not taken.
const uint8_t kCycles[256] = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,   // 0x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,   // 1x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,   // 2x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,   // 3x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,   // 4x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,   // 5x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,   // 6x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,   // 7x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,   // 8x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,  // 9x
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,   // Ax
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,   // Bx
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,   // Cx
    2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // Dx
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,   // Ex
    2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,   // Fx
};

// With zero registers, flags and memory these branches are taken (2 more cycles):
// BPL, BVC, BCC, BNE, every BBC, DBNZ dp and DBNZ Y.
bool TakenFromZeroState(int op) {
  return op == 0x10 || op == 0x50 || op == 0x90 || op == 0xD0 || (op & 0x1F) == 0x13 || op == 0x6E || op == 0xFE;
}

TEST(SmpCycles, EveryOpcodeTakesItsPublishedCycles) {
  CSoundCpu &c = SoundCpu;
  for (int op = 0; op < 256; op++) {
    memset(c.Ram, 0, 0x10000);
    c.FlatMemory = 1;
    c.BootRomEnabled = 0;
    c.PC = 0x1000;
    c.Ram[0x1000] = uint8_t(op);
    c.A = c.X = c.Y = 0;
    c.SP = 0xEF;
    c.SetPSW(0);
    c.Step = 0;
    c.Clock = 0;
    c.ExecuteInstruction();
    int expected = kCycles[op] + (TakenFromZeroState(op) ? 2 : 0);
    EXPECT_EQ(c.Clock, expected) << "opcode $" << std::hex << op;
  }
  QvlResetSound();
}

}  // namespace
