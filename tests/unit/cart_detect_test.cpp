#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "cart_fixtures.h"

using namespace cartfix;

namespace {

// Undoes the halves transform: the interleaved file of a HiROM image keeps
// every bank's upper half in its first half and the lower halves after them.
std::vector<uint8_t> Interleave(const std::vector<uint8_t> &rom) {
  uint32_t n = uint32_t(rom.size() / 0x10000);
  std::vector<uint8_t> out(rom.size());
  for (uint32_t i = 0; i < n; i++) {
    memcpy(out.data() + i * 0x8000, rom.data() + i * 0x10000 + 0x8000, 0x8000);
    memcpy(out.data() + (n + i) * 0x8000, rom.data() + i * 0x10000, 0x8000);
  }
  return out;
}

class DetectTest : public CartTest {
 protected:
  TempDir dir;
  std::string Write(const std::string &name, const std::vector<uint8_t> &data) {
    WriteFile(dir.File(name), data);
    return dir.File(name);
  }
};

}  // namespace

TEST_F(DetectTest, LoROMAndHiROMImages) {
  StdoutCapture cap;
  ASSERT_TRUE(Detect(LoRomImage(0x100000)));
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(Memory.HiROM, 0);
  EXPECT_EQ(Memory.RomSize, 0x100000u);
  ASSERT_TRUE(Detect(HiRomImage(0x100000)));
  EXPECT_EQ(Memory.HiROM, 1);
  EXPECT_EQ(Memory.LoROM, 0);
  std::string out = cap.Take();
  EXPECT_NE(out.find("Map_LoROMMap"), std::string::npos);
  EXPECT_NE(out.find("Map_HiROMMap"), std::string::npos);
}

TEST_F(DetectTest, UnmarkedCopierHeaderIsFoundByScore) {
  // 1 MB + 1024: the size rule misses the 512 header bytes in front.
  std::vector<uint8_t> rom = LoRomImage(0x100200);
  std::vector<uint8_t> file(512 + rom.size(), 0);
  std::copy(rom.begin(), rom.end(), file.begin() + 512);
  std::string msg;
  {
    StdoutCapture cap;
    ASSERT_TRUE(Load(Write("h.sfc", file)));
    msg = cap.Take();
  }
  EXPECT_NE(msg.find("Try 'force no-header' option if the game doesn't work"), std::string::npos);
  EXPECT_EQ(Memory.CopierHeaderCount, 0);
  EXPECT_EQ(Memory.RomSize, 0x102000u);
  EXPECT_EQ(Memory.ROM[0x7FC0], 'Q');

  // The size rule's header is not tested again, and -noheader keeps the bytes.
  std::vector<uint8_t> headed(512, 0);
  std::vector<uint8_t> mb = LoRomImage(0x100000);
  headed.insert(headed.end(), mb.begin(), mb.end());
  {
    StdoutCapture cap;
    ASSERT_TRUE(Load(Write("s.sfc", headed)));
    EXPECT_EQ(cap.Take().find("Try 'force"), std::string::npos);
  }
  EXPECT_EQ(Memory.CopierHeaderCount, 1);
  EXPECT_EQ(Memory.RomSize, 0x100000u);
  EmulatorSettings.ForceNoHeader = true;
  {
    StdoutCapture cap;
    ASSERT_TRUE(Load(Write("s.sfc", headed)));
    cap.Take();
  }
  EXPECT_EQ(Memory.RomSize, 0x102000u);
  EXPECT_FALSE(EmulatorSettings.ForceNoHeader);  // cleared by identification
}

TEST_F(DetectTest, LargeImageKinds) {
  struct Case {
    uint32_t size;
    uint16_t loTypeMap;  // written at 0x7FD6/0x7FD5 when not 0
    uint8_t kind;
  } cases[] = {
      {0x400000, 0, 0},
      {0x402000, 0, 3},       // header at the start: rotated
      {0x600000, 0x3423, 0},  // SA-1 type: treated as small
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    Header h;
    h.map = 0x21;
    std::vector<uint8_t> rom = HiRomImage(c.size, h);
    if (c.loTypeMap) {
      rom[0x7FD5] = uint8_t(c.loTypeMap);
      rom[0x7FD6] = uint8_t(c.loTypeMap >> 8);
    }
    StdoutCapture cap;
    ASSERT_TRUE(Detect(rom));
    cap.Take();
    EXPECT_EQ(Memory.LargeImageKind, c.kind);
  }
}

TEST_F(DetectTest, UpperHeaderOfALargeImage) {
  // 6 MB with the only plausible header in the upper 4 MB.
  std::vector<uint8_t> rom(0x600000, 0);
  FillPattern(rom.data(), uint32_t(rom.size()));
  memset(rom.data() + 0x7FB0, 0, 0x50);
  memset(rom.data() + 0xFFB0, 0, 0x50);
  Header h;
  h.map = 0x25;
  h.sizeCode = 0x0D;
  PutHeader(rom, 0x40FFB0, h);
  StdoutCapture cap;
  ASSERT_TRUE(Detect(rom));
  std::string out = cap.Take();
  EXPECT_EQ(Memory.LargeImageKind, 2);
  EXPECT_EQ(Memory.HiROM, 1);
  EXPECT_NE(out.find("Map_ExtendedHiROMMap"), std::string::npos);
  EXPECT_NE(out.find("ExHiROM"), std::string::npos);
  EXPECT_EQ(RomOffset(0xC00000), 0);
  EXPECT_EQ(RomOffset(0x008000), 0x408000);
}

