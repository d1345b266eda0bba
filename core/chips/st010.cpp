// The ST010: operations over the shared battery RAM, started by a register
// write and finished before the write returns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chips/seta.h"
#include "mem/memmap.h"

// Runs arithmetic operations on operands that the program leaves in battery RAM. ST010Write stores
// bytes there and keeps an operation number and an execute byte apart as registers; an execute
// byte with bit 7 set calls Run, which reads operands at fixed offsets and writes results back to
// the same RAM. ST010Heading turns a vector into an angle for both the plain heading operation and
// the car movement. Angles are 16 bits for a full turn, and the sine and arctangent tables are
// built once at startup.
SST010State ST010State;

const int16_t ST010ScaleTable[176] = {
    896, 805, 730, 668, 616, 571, 533, 499, 469, 443, 419, 398, 379, 362, 346, 331, 318, 306, 294, 284, 274, 265,
    256, 248, 240, 233, 227, 220, 214, 209, 203, 198, 193, 189, 184, 180, 176, 172, 168, 165, 162, 158, 155, 152,
    149, 147, 144, 141, 139, 136, 134, 132, 130, 128, 126, 124, 122, 120, 118, 116, 115, 113, 111, 110, 108, 107,
    105, 104, 103, 101, 100, 99,  98,  96,  95,  94,  93,  92,  91,  90,  89,  88,  87,  86,  85,  84,  83,  82,
    81,  81,  80,  79,  78,  77,  77,  76,  75,  75,  74,  73,  72,  72,  71,  71,  70,  69,  69,  68,  68,  67,
    66,  66,  65,  65,  64,  64,  63,  63,  62,  62,  61,  61,  60,  60,  59,  59,  58,  58,  58,  57,  57,  56,
    56,  56,  55,  55,  54,  54,  54,  53,  53,  53,  52,  52,  52,  51,  51,  51,  50,  50,  50,  49,  49,  49,
    48,  48,  48,  48,  47,  47,  47,  46,  46,  46,  46,  45,  45,  45,  45,  44,  44,  44,  44,  43,  43,  43};

