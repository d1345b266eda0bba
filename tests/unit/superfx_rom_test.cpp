// The Super FX test ROM: the main processor starts the GSU, waits for its
// stop, DMAs its bitmap to video RAM and shows it; checked by picture.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include "chips/superfx.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

TEST(SuperFXRom, MainProcessorStartsWaitsAndShowsThePicture) {
  RomRun run = RunRom(RomPath("superfx_draw"), 10);
  ASSERT_TRUE(run.loaded);
  ASSERT_TRUE(EmulatorSettings.HasSuperFX);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(0), 32) << "R2 at the stop";
  EXPECT_EQ(run.wram[2] & 0x80, 0x80) << "stop interrupt pending before the acknowledge";
  EXPECT_GT(run.Word(4), 1) << "the main processor waited";
  // About 21 lines per run, restarted at once: several hundred runs in 10 frames.
  EXPECT_GT(run.Word(6), 50) << "runs after the first";

  // Video RAM: 4 bpp characters, column-major (16 per column of 128 lines).
  for (uint32_t y = 0; y < 32; y++)
    for (uint32_t x = 0; x < 32; x++) {
      uint32_t ch = (x / 8) * 16 + y / 8, c = 0;
      for (uint32_t k = 0; k < 4; k++)
        if (run.vram[ch * 32 + (y & 7) * 2 + (k >> 1) * 16 + (k & 1)] & (0x80 >> (x & 7))) c |= 1u << k;
      ASSERT_EQ(c, (x ^ y) & 15) << x << "," << y;
    }

  // The frame: one colour per index (all 16 differ) in the 32 x 32 corner;
  // with no vertical scroll the first drawn line shows BG line 1.
  const SGraphicsState &g = GraphicsState;
  ASSERT_NE(g.MainColourBuffer, nullptr);
  std::map<uint32_t, uint16_t> byIndex;
  std::map<uint16_t, uint32_t> byColour;
  for (uint32_t y = 0; y < 31; y++)
    for (uint32_t x = 0; x < 32; x++) {
      uint16_t colour = g.MainColourBuffer[y * g.FrameStridePixels + x];
      uint32_t index = (x ^ (y + 1)) & 15;
      auto a = byIndex.emplace(index, colour);
      auto b = byColour.emplace(colour, index);
      ASSERT_EQ(a.first->second, colour) << x << "," << y;
      ASSERT_EQ(b.first->second, index) << x << "," << y;
    }
  EXPECT_EQ(byIndex.size(), 16u);
}

// quorvel-headless --superfx-speed: the budget per line in percent, as the
// emulator's -overclocksuperfx; 200 gives 2.5 times the default's 80.
TEST(SuperFXRom, HeadlessSpeedOptionScalesTheLineBudget) {
  const std::string runner = QVL_TOOL_RUNNER;
  const std::string tool = (runner.empty() ? "" : runner + " ") + std::string(QVL_TOOLS_DIR) + "/quorvel-headless " +
                           RomPath("superfx_draw") + " --frames 20";
  const std::string dir = ::testing::TempDir();
  auto runs = [&](const std::string &option) {
    const std::string wram = dir + "/superfx_speed.wram";
    remove(wram.c_str());
    const std::string cmd = tool + option + " --wram " + wram + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int lo = -1, hi = -1;
    if (FILE *f = fopen(wram.c_str(), "rb")) {
      fseek(f, 6, SEEK_SET);
      lo = fgetc(f);
      hi = fgetc(f);
      fclose(f);
    }
    return lo < 0 || hi < 0 ? -1 : lo | hi << 8;
  };
  const int normal = runs(""), same = runs(" --superfx-speed 80"), fast = runs(" --superfx-speed 200");
  ASSERT_GT(normal, 50);
  EXPECT_EQ(same, normal);
  EXPECT_GT(fast * 10, normal * 23) << normal << " runs, " << fast << " at 200 %";
  EXPECT_LT(fast * 10, normal * 27) << normal << " runs, " << fast << " at 200 %";

  for (const char *bad : {" --superfx-speed fast", " --superfx-speed -5", " --superfx-speed"}) {
    const std::string cmd = tool + bad + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << cmd;
  }
}

// RON = RAN = 0: the cache runs, a miss waits (GO set) until the bus is back.
TEST(SuperFXRom, CacheRunsWithoutTheBuses) {
  RomRun run = RunRom(RomPath("superfx_cache"), 10);
  ASSERT_TRUE(run.loaded);
  ASSERT_TRUE(EmulatorSettings.HasSuperFX);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_GT(run.Word(10), run.Word(8)) << "the cached loop counted on";
}

}  // namespace
