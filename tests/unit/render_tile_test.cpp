// Tile converters: bit planes to one byte per pixel, for every format, on
// any host byte order.
#include <gtest/gtest.h>
#include <cstring>
#include "core/mem/memmap.h"
#include "core/ppu/render.h"
#include "core/ppu/tile.h"

namespace {

// Writes tile data so that pixel (x, y) has colour number f(x, y).
template <class F>
void PutTile(uint32_t address, int bpp, F f) {
  for (int i = 0; i < bpp * 8; i++) Memory.VRAM[(address + i) & 0xFFFF] = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      for (int p = 0; p < bpp; p++)
        if ((f(x, y) >> p) & 1) Memory.VRAM[address + (p >> 1) * 16 + 2 * y + (p & 1)] |= uint8_t(0x80 >> x);
}

TEST(RenderTile, PlanarFormatsGiveEachPixelItsColourNumber) {
  QvlBuildBitplaneTables();
  const struct {
    int bpp;
    QvlTileConverter convert;
  } formats[] = {{2, QvlConvertTile2bpp}, {4, QvlConvertTile4bpp}, {8, QvlConvertTile8bpp}};
  for (const auto &fmt : formats) {
    const int mask = (1 << fmt.bpp) - 1;
    auto colour = [&](int x, int y) { return (x * 37 + y * 11 + 1) & mask; };
    PutTile(0x4000, fmt.bpp, colour);
    uint8_t entry[64];
    memset(entry, 0xEE, sizeof entry);
    EXPECT_EQ(fmt.convert(entry, 0x4000, 0), 1) << fmt.bpp;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) ASSERT_EQ(entry[8 * y + x], colour(x, y)) << fmt.bpp << " " << x << "," << y;
    PutTile(0x4000, fmt.bpp, [](int, int) { return 0; });
    EXPECT_EQ(fmt.convert(entry, 0x4000, 0), 2) << "blank " << fmt.bpp;
  }
}

TEST(RenderTile, HiresConvertersPickColumnsOfTheTileAndTheNextOne) {
  QvlBuildBitplaneTables();
  // 4 bpp tiles 5 and 6 at byte 0x2000 + 32 n: pixel x of tile n has colour (x + 8 n) & 15.
  for (int n = 5; n <= 6; n++) PutTile(0x2000 + 32 * n, 4, [n](int x, int) { return (x + 8 * n) & 15; });
  uint8_t odd[64], even[64];
  QvlConvertTile4bppHiresOdd(odd, 0x2000 + 32 * 5, 5);
  QvlConvertTile4bppHiresEven(even, 0x2000 + 32 * 5, 5);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(odd[k], (2 * k + 1 + 40) & 15) << k;   // tile 5, pixels 1 3 5 7
    EXPECT_EQ(odd[4 + k], (2 * k + 1 + 48) & 15) << k;  // tile 6
    EXPECT_EQ(even[k], (2 * k + 40) & 15) << k;
    EXPECT_EQ(even[4 + k], (2 * k + 48) & 15) << k;
  }
  // 2 bpp: the tile after 1023 is tile 0 of the same name base.
  PutTile(0x0000, 2, [](int x, int) { return x & 3; });
  PutTile(0x0000 + 16 * 1023, 2, [](int, int) { return 3; });
  QvlConvertTile2bppHiresEven(even, 16 * 1023, 1023);
  EXPECT_EQ(even[0], 3);
  EXPECT_EQ(even[4], 0);  // pixel 0 of tile 0
  EXPECT_EQ(even[5], 2);  // pixel 2 of tile 0
}

}  // namespace
