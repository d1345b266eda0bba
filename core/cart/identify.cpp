// Identification of a settled image: header, coprocessor, layout, checksum,
// CRC-32, video standard, timing, game fixes and the information line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>
#include "cart/cartridge.h"
#include "chips/dsp_access.h"
#include "chips/seta.h"
#include "frontend.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "cpu/timing.h"

// Works out from a settled image what the emulator needs to run and describe it, with
// InitRomAfterLoad driving the other methods as its steps. Results pass between steps through
// CMemory fields and EmulatorSettings, so order counts: the parsed header selects the chip flags,
// and the flags select the layout and the way the checksum is summed. Game fixes run on the
// trimmed name before unprintable bytes are replaced in it. The checksum verdict and the
// information line come last.
int32_t DspMapKind;
uint32_t DspBoundary;

// zlib takes the length as uInt, so the data goes in pieces of at most 1 GiB with the running
// value carried over. Size 0 returns the start value, 0.
uint32_t QvlCrc32(const uint8_t *data, uint32_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size) {
    uInt n = size > 0x40000000u ? 0x40000000u : size;
    crc = crc32(crc, data, n);
    data += n;
    size -= n;
  }
  return uint32_t(crc);
}

// 0x80 << (code + 3) bytes, as 32-bit values: shifts of 32 or more give 0.
static uint32_t BatteryBytes(uint32_t code) {
  // Code 5 gives shift 8 and 0x8000 bytes. From shift 25 on the size no longer fits 32 bits, so
  // code 22 gives 0, which the caller must take as too large, not as no battery. High codes wrap:
  // 61 gives shift 0 and 128 bytes.
  uint32_t shift = (code + 3) & 63;
  return shift >= 25 ? 0 : (0x80u << shift);
}

// A HiROM image whose header won in the upper 4 MB gives 0x40FFB0. The title starts 0x10 bytes
// further on.
uint32_t CMemory::HeaderOffset() const {
  return (HiROM ? 0xFFB0u : 0x7FB0u) + (LargeImageKind == 2 ? 0x400000u : 0u);
}

// The header's pair must complement each other and the stored sum must equal the computed one, so
// both ParseHeader and ComputeChecksum must have run for this image.
bool CMemory::ChecksumIsGood() const {
  return uint32_t(RomChecksum + RomComplement) == 0xFFFF && uint32_t(RomChecksum) == CalculatedChecksum;
}

static bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Base-36 digit: letters of either case give 10-35. The argument must have passed IsAlnum.
static int AlnumValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  return c - 'A' + 10;
}

void CMemory::ParseHeader(const uint8_t *h) {
  memset(RomName, 0, sizeof RomName);
  // Takes 22 bytes, the last of which, h + 0x25, is also the map mode read below. The name rule in
  // InitRomAfterLoad deals with it.
  for (int i = 0; i < 22 && h[0x10 + i]; i++) RomName[i] = char(h[0x10 + i]);
  const SEmulatorSettings &S = EmulatorSettings;
  if (S.HasSatelliteCart && !S.IsBSXBios) {
    for (int i = 16; i < 22; i++) RomName[i] = ' ';
    if (h[0x29] & 0x20) {
      if (RomSize > 0xFFFFF) printf("BS: Size mismatch\n");
    } else if (RomSize != 0x100000) {
      printf("BS: Size mismatch\n");
    }
    // Finds the power of two that holds the image and turns it into the header's notation:
    // 0x100000 bytes give n = 20 and code 10. As n starts at 1, sizes 0 and 1 are handled apart;
    // 246 is -10 as a byte.
    int n = 1;
    while (n < 32 && (1u << n) < RomSize) n++;
    RomSizeCode = RomSize <= 1 ? 246 : uint8_t(n - 10);
    SRAMSizeCode = 5;
    RomType = 0xE5;
    RomMapMode = h[0x28];
    RomRegion = 0;
  } else {
    RomSizeCode = h[0x27];
    SRAMSizeCode = h[0x28];
    RomMapMode = h[0x25];
    RomType = h[0x26];
    RomRegion = h[0x29];
  }
  RomChecksum = qvl::LoadLE16(h + 0x2E);
  RomComplement = qvl::LoadLE16(h + 0x2C);
  memcpy(RomId, h + 0x02, 4);
  RomId[4] = 0;
  // Two forms of maker code share one scale: with 0x33 here, two characters are read as base 36,
  // otherwise the two nibbles of this byte are. Byte 0x01 and the text "01" both give 1. If
  // neither form applies, CompanyId keeps the -1 set before parsing.
  if (h[0x2A] != 0x33) {
    CompanyId = (h[0x2A] >> 4) * 36 + (h[0x2A] & 0x0F);
  } else if (IsAlnum(h[0]) && IsAlnum(h[1])) {
    CompanyId = AlnumValue(h[0]) * 36 + AlnumValue(h[1]);
  }
}

