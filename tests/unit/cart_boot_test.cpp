// Our demo ROM, stored in each of the forms the reader understands, must
// boot and reach its pass mark the same way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"
#include "rom_harness.h"
#ifdef QVL_HAVE_MINIZIP
#include <zip.h>
#endif

using namespace cartfix;

namespace {

const int kFrames = 30;

// The LoROM demo as a HiROM image: LoROM bank k ($k:8000-$FFFF) becomes the
// upper half of HiROM bank k, so the program runs at the same addresses.
std::vector<uint8_t> AsHiRom(const std::vector<uint8_t> &lo) {
  // A 0x20000-byte demo gives 4 banks and a 0x40000-byte image. The lower half of each bank stays
  // zero.
  uint32_t banks = uint32_t(lo.size() / 0x8000);
  std::vector<uint8_t> hi(banks * 0x10000, 0);
  for (uint32_t k = 0; k < banks; k++) memcpy(hi.data() + k * 0x10000 + 0x8000, lo.data() + k * 0x8000, 0x8000);
  // The header at 0x7FB0 of the LoROM file was copied along with bank 0, so it now sits at 0x8000
  // + 0x7FB0 = 0xFFB0.
  uint8_t *h = hi.data() + 0xFFB0;
  h[0x25] = 0x21;
  // A checksum byte and its complement add up to 0xFF whatever their values, so FF FF 00 00
  // contributes the same 0x1FE as the final four bytes. The sum taken here therefore still holds
  // after they are written.
  h[0x2C] = h[0x2D] = 0xFF;
  h[0x2E] = h[0x2F] = 0;
  uint32_t sum = 0;
  for (uint8_t b : hi) sum += b;
  h[0x2E] = uint8_t(sum);
  h[0x2F] = uint8_t(sum >> 8);
  h[0x2C] = uint8_t(~sum);
  h[0x2D] = uint8_t(~sum >> 8);
  return hi;
}

// The interleaved form of a HiROM image: all upper halves, then all lower halves.
std::vector<uint8_t> Interleaved(const std::vector<uint8_t> &hi) {
  uint32_t n = uint32_t(hi.size() / 0x10000);
  std::vector<uint8_t> out(hi.size());
  // With n = 4, bank 1 sends its upper half to 0x8000 and its lower half to (4 + 1) * 0x8000 =
  // 0x28000.
  for (uint32_t i = 0; i < n; i++) {
    memcpy(out.data() + i * 0x8000, hi.data() + i * 0x10000 + 0x8000, 0x8000);
    memcpy(out.data() + (n + i) * 0x8000, hi.data() + i * 0x10000, 0x8000);
  }
  return out;
}

class BootTest : public CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    demo = ReadFile(RomPath("demo"));
    // ReadFile returns an empty vector when the file cannot be opened, so this also catches a
    // missing demo. A fatal failure in SetUp keeps the test body from running on it.
    ASSERT_GE(demo.size(), 0x20000u) << RomPath("demo");
  }
  void ExpectPass(const std::string &path, bool hirom = false) {
    StdoutCapture cap;
    RomRun run = RunRom(path, kFrames);
    // The capture has to end before the first assertion: a failed ASSERT returns from this helper,
    // and the next call starts a capture of its own.
    std::string out = cap.Take();
    ASSERT_TRUE(run.loaded) << path << "\n" << out;
    EXPECT_EQ(run.Verdict(), "PASS") << path << ": " << run.Describe() << "\n" << out;
    EXPECT_EQ(run.Word(4), 1028) << path;
    EXPECT_EQ(Memory.HiROM, hirom ? 1 : 0) << path;
    EXPECT_NE(std::string(MessageBuffer).find("checksum ok"), std::string::npos) << MessageBuffer;
  }
  TempDir dir;
  std::vector<uint8_t> demo;
};

}  // namespace

