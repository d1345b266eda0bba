// Freeze states: a loaded state continues exactly as the run it was taken
// from (every test ROM, from a buffer, a file and the rewind ring), the
// block framing and layouts, and refused files that leave the machine as it
// was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cart/stream.h"
#include "state/freeze.h"
#include "state/freeze_registry.h"
#include "state/movie.h"
#include "state/rewind.h"
#include "state/snapshot.h"
#include "state_fixture.h"

int64_t QvlOopsTimerForTest(int64_t set);

namespace {

std::vector<uint8_t> SaveState() {
  std::vector<uint8_t> s(QvlFreezeStateSize());
  EXPECT_EQ(QvlFreezeToBuffer(s.data(), uint32_t(s.size())), 1);
  return s;
}

bool Load(const std::string &rom) {
  RomRun run = RunRom(RomPath(rom), 0);
  return run.loaded;
}

class FreezeState : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlSetStartupDefaults();
    EmulatorSettings.DontSaveOopsSnapshot = true;
  }
};

TEST_F(FreezeState, LoadedStateRunsOnLikeTheUninterruptedRun) {
  const int K = 20, N = 45;
  std::vector<std::string> roms = TestRomNames();
  ASSERT_FALSE(roms.empty());
  for (const std::string &rom : roms) {
    SCOPED_TRACE(rom);
    ASSERT_TRUE(Load(rom));
    RunAndCapture(K);
    std::vector<uint8_t> state = SaveState();
    RunCapture straight = RunAndCapture(N - K);
    ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
    RunCapture resumed = RunAndCapture(N - K);
    EXPECT_TRUE(SameRun(straight, resumed));
    EXPECT_FALSE(straight.sound.empty());
  }
}

// A state taken after any frame is accepted (no check refuses a real one),
// and a run saved and reloaded after every frame stays the straight run.
TEST_F(FreezeState, EveryFrameReloadsIntoTheSameRun) {
  const int N = 30;
  for (const std::string &rom : TestRomNames()) {
    SCOPED_TRACE(rom);
    ASSERT_TRUE(Load(rom));
    RunAndCapture(N);
    RunCapture straight = RunAndCapture(1);
    ASSERT_TRUE(Load(rom));
    for (int f = 1; f <= N; f++) {
      QvlRunFrame();
      std::vector<uint8_t> s = SaveState();
      ASSERT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), 1) << "frame " << f;
    }
    RunCapture reloaded = RunAndCapture(1);
    EXPECT_EQ(straight.wram, reloaded.wram);
    EXPECT_EQ(straight.frame, reloaded.frame);
  }
}

TEST_F(FreezeState, RewindStepsBackToTheStoredFrames) {
  EmulatorSettings.SnapshotScreenshots = false;
  const int K = 12, N = 30;
  for (const char *rom : {"demo", "gfx_hdma_scroll", "apu_upload", "joypad_log"}) {
    SCOPED_TRACE(rom);
    ASSERT_TRUE(Load(rom));
    ASSERT_TRUE(RewindBuffer.Init(8u << 20));
    std::vector<uint8_t> before;
    for (int f = 1; f <= K; f++) {
      QvlRunFrame();
      if (f == K - 1) before = SaveState();
      ASSERT_TRUE(RewindBuffer.Push());
    }
    RunCapture fromK = RunAndCapture(N - K);
    ASSERT_EQ(QvlUnfreezeFromBuffer(before.data(), uint32_t(before.size())), 1);
    RunCapture fromK1 = RunAndCapture(N - K + 1);

    ASSERT_EQ(RewindBuffer.Pop(), 1);  // the newest state, frame K
    EXPECT_TRUE(SameRun(fromK, RunAndCapture(N - K)));
    ASSERT_EQ(RewindBuffer.Pop(), 1);  // undone to frame K - 1
    EXPECT_TRUE(SameRun(fromK1, RunAndCapture(N - K + 1)));
    RewindBuffer.Release();
  }
  EmulatorSettings.SnapshotScreenshots = true;
}

