// The C4 coprocessor at command level: register cells in its RAM, the
// arithmetic commands, the sprite functions and the wire-frame drawing.
#include "chips/c4.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "mem/memmap.h"
#include "settings.h"
#include "chips/chip_freeze.h"

// Bus writes land in the chip's RAM, and two addresses also start work: $7F47 copies a block from
// ROM, and $7F4F runs the command whose number was written. Commands take their parameters from
// cells around $7F80 and leave results there or as tile data and tables lower in the RAM. Some
// commands choose a further function through $7F4D. The transform, line and vector routines pass
// values through the C4Wire and C4Vec globals instead of arguments, and they overwrite some of
// their own inputs, so a caller has to load those again before the next call.
int16_t C4WireX, C4WireY, C4WireZ, C4WireX2, C4WireY2, C4WireDist, C4WireScale;
int16_t C4VecX, C4VecY, C4VecAngle, C4VecDist, C4VecLength;

namespace {

constexpr uint32_t kRamSize = 0x2000;

// Values are truncated toward zero and held to plus or minus 32767, so a full-scale entry is just
// under one: Sin[128] comes out as 32768 and is stored as 32767.
struct STables {
  int16_t Sin[512];
  int16_t Cos[512];
  STables() {
    for (int i = 0; i < 512; i++) {
      double v = std::trunc(32768.0 * std::sin(2.0 * 3.14159265358979323846 * i / 512.0));
      if (v > 32767) v = 32767;
      if (v < -32767) v = -32767;
      Sin[i] = int16_t(v);
    }
    // The cosine is the sine a quarter turn (128 steps) ahead; the mask wraps the index, so
    // Cos[384] is Sin[0].
    for (int i = 0; i < 512; i++) Cos[i] = Sin[(i + 128) & 511];
  }
};
const STables Tables;

const uint8_t kTestPattern[48] = {
    0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
    0xff, 0xff, 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x00, 0xff, 0x7f, 0x00, 0xff, 0x7f,
    0xff, 0x7f, 0xff, 0xff, 0x00, 0x00, 0x01, 0xff, 0xff, 0xfe, 0x00, 0x01, 0x00, 0xff, 0xfe, 0x00};

// Floating-point results become integers by truncation, saturating at the
// 32-bit limits; an undefined result (0/0) becomes the lowest value.
int32_t ToInt(double v) {
  // NaN has to be caught first: it fails both comparisons below, and converting it to an integer
  // is undefined. Callers then narrow to 16 bits, which turns INT32_MIN into 0 and INT32_MAX into
  // -1.
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

inline uint8_t *Ram() { return Memory.C4Ram; }
// RAM cells by bus address; offsets outside the 8 KB read as 0 and take no writes.
inline uint8_t Get(uint32_t a) {
  // An address below $6000 wraps to a huge unsigned offset, so the single comparison rejects both
  // sides of the window.
  uint32_t o = a - 0x6000;
  return o < kRamSize ? Ram()[o] : 0;
}
inline void Put(uint32_t a, uint8_t v) {
  uint32_t o = a - 0x6000;
  if (o < kRamSize) Ram()[o] = v;
}
inline uint16_t Get16(uint32_t a) { return uint16_t(Get(a) | Get(a + 1) << 8); }
inline int16_t GetS16(uint32_t a) { return int16_t(Get16(a)); }
inline uint32_t Get24(uint32_t a) { return uint32_t(Get(a) | Get(a + 1) << 8 | Get(a + 2) << 16); }
// The bytes are checked one at a time, so a word that straddles the end of the RAM is stored in
// part.
inline void Put16(uint32_t a, uint16_t v) {
  Put(a, uint8_t(v));
  Put(a + 1, uint8_t(v >> 8));
}
inline void Put24(uint32_t a, uint32_t v) {
  Put16(a, uint16_t(v));
  Put(a + 2, uint8_t(v >> 16));
}
// RAM by offset, for the image commands (writes past the RAM are dropped).
inline void OrAt(uint32_t o, uint8_t m) {
  // Bits are set and not cleared here, so an image area has to be emptied before pixels are drawn
  // into it this way.
  if (o < kRamSize) Ram()[o] |= m;
}
inline void Clear(uint32_t count) { memset(Ram(), 0, count < kRamSize ? count : kRamSize); }

// ROM bytes at the LoROM offset of a 24-bit cartridge address, straight from the image.
inline uint32_t RomOffset(uint32_t address) { return ((address >> 16) & 0xFF) * 0x8000 + (address & 0x7FFF); }
inline uint8_t RomByte(uint32_t offset) { return offset < CMemory::MAX_ROM_SIZE ? Memory.ROM[offset] : 0; }

// Multiplying as unsigned makes an overflow wrap modulo 2^32, where a signed product would be
// undefined.
inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// The source is a 24-bit ROM address at $7F40, the length is at $7F43 and the RAM destination at
// $7F45. The length is cut first to what fits in the RAM and then to what is left of the ROM
// array.
void BlockCopy() {
  uint32_t src = RomOffset(Get24(0x7F40));
  uint32_t count = Get16(0x7F43);
  uint32_t dst = Get16(0x7F45) & 0x1FFF;
  if (count > kRamSize - dst) count = kRamSize - dst;
  // This test must precede the subtraction below, which would otherwise wrap for a source beyond
  // the array.
  if (src >= CMemory::MAX_ROM_SIZE) return;
  if (count > CMemory::MAX_ROM_SIZE - src) count = CMemory::MAX_ROM_SIZE - src;
  memmove(Ram() + dst, Memory.ROM + src, count);
}

// Rotations of the transforms: about X, then Y, then Z, by 1/128 turns.
void Rotate(double &x, double &y, double &z) {
  const double pi = 3.14159265;
  // The three angles travel in C4WireX2, C4WireY2 and C4WireDist, and they are negated, so a
  // positive value turns the other way. 32 is a quarter turn.
  double t = -C4WireX2 * pi * 2 / 128;
  double y1 = y * std::cos(t) - z * std::sin(t);
  double z1 = y * std::sin(t) + z * std::cos(t);
  t = -C4WireY2 * pi * 2 / 128;
  double x1 = x * std::cos(t) + z1 * std::sin(t);
  // z takes its new value from the old x, so x may not be overwritten until the next rotation.
  z = -x * std::sin(t) + z1 * std::cos(t);
  t = -C4WireDist * pi * 2 / 128;
  x = x1 * std::cos(t) - y1 * std::sin(t);
  y = x1 * std::sin(t) + y1 * std::cos(t);
}

// Turns object records at $6220 into a sprite table at $6000 with its two-bit extension at $6200.
// Slots below the first one, given at $6626, are left as they are. With first = 10 there are 118
// free slots, the output starts at $6028, and the extension bits start at bit 4 of $6202.
void BuildOam() {
  const uint32_t first = Get(0x6626);
  // The slots to be filled are first parked at Y 224, below a 224-line picture, so those that get
  // no sprite stay out of view.
  for (int slot = 127; slot >= int(first); slot--) Put(0x6000 + uint32_t(slot) * 4 + 1, 0xE0);
  uint32_t objects = Get(0x6620);
  if (!objects) return;
  const uint16_t globalX = Get16(0x6621), globalY = Get16(0x6623);
  uint32_t free = (128 - first) & 0xFF;
  uint32_t oam = 0x6000 + first * 4;
  uint32_t pos = (first & 3) * 2;
  uint32_t high = 0x6200 + first / 4;
  // Four sprites share one extension byte, so the bit position runs 0, 2, 4, 6 and the byte
  // address moves on when it returns to 0.
  auto next = [&]() {
    oam += 4;
    free--;
    pos = (pos + 2) & 6;
    if (pos == 0) high++;
  };
  // Replaces just this sprite's two bits: the lower one is bit 8 of X, the upper one selects the
  // large size.
  auto setPair = [&](uint8_t bits) { Put(high, uint8_t((Get(high) & ~(3u << pos)) | (uint32_t(bits) << pos))); };
  for (uint32_t rec = 0x6220; objects && free; objects--, rec += 16) {
    const uint16_t x0 = uint16_t(Get16(rec) - globalX), y0 = uint16_t(Get16(rec + 2) - globalY);
    const uint8_t attr = Get(rec + 4) | Get(rec + 6), name = Get(rec + 5);
    uint32_t list = RomOffset(Get24(rec + 7));
    uint32_t count = RomByte(list);
    // An object without a sprite list becomes one large sprite at its own position, with no
    // visibility test.
    if (count == 0) {
      Put(oam, uint8_t(x0));
      Put(oam + 1, uint8_t(y0));
      Put(oam + 2, name);
      Put(oam + 3, attr);
      setPair((x0 & 0x100) ? 3 : 2);
      next();
      continue;
    }
    // List entries are four bytes: flags, X offset, Y offset and a tile number to add. A sprite
    // outside the picture is skipped before next() runs, so it uses up no slot.
    for (uint32_t t = 0, e = list + 1; t < count && free; t++, e += 4) {
      const uint8_t flags = RomByte(e);
      int dx = int8_t(RomByte(e + 1)), dy = int8_t(RomByte(e + 2));
      // A mirrored object mirrors its offsets too, less the sprite's own size. A 16-pixel sprite
      // at offset 4 covers 4 to 20, so its mirror image starts at -20.
      if (attr & 0x40) dx = (flags & 0x20) ? -dx - 16 : -dx - 8;
      const uint16_t x = uint16_t(x0 + dx);
      // Adding 16 in unsigned arithmetic folds the range into one comparison: X from -16 to 272
      // passes. The Y test below works alike for -16 to 224.
      if (uint16_t(x + 16) > 0x120) continue;
      if (attr & 0x80) dy = (flags & 0x20) ? -dy - 16 : -dy - 8;
      const uint16_t y = uint16_t(y0 + dy);
      if (uint16_t(y + 16) > 0xF0) continue;
      Put(oam, uint8_t(x));
      Put(oam + 1, uint8_t(y));
      Put(oam + 2, uint8_t(name + RomByte(e + 3)));
      // The flip bits are combined by exclusive or, so a flipped sprite inside a flipped object
      // ends up unflipped.
      Put(oam + 3, uint8_t(attr ^ (flags & 0xC0)));
      setPair(uint8_t(((x & 0x100) ? 1 : 0) | ((flags & 0x20) ? 2 : 0)));
      next();
    }
  }
}

// Walks the output image pixel by pixel and fetches the source pixel that the matrix points to, so
// an enlarged image has no holes. The source at $6600 is packed two pixels to a byte; the output
// is 4-bit planar tiles from $6000. gap is the number of spare bytes after each row of tiles.
void ScaleRotate(uint32_t gap) {
  const uint16_t angle = Get16(0x7F80);
  const int32_t cx = GetS16(0x7F83), cy = GetS16(0x7F86);
  // Sizes are rounded down to whole tiles of 8 pixels.
  const uint32_t w = Get(0x7F89) & 0xF8, h = Get(0x7F8C) & 0xF8;
  int32_t xs = Get16(0x7F8F), ys = Get16(0x7F92);
  if (xs & 0x8000) xs = 0x7FFF;
  if (ys & 0x8000) ys = 0x7FFF;
  int16_t ma, mb, mc, md;
  // Quarter turns bypass the tables because their peak is just short of one: a scale of 0x1000
  // times 32767, shifted down by 15, would give 4095 instead of 4096 and drift across the image.
  if (angle == 0) {
    ma = int16_t(xs), mb = 0, mc = 0, md = int16_t(ys);
  } else if (angle == 0x80) {
    ma = 0, mb = int16_t(-ys), mc = int16_t(xs), md = 0;
  } else if (angle == 0x100) {
    ma = int16_t(-xs), mb = 0, mc = 0, md = int16_t(-ys);
  } else if (angle == 0x180) {
    ma = 0, mb = int16_t(ys), mc = int16_t(-xs), md = 0;
  } else {
    const int a = angle & 0x1FF;
    ma = int16_t((Tables.Cos[a] * xs) >> 15);
    mb = int16_t(-((Tables.Sin[a] * ys) >> 15));
    mc = int16_t((Tables.Sin[a] * xs) >> 15);
    md = int16_t((Tables.Cos[a] * ys) >> 15);
  }
  // A row of tiles takes w * 4 + gap bytes and there are h / 8 of them, which is the same sum as
  // here.
  Clear(((gap / 4) + w) * h / 2);
  int32_t lineX = Mul32(cx, 1 << 12) - Mul32(cx, ma) - Mul32(cx, mb);
  int32_t lineY = Mul32(cy, 1 << 12) - Mul32(cy, mc) - Mul32(cy, md);
  uint32_t out = 0;
  uint8_t m = 0x80;
  for (uint32_t row = 0; row < h; row++) {
    int32_t x = lineX, y = lineY;
    for (uint32_t col = 0; col < w; col++) {
      // Positions have 12 fraction bits. A negative one becomes a huge unsigned number, so the
      // comparison below drops pixels on either side of the source.
      const uint32_t px = uint32_t(x >> 12), py = uint32_t(y >> 12);
      if (px < w && py < h) {
        const uint32_t p = py * w + px;
        uint8_t pixel = Ram()[(0x600 + p / 2) & 0x1FFF];
        if (p & 1) pixel >>= 4;
        // The pixel's four bits go to four planes: 0 and 1 in neighbouring bytes, 2 and 3 sixteen
        // bytes further on.
        if (pixel & 1) OrAt(out, m);
        if (pixel & 2) OrAt(out + 1, m);
        if (pixel & 4) OrAt(out + 16, m);
        if (pixel & 8) OrAt(out + 17, m);
      }
      m >>= 1;
      if (!m) {
        m = 0x80;
        out += 32;
      }
      x += ma;
      y += mc;
    }
    out += 2 + gap;
    // Bit 4 of out becomes set once the eight lines of a tile row are done. With w = 32 and no
    // gap, the first line ends at 128, and 130 - 128 = 2 starts the second; the eighth reaches
    // 144, and clearing the bit leaves 128, the next tile row.
    if (out & 0x10) out &= ~0x10u;
    else out -= w * 4 + gap;
    lineX += mb;
    lineY += md;
  }
}

// Works in two passes: the vertices are projected and written back in place, then the line list
// picks up those projected points and turns each pair into a step and a length.
void TransformLines() {
  // Loading the angles and scale once is enough for the vertex loop, since C4TransformWireFrame
  // changes just C4WireX and C4WireY.
  C4WireX2 = Get(0x7F83);
  C4WireY2 = Get(0x7F86);
  C4WireDist = Get(0x7F89);
  C4WireScale = Get(0x7F8C);
  // Vertex records are 16 bytes from $6000; no more fit in the RAM than 512.
  uint32_t vertices = Get16(0x7F80);
  if (vertices > kRamSize / 16) vertices = kRamSize / 16;
  for (uint32_t i = 0, r = 0x6000; i < vertices; i++, r += 16) {
    C4WireX = GetS16(r + 1);
    C4WireY = GetS16(r + 5);
    C4WireZ = GetS16(r + 9);
    C4TransformWireFrame();
    Put16(r + 1, uint16_t(C4WireX + 0x80));
    Put16(r + 5, uint16_t(C4WireY + 0x50));
  }
  for (uint32_t a : {0x6600u, 0x6608u}) {
    // These defaults survive only when the list holds fewer than two lines, because the loop below
    // writes its records from the same address.
    Put16(a, 23);
    Put16(a + 2, 0x60);
    Put16(a + 5, 0x40);
  }
  // Line records from $6B02 and output records from $6600, both inside the RAM.
  uint32_t lines = Get16(0x6B00);
  const uint32_t maxLines = (kRamSize - 0x600) / 8;
  if (lines > maxLines) lines = maxLines;
  for (uint32_t i = 0, l = 0x6B02, out = 0x6600; i < lines; i++, l += 2, out += 8) {
    const uint32_t v1 = 0x6000 + uint32_t(Get(l)) * 16, v2 = 0x6000 + uint32_t(Get(l + 1)) * 16;
    C4WireX = GetS16(v1 + 1);
    C4WireY = GetS16(v1 + 5);
    C4WireX2 = GetS16(v2 + 1);
    C4WireY2 = GetS16(v2 + 5);
    C4CalcWireFrame();
    Put16(out, uint16_t(C4WireDist ? C4WireDist : 1));
    Put16(out + 2, uint16_t(C4WireX));
    Put16(out + 5, uint16_t(C4WireY));
  }
}

// A point record in the ROM: three big-endian signed 16-bit values.
void LoadPoint(uint32_t address) {
  uint32_t o = RomOffset(address);
  C4WireX = int16_t(RomByte(o) << 8 | RomByte(o + 1));
  C4WireY = int16_t(RomByte(o + 2) << 8 | RomByte(o + 3));
  C4WireZ = int16_t(RomByte(o + 4) << 8 | RomByte(o + 5));
}

// Draws into a 96 by 96 pixel image of 2-bit tiles at $6300. A line record is five bytes in ROM:
// two big-endian point addresses in the list's own bank, then a colour. The image is not cleared
// here.
void DrawWireFrame() {
  const uint32_t list = RomOffset(Get24(0x7F80));
  const uint32_t bank = uint32_t(Get(0x7F82)) << 16;
  const uint32_t lines = Get(0x6295);
  for (uint32_t i = 0; i < lines; i++) {
    const uint32_t rec = list + i * 5;
    uint32_t p1 = uint32_t(RomByte(rec) << 8 | RomByte(rec + 1));
    const uint32_t p2 = uint32_t(RomByte(rec + 2) << 8 | RomByte(rec + 3));
    const uint8_t colour = RomByte(rec + 4);
    if (p1 == 0xFFFF) {
      // Continues from the last end point; the scan stops at the list's start.
      uint32_t back = i;
      p1 = 0xFFFF;
      while (back > 0) {
        back--;
        const uint32_t b = list + back * 5;
        const uint32_t end = uint32_t(RomByte(b + 2) << 8 | RomByte(b + 3));
        if (end != 0xFFFF) {
          p1 = end;
          break;
        }
      }
      // With no earlier end point to continue from, the line is left out.
      if (p1 == 0xFFFF) continue;
    }
    // The angles must be loaded again for each line, because the end point and C4CalcWireFrame use
    // the same globals further down.
    C4WireScale = Get(0x7F90);
    C4WireX2 = Get(0x7F86);
    C4WireY2 = Get(0x7F87);
    C4WireDist = Get(0x7F88);
    LoadPoint(bank | p1);
    C4TransformWireFrame2();
    // The origin moves to the image centre at 48, and positions get 8 fraction bits to match the
    // steps that C4CalcWireFrame returns.
    int32_t x1 = (C4WireX + 48) * 256, y1 = (C4WireY + 48) * 256;
    C4WireX2 = Get(0x7F86);
    C4WireY2 = Get(0x7F87);
    C4WireDist = Get(0x7F88);
    LoadPoint(bank | p2);
    C4TransformWireFrame2();
    const int16_t x2 = int16_t(C4WireX + 48), y2 = int16_t(C4WireY + 48);
    C4WireX = int16_t(x1 >> 8);
    C4WireY = int16_t(y1 >> 8);
    C4WireX2 = x2;
    C4WireY2 = y2;
    C4CalcWireFrame();
    int n = C4WireDist ? C4WireDist : 1;
    for (; n > 0; n--) {
      // Pixels 1 to 95 are drawn on both axes; row 0 and column 0 stay untouched. Points outside
      // are skipped one by one, so a line may leave the image and return.
      if (x1 >= 0x100 && x1 <= 0x5FFF && y1 >= 0x100 && y1 <= 0x5FFF) {
        // A tile row is 12 tiles of 16 bytes, or 192. Pixel (10, 9) gives 192 + 16 + 2 = 210 with
        // mask 0x20.
        const uint16_t a = uint16_t((y1 >> 11) * 192 + (x1 >> 11) * 16 + ((y1 >> 8) & 7) * 2);
        const uint8_t m = uint8_t(0x80 >> ((x1 >> 8) & 7));
        uint8_t lo = Get(0x6300 + a), hi = Get(0x6301 + a);
        // Both planes are cleared at the pixel before the colour is set, so a later line replaces
        // an earlier one and colour 0 erases.
        lo &= uint8_t(~m);
        hi &= uint8_t(~m);
        if (colour & 1) lo |= m;
        if (colour & 2) hi |= m;
        Put(0x6300 + a, lo);
        Put(0x6301 + a, hi);
      }
      x1 += C4WireX;
      y1 += C4WireY;
    }
  }
}

// Pushes each source pixel to its scaled place, the opposite direction from ScaleRotate, so
// enlarging spreads the pixels apart and leaves empty ones between them. Scales have 8 fraction
// bits, and 0x100 keeps the size.
void Disintegrate() {
  const uint32_t w = Get(0x7F89), h = Get(0x7F8C);
  const int32_t cx = GetS16(0x7F80), cy = GetS16(0x7F83);
  const int32_t sx = GetS16(0x7F86), sy = GetS16(0x7F8F);
  // Chosen so that column cx stays where it is. For cx = 16 and a scale of 0x200 the start is 4096
  // - 8192 = -4096; column 16 lands back on 4096, pixel 16, and column 0 wraps to a huge value and
  // is dropped.
  const uint32_t startX = uint32_t(Mul32(cx, 256) - Mul32(cx, sx));
  const uint32_t startY = uint32_t(Mul32(cy, 256) - Mul32(cy, sy));
  Clear(w * h / 2);
  uint32_t src = 0x600;
  for (uint32_t i = 0; i < h; i++) {
    const uint32_t y = startY + i * uint32_t(sy);
    for (uint32_t j = 0; j < w; j++) {
      const uint32_t x = startX + j * uint32_t(sx);
      uint8_t pixel = Ram()[src & 0x1FFF];
      if (j & 1) pixel >>= 4;
      if ((x >> 8) < w && (y >> 8) < h && (y >> 8) * w + (x >> 8) < 0x2000) {
        const uint8_t m = uint8_t(0x80 >> ((x >> 8) & 7));
        const uint32_t idx = (y >> 11) * w * 4 + (x >> 11) * 32 + ((y >> 8) & 7) * 2;
        if (pixel & 1) OrAt(idx, m);
        if (pixel & 2) OrAt(idx + 1, m);
        if (pixel & 4) OrAt(idx + 16, m);
        if (pixel & 8) OrAt(idx + 17, m);
      }
      if (j & 1) src++;
    }
  }
}

// Redraws a strip 16 tiles wide and 40 lines high, two pixel columns at a time, with the edge of
// each column pair set by a table at $6B00. The first pass writes planes 0 and 1, the second
// planes 2 and 3.
void BitplaneWave() {
  uint32_t offsets[40];
  for (uint32_t k = 0; k < 40; k++) offsets[k] = (k / 8) * 0x200 + (k % 8) * 2;
  uint32_t wave = Get(0x7F83);
  uint16_t mask1 = 0xC0C0, mask2 = 0x3F3F;
  // Rotates each byte of the mask right by two pixels. Four turns bring it back to its start, so
  // each pass begins at the tile's left edge.
  auto rot = [](uint16_t m) { return uint16_t((m >> 2) | (m << 6)); };
  uint32_t dst = 0x6000;
  for (int tile = 0; tile < 16; tile++, dst += 32) {
    for (int pass = 0; pass < 2; pass++) {
      const uint32_t base = dst + (pass ? 16 : 0);
      const uint32_t pattern = pass ? 0x6A10 : 0x6A00;
      for (int pair = 0; pair < 4; pair++) {
        int height = -int8_t(Get(0x6B00 + wave)) - 16;
        for (uint32_t k = 0; k < 40; k++, height++) {
          const uint32_t a = base + offsets[k];
          uint16_t v = uint16_t(Get16(a) & mask2);
          if (height >= 0) {
            const uint16_t p = height < 8 ? Get16(pattern + 2 * uint32_t(height)) : 0xFF00;
            v = uint16_t(v | (mask1 & p));
          }
          Put16(a, v);
        }
        wave = (wave + 1) & 0x7F;
        mask1 = rot(mask1);
        mask2 = rot(mask2);
      }
    }
  }
}

void SpriteFunction() {
  switch (Get(0x7F4D)) {
    case 0x00: BuildOam(); break;
    case 0x03: ScaleRotate(0); break;
    case 0x05: TransformLines(); break;
    case 0x07: ScaleRotate(64); break;
    case 0x08: DrawWireFrame(); break;
    case 0x0B: Disintegrate(); break;
    case 0x0C: BitplaneWave(); break;
    default: break;
  }
}

// Fills two tables of 225 entries, left edges at $6800 and right edges at $6900, by following two
// slanted lines down the screen. A line is marked empty by a left edge greater than its right
// edge.
void Trapezoid() {
  int32_t t[2];
  const int angles[2] = {Get16(0x7F8C) & 0x1FF, Get16(0x7F8F) & 0x1FF};
  for (int i = 0; i < 2; i++) {
    const int32_t c = Tables.Cos[angles[i]];
    // The tangent with 16 fraction bits. The cosine is 0 at 0x80 and 0x180, where the division is
    // replaced by the lowest value.
    t[i] = c ? (int32_t(Tables.Sin[angles[i]]) * 65536) / c : INT32_MIN;
  }
  int16_t y = int16_t(Get16(0x7F83) - Get16(0x7F89));
  const uint16_t base = uint16_t(Get16(0x7F86) - Get16(0x7F80)), width = Get16(0x7F93);
  for (uint32_t k = 0; k < 225; k++, y = int16_t(y + 1)) {
    int16_t left = 1, right = 0;
    if (y >= 0) {
      left = int16_t(base + (Mul32(t[0], y) >> 16));
      right = int16_t(base + width + (Mul32(t[1], y) >> 16));
      // Both edges beyond the same side give an empty line (1, 0 or 255, 254). Otherwise just the
      // edge that sticks out is pulled to the border.
      if (left < 0 && right < 0) left = 1, right = 0;
      else if (left < 0) left = 0;
      else if (right < 0) right = 0;
      if (left > 255 && right > 255) left = 255, right = 254;
      else if (left > 255) left = 255;
      else if (right > 255) right = 255;
    }
    Put(0x6800 + k, uint8_t(left));
    Put(0x6900 + k, uint8_t(right));
  }
}

void RunCommand(uint8_t v) {
  // In this mode a multiple of four up to 0x3C is answered with its quarter, so 0x3C returns 0x0F.
  // The test comes before the switch because values such as 0x00 and 0x10 are also command
  // numbers.
  if (Get(0x7F4D) == 0x0E && v <= 0x3F && (v & 3) == 0) {
    Put(0x7F80, uint8_t(v / 4));
    return;
  }
  switch (v) {
    case 0x00: SpriteFunction(); break;
    case 0x01:
      // 0x900 bytes are the 12 tile rows of 192 bytes that DrawWireFrame draws into.
      memset(Ram() + 0x300, 0, 0x900);
      DrawWireFrame();
      break;
    case 0x05: {
      const uint32_t d = Get16(0x7F83), m = Get16(0x7F81);
      if (!d) {
        Put(0x7F80, 0);
        Put(0x7F81, 0);
        break;
      }
      // The division is truncated before the multiplication, and that order affects the result: d
      // = 3 and m = 300 give 21845 * 300, stored as 25599 where the exact ratio would be 25600.
      const uint32_t p = (65536 / d) * m;
      Put(0x7F80, uint8_t(p >> 8));
      Put(0x7F81, uint8_t(p >> 16));
      break;
    }
    case 0x0D:
      C4VecX = GetS16(0x7F80);
      C4VecY = GetS16(0x7F83);
      C4VecLength = GetS16(0x7F86);
      C4SetVectorLength();
      Put16(0x7F89, uint16_t(C4VecX));
      Put16(0x7F8C, uint16_t(C4VecY));
      break;
    case 0x10: {
      const int a = Get16(0x7F80) & 0x1FF;
      const int32_t r = GetS16(0x7F83);
      // The table value has 15 fraction bits and doubling makes it 16, so the upper half is the
      // whole part. Radius 100 at angle 0 gives 99, as the table stops at 32767.
      const int32_t p = Mul32(Mul32(Tables.Cos[a], r), 2);
      Put(0x7F86, uint8_t(p >> 16));
      Put(0x7F87, uint8_t(p >> 24));
      Put(0x7F88, p < 0 ? 0xFF : 0x00);
      const int32_t q = Mul32(Mul32(Tables.Sin[a], r), 2);
      // The sine result is reduced by one part in 64: radius 6400 at angle 0x80 gives 6399 - 99 =
      // 6300.
      Put24(0x7F89, uint32_t((q >> 16) - (q >> 22)));
      break;
    }
    case 0x13: {
      const int a = Get16(0x7F80) & 0x1FF;
      // Here the radius is unsigned, and the results keep 8 fraction bits in their 24.
      const int32_t r = Get16(0x7F83);
      Put24(0x7F86, uint32_t(Mul32(Mul32(Tables.Cos[a], r), 2)) >> 8);
      Put24(0x7F89, uint32_t(Mul32(Mul32(Tables.Sin[a], r), 2)) >> 8);
      break;
    }
    case 0x15:
      C4VecX = GetS16(0x7F80);
      C4VecY = GetS16(0x7F83);
      C4ComputeDistance();
      Put16(0x7F80, uint16_t(C4VecDist));
      break;
    case 0x1F:
      C4VecX = GetS16(0x7F80);
      C4VecY = GetS16(0x7F83);
      C4ComputeAngle();
      Put16(0x7F86, uint16_t(C4VecAngle));
      break;
    case 0x22: Trapezoid(); break;
    case 0x25: Put24(0x7F80, Get24(0x7F80) * Get24(0x7F83)); break;
    case 0x2D:
      C4WireX = GetS16(0x7F81);
      C4WireY = GetS16(0x7F84);
      C4WireZ = GetS16(0x7F87);
      C4WireX2 = Get(0x7F89);
      C4WireY2 = Get(0x7F8A);
      C4WireDist = Get(0x7F8B);
      C4WireScale = GetS16(0x7F90);
      C4TransformWireFrame2();
      Put16(0x7F80, uint16_t(C4WireX));
      Put16(0x7F83, uint16_t(C4WireY));
      break;
    case 0x40: {
      uint32_t sum = 0;
      for (uint32_t i = 0; i < 0x800; i++) sum += Ram()[i];
      Put16(0x7F80, uint16_t(sum));
      break;
    }
    case 0x54: {
      int64_t a = int64_t(Get24(0x7F80));
      // Extends the sign of the 24-bit value; the square then fits in the six bytes stored.
      if (a & 0x800000) a -= 0x1000000;
      const uint64_t sq = uint64_t(a * a);
      for (int i = 0; i < 6; i++) Put(0x7F83 + uint32_t(i), uint8_t(sq >> (8 * i)));
      break;
    }
    case 0x5C: memcpy(Ram(), kTestPattern, sizeof kTestPattern); break;
    case 0x89:
      Put(0x7F80, 0x36);
      Put(0x7F81, 0x43);
      Put(0x7F82, 0x05);
      break;
    default: break;
  }
}

// Covers $7F40 to $7F5E; lower addresses wrap and fail the comparison.
inline bool IsRegisterCell(uint16_t address) { return uint16_t(address - 0x7F40) <= 30; }

}  // namespace

const int16_t *const C4SinTable = Tables.Sin;
const int16_t *const C4CosTable = Tables.Cos;

// Perspective projection: after the rotation, size shrinks with depth. At scale 144 and a depth of
// 149 a point keeps its size, before truncation. A depth of zero divides by zero, and ToInt turns
// the infinity or NaN into a limit value.
void C4TransformWireFrame() {
  double x = C4WireX, y = C4WireY, z = C4WireZ - 149.0;
  Rotate(x, y, z);
  C4WireX = int16_t(ToInt(x * C4WireScale / (144.0 * (z + 149.0)) * 149.0));
  C4WireY = int16_t(ToInt(y * C4WireScale / (144.0 * (z + 149.0)) * 149.0));
}

// Projection without perspective: depth has no effect on size, and a scale of 256 stands for one.
void C4TransformWireFrame2() {
  double x = C4WireX, y = C4WireY, z = C4WireZ;
  Rotate(x, y, z);
  C4WireX = int16_t(ToInt(x * C4WireScale / 256.0));
  C4WireY = int16_t(ToInt(y * C4WireScale / 256.0));
}

// Replaces the start point by a step with 8 fraction bits and sets C4WireDist to the number of
// points. The longer axis moves one pixel a step. From (0, 0) to (10, 5) the step is (256, 128)
// with 11 points.
void C4CalcWireFrame() {
  C4WireX = int16_t(C4WireX2 - C4WireX);
  C4WireY = int16_t(C4WireY2 - C4WireY);
  const int ax = C4WireX < 0 ? -C4WireX : C4WireX, ay = C4WireY < 0 ? -C4WireY : C4WireY;
  if (ax > ay) {
    C4WireDist = int16_t(ax + 1);
    C4WireY = int16_t(ToInt(double(C4WireY) * 256.0 / ax));
    C4WireX = C4WireX < 0 ? -256 : 256;
  } else if (C4WireY == 0) {
    // Reached only when both differences are zero, so the step is zero as well. The callers here
    // draw or store such a line with length 1.
    C4WireDist = 0;
  } else {
    C4WireDist = int16_t(ay + 1);
    C4WireX = int16_t(ToInt(double(C4WireX) * 256.0 / ay));
    C4WireY = C4WireY < 0 ? -256 : 256;
  }
}

void C4ComputeAngle() {
  if (C4VecX == 0) {
    C4VecAngle = C4VecY > 0 ? 0x80 : 0x180;
    return;
  }
  // The arctangent covers half a turn, and a negative X adds the other half. For (-1, 1) it gives
  // -64, and -64 + 256 is 192. A zero vector has left above with 0x180.
  int32_t a = uint16_t(ToInt(std::atan(double(C4VecY) / C4VecX) / 6.2831853 * 512.0));
  if (C4VecX < 0) a += 0x100;
  C4VecAngle = int16_t(a & 0x1FF);
}

void C4ComputeDistance() {
  const double x = C4VecX, y = C4VecY;
  // The longest result, about 46341, does not fit a signed word. It turns negative here, but the
  // stored 16-bit pattern is still right when read as unsigned.
  C4VecDist = int16_t(ToInt(std::sqrt(x * x + y * y)));
}

void C4SetVectorLength() {
  const double x = C4VecX, y = C4VecY;
  // A zero vector makes the products below NaN, which end as 0, so it stays a zero vector.
  const double f = C4VecLength / std::sqrt(y * y + x * x);
  // The two axes are shortened by different factors. (3, 4) at length 10 gives 7 for Y and 5 for
  // X.
  C4VecY = int16_t(ToInt(y * f * 0.99));
  C4VecX = int16_t(ToInt(x * f * 0.98));
}

uint8_t C4Read(uint16_t address) {
  if (address == 0x7F5E) return 0;
  return Ram()[(address - 0x6000) & 0x1FFF];
}

void C4Write(uint8_t value, uint16_t address) {
  Ram()[(address - 0x6000) & 0x1FFF] = value;
  if (address == 0x7F47) BlockCopy();
  else if (address == 0x7F4F) RunCommand(value);
}

uint8_t *C4GetBasePointer(uint16_t address) {
  // The register cells have no direct pointer, since a plain memory access would miss the command
  // start in C4Write and the fixed value in C4Read.
  if (IsRegisterCell(address)) return nullptr;
  // The pointer is offset so that adding the bus address itself reaches the RAM byte. It must not
  // be used for addresses outside the window.
  return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(Ram()) - 0x6000);
}

uint8_t *C4GetMemPointer(uint16_t address) {
  if (IsRegisterCell(address)) return nullptr;
  return Ram() + ((address - 0x6000) & 0x1FFF);
}

void C4Reset() { memset(Ram(), 0, kRamSize); }

// The RAM is the chip's whole lasting state.
namespace {
uint8_t *C4Memory() { return Memory.C4Ram; }
const QvlFreezeBlockRegistrar C4Registrar(QvlChipRawBlock("CX4", OrderCX4, C4Memory, kRamSize,
                                                          [] { return EmulatorSettings.HasC4; }));
}  // namespace
