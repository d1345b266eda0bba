// Cheats in force on a running game (tests/roms/cheat_wram.s logs a work-RAM
// byte and a ROM byte every frame), and the refresh rules on the same map.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/mem/memmap.h"
#include "core/state/cheat.h"
#include "rom_harness.h"

namespace {

const uint32_t kLogged = 0x0200, kGameLog = 0x1000, kRomLog = 0x1800;

uint16_t Logged() { return uint16_t(Memory.WorkRAM[kLogged] | Memory.WorkRAM[kLogged + 1] << 8); }

class CheatApply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RunRom(RomPath("cheat_wram"), 1).loaded);
    QvlDeleteAllCheatGroups();
    CheatData.Switch = false;
  }
  void TearDown() override {
    QvlDeleteAllCheatGroups();
    CheatData.Switch = false;
  }
  static int Add(const char *codes, bool enable = true) {
    const int i = QvlAddCheatGroup("test", codes);
    EXPECT_GE(i, 0) << codes;
    if (enable && i >= 0) QvlEnableCheatGroup(i);
    return i;
  }
  static uint8_t &Wram(uint32_t offset) { return Memory.WorkRAM[offset]; }
};

TEST_F(CheatApply, GameSeesTheCheatEveryFrameAndTheOriginalAfterDisabling) {
  uint16_t enabledAt = 0, disabledAt = 0;
  const RomRun run = RunRom(RomPath("cheat_wram"), 40, [&](int frame) {
    if (frame == 10) {
      QvlEnableCheats();
      Add("7E0100=42 + 018000=5A");
      enabledAt = Logged();
    } else if (frame == 25) {
      QvlDisableCheatGroup(0);
      disabledAt = Logged();
    }
  });
  ASSERT_EQ(run.Verdict(), "PASS");
  const uint16_t total = run.Word(kLogged);
  ASSERT_GT(total, disabledAt + 5);
  ASSERT_GT(disabledAt, enabledAt + 5);
  for (uint16_t n = 0; n < total; n++) {
    SCOPED_TRACE(n);
    const bool cheated = n >= enabledAt && n < disabledAt;
    // The game stores $11 every frame; the refresh puts the cheat back.
    EXPECT_EQ(run.wram[kGameLog + n], cheated ? 0x42 : 0x11);
    EXPECT_EQ(run.wram[kRomLog + n], cheated ? 0x5A : 0xA5);
  }
  EXPECT_EQ(Memory.ROM[0x8000], 0xA5);  // the ROM image has its byte back
}

TEST_F(CheatApply, ConditionalCodeFiresOncePerAppearanceOfItsCompareByte) {
  QvlEnableCheats();
  Wram(0x0300) = 0x01;
  Add("7E0300=03?09");
  const struct {
    int gameStores;  // -1: the game leaves the byte alone
    uint8_t after;   // the byte after the frame-end refresh
  } steps[] = {{-1, 0x01}, {0x03, 0x09}, {0x03, 0x03}, {-1, 0x03}, {0x01, 0x01}, {0x03, 0x09}, {0x09, 0x09}};
  for (const auto &s : steps) {
    if (s.gameStores >= 0) Wram(0x0300) = uint8_t(s.gameStores);
    QvlApplyCheats();
    EXPECT_EQ(Wram(0x0300), s.after) << "after storing " << s.gameStores;
  }
}

TEST_F(CheatApply, GroupsEnabledWhileSwitchedOffWriteAtTheFirstRefresh) {
  Wram(0x0310) = 0x07;
  Add("7E0310=55");
  EXPECT_TRUE(CheatData.Groups[0].Codes[0].Applied);
  EXPECT_EQ(Wram(0x0310), 0x07);
  Wram(0x0310) = 0x08;
  QvlEnableCheats();
  EXPECT_EQ(Wram(0x0310), 0x08);
  QvlApplyCheats();
  EXPECT_EQ(Wram(0x0310), 0x55);
  EXPECT_EQ(CheatData.Groups[0].Codes[0].Saved, 0x08);
  QvlDisableCheats();
  EXPECT_EQ(Wram(0x0310), 0x08);
  EXPECT_TRUE(CheatData.Groups[0].Enabled);
}

