// The DSP-2: command bytes, parameter stages and the bitmap commands.
#include "chips/dsp2.h"
#include <cstring>
#include "chips/dsp_access.h"

// Receives a command byte, collects the parameter bytes it needs, runs the command and lets the
// CPU read the result back byte by byte. DSP2Write counts in_index up to in_count and then calls
// Complete, which picks the handler; DSP2Read drains output until out_count falls to 0. Overlay,
// mirror and scale run twice: the first pass reads lengths and arms a second stage, the second
// does the work. All progress between bytes lives in DSP2State, which the freeze block at the end
// saves field by field.
SDSP2State DSP2State;

namespace {

SDSP2State &d = DSP2State;

inline bool InWindow(uint16_t a) { return (a >= 0x6000 && a <= 0x6FFF) || (a >= 0x8000 && a <= 0xBFFF); }

void TileConversion() {
  memset(d.output, 0, 32);
  for (int r = 0; r < 8; r++)
    for (int p = 0; p < 8; p++) {
      // A row is 4 bytes with two pixels per byte, the left one in the high nibble. Planes 0 and 1
      // interleave in output bytes 0 to 15, planes 2 and 3 in bytes 16 to 31. A pixel of 5 at row
      // 0, column 0 sets 0x80 in output[0] and output[16].
      uint8_t b = d.parameters[4 * r + p / 2];
      uint8_t pixel = (p & 1) ? (b & 0x0F) : (b >> 4);
      uint8_t bit = uint8_t(0x80 >> p);
      if (pixel & 1) d.output[2 * r] |= bit;
      if (pixel & 2) d.output[2 * r + 1] |= bit;
      if (pixel & 4) d.output[16 + 2 * r] |= bit;
      if (pixel & 8) d.output[17 + 2 * r] |= bit;
    }
  d.out_count = 32;
}

// Re-arms the chip for a second stage of len bytes unless len is 0.
void SecondStage(uint32_t len) {
  d.in_index = 0;
  d.in_count = len;
  if (len != 0) d.waiting4command = 0;
}

void Overlay() {
  if (!d.Op05HasLen) {
    d.Op05Len = d.parameters[0];
    d.Op05HasLen = 1;
    // Two bitmaps of Op05Len bytes follow one another; the largest length, 255, needs 510 of the
    // 512 parameter bytes.
    SecondStage(2 * d.Op05Len);
    return;
  }
  d.Op05HasLen = 0;
  d.out_count = d.Op05Len;
  uint8_t t = d.Op05Transparent & 0x0F;
  for (uint32_t n = 0; n < d.Op05Len; n++) {
    uint8_t c1 = d.parameters[n], c2 = d.parameters[d.Op05Len + n];
    // Nibbles of c2 equal to t let c1 show through. With t = 0, c1 = 0x12 and c2 = 0x30 give 0x32.
    uint8_t hi = ((c2 >> 4) == t ? c1 : c2) & 0xF0;
    uint8_t lo = ((c2 & 0x0F) == t ? c1 : c2) & 0x0F;
    d.output[n] = uint8_t(hi | lo);
  }
}

void Mirror() {
  if (!d.Op06HasLen) {
    d.Op06Len = d.parameters[0];
    d.Op06HasLen = 1;
    SecondStage(d.Op06Len);
    return;
  }
  d.Op06HasLen = 0;
  d.out_count = d.Op06Len;
  for (uint32_t i = 0; i < d.Op06Len; i++) {
    uint8_t b = d.parameters[i];
    // Reversing the bytes and swapping their nibbles mirrors the row pixel by pixel: 12 34 becomes
    // 43 21.
    d.output[d.Op06Len - 1 - i] = uint8_t((b << 4) | (b >> 4));
  }
}

void Scale() {
  if (!d.Op0DHasLen) {
    d.Op0DInLen = d.parameters[0];
    d.Op0DOutLen = d.parameters[1];
    d.Op0DHasLen = 1;
    d.in_index = 0;
    d.in_count = (d.Op0DInLen + 1) >> 1;
    if (d.Op0DOutLen != 0) d.waiting4command = 0;
    return;
  }
  d.Op0DHasLen = 0;
  d.out_count = d.Op0DOutLen;
  // One pixel is 0x10000 in j: bit 16 picks the nibble and the bits above it the byte. Lengths 8
  // in and 2 out give 0x100000 / 5 = 0x33333, so the second output pixel is input pixel 3, the low
  // nibble of byte 1.
  uint32_t step = d.Op0DOutLen >= d.Op0DInLen ? 0x10000 : (d.Op0DInLen * 0x20000) / (2 * d.Op0DOutLen + 1);
  uint8_t pixels[512];
  for (uint32_t i = 0; i < 2 * d.Op0DOutLen; i++) {
    uint32_t j = i * step;
    uint8_t b = d.parameters[(j >> 17) & 511];
    pixels[i] = (j & 0x10000) ? (b & 0x0F) : (b >> 4);
  }
  for (uint32_t k = 0; k < d.Op0DOutLen; k++) d.output[k] = uint8_t((pixels[2 * k] << 4) | pixels[2 * k + 1]);
}

void Complete() {
  // Set before the handler runs, because a first stage clears it again to keep parameter bytes
  // coming.
  d.waiting4command = 1;
  d.out_index = 0;
  switch (d.command) {
    case 0x01: TileConversion(); break;
    case 0x03: d.Op05Transparent = d.parameters[0]; break;
    case 0x05: Overlay(); break;
    case 0x06: Mirror(); break;
    case 0x09: {
      d.Op09Word1 = uint16_t(d.parameters[0] | d.parameters[1] << 8);
      d.Op09Word2 = uint16_t(d.parameters[2] | d.parameters[3] << 8);
      // The cast keeps the product unsigned; 0xFFFF * 0xFFFF would overflow int. 0x0123 * 0x0010
      // leaves as 30 12 00 00.
      uint32_t p = uint32_t(d.Op09Word1) * d.Op09Word2;
      for (int i = 0; i < 4; i++) d.output[i] = uint8_t(p >> (8 * i));
      d.out_count = 4;
      break;
    }
    case 0x0D: Scale(); break;
    default: break;
  }
}

}  // namespace

