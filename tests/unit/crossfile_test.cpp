// Files that leave the emulator must have the same bytes on every host. The
// fixtures under tests/data/crossfiles were written by a big-endian build
// (s390x); here the files written from the same state are compared with
// them byte for byte, and the fixtures are read back.
//
// To make the fixtures again, run the test binary with
// QVL_WRITE_CROSS_FIXTURES set to a directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "cart_fixtures.h"
#include "cart/cartridge.h"
#include "mem/memmap.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::vector<uint8_t> data;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

// Compares bytes with the fixture, or writes the fixture when asked to.
void CheckAgainstFixture(const char *name, const std::vector<uint8_t> &bytes) {
  if (const char *dir = getenv("QVL_WRITE_CROSS_FIXTURES")) {
    std::string path = std::string(dir) + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return;
  }
  std::vector<uint8_t> fixture = ReadAll(std::string(QVL_TEST_DATA_DIR) + "/crossfiles/" + name);
  ASSERT_EQ(fixture.size(), bytes.size()) << name;
  for (size_t i = 0; i < bytes.size(); i++) {
    ASSERT_EQ(fixture[i], bytes[i]) << name << " differs first at byte " << i;
  }
}

std::vector<uint8_t> Fixture(const char *name) {
  return ReadAll(std::string(QVL_TEST_DATA_DIR) + "/crossfiles/" + name);
}

SRTCData KnownClock() {
  SRTCData rtc{};
  for (int i = 0; i < 13; i++) rtc.Digits[i] = uint8_t((i * 7 + 3) % 10);
  rtc.LastTime = -0x123456789ABLL;  // negative: the sign must survive 56 bits
  return rtc;
}

TEST(CrossHostFiles, ClockFile) {
  uint8_t bytes[QVL_RTC_FILE_BYTES];
  QvlPackRTCData(KnownClock(), bytes);
  CheckAgainstFixture("clock.rtc", std::vector<uint8_t>(bytes, bytes + sizeof bytes));

  std::vector<uint8_t> fixture = Fixture("clock.rtc");
  if (fixture.size() != QVL_RTC_FILE_BYTES) return;  // reported above
  SRTCData back{};
  QvlUnpackRTCData(fixture.data(), back);
  SRTCData want = KnownClock();
  EXPECT_EQ(0, memcmp(back.Digits, want.Digits, sizeof want.Digits));
  EXPECT_EQ(back.LastTime, want.LastTime);
}

// A sound unit with registers, RAM and DSP registers in a known state.
void KnownSoundState() {
  QvlResetSound();
  CSoundCpu &c = SoundCpu;
  for (uint32_t a = 0x200; a < 0x10000; a++) c.Ram[a] = uint8_t(a * 31 + (a >> 8));
  c.PC = 0x1234;
  c.A = 0x56;
  c.X = 0x78;
  c.Y = 0x9A;
  c.SP = 0xCD;
  c.SetPSW(0xA5);
  // Kept over the power-on, and saved: whatever ran before must not show.
  for (uint16_t &w : c.Work) w = 0;
  for (uint8_t r = 0; r < 0x80; r++) {
    if (r == 0x4C || r == 0x5C || r == 0x6C || r == 0x7C) continue;  // KON, KOFF, FLG, ENDX
    SoundDsp.WriteRegister(r, uint8_t(r * 3 + 1));
  }
}

TEST(CrossHostFiles, SoundDumpImage) {
  KnownSoundState();
  std::vector<uint8_t> image(SPC_FILE_SIZE);
  QvlBuildSpcImage(image.data());
  // The little-endian program counter, whatever the host.
  EXPECT_EQ(image[0x25], 0x34);
  EXPECT_EQ(image[0x26], 0x12);
  CheckAgainstFixture("state.spc", image);
}

TEST(CrossHostFiles, SoundSnapshotBlock) {
  KnownSoundState();
  std::vector<uint8_t> block(SOUND_SNAPSHOT_SIZE);
  QvlSaveAPUState(block.data());
  CheckAgainstFixture("sound.snd", block);

  // The fixture loads, and saves again to the same bytes.
  std::vector<uint8_t> fixture = Fixture("sound.snd");
  if (fixture.size() != block.size()) return;
  QvlResetSound();
  QvlLoadAPUState(fixture.data());
  std::vector<uint8_t> again(SOUND_SNAPSHOT_SIZE);
  QvlSaveAPUState(again.data());
  EXPECT_EQ(again, fixture);
  EXPECT_EQ(SoundCpu.PC, 0x1234);
}

TEST(CrossHostFiles, BatteryFile) {
  cartfix::ClearSettings();
  ASSERT_TRUE(Memory.AllocateBuffers());
  cartfix::Header h;
  h.type = 0x02;      // ROM, RAM and battery
  h.sramCode = 0x03;  // 8 KB
  std::vector<uint8_t> rom = cartfix::LoRomImage(0x40000, h);
  std::string dir = testing::TempDir();
  std::string image = dir + "qvl_cross_battery_" + std::to_string(getpid()) + ".sfc";
  cartfix::WriteFile(image, rom);
  ASSERT_TRUE(Memory.LoadRomFile(image.c_str()));
  ASSERT_EQ(Memory.SRAMMask, 0x1FFFu);
  for (uint32_t i = 0; i < 0x2000; i++) Memory.SRAM[i] = uint8_t(i ^ (i >> 8) ^ 0x5A);
  std::string srm = dir + "qvl_cross_battery_" + std::to_string(getpid()) + ".srm";
  ASSERT_TRUE(Memory.SaveSRAMFile(srm.c_str()));
  CheckAgainstFixture("battery.srm", ReadAll(srm));

  memset(Memory.SRAM, 0, 0x2000);
  std::string fixturePath = std::string(QVL_TEST_DATA_DIR) + "/crossfiles/battery.srm";
  if (!getenv("QVL_WRITE_CROSS_FIXTURES")) {
    ASSERT_TRUE(Memory.LoadSRAMFile(fixturePath.c_str()));
    for (uint32_t i = 0; i < 0x2000; i++) ASSERT_EQ(Memory.SRAM[i], uint8_t(i ^ (i >> 8) ^ 0x5A)) << i;
  }
  remove(image.c_str());
  remove(srm.c_str());
}

}  // namespace
