#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"

using namespace cartfix;

namespace {

class SramTest : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    SEmulatorSettings &S = EmulatorSettings;
    S.HasSuperFX = S.HasSA1 = S.HasSRTC = S.HasSPC7110Clock = false;
    SramFillByte = 0x60;
    Memory.LoROM = 1;
    Memory.HiROM = 0;
    Memory.RomType = 2;
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", dir.File("game.sfc").c_str());
    FrontendBaseDirectory[0] = 0;
  }
  void TearDown() override {
    EmulatorSettings.HasSRTC = false;
    EmulatorSettings.HasSatelliteCart = false;
    memset(&MultiCartInfo, 0, sizeof MultiCartInfo);
  }
  std::string Srm() const { return dir.File("game.srm"); }
  void Pattern(uint32_t size, uint8_t seed) {
    for (uint32_t i = 0; i < size; i++) Memory.SRAM[i] = uint8_t(i * 31 + seed);
  }
  bool Save() {
    StdoutCapture cap;
    bool ok = Memory.SaveSRAMFile(Srm().c_str());
    output = cap.Take();
    return ok;
  }
  bool LoadBack() {
    StdoutCapture cap;
    bool ok = Memory.LoadSRAMFile(Srm().c_str());
    output = cap.Take();
    return ok;
  }
  TempDir dir;
  std::string output;
};

}  // namespace

TEST_F(SramTest, RoundTripWritesRawBytes) {
  Memory.SRAMSizeCode = 3;  // 8 KB
  Pattern(0x80000, 7);
  ASSERT_TRUE(Save());
  std::vector<uint8_t> file = ReadFile(Srm());
  ASSERT_EQ(file.size(), 0x2000u);
  EXPECT_EQ(memcmp(file.data(), Memory.SRAM, 0x2000), 0);  // raw, not gzip
  memset(Memory.SRAM, 0, 0x80000);
  ASSERT_TRUE(LoadBack());
  for (uint32_t i = 0; i < 0x2000; i++) ASSERT_EQ(Memory.SRAM[i], uint8_t(i * 31 + 7)) << i;
  EXPECT_EQ(Memory.SRAM[0x2000], 0x60);  // the rest keeps the fill byte
}

TEST_F(SramTest, FailedSaveLeavesTheOldFile) {
  Memory.SRAMSizeCode = 1;
  WriteFile(Srm(), std::vector<uint8_t>(0x800, 0xAB));
  // The temporary file cannot be created: a directory holds its name.
  ASSERT_EQ(mkdir((Srm() + ".tmp").c_str(), 0755), 0);
  Pattern(0x800, 1);
  EXPECT_FALSE(Save());
  EXPECT_NE(output.find("Couldn't write to SRAM file."), std::string::npos);
  EXPECT_EQ(ReadFile(Srm()), std::vector<uint8_t>(0x800, 0xAB));
  rmdir((Srm() + ".tmp").c_str());
}

TEST_F(SramTest, SizeCapsByLayout) {
  Memory.SRAMSizeCode = 10;  // 1 MB declared
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFile(Srm()).size(), 0x70000u);
  Memory.LoROM = 0;
  Memory.HiROM = 1;
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFile(Srm()).size(), 0x40000u);
  // No battery: nothing to save, and loading succeeds with nothing read.
  Memory.SRAMSizeCode = 0;
  EXPECT_FALSE(Save());
  EXPECT_TRUE(LoadBack());
}

TEST_F(SramTest, HeaderedFilesOnLoad) {
  Memory.SRAMSizeCode = 1;
  std::vector<uint8_t> file(0x800 + 512, 0x11);
  file[0] = 0x22;
  WriteFile(Srm(), file);
  ASSERT_TRUE(LoadBack());
  EXPECT_EQ(Memory.SRAM[0], 0x22);  // the main file keeps its first bytes
  EXPECT_EQ(Memory.SRAM[0x800], 0x60);

  // Slot B: size + 512 bytes lose their first 512.
  MultiCartInfo.Kind = 4;
  MultiCartInfo.SramSizeCodeB = 4;
  MultiCartInfo.SramB = Memory.SRAM + 0x10000;
  snprintf(MultiCartInfo.FileNameB, sizeof MultiCartInfo.FileNameB, "%s", dir.File("slotb.st").c_str());
  std::vector<uint8_t> b(0x4000 + 512, 0x33);
  b[512] = 0x44;
  WriteFile(dir.File("slotb.srm"), b);
  ASSERT_TRUE(LoadBack());
  EXPECT_EQ(Memory.SRAM[0x10000], 0x44);
  EXPECT_STREQ(Memory.RomFileName, dir.File("game.sfc").c_str());
  // Saving writes the slot-B file beside the main one.
  Memory.SRAM[0x10001] = 0x55;
  ASSERT_TRUE(Save());
  std::vector<uint8_t> saved = ReadFile(dir.File("slotb.srm"));
  ASSERT_EQ(saved.size(), 0x4000u);
  EXPECT_EQ(saved[1], 0x55);
}

