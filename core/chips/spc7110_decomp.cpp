// The SPC7110 decompressor: symbols decoded against 53-state probability
// contexts, pixels ranked by recency, rows handed out as planar tile bytes.
#include "chips/spc7110_decomp.h"
#include <cstring>
#include "mem/memmap.h"

// Decodes a compressed stream from the data ROM into bytes, one call at a time. Initialize primes
// the decoder registers; ReadByte serves a 64-byte ring and, when it runs empty, calls the routine
// for the current mode until at least 32 bytes are queued. Those routines draw their bits from
// Symbol, which consumes input and adapts the contexts, and hand finished bytes to Push. Each byte
// depends on the decoding before it, so a later position in a stream is reached by decoding up to
// it.
CSPC7110Decompressor SPC7110Decompressor;

uint32_t SPC7110DataRomSize() {
  const uint32_t size = Memory.RomSize;
  if (size <= 0x100000) return 0;
  // An image over 5 MB leaves out its last 1 MB as well: 7 MB gives 5 MB of data, while 5 MB gives
  // 4 MB.
  return size <= 0x500000 ? size - 0x100000 : size - 0x200000;
}

uint8_t SPC7110DataByte(uint32_t offset) {
  const uint32_t d = SPC7110DataRomSize();
  return d ? Memory.ROM[0x100000 + offset % d] : 0;
}

