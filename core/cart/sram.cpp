// Battery memory (".srm") and clock (".rtc") files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include "cart/cartridge.h"
#include "frontend.h"
#include "settings.h"
#include "cart/stream.h"

// Loads and saves battery RAM and the real-time clock, for the main cartridge and for a second one
// in slot B whose RAM lies inside the same SRAM store. LoadSRAMFile fills SRAM, reads the files
// over it and keeps a copy in SramAsSaved; BatteryChanged compares against that copy, and
// SaveSRAMFile renews it once the battery writes have succeeded. BatterySize and SlotBSize set the
// ranges for all three, so loading, comparing and saving agree. The clock travels through RTCData,
// packed into a small fixed record. Files are written under a temporary name and then renamed.
SRTCData RTCData;

void QvlPackRTCData(const SRTCData &rtc, uint8_t out[QVL_RTC_FILE_BYTES]) {
  memcpy(out, rtc.Digits, 13);
  uint64_t t = uint64_t(rtc.LastTime);
  // Seven bytes, lowest first, follow the 13 digits, 20 in all; the top byte of the time is
  // dropped.
  for (int i = 0; i < 7; i++) out[13 + i] = uint8_t(t >> (8 * i));
}

void QvlUnpackRTCData(const uint8_t in[QVL_RTC_FILE_BYTES], SRTCData &rtc) {
  memcpy(rtc.Digits, in, 13);
  uint64_t t = 0;
  for (int i = 0; i < 7; i++) t |= uint64_t(in[13 + i]) << (8 * i);
  // Bit 55 is the sign of the stored time: -1 is saved as seven 0xFF bytes, and without this step
  // would come back as 2^56 - 1.
  if (t & (uint64_t(1) << 55)) t |= ~((uint64_t(1) << 56) - 1);  // sign-extend
  rtc.LastTime = int64_t(t);
}

bool QvlWriteFileAtomically(const char *filename, const uint8_t *data, uint32_t size) {
  if (!filename || !filename[0]) return false;
  // The old file keeps its contents until the rename, so a write that fails halfway costs only the
  // temporary file.
  std::string tmp = std::string(filename) + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // The call stands before && so that it runs even after a failed write; likewise fclose, which
  // must release the file in any case.
  ok = fflush(f) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), filename) == 0;
  if (!ok) {
    const int why = errno;  // for the caller's message, not the clean-up's
    remove(tmp.c_str());
    errno = why;
  }
  return ok;
}

static uint32_t SizeFromCode(uint32_t code) {
  if (code == 0) return 0;
  // The size doubles with each code: 1 gives 0x80 << 4 = 2048 bytes, 3 gives 0x80 << 6 = 8192.
  // From a shift of 25 the result no longer fits 32 bits, so it saturates and the callers cut it
  // down.
  uint32_t shift = (code + 3) & 63;
  return shift >= 25 ? 0xFFFFFFFFu : (0x80u << shift);
}

uint32_t CMemory::BatterySize() const {
  uint32_t size = SizeFromCode(SRAMSizeCode);
  if (LoROM) {
    if (size > 0x70000) size = 0x70000;
  } else if (HiROM) {
    if (size > 0x40000) size = 0x40000;
  }
  // Never more than the store holds, so callers may use the size on SRAM and on SramAsSaved
  // without another test.
  if (size > SramStorageSize) size = SramStorageSize;
  return size;
}

// The slot-B battery: its size, kept inside the battery store.
static uint32_t SlotBSize() {
  const SMultiCartInfo &M = MultiCartInfo;
  if (M.Kind == 0 || M.SramSizeCodeB == 0 || !M.SramB) return 0;
  uint32_t size = SizeFromCode(uint32_t(M.SramSizeCodeB));
  // SramB points into Memory.SRAM, so the room is what lies between it and the end of the store.
  uint32_t room = uint32_t(Memory.SRAM + Memory.SramStorageSize - M.SramB);
  if (size > room) size = room;
  return size;
}

static std::string SlotBFileName() {
  char saved[sizeof Memory.RomFileName];
  // QvlGetFilename builds its name from Memory.RomFileName, so slot B's name is put there for the
  // one call and the old one restored. Nothing else may read RomFileName in between.
  memcpy(saved, Memory.RomFileName, sizeof saved);
  QvlCopyText(Memory.RomFileName, sizeof Memory.RomFileName, MultiCartInfo.FileNameB);
  std::string name = QvlGetFilename(".srm", DirSram);
  memcpy(Memory.RomFileName, saved, sizeof saved);
  return name;
}

static int32_t ReadFile(const char *name, uint8_t *dest, uint32_t max, bool &opened) {
  CStream *f = QvlOpenFileStream(name, "rb");
  // opened tells a missing file from an empty or unreadable one, which both give 0 bytes.
  opened = f != nullptr;
  if (!f) return 0;
  int32_t n = f->Read(dest, max);
  f->Close();
  return n < 0 ? 0 : n;
}