TEST_F(BootTest, PlainHeaderedAndGzip) {
  ExpectPass(RomPath("demo"));
  std::vector<uint8_t> headed(512, 0);
  headed.insert(headed.end(), demo.begin(), demo.end());
  WriteFile(dir.File("headed.smc"), headed);
  ExpectPass(dir.File("headed.smc"));
  gzFile g = gzopen(dir.File("demo.sfc.gz").c_str(), "wb9");
  gzwrite(g, demo.data(), unsigned(demo.size()));
  // Closing flushes the compressed data and writes the gzip trailer, so it must come before the
  // file is loaded.
  gzclose(g);
  ExpectPass(dir.File("demo.sfc.gz"));
}

TEST_F(BootTest, SplitSet) {
  size_t half = demo.size() / 2;
  WriteFile(dir.File("demo.1"), std::vector<uint8_t>(demo.begin(), demo.begin() + long(half)));
  std::vector<uint8_t> second(512, 0);  // the second part carries a header of its own
  second.insert(second.end(), demo.begin() + long(half), demo.end());
  WriteFile(dir.File("demo.2"), second);
  // Only the first part is named; the reader has to find demo.2 itself and drop the 512 bytes in
  // front of it before joining the halves.
  ExpectPass(dir.File("demo.1"));
}

TEST_F(BootTest, InterleavedHiRom) {
  std::vector<uint8_t> hi = AsHiRom(demo);
  WriteFile(dir.File("demo-hi.sfc"), hi);
  ExpectPass(dir.File("demo-hi.sfc"), true);
  WriteFile(dir.File("demo-int.sfc"), Interleaved(hi));
  ExpectPass(dir.File("demo-int.sfc"), true);
}

#ifdef QVL_HAVE_MINIZIP
TEST_F(BootTest, ZipArchive) {
  zipFile z = zipOpen(dir.File("demo.zip").c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  // The text entry goes in first, so a reader that simply took the first entry would load four
  // bytes of text instead of the ROM.
  zipOpenNewFileInZip(z, "readme.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(z, "demo", 4);
  zipCloseFileInZip(z);
  zipOpenNewFileInZip(z, "demo.sfc", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(z, demo.data(), unsigned(demo.size()));
  zipCloseFileInZip(z);
  // The archive's central directory is written here, so the file is not a complete zip until this
  // call.
  zipClose(z, nullptr);
  ExpectPass(dir.File("demo.zip"));
}
#endif

TEST_F(BootTest, HeadlessInfoPrintsTheInformationLine) {
  std::string tool = std::string(QVL_TOOLS_DIR) + "/quorvel-headless";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << tool;
  std::vector<uint8_t> headed(512, 0);
  headed.insert(headed.end(), demo.begin(), demo.end());
  WriteFile(dir.File("info.smc"), headed);
  const std::string runner = QVL_TOOL_RUNNER;
  // The quotes keep a path with spaces in one piece. The runner stays unquoted so that it can
  // bring arguments of its own.
  std::string cmd = (runner.empty() ? "" : runner + " ") + "'" + tool + "' '" + dir.File("info.smc") + "' --info";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  // The result is a wait status, not an exit code. The shell exits with 126 for a command it
  // cannot execute and 127 for one it cannot find.
  int status = pclose(p);
  // A tool built for another machine (tests run under an emulator) cannot be started from here.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    GTEST_SKIP() << "cannot run " << tool;
  EXPECT_EQ(status, 0);
  char expect[160];
  // The CRC covers the demo without the 512 bytes put in front, so the line matches only if the
  // tool leaves them out as well.
  snprintf(expect, sizeof expect,
           "\"QUORVEL DEMO\" [checksum ok] LoROM, 1 Mbit, ROM, NTSC, SRAM:0 Kbit, ID:, CRC32:%08X\n",
           unsigned(crc32(0, demo.data(), unsigned(demo.size()))));
  EXPECT_EQ(out, expect);
}