TEST_F(FreezeState, RewindHistoryEndsAndSmallRingsStayBounded) {
  EmulatorSettings.SnapshotScreenshots = false;
  ASSERT_TRUE(Load("demo"));
  ASSERT_TRUE(RewindBuffer.Init(4u << 20));
  EXPECT_EQ(RewindBuffer.Pop(), 0);  // nothing stored yet
  ASSERT_TRUE(RewindBuffer.Push());
  ASSERT_TRUE(RewindBuffer.Push());  // the same state: an empty group
  EXPECT_EQ(RewindBuffer.Pop(), 1);
  EXPECT_EQ(RewindBuffer.Pop(), 1);
  EXPECT_EQ(RewindBuffer.Pop(), -1);  // all-zero buffer: refused, machine kept
  EXPECT_EQ(RewindBuffer.Pop(), 0);
  EXPECT_EQ(RewindBuffer.Pop(), 0);

  // A ring far smaller than one state's changes: pushes neither loop nor
  // overrun, and the newest state still loads.
  const uint32_t size = QvlFreezeStateSize();
  ASSERT_TRUE(RewindBuffer.Init(size + 64));
  for (int i = 0; i < 3; i++) {
    QvlRunFrame();
    ASSERT_TRUE(RewindBuffer.Push());
  }
  EXPECT_EQ(RewindBuffer.Pop(), 1);
  RewindBuffer.Release();

  // A state that grows (a movie opens) is stored whole at its new size.
  ASSERT_TRUE(RewindBuffer.Init(8u << 20));
  ASSERT_TRUE(RewindBuffer.Push());
  TempDir dir;
  ASSERT_EQ(QvlMovieCreate(dir.File("m.qmv").c_str(), 0xFF, 0, nullptr, 0), 1);
  for (int i = 0; i < 3; i++) {
    QvlRunFrame();
    ASSERT_TRUE(RewindBuffer.Push());
  }
  EXPECT_EQ(RewindBuffer.Pop(), 1);
  EXPECT_EQ(RewindBuffer.Pop(), 1);
  EXPECT_TRUE(QvlMovieIsRecording());
  QvlMovieStop(1);

  // A budget the state does not fit leaves rewinding off.
  EXPECT_FALSE(RewindBuffer.Init(size));
  EXPECT_FALSE(RewindBuffer.Push());
  EXPECT_EQ(RewindBuffer.Pop(), 0);
  EmulatorSettings.SnapshotScreenshots = true;
}

TEST_F(FreezeState, FileSaveAndLoadReplaceOnlyWhole) {
  TempDir dir;
  ASSERT_TRUE(Load("demo"));
  RunAndCapture(10);
  const std::string file = dir.File("demo.frz");
  ASSERT_TRUE(QvlFreezeGame(file.c_str()));
  RunCapture straight = RunAndCapture(10);
  ASSERT_TRUE(QvlUnfreezeGame(file.c_str()));
  EXPECT_TRUE(SameRun(straight, RunAndCapture(10)));
  EXPECT_NE(access((file + ".tmp").c_str(), F_OK), 0);

  // The file's picture alone, as the state's frame without the low green bit.
  std::vector<uint16_t> image;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(QvlLoadFreezeScreenshot(file.c_str(), &image, &w, &h));
  ASSERT_TRUE(QvlUnfreezeGame(file.c_str()));
  ASSERT_EQ(w, PpuInternalState.RenderedWidth);
  ASSERT_EQ(h, PpuInternalState.RenderedHeight);
  for (uint32_t y = 0; y < h; y += 37)
    for (uint32_t x = 0; x < w; x += 11)
      ASSERT_EQ(image[y * w + x], GraphicsState.MainColourBuffer[y * GraphicsState.FrameStridePixels + x]);
  EXPECT_FALSE(QvlLoadFreezeScreenshot(dir.File("none.frz").c_str(), &image, &w, &h));

  // A save that cannot be written reports false and keeps the old file.
  FILE *f = fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<char> old(1 << 22);
  old.resize(fread(old.data(), 1, old.size(), f));
  fclose(f);
  EXPECT_FALSE(QvlFreezeGame((file + "/x.frz").c_str()));  // under a file: no directory can be made
  EXPECT_FALSE(QvlUnfreezeGame(dir.File("none.frz").c_str()));
  // Missing directories are made on the first save.
  EXPECT_TRUE(QvlFreezeGame(dir.File("new/deeper/x.frz").c_str()));
  EXPECT_EQ(access(dir.File("new/deeper/x.frz").c_str(), F_OK), 0);
}

