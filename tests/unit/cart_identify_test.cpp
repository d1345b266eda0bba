/*
 * Places small synthetic images in Memory.ROM and checks what identification derives from them:
 * information line, checksum, CRC, video standard, save RAM mask, memory layout and per-title
 * settings. Most tests go through Identify, which sets the layout family by hand and so bypasses
 * detection, then calls InitRomAfterLoad and returns the text it printed. The chosen layout is
 * recognised by the map function's name in that text; the other results are read from globals such
 * as Memory, EmulatorSettings, TimingState and MessageBuffer. Those globals carry over between
 * calls within a test, so later cases also show that earlier results are replaced.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"
#include "cpu/timing.h"

using namespace cartfix;

namespace {

// Bitwise CRC-32 (reflected 0xEDB88320), independent of zlib.
uint32_t ReferenceCrc32(const uint8_t *p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    // 0u - (crc & 1) is all ones when the bit about to be shifted out is 1 and zero otherwise, so
    // the polynomial is applied only for a 1 bit, without a branch.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Adds the bytes from "from" up to but not including "to". Wrapping at 32 bits does no harm, since
// the callers compare only the low 16 bits.
uint32_t SumRange(const uint8_t *p, uint32_t from, uint32_t to) {
  uint32_t s = 0;
  for (uint32_t i = from; i < to; i++) s += p[i];
  return s;
}

class IdentifyTest : public CartTest {
 protected:
  // Places the image and identifies it with the given layout family.
  std::string Identify(const std::vector<uint8_t> &rom, bool hirom) {
    // Bytes of an earlier, larger image stay behind this one; RomSize marks where the current
    // image ends.
    memcpy(Memory.ROM, rom.data(), rom.size());
    Memory.RomSize = uint32_t(rom.size());
    Memory.LoROM = !hirom;
    Memory.HiROM = hirom;
    Memory.LargeImageKind = 0;
    EmulatorSettings.FontColour = 0xFFFF;  // as detection leaves it
    // Googletest allows one stdout capture at a time, so this one is opened just before the call
    // and taken before returning, which lets a test call Identify repeatedly.
    StdoutCapture cap;
    Memory.InitRomAfterLoad();
    return cap.Take();
  }
};

}  // namespace

TEST_F(IdentifyTest, InformationLineAndCrc) {
  std::vector<uint8_t> rom = LoRomImage(0x100000);
  std::string out = Identify(rom, false);
  char expect[200];
  // 0x100000 bytes are 8 * 2^20 bits, hence 8 Mbit. The message buffer must equal this text
  // exactly, while the printed output only has to contain it.
  snprintf(expect, sizeof expect,
           "\"QUORVEL TEST\" [checksum ok] LoROM, 8 Mbit, ROM, NTSC, SRAM:0 Kbit, ID:AQVE, CRC32:%08X",
           ReferenceCrc32(rom.data(), rom.size()));
  EXPECT_STREQ(MessageBuffer, expect);
  EXPECT_NE(out.find(expect), std::string::npos);
  EXPECT_EQ(Memory.RomCRC32, ReferenceCrc32(rom.data(), rom.size()));
  EXPECT_EQ(Memory.CompanyId, 1);  // maker "01"
  EXPECT_EQ(EmulatorSettings.FontColour, 0xFFFF);
}

TEST_F(IdentifyTest, ChecksumOfMirroredAndOddSizes) {
  struct Case {
    uint32_t size;
    bool spc7110;
  } cases[] = {{0x300000, false}, {0x302000, false}, {0x300000, true}, {0xC00000, false}};
  // A 3 MB image is 2 MB plus a 1 MB remainder that counts twice, as if mirrored to fill 4 MB; 12
  // MB likewise counts its last 4 MB twice. The odd size 0x302000 is summed plainly, and with the
  // SPC7110 the whole 3 MB counts twice.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    FillPattern(Memory.ROM, c.size);
    Memory.RomSize = c.size;
    EmulatorSettings.HasSPC7110 = c.spc7110;
    Memory.ComputeChecksum();
    uint32_t expect;
    if (c.spc7110) expect = 2 * SumRange(Memory.ROM, 0, c.size);
    else if (c.size == 0x302000) expect = SumRange(Memory.ROM, 0, c.size);
    else if (c.size == 0x300000) expect = SumRange(Memory.ROM, 0, 0x200000) + 2 * SumRange(Memory.ROM, 0x200000, c.size);
    else expect = SumRange(Memory.ROM, 0, 0x800000) + 2 * SumRange(Memory.ROM, 0x800000, c.size);
    EXPECT_EQ(Memory.CalculatedChecksum, expect & 0xFFFF);
  }
  // The fixture's SetUp does not reset this flag, so it would otherwise carry over into the next
  // test.
  EmulatorSettings.HasSPC7110 = false;
}

TEST_F(IdentifyTest, VideoStandardByRegion) {
  struct Case {
    uint8_t region;
    bool forcePal, forceNtsc, pal;
  } cases[] = {{1, false, false, false}, {2, false, false, true},  {12, false, false, true},
               {13, false, false, false}, {17, false, false, false}, {18, false, false, true},
               {1, true, false, true},   {2, true, true, false}};
  // Regions 2 to 12 are bounded by the rows as PAL, 13 and 17 are NTSC, and 18 is PAL again. The
  // last row sets both force flags on a PAL region and expects NTSC to win.
  for (const Case &c : cases) {
    Header h;
    h.region = c.region;
    EmulatorSettings.ForcePAL = c.forcePal;
    EmulatorSettings.ForceNTSC = c.forceNtsc;
    Identify(LoRomImage(0x20000, h), false);
    EXPECT_EQ(EmulatorSettings.IsPAL, c.pal) << int(c.region);
    EXPECT_EQ(Memory.FramesPerSecond, c.pal ? 50 : 60);
    EXPECT_EQ(TimingState.V_Max, c.pal ? 312 : 262);
    EXPECT_EQ(EmulatorSettings.FrameTime, c.pal ? 20000 : 16667);
    // Identification uses up the force flags, so a forced standard applies to one load only.
    EXPECT_FALSE(EmulatorSettings.ForcePAL || EmulatorSettings.ForceNTSC);
  }
}

TEST_F(IdentifyTest, NameRuleAndCorruptFields) {
  Header h;
  h.title = "ABCDEFGHIJKLMNOPQRSTU";  // 21 letters
  h.map = 0x21;                      // '!' becomes the 22nd character
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_STREQ(Memory.RomName, "ABCDEFGHIJKLMNOPQRSTU!");

  // The map byte is still 0x21 here, but a title shorter than 21 letters must not gain the '!'.
  // Size code 6 declares 2^6 KB = 64 KB, half of the 128 KB image.
  h.title = "SHORT";
  h.sizeCode = 6;
  h.sramCode = 17;
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_STREQ(Memory.RomName, "SHORT");
  EXPECT_NE(std::string(MessageBuffer).find(", Corrupt, "), std::string::npos) << MessageBuffer;
  EXPECT_NE(std::string(MessageBuffer).find("SRAM:Corrupt"), std::string::npos) << MessageBuffer;
  EXPECT_EQ(EmulatorSettings.FontColour, 0xFFE0);  // bigger than the declared size

  h = Header();
  // This title overrides the header: code 5 would stand for 32 KB, yet 16 Kbit is expected, which
  // is 2 KB and gives the mask 0x7FF.
  h.title = "HITOMI3";
  h.sramCode = 5;
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_NE(std::string(MessageBuffer).find("SRAM:16 Kbit"), std::string::npos) << MessageBuffer;
  EXPECT_EQ(Memory.SRAMMask, 0x7FFu);
}

TEST_F(IdentifyTest, BatteryMaskStaysInsideTheStore) {
  struct Case {
    uint8_t code;
    uint32_t mask;
  } cases[] = {{0, 0}, {3, 0x1FFF}, {9, 0x7FFFF}, {12, 0x7FFFF}, {30, 0x7FFFF}, {61, 0x7F}, {0xFF, 0x1FF}};
  // Apart from code 0, which gives no RAM, the masks follow (128 << ((code + 3) mod 64)) - 1 with
  // a ceiling of 0x7FFFF. Code 3 gives 128 << 6 = 0x2000, so 0x1FFF; codes 12 and 30 hit the
  // ceiling; 61 wraps to a shift of 0 and gives 0x7F; 0xFF wraps to 2 and gives 0x1FF.
  for (const Case &c : cases) {
    Header h;
    h.sramCode = c.code;
    Identify(LoRomImage(0x20000, h), false);
    EXPECT_EQ(Memory.SRAMMask, c.mask) << int(c.code);
    EXPECT_LT(Memory.SRAMMask, Memory.SramStorageSize);
  }
}

TEST_F(IdentifyTest, CoprocessorByTypeAndMap) {
  struct Case {
    uint8_t type, map;
    bool hirom;
    const char *layout, *contents;
    int dspKind;
  } cases[] = {
      {0x13, 0x20, false, "Map_SuperFXLoROMMap", "ROM+Super FX", -1},
      {0x34, 0x23, false, "Map_SA1LoROMMap", "ROM+RAM+SA-1", -1},
      {0x43, 0x32, false, "Map_SDD1LoROMMap", "ROM+S-DD1", -1},
      {0xF5, 0x3A, true, "Map_SPC7110HiROMMap", "ROM+RAM+BAT+SPC7110", -1},
      {0xF9, 0x3A, true, "Map_SPC7110HiROMMap", "ROM+SPC7110+RTC", -1},
      {0x03, 0x20, false, "Map_LoROMMap", "ROM+DSP-1", 0},
      {0x05, 0x21, true, "Map_HiROMMap", "ROM+RAM+BAT+DSP-1", 2},
      {0x05, 0x20, false, "Map_LoROMMap", "ROM+RAM+BAT+DSP-2", 3},
      {0x03, 0x30, false, "Map_LoROMMap", "ROM+DSP-4", 5},
      {0xF6, 0x30, false, "Map_SetaDSPLoROMMap", "ROM+ST-010", -1},
      {0xF5, 0x30, false, "Map_LoROMMap", "ROM+RAM+BAT+ST-018", -1},
      {0xF3, 0x20, false, "Map_LoROMMap", "ROM+C4", -1},
      {0x25, 0x30, false, "Map_LoROMMap", "ROM+RAM+BAT+OBC1", -1},
      {0x55, 0x35, true, "Map_HiROMMap", "ROM+RAM+BAT+S-RTC", -1},
  };
  // Neither byte is enough alone: type 0x05 is DSP-1 with map 0x21 but DSP-2 with map 0x20, and
  // type 0xF5 is SPC7110 with map 0x3A but ST-018 with 0x30.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout + std::string(" ") + c.contents);
    Header h;
    h.type = c.type;
    h.map = c.map;
    std::vector<uint8_t> rom = c.hirom ? HiRomImage(0x100000, h) : LoRomImage(0x100000, h);
    std::string out = Identify(rom, c.hirom);
    EXPECT_NE(out.find(c.layout), std::string::npos) << out;
    // The separators on both sides make the whole field match, so an extra chip or RAM entry in
    // the contents would fail.
    EXPECT_NE(std::string(MessageBuffer).find(std::string(", ") + c.contents + ", "), std::string::npos)
        << MessageBuffer;
    // Rows with -1 leave DspMapKind unchecked.
    if (c.dspKind >= 0) {
      EXPECT_EQ(DspMapKind, c.dspKind);
    }
  }
}

TEST_F(IdentifyTest, LayoutByTitle) {
  struct Case {
    const char *title, *layout;
  } cases[] = {
      {"WANDERERS FROM YS", "Map_NoMAD1LoROMMap"},
      {"DERBY STALLION 96", "Map_ROM24MBSLoROMMap"},
      {"RPG-TCOOL 2", "Map_SRAM512KLoROMMap"},
      {"ADD-ON BASE CASSETE", "Map_SufamiTurboPseudoLoROMMap"},
  };
  // Type and map keep their defaults in every row, so the title alone has to select the layout.
  for (const Case &c : cases) {
    Header h;
    h.title = c.title;
    std::string out = Identify(LoRomImage(0x100000, h), false);
    EXPECT_NE(out.find(c.layout), std::string::npos) << c.title;
  }
}

TEST_F(IdentifyTest, GameFixes) {
  Header h;
  h.title = "CIRCUIT USA";
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_EQ(TimingState.APUSpeedup, 3);
  h.title = "BATTLE GRANDPRIX";
  std::string out = Identify(LoRomImage(0x20000, h), false);
  EXPECT_EQ(TimingState.DMACPUSync, 20);
  EXPECT_NE(out.find("DMA sync: 20"), std::string::npos);
  h.title = "UNIRACERS EXTRA";
  out = Identify(LoRomImage(0x20000, h), false);
  EXPECT_EQ(UniracersHack, 1);
  EXPECT_NE(out.find("Applied Uniracers hack."), std::string::npos);
  h.title = "FIREPOWER 2000";
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_EQ(TimingState.RenderPos, 32);
  // The title is still the previous one, so the step from 32 to 512 shows that the switch
  // suppresses the fix and that the earlier value does not linger.
  EmulatorSettings.DisableGameSpecificHacks = true;
  Identify(LoRomImage(0x20000, h), false);
  EXPECT_EQ(TimingState.RenderPos, 512);
}

TEST_F(IdentifyTest, SatelliteCartridgeHeaderChecksumAndCrc) {
  Header h;
  h.title = "SATELLITE GAME 12345";
  std::vector<uint8_t> rom = LoRomImage(0x100000, h);
  // A satellite header as the BS-X unit recognises it.
  rom[0x7FD5] = 0x80;
  rom[0x7FD6] = 0x10;  // the two bytes that vary between copies of a pack
  rom[0x7FD7] = 0x22;
  rom[0x7FD8] = 0x20;  // map mode byte of a satellite header
  std::string out = Identify(rom, false);
  EXPECT_TRUE(EmulatorSettings.HasSatelliteCart);
  EXPECT_FALSE(EmulatorSettings.IsBSXBios);
  EmulatorSettings.HasSatelliteCart = false;

  // Builds the image the CRC is expected to cover, with the varying bytes set to fixed values. The
  // title's 17th character, '2' = 0x32, lies at 0x7FD0; one right shift brings its lowest set bit
  // to bit 0, giving 0x19.
  std::vector<uint8_t> fixed = rom;
  fixed[0x7FD6] = 0x42;
  fixed[0x7FD7] = 0x00;
  fixed[0x7FD0] = 0x19;  // an even revision byte ('2') is shifted down to its lowest set bit
  EXPECT_EQ(Memory.RomCRC32, ReferenceCrc32(fixed.data(), fixed.size()));
  EXPECT_EQ(Memory.ROM[0x7FD6], 0x10);  // restored after the CRC
  EXPECT_EQ(Memory.ROM[0x7FD7], 0x22);
  // The 0x30 header bytes from 0x7FB0 to 0x7FDF are left out of a satellite image's checksum.
  EXPECT_EQ(Memory.CalculatedChecksum,
            (SumRange(rom.data(), 0, 0x100000) - SumRange(rom.data(), 0x7FB0, 0x7FE0)) & 0xFFFF);
  // Size code and type cannot come from the usual header bytes, which hold 0x22 and 0x10 here: the
  // code follows from the image size and the type is a fixed value.
  EXPECT_EQ(Memory.RomSizeCode, 10);  // 2^20 bytes
  EXPECT_EQ(Memory.RomType, 0xE5);
  EXPECT_STREQ(Memory.RomName, "SATELLITE GAME 1");  // only 16 title characters count
  EXPECT_EQ(out.find("BS: Size mismatch"), std::string::npos);
  EXPECT_NE(std::string(MessageBuffer).find("+BS"), std::string::npos) << MessageBuffer;
  EXPECT_FALSE(EmulatorSettings.IsPAL);
}