namespace {

const double kPi = 3.14159265358979323846;

struct STables {
  uint8_t ArcTan[32][32];
  int16_t Sin[256];
  STables() {
    for (int r = 0; r < 32; r++)
      for (int c = 0; c < 32; c++) ArcTan[r][c] = uint8_t(std::lround(std::atan2(double(r), double(c)) * 128.0 / kPi));
    // Set after the loops because these entries differ from the rounded formula, which would give
    // 34 here.
    ArcTan[10][9] = 32;
    ArcTan[31][8] = 53;
    for (int i = 0; i < 256; i++) Sin[i] = int16_t(std::lround(32767.0 * std::sin(2.0 * kPi * i / 256.0)));
    static const int16_t fixes[][2] = {{120, 6392},    {131, -2411},   {147, -14733}, {163, -24812},
                                       {206, -30851},  {227, -21402},  {231, -18867}, {234, -16845},
                                       {238, -14009},  {239, -13278},  {241, -11792}, {244, -9511},
                                       {246, -7961},   {248, -6392},   {252, -3211},  {254, -1607}};
    for (const auto &f : fixes) Sin[f[0]] = f[1];
  }
};
const STables Tables;

inline int16_t Sin(uint16_t t) { return Tables.Sin[(t >> 8) & 0xFF]; }
// Cosine is sine a quarter turn on; the mask wraps the sum, so 0xC000 gives entry 0.
inline int16_t Cos(uint16_t t) { return Tables.Sin[((t + 0x4000) >> 8) & 0xFF]; }

// The shared RAM, by offset inside the battery RAM.
inline uint8_t &Byte(uint32_t o) { return Memory.SRAM[o & Memory.SRAMMask]; }
inline uint16_t UW(uint32_t o) { return uint16_t(Byte(o) | Byte(o + 1) << 8); }
inline int16_t W(uint32_t o) { return int16_t(UW(o)); }
inline uint32_t L(uint32_t o) { return uint32_t(UW(o)) | uint32_t(UW(o + 2)) << 16; }
inline void PutW(uint32_t o, uint16_t v) {
  Byte(o) = uint8_t(v);
  Byte(o + 1) = uint8_t(v >> 8);
}
inline void PutL(uint32_t o, uint32_t v) {
  PutW(o, uint16_t(v));
  PutW(o + 2, uint16_t(v >> 16));
}
// Multiplying unsigned makes an overflow wrap to the low 32 bits; a signed overflow would be
// undefined.
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

void Sort() {
  // The keys live at 0x40-0x7F: a larger count from the game is cut to 32.
  uint32_t n = UW(0x24);
  if (n > 32) n = 32;
  if (!n) return;
  uint16_t keys[32], companions[32];
  for (uint32_t i = 0; i < n; i++) {
    keys[i] = UW(0x40 + 2 * i);
    companions[i] = UW(0x80 + 2 * i);
  }
  for (uint32_t m = n; m > 1; m--) {
    bool swapped = false;
    for (uint32_t i = 0; i + 1 < m; i++) {
      // Sorts in descending order, and each companion moves with its key. The strict comparison
      // leaves equal keys in their original order.
      if (keys[i] < keys[i + 1]) {
        std::swap(keys[i], keys[i + 1]);
        std::swap(companions[i], companions[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  for (uint32_t i = 0; i < n; i++) {
    PutW(0x40 + 2 * i, keys[i]);
    PutW(0x80 + 2 * i, companions[i]);
  }
}

void Distance() {
  const int32_t a = std::abs(int32_t(W(0))), b = std::abs(int32_t(W(2)));
  const int32_t larger = a >= b ? a : b, smaller = a >= b ? b : a;
  // Estimates the length without a square root, as about 0.960 times the larger side plus 0.398
  // times the smaller. For 300 and 400 the result is 504, where the exact length is 500.
  const uint32_t sum = uint32_t(Mul(int16_t(larger), 15736) + Mul(int16_t(smaller), 6518));
  PutW(0x10, uint16_t((sum * 4 + 0x8000) >> 16));
}

void CarMovement() {
  int16_t targetX = W(0xC0), targetY = W(0xC2);
  uint32_t posX = L(0xC4), posY = L(0xC8);
  uint16_t heading = UW(0xCC);
  uint16_t speed = UW(0xD4);
  const uint16_t accel = UW(0xD6), top = UW(0xD8);
  int16_t mode = W(0xDA);
  uint16_t flags = UW(0xDC);
  const int16_t nextX = W(0xDE);
  const uint16_t nextY = UW(0xE0);

  const int16_t dx = int16_t(targetX - int16_t(posX >> 16)), dy = int16_t(targetY - int16_t(posY >> 16));
  int16_t x1, y1;
  uint16_t q, angle;
  ST010Heading(dx, dy, &x1, &y1, &q, &angle);
  // The 16-bit signed difference picks the shorter way round: from heading 0xFF00 to angle 0x0100
  // it is +0x200, not nearly a full turn back.
  const int16_t d = int16_t(angle - heading);
  if (uint16_t(d) & 0xFF00) heading = uint16_t(heading + (d >= 0 ? 0x280 : -0x280));
  // Uses the difference from before the steering step. From 0x1000 (22.5 degrees) up the car
  // brakes by this amount, so 0x2000 takes 512 off the speed, down to 0 at the lowest; below that
  // it accelerates up to top.
  const uint16_t turn = uint16_t(int16_t(d < 0 ? -d : d) >> 4);
  if (turn > 0xFF) {
    const int32_t s = int32_t(speed) - int32_t(turn);
    speed = s > 0 ? uint16_t(s) : 0;
  } else {
    const uint32_t s = uint32_t(speed) + accel;
    speed = uint16_t(s > top ? top : s);
  }
  const int32_t v = speed >> 8;
  // Positions carry 16 fraction bits, and the mask wraps the whole part at 8192. Heading and speed
  // are the values just updated.
  posX = uint32_t(int32_t(posX) - Mul(Mul(Sin(heading) >> 5, v), 2)) & 0x1FFFFFFF;
  posY = uint32_t(int32_t(posY) - Mul(Mul(Cos(heading) >> 5, v), 2)) & 0x1FFFFFFF;

  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // Arrival is judged by the distances from before this move. The sign of mode tells which axis
  // has the wide tolerance of 128 and which the narrow one of 8.
  const bool arrived = mode >= 0 ? (adx < 128 && ady < 8) : (adx < 8 && ady < 128);
  if (arrived) {
    targetX = nextX;
    // The next target packs two things into one word: 0x8123 means Y 0x123 and, by bit 15, mode
    // -1.
    targetY = int16_t(nextY & 0xFFF);
    mode = (nextY & 0x8000) ? int16_t(-1) : int16_t(0);
    flags |= 8;
  }
  PutW(0xC0, uint16_t(targetX));
  PutW(0xC2, uint16_t(targetY));
  PutL(0xC4, posX);
  PutL(0xC8, posY);
  PutW(0xCC, heading);
  PutW(0xCE, uint16_t(d));
  PutW(0xD0, uint16_t(dx));
  PutW(0xD2, uint16_t(dy));
  PutW(0xD4, speed);
  PutW(0xDA, uint16_t(mode));
  PutW(0xDC, flags);
}

void RasterData() {
  const uint16_t t = UW(0);
  for (uint32_t k = 0; k < 176; k++) {
    const int16_t c = int16_t((ST010ScaleTable[k] * Cos(t)) >> 15);
    const int16_t s = int16_t((ST010ScaleTable[k] * Sin(t)) >> 15);
    PutW(0xF0 + 2 * k, uint16_t(c));
    PutW(0x510 + 2 * k, uint16_t(c));
    PutW(0x250 + 2 * k, uint16_t(s));
    // The third table holds the complement, one below the negated sine (5 becomes -6), but a zero
    // stays zero.
    PutW(0x3B0 + 2 * k, s ? uint16_t(~uint16_t(s)) : 0);
  }
  // Done last, since the angle was read from these bytes; 0x4000 is left as 0x0040.
  Byte(0) = Byte(1);
  Byte(1) = 0;
}

void Run(uint8_t op) {
  switch (op) {
    case 0x01: {
      int16_t x1, y1;
      uint16_t q, angle;
      // Copies the Y operand to offset 6 before the result at offset 2 overwrites it.
      Byte(6) = Byte(2);
      Byte(7) = Byte(3);
      ST010Heading(W(0), W(2), &x1, &y1, &q, &angle);
      PutW(0, uint16_t(x1));
      PutW(2, uint16_t(y1));
      PutW(4, q);
      PutW(0x10, angle);
      break;
    }
    case 0x02: Sort(); break;
    case 0x03: {
      const int32_t k = W(4);
      PutL(0x10, uint32_t(Mul(Mul(W(0), k), 2)));
      PutL(0x14, uint32_t(Mul(Mul(W(2), k), 2)));
      break;
    }
    case 0x04: Distance(); break;
    case 0x05: CarMovement(); break;
    case 0x06: PutL(0x10, uint32_t(Mul(Mul(W(0), W(2)), 2))); break;
    case 0x07: RasterData(); break;
    case 0x08: {
      const int32_t x = W(0), y = W(2);
      const uint16_t t = UW(4);
      // Each product is shifted on its own before the sum, so rounding goes down per term. With t
      // = 0x4000, the point (100, 0) becomes (0, -99).
      PutW(0x10, uint16_t(((y * Sin(t)) >> 15) + ((x * Cos(t)) >> 15)));
      PutW(0x12, uint16_t(((y * Cos(t)) >> 15) - ((x * Sin(t)) >> 15)));
      break;
    }
    default: break;
  }
}

}  // namespace

const uint8_t (*const ST010ArcTanTable)[32] = Tables.ArcTan;
const int16_t *const ST010SinTable = Tables.Sin;

void ST010Heading(int16_t x0, int16_t y0, int16_t *x1, int16_t *y1, uint16_t *quadrant, uint16_t *angle) {
  int16_t x, y;
  uint16_t q;
  if (x0 <= 0 && y0 < 0) {
    x = int16_t(-x0), y = int16_t(-y0), q = 0x8000;
  } else if (x0 == 0) {
    x = 0, y = y0, q = 0;
  } else if (x0 < 0) {
    x = y0, y = int16_t(-x0), q = 0xC000;
  } else if (y0 < 0) {
    x = int16_t(-y0), y = x0, q = 0x4000;
  } else {
    x = x0, y = y0, q = 0;
  }
  while (x > 31 || y > 31) {
    // Stopping at 1 keeps a small component from vanishing: 100 and 3 shrink to 50 and 1, then 25
    // and 1. With both positive, that gives the angle 0xBE00.
    if (x > 1) x = int16_t(x >> 1);
    if (y > 1) y = int16_t(y >> 1);
  }
  *x1 = x;
  *y1 = y;
  *angle = uint16_t(((Tables.ArcTan[x & 31][y & 31] << 8) | q) ^ 0x8000);
  *quadrant = (x0 == 0 && y0 < 0) ? 0x4000 : q;
}

uint8_t ST010Read(uint32_t address) {
  if (!(address & 0x80000)) return 0x80;
  const uint32_t n = address & 0xFFF;
  if (n == 0x20) return ST010State.op_reg;
  if (n == 0x21) return ST010State.execute;
  return Memory.SRAM[address & Memory.SRAMMask];
}

void ST010Write(uint32_t address, uint8_t value) {
  SST010State &s = ST010State;
  if (!(address & 0x80000)) {
    // Until a write to this half of the address range has happened, offsets 0x20 and 0x21 do not
    // reach the registers.
    s.control_enable = 1;
    return;
  }
  const uint32_t n = address & 0xFFF;
  if (n == 0x20 && s.control_enable) s.op_reg = value;
  if (n == 0x21 && s.control_enable) s.execute = value;
  else Memory.SRAM[address & Memory.SRAMMask] = value;
  if (s.execute & 0x80) {
    Run(s.op_reg);
    // Both registers are cleared even for an unknown operation, so a program reading back offset
    // 0x21 finds 0 and a later write does not run it again.
    s.op_reg = 0;
    s.execute = 0;
  }
}