// The block framing and the payload lengths of the tables.
TEST_F(FreezeState, BlockFramingAndLayouts) {
  ASSERT_TRUE(Load("demo"));
  std::vector<uint8_t> s = SaveState();
  ASSERT_GE(s.size(), 14u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(s.data()), 14), "#!qvlsnp:0012\n");
  std::string name = Memory.RomFileName;
  EXPECT_EQ(std::string(reinterpret_cast<char *>(&s[14]), 11), "NAM:" + [&] {
    char n[8];
    snprintf(n, sizeof n, "%06zu", name.size() + 1);
    return std::string(n);
  }() + ":");

  struct Expect {
    const char *block;
    int version;
    uint32_t length;
  } cases[] = {{"CPU", 12, 52}, {"CPU", 6, 56},   {"REG", 12, 16},  {"PPU", 12, 2652}, {"PPU", 10, 2649},
               {"DMA", 12, 152}, {"CTL", 12, 91}, {"CTL", 8, 86},   {"TIM", 12, 93},   {"TIM", 10, 66}};
  for (const Expect &e : cases) {
    SCOPED_TRACE(std::string(e.block) + " v" + std::to_string(e.version));
    const FreezeBlock *b = nullptr;
    for (const FreezeBlock &x : QvlFreezeBlocks())
      if (x.name && strcmp(x.name, e.block) == 0) b = &x;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(QvlFreezePayloadLength(b->fields, b->field_count, e.version), e.length);
  }

  // Big payloads take the binary length form.
  std::vector<uint8_t> buf(1000000 + 32), data(1000000, 7);
  CMemoryStream out(buf.data(), uint32_t(buf.size()));
  WriteRawBlock(&out, "MID", data.data(), 1000000);
  const uint8_t big[11] = {'M', 'I', 'D', ':', '-', '-', 0x00, 0x0F, 0x42, 0x40, ':'};
  EXPECT_EQ(memcmp(buf.data(), big, 11), 0);
  CMemoryStream in(static_cast<const uint8_t *>(buf.data()), uint32_t(buf.size()));
  std::vector<uint8_t> small(16);
  EXPECT_EQ(ReadBlock(&in, "MID", small.data(), 16), 1);  // the excess is skipped
  EXPECT_EQ(in.Tell(), 11 + 1000000);
  EXPECT_EQ(small[15], 7);

  // A register pair is big-endian in the file whatever the host.
  struct Pair {
    uint16_t v;
    uint8_t *base;
    uint8_t *p;
  } rec{0x1234, nullptr, nullptr};
  uint8_t area[0x100];
  rec.base = area;
  rec.p = area + 0x40;
  const StateFieldSpec fields[] = {QVL_INT(Pair, v), QVL_POINTER(Pair, p, base)};
  CMemoryStream rout(buf.data(), uint32_t(buf.size()));
  WriteRecordBlock(&rout, "PAR", &rec, fields, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data()), 11), "PAR:000006:");
  EXPECT_EQ(buf[11], 0x12);
  EXPECT_EQ(buf[12], 0x34);
  EXPECT_EQ(buf[16], 0x40);
  uint8_t other[0x100];
  Pair back{0, other, nullptr};
  ApplyRecordCopy(&back, fields, 2, buf.data() + 11, 6, 12);
  EXPECT_EQ(back.v, 0x1234);
  EXPECT_EQ(back.p, other + 0x40);  // rebuilt against the live reference
}

// Stored pointers outside the range their unit gives refuse the state.
struct PointerRecord {
  uint8_t *base;
  uint8_t *p;
};
PointerRecord TestPointers;
uint8_t TestArea[64];
bool TestBlockOn;
const StateFieldSpec TestPointerFields[] = {QVL_POINTER(PointerRecord, p, base)};
const StatePointerBound TestBounds[] = {{int32_t(offsetof(PointerRecord, p)), sizeof TestArea}};

