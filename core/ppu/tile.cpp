// Tile converters and tile caches.
#include "ppu/tile.h"
#include <cstring>
#include "mem/memmap.h"
#include "ppu/ppu.h"

const uint32_t TileCacheBytes[TILE_CACHE_COUNT] = {0x40000, 0x20000, 0x10000, 0x40000, 0x40000, 0x20000, 0x20000};

namespace {

// Plane expansion: PlaneTable[i][n] holds four pixel bytes (in memory order,
// leftmost first) with value 1 << i where bit 3 - j of n is set. Built as bytes
// and copied into the word, so OR-ing words is independent of byte order.
uint32_t PlaneTable[8][16];
// Column picks of hires tiles: pixels 1, 3, 5, 7 (odd) or 0, 2, 4, 6 (even)
// of a plane byte packed into a nibble, leftmost in bit 3.
uint8_t OddColumns[256];
uint8_t EvenColumns[256];

inline uint8_t StoreRow(uint8_t *row, uint32_t left, uint32_t right) {
  memcpy(row, &left, 4);
  memcpy(row + 4, &right, 4);
  return (left | right) != 0;
}

template <int Planes>
uint8_t ConvertPlanar(uint8_t *entry, uint32_t address) {
  const uint8_t *vram = Memory.VRAM;
  uint8_t any = 0;
  for (int r = 0; r < 8; r++) {
    uint32_t left = 0, right = 0;
    for (int i = 0; i < Planes; i++) {
      // Planes come in pairs: 0/1 at 2r, 2/3 at 16 + 2r, 4/5 at 32 + 2r, 6/7 at 48 + 2r.
      uint8_t b = vram[(address + (i >> 1) * 16 + 2 * r + (i & 1)) & 0xFFFF];
      left |= PlaneTable[i][b >> 4];
      right |= PlaneTable[i][b & 15];
    }
    any |= StoreRow(entry + 8 * r, left, right);
  }
  return any ? TILE_HAS_PIXELS : TILE_BLANK;
}

template <int Planes, bool Odd>
uint8_t ConvertHires(uint8_t *entry, uint32_t address, uint32_t tileNumber) {
  const uint8_t *vram = Memory.VRAM;
  const uint32_t size = uint32_t(Planes) * 8;
  // The tile after number 1023 is tile 0 of the same name base.
  const uint32_t next = (address - (tileNumber & 0x3FF) * size + ((tileNumber + 1) & 0x3FF) * size) & 0xFFFF;
  const uint8_t *pick = Odd ? OddColumns : EvenColumns;
  uint8_t any = 0;
  for (int r = 0; r < 8; r++) {
    uint32_t left = 0, right = 0;
    for (int i = 0; i < Planes; i++) {
      uint32_t o = (i >> 1) * 16 + 2 * r + (i & 1);
      left |= PlaneTable[i][pick[vram[(address + o) & 0xFFFF]]];
      right |= PlaneTable[i][pick[vram[(next + o) & 0xFFFF]]];
    }
    any |= StoreRow(entry + 8 * r, left, right);
  }
  return any ? TILE_HAS_PIXELS : TILE_BLANK;
}

}  // namespace

void QvlBuildBitplaneTables() {
  for (int i = 0; i < 8; i++)
    for (int n = 0; n < 16; n++) {
      uint8_t bytes[4];
      for (int j = 0; j < 4; j++) bytes[j] = (n & (8 >> j)) ? uint8_t(1u << i) : 0;
      memcpy(&PlaneTable[i][n], bytes, 4);
    }
  for (int n = 0; n < 256; n++) {
    OddColumns[n] = uint8_t(((n >> 3) & 8) | ((n >> 2) & 4) | ((n >> 1) & 2) | (n & 1));
    EvenColumns[n] = uint8_t(((n >> 4) & 8) | ((n >> 3) & 4) | ((n >> 2) & 2) | ((n >> 1) & 1));
  }
}

uint8_t QvlConvertTile2bpp(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlanar<2>(entry, address); }
uint8_t QvlConvertTile4bpp(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlanar<4>(entry, address); }
uint8_t QvlConvertTile8bpp(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlanar<8>(entry, address); }
uint8_t QvlConvertTile2bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t t) {
  return ConvertHires<2, true>(entry, address, t);
}
uint8_t QvlConvertTile2bppHiresEven(uint8_t *entry, uint32_t address, uint32_t t) {
  return ConvertHires<2, false>(entry, address, t);
}
uint8_t QvlConvertTile4bppHiresOdd(uint8_t *entry, uint32_t address, uint32_t t) {
  return ConvertHires<4, true>(entry, address, t);
}
uint8_t QvlConvertTile4bppHiresEven(uint8_t *entry, uint32_t address, uint32_t t) {
  return ConvertHires<4, false>(entry, address, t);
}

void QvlSelectTileConverter(uint32_t bitsPerPixel, uint32_t hires, uint32_t sub, uint32_t mosaic) {
  SLayerDrawContext &c = LayerDrawContext;
  uint8_t **caches = PpuInternalState.TileCaches;
  uint8_t **states = PpuInternalState.TileCacheStates;
  auto set = [&](QvlTileConverter conv, int cache, QvlTileConverter flipConv, int flipCache) {
    c.ConvertTile = conv;
    c.TileCache = caches[cache];
    c.TileCacheState = states[cache];
    c.ConvertFlippedTile = flipConv;
    c.FlippedTileCache = caches[flipCache];
    c.FlippedTileCacheState = states[flipCache];
  };
  // Hires main screen shows odd columns; flipped tiles, the sub screen and
  // mosaic take the even ones.
  const bool oddFirst = sub == 0 && mosaic == 0;
  // 2 and 4 bits per pixel differ only in their converters and palette fields.
  auto setPlanar = [&](QvlTileConverter plain, int plainCache, QvlTileConverter odd, int oddCache,
                       QvlTileConverter even, int evenCache) {
    if (hires) {
      if (oddFirst)
        set(odd, oddCache, even, evenCache);
      else
        set(even, evenCache, odd, oddCache);
    } else {
      set(plain, plainCache, plain, plainCache);
    }
    c.DirectColour = 0;
    c.HiresPairs = hires ? 1 : 0;
  };
  switch (bitsPerPixel) {
    case 2:
      setPlanar(QvlConvertTile2bpp, TILE_2BIT, QvlConvertTile2bppHiresOdd, TILE_2BIT_ODD,
                QvlConvertTile2bppHiresEven, TILE_2BIT_EVEN);
      c.TileShift = 4;
      c.PaletteShift = 8;
      c.PaletteMask = 0x1c;
      break;
    case 4:
      setPlanar(QvlConvertTile4bpp, TILE_4BIT, QvlConvertTile4bppHiresOdd, TILE_4BIT_ODD,
                QvlConvertTile4bppHiresEven, TILE_4BIT_EVEN);
      c.TileShift = 5;
      c.PaletteShift = 6;
      c.PaletteMask = 0x70;
      break;
    case 8:
      set(QvlConvertTile8bpp, TILE_8BIT, QvlConvertTile8bpp, TILE_8BIT);
      c.TileShift = 6;
      c.PaletteShift = 0;
      c.PaletteMask = 0;
      c.DirectColour = Memory.RegisterSpace[0x2130] & 1;
      c.HiresPairs = 0;
      break;
    default:
      break;
  }
}
