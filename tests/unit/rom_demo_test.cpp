// The demo ROM: its screen set-up reaches video and colour memory, the NMI
// handler scrolls, and the drawn frame shows the 16-colour band pattern.
#include <gtest/gtest.h>

#include <set>

#include "rom_harness.h"

namespace {

uint16_t DemoColour(int i) { return uint16_t((i * 2) | ((31 - i * 2) << 5) | (((i * 5) & 31) << 10)); }

TEST(RomDemo, ScreenSetUpScrollAndPicture) {
  RomRun run = RunRom(RomPath("demo"), 60);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(4), 1028) << "primes below 8192";
  EXPECT_EQ(run.Word(0), 59) << "NMIs";

  // Map at word 0: entry (x, y) = tile (x + y) & 15.
  for (int y : {0, 7, 31})
    for (int x : {0, 9, 31}) EXPECT_EQ(run.vram[2 * (y * 32 + x)], (x + y) & 15) << x << "," << y;
  // Tile 1 (at word $1000 + 16): colour 1 on the left half, 2 on the right.
  EXPECT_EQ(run.vram[0x2000 + 32], 0xF0);
  EXPECT_EQ(run.vram[0x2000 + 33], 0x0F);
  for (int i = 0; i < 16; i++) EXPECT_EQ(PpuState.CGDATA[i], DemoColour(i)) << "colour " << i;
  EXPECT_EQ(PpuState.BG[0].HOffset, 59);
  EXPECT_EQ(PpuState.BG[0].VOffset, 29);

  // The frame shows all 16 colours of the palette, nothing else.
  const SGraphicsState &g = GraphicsState;
  ASSERT_NE(g.MainColourBuffer, nullptr);
  std::set<uint16_t> colours;
  for (uint32_t y = 0; y < 224; y++)
    for (uint32_t x = 0; x < 256; x++) colours.insert(g.MainColourBuffer[y * g.FrameStridePixels + x]);
  EXPECT_EQ(colours.size(), 16u);
}

}  // namespace