const SSPC7110ProbabilityState SPC7110ProbabilityTable[53] = {
    {90, 1, 1, 1},   {37, 6, 2, 0},   {17, 8, 3, 0},   {8, 10, 4, 0},   {3, 12, 5, 0},   {1, 15, 5, 0},
    {90, 7, 7, 1},   {63, 19, 8, 0},  {44, 21, 9, 0},  {32, 22, 10, 0}, {23, 23, 11, 0}, {17, 25, 12, 0},
    {12, 26, 13, 0}, {9, 28, 14, 0},  {7, 29, 15, 0},  {5, 31, 16, 0},  {4, 32, 17, 0},  {3, 34, 18, 0},
    {2, 35, 5, 0},   {90, 20, 20, 1}, {72, 39, 21, 0}, {58, 40, 22, 0}, {46, 42, 23, 0}, {38, 44, 24, 0},
    {31, 45, 25, 0}, {25, 46, 26, 0}, {21, 25, 27, 0}, {17, 26, 28, 0}, {14, 26, 29, 0}, {11, 27, 30, 0},
    {9, 28, 31, 0},  {8, 29, 32, 0},  {7, 30, 33, 0},  {5, 31, 34, 0},  {4, 33, 35, 0},  {4, 33, 36, 0},
    {3, 34, 37, 0},  {2, 35, 38, 0},  {2, 36, 5, 0},   {88, 39, 40, 1}, {77, 47, 41, 0}, {67, 48, 42, 0},
    {59, 49, 43, 0}, {52, 50, 44, 0}, {46, 51, 45, 0}, {41, 44, 46, 0}, {37, 45, 24, 0}, {86, 47, 48, 1},
    {79, 47, 49, 0}, {71, 48, 50, 0}, {65, 49, 51, 0}, {60, 50, 52, 0}, {55, 51, 43, 0},
};
const uint8_t SPC7110Mode2NextContext[15][2] = {{1, 2},   {3, 8},   {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
                                   {25, 26}, {25, 26}, {25, 26}, {25, 26}, {25, 26}, {27, 28}, {29, 30}};

namespace {

inline int Rank(unsigned a, unsigned b, unsigned c) {
  if (a == b) return b != c ? 1 : 0;
  if (b == c) return 2;
  return a == c ? 3 : 4;
}

// Moves v to the front of order[0..n), shifting the entries before it back.
inline void MoveToFront(uint8_t *order, int n, uint8_t v) {
  // The search stops at the last slot even without a match, so a value missing from the list
  // replaces the last entry.
  int i = 0;
  while (i < n - 1 && order[i] != v) i++;
  for (; i > 0; i--) order[i] = order[i - 1];
  order[0] = v;
}

// Moves a to the front of the recency list; the working order is a copy
// with c, then b, then a moved to its front.
inline void RankPixels(uint8_t *order, uint8_t *work, int n, unsigned a, unsigned b, unsigned c) {
  // Only a changes the lasting order. With order 3,2,1,0 and a=1, b=2, c=1, order becomes 1,3,2,0
  // and work becomes 1,2,3,0.
  MoveToFront(order, n, uint8_t(a));
  memcpy(work, order, size_t(n));
  MoveToFront(work, n, uint8_t(c));
  MoveToFront(work, n, uint8_t(b));
  MoveToFront(work, n, uint8_t(a));
}

}  // namespace

CSPC7110Decompressor::CSPC7110Decompressor() : decomp_buffer(new uint8_t[64]()) {
  decomp_mode = 3;
  decomp_offset = 0;
  decomp_buffer_rdoffset = decomp_buffer_wroffset = decomp_buffer_length = 0;
  memset(context, 0, sizeof context);
  value = input = span = 0;
  bits_left = 8;
  out = out1 = inverts = lps = 0;
  memset(pixel_order, 0, sizeof pixel_order);
  memset(holding, 0, sizeof holding);
  holding_count = 0;
}

CSPC7110Decompressor::~CSPC7110Decompressor() { delete[] decomp_buffer; }

void CSPC7110Decompressor::Stop() {
  decomp_mode = 3;
  decomp_buffer_rdoffset = decomp_buffer_wroffset = decomp_buffer_length = 0;
}

void CSPC7110Decompressor::Sanitize() {
  if (decomp_mode > 3) decomp_mode = 3;
  decomp_buffer_rdoffset &= 63;
  decomp_buffer_wroffset &= 63;
  if (decomp_buffer_length > 64) decomp_buffer_length = 64;
  for (Context &c : context) {
    if (c.index > 52) c.index = 0;
    c.invert &= 1;
  }
  // A count of 0 would wrap to 255 at the next decrement and put off the next input byte.
  if (bits_left < 1 || bits_left > 8) bits_left = 8;
  for (uint8_t &p : pixel_order) p &= 15;
  holding_count &= 15;
}

unsigned CSPC7110Decompressor::Symbol(int k, unsigned &iv) {
  Context &c = context[k];
  const SSPC7110ProbabilityState &s = SPC7110ProbabilityTable[c.index];
  iv = c.invert;
  unsigned flag;
  // Span is the highest value in range, not a count. With span 255 and probability 90, values
  // 0-165 are the likely symbol; 200 is the unlikely one and continues as value 34, span 89.
  if (value <= span - s.probability) {
    span = uint8_t(span - s.probability);
    flag = 0;
  } else {
    value = uint8_t(value - (span - (s.probability - 1)));
    span = uint8_t(s.probability - 1);
    flag = 1;
  }
  bool renormalised = false;
  // An unlikely symbol leaves span at 89 or less, so it passes through here at least once; a
  // likely one may not, and then its context keeps its state.
  while (span < 0x7F) {
    renormalised = true;
    span = uint8_t(span * 2 + 1);
    value = uint8_t(value * 2 + (input >> 7));
    input = uint8_t(input * 2);
    if (--bits_left == 0) {
      input = SPC7110DataByte(decomp_offset++);
      bits_left = 8;
    }
  }
  lps = lps * 2 + flag;
  inverts = inverts * 2 + iv;
  if (flag) {
    if (s.toggle) c.invert ^= 1;
    c.index = s.nextLps;
  } else if (renormalised) {
    c.index = s.nextMps;
  }
  return flag;
}

// There is no check for a full ring: this relies on ReadByte refilling only an empty one and
// stopping once 32 bytes are in.
void CSPC7110Decompressor::Push(uint8_t v) {
  decomp_buffer[decomp_buffer_wroffset] = v;
  decomp_buffer_wroffset = (decomp_buffer_wroffset + 1) & 63;
  decomp_buffer_length++;
}

void CSPC7110Decompressor::Mode0Byte() {
  for (int b = 0; b < 8; b++) {
    const unsigned m = (1u << (b & 3)) - 1;
    // Each nibble walks its own tree of 15 contexts, picked by the bits already decoded in it. The
    // third bit after 1,0 uses context 3 + 2 = 5, or 20 in the low nibble.
    const int k = int(m + ((inverts ^ lps) & m)) + (b > 3 ? 15 : 0);
    // The prediction is the same bit of the byte two before. It is formed before Symbol runs,
    // because Symbol may flip the invert bit.
    const unsigned mpsValue = ((out >> 15) & 1) ^ context[k].invert;
    unsigned iv;
    const unsigned flag = Symbol(k, iv);
    out = out * 2 + (mpsValue ^ flag);
  }
  Push(uint8_t(out));
}

void CSPC7110Decompressor::Mode1Row() {
  for (int x = 0; x < 8; x++) {
    // With two bits per pixel and the newest lowest, these are the pixels 2, 8 and 9 back; 8 back
    // is the one directly above.
    const unsigned a = (out >> 2) & 3, b = (out >> 14) & 3, c = (out >> 16) & 3;
    int k = Rank(a, b, c);
    uint8_t work[4];
    RankPixels(pixel_order, work, 4, a, b, c);
    unsigned iv;
    const unsigned first = Symbol(k, iv);
    // The second symbol uses contexts 5-14: rank 3 with a first bit of 1 gives 12.
    k = 5 + 2 * k + int(first ^ iv);
    Symbol(k, iv);
    out = out * 4 + work[(lps ^ inverts) & 3];
  }
  uint8_t hi = 0, lo = 0;
  for (int x = 0; x < 8; x++) {
    const unsigned p = (out >> (14 - 2 * x)) & 3;
    hi = uint8_t(hi << 1 | (p >> 1));
    lo = uint8_t(lo << 1 | (p & 1));
  }
  Push(hi);
  Push(lo);
}

void CSPC7110Decompressor::Mode2Row() {
  for (int x = 0; x < 8; x++) {
    const unsigned a = out & 0xF, b = (out >> 28) & 0xF, c = out1 & 0xF;
    const int r = Rank(a, b, c);
    uint8_t work[16];
    RankPixels(pixel_order, work, 16, a, b, c);
    int k = 0;
    for (int i = 0; i < 4; i++) {
      unsigned iv;
      const unsigned flag = Symbol(k, iv);
      // The next context only between symbols: the fourth has none.
      if (i < 3) k = SPC7110Mode2NextContext[k][flag ^ iv] + (k == 1 ? r : 0);
    }
    // Saves the pixel that the next line shifts out of out; it becomes c for the next pixel.
    out1 = out1 * 16 + (out >> 28);
    out = out * 16 + work[(lps ^ inverts) & 0xF];
  }
  uint8_t planes[4] = {0, 0, 0, 0};
  for (int x = 0; x < 8; x++) {
    const unsigned p = (out >> (28 - 4 * x)) & 0xF;
    for (int q = 0; q < 4; q++) planes[q] = uint8_t(planes[q] << 1 | ((p >> q) & 1));
  }
  Push(planes[3]);
  Push(planes[2]);
  // Planes 1 and 0 wait until eight rows are done, so a tile comes out as 16 bytes of planes 3 and
  // 2, then 16 of planes 1 and 0.
  holding[holding_count++] = planes[1];
  holding[holding_count++] = planes[0];
  if (holding_count == 16) {
    for (uint8_t v : holding) Push(v);
    holding_count = 0;
  }
}

void CSPC7110Decompressor::Initialize(uint32_t mode, uint32_t offset, uint32_t skip) {
  decomp_mode = mode;
  decomp_offset = offset;
  decomp_buffer_rdoffset = decomp_buffer_wroffset = decomp_buffer_length = 0;
  memset(context, 0, sizeof context);
  if (mode > 2) return;
  value = SPC7110DataByte(decomp_offset++);
  input = SPC7110DataByte(decomp_offset++);
  span = 0xFF;
  bits_left = 8;
  out = out1 = inverts = lps = 0;
  for (int i = 0; i < 16; i++) pixel_order[i] = uint8_t(i);
  holding_count = 0;
  while (skip--) ReadByte();
}

uint8_t CSPC7110Decompressor::ReadByte() {
  if (decomp_buffer_length == 0) {
    switch (decomp_mode) {
      case 0: while (decomp_buffer_length < 32) Mode0Byte(); break;
      case 1: while (decomp_buffer_length < 32) Mode1Row(); break;
      case 2: while (decomp_buffer_length < 32) Mode2Row(); break;
      default: return 0;
    }
  }
  const uint8_t v = decomp_buffer[decomp_buffer_rdoffset];
  decomp_buffer_rdoffset = (decomp_buffer_rdoffset + 1) & 63;
  decomp_buffer_length--;
  return v;
}