bool CMemory::LoadSRAMFile(const char *filename) {
  memset(SRAM, SramFillByte, SramStorageSize);
  // Whatever comes of it, this is the battery RAM as the files hold it.
  struct KeepAsLoaded {
    CMemory &m;
    ~KeepAsLoaded() { m.SramAsSaved.assign(m.SRAM, m.SRAM + m.SramStorageSize); }
  } keep{*this};
  const SEmulatorSettings &S = EmulatorSettings;

  uint32_t sizeB = SlotBSize();
  if (sizeB) {
    std::string nameB = SlotBFileName();
    bool opened;
    uint32_t room = uint32_t(SRAM + SramStorageSize - MultiCartInfo.SramB);
    // Reads beyond sizeB on purpose, to notice a file with 512 extra bytes in front: for a sizeB
    // of 0x2000, a file of 0x2200 bytes is moved down by 512.
    int32_t n = ReadFile(nameB.c_str(), MultiCartInfo.SramB, room < 0x10000 ? room : 0x10000, opened);
    if (opened && uint32_t(n) == sizeB + 512) memmove(MultiCartInfo.SramB, MultiCartInfo.SramB + 512, sizeB);
  }

  uint32_t size = BatterySize();
  if (size == 0) return true;
  bool opened = false;
  if (filename) ReadFile(filename, SRAM, size, opened);
  if (!opened) {
    // The shared BS-X.srm stands in only for a satellite cartridge's program, not for the BIOS
    // itself.
    if (!S.HasSatelliteCart || S.IsBSXBios) return false;
    std::string fallback = std::string(QvlGetDirectory(DirSram)) + "/BS-X.srm";
    uint32_t max = SramStorageSize < 0x20000 ? SramStorageSize : 0x20000;
    int32_t n = ReadFile(fallback.c_str(), SRAM, max, opened);
    if (!opened) {
      QvlShowMessage(MSG_INFO, 1, "The SRAM file wasn't found, BS-X.srm wasn't found either.");
      return false;
    }
    if (uint32_t(n) == size + 512 && size + 512 <= max) memmove(SRAM, SRAM + 512, size);
    QvlShowMessage(MSG_INFO, 1, "The SRAM file wasn't found: BS-X.srm was read instead.");
    return true;
  }

  if (S.HasSRTC || S.HasSPC7110Clock) {
    uint8_t bytes[QVL_RTC_FILE_BYTES];
    bool rtcOpened;
    int32_t n = ReadFile(QvlGetFilename(".rtc", DirSram), bytes, sizeof bytes, rtcOpened);
    if (rtcOpened) {
      // A short record counts as all zero, so no unset bytes reach RTCData. A missing file leaves
      // RTCData as it was.
      if (uint32_t(n) < sizeof bytes) memset(bytes, 0, sizeof bytes);
      QvlUnpackRTCData(bytes, RTCData);
    }
  }
  return true;
}

bool CMemory::SaveSRAMFile(const char *filename) {
  const SEmulatorSettings &S = EmulatorSettings;
  // For these chip and RomType pairs nothing is written, and the call still counts as a success.
  if ((S.HasSuperFX && RomType <= 0x14) || (S.HasSA1 && (RomType == 0x33 || RomType == 0x34))) return true;

  bool okB = true;
  uint32_t sizeB = SlotBSize();
  if (sizeB) {
    std::string nameB = SlotBFileName();
    okB = QvlWriteFileAtomically(nameB.c_str(), MultiCartInfo.SramB, sizeB);
    if (!okB) printf("Couldn't write to subcart SRAM file.\n");
  }

  uint32_t size = BatterySize();
  if (size == 0 || !filename || !filename[0]) return false;
  bool ok = QvlWriteFileAtomically(filename, SRAM, size);
  if (!ok) printf("Couldn't write to SRAM file.\n");
  // What failed stays changed, to be written again.
  if (ok && okB) SramAsSaved.assign(SRAM, SRAM + SramStorageSize);

  if (!SaveClockFile()) ok = false;
  return ok;
}

bool CMemory::BatteryChanged() const {
  // Before the first load or save there is no copy to compare with, so the battery counts as
  // changed.
  if (SramAsSaved.size() != SramStorageSize) return true;
  if (memcmp(SRAM, SramAsSaved.data(), BatterySize()) != 0) return true;
  const uint32_t sizeB = SlotBSize();
  // SramAsSaved mirrors the whole store, so slot B sits at the same offset in it as in SRAM.
  const size_t atB = sizeB ? size_t(MultiCartInfo.SramB - SRAM) : 0;
  return sizeB && memcmp(MultiCartInfo.SramB, SramAsSaved.data() + atB, sizeB) != 0;
}

bool CMemory::SaveClockFile() {
  const SEmulatorSettings &S = EmulatorSettings;
  if (!S.HasSRTC && !S.HasSPC7110Clock) return true;
  uint8_t bytes[QVL_RTC_FILE_BYTES];
  QvlPackRTCData(RTCData, bytes);
  if (QvlWriteFileAtomically(QvlGetFilename(".rtc", DirSram), bytes, sizeof bytes)) return true;
  printf("Failed to save clock data.\n");
  return false;
}