static uint32_t Sum(const uint8_t *p, uint32_t n) {
  uint32_t s = 0;
  for (uint32_t i = 0; i < n; i++) s += p[i];
  return s;
}

// Sums the image as if its tail were repeated up to a power of two; effective receives the size
// the result stands for. mask must be a power of two no smaller than the top bit of length. For 3
// MB, the first 2 MB count once, the last 1 MB twice, and effective is 4 MB.
uint16_t CMemory::MirrorChecksum(const uint8_t *start, uint32_t length, uint32_t mask, uint32_t *effective) {
  while (mask && !(length & mask)) mask >>= 1;
  uint32_t s1 = Sum(start, mask);
  if (length == mask || mask == 0) {
    if (effective) *effective = length;
    return uint16_t(s1);
  }
  uint32_t l = 0;
  uint32_t s2 = MirrorChecksum(start + mask, length - mask, mask >> 1, &l);
  // Doubles the tail until it fills as much room as the first part: 0.5 MB behind 2 MB doubles
  // twice. The test on l keeps a zero, which doubling cannot raise, from looping for ever.
  while (l && l < mask) {
    s2 += s2;
    l += l;
  }
  if (effective) *effective = mask * 2;
  return uint16_t(s1 + s2);
}

void CMemory::ComputeChecksum() {
  const SEmulatorSettings &S = EmulatorSettings;
  uint32_t sum;
  if (S.HasSatelliteCart && !S.IsBSXBios) {
    // The 48 bytes from the start of the header record are left out of the sum, 0xFFB0-0xFFDF for
    // HiROM.
    uint32_t h = HiROM ? 0xFFB0 : 0x7FB0;
    sum = Sum(ROM, RomSize) - Sum(ROM + h, 48);
  } else if (S.HasSPC7110) {
    sum = Sum(ROM, RomSize);
    if (RomSize == 0x300000) sum += sum;
  } else if (RomSize & 0x7FFF) {
    sum = Sum(ROM, RomSize);
  } else {
    uint32_t mask = 0x80000000u;
    while (mask && !(RomSize & mask)) mask >>= 1;
    sum = MirrorChecksum(ROM, RomSize, mask, nullptr);
  }
  CalculatedChecksum = sum & 0xFFFF;
}

static std::string PrintableCopyBuffer, PrintableTitleBuffer;

// The result points into a shared buffer and holds until the next call; a null argument releases
// that buffer.
const char *CMemory::PrintableCopy(const char *text) {
  if (!text) {
    std::string().swap(PrintableCopyBuffer);
    return nullptr;
  }
  PrintableCopyBuffer = text;
  for (char &c : PrintableCopyBuffer)
    if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) c = '_';
  return PrintableCopyBuffer.c_str();
}

// Has a buffer of its own and keeps bytes 0xA0-0xDF for region 0, so RomRegion must be parsed
// first.
const char *CMemory::PrintableTitle(const char *text) {
  if (!text) {
    std::string().swap(PrintableTitleBuffer);
    return nullptr;
  }
  PrintableTitleBuffer = text;
  for (char &c : PrintableTitleBuffer) {
    uint8_t u = uint8_t(c);
    bool kana = RomRegion == 0 && u >= 0xA0 && u <= 0xDF;
    if ((u < 0x20 || u > 0x7E) && !kana) c = '_';
  }
  return PrintableTitleBuffer.c_str();
}