TEST_F(FreezeState, StoredPointersStayInTheirRange) {
  FreezeBlock b{};
  b.name = "TPB";
  b.order = OrderMOV + 5;
  b.record = &TestPointers;
  b.record_size = sizeof TestPointers;
  b.fields = TestPointerFields;
  b.field_count = 1;
  b.present = [] { return TestBlockOn; };
  b.pointer_bounds = TestBounds;
  b.pointer_bound_count = 1;
  QvlRegisterFreezeBlock(b);
  TestBlockOn = true;
  TestPointers.base = TestArea;
  TestPointers.p = TestArea + 60;
  ASSERT_TRUE(Load("demo"));
  std::vector<uint8_t> s = SaveState();
  size_t at = 0;
  for (size_t i = 14; i + 15 <= s.size(); i++)
    if (memcmp(&s[i], "TPB:000004:", 11) == 0) at = i + 11;
  ASSERT_NE(at, 0u);
  EXPECT_EQ(s[at + 3], 60);
  TestPointers.p = nullptr;
  EXPECT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), 1);
  EXPECT_EQ(TestPointers.p, TestArea + 60);
  for (uint8_t bad : {64, 200}) {
    s[at + 3] = bad;
    EXPECT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), -1);
  }
  s[at] = 0xFF;  // negative
  s[at + 3] = 0xF0;
  EXPECT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), -1);
  EXPECT_EQ(TestPointers.p, TestArea + 60);
  TestBlockOn = false;
}

