// STP stops the main processor alone: the picture, V-blank, the H/V timer and
// the sound run on, no interrupt is taken, and a reset ends it. Checked with
// the cpu_stop ROM through the core and through the headless runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rom_harness.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CpuStop, OnlyTheProcessorStops) {
  int stoppedAt = 0;
  uint16_t pc = 0;
  std::vector<uint16_t> first;
  struct Frame {
    bool same, vblank, timer;
    uint16_t pc;
    uint32_t count;
  };
  std::vector<Frame> after;
  RomRun run = RunRom(RomPath("cpu_stop"), 40, [&](int n) {
    if (!stoppedAt) {
      if (!(CpuState.Flags & STOPPED_FLAG)) return;
      stoppedAt = n;
      pc = CpuRegisters.PCw;
      return;
    }
    const uint16_t *p = GraphicsState.MainColourBuffer;
    if (first.empty()) first.assign(p, p + 224 * 512);
    after.push_back({std::equal(first.begin(), first.end(), p), (Memory.RegisterSpace[0x4210] & 0x80) != 0,
                     CpuState.IRQLine != 0, CpuRegisters.PCw, CpuExecState.FrameCount});
  });
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  ASSERT_GT(stoppedAt, 0) << "never stopped";
  ASSERT_LT(stoppedAt, 30);
  EXPECT_EQ(run.wram[0x14], 1) << "the tone was keyed on";
  // The picture on screen when it stopped: both colours of the checkerboard.
  EXPECT_EQ(first[0], first[8 * 512 + 8]);
  EXPECT_NE(first[0], first[8]);
  EXPECT_NE(first[0], 0);
  EXPECT_NE(first[8], 0);
  for (size_t i = 0; i < after.size(); i++) {
    SCOPED_TRACE("frame " + std::to_string(stoppedAt + 1 + int(i)));
    EXPECT_TRUE(after[i].same) << "the same picture every frame";
    EXPECT_TRUE(after[i].vblank) << "V-blank came";
    EXPECT_TRUE(after[i].timer) << "the V timer ran";
    EXPECT_EQ(after[i].pc, pc) << "still at STP";
    if (i) {
      EXPECT_EQ(after[i].count, after[i - 1].count + 1);
    }
  }
  EXPECT_EQ(run.Word(0x10), 0) << "NMIs taken";
  EXPECT_EQ(run.Word(0x12), 0) << "IRQs taken";
  EXPECT_LT(CpuState.Cycles, 1364 * 2) << "no frame ran long";

  // A reset ends it: the program runs again (and stops again).
  Memory.WorkRAM[0xFFF0] = 0;
  QvlSoftReset();
  EXPECT_EQ(CpuState.Flags & STOPPED_FLAG, 0u);
  for (int f = 0; f < 30; f++) QvlRunFrame();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&Memory.WorkRAM[0xFFF0]), 4), "PASS");
  EXPECT_NE(CpuState.Flags & STOPPED_FLAG, 0u);
  EXPECT_EQ(Memory.WorkRAM[0x10] | Memory.WorkRAM[0x11] | Memory.WorkRAM[0x12] | Memory.WorkRAM[0x13], 0);
}

std::string ToolCommand(const std::string &args) {
  std::string runner = QVL_TOOL_RUNNER;
  return (runner.empty() ? "" : runner + " ") + std::string(QVL_TOOLS_DIR) + "/quorvel-headless " + args;
}

// Through the headless runner: the pictures of frames 60 and 120 are the
// same, the tone plays to the end of the run, and no frame is cut short.
TEST(CpuStop, HeadlessRunKeepsPictureAndSound) {
  const std::string dir = ::testing::TempDir() + "/cpu_stop";
  const std::string wav = dir + "/out.wav", log = dir + "/out.txt";
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  std::remove(wav.c_str());
  const std::string cmd =
      ToolCommand(RomPath("cpu_stop") + " --frames 120 --png-every 60 " + dir + " --wav " + wav + " > " + log);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<uint8_t> out = ReadFile(log);
  EXPECT_EQ(std::string(out.begin(), out.end()).find("deadlocked"), std::string::npos);
  const std::vector<uint8_t> a = ReadFile(dir + "/frame-000060.png"), b = ReadFile(dir + "/frame-000120.png");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  const std::vector<uint8_t> w = ReadFile(wav);
  ASSERT_GT(w.size(), 44u + 48000 * 4);
  // Each tenth of the run's 2 seconds has the tone at full swing.
  const size_t frames = (w.size() - 44) / 4;
  for (int part = 0; part < 10; part++) {
    int peak = 0;
    for (size_t i = frames * part / 10; i < frames * (part + 1) / 10; i++) {
      const int16_t left = int16_t(w[44 + 4 * i] | (w[45 + 4 * i] << 8));
      peak = std::max(peak, std::abs(int(left)));
    }
    EXPECT_GT(peak, 8000) << "tenth " << part;
  }
}

}  // namespace