const char *CMemory::ChipDescription() {
  static char text[64];
  const SEmulatorSettings &S = EmulatorSettings;
  if (RomType == 0 && !S.HasSatelliteCart) return "ROM";
  static const char *const base[3] = {"ROM", "ROM+RAM", "ROM+RAM+BAT"};
  const char *chip = "";
  char dsp[16];
  if (S.HasSatelliteCart) chip = "+BS";
  else if (S.HasSuperFX) chip = "+Super FX";
  else if (S.HasSDD1) chip = "+S-DD1";
  else if (S.HasOBC1) chip = "+OBC1";
  else if (S.HasSA1) chip = "+SA-1";
  else if (S.HasSPC7110Clock) chip = "+SPC7110+RTC";
  else if (S.HasSPC7110) chip = "+SPC7110";
  else if (S.HasSRTC) chip = "+S-RTC";
  else if (S.HasC4) chip = "+C4";
  else if (S.SetaChip == 1) chip = "+ST-010";
  else if (S.SetaChip == 2) chip = "+ST-011";
  else if (S.SetaChip == 3) chip = "+ST-018";
  else if (S.DspVersion) {
    snprintf(dsp, sizeof dsp, "+DSP-%d", S.DspVersion);
    chip = dsp;
  }
  // The low digit of the type modulo 3 picks the base: 0x15 gives 5 % 3 = 2, ROM+RAM+BAT. The
  // clock variant is tested before plain SPC7110 because type 0xF9 sets both flags.
  snprintf(text, sizeof text, "%s%s%s", base[(RomType & 0x0F) % 3], chip, S.HasMSU1 ? "+MSU-1" : "");
  return text;
}

static bool NameIs(const char *name, const char *what) { return strcmp(name, what) == 0; }
static bool NameStarts(const char *name, const char *what) { return strncmp(name, what, strlen(what)) == 0; }

// Runs after the battery mask and IsPAL are settled, since it overrides the one and reads the
// other. A SramFillByte chosen here takes effect when StartLoadedImage fills the battery RAM
// afterwards.
void CMemory::ApplyGameFixes() {
  STimingState &T = TimingState;
  if (NameIs(RomName, "CIRCUIT USA")) {
    T.APUSpeedup = 3;
    QvlSetAPUSpeedupHack(3);
  } else {
    QvlSetAPUSpeedupHack(T.APUSpeedup);
  }
  if (NameIs(RomName, "BATTLE GRANDPRIX") || NameIs(RomName, "KORYU NO MIMI ENG")) {
    T.DMACPUSync = 20;
    printf("DMA sync: %d\n", 20);
  } else if (T.DMACPUSync != 18) {
    printf("DMA sync: %d\n", T.DMACPUSync);
  }
  if (NameIs(RomName, "HITOMI3")) {
    // The mask has already been derived from the old code, so both change together: code 1 means
    // 0x800 bytes, mask 0x7FF.
    SRAMSizeCode = 1;
    SRAMMask = 0x7FF;
  }
  if (NameIs(RomName, "SUPER DRIFT OUT") || NameIs(RomName, "SATAN IS OUR FATHER!") ||
      NameIs(RomName, "S.F.S.95 della SerieA") || NameIs(RomName, "goemon 4") || strncmp(RomId, "AACJ", 4) == 0)
    SramFillByte = 0;
  // Contains bytes above 0x7E, which PrintableCopy would turn into '_', so the match works only
  // while RomName is raw.
  static const char sfxTitle[] = "SFX \xC5\xB2\xC4\xB6\xDE\xDD\xC0\xDE\xD1\xD3\xC9\xB6\xDE\xC0\xD8 1";
  if (NameIs(RomName, sfxTitle)) SramFillByte = 0x6B;
  if (NameStarts(RomName, "UNIRACERS")) {
    UniracersHack = 1;
    printf("Applied Uniracers hack.\n");
  }
  if (NameIs(RomName, "Sugoro Quest++")) T.RenderPos = 128;
  else if (NameIs(RomName, "FIREPOWER 2000") || NameIs(RomName, "SUPER SWIV")) T.RenderPos = 32;
  else if (NameIs(RomName, "DERBY STALLION 98") || NameIs(RomName, "AIR STRIKE PATROL") ||
           NameIs(RomName, "DESERT FIGHTER") || NameIs(RomName, "FULL THROTTLE RACING"))
    T.RenderPos = 128;
  else if (NameIs(RomName, "NHL '94") || NameIs(RomName, "NHL PROHOCKEY'94")) T.RenderPos = 32;
  else if (NameIs(RomName, "ADVENTURES OF FRANKEN") && EmulatorSettings.IsPAL) T.RenderPos = 32;
}

