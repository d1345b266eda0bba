// The S-DD1: four 1 MB ROM windows, and its context-modelling decompressor
// (eight Golomb run generators, 32 adaptive contexts, bit-plane histories).
#include "chips/sdd1.h"
#include <cstring>
#include "cart/cartridge.h"
#include "mem/memmap.h"
#include "settings.h"
#include "state/freeze_format.h"

// Units past a smaller image mirror it, as the layout's banks do.
void SDD1SetBankMap(int window, uint8_t unit) {
  // A 1 MB window is sixteen 64 KB banks, each filling sixteen 4 KB map entries with the same bank
  // pointer. Window 1 with unit 3 maps bank $D2 to image offset 0x320000, before mirroring.
  for (uint32_t k = 0; k < 16; k++) {
    const uint32_t bank = 0xC0 + 16 * uint32_t(window & 3) + k;
    const uint32_t at = QvlMirror(Memory.RomSize, uint32_t(unit & 7) * 0x100000 + k * 0x10000);
    const MapEntry e = reinterpret_cast<MapEntry>(Memory.ROM + at);
    for (uint32_t b = 0; b < 16; b++) Memory.ReadMap[(bank << 4) | b] = e;
  }
}

void SDD1Reset() {
  uint8_t *R = Memory.RegisterSpace;
  for (int i = 0; i < 4; i++) {
    R[0x4800 + i] = 0;
    // Window i starts on unit i, so the four windows together show the first 4 MB in order.
    R[0x4804 + i] = uint8_t(i);
    SDD1SetBankMap(i, uint8_t(i));
  }
}

void SDD1PostLoadState() {
  // The map holds host pointers, so it is rebuilt here from the unit numbers in $4804-$4807.
  for (int i = 0; i < 4; i++) SDD1SetBankMap(i, Memory.RegisterSpace[0x4804 + i] & 7);
}

namespace {

// One adaptation state: code picks the run generator, and the other two are the states that follow
// a full MPS run or an LPS.
struct Evolution {
  uint8_t code, nextMps, nextLps;
};
// States 25 to 32 are a fast start: unbroken MPS runs lead from 0 through 25 to 32 and on to 24,
// which then repeats. An LPS drops back into the slower ladder of states 1 to 24.
const Evolution kEvolution[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};
const uint16_t kContextHigh[4] = {0x1C0, 0x180, 0x0C0, 0x180};
const uint16_t kContextLow[4] = {0x001, 0x001, 0x001, 0x003};

// Compressed input, most significant bit first; 0 past its end.
struct BitReader {
  const uint8_t *data;
  size_t size;
  size_t pos;
  int bit;  // next bit within data[pos], 7 down to 0
  unsigned Take() {
    unsigned b = pos < size ? (data[pos] >> bit) & 1 : 0;
    if (--bit < 0) {
      bit = 7;
      pos++;
    }
    return b;
  }
};

// The generators belong to a code, not to a context, so contexts whose states share a code draw
// from the same run.
struct Decoder {
  BitReader in;
  uint32_t mpsLeft[8];
  bool lpsPending[8];
  uint8_t state[32];
  uint8_t mps[32];
  uint16_t history[8];
  uint16_t high, low;

  // One symbol of generator n (0 MPS, 1 LPS); ended when its run is over.
  unsigned Symbol(int n, bool &ended) {
    // A new codeword is read only when the previous run and its closing LPS are both used up.
    if (mpsLeft[n] == 0 && !lpsPending[n]) {
      if (in.Take() == 0) {
        // A 0 bit stands for a full run of 2^n MPS with no LPS after it.
        mpsLeft[n] = 1u << n;
      } else {
        unsigned b = 0;
        for (int i = 0; i < n; i++) b = (b << 1) | in.Take();
        // The n bits give the run length complemented, lowest bit first. With n = 2, bits 1 then 0
        // make b = 2 and r = 2: two MPS, then the LPS. r may be 0.
        unsigned r = 0, nb = ~b;
        for (int i = 0; i < n; i++) r |= ((nb >> i) & 1) << (n - 1 - i);
        mpsLeft[n] = r;
        lpsPending[n] = true;
      }
    }
    unsigned s;
    if (mpsLeft[n]) {
      mpsLeft[n]--;
      s = 0;
    } else {
      lpsPending[n] = false;
      s = 1;
    }
    ended = mpsLeft[n] == 0 && !lpsPending[n];
    return s;
  }

