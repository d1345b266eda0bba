// The freeze-state blocks of the SA-1, S-DD1, SPC7110 and S-RTC: saved,
// disturbed, loaded back, and the chips continue as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chips/sa1.h"
#include "chips/sdd1.h"
#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "rom_harness.h"
#include "settings.h"
#include "state/freeze.h"

namespace {

// Allocates the size the core reports, then trims to the bytes actually written, so the load gets
// the exact length. The checks are EXPECT because gtest's ASSERT macros need a function returning
// void.
std::vector<uint8_t> Save() {
  std::vector<uint8_t> s(QvlFreezeStateSize());
  uint32_t written = 0;
  EXPECT_EQ(QvlFreezeToBuffer(s.data(), uint32_t(s.size()), &written), 1);
  s.resize(written);
  return s;
}

// The string is built from the iterator range, so zero bytes in the binary state don't end the
// search early.
bool HasBlock(const std::vector<uint8_t> &s, const char *name) {
  const std::string text(s.begin(), s.end());
  return text.find(std::string(name) + ":") != std::string::npos;
}

class ChipStates : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlSetStartupDefaults();
    EmulatorSettings.DontSaveOopsSnapshot = true;
  }
  // The settings are global, so chip flags left on would carry over into the tests that run next.
  void TearDown() override {
    SEmulatorSettings &S = EmulatorSettings;
    S.HasSA1 = S.HasSDD1 = S.HasSPC7110 = S.HasSPC7110Clock = S.HasSRTC = false;
  }
};

TEST_F(ChipStates, SA1ContinuesFromItsBlocks) {
  RomRun run = RunRom(RomPath("sa1_bench"), 7);
  ASSERT_TRUE(run.loaded);
  std::vector<uint8_t> state = Save();
  EXPECT_TRUE(HasBlock(state, "SA1"));
  EXPECT_TRUE(HasBlock(state, "SAR"));
  // These five frames set the reference. The same five are run again after the load, and both runs
  // must end in the same registers, cycle count, sum and SRAM.
  for (int i = 0; i < 5; i++) QvlRunFrame();
  // Taken by value, since the globals go on changing as frames run.
  const SCpuRegisters regs = SA1Registers;
  const int32_t cycles = SA1State.Cycles;
  const uint64_t sum = SA1State.sum;
  std::vector<uint8_t> sram(Memory.SRAM, Memory.SRAM + 0x8000);
  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
  for (int i = 0; i < 5; i++) QvlRunFrame();
  EXPECT_EQ(SA1Registers.PBPC, regs.PBPC);
  EXPECT_EQ(SA1Registers.A.W, regs.A.W);
  EXPECT_EQ(SA1State.Cycles, cycles);
  EXPECT_EQ(SA1State.sum, sum);
  EXPECT_EQ(std::vector<uint8_t>(Memory.SRAM, Memory.SRAM + 0x8000), sram);
}

// The other chips' blocks, on a cartridge that is told it has them.
TEST_F(ChipStates, SpcSdd1AndClockBlocksRoundTrip) {
  RomRun run = RunRom(RomPath("demo"), 1);
  ASSERT_TRUE(run.loaded);
  SEmulatorSettings &S = EmulatorSettings;
  S.HasSDD1 = S.HasSPC7110 = S.HasSPC7110Clock = S.HasSRTC = true;
  const uint32_t romSize = Memory.RomSize;
  Memory.RomSize = 0x600000;  // room for the S-DD1's unit 5
  Memory.RegisterSpace[0x4806] = 5;
  SDD1PostLoadState();
  SPC7110Registers.r4811 = 0x12;
  SPC7110Registers.r481x = 1;
  SPC7110Decompressor.Initialize(0, 0x40, 0);
  // Reading one byte puts the decompressor in mid-stream before the save; the buffer length of 31
  // expected below is the one after this read.
  SPC7110Decompressor.ReadByte();
  SRTCState.rtc_mode = SRTC_WRITE;
  SRTCState.rtc_index = 4;
  RTCData.Digits[3] = 7;
  RTCData.LastTime = QvlHostTimeSeconds();
  std::vector<uint8_t> state = Save();
  for (const char *name : {"S71", "SRT", "CLK"}) EXPECT_TRUE(HasBlock(state, name)) << name;

  // From here the live state is moved away from the saved one, so that values left in memory can't
  // pass for loaded ones.
  SPC7110Reset();
  SRTCState.rtc_mode = SRTC_READY;
  RTCData.Digits[3] = 0;
  SDD1SetBankMap(2, 0);
  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
  EXPECT_EQ(SPC7110Registers.r4811, 0x12);
  EXPECT_EQ(SPC7110Decompressor.decomp_mode, 0u);
  EXPECT_EQ(SPC7110Decompressor.decomp_buffer_length, 31u);
  EXPECT_EQ(SRTCState.rtc_mode, SRTC_WRITE);
  EXPECT_EQ(SRTCState.rtc_index, 4);
  EXPECT_EQ(RTCData.Digits[3], 7);
  // Map entries cover 4 KB, so $E10000 is entry 0xE10. Unit 5 starts at 5 * 0x100000, and the
  // address lies 0x10000 into the window, giving 0x510000.
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xE10], 0xE10000), Memory.ROM + 0x510000)
      << "the S-DD1 window of $4806 = 5 again";
  // TearDown resets only the chip flags, so the ROM size is put back here.
  Memory.RomSize = romSize;
}

}  // namespace