TEST_F(DetectTest, InterleavedHiROMIsConverted) {
  std::vector<uint8_t> rom = HiRomImage(0x100000);
  std::string msg;
  {
    StdoutCapture cap;
    ASSERT_TRUE(Load(Write("i.sfc", Interleave(rom))));
    msg = cap.Take();
  }
  EXPECT_NE(msg.find("ROM image is in interleaved format - converting..."), std::string::npos);
  EXPECT_EQ(Memory.HiROM, 1);
  EXPECT_EQ(memcmp(Memory.ROM, rom.data(), rom.size()), 0);
  EXPECT_NE(std::string(MessageBuffer).find("checksum ok"), std::string::npos) << MessageBuffer;
}

TEST_F(DetectTest, RejectedConversionIsReadAgainPlain) {
  // A LoROM header with map byte 0x21; after the halves transform a better
  // LoROM header (from the second half of the image) beats it, so the
  // conversion is rejected and the load repeated unconverted.
  std::vector<uint8_t> rom = LoRomImage(0x100000);
  Header h;
  h.map = 0x21;
  PutHeader(rom, 0x87FB0, Header());
  PutHeader(rom, 0x7FB0, h);
  std::string msg;
  {
    StdoutCapture cap;
    ASSERT_TRUE(Load(Write("l.sfc", rom)));
    msg = cap.Take();
  }
  EXPECT_NE(msg.find("ROM lied about its type! Trying again."), std::string::npos);
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(memcmp(Memory.ROM, rom.data(), rom.size()), 0);
  EXPECT_FALSE(EmulatorSettings.ForceNotInterleaved);  // one load only
}

TEST_F(DetectTest, ForcedBankGroupTransformIsCheckedByScore) {
  std::vector<uint8_t> rom = LoRomImage(0x200000);
  EmulatorSettings.ForceInterleaved2 = true;
  StdoutCapture cap;
  ASSERT_TRUE(Detect(rom));
  cap.Take();
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(memcmp(Memory.ROM + 0x10000, rom.data() + 0x40000, 0x10000), 0);
  EXPECT_EQ(memcmp(Memory.ROM + 0x40000, rom.data() + 0x10000, 0x10000), 0);
}

TEST_F(DetectTest, TitleExceptionIsNeverConverted) {
  Header h;
  h.title = "YUYU NO QUIZ DE GO!GO";
  h.map = '!';  // the title's 22nd byte is its map mode byte
  std::vector<uint8_t> rom = LoRomImage(0x100000, h);
  StdoutCapture cap;
  ASSERT_TRUE(Detect(rom));
  std::string out = cap.Take();
  EXPECT_EQ(out.find("converting"), std::string::npos);
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(memcmp(Memory.ROM, rom.data(), rom.size()), 0);
}

// The SA-1 comes with its LoROM layout only: an SA-1 header taken as HiROM
// (forced here) maps the image as HiROM without the chip, whose registers
// would lay BW-RAM over the ROM banks $40-$4F.
TEST_F(DetectTest, AnSA1HeaderReadAsHiROMBringsNoSA1) {
  Header h;
  h.map = 0x23;
  h.type = 0x34;
  h.sramCode = 3;
  std::vector<uint8_t> rom = LoRomImage(0x100000, h);
  StdoutCapture cap;
  bool loaded = Detect(rom);
  cap.Take();
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(EmulatorSettings.HasSA1);
  EXPECT_TRUE(Memory.BlockIsRAM[0x400]);

  PutHeader(rom, 0xFFB0, h);
  EmulatorSettings.ForceHiROM = true;
  StdoutCapture again;
  loaded = Detect(rom) || Detect(rom);  // its conversion refused, read again plain
  const std::string out = again.Take();
  ASSERT_TRUE(loaded);
  EXPECT_NE(out.find("Map_HiROMMap"), std::string::npos) << out;
  EXPECT_EQ(Memory.HiROM, 1);
  EXPECT_FALSE(EmulatorSettings.HasSA1);
  for (uint32_t bank = 0x40; bank <= 0x4F; bank++) {
    EXPECT_TRUE(Memory.BlockIsROM[bank << 4]) << std::hex << bank;
    EXPECT_EQ(WriteEntry(bank << 16), MapEntry(BlockWriteProtected)) << std::hex << bank;
  }
}

TEST_F(DetectTest, ForcingAppliesToOneLoadOnly) {
  std::string path = Write("f.sfc", HiRomImage(0x100000));
  EmulatorSettings.ForceLoROM = true;
  StdoutCapture cap;
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(Memory.LoROM, 1);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(Memory.HiROM, 1);
  cap.Take();
}

TEST_F(DetectTest, LargestImageStaysInsideTheRomArea) {
  // The reader may keep 0xC00200 bytes; RomSize must not round past the area.
  std::vector<uint8_t> rom = LoRomImage(0x100000);
  memcpy(Memory.ROM, rom.data(), rom.size());
  EmulatorSettings.ForceNoHeader = true;
  StdoutCapture cap;
  ASSERT_TRUE(Memory.DetectRomLayout(QVL_MAX_IMAGE_BYTES));
  cap.Take();
  EXPECT_LE(Memory.RomSize, CMemory::MAX_ROM_SIZE);
}
