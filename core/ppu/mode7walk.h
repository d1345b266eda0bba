// The walk over the Mode 7 plane along a line and the texel at each step.
#pragma once
#include <cstdint>
#include <type_traits>
#include "force_inline.h"

namespace qvlrender {

struct Mode7Walk {
  uint32_t X, Y;    // plane coordinates, 8 fraction bits (wrapping arithmetic)
  uint32_t sx, sy;  // step per screen column
};

// What lies outside the 1024 x 1024 plane: the plane again, nothing, or tile 0.
enum { OVER_WRAP, OVER_CLEAR, OVER_TILE0 };

// The texel at plane position (X, Y), 0 where there is none.
template <int OVER>
QVL_INLINE uint32_t Mode7Fetch(const uint8_t *vram, uint32_t X, uint32_t Y) {
  const uint32_t fine = ((Y >> 4) & 0x70) | ((X >> 7) & 0x0E);  // 16 (y & 7) + 2 (x & 7)
  if constexpr (OVER != OVER_WRAP) {
    // Outside the plane: one of the coordinates, as a signed pixel number, not within 0-1023.
    if ((X | Y) & 0xFFFC0000u) return OVER == OVER_TILE0 ? vram[1 + fine] : 0;
  }
  const uint32_t tile = vram[((Y >> 3) & 0x7F00) | ((X >> 10) & 0xFE)];
  return vram[1 + 128 * tile + fine];
}

// The walk over the plane, as two coordinates.
template <int OVER>
struct PlainWalk {
  uint32_t X, Y, sx, sy;
  explicit PlainWalk(const Mode7Walk &w) : X(w.X), Y(w.Y), sx(w.sx), sy(w.sy) {}
  QVL_INLINE uint32_t Texel(const uint8_t *vram) const { return Mode7Fetch<OVER>(vram, X, Y); }
  QVL_INLINE void Step() {
    X += sx;
    Y += sy;
  }
  QVL_INLINE void Skip(uint32_t n) {
    X += n * sx;
    Y += n * sy;
  }
};

#if __SIZEOF_POINTER__ >= 8
// The wrapping plane's walk on a 64-bit host: both coordinates in one word,
// Y in the high half and the low 18 bits of X (all the plane uses) in the
// low one, where the carries of at most 256 steps stay below bit 32. Each
// index is gathered from the word by one multiply: the bits of the two
// coordinates land side by side at the top with nothing carried into them.
struct PackedWalk {
  uint64_t P, S;
  // The multipliers are hidden from the compiler, which would otherwise
  // split each multiply into two shifts and an add.
  uint64_t CellGather = (1ull << 39) + (1ull << 14), FineGather = (1ull << 50) + (1ull << 21);
  explicit PackedWalk(const Mode7Walk &w)
      : P(uint64_t(w.Y) << 32 | (w.X & 0x3FFFF)), S(uint64_t(w.sy) << 32 | (w.sx & 0x3FFFF)) {
    __asm__("" : "+r"(CellGather), "+r"(FineGather));
  }
  QVL_INLINE uint32_t Texel(const uint8_t *vram) const {
    // 128 (y >> 3) + (x >> 3): bits 11-17 of X and of Y.
    const uint32_t cell = uint32_t(((P & 0x0003F8000003F800ull) * CellGather) >> 50);
    // 8 (y & 7) + (x & 7): bits 8-10 of X and of Y.
    const uint32_t fine = uint32_t(((P & 0x0000070000000700ull) * FineGather) >> 58);
    const uint32_t tile = vram[2 * cell];
    return vram[1 + 2 * ((tile << 6) | fine)];
  }
  QVL_INLINE void Step() { P += S; }
  QVL_INLINE void Skip(uint32_t n) { P += n * S; }
};

template <int OVER>
using FastWalk = typename std::conditional<OVER == OVER_WRAP, PackedWalk, PlainWalk<OVER>>::type;
#else
// A 32-bit host keeps two coordinates (its shifts take a mask with them).
template <int OVER>
using FastWalk = PlainWalk<OVER>;
#endif

}  // namespace qvlrender
