// Header scoring and the choice of layout, header skipping and interleave
// conversion for a freshly read image.
#include <cstdio>
#include <cstring>
#include "cart/cartridge.h"
#include "frontend.h"
#include "settings.h"

uint8_t SramFillByte = 0x60;
uint8_t UniracersHack = 0;

static bool OutsidePrintable(const uint8_t *p, int n) {
  for (int i = 0; i < n; i++)
    if (p[i] < 0x20 || p[i] > 0x7E) return true;
  return false;
}

// What both layouts score alike: the checksum pair, the fixed-value byte, the
// map mode's low bits, the reset vector and the printable name fields.
static int ScoreSharedHeaderFields(const uint8_t *h) {
  int score = 0;
  uint32_t checksum = qvl::LoadLE16(h + 0x2E), complement = qvl::LoadLE16(h + 0x2C);
  if (checksum + complement == 0xFFFF) {
    score += 2;
    if (checksum != 0) score += 1;
  }
  if (h[0x2A] == 0x33) score += 2;
  if ((h[0x25] & 0x0F) < 4) score += 2;
  uint16_t reset = qvl::LoadLE16(h + 0x4C);
  if (reset < 0x8000) score -= 6;
  if (reset > 0xFFB0) score -= 2;
  if (OutsidePrintable(h, 6)) score -= 1;
  if (OutsidePrintable(h + 0x10, 22)) score -= 1;
  return score;
}

// Header reads stay inside the ROM area: the largest position is
// 0x400000 + 0xFFB0 + 512 + 0x50, far below its end.
int CMemory::ScoreHiROM(bool skipHeader, int32_t offset) {
  const uint8_t *h = ROM + 0xFFB0 + offset + (skipHeader ? 0x200 : 0);
  int score = 0;
  if (h[0x27] == 0x0D && RomSize > 0x400000) score += 3;
  if (h[0x25] & 1) score += 2;
  if (h[0x25] == 0x23) score -= 2;
  if (h[0x24] == 0x20) score += 2;
  if (RomSize > 0x300000) score += 4;
  if (h[0x27] >= 13) score -= 1;
  score += ScoreSharedHeaderFields(h);
  return score;
}

int CMemory::ScoreLoROM(bool skipHeader, int32_t offset) {
  const uint8_t *h = ROM + 0x7FB0 + offset + (skipHeader ? 0x200 : 0);
  int score = 0;
  if (!(h[0x25] & 1)) score += 3;
  if (h[0x25] == 0x23) score += 2;
  if (RomSize <= 0x1000000) score += 2;
  if (uint8_t((h[0x27] - 7) & 0x3F) >= 6 && uint8_t((h[0x27] - 7) & 0x3F) <= 30) score -= 1;
  score += ScoreSharedHeaderFields(h);
  return score;
}

static bool IsType20(uint8_t m) { return (m & 0xE0) == 0x20; }