// Prefix match, because at layout time the name still carries its padding and the map mode byte.
static bool RawNameIs(const char *name, const char *what) { return strncmp(name, what, strlen(what)) == 0; }

void CMemory::InitRomAfterLoad() {
  SEmulatorSettings &S = EmulatorSettings;
  // Chip flags of the previous image are cleared first; the switch below only sets flags, and a
  // type without a case would otherwise inherit them.
  S.HasSuperFX = false;
  S.DspVersion = 0;
  S.HasSA1 = S.HasC4 = S.HasSDD1 = S.HasSPC7110 = S.HasSPC7110Clock = S.HasOBC1 = false;
  S.SetaChip = 0;
  S.HasSRTC = false;
  S.HasMSU1 = false;
  // The Super FX mirrors its ROM banks by the real size, in 64 KB banks.
  SuperFXInfo.nRomBanks = (RomSize + 0xFFFF) / 0x10000;
  CompanyId = -1;
  memset(RomId, 0, sizeof RomId);
  // The header is where the flags put it before the satellite check.
  const uint8_t *h = ROM + HeaderOffset();
  BSXInit();

  ParseHeader(h);

  // Coprocessor by cartridge type and map mode.
  S.DspVersion = uint8_t(DSPSelectChip(RomMapMode, RomType, h[0x2A], HiROM, RomSize));
  // Without a DSP the previous kind stays, which the layouts do not read unless DspVersion is set.
  if (S.DspVersion) {
    DspMapKind = int32_t(DSPChipLayout.mapType);
    DspBoundary = DSPChipLayout.boundary;
  }

  // The key has the type in its high byte and the map mode in its low byte: type 0x13 with mode
  // 0x20 is 0x1320.
  switch (RomType << 8 | RomMapMode) {
    case 0x1320: case 0x1330: case 0x1420: case 0x1430:
    case 0x1520: case 0x1530: case 0x1A20: case 0x1A30:
      S.HasSuperFX = true;
      SuperFXClearState();
      // The size code comes from header byte 0x0D when the maker byte is 0x33, otherwise code 5
      // gives 32 KB.
      SRAMSizeCode = ROM[0x7FDA] == 0x33 ? ROM[0x7FBD] : 5;
      break;
    case 0x2530: S.HasOBC1 = true; break;
    // The SA-1 brings its own layout, a LoROM one: a HiROM image (forced, or
    // an interleaved one converted) gets no SA-1 that would remap its banks.
    case 0x3323: case 0x3423: case 0x3523: S.HasSA1 = !HiROM; break;
    case 0x4332: case 0x4532: S.HasSDD1 = true; break;
    case 0x5535: S.HasSRTC = true; SRTCInit(); break;
    case 0xF320: S.HasC4 = true; break;
    case 0xF53A: S.HasSPC7110 = true; SPC7110Init(); break;
    case 0xF93A: S.HasSPC7110Clock = true; S.HasSPC7110 = true; SPC7110Init(); break;
    case 0xF630:
      S.SetaChip = ROM[0x7FD7] == 9 ? 2 : 1;
      SetaInit(S.SetaChip);
      SRAMSizeCode = 2;
      SramFillByte = 0;
      break;
    case 0xF530:
      S.SetaChip = 3;
      SetaInit(S.SetaChip);
      SRAMSizeCode = 2;
      SramFillByte = 0;
      break;
    default: break;
  }

  // The user may turn the MSU-1 off (-nomsu1). Also read on the audio thread.
  __atomic_store_n(&S.HasMSU1, S.MSU1 && MSU1DataPresent(), __ATOMIC_RELAXED);
  // Blocks that no layout fills keep this entry. A satellite cartridge skips the layouts below.
  for (int i = 0; i < NUM_BLOCKS; i++) ReadMap[i] = WriteMap[i] = BlockWriteProtected;
  memset(BlockIsRAM, 0, sizeof BlockIsRAM);
  memset(BlockIsROM, 0, sizeof BlockIsROM);
  CalculatedChecksum = 0;

  // Layout.
  if (!S.HasSatelliteCart) {
    const int kind = MultiCartInfo.Kind;
    if (HiROM) {
      if (S.HasSPC7110) Map_SPC7110HiROMMap();
      else if (LargeImageKind) Map_ExtendedHiROMMap();
      else if (kind == MULTICART_SATELLITE) Map_BSCartHiROMMap();
      else Map_HiROMMap();
    } else {
      bool tcool = RawNameIs(RomName, "SOUND NOVEL-TCOOL") || RawNameIs(RomName, "DERBY STALLION 96");
      // Chips with a board of their own go before image size and titles. SetaChip 3 falls through
      // to Map_LoROMMap, which lays its window.
      if (S.SetaChip == 1 || S.SetaChip == 2) Map_SetaDSPLoROMMap();
      else if (S.HasSuperFX) Map_SuperFXLoROMMap();
      else if (S.HasSA1) {
        if (kind == MULTICART_SATELLITE_SA1) Map_BSSA1LoROMMap();
        else Map_SA1LoROMMap();
      } else if (S.HasSDD1) Map_SDD1LoROMMap();
      else if (LargeImageKind) Map_JumboLoROMMap();
      else if (RawNameIs(RomName, "WANDERERS FROM YS")) Map_NoMAD1LoROMMap();
      else if (kind == MULTICART_SATELLITE) Map_BSCartLoROMMap(tcool);
      else if (tcool) Map_ROM24MBSLoROMMap();
      else if (RawNameIs(RomName, "THOROUGHBRED BREEDER3") || RawNameIs(RomName, "RPG-TCOOL 2"))
        Map_SRAM512KLoROMMap();
      else if (RawNameIs(RomName, "ADD-ON BASE CASSETE")) {
        if (kind == MULTICART_SUFAMI_TURBO) {
          // Must be set before the battery mask is derived from it further down.
          SRAMSizeCode = uint8_t(MultiCartInfo.SramSizeCodeA);
          Map_SufamiTurboLoROMMap();
        } else {
          SRAMSizeCode = 5;
          Map_SufamiTurboPseudoLoROMMap();
        }
      } else Map_LoROMMap();
    }
  }

  ComputeChecksum();

  // CRC-32; a satellite cartridge's two variable bytes read 0x42 0x00.
  if (RomSize == 0) {
    RomCRC32 = 0;
  } else if (S.HasSatelliteCart && !S.IsBSXBios) {
    // Both bytes are put back after the CRC, so copies that differ only there share one CRC-32
    // while the image stays as loaded.
    uint32_t p = (HiROM ? 0xFFB0u : 0x7FB0u) + 0x26;
    uint8_t keep0 = ROM[p], keep1 = ROM[p + 1];
    ROM[p] = 0x42;
    ROM[p + 1] = 0x00;
    RomCRC32 = QvlCrc32(ROM, RomSize);
    ROM[p] = keep0;
    ROM[p + 1] = keep1;
  } else {
    RomCRC32 = QvlCrc32(ROM, RomSize);
  }

  // Video standard.
  bool pal = !S.ForceNTSC &&
             (S.ForcePAL || (!S.HasSatelliteCart && ((RomRegion >= 2 && RomRegion <= 12) || RomRegion == 18)));
  // ForceNTSC wins over ForcePAL, and a satellite cartridge is NTSC unless PAL is forced.
  S.IsPAL = pal;
  FramesPerSecond = pal ? 50 : 60;
  S.FrameTime = pal ? S.FrameTimePAL : S.FrameTimeNTSC;

  // Name rule.
  RomName[22] = 0;
  size_t len = strlen(RomName);
  // Character 21 is the map mode byte. Behind a padded title it is dropped, so that the trimming
  // below can reach the padding.
  if (len > 21 && RomName[20] == ' ') RomName[21] = 0;
  len = strlen(RomName);
  while (len > 0 && RomName[len - 1] == ' ') RomName[--len] = 0;

  // The battery mask never reaches past the battery store.
  SRAMMask = SRAMSizeCode ? BatteryBytes(SRAMSizeCode) - 1 : 0;
  // Code 5 gives mask 0x7FFF. A size of 0 for a non-zero code stands for too large, and the mask
  // then covers the whole store.
  if (SRAMMask >= SramStorageSize || (SRAMSizeCode && BatteryBytes(SRAMSizeCode) == 0)) SRAMMask = SramStorageSize - 1;

  // Text colour.
  uint32_t declaredShift = uint32_t(RomSizeCode - 7) & 63;
  // Code 10 gives 0x20000 << 3, 1 MB. Codes below 7 wrap to a large shift and give 0, so a
  // non-empty image then counts as larger than declared.
  uint32_t declared = declaredShift >= 15 ? 0 : (0x20000u << declaredShift);
  // The last assignment wins: Sufami Turbo over patched over this one.
  if (!ChecksumIsGood() || RomSize > declared) S.FontColour = 0xFFE0;
  if (S.PatchKind) S.FontColour = 0xD6BF;
  if (MultiCartInfo.Kind == MULTICART_SUFAMI_TURBO) S.FontColour = 0x043F;

  // Timing.
  QvlInitTimingConstants(pal);
  PpuInternalState.TotalFrames = 0;
  S.BlockInvalidVRAMAccess = S.BlockInvalidVRAMAccessSetting;

  if (!S.DisableGameSpecificHacks) ApplyGameFixes();
  // The game fixes may shrink the battery; keep the mask inside the store.
  if (SRAMMask >= SramStorageSize) SRAMMask = SramStorageSize - 1;

  // Printable names and the information line.
  std::string title = PrintableTitle(RomName);
  // The source is PrintableCopy's own buffer, so RomName is not read while it is written. The
  // title was taken first because this step loses the kana bytes.
  snprintf(RomName, sizeof RomName, "%s", PrintableCopy(RomName));
  snprintf(RomId, sizeof RomId, "%s", PrintableCopy(RomId));

  const char *check;
  if (ChecksumIsGood()) check = "checksum ok";
  else if (S.PatchKind == 3) check = "UPS Patched";
  else if (S.PatchKind == 2) check = "BPS Patched";
  else if (S.PatchKind == 1) check = "IPS Patched";
  else if (MultiCartInfo.Kind == MULTICART_SUFAMI_TURBO) check = "no checksum";
  else check = "bad checksum";
  const char *layout = (HiROM && LargeImageKind) ? "ExHiROM" : HiROM ? "HiROM" : "LoROM";
  char sizeText[32], sramText[32];
  int sizeExp = int(RomSizeCode) - 7;
  if (MultiCartInfo.Kind == MULTICART_SUFAMI_TURBO) snprintf(sizeText, sizeof sizeText, "N/A");
  else if (sizeExp < 0 || sizeExp > 23) snprintf(sizeText, sizeof sizeText, "Corrupt");
  else snprintf(sizeText, sizeof sizeText, "%d Mbit", 1 << sizeExp);
  // Mask 0x7FFF prints 256 Kbit; without a battery, mask 0 gives 1 / 128 = 0.
  if (SRAMSizeCode > 16) snprintf(sramText, sizeof sramText, "Corrupt");
  else snprintf(sramText, sizeof sramText, "%d Kbit", int((uint64_t(SRAMMask) + 1) / 128));
  snprintf(MessageBuffer, sizeof MessageBuffer, "\"%s\" [%s] %s, %s, %s, %s, SRAM:%s, ID:%s, CRC32:%08X",
           title.c_str(), check, layout, sizeText, ChipDescription(), pal ? "PAL" : "NTSC", sramText, RomId,
           unsigned(RomCRC32));
  QvlShowMessage(MSG_INFO, 1, MessageBuffer);

  // The force options last for one load. ForceNotInterleaved, which detection sets for its retry
  // after a rejected conversion, ends here too.
  S.ForceLoROM = S.ForceHiROM = S.ForceHeader = S.ForceNoHeader = false;
  S.ForceInterleaved = S.ForceInterleaved2 = S.ForceInterleaveGD24 = S.ForceNotInterleaved = false;
  S.ForcePAL = S.ForceNTSC = false;
  S.TakeScreenshot = false;

  QvlMovieStop(1);
  QvlVerifyControllers();
}