TEST_F(CheatApply, LaterCodeForTheSameAddressWins) {
  QvlEnableCheats();
  Wram(0x0320) = 0x10;
  Add("7E0320=20");
  Add("7E0320=30");
  QvlApplyCheats();
  EXPECT_EQ(Wram(0x0320), 0x30);
  EXPECT_EQ(CheatData.Groups[1].Codes[0].Saved, 0x20);
  QvlApplyCheats();
  EXPECT_EQ(Wram(0x0320), 0x30);
}

TEST_F(CheatApply, DeletingWhileSwitchedOffLeavesTheBytes) {
  QvlEnableCheats();
  Add("7E0330=66");
  EXPECT_EQ(Wram(0x0330), 0x66);
  CheatData.Switch = false;
  QvlDeleteAllCheatGroups();
  EXPECT_EQ(Wram(0x0330), 0x66);
}

TEST_F(CheatApply, BatteryRamCodesMarkTheBatteryWritten) {
  QvlEnableCheats();
  ASSERT_NE(Memory.SRAMMask, 0u);
  CpuState.SramWritten = 0;
  Add("700010=77");
  EXPECT_EQ(Memory.SRAM[0x10], 0x77);
  EXPECT_EQ(CpuState.SramWritten, 1);
}

// Registers and chip ports are peeked, never read through their routines, and
// are not written: $420B would start DMA, $4016 latch the joypads, $2118
// move the video-RAM address.
TEST_F(CheatApply, RegisterBlocksArePeekedAndNotWritten) {
  QvlEnableCheats();
  Memory.RegisterSpace[0x4016] = 0x00;
  Memory.RegisterSpace[0x420B] = 0x00;
  Memory.RegisterSpace[0x2118] = 0x00;
  Memory.RegisterSpace[0x2140] = 0x3C;
  const uint8_t vram = Memory.VRAM[0];
  Add("00420B=01 + 004016=01 + 002118=99");
  QvlApplyCheats();
  EXPECT_EQ(Memory.RegisterSpace[0x420B], 0x00);
  EXPECT_EQ(Memory.RegisterSpace[0x4016], 0x00);
  EXPECT_EQ(Memory.RegisterSpace[0x2118], 0x00);
  EXPECT_EQ(Memory.VRAM[0], vram);
  EXPECT_EQ(QvlCheatReadByte(0x002140), 0x3C);  // the sound port's byte, its routine not run
  // During a transfer the picture registers read as open bus.
  CpuState.InDMAorHDMA = 1;
  OpenBus = 0xEE;
  EXPECT_EQ(QvlCheatReadByte(0x002140), 0xEE);
  CpuState.InDMAorHDMA = 0;
  QvlDeleteAllCheatGroups();
  EXPECT_EQ(Memory.RegisterSpace[0x420B], 0x00);
}

// A new image: the old codes give their bytes back before it is read, so
// none of the old image's bytes lands in the new one (the telling case is a
// code whose value the new image holds at that address already).
TEST_F(CheatApply, LoadingAnotherImageKeepsItFreeOfOldBytes) {
  const std::string other = RomPath("demo");
  FILE *f = fopen(other.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> image(0x20000);
  ASSERT_EQ(fread(image.data(), 1, image.size(), f), image.size());
  fclose(f);
  ASSERT_NE(image[0x8000], 0xA5);
  QvlEnableCheats();
  char code[16];
  snprintf(code, sizeof code, "018000=%02x", image[0x8000]);
  Add(code);
  ASSERT_EQ(Memory.ROM[0x8000], image[0x8000]);
  ASSERT_TRUE(Memory.LoadRomFile(other.c_str()));
  EXPECT_TRUE(CheatData.Groups.empty());
  EXPECT_EQ(Memory.ROM[0x8000], image[0x8000]);
}

}  // namespace
