// The bench ROMs that framebench measures: each must be in its steady state
// well before the frames the measurement skips, and show what it claims.
#include <gtest/gtest.h>
#include "rom_harness.h"

namespace {

// m7_bench fills its plane by DMA: up and running within a few frames, with
// the map and texels its loop used to compute.
TEST(BenchRoms, M7BenchStartsUpInAFewFramesWithItsPlane) {
  RomRun run = RunRom(RomPath("m7_bench"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_GE(run.Word(0), 4) << "frames shown";
  for (int i = 0; i < 16384; i++) {
    ASSERT_EQ(run.vram[2 * i], (i ^ (i >> 7)) & 63) << "map word " << i;
    const int texel = (((i >> 3) & 7) + ((i >> 4) & 0xFC) + (i & 7) + 1) & 0xFF;
    ASSERT_EQ(run.vram[2 * i + 1], texel) << "texel word " << i;
  }
}

}  // namespace
