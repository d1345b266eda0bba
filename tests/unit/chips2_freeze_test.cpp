// Freeze blocks of the Super FX and the DSP chips: a round trip through a
// state buffer restores the records, every Super FX pointer is rebuilt, and
// damaged register choices or counts refuse the state.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "chips/dsp1.h"
#include "chips/dsp2.h"
#include "chips/dsp3.h"
#include "chips/dsp4.h"
#include "chips/dsp_access.h"
#include "chips/superfx.h"
#include "rom_harness.h"
#include "settings.h"
#include "state/freeze.h"

namespace {

std::vector<uint8_t> SaveState() {
  std::vector<uint8_t> s(QvlFreezeStateSize());
  EXPECT_EQ(QvlFreezeToBuffer(s.data(), uint32_t(s.size())), 1);
  return s;
}
int LoadState(const std::vector<uint8_t> &s) { return QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())); }
// Payload offset of a block in a state buffer, or 0.
size_t Payload(const std::vector<uint8_t> &s, const char *name) {
  for (size_t i = 14; i + 11 <= s.size(); i++)
    if (memcmp(&s[i], name, 3) == 0 && s[i + 3] == ':') return i + 11;
  return 0;
}
void PutBE32(std::vector<uint8_t> &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = uint8_t(v >> (24 - 8 * i));
}

class ChipFreeze : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlSetStartupDefaults();
    EmulatorSettings.DontSaveOopsSnapshot = true;
  }
  void TearDown() override {
    EmulatorSettings.DspVersion = 0;
    DSPSelectChip(0, 0, 0, false, 0);
  }
};

TEST_F(ChipFreeze, SuperFXMidRunRoundTrip) {
  RomRun run = RunRom(RomPath("superfx_draw"), 20, [](int) {});
  ASSERT_TRUE(run.loaded);
  for (int i = 0; i < 20 && !(SuperFXInfo.pvRegisterWindow[0x30] & SFR_GO); i++) QvlRunFrame();
  ASSERT_TRUE(SuperFXInfo.pvRegisterWindow[0x30] & SFR_GO) << "the GSU is running";
  SuperFXState.pvDreg = &SuperFXState.avReg[3];  // a TO prefix pending across the save
  std::vector<uint8_t> s = SaveState();
  SSuperFXState before = SuperFXState;

  SuperFXState.pvDreg = nullptr;
  SuperFXState.pvRamBank = nullptr;
  SuperFXState.pvPrgBank = nullptr;
  for (auto &p : SuperFXState.apvScreen) p = nullptr;
  SuperFXState.vPipe = 0x77;
  ASSERT_EQ(LoadState(s), 1);
  const SSuperFXState &g = SuperFXState;
  EXPECT_EQ(g.vPipe, before.vPipe);
  EXPECT_EQ(0, memcmp(g.avReg, before.avReg, sizeof g.avReg));
  EXPECT_EQ(g.pvDreg, &g.avReg[3]);
  EXPECT_EQ(g.pvRamBank, g.apvRamBank[g.vRamBankReg]);
  EXPECT_EQ(g.pvPrgBank, g.apvRomBankTable[g.vPrgBankReg]);
  EXPECT_EQ(g.pvPrgBank, before.pvPrgBank);
  EXPECT_EQ(0, memcmp(g.apvScreen, before.apvScreen, sizeof g.apvScreen));
  EXPECT_EQ(g.vPlotOptionReg, before.vPlotOptionReg);

  // A register choice outside the register file, or between two registers,
  // refuses the state.
  size_t at = Payload(s, "SFX");
  ASSERT_NE(at, 0u);
  std::vector<uint8_t> bad = s;
  PutBE32(bad, at + 100, 64);
  EXPECT_EQ(LoadState(bad), -1);
  bad = s;
  PutBE32(bad, at + 104, 2);
  EXPECT_EQ(LoadState(bad), -1);
  EXPECT_EQ(g.pvDreg, &g.avReg[3]) << "a refused state changes nothing";
}

TEST_F(ChipFreeze, DspRecordsRoundTripAndBadCountsAreRefused) {
  ASSERT_TRUE(RunRom(RomPath("demo"), 1).loaded);
  struct Chip {
    int version;
    uint8_t type, mode;
    const char *block;
  } chips[] = {{1, 0x03, 0x20, "DP1"}, {2, 0x05, 0x20, "DP2"}, {4, 0x03, 0x30, "DP4"}};
  for (const Chip &c : chips) {
    SCOPED_TRACE(c.block);
    EmulatorSettings.DspVersion = uint8_t(c.version);
    DSPSelectChip(c.mode, c.type, 0, false, 0x80000);
    DSPResetAll();
    // Something half done: a command with part of its parameters.
    const uint8_t bytes[] = {0x0D, 0x00, 0x08, 0x06, 0x05};
    for (uint8_t b : bytes) DSPWrite(b, 0x8000);
    std::vector<uint8_t> s = SaveState();
    SDSP1State d1 = DSP1State;
    SDSP2State d2 = DSP2State;
    SDSP4State d4 = DSP4State;
    DSPResetAll();
    ASSERT_EQ(LoadState(s), 1);
    int same = c.version == 1   ? memcmp(&d1, &DSP1State, sizeof d1)
               : c.version == 2 ? memcmp(&d2, &DSP2State, sizeof d2)
                                : memcmp(&d4, &DSP4State, sizeof d4);
    EXPECT_EQ(same, 0);

    size_t at = Payload(s, c.block);
    ASSERT_NE(at, 0u);
    std::vector<uint8_t> bad = s;
    if (c.version == 1) PutBE32(bad, at + 7, 0x10000);     // in_index
    if (c.version == 2) PutBE32(bad, at + 1058, 0x1000);   // Op0DOutLen
    if (c.version == 4) bad[at + 1229] = 0x20;             // OAM_bits, high byte: 0x2000+
    EXPECT_EQ(LoadState(bad), -1);
  }

  // The DSP-3 has no block: after a load it waits for a command again.
  EmulatorSettings.DspVersion = 3;
  DSPSelectChip(0x30, 0x05, 0xB2, false, 0x80000);
  DSPResetAll();
  std::vector<uint8_t> s = SaveState();
  DSPWrite(0x07, 0x8000);
  ASSERT_EQ(LoadState(s), 1);
  EXPECT_EQ(DSPRead(0xC000), 0x84);
  EXPECT_EQ(DSP3State.data_word, 0x0080);
}

}  // namespace