bool CMemory::DetectRomLayout(uint32_t size) {
  SEmulatorSettings &S = EmulatorSettings;
  RomSize = 0;
  LargeImageKind = 0;
  S.FontColour = 0xFFFF;
  // Everything past MAX_ROM_SIZE is dropped, so the rounded size and every
  // transform stay inside the ROM area.
  if (size > MAX_ROM_SIZE) size = MAX_ROM_SIZE;

  // A copier header that the size rule missed.
  if (size >= 512) {
    int hi0 = ScoreHiROM(false, 0), lo0 = ScoreLoROM(false, 0);
    int hiH = ScoreHiROM(true, 0), loH = ScoreLoROM(true, 0);
    int h = hiH > loH ? hiH : loH;
    h += ((size - 512) % 0x10000) == 0 ? 2 : -2;
    int zeros = 0;
    for (int i = 0; i < 512; i++)
      if (ROM[i] == 0) zeros++;
    h += zeros >= 480 ? 2 : -2;
    if (CopierHeaderCount == 0 && !S.ForceNoHeader && h > (hi0 > lo0 ? hi0 : lo0)) {
      memmove(ROM, ROM + 512, size - 512);
      size -= 512;
      QvlShowMessage(MSG_INFO, 22, "Try 'force no-header' option if the game doesn't work");
    }
  }

  RomSize = (size + 0x1FFF) & ~0x1FFFu;
  int32_t base = 0;
  int hi = 0, lo = 0;

  bool small = true;
  if (RomSize > 0x400000) {
    uint16_t v = uint16_t(ROM[0x7FD6] << 8 | ROM[0x7FD5]);
    uint16_t w = uint16_t(ROM[0xFFD6] << 8 | ROM[0xFFD5]);
    static const uint16_t chipV[] = {0x1320, 0x1420, 0x1520, 0x1A20, 0x3323, 0x3423, 0x3523, 0x4332, 0x4532};
    bool chip = w == 0xF53A || w == 0xF93A;
    for (uint16_t c : chipV)
      if (v == c) chip = true;
    if (!chip) {
      small = false;
      LargeImageKind = 1;
      int hi0 = ScoreHiROM(false, 0), lo0 = ScoreLoROM(false, 0);
      int hi4 = ScoreHiROM(false, 0x400000), lo4 = ScoreLoROM(false, 0x400000);
      if ((hi0 > lo0 ? hi0 : lo0) > (hi4 > lo4 ? hi4 : lo4)) {
        LargeImageKind = 3;
        hi = hi0;
        lo = lo0;
      } else {
        LargeImageKind = 2;
        hi = hi4;
        lo = lo4;
        base = 0x400000;
      }
    }
  }
  if (small) {
    if (qvl::LoadLE16(ROM + 0x7FFC) < 0x8000 && qvl::LoadLE16(ROM + 0xFFFC) < 0x8000 &&
        !S.ForceInterleaved && !S.ForceNotInterleaved)
      QvlDeinterleave(size, ROM);
    hi = ScoreHiROM(false, 0);
    lo = ScoreLoROM(false, 0);
  }

  bool convert = S.ForceInterleaved || S.ForceInterleaved2 || S.ForceInterleaveGD24;
  bool largeInterleave = false;
  bool titleException = false;
  bool convertNow = false;
  // The 4 MB transform and the rotation need more than 4 MB of image.
  const bool large = RomSize > 0x400000;
  // A LoROM choice, forced or scored: a header that claims a HiROM map mode
  // marks an interleaved image.
  auto chooseLoROM = [&]() {
    LoROM = 1;
    HiROM = 0;
    uint8_t m = ROM[base + 0x7FD5];
    if (IsType20(m) && (m & 0x0F) == 1) convert = true;
    if (IsType20(m) && (m & 0x0F) == 5) {
      convert = true;
      largeInterleave = large;
    }
  };
  if (S.ForceLoROM) {
    chooseLoROM();
  } else if (S.ForceHiROM) {
    LoROM = 0;
    HiROM = 1;
    uint8_t m = ROM[base + 0xFFD5];
    if (IsType20(m) && ((m & 0x0F) == 0 || (m & 0x0F) == 3)) {
      if (S.ForceNotInterleaved) convert = false;
      else convertNow = true;
    }
  } else {
    if (lo >= hi) {
      chooseLoROM();
    } else {
      LoROM = 0;
      HiROM = 1;
      uint8_t m = ROM[base + 0xFFD5];
      if (IsType20(m) && ((m & 0x0F) == 0 || (m & 0x0F) == 3)) convert = true;
    }
    if (memcmp(ROM + 0x7FC0, "YUYU NO QUIZ DE GO!GO!", 22) == 0 ||
        memcmp(ROM + 0xFFC0, "BATMAN--REVENGE JOKER", 21) == 0) {
      LoROM = 1;
      HiROM = 0;
      titleException = true;
      convert = false;
      largeInterleave = false;
    }
  }

  if ((convert || convertNow) && !S.ForceNotInterleaved && !titleException) {
    QvlShowMessage(MSG_INFO, 5, "ROM image is in interleaved format - converting...");
    bool accepted;
    if (!largeInterleave) {
      if (S.ForceInterleaveGD24 && RomSize == 0x300000) {
        QvlDeinterleaveGD24(RomSize, ROM);
      } else if (S.ForceInterleaved2) {
        QvlDeinterleaveType2(RomSize, ROM);
      } else {
        uint8_t t = LoROM;
        LoROM = HiROM;
        HiROM = t;
        QvlDeinterleave(RomSize, ROM);
      }
      hi = ScoreHiROM(false, 0);
      lo = ScoreLoROM(false, 0);
      if (HiROM) accepted = hi > lo && hi >= 0 && LoROM == 0;
      else accepted = LoROM == 0 || (lo >= hi && lo >= 0);
    } else {
      QvlDeinterleave4MB(RomSize, ROM, LargeImageKind == 2);
      hi = ScoreHiROM(false, 0);
      lo = ScoreLoROM(false, 0);
      accepted = hi > lo && hi >= 0;
    }
    if (!accepted) {
      QvlShowMessage(MSG_INFO, 4, "ROM lied about its type! Trying again.");
      S.ForceNotInterleaved = true;
      S.ForceInterleaved = false;
      return false;
    }
  }

  if (LargeImageKind == 3 || (largeInterleave && !titleException)) QvlRotateSwappedImage(RomSize, ROM);

  StartLoadedImage();
  return true;
}

// The last steps of every successful load, single image or multi-cart: set
// the image up, reset the machine and take the cheats kept for this image.
void CMemory::StartLoadedImage() {
  SramFillByte = 0x60;
  UniracersHack = 0;
  InitRomAfterLoad();
  QvlReset();
  // Battery RAM as it is before any battery file is loaded, the same in
  // every program, whether it loads one or not.
  if (SRAM) memset(SRAM, SramFillByte, SramStorageSize);
  SramAsSaved.clear();
  QvlDeleteAllCheatGroups();
  QvlLoadCheatFile(QvlGetFilename(".cht", DirCheat));
}
