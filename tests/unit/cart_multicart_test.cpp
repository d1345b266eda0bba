/*
 * Loads pairs of cartridges through LoadMultiCartFiles and checks where the parts land in
 * Memory.ROM, what MultiCartInfo records and which layout runs. The fixture makes small game and
 * BIOS files in a temporary directory and points FrontendBaseDirectory at it, since the Sufami
 * Turbo BIOS is looked up there and not passed in. A test therefore calls WriteBios before LoadSet
 * when it needs that BIOS.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"

using namespace cartfix;

namespace {

// The signature at 0 is shared with the BIOS; the 14 spaces at 16 are what make this a game. Bytes
// from 30 on keep the fill value, which tests use to recognise the slot.
std::vector<uint8_t> SufamiGame(uint32_t size, uint8_t fill) {
  std::vector<uint8_t> g(size, fill);
  memcpy(g.data(), "BANDAI SFC-ADX", 14);
  memset(g.data() + 16, ' ', 14);
  return g;
}

class MultiCartTest : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.Path().c_str());
  }
  void TearDown() override { FrontendBaseDirectory[0] = 0; }
  void WriteBios(uint32_t size) {
    Header h;
    h.title = "ADD-ON BASE CASSETE";
    std::vector<uint8_t> bios = LoRomImage(0x40000, h);
    memcpy(bios.data(), "BANDAI SFC-ADX", 14);
    memcpy(bios.data() + 16, "SFC-ADX BACKUP", 14);
    // Either pads with zeros or cuts the end, so one helper makes BIOS files that are too long or
    // too short.
    bios.resize(size, 0);
    WriteFile(dir.File("STBIOS.bin"), bios);
  }
  // An empty string stands for an empty slot and is passed as a null pointer.
  bool LoadSet(const std::string &a, const std::string &b) {
    StdoutCapture cap;
    bool ok = Memory.LoadMultiCartFiles(a.empty() ? nullptr : a.c_str(), b.empty() ? nullptr : b.c_str());
    printed = cap.Take();
    return ok;
  }
  std::string Put(const std::string &name, const std::vector<uint8_t> &data) {
    WriteFile(dir.File(name), data);
    return dir.File(name);
  }
  TempDir dir;
  std::string printed;
};

}  // namespace

TEST_F(MultiCartTest, SufamiTurboWithOnlySlotB) {
  WriteBios(0x40000 + 0x100);  // longer BIOS files are read as their first 256 KB
  std::string b = Put("gameb.st", SufamiGame(0x80000, 0x5B));
  ASSERT_TRUE(LoadSet("", b));
  EXPECT_EQ(MultiCartInfo.Kind, 4);
  EXPECT_EQ(MultiCartInfo.SizeA, 0);
  EXPECT_EQ(MultiCartInfo.OffsetB, 0x400000u);
  EXPECT_EQ(MultiCartInfo.SramMaskB, 0x3FFFu);
  // With slot A empty the set takes its name from B; when both are filled, A gives the name.
  EXPECT_STREQ(Memory.RomFileName, b.c_str());
  EXPECT_NE(printed.find("Map_SufamiTurboLoROMMap"), std::string::npos);
  EXPECT_EQ(RomOffset(0x408000), 0x400000);           // slot B
  EXPECT_EQ(ReadEntry(0x708000), MapEntry(BlockSecondSlotSram));
  EXPECT_EQ(memcmp(Memory.ROM, "BANDAI SFC-ADX", 14), 0);  // BIOS at the start
  EXPECT_NE(std::string(MessageBuffer).find("[no checksum]"), std::string::npos) << MessageBuffer;
}

TEST_F(MultiCartTest, SufamiTurboWithBothSlots) {
  WriteBios(0x40000);
  std::string a = Put("gamea.st", SufamiGame(0x100000, 0xA1));
  std::string b = Put("gameb.st", SufamiGame(0x80000, 0xB2));
  ASSERT_TRUE(LoadSet(a, b));
  // Game A follows directly on the 256 KB BIOS, while B keeps its fixed place at 4 MB.
  EXPECT_EQ(MultiCartInfo.OffsetA, 0x40000u);
  EXPECT_EQ(Memory.ROM[0x40000 + 0x100], 0xA1);
  EXPECT_EQ(Memory.ROM[0x400000 + 0x100], 0xB2);
  EXPECT_EQ(RomOffset(0x208000), 0x40000);
  EXPECT_STREQ(Memory.RomFileName, a.c_str());
}

TEST_F(MultiCartTest, RejectedSets) {
  std::string plain = Put("plain.sfc", LoRomImage(0x100000));
  EXPECT_FALSE(LoadSet(plain, ""));  // neither Sufami Turbo nor satellite
  EXPECT_EQ(MultiCartInfo.Kind, 0);
  WriteBios(0x40000);
  // The BIOS is valid here and the game is one byte short of 512 KB. The next step swaps this
  // round, so each refusal has a single cause.
  EXPECT_FALSE(LoadSet(Put("odd.st", SufamiGame(0x7FFFF, 1)), ""));  // too small to be a game
  WriteBios(0x3FFFF);
  EXPECT_FALSE(LoadSet("", Put("b.st", SufamiGame(0x80000, 2))));  // BIOS too short
}

TEST_F(MultiCartTest, SatelliteCartridgeGetsAnEmptyPack) {
  Header h;
  // This code sets the image apart from the plain one of equal size that is refused as a first
  // cartridge.
  h.code = "ZQVE";
  std::vector<uint8_t> a = LoRomImage(0x100000, h);
  std::string path = Put("bs.sfc", a);
  ASSERT_TRUE(LoadSet(path, ""));
  EXPECT_EQ(MultiCartInfo.Kind, 3);
  EXPECT_EQ(MultiCartInfo.OffsetB, 0x100000u);
  EXPECT_EQ(MultiCartInfo.SizeB, 0x100000);
  // The missing pack is 1 MB of 0xFF, as erased flash memory reads, placed right after the
  // cartridge.
  EXPECT_EQ(Memory.ROM[0x100000], 0xFF);
  EXPECT_EQ(Memory.ROM[0x1FFFFF], 0xFF);
  EXPECT_NE(printed.find("Map_BSCartLoROMMap"), std::string::npos);
  EXPECT_STREQ(Memory.RomFileName, path.c_str());
}

TEST_F(MultiCartTest, SlotsKeepToTheirLimits) {
  // A 5 MB pack is cut at 4 MB, and a large cartridge A cannot reach into it.
  Header h;
  h.code = "ZQVE";
  std::vector<uint8_t> a = LoRomImage(0x500000, h);
  std::vector<uint8_t> b(0x500000, 0xBB);
  ASSERT_TRUE(LoadSet(Put("bs.sfc", a), Put("pack.bs", b)));
  EXPECT_EQ(MultiCartInfo.SizeB, 0x400000);
  EXPECT_EQ(MultiCartInfo.SizeA, 0x400000);
  EXPECT_EQ(Memory.ROM[0x400000], 0xBB);
  EXPECT_EQ(Memory.ROM[0x7FFFFF], 0xBB);
  EXPECT_EQ(Memory.ROM[0x800000], 0x00);
  EXPECT_EQ(Memory.ROM[0x3FFFFF], a[0x3FFFFF]);
}
