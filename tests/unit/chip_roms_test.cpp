// Test ROMs on C4 and OBC1 cartridges: identification finds the chip and the
// program reaches it through the bus and DMA.
#include <gtest/gtest.h>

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

}  // namespace
