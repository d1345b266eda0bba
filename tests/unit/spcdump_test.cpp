// .spc dumps: the public layout, register bytes without side effects, the file
// writer and the numbered names made at key-on.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"

namespace {

using cartfix::ReadFile;

// True for a directory as well as a file. Any stat failure counts as absent.
bool Exists(const std::string &name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

struct SpcDumpTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qvl-spc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    QvlResetSound();
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    FrontendBaseDirectory[0] = 0;
  }
  std::vector<uint8_t> Image() {
    // The 0xCC fill makes a byte the builder leaves unwritten show up where a test expects zero.
    std::vector<uint8_t> img(SPC_FILE_SIZE, 0xCC);
    QvlBuildSpcImage(img.data());
    return img;
  }
};

TEST_F(SpcDumpTest, LayoutAfterPowerOn) {
  std::vector<uint8_t> img = Image();
  EXPECT_EQ(std::string(img.begin(), img.begin() + 33), "SNES-SPC700 Sound File Data v0.30");
  EXPECT_EQ(img[0x21], 26);
  EXPECT_EQ(img[0x22], 26);
  EXPECT_EQ(img[0x23], 27);
  EXPECT_EQ(img[0x24], 30);
  EXPECT_EQ(img[0x25], 0xC0);  // PC $FFC0, little-endian
  EXPECT_EQ(img[0x26], 0xFF);
  EXPECT_EQ(img[0x27], 0);     // A, X, Y
  EXPECT_EQ(img[0x28], 0);
  EXPECT_EQ(img[0x29], 0);
  EXPECT_EQ(img[0x2A], 0x02);  // PSW: Z only
  EXPECT_EQ(img[0x2B], 0xEF);  // SP
  for (int i = 0x2C; i < 0x100; i++) EXPECT_EQ(img[i], 0) << i;
  // RAM: zeros except $F3, which shows DSP register $00 (its power-on byte).
  for (int a = 0; a < 0x10000; a++) {
    if (a == 0xF3) continue;
    // ASSERT stops at the first wrong byte, where EXPECT could print tens of thousands of
    // failures.
    ASSERT_EQ(img[0x100 + a], 0) << a;
  }
  EXPECT_EQ(img[0x100 + 0xF3], 0x45);
  EXPECT_EQ(0, memcmp(&img[0x10100], SoundDsp.Visible, 128));
  EXPECT_EQ(img[0x10100 + 0x7F], 0xFF);
  // The 64 bytes between the DSP registers and the boot program must be written as zeros.
  for (int i = 0x10180; i < 0x101C0; i++) EXPECT_EQ(img[i], 0) << i;
  EXPECT_EQ(0, memcmp(&img[0x101C0], SoundBootRom, 64));
}

TEST_F(SpcDumpTest, RegisterBytesAreWhatAReadWouldReturnWithoutClearingTimers) {
  // State is set straight in the fields, with a different value in nearly every place, so a byte
  // stored at the wrong offset cannot pass by chance.
  SoundCpu.PC = 0x1234;
  SoundCpu.A = 0x11;
  SoundCpu.X = 0x22;
  SoundCpu.Y = 0x33;
  SoundCpu.SP = 0x44;
  SoundCpu.FlagN = 1;
  SoundCpu.FlagC = 1;
  SoundCpu.FlagZ = 0;
  SoundCpu.DspAddress = 0x85;  // the upper mirror: shows register $05
  SoundDsp.Visible[0x05] = 0x9C;
  for (int i = 0; i < 4; i++) SoundCoupling.InputPorts[i] = uint8_t(0xA0 + i);
  SoundCpu.Ram[0xF4] = 0x77;  // an output port: not in the file
  SoundCpu.RegF8 = 0x5A;
  SoundCpu.RegF9 = 0xA5;
  SoundCpu.Ram[0xF1] = 0x87;  // control and timer targets keep their RAM copies
  SoundCpu.Ram[0xFA] = 0x10;
  SoundCpu.Timers[0].Output = 3;
  SoundCpu.Timers[1].Output = 7;
  SoundCpu.Timers[2].Output = 15;
  // The sound program put its own code where the boot program is mapped.
  SoundCpu.Ram[0xFFC0] = 0xEA;

  std::vector<uint8_t> img = Image();
  EXPECT_EQ(img[0x25], 0x34);
  EXPECT_EQ(img[0x26], 0x12);
  EXPECT_EQ(img[0x27], 0x11);
  EXPECT_EQ(img[0x28], 0x22);
  EXPECT_EQ(img[0x29], 0x33);
  // N is bit 7 and C is bit 0, with Z cleared: 0x80 + 0x01.
  EXPECT_EQ(img[0x2A], 0x81);
  EXPECT_EQ(img[0x2B], 0x44);
  const uint8_t *r = &img[0x100];
  EXPECT_EQ(r[0xF1], 0x87);
  EXPECT_EQ(r[0xF2], 0x85);
  EXPECT_EQ(r[0xF3], 0x9C);
  // The ports show what the main CPU sent, 0xA0 to 0xA3, and not the 0x77 that lies in RAM at $F4.
  for (int i = 0; i < 4; i++) EXPECT_EQ(r[0xF4 + i], 0xA0 + i);
  EXPECT_EQ(r[0xF8], 0x5A);
  EXPECT_EQ(r[0xF9], 0xA5);
  EXPECT_EQ(r[0xFA], 0x10);
  EXPECT_EQ(r[0xFD], 3);
  EXPECT_EQ(r[0xFE], 7);
  EXPECT_EQ(r[0xFF], 15);
  // 0x100 + 0xFFC0: the RAM under the boot program is saved here, while the boot program has its
  // own place at 0x101C0.
  EXPECT_EQ(img[0x100C0], 0xEA);
  EXPECT_EQ(0, memcmp(&img[0x101C0], SoundBootRom, 64));
  // Dumping does not disturb the game: its timer counts are still there.
  EXPECT_EQ(SoundCpu.Timers[0].Output, 3);
  EXPECT_EQ(SoundCpu.Timers[1].Output, 7);
  EXPECT_EQ(SoundCpu.Timers[2].Output, 15);
}

