// Super FX plotting: the bitmap's screen tables, PLOT and RPIX for each colour
// mode, and the colour instructions COLOR, GETC and CMODE.
#include "chips/superfx.h"
#include <array>
#include "chips/superfx_ops.inc"
#include "force_inline.h"

using namespace gsu;

gsu::PixelCache gsu::Pixels = {{0}, nullptr, gsu::kNoPixelGroup, 0};

namespace {

SSuperFXState &g = SuperFXState;

// Bytes per character by mode; mode 2 keeps four planes in 64-byte steps.
const uint32_t kCharBytes[4] = {16, 32, 64, 64};

inline uint8_t *PixelRow(uint32_t x, uint32_t y) {
  return g.apvScreen[(y & 0xFF) >> 3] + g.x[(x >> 3) & 31] + (y & 7) * 2;
}
inline uint32_t PlaneOffset(uint32_t k) { return (k >> 1) * 16 + (k & 1); }

// Byte k of entry c has bit 7 set when bit k of colour c is set: a pixel's
// planes for all bytes of the group at once.
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> t{};
  for (uint32_t c = 0; c < 256; c++)
    for (uint32_t k = 0; k < 8; k++)
      if ((c >> k) & 1) t[c] |= uint64_t(0x80) << (8 * k);
  return t;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

template <uint32_t K, uint32_t Planes>
QVL_INLINE void PutPlanes(uint8_t *row, uint64_t p, uint32_t m) {
  if constexpr (K < Planes) {
    uint8_t &b = row[PlaneOffset(K)];
    b = uint8_t((b & ~m) | (uint32_t(p >> (8 * K)) & m));
    PutPlanes<K + 1, Planes>(row, p, m);
  }
}
// All 8 pixels of the group: the planes are replaced whole.
template <uint32_t K, uint32_t Planes>
QVL_INLINE void SetPlanes(uint8_t *row, uint64_t p) {
  if constexpr (K < Planes) {
    row[PlaneOffset(K)] = uint8_t(p >> (8 * K));
    SetPlanes<K + 1, Planes>(row, p);
  }
}

template <uint32_t Planes>
QVL_NOINLINE void WriteGroup() {
  uint32_t m = Pixels.mask;
  Pixels.mask = 0;
  const uint8_t *c = Pixels.colour;
  uint64_t p = kSpread[c[0]] | kSpread[c[1]] >> 1 | kSpread[c[2]] >> 2 | kSpread[c[3]] >> 3 | kSpread[c[4]] >> 4 |
               kSpread[c[5]] >> 5 | kSpread[c[6]] >> 6 | kSpread[c[7]] >> 7;
  if (m == 0xFF)
    SetPlanes<0, Planes>(Pixels.row, p);
  else
    PutPlanes<0, Planes>(Pixels.row, p, m);
}

// The 64 bytes from a would be read by the program fetch or the ROM buffer.
bool ReadByProgram(const uint8_t *a) {
  auto in = [a](const uint8_t *bank) {
    uintptr_t lo = reinterpret_cast<uintptr_t>(bank), p = reinterpret_cast<uintptr_t>(a);
    return p + 64 > lo && p < lo + 0x10000;
  };
  return in(g.pvPrgBank) || in(g.pvRomBank);
}

}  // namespace

// A pixel outside the group: writes the group and starts the pixel's own,
// or writes the pixel at once where the program may read it.
template <uint32_t Planes>
QVL_NOINLINE void gsu::PlotNewGroup(uint32_t x, uint32_t y, uint32_t key, uint32_t c) {
  if (Pixels.mask) WriteGroup<Planes>();
  Pixels.row = PixelRow(x, y);
  Pixels.colour[x & 7] = uint8_t(c);
  Pixels.mask = 0x80u >> (x & 7);
  if (ReadByProgram(Pixels.row)) {
    WriteGroup<Planes>();
    key = kNoPixelGroup;
  }
  Pixels.key = key;
}

namespace {

template <uint32_t Mode>
void Plot() {
  ops::Global c;
  ops::Plot<Mode>::Run(c);
}

template <uint32_t Mode>
void Rpix() {
  uint32_t x = g.avReg[1] & 0xFFFF, y = g.avReg[2] & 0xFFFF;
  Advance();
  ClearPrefix();
  if ((y & 0xFF) >= g.vScreenHeight) return;
  SyncPixels();
  constexpr uint32_t planes = Mode == 0 ? 2 : Mode == 3 ? 8 : 4;
  const uint8_t *row = PixelRow(x, y);
  uint8_t mask = uint8_t(0x80 >> (x & 7));
  uint32_t c = 0;
  for (uint32_t k = 0; k < planes; k++)
    if (row[PlaneOffset(k)] & mask) c |= 1u << k;
  g.avReg[0] = c;
  if (Mode == 3) g.vZero = c;
}

}  // namespace

void SuperFXPlot0() { Plot<0>(); }
void SuperFXPlot1() { Plot<1>(); }
void SuperFXPlot2() { Plot<2>(); }
void SuperFXPlot3() { Plot<3>(); }
void SuperFXRpix0() { Rpix<0>(); }
void SuperFXRpix1() { Rpix<1>(); }
void SuperFXRpix2() { Rpix<2>(); }
void SuperFXRpix3() { Rpix<3>(); }
void SuperFXPlotNone() {}

void gsu::FlushPixels() {
  if (g.vMode == 0) WriteGroup<2>();
  else if (g.vMode == 3) WriteGroup<8>();
  else WriteGroup<4>();
}

void gsu::PlotOutsideGroup(uint32_t x, uint32_t y, uint32_t key, uint32_t c) {
  if (g.vMode == 0) PlotNewGroup<2>(x, y, key, c);
  else if (g.vMode == 3) PlotNewGroup<8>(x, y, key, c);
  else PlotNewGroup<4>(x, y, key, c);
}

void SuperFXColor() {
  ops::Global c;
  ops::Color::Run(c);
}
void SuperFXGetc() {
  ops::Global c;
  ops::SetColour(c, g.vRomBuffer);
}

void SuperFXCmode() {
  uint32_t s = Source();
  g.vPlotOptionReg = s;
  g.vScreenHeight = (s & 0x10) ? 256 : g.vScreenRealHeight;
  SuperFXBuildScreenTables();
  Advance();
  ClearPrefix();
}

void SuperFXBuildScreenTables() {
  if (g.vMode == g.vPrevMode && g.vScreenHeight == g.vPrevScreenHeight && !g.vSCBRDirty) return;
  DropPixelGroup();
  g.vSCBRDirty = 0;
  uint32_t k = kCharBytes[g.vMode & 3];
  for (uint32_t i = 0; i < 32; i++) {
    if (g.vScreenHeight == 256) {
      g.apvScreen[i] = g.pvScreenBase + ((i >> 4) * 512 + (i & 15) * 16) * k;
      g.x[i] = ((i >> 4) * 256 + (i & 15)) * k;
    } else {
      g.apvScreen[i] = g.pvScreenBase + i * k;
      g.x[i] = i * (g.vScreenHeight / 8) * k;
    }
  }
  g.vPrevMode = g.vMode;
  g.vPrevScreenHeight = g.vScreenHeight;
}
