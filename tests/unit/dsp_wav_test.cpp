// quorvel-headless --wav: a 16-bit stereo RIFF file at the output rate whose
// length matches the emulated time, holding the demo's tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

uint32_t LE32(const std::vector<uint8_t> &d, size_t o) {
  return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24;
}
uint16_t LE16(const std::vector<uint8_t> &d, size_t o) { return uint16_t(d[o] | d[o + 1] << 8); }

TEST(HeadlessWav, WritesStereoPcmForTheRun) {
  std::string out = ::testing::TempDir() + "qvl-demo.wav";
  std::string runner = QVL_TOOL_RUNNER;
  std::string cmd = (runner.empty() ? "" : runner + " ") + QVL_TOOLS_DIR + "/quorvel-headless " + QVL_ROM_DIR +
                    "/demo.sfc --frames 120 --wav " + out;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  std::vector<uint8_t> d;
  FILE *f = fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  for (int c; (c = fgetc(f)) != EOF;) d.push_back(uint8_t(c));
  fclose(f);
  remove(out.c_str());
  ASSERT_GE(d.size(), 44u);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
  EXPECT_EQ(LE32(d, 4), d.size() - 8);
  EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(LE32(d, 16), 16u);
  EXPECT_EQ(LE16(d, 20), 1);  // PCM
  EXPECT_EQ(LE16(d, 22), 2);  // stereo
  EXPECT_EQ(LE32(d, 24), 48000u);
  EXPECT_EQ(LE32(d, 28), 48000u * 4);
  EXPECT_EQ(LE16(d, 32), 4);
  EXPECT_EQ(LE16(d, 34), 16);
  EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
  EXPECT_EQ(LE32(d, 40), d.size() - 44);
  // 120 NTSC frames are about 2 s: 96000 frames at 48 kHz, give or take the ring's lag.
  double frames = double(d.size() - 44) / 4;
  EXPECT_NEAR(frames, 120 / 60.0988 * 48000, 1200);

  // The tune: sound from the start, one note every 150 ms (7200 output
  // frames), its pitch (sign changes of the left channel) between C4 and D5.
  std::vector<int16_t> left;
  for (size_t o = 44; o + 4 <= d.size(); o += 4) left.push_back(int16_t(LE16(d, o)));
  size_t first = 0;
  while (first < left.size() && left[first] == 0) first++;
  ASSERT_LT(first, size_t(4800)) << "no sound in the first 100 ms";
  double lowest = 1e9, highest = 0;
  for (size_t w = first; w + 7200 <= left.size(); w += 7200) {
    double sum = 0;
    int crossings = 0;
    for (size_t i = w; i < w + 7200; i++) {
      sum += double(left[i]) * left[i];
      if (i > w) crossings += (left[i] >= 0) != (left[i - 1] >= 0);
    }
    EXPECT_GT(std::sqrt(sum / 7200), 1000) << "silent at output frame " << w;
    const double hz = crossings / 2.0 / 0.15;
    lowest = std::min(lowest, hz), highest = std::max(highest, hz);
  }
  EXPECT_NEAR(lowest, 262, 15) << "C4";
  EXPECT_NEAR(highest, 587, 15) << "D5";
}

}  // namespace
