// Test ROMs on C4 and OBC1 cartridges and an MSU-1 game: identification
// finds the chip and the program reaches it through the bus and DMA.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apu/resampler.h"
#include "cart_fixtures.h"
#include "chips/msu1.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

TEST(ChipRoms, C4) {
  RomRun run = RunRom(RomPath("chip_c4"), 5);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_TRUE(EmulatorSettings.HasC4);
  const uint8_t expect[] = {0x36, 0x43, 0x05, 0xC2, 0xED, 0x04, 0x00};
  for (size_t i = 0; i < sizeof expect; i++) EXPECT_EQ(run.wram[i], expect[i]) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&run.wram[0x10]), 8), "C4 BLOCK");
  EXPECT_GE(run.wram[0x20], 3);
  EXPECT_EQ(Memory.C4Ram[0x100], run.wram[0x20]);
}

TEST(ChipRoms, OBC1) {
  RomRun run = RunRom(RomPath("chip_obc1"), 5);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_TRUE(EmulatorSettings.HasOBC1);
  EXPECT_EQ(run.wram[0], 0x12);
  EXPECT_EQ(run.wram[1], 0xFB);
  EXPECT_EQ(run.wram[2], 0x05);
  const uint8_t entry[] = {0x12, 0x34, 0xFF, 0xFF};
  for (size_t i = 0; i < sizeof entry; i++) EXPECT_EQ(run.wram[0x10 + i], entry[i]) << i;
  EXPECT_GE(run.wram[0x20], 3);
  EXPECT_EQ(Memory.Obc1Ram[0x1816], run.wram[0x20]);
}

TEST(ChipRoms, MSU1) {
  cartfix::TempDir dir;
  cartfix::WriteFile(dir.File("game.sfc"), cartfix::ReadFile(RomPath("chip_msu1")));
  std::vector<uint8_t> data(0x200);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i ^ 0x5A);
  cartfix::WriteFile(dir.File("game.msu"), data);
  std::vector<uint8_t> track = {'M', 'S', 'U', '1', 0, 0, 0, 0};
  for (int i = 0; i < 4000; i++) track.insert(track.end(), {0x34, 0x12, 0xCC, 0xED});
  cartfix::WriteFile(dir.File("game-1.pcm"), track);
  QvlAllocateResampler(MSU1Resampler, 1 << 16);
  MSU1Resampler.Step = 1.0f;
  MSU1SetResampler(&MSU1Resampler);
  int16_t none[2];
  QvlMixSoundOutput(none, 0);

  RomRun run = RunRom(dir.File("game.sfc"), 3);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&run.wram[0]), 6), "S-MSU1");
  EXPECT_EQ(run.wram[6], 0x02);
  for (int i = 0; i < 4; i++) EXPECT_EQ(run.wram[8 + i], data[0x10 + i]) << i;
  EXPECT_EQ(run.wram[12], data[0x100]);
  EXPECT_EQ(run.wram[13], 0x32);
  // The sound unit runs the track into the MSU-1 ring, after the silence
  // of the frames before it started (what came before the reset is
  // silenced once its consumer has come by).
  QvlMixSoundOutput(none, 0);
  MSU1Resampler.Step = 1.0f;
  QvlRunFrame();
  std::vector<int16_t> out(1 << 16);
  const int32_t n = QvlResampleAvailable(MSU1Resampler, out.data(), int32_t(out.size()));
  int32_t first = 0;
  while (first < n && out[size_t(first)] == 0) first++;
  ASSERT_LT(first + 1, n);
  EXPECT_EQ(out[size_t(first)], 0x1234);
  EXPECT_EQ(out[size_t(first) + 1], int16_t(0xEDCC));
  MSU1CloseStreams();
  EmulatorSettings.HasMSU1 = false;
}

}  // namespace