  unsigned Bit(int plane) {
    uint16_t h = history[plane];
    // The masks keep four history bits, so c stays below 32; odd planes use the upper half. With
    // masks 0x1C0 and 1, history 0x1C1 gives 14 + 1 = 15.
    int c = 16 * (plane & 1) + ((h & high) >> 5) + (h & low);
    const uint8_t s = state[c];
    const uint8_t m = mps[c];
    bool ended;
    unsigned sym = Symbol(kEvolution[s].code, ended);
    // Only the context that draws a run's last symbol changes state.
    if (ended) {
      if (sym) {
        // m was copied earlier, so the flip affects later bits, not this one.
        if (s < 2) mps[c] ^= 1;
        state[c] = kEvolution[s].nextLps;
      } else {
        state[c] = kEvolution[s].nextMps;
      }
    }
    unsigned bit = sym ^ m;
    history[plane] = uint16_t((h << 1) | bit);
    return bit;
  }
};

}  // namespace

void SDD1DecompressBounded(uint8_t *out, const uint8_t *in, size_t available, int length) {
  const uint32_t n = length ? uint32_t(length) : 0x10000;
  Decoder d;
  memset(&d, 0, sizeof d);
  d.in = {in, available, 0, 7};
  const uint8_t header = available ? in[0] : 0;
  // The header takes the top four bits of the first byte, and the coded data start at bit 3 of
  // that same byte.
  d.in.bit = 3;
  const int type = header >> 6;
  d.high = kContextHigh[(header >> 4) & 3];
  d.low = kContextLow[(header >> 4) & 3];

  if (type == 3) {
    for (uint32_t i = 0; i < n; i++) {
      uint8_t v = 0;
      // Here each plane supplies one bit of the byte, plane 0 the lowest.
      for (int k = 0; k < 8; k++) v = uint8_t(v | (d.Bit(k) << k));
      out[i] = v;
    }
    return;
  }
  int plane = 0;
  for (uint32_t i = 0; i < n; i += 2) {
    // Every 16 output bytes the plane pair changes: type 1 cycles through 0, 2, 4, 6, type 2
    // alternates 0 and 2, and type 0 stays at 0.
    if (i && (i & 15) == 0) {
      if (type == 1) plane = (plane + 2) & 7;
      else if (type == 2) plane ^= 2;
    }
    uint8_t even = 0, odd = 0;
    for (int k = 0; k < 8; k++) {
      even = uint8_t((even << 1) | d.Bit(plane));
      odd = uint8_t((odd << 1) | d.Bit(plane + 1));
    }
    out[i] = even;
    // An odd length drops the last odd byte, so out is not written past n.
    if (i + 1 < n) out[i + 1] = odd;
  }
}

void SDD1Decompress(uint8_t *out, const uint8_t *in, int length) {
  // The bytes of the host memory that holds the input, from in on.
  auto within = [in](const uint8_t *start, size_t size, size_t &left) {
    // Compared as integers, since ordering pointers into unrelated arrays is not defined.
    const uintptr_t p = reinterpret_cast<uintptr_t>(in), s = reinterpret_cast<uintptr_t>(start);
    if (!start || p < s || p >= s + size) return false;
    left = s + size - p;
    return true;
  };
  // Stays 0 if no region holds in; the decoder then reads zeros and never touches in.
  size_t available = 0;
  if (!within(Memory.RomStorage.data(), Memory.RomStorage.size(), available) &&
      !within(Memory.SramStorage.data(), Memory.SramStorage.size(), available))
    within(Memory.WorkRAM, sizeof Memory.WorkRAM, available);
  SDD1DecompressBounded(out, in, available, length);
}

// The S-DD1 keeps its registers in the register space; after a load its
// windows follow them again.
static QvlFreezeBlockRegistrar SDD1Block([] {
  FreezeBlock b{};
  b.order = OrderSDD1;
  b.present = [] { return EmulatorSettings.HasSDD1; };
  b.post_load = [](int) { SDD1PostLoadState(); };
  return b;
}());