// Every refused state leaves the running machine exactly as it was.
TEST_F(FreezeState, RefusedStatesLeaveTheMachineAlone) {
  ASSERT_TRUE(Load("demo"));
  RunAndCapture(5);
  const std::vector<uint8_t> good = SaveState();
  RunAndCapture(3);
  const std::vector<uint8_t> ram(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
  const SCpuRegisters regs = CpuRegisters;

  auto find = [&](const std::vector<uint8_t> &s, const char *block) {
    for (size_t i = 14; i + 11 <= s.size(); i++)
      if (memcmp(&s[i], block, 3) == 0 && s[i + 3] == ':' && s[i + 10] == ':') return i;
    return size_t(0);
  };
  auto withVersion = [&](const char *v) {
    std::vector<uint8_t> s = good;
    memcpy(&s[9], v, 4);
    return s;
  };
  const size_t ppu = find(good, "PPU"), tim = find(good, "TIM");
  ASSERT_NE(ppu, 0u);
  ASSERT_NE(tim, 0u);

  struct Case {
    const char *what;
    std::vector<uint8_t> state;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside a block", std::vector<uint8_t>(good.begin(), good.begin() + ppu + 100), -1});
  cases.push_back({"cut between blocks", std::vector<uint8_t>(good.begin(), good.begin() + find(good, "VRA")), 0});
  cases.push_back({"cut inside the work RAM", std::vector<uint8_t>(good.begin(), good.begin() + find(good, "RAM") + 5000), -1});
  cases.push_back({"newer version", withVersion("0013"), -2});
  cases.push_back({"older than any table", withVersion("0005"), -2});
  cases.push_back({"bad magic", [&] { auto s = good; s[2] = 'x'; return s; }(), -1});
  cases.push_back({"mode 9", [&] { auto s = good; s[ppu + 11 + 58] = 9; return s; }(), -1});
  cases.push_back({"screen height 300", [&] {
                     auto s = good;
                     size_t at = ppu + 11 + 2641;  // ScreenHeight
                     s[at] = 0x01, s[at + 1] = 0x2C;
                     return s;
                   }(), -1});
  cases.push_back({"line length 0", [&] { auto s = good; memset(&s[tim + 11], 0, 4); return s; }(), -1});
  cases.push_back({"block twice", [&] {
                     auto s = good;
                     std::vector<uint8_t> cpu(good.begin() + find(good, "CPU"), good.begin() + find(good, "CPU") + 11 + 52);
                     s.insert(s.begin() + find(good, "REG"), cpu.begin(), cpu.end());
                     return s;
                   }(), -1});
  cases.push_back({"required block renamed", [&] { auto s = good; s[tim] = 'X'; return s; }(), 0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QvlUnfreezeFromBuffer(c.state.data(), uint32_t(c.state.size())), c.result);
    EXPECT_EQ(memcmp(Memory.WorkRAM, ram.data(), ram.size()), 0);
    EXPECT_EQ(CpuRegisters.PBPC, regs.PBPC);
  }

  // Blocks of units this build or cartridge lacks are skipped, and a
  // stored length past the table's is cut; the state loads.
  std::vector<uint8_t> extra = good;
  const uint8_t unknown[] = {'Z', 'Z', 'Z', ':', '0', '0', '0', '0', '0', '3', ':', 1, 2, 3};
  extra.insert(extra.begin() + tim, unknown, unknown + sizeof unknown);
  EXPECT_EQ(QvlUnfreezeFromBuffer(extra.data(), uint32_t(extra.size())), 1);
}

// Older versions: a state rewritten as version 10 (no "CGSavedByte" and
// "VRAMReadBuffer" in "PPU", no "NextIRQTimer" in "TIM") loads with every
// later field in its place; so does an early version 12 one.
TEST_F(FreezeState, OlderVersionsLoadFieldByField) {
  ASSERT_TRUE(Load("gfx_hdma_scroll"));
  RunAndCapture(6);
  std::vector<uint8_t> s = SaveState();
  const std::vector<uint16_t> colours(PpuState.CGDATA, PpuState.CGDATA + 256);
  const uint16_t height = PpuState.ScreenHeight;

  // Cuts count bytes at payload offset at of the named block.
  auto cut = [](std::vector<uint8_t> &st, const char *block, size_t at, size_t count) {
    for (size_t i = 14; i + 11 <= st.size(); i++) {
      if (memcmp(&st[i], block, 3) != 0 || st[i + 3] != ':' || st[i + 10] != ':') continue;
      unsigned length = unsigned(atoi(reinterpret_cast<char *>(&st[i + 4])));
      st.erase(st.begin() + long(i + 11 + at), st.begin() + long(i + 11 + at + count));
      char head[12];
      snprintf(head, sizeof head, "%.3s:%06u:", block, unsigned(length - count));
      memcpy(&st[i], head, 11);
      return;
    }
    FAIL() << block;
  };
  std::vector<uint8_t> v11 = s;
  std::string version = "0011";
  std::copy(version.begin(), version.end(), v11.begin() + 9);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvlUnfreezeFromBuffer(v11.data(), uint32_t(v11.size())), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Adjusting old APU snapshot (snapshot version 11, current is 12)"),
            std::string::npos);

  // A version 12 state written before the stepping multiplier/divider and
  // the held IRQ (their 23 bytes end "TIM", the cycle count's 4 end "CPU")
  // loads with neither running.
  std::vector<uint8_t> early12 = s;
  cut(early12, "TIM", 70, 23);
  cut(early12, "CPU", 48, 4);
  TimingState.MulDivKind = MULDIV_DIVIDE;
  TimingState.IRQDmaHold = 2;
  EXPECT_EQ(QvlUnfreezeFromBuffer(early12.data(), uint32_t(early12.size())), 1);
  EXPECT_EQ(TimingState.MulDivKind, 0);
  EXPECT_EQ(TimingState.IRQDmaHold, 0);
  // One written while the unit was timed in master clocks (its fields are
  // still stored, as zeros now, but not the last 10 bytes of "TIM") loads
  // with the unit idle too, even when its old kind byte says it ran.
  std::vector<uint8_t> clocked12 = s;
  cut(clocked12, "TIM", 83, 10);
  cut(clocked12, "CPU", 48, 4);
  for (size_t i = 14; i + 11 + 70 < clocked12.size(); i++)
    if (memcmp(&clocked12[i], "TIM:", 4) == 0) {
      clocked12[i + 11 + 70] = MULDIV_MULTIPLY;
      break;
    }
  TimingState.MulDivKind = MULDIV_DIVIDE;
  EXPECT_EQ(QvlUnfreezeFromBuffer(clocked12.data(), uint32_t(clocked12.size())), 1);
  EXPECT_EQ(TimingState.MulDivKind, 0);

  std::vector<uint8_t> v10 = s;
  memcpy(&v10[9], "0010", 4);
  cut(v10, "PPU", 2650, 2);  // VRAMReadBuffer
  cut(v10, "PPU", 63, 1);    // CGSavedByte
  cut(v10, "TIM", 66, 4);    // NextIRQTimer
  memset(PpuState.CGDATA, 0, sizeof PpuState.CGDATA);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvlUnfreezeFromBuffer(v10.data(), uint32_t(v10.size())), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<uint16_t>(PpuState.CGDATA, PpuState.CGDATA + 256), colours);
  EXPECT_EQ(PpuState.ScreenHeight, height);
  RunAndCapture(2);  // and it runs on
}