TEST_F(SpcDumpTest, WriterMakesTheWholeFileAndLeavesMuteAlone) {
  std::string name = dir + "/a.spc";
  // The second pass writes over the file from the first, so replacing an existing dump is covered
  // too.
  for (uint8_t mute : {0, 1}) {
    EmulatorSettings.SoundMute = mute;
    ASSERT_TRUE(QvlWriteSpcFile(name.c_str()));
    EXPECT_EQ(EmulatorSettings.SoundMute, mute);
  }
  std::vector<uint8_t> data = ReadFile(name);
  EXPECT_EQ(data.size(), size_t(SPC_FILE_SIZE));
  // No sound code runs between the write and this call, so a freshly built image must match the
  // file byte for byte.
  EXPECT_EQ(data, Image());
  EXPECT_FALSE(Exists(name + ".tmp"));
  EmulatorSettings.SoundMute = 0;

  // a.spc is a regular file, so no directory can be made at that path and the write has to fail.
  EXPECT_FALSE(QvlWriteSpcFile((name + "/b.spc").c_str()));  // under a file
  EXPECT_FALSE(Exists(name + ".tmp"));
  EXPECT_TRUE(QvlWriteSpcFile((dir + "/missing/b.spc").c_str()));  // the directory is made
  EXPECT_TRUE(Exists(dir + "/missing/b.spc"));
}

struct KeyOnDumpTest : SpcDumpTest {
  void SetUp() override {
    // The base SetUp must run first, because it creates dir and resets the sound state that the
    // lines below fill in.
    SpcDumpTest::SetUp();
    snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.c_str());
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "/games/Hero.sfc");
    // A looping voice 0 from a directory at $0200, keyed on by register writes.
    uint8_t *ram = SoundCpu.Ram;
    // Entry 0 holds the start and loop addresses, both $1000 with the low byte first. The block
    // header 0xC3 at $1000 has the end and loop bits set, so the voice repeats that block.
    ram[0x200] = 0x00;
    ram[0x201] = 0x10;
    ram[0x202] = 0x00;
    ram[0x203] = 0x10;
    ram[0x1000] = 0xC3;
    SoundDsp.WriteRegister(0x5D, 0x02);
    // Takes the DSP out of reset and mute but keeps echo writes off, so the echo cannot overwrite
    // the RAM set up here.
    SoundDsp.WriteRegister(0x6C, 0x20);
    SoundDsp.WriteRegister(0x07, 0x7F);
  }
  void TearDown() override {
    Memory.RomFileName[0] = 0;
    SpcDumpTest::TearDown();
  }
  // Runs the DSP long enough to notice the key-on, then clears the register so that a later call
  // can key on again.
  void KeyOn() {
    SoundDsp.WriteRegister(0x4C, 0x01);
    SoundDsp.Run(32 * 8);
    SoundDsp.WriteRegister(0x4C, 0x00);
  }
  // The expected name keeps only the ROM's base name, without /games or .sfc, and lies in the
  // frontend's base directory.
  std::string Numbered(int n) {
    char b[32];
    snprintf(b, sizeof b, "/Hero.%03d.spc", n);
    return dir + b;
  }
};

TEST_F(KeyOnDumpTest, OneRequestGivesOneDumpAtTheNextKeyOn) {
  SoundDsp.Run(32 * 8);
  QvlRequestSpcDump();
  QvlRequestSpcDump();
  SoundDsp.Run(32 * 8);  // nothing keyed on yet
  EXPECT_FALSE(Exists(Numbered(0)));
  KeyOn();
  EXPECT_TRUE(Exists(Numbered(0)));
  // The two requests above merge into one, so the single key-on leaves one file.
  EXPECT_FALSE(Exists(Numbered(1)));
  KeyOn();  // no request: no dump
  EXPECT_FALSE(Exists(Numbered(1)));
  QvlRequestSpcDump();
  KeyOn();
  // Number 000 is taken by now, so the new dump gets the next free one.
  EXPECT_TRUE(Exists(Numbered(1)));
  EXPECT_EQ(ReadFile(Numbered(1)).size(), size_t(SPC_FILE_SIZE));
}

TEST_F(KeyOnDumpTest, AllNamesTakenWritesNothingAndOverwritesNothing) {
  for (int i = 0; i < 1000; i++) {
    FILE *f = fopen(Numbered(i).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep", f);
    fclose(f);
  }
  // Capture has to start before the key-on, since that is when the dump is tried and the message
  // printed.
  testing::internal::CaptureStderr();
  QvlRequestSpcDump();
  KeyOn();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("spc"), std::string::npos);
  EXPECT_EQ(ReadFile(Numbered(999)), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  // The request is dropped even though nothing was written, so later key-ons do not try again.
  EXPECT_EQ(SoundDsp.DumpRequested, 0);
}

}  // namespace