TEST_F(SramTest, ClockFileLayoutAndShortFile) {
  Memory.SRAMSizeCode = 1;
  EmulatorSettings.HasSRTC = true;
  for (int i = 0; i < 13; i++) RTCData.Digits[i] = uint8_t(i);
  RTCData.LastTime = 0x0102030405LL;
  ASSERT_TRUE(Save());
  std::vector<uint8_t> rtc = ReadFile(dir.File("game.rtc"));
  const std::vector<uint8_t> expect = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0};
  EXPECT_EQ(rtc, expect);
  memset(&RTCData, 0xEE, sizeof RTCData);
  ASSERT_TRUE(LoadBack());
  EXPECT_EQ(RTCData.Digits[12], 12);
  EXPECT_EQ(RTCData.LastTime, 0x0102030405LL);

  WriteFile(dir.File("game.rtc"), std::vector<uint8_t>(19, 9));
  ASSERT_TRUE(LoadBack());
  EXPECT_EQ(RTCData.Digits[0], 0);
  EXPECT_EQ(RTCData.LastTime, 0);
}

TEST_F(SramTest, BoardsWithoutBatteryNeverWrite) {
  Memory.SRAMSizeCode = 5;
  EmulatorSettings.HasSuperFX = true;
  Memory.RomType = 0x13;
  EXPECT_TRUE(Save());
  EXPECT_TRUE(ReadFile(Srm()).empty());
  EmulatorSettings.HasSuperFX = false;
}

TEST_F(SramTest, SatelliteFallbackFile) {
  Memory.SRAMSizeCode = 5;
  EmulatorSettings.HasSatelliteCart = true;
  EXPECT_FALSE(LoadBack());
  EXPECT_NE(output.find("The SRAM file wasn't found, BS-X.srm wasn't found either."), std::string::npos);
  std::vector<uint8_t> bsx(0x8000 + 512, 0x77);
  bsx[512] = 0x78;
  WriteFile(dir.File("BS-X.srm"), bsx);
  EXPECT_TRUE(LoadBack());
  EXPECT_NE(output.find("The SRAM file wasn't found: BS-X.srm was read instead."), std::string::npos);
  EXPECT_EQ(Memory.SRAM[0], 0x78);
}

// Whether the game wrote battery RAM since it was loaded or saved: by its
// bytes, so RAM that chips reach through host pointers counts too, and a
// second copy that wrote nothing does not save its older bytes over another's.
TEST_F(SramTest, ChangedSinceLoadedOrSaved) {
  Memory.SRAMSizeCode = 3;  // 8 KB
  Memory.SramAsSaved.clear();
  EXPECT_TRUE(Memory.BatteryChanged());  // neither loaded nor saved: unknown
  WriteFile(Srm(), std::vector<uint8_t>(0x2000, 0x11));
  ASSERT_TRUE(LoadBack());
  EXPECT_FALSE(Memory.BatteryChanged());
  Memory.SRAM[0x2000] = 0x99;  // past the battery: never saved, no change
  EXPECT_FALSE(Memory.BatteryChanged());
  Memory.SRAM[0x1FFF] = 0x12;
  EXPECT_TRUE(Memory.BatteryChanged());
  Memory.SRAM[0x1FFF] = 0x11;  // the bytes as loaded again
  EXPECT_FALSE(Memory.BatteryChanged());
  Memory.SRAM[5] = 0x22;
  ASSERT_TRUE(Save());
  EXPECT_FALSE(Memory.BatteryChanged());

  // A failed save leaves the bytes changed, to be written later.
  Memory.SRAM[6] = 0x23;
  ASSERT_EQ(mkdir((Srm() + ".tmp").c_str(), 0755), 0);
  EXPECT_FALSE(Save());
  EXPECT_TRUE(Memory.BatteryChanged());
  rmdir((Srm() + ".tmp").c_str());

  // Nothing there to load: the fill bytes are the bytes as loaded.
  unlink(Srm().c_str());
  EXPECT_FALSE(LoadBack());
  EXPECT_FALSE(Memory.BatteryChanged());

  // A second slot's RAM counts as well.
  MultiCartInfo.Kind = 4;
  MultiCartInfo.SramSizeCodeB = 4;
  MultiCartInfo.SramB = Memory.SRAM + 0x10000;
  snprintf(MultiCartInfo.FileNameB, sizeof MultiCartInfo.FileNameB, "%s", dir.File("slotb.st").c_str());
  LoadBack();
  EXPECT_FALSE(Memory.BatteryChanged());
  MultiCartInfo.SramB[0x3FFF] ^= 1;
  EXPECT_TRUE(Memory.BatteryChanged());
}

// A cartridge just loaded holds the fill byte in all of its battery RAM in
// every program, before any battery file is read or when none is.
TEST_F(SramTest, FreshBatteryRamHoldsTheFillByte) {
  cartfix::Header h;
  h.type = 0x02;
  h.sramCode = 0x03;
  const std::string image = dir.File("fresh.sfc");
  WriteFile(image, cartfix::LoRomImage(0x40000, h));
  memset(Memory.SRAM, 0, Memory.SramStorageSize);
  ASSERT_TRUE(Load(image));
  ASSERT_EQ(SramFillByte, 0x60);
  for (uint32_t i = 0; i < Memory.SramStorageSize; i++) ASSERT_EQ(Memory.SRAM[i], 0x60) << i;
  EXPECT_TRUE(Memory.BatteryChanged());  // no battery file taken yet
}
