// The stream logger: numbered file pairs, raw rows, and the frame limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings.h"
#include "state/stream_logger.h"
#include "state_fixture.h"

namespace {

long FileSize(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

TEST(StreamLogger, PairsRowsAndFrameLimit) {
  TempDir dir;
  char old[1024];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  EmulatorSettings.DumpStreams = true;
  EmulatorSettings.DumpMaxFrames = 0;
  QvlLogStreamsOpen();
  QvlLogStreamsOpen();
  EXPECT_EQ(FileSize("videostream0.dat"), 0);
  EXPECT_EQ(FileSize("audiostream1.dat"), 0);

  // Rows of 4 two-byte pixels taken 16 bytes apart: 8 bytes a row.
  std::vector<uint16_t> frame(8 * 3, 0x1234);
  for (int i = 0; i < 5; i++) QvlLogVideoFrame(frame.data(), 4, 3, 2, 16);
  const int16_t sound[6] = {1, 2, 3, 4, 5, 6};
  QvlLogAudio(sound, sizeof sound);
  QvlLogStreamsClose();
  EXPECT_EQ(FileSize("videostream1.dat"), 5 * 3 * 8);
  EXPECT_EQ(FileSize("audiostream1.dat"), long(sizeof sound));

  // With a limit of 2 frames the third frame finds the files closed.
  EmulatorSettings.DumpMaxFrames = 2;
  QvlLogStreamsOpen();
  for (int i = 0; i < 3; i++) QvlLogVideoFrame(frame.data(), 4, 3, 2, 16);
  EXPECT_EQ(FileSize("videostream2.dat"), 2 * 3 * 8);
  EmulatorSettings.DumpStreams = false;
  EmulatorSettings.DumpMaxFrames = 0;
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
