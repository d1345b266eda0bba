// A movie written on another host plays the same here. The fixture
// (tests/data/crossfiles/movie.qmv) starts from a freeze state of the
// joypad-logging ROM taken after 5 frames, so it also carries a state written
// there; movie.ram holds the results area of the ROM after the recorded run.
//
// To make the fixtures again, run the test binary with
// QVL_WRITE_CROSS_FIXTURES set to a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/controls.h"
#include "state/movie.h"
#include "state_fixture.h"

namespace {

const int kFrames = 30;
const size_t kResults = 0x300;  // sum, mix, frame count and the log

TEST(CrossHostMovie, PlaysTheSame) {
  QvlSetStartupDefaults();
  EmulatorSettings.DontSaveOopsSnapshot = true;
  ASSERT_TRUE(RunRom(RomPath("joypad_log"), 5).loaded);
  PlugJoypads();
  TempDir dir;
  const std::string movie = dir.File("movie.qmv");
  if (const char *out = getenv("QVL_WRITE_CROSS_FIXTURES")) {
    ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0x03, 0, nullptr, 0), 1);
    for (int f = 1; f <= kFrames; f++) {
      QvlSetJoypadButtons(0, uint16_t((f * 0x2345) & 0xFFF0));
      QvlSetJoypadButtons(1, uint16_t(f << 4));
      QvlRunFrame();
    }
    QvlMovieStop(1);
    QvlSetJoypadButtons(0, 0), QvlSetJoypadButtons(1, 0);
    ASSERT_TRUE(WriteAll(std::string(out) + "/movie.qmv", ReadAll(movie)));
    ASSERT_TRUE(WriteAll(std::string(out) + "/movie.ram",
                         std::vector<uint8_t>(Memory.WorkRAM, Memory.WorkRAM + kResults)));
    return;
  }
  const std::string data = std::string(QVL_TEST_DATA_DIR) + "/crossfiles/";
  std::vector<uint8_t> results = ReadAll(data + "movie.ram");
  ASSERT_EQ(results.size(), kResults);
  ASSERT_TRUE(WriteAll(movie, ReadAll(data + "movie.qmv")));
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  for (int f = 1; f <= kFrames; f++) QvlRunFrame();
  QvlMovieStop(1);
  EXPECT_EQ(std::vector<uint8_t>(Memory.WorkRAM, Memory.WorkRAM + kResults), results);
  EXPECT_NE(results[0] | results[1], 0);  // the recorded input reached the game
}

}  // namespace
