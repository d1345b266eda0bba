// Movies: what is recorded plays back identically (resets included), freeze
// states inside a movie, and damaged or hostile movie files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/controls.h"
#include "input/emucommands.h"
#include "state/freeze.h"
#include "state/movie.h"
#include "state_fixture.h"

namespace {

uint32_t Le32(const std::vector<uint8_t> &d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}
void PutLe32(std::vector<uint8_t> &d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) d[at + i] = uint8_t(v >> (8 * i));
}

uint16_t Script(int frame) { return uint16_t((frame * 0x1357) & 0xFFF0); }

class Movies : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlSetStartupDefaults();
    EmulatorSettings.DontSaveOopsSnapshot = true;
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
    ASSERT_TRUE(RunRom(RomPath("joypad_log"), 0).loaded);
    PlugJoypads();
    movie = dir.File("run.qmv");
  }
  void TearDown() override {
    QvlMovieStop(1);
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
  }
  // Records frames with the scripted input and a console reset at resetAt.
  RunCapture Record(int frames, int resetAt = -1) {
    EXPECT_EQ(QvlMovieCreate(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
    RunCapture c;
    for (int f = 1; f <= frames; f++) {
      QvlSetJoypadButtons(0, Script(f));
      if (f == resetAt) {
        QvlMovieRecordReset();
        QvlSoftReset();
      }
      c = RunAndCapture(1);
    }
    QvlMovieStop(1);
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
    return c;
  }
  TempDir dir;
  std::string movie;
};

TEST_F(Movies, PlaybackReproducesTheRecordedRun) {
  RunCapture recorded = Record(40, 25);
  EXPECT_NE(recorded.wram[0] | recorded.wram[1], 0);  // the input did reach the game

  std::vector<uint8_t> file = ReadAll(movie);
  ASSERT_GE(file.size(), 94u);
  EXPECT_EQ(Le32(file, 24), 94u);        // no metadata: the state right after the ROM information
  // A frame steps the movie as it starts, once the one before it ended: the
  // first frame after the start and after the reset start none.
  EXPECT_EQ(Le32(file, 16), 39u);
  EXPECT_EQ(Le32(file, 28) % 16, 0u);  // input aligned
  EXPECT_EQ(file.size(), Le32(file, 28) + 40u * 16);

  ASSERT_TRUE(RunRom(RomPath("joypad_log"), 7).loaded);  // elsewhere first
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  RunCapture played;
  for (int f = 1; f <= 39; f++) played = RunAndCapture(1);
  EXPECT_TRUE(QvlMoviePlaying());
  played = RunAndCapture(1);
  EXPECT_TRUE(SameRun(recorded, played));
  RunAndCapture(1);
  EXPECT_FALSE(QvlMovieActive());  // the 41st frame finds the end as it starts
  QvlMovieStop(1);
  EXPECT_EQ(ReadAll(movie), file);  // playback never changes the file
}

// Both reset commands, given while recording, are in the movie: playback
// resets the same way at the same frame (the full reset refills work RAM).
TEST_F(Movies, BothResetCommandsPlayBack) {
  for (uint32_t command : {EmuCommand::SoftReset, EmuCommand::Reset}) {
    ASSERT_TRUE(RunRom(RomPath("joypad_log"), 0).loaded);
    PlugJoypads();
    ASSERT_EQ(QvlMovieCreateReplacing(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
    RunCapture recorded;
    for (int f = 1; f <= 40; f++) {
      QvlSetJoypadButtons(0, Script(f));
      if (f == 25) QvlApplyEmulatorCommand(command, true, false);
      recorded = RunAndCapture(1);
    }
    QvlMovieStop(1);
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
    ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
    RunCapture played;
    for (int f = 1; f <= 40; f++) played = RunAndCapture(1);
    EXPECT_TRUE(SameRun(recorded, played)) << "command " << command;
    QvlMovieStop(1);
  }
}

// A movie recorded with a multi-player adapter, played where the user has
// two joypads: every frame of the movie reads the movie's ports and buttons
// to its end, and every frame after it the user's ports with nothing held.
TEST_F(Movies, TheEndFallsBetweenFramesAndReleasesTheButtons) {
  ASSERT_TRUE(RunRom(RomPath("input_ports"), 0).loaded);
  EmulatorSettings.MultiPlayer5Master = true;
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 5, 1, 2, 3, 4);
  ASSERT_EQ(QvlMovieCreateReplacing(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  RunCapture recorded;
  for (int f = 1; f <= 10; f++) {
    for (int j = 0; j < 5; j++) QvlSetJoypadButtons(j, Script(f + j) | 0x8000);
    recorded = RunAndCapture(1);
  }
  QvlMovieStop(1);
  for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
  EmulatorSettings.MultiPlayer5Master = false;
  PlugJoypads();

  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  RunCapture played = RunAndCapture(20);
  EXPECT_FALSE(QvlMovieActive());
  auto record = [](const RunCapture &c, int n) {
    return std::vector<uint8_t>(c.wram.begin() + 0x100 + 32 * n, c.wram.begin() + 0x120 + 32 * n);
  };
  const int recordedFrames = recorded.wram[0x10], playedFrames = played.wram[0x10];
  ASSERT_GE(recordedFrames, 9);
  ASSERT_EQ(playedFrames, recordedFrames + 10);
  for (int n = 0; n < recordedFrames; n++) EXPECT_EQ(record(played, n), record(recorded, n)) << "frame " << n;
  const std::vector<uint8_t> after = record(played, playedFrames - 1);
  EXPECT_EQ(after[0] | after[1], 0);  // joypad 1 released
  for (int n = recordedFrames; n < playedFrames; n++) EXPECT_EQ(record(played, n), after) << "frame " << n;
}

TEST_F(Movies, RecordingMakesTheMovieDirectory) {
  const std::string inNew = dir.File("movies/new/run.qmv");
  ASSERT_EQ(QvlMovieCreate(inNew.c_str(), 0xFF, 1, nullptr, 0), 1);
  RunAndCapture(3);
  QvlMovieStop(1);
  EXPECT_EQ(QvlMovieOpen(inNew.c_str(), true), 1);
}

TEST_F(Movies, OpeningTheMovieBeingRecordedPlaysAllOfIt) {
  ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  RunAndCapture(8);
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  EXPECT_EQ(QvlMovieFrameTotal(), 7u);
}

// A recording that never closes (the program killed): its header is brought
// up to date once a second of play, and playback takes every whole sample
// the file holds past the header's counts. Input that an earlier take left
// past a re-recorded one is not played.
TEST_F(Movies, ARecordingThatNeverClosedPlaysToItsLastSample) {
  ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  RunCapture recorded;
  for (int f = 1; f <= 150; f++) {
    QvlSetJoypadButtons(0, Script(f));
    recorded = RunAndCapture(1);
  }
  std::vector<uint8_t> killed = ReadAll(movie);  // what a kill leaves
  QvlMovieStop(1);
  for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
  const uint32_t input = Le32(killed, 28);
  ASSERT_EQ(killed.size(), input + 150u * 16);  // samples 0 to 149
  EXPECT_GE(Le32(killed, 16), 149u - 60);        // a second behind at most
  EXPECT_LT(Le32(killed, 16), 149u);
  EXPECT_EQ(ReadAll(movie)[22], 0);              // a closed movie's counts are final
  killed.resize(killed.size() + 9, 0);           // a sample cut short by the kill
  const std::string copy = dir.File("killed.qmv");
  ASSERT_TRUE(WriteAll(copy, killed));
  ASSERT_TRUE(RunRom(RomPath("joypad_log"), 7).loaded);
  ASSERT_EQ(QvlMovieOpen(copy.c_str(), true), 1);
  EXPECT_EQ(QvlMovieFrameTotal(), 149u);
  RunCapture played;
  for (int f = 1; f <= 150; f++) played = RunAndCapture(1);
  EXPECT_TRUE(SameRun(recorded, played));
  QvlMovieStop(1);

  // Re-recorded from frame 50 of a take of 100, killed 10 frames later: the
  // header says where the new take stood, and the old take's rest stays out.
  ASSERT_EQ(QvlMovieCreateReplacing(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  std::vector<uint8_t> at50;
  for (int f = 1; f <= 100; f++) {
    QvlSetJoypadButtons(0, Script(f));
    RunAndCapture(1);
    if (f == 50) {
      at50.resize(QvlFreezeStateSize());
      ASSERT_EQ(QvlFreezeToBuffer(at50.data(), uint32_t(at50.size())), 1);
    }
  }
  ASSERT_EQ(QvlUnfreezeFromBuffer(at50.data(), uint32_t(at50.size())), 1);
  for (int f = 1; f <= 10; f++) {
    QvlSetJoypadButtons(0, Script(f + 300));
    RunAndCapture(1);
  }
  killed = ReadAll(movie);
  QvlMovieStop(1);
  for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
  ASSERT_EQ(killed.size(), Le32(killed, 28) + 100u * 16);  // the old take's samples still there
  ASSERT_TRUE(WriteAll(copy, killed));
  ASSERT_EQ(QvlMovieOpen(copy.c_str(), true), 1);
  EXPECT_EQ(QvlMovieFrameTotal(), 49u);
}

TEST_F(Movies, ReadOnlyPlaybackNeverCutsTheFile) {
  Record(10);
  std::vector<uint8_t> file = ReadAll(movie);
  file.resize(file.size() + 48, 0x77);  // a tail past the input
  ASSERT_TRUE(WriteAll(movie, file));
  EmulatorSettings.MovieTruncateAtEnd = true;
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  RunAndCapture(20);  // past the end: the movie closes itself
  EXPECT_FALSE(QvlMovieActive());
  EXPECT_EQ(ReadAll(movie), file);
  EmulatorSettings.MovieTruncateAtEnd = false;
}

TEST_F(Movies, FreezeStatesInsideAMovie) {
  ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  for (int f = 1; f <= 10; f++) {
    QvlSetJoypadButtons(0, Script(f));
    RunAndCapture(1);
  }
  std::vector<uint8_t> inMovie(QvlFreezeStateSize());
  ASSERT_EQ(QvlFreezeToBuffer(inMovie.data(), uint32_t(inMovie.size())), 1);
  RunAndCapture(5);
  // Back to frame 10 while recording: re-recording from there.
  ASSERT_EQ(QvlUnfreezeFromBuffer(inMovie.data(), uint32_t(inMovie.size())), 1);
  EXPECT_TRUE(QvlMovieIsRecording());
  EXPECT_EQ(QvlMovieGetFrameCounter(), 9u);
  QvlMovieStop(1);
  std::vector<uint8_t> file = ReadAll(movie);
  EXPECT_EQ(Le32(file, 12), 1u);  // one re-record
  EXPECT_EQ(Le32(file, 16), 9u);

  // A state without movie input cannot be loaded into a movie.
  std::vector<uint8_t> plain(QvlFreezeStateSize());
  ASSERT_EQ(QvlFreezeToBuffer(plain.data(), uint32_t(plain.size())), 1);
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  EXPECT_EQ(QvlUnfreezeFromBuffer(plain.data(), uint32_t(plain.size())), -5);
  // Read-only: a position past the movie's end is inconsistent with it.
  QvlMovieStop(1);
  EXPECT_EQ(QvlUnfreezeFromBuffer(inMovie.data(), uint32_t(inMovie.size())), 1);  // no movie: MID ignored
}

TEST_F(Movies, CreatingOverAFileIsRefusedUnlessAsked) {
  ASSERT_TRUE(WriteAll(movie, {1, 2, 3}));
  EXPECT_EQ(QvlMovieCreate(movie.c_str(), 0xFF, 1, nullptr, 0), -3);
  EXPECT_EQ(ReadAll(movie), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(QvlMovieCreateReplacing(movie.c_str(), 0xFF, 1, nullptr, 0), 1);
  EXPECT_EQ(QvlMovieCreate(dir.File("x.qmv").c_str(), 0, 1, nullptr, 0), -1);  // no joypad
}

TEST_F(Movies, DamagedFilesAreRefusedOrCut) {
  Record(12);
  const std::vector<uint8_t> good = ReadAll(movie);
  const uint32_t input = Le32(good, 28);
  struct Case {
    const char *what;
    std::vector<uint8_t> file;
    int result;
  };
  std::vector<Case> cases = {
      {"missing", {}, -3},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 40), -1},
      {"magic", [&] { auto f = good; f[1] = 'X'; return f; }(), -1},
      {"version", [&] { auto f = good; PutLe32(f, 4, 6); return f; }(), -2},
      {"state inside the header", [&] { auto f = good; PutLe32(f, 24, 70); return f; }(), -1},
      {"input before the state", [&] { auto f = good; PutLe32(f, 28, 80); return f; }(), -1},
      {"input past the end", [&] { auto f = good; PutLe32(f, 28, 0xFFFFFFF0u); return f; }(), -1},
      {"no input", std::vector<uint8_t>(good.begin(), good.begin() + input), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.qmv");
    unlink(path.c_str());
    if (!c.file.empty()) {
      ASSERT_TRUE(WriteAll(path, c.file));
    }
    EXPECT_EQ(QvlMovieOpen(path.c_str(), true), c.result);
    EXPECT_FALSE(QvlMovieActive());
  }

  // Counts far past the file: only the whole samples there are play.
  std::vector<uint8_t> huge = good;
  PutLe32(huge, 16, 0xFFFFFFFFu);
  PutLe32(huge, 32, 0xFFFFFFFFu);
  huge.resize(input + 5 * 16 + 7);
  ASSERT_TRUE(WriteAll(movie, huge));
  ASSERT_EQ(QvlMovieOpen(movie.c_str(), true), 1);
  EXPECT_EQ(QvlMovieFrameTotal(), 4u);
  RunAndCapture(6);  // the first frame after the start steps nothing; the sixth finds the end
  EXPECT_FALSE(QvlMovieActive());
}

// A movie that cannot be played says why.
TEST_F(Movies, RefusalsSayWhy) {
  Record(12);
  const std::vector<uint8_t> good = ReadAll(movie);
  struct Case {
    const char *what;
    std::vector<uint8_t> file;
    const char *said;
  };
  const std::vector<uint8_t> text(100, 'x');
  const Case cases[] = {
      {"missing", {}, "Movie bad.qmv: not found"},
      {"text", text, "Movie bad.qmv: not a movie"},
      {"cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), "Movie bad.qmv: damaged or cut short"},
      {"good", good, "Movie bad.qmv: of another game"},  // opened with another ROM loaded
  };
  const std::string path = dir.File("bad.qmv");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    unlink(path.c_str());
    if (!c.file.empty()) {
      ASSERT_TRUE(WriteAll(path, c.file));
    }
    if (c.said == cases[3].said) {
      ASSERT_TRUE(RunRom(RomPath("demo"), 0).loaded);
    }
    testing::internal::CaptureStdout();
    EXPECT_NE(QvlMovieOpen(path.c_str(), true), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.said), std::string::npos);
  }
}

TEST_F(Movies, InformationReadWithoutOpening) {
  const char title[] = "Any%";
  ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0x03, 1, title, 4), 1);
  RunAndCapture(4);
  QvlMovieStop(1);
  SMovieInfo info;
  ASSERT_EQ(QvlMovieReadInfo(movie.c_str(), &info), 1);
  EXPECT_EQ(info.frame_count, 3u);
  EXPECT_EQ(info.controller_mask, 0x03);
  EXPECT_EQ(info.metadata, std::vector<uint16_t>({'A', 'n', 'y', '%'}));
  EXPECT_EQ(info.rom_crc32, Memory.RomCRC32);
  EXPECT_EQ(std::string(info.rom_name), std::string(Memory.RomName, strnlen(Memory.RomName, 23)));
  EXPECT_FALSE(QvlMovieActive());
  EXPECT_EQ(QvlMovieReadInfo(dir.File("none.qmv").c_str(), &info), -3);
}

TEST(MovieFormat, SampleSizes) {
  const uint8_t joypads[2] = {1, 1}, pointers[2] = {2, 3}, justifier[2] = {4, 0};
  EXPECT_EQ(QvlMovieSampleSize(0xFF, joypads), 16u);
  EXPECT_EQ(QvlMovieSampleSize(0x03, joypads), 4u);
  EXPECT_EQ(QvlMovieSampleSize(0x01, pointers), 13u);
  EXPECT_EQ(QvlMovieSampleSize(0x01, justifier), 13u);
}

}  // namespace