void DSP2Reset() {
  memset(&d, 0, sizeof d);
  d.waiting4command = 1;
}

void DSP2Write(uint8_t byte, uint16_t address) {
  if (!InWindow(address)) return;
  if (d.waiting4command) {
    d.command = byte;
    d.in_index = 0;
    d.waiting4command = 0;
    switch (byte) {
      case 0x01: d.in_count = 32; break;
      case 0x03:
      case 0x05:
      case 0x06: d.in_count = 1; break;
      case 0x09: d.in_count = 4; break;
      case 0x0D: d.in_count = 2; break;
      default: d.in_count = 0; break;
    }
  } else {
    // A stage that never completes (a zero count) would store without end.
    if (d.in_index >= sizeof d.parameters) return;
    d.parameters[d.in_index++] = byte;
  }
  // An unlisted command has in_count 0, so it completes on the spot and the next byte is a command
  // again.
  if (d.in_index == d.in_count) Complete();
}

uint8_t DSP2Read(uint16_t address) {
  if (!InWindow(address)) return 0x80;
  if (d.out_count == 0) return 0xFF;
  // out_index is not limited after a restore, so the mask keeps the access inside output.
  uint8_t v = d.output[d.out_index & 511];
  if (++d.out_index >= d.out_count) d.out_count = 0;
  return v;
}

void DSP2PostLoadState() {
  if (d.in_index > sizeof d.parameters) d.in_index = sizeof d.parameters;
  if (d.in_count > sizeof d.parameters) d.in_count = sizeof d.parameters;
  if (d.out_count > sizeof d.output) d.out_count = sizeof d.output;
  if (d.Op05Len > 255) d.Op05Len = 255;
  if (d.Op06Len > 255) d.Op06Len = 255;
  if (d.Op0DInLen > 255) d.Op0DInLen = 255;
  if (d.Op0DOutLen > 255) d.Op0DOutLen = 255;
}

// ---- Freeze block "DP2" ------------------------------------------------------

namespace {

#define DP2_INT(F) QVL_INT(SDSP2State, F)
#define DP2_ARRAY(F) QVL_ARRAY(SDSP2State, F)
const StateFieldSpec DSP2Fields[] = {
    DP2_INT(waiting4command), DP2_INT(command), DP2_INT(in_count), DP2_INT(in_index), DP2_INT(out_count),
    DP2_INT(out_index), DP2_ARRAY(parameters), DP2_ARRAY(output), DP2_INT(Op05HasLen), DP2_INT(Op05Len),
    DP2_INT(Op05Transparent), DP2_INT(Op06HasLen), DP2_INT(Op06Len), DP2_INT(Op09Word1), DP2_INT(Op09Word2),
    DP2_INT(Op0DHasLen), DP2_INT(Op0DOutLen), DP2_INT(Op0DInLen),
};
#undef DP2_ARRAY
#undef DP2_INT
static_assert(QVL_FIELD_COUNT(DSP2Fields) == 18, "the DP2 block has 18 fields");

// The lengths come from single bytes; larger ones would run past the buffers.
bool DSP2Check(const void *copy, int) {
  const SDSP2State &c = *static_cast<const SDSP2State *>(copy);
  return c.in_index <= sizeof c.parameters && c.in_count <= sizeof c.parameters && c.out_count <= sizeof c.output &&
         c.Op05Len <= 255 && c.Op06Len <= 255 && c.Op0DInLen <= 255 && c.Op0DOutLen <= 255;
}

QvlFreezeBlockRegistrar DSP2Block(DSPFreezeBlock("DP2", OrderDP2, 2, &DSP2State, sizeof DSP2State, DSP2Fields,
                                                 QVL_FIELD_COUNT(DSP2Fields), DSP2Check,
                                                 [](int) { DSP2PostLoadState(); }));

}  // namespace
