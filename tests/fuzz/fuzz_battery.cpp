// Battery (".srm") and clock (".rtc") files and the clock ports that read
// and set them (S-RTC at $2800/$2801, the SPC7110 clock at $4840-$4842):
// a battery file of any length loads into the battery area and saves back
// byte for byte; any clock file and any port sequence keeps the clock's
// state within its bounds.
// Input: kind (0 LoROM, 1 HiROM, 2 S-RTC, 3 SPC7110 with clock), battery
// size code, two bytes of battery file length, the battery file, a byte of
// clock file length (up to 32), the clock file, then port operations of two
// bytes each (operation, value).
#include <cstring>

#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "fuzz_files.h"
#include "settings.h"

namespace {

// A 64 KB image with a header of the kind asked for, set up as a load would.
void LoadImage(int kind, uint8_t sizeCode) {
  SEmulatorSettings &S = EmulatorSettings;
  const uint32_t size = 0x10000;
  memset(Memory.ROM, 0, size);
  const bool hi = kind == 1 || kind == 3;
  uint8_t *h = Memory.ROM + (hi ? 0xFFC0 : 0x7FC0);
  memcpy(h, "FUZZ BATTERY         ", 21);
  static const uint8_t map[4] = {0x20, 0x21, 0x35, 0x3A};
  static const uint8_t type[4] = {0x02, 0x02, 0x55, 0xF9};
  h[0x15] = map[kind];
  h[0x16] = type[kind];
  h[0x17] = 0x09;
  h[0x18] = sizeCode;
  h[0x1C] = 0xFF;
  h[0x1D] = 0xFF;
  S.ForceLoROM = !hi;
  S.ForceHiROM = hi;
  S.ForceNoHeader = true;
  S.ForceNotInterleaved = true;
  S.ForceInterleaved = S.ForceInterleaved2 = S.ForceInterleaveGD24 = false;
  memset(&MultiCartInfo, 0, sizeof MultiCartInfo);
  Memory.CopierHeaderCount = 0;
  snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", fuzz::ScratchPath("game.sfc").c_str());
  Memory.DetectRomLayout(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  if (!fuzz::MemoryReady() || size < 4) return 0;
  const int kind = data[0] & 3;
  LoadImage(kind, data[1] & 0x0F);
  size_t at = 2;
  size_t srmLength = size_t(data[2]) << 8 | data[3];
  at = 4;
  if (srmLength > size - at) srmLength = size - at;
  const std::string srm = fuzz::ScratchPath("game.srm");
  const std::string rtc = fuzz::ScratchPath("game.rtc");
  fuzz::WriteBytes(srm, data + at, srmLength);
  const uint8_t *battery = data + at;
  at += srmLength;
  size_t rtcLength = at < size ? data[at++] % 33 : 0;
  if (rtcLength > size - at) rtcLength = size - at;
  fuzz::WriteBytes(rtc, data + at, rtcLength);
  at += rtcLength;

  FUZZ_CHECK(Memory.LoadSRAMFile(srm.c_str()) || Memory.BatterySize() == 0);
  const uint32_t kept = Memory.BatterySize();
  FUZZ_CHECK(kept <= Memory.SramStorageSize);
  const size_t same = srmLength < kept ? srmLength : kept;
  FUZZ_CHECK(memcmp(Memory.SRAM, battery, same) == 0);

  const SEmulatorSettings &S = EmulatorSettings;
  for (; at + 1 < size; at += 2) {
    const uint8_t op = data[at], value = data[at + 1];
    if (S.HasSRTC) {
      if (op & 1) SRTCWritePort(value, 0x2801);
      else SRTCReadPort();
      FUZZ_CHECK(SRTCState.rtc_mode >= SRTC_READY && SRTCState.rtc_mode <= SRTC_WRITE);
      FUZZ_CHECK(SRTCState.rtc_index >= -1 && SRTCState.rtc_index <= 13);
    } else if (S.HasSPC7110) {
      const uint16_t address = uint16_t(0x4840 + (op >> 1) % 3);
      if (op & 1) SPC7110WriteRegister(value, address);
      else SPC7110ReadRegister(address);
    }
  }

  if (kept && !(S.HasSuperFX || S.HasSA1)) {
    FUZZ_CHECK(Memory.SaveSRAMFile(srm.c_str()));
    const std::vector<uint8_t> back = fuzz::ReadBytes(srm);
    FUZZ_CHECK(back.size() == kept);
    FUZZ_CHECK(memcmp(back.data(), Memory.SRAM, kept) == 0);
  }
  return 0;
}