TEST_F(FreezeState, ScreenshotBlockCarriesTheFrameAndBadSizesAreDropped) {
  ASSERT_TRUE(Load("demo"));
  RunAndCapture(8);
  const uint32_t w = PpuInternalState.RenderedWidth, h = PpuInternalState.RenderedHeight;
  std::vector<uint16_t> frame(GraphicsState.MainColourBuffer, GraphicsState.MainColourBuffer + 512 * 478);
  std::vector<uint8_t> s = SaveState();
  size_t sho = 0;
  for (size_t i = 14; i + 11 <= s.size(); i++)
    if (memcmp(&s[i], "SHO:", 4) == 0) sho = i;
  ASSERT_NE(sho, 0u);
  EXPECT_EQ((s[sho + 11] << 8 | s[sho + 12]), int(w));
  EXPECT_EQ((s[sho + 13] << 8 | s[sho + 14]), int(h));

  // Loading draws the stored picture, less the lowest green bit.
  memset(GraphicsState.MainColourBuffer, 0xAB, 512 * 2);
  ASSERT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), 1);
  for (uint32_t x = 0; x < w; x++) {
    uint16_t p = frame[x];
    uint16_t want = uint16_t((p & 0xFFC0) | ((p & 0x400) ? 0x20 : 0) | (p & 0x1F));
    ASSERT_EQ(GraphicsState.MainColourBuffer[x], want) << x;
  }

  // A picture claiming more pixels than its data is not drawn at all.
  s[sho + 11] = 0xFF, s[sho + 12] = 0xFF, s[sho + 13] = 0xFF, s[sho + 14] = 0xFF;
  ASSERT_EQ(QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size())), 1);
  EXPECT_EQ(GraphicsState.MainColourBuffer[0], 0);
}

TEST_F(FreezeState, OopsStateIsWrittenOnlyAfterFiveMinutes) {
  TempDir dir;
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.path.c_str());
  ASSERT_TRUE(Load("demo"));
  EmulatorSettings.DontSaveOopsSnapshot = false;
  const std::string oops = dir.File("demo.oops");
  const int64_t now = int64_t(uint32_t(time(nullptr)));
  QvlOopsTimerForTest(now - 300);
  QvlAutoSaveOops(0);
  EXPECT_NE(access(oops.c_str(), F_OK), 0);
  QvlOopsTimerForTest(now - 310);
  QvlAutoSaveOops(0);
  EXPECT_EQ(access(oops.c_str(), F_OK), 0);
  // Loading the oops file itself does not first overwrite it.
  QvlOopsTimerForTest(now - 1000);
  FILE *f = fopen(oops.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  RunAndCapture(3);
  EXPECT_TRUE(QvlUnfreezeGame(oops.c_str()));
  f = fopen(oops.c_str(), "rb");
  fseek(f, 0, SEEK_END);
  EXPECT_EQ(ftell(f), size);
  fclose(f);
  FrontendBaseDirectory[0] = 0;
}

TEST_F(FreezeState, StateOfAnotherGameLoadsWithAWarning) {
  ASSERT_TRUE(Load("demo"));
  std::vector<uint8_t> s = SaveState();
  ASSERT_TRUE(Load("cpu_nmi"));
  testing::internal::CaptureStdout();
  int result = QvlUnfreezeFromBuffer(s.data(), uint32_t(s.size()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 1);
  EXPECT_NE(out.find("Snapshot is of another game: demo.sfc"), std::string::npos) << out;
}

}  // namespace
