// Small image builders and file helpers shared by the cartridge tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "cart/cartridge.h"
#include "frontend.h"
#include "settings.h"

namespace cartfix {

// A scratch directory removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/qvl-cart-XXXXXX";
    const char *p = mkdtemp(tmpl);
    path_ = p ? p : "/tmp";
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &data) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// Pattern image: even bytes hold the index of their 32 KB block, odd bytes
// bits 8-15 of their offset, so moved blocks and pages can be recognised.
inline void FillPattern(uint8_t *p, uint32_t size) {
  for (uint32_t x = 0; x < size; x++) p[x] = (x & 1) ? uint8_t(x >> 8) : uint8_t(x >> 15);
}
inline uint32_t BlockIndexAt(const uint8_t *p, uint32_t x) { return p[x & ~1u]; }

struct Header {
  const char *title = "QUORVEL TEST";
  uint8_t map = 0x20;
  uint8_t type = 0x00;
  uint8_t sizeCode = 0x0A;
  uint8_t sramCode = 0x00;
  uint8_t region = 0x01;
  uint8_t oldMaker = 0x33;
  uint16_t reset = 0x8000;
  const char *maker = "01";
  const char *code = "AQVE";
};

// Writes a header at pos (0x7FB0 LoROM, 0xFFB0 HiROM) with the checksum
// and complement of the plain sum of the image (right for power-of-two sizes).
inline void PutHeader(std::vector<uint8_t> &rom, uint32_t pos, const Header &h) {
  uint8_t *p = rom.data() + pos;
  memcpy(p, h.maker, 2);
  memcpy(p + 2, h.code, 4);
  memset(p + 0x10, ' ', 21);
  memcpy(p + 0x10, h.title, strlen(h.title) < 21 ? strlen(h.title) : 21);
  p[0x25] = h.map;
  p[0x26] = h.type;
  p[0x27] = h.sizeCode;
  p[0x28] = h.sramCode;
  p[0x29] = h.region;
  p[0x2A] = h.oldMaker;
  p[0x2B] = 0;
  p[0x2C] = 0xFF;
  p[0x2D] = 0xFF;
  p[0x2E] = 0;
  p[0x2F] = 0;
  p[0x4C] = uint8_t(h.reset);
  p[0x4D] = uint8_t(h.reset >> 8);
  uint32_t sum = 0;
  for (uint8_t b : rom) sum += b;
  sum &= 0xFFFF;
  p[0x2E] = uint8_t(sum);
  p[0x2F] = uint8_t(sum >> 8);
  p[0x2C] = uint8_t(~sum);
  p[0x2D] = uint8_t(~sum >> 8);
}

inline std::vector<uint8_t> LoRomImage(uint32_t size, Header h = Header()) {
  std::vector<uint8_t> rom(size, 0);
  FillPattern(rom.data(), size);
  memset(rom.data() + 0x7FB0, 0, 0x50);
  PutHeader(rom, 0x7FB0, h);
  return rom;
}

inline std::vector<uint8_t> HiRomImage(uint32_t size, Header h = Header()) {
  if (h.map == 0x20) h.map = 0x21;
  std::vector<uint8_t> rom(size, 0);
  FillPattern(rom.data(), size);
  memset(rom.data() + 0x7FB0, 0, 0x50);  // no plausible LoROM header
  memset(rom.data() + 0xFFB0, 0, 0x50);
  PutHeader(rom, 0xFFB0, h);
  return rom;
}

inline void ClearSettings() {
  SEmulatorSettings &S = EmulatorSettings;
  S.ForceLoROM = S.ForceHiROM = S.ForceHeader = S.ForceNoHeader = false;
  S.ForceInterleaved = S.ForceInterleaved2 = S.ForceInterleaveGD24 = S.ForceNotInterleaved = false;
  S.ForcePAL = S.ForceNTSC = false;
  S.PatchKind = 0;
  S.NoPatch = true;
  S.DisableGameSpecificHacks = false;
  S.HasSatelliteCart = S.IsBSXBios = false;
  S.FrameTimePAL = 20000;
  S.FrameTimeNTSC = 16667;
}

// Memory allocated once, ROM area cleared, settings at their defaults.
class CartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    memset(Memory.ROM, 0, CMemory::MAX_ROM_SIZE + 0x200);
    memset(&MultiCartInfo, 0, sizeof MultiCartInfo);
    ClearSettings();
    Memory.LoROM = Memory.HiROM = 0;
    Memory.LargeImageKind = 0;
    Memory.CopierHeaderCount = 0;
    FrontendBaseDirectory[0] = 0;
  }
  // Loads an image file through the whole load sequence.
  bool Load(const std::string &path) { return Memory.LoadRomFile(path.c_str()); }
  // Puts an image straight into the ROM area and runs detection on it.
  bool Detect(const std::vector<uint8_t> &rom) {
    memcpy(Memory.ROM, rom.data(), rom.size());
    return Memory.DetectRomLayout(uint32_t(rom.size()));
  }
  // ROM offset that the read map gives for a bus address, or -1 for a non-host block.
  static long RomOffset(uint32_t address) {
    MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
    if (!QvlIsHostEntry(e)) return -1;
    return long(QvlEntryPointer(e, address) - Memory.ROM);
  }
  static long SramOffset(uint32_t address) {
    MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
    if (!QvlIsHostEntry(e)) return -1;
    return long(QvlEntryPointer(e, address) - Memory.SRAM);
  }
  static MapEntry ReadEntry(uint32_t address) { return Memory.ReadMap[(address >> 12) & 0xFFF]; }
  static MapEntry WriteEntry(uint32_t address) { return Memory.WriteMap[(address >> 12) & 0xFFF]; }
};

// Captures standard output around a call.
class StdoutCapture {
 public:
  StdoutCapture() { testing::internal::CaptureStdout(); }
  std::string Take() { return testing::internal::GetCapturedStdout(); }
};

}  // namespace cartfix
