// The MSU-1 over data files and tracks made here: ports, seeking, reading,
// playing, looping, volume, resuming, missing and header-only tracks, the
// ".msu1" archive and its patch, and the audio reaching the mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "cart_fixtures.h"
#include "cart/stream.h"
#include "chips/msu1.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "patch_encoders.h"
#include "settings.h"

#ifdef QVL_HAVE_MINIZIP
#include <zip.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<std::pair<int16_t, int16_t>>;

// Builds a track file in memory: four signature bytes, the loop point as a little-endian 32-bit
// frame number, then four bytes per frame, left before right, low byte first. The header takes 8
// bytes, so frame n lies at 8 + 4n, which is where the positions checked in the tests come from.
Bytes Track(const Frames &frames, uint32_t loop) {
  Bytes b = {'M', 'S', 'U', '1', uint8_t(loop), uint8_t(loop >> 8), uint8_t(loop >> 16), uint8_t(loop >> 24)};
  for (auto &f : frames) {
    b.push_back(uint8_t(f.first));
    b.push_back(uint8_t(uint16_t(f.first) >> 8));
    b.push_back(uint8_t(f.second));
    b.push_back(uint8_t(uint16_t(f.second) >> 8));
  }
  return b;
}

// Gives each frame a value that tells its index: with step 10, frame 0 is (10, -10) and frame 50
// is (510, -510). No frame is zero for a nonzero step, so silence can't pass for track data, and
// the opposite signs show swapped channels. n x step must fit in 16 bits.
Frames Ramp(int n, int16_t step) {
  Frames f;
  for (int i = 0; i < n; i++) f.push_back({int16_t((i + 1) * step), int16_t(-(i + 1) * step)});
  return f;
}

#ifdef QVL_HAVE_MINIZIP
// An ASSERT here leaves only this helper, not the calling test, which then goes on without a
// complete archive.
void WriteZip(const std::string &path, const std::vector<std::pair<std::string, Bytes>> &members) {
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (auto &m : members) {
    ASSERT_EQ(zipOpenNewFileInZip(z, m.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1), ZIP_OK);
    if (!m.second.empty()) zipWriteInFileInZip(z, m.second.data(), unsigned(m.second.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}
#endif

// Points the unit at a temporary directory and gives it a ring of its own. A test puts its files
// there first, then calls Reset, which looks for them, drives the ports, makes audio with Run and
// takes it back with Drain. Memory, the settings, the ring and the unit's state are globals shared
// by all tests, so SetUp puts them in a known state.
class MSU1Test : public ::testing::Test {
 protected:
  cartfix::TempDir dir;
  // Copied when the fixture is constructed, before SetUp changes anything, so TearDown can put the
  // user's settings back.
  SEmulatorSettings saved = EmulatorSettings;

  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    FrontendBaseDirectory[0] = 0;
    EmulatorSettings.MSU1 = 1;  // the user's switch, on unless -nomsu1
    SetRom("game.sfc");
    // 65536 values are 32768 stereo pairs, well above the 4410 pairs of the longest Run in the
    // single-threaded tests, so frames are dropped only where a test makes the ring smaller.
    QvlAllocateResampler(MSU1Resampler, 1 << 16);
    // One pair out for each pair in, so the drained values can be compared with the file's frames
    // exactly.
    MSU1Resampler.Step = 1.0f;
    MSU1SetResampler(&MSU1Resampler);
  }
  void TearDown() override {
    MSU1CloseStreams();
    EmulatorSettings = saved;
    Memory.RomFileName[0] = 0;
  }
  void SetRom(const std::string &name) {
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", dir.File(name).c_str());
  }
  void Put(const std::string &name, const Bytes &b) { cartfix::WriteFile(dir.File(name), b); }
  // The console's reset of the unit; the ring is emptied by its consumer.
  void Reset() {
    cartfix::StdoutCapture quiet;
    MSU1Reset();
    MSU1OpenData();
    quiet.Take();
    Drain();
  }
  // Runs f with its messages kept off the test output.
  template <class F>
  static void Quiet(F f) {
    cartfix::StdoutCapture quiet;
    f();
    quiet.Take();
  }
  static void Port(int p, uint8_t v) { MSU1WritePort(p, v); }
  static void Select(uint16_t track) {
    cartfix::StdoutCapture quiet;
    Port(4, uint8_t(track));
    Port(5, uint8_t(track >> 8));
    quiet.Take();
  }
  // Writes the low byte first and port 3 last. The order matters: port 3 is the one that makes the
  // pending position take effect.
  static void SeekData(uint32_t pos) {
    for (int i = 0; i < 4; i++) Port(i, uint8_t(pos >> (8 * i)));
  }
  // Output for k sound-unit frames: k x 4410 / 3204 track frame slots.
  static void Run(int k) { MSU1GenerateAudio(2 * k); }
  // Every value the ring holds, emptied.
  static Frames Drain() {
    int16_t buf[4096];
    Frames out;
    int32_t n;
    QvlMixSoundOutput(buf, 0);  // lets the consumer honour a pending clear
    while ((n = QvlResampleAvailable(MSU1Resampler, buf, 4096)) > 0)
      for (int32_t i = 0; i < n; i += 2) out.push_back({buf[i], buf[i + 1]});
    return out;
  }
};

TEST_F(MSU1Test, PortsWithoutFiles) {
  Reset();
  EXPECT_FALSE(EmulatorSettings.HasMSU1);
  EXPECT_EQ(MSU1ReadPort(0), 0x02);
  const uint8_t id[] = {0x53, 0x2D, 0x4D, 0x53, 0x55, 0x31};
  for (int p = 2; p < 8; p++) EXPECT_EQ(MSU1ReadPort(p), id[p - 2]) << p;
  EXPECT_EQ(MSU1ReadPort(1), 0);  // no data file
  SeekData(0x1000);
  // The position is stored even though there is no file to move in.
  EXPECT_EQ(MSU1State.MSU1_DATA_POS, 0x1000u);
  EXPECT_EQ(MSU1ReadPort(1), 0);
}

// -nomsu1 holds through every reset, although the files are there.
TEST_F(MSU1Test, UserSwitchHoldsThroughReset) {
  Put("game.msu", {1, 2, 3});
  EmulatorSettings.MSU1 = 0;
  Reset();
  EXPECT_FALSE(EmulatorSettings.HasMSU1);
  EmulatorSettings.MSU1 = 1;
  Reset();
  EXPECT_TRUE(EmulatorSettings.HasMSU1);
}

TEST_F(MSU1Test, DataSeekAndRead) {
  Bytes data(0x3000);
  // The i >> 8 term makes each 256-byte page differ from the one before it by one. With i * 7
  // alone the pattern would repeat every 256 bytes, and a read from the wrong page would go
  // unnoticed.
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7 + (i >> 8));
  Put("game.msu", data);
  Reset();
  EXPECT_TRUE(EmulatorSettings.HasMSU1);
  EXPECT_EQ(MSU1ReadPort(1), data[0]);
  // Ports 0-2 only change the pending value; port 3 moves.
  Port(2, 0x00);
  Port(0, 0x34);
  Port(1, 0x12);
  // The first read moved the position to 1 and the three port writes left it there, so this is
  // still the second byte.
  EXPECT_EQ(MSU1ReadPort(1), data[1]);
  Port(3, 0x00);
  EXPECT_EQ(MSU1State.MSU1_DATA_POS, 0x1234u);
  EXPECT_EQ(MSU1ReadPort(1), data[0x1234]);
  EXPECT_EQ(MSU1ReadPort(1), data[0x1235]);
  EXPECT_EQ(MSU1State.MSU1_DATA_POS, 0x1236u);
  SeekData(0x0FFE);  // across a read-ahead block
  for (uint32_t i = 0x0FFE; i < 0x1003; i++) ASSERT_EQ(MSU1ReadPort(1), data[i]) << i;
  SeekData(0x2FFF);
  EXPECT_EQ(MSU1ReadPort(1), data[0x2FFF]);
  // A read at the end gives 0 and does not advance, so the position stays at the file size,
  // 0x3000. The seek that follows shows that reading works again afterwards.
  EXPECT_EQ(MSU1ReadPort(1), 0);  // at the end
  EXPECT_EQ(MSU1State.MSU1_DATA_POS, 0x3000u);
  SeekData(0x10);
  EXPECT_EQ(MSU1ReadPort(1), data[0x10]);

  // After a freeze-state load the data file is reopened at the saved position.
  MSU1CloseStreams();
  // Stands in for the state load, which restores the position but no open stream.
  MSU1State.MSU1_DATA_POS = 0x2000;
  Quiet(MSU1PostLoadState);
  EXPECT_EQ(MSU1ReadPort(1), data[0x2000]);
}

TEST_F(MSU1Test, PlayToTheEnd) {
  const Frames f = Ramp(100, 10);
  Put("game-1.pcm", Track(f, 0));
  Reset();
  Select(1);
  EXPECT_EQ(MSU1ReadPort(0) & MSU1_AUDIO_ERROR, 0);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);
  Port(6, 255);
  Port(7, 0x01);
  EXPECT_EQ(MSU1ReadPort(0), 0x12);
  Run(3204);  // exactly 4410 frame slots
  const Frames out = Drain();
  ASSERT_EQ(out.size(), 4410u);
  for (size_t i = 0; i < f.size(); i++) ASSERT_EQ(out[i], f[i]) << i;
  for (size_t i = f.size(); i < out.size(); i++) ASSERT_EQ(out[i], std::make_pair(int16_t(0), int16_t(0))) << i;
  EXPECT_EQ(MSU1ReadPort(0) & (MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING), 0);
  // The 8-byte header plus 100 frames of 4 bytes: the position stops at the end of the file while
  // the remaining 4310 slots are filled with silence.
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u + 400u);
}

TEST_F(MSU1Test, Volume) {
  const Frames f = {{1000, -32768}, {32767, -1}};
  Put("game-1.pcm", Track(f, 0));
  struct Case {
    uint8_t volume;
    Frames expect;
  };
  // The expected values are sample x volume / 255, cut toward zero. At 254, 1000 gives 996.08, so
  // 996, and -32768 gives -32639.5, so -32639; -1 becomes 0. Only 255 leaves samples unchanged,
  // which is why the other tests that compare sample values set it.
  const Case cases[] = {
      {255, {{1000, -32768}, {32767, -1}}},
      {254, {{996, -32639}, {32638, 0}}},
      {128, {{501, -16448}, {16447, 0}}},
      {0, {{0, 0}, {0, 0}}},
  };
  for (const Case &c : cases) {
    Reset();
    Select(1);
    Port(6, c.volume);
    Port(7, 0x01);
    Run(2);  // two slots
    const Frames out = Drain();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], c.expect[0]) << int(c.volume);
    EXPECT_EQ(out[1], c.expect[1]) << int(c.volume);
  }
}

TEST_F(MSU1Test, RepeatFromTheLoopPoint) {
  const Frames abc = {{1, -1}, {2, -2}, {3, -3}};
  struct Case {
    uint32_t loop;
    std::vector<int16_t> lefts;
  };
  // The loop point counts frames, not bytes: 1 leads back to byte 8 + 4 x 1 = 12, the second
  // frame. With three frames, 3 is byte 20, the end of the file, where there is nothing to play.
  const Case cases[] = {
      {1, {1, 2, 3, 2, 3, 2, 3, 2}},
      {0, {1, 2, 3, 1, 2, 3, 1, 2}},
      {3, {1, 2, 3, 1, 2, 3, 1, 2}},  // at the end: back to the first frame
      {9, {1, 2, 3, 1, 2, 3, 1, 2}},  // beyond it: the same
  };
  for (const Case &c : cases) {
    Put("game-1.pcm", Track(abc, c.loop));
    Reset();
    Select(1);
    Port(6, 255);
    Port(7, 0x03);
    Run(6);  // eight slots
    const Frames out = Drain();
    ASSERT_GE(out.size(), c.lefts.size());
    for (size_t i = 0; i < c.lefts.size(); i++) EXPECT_EQ(out[i].first, c.lefts[i]) << "loop " << c.loop << " at " << i;
    EXPECT_NE(MSU1ReadPort(0) & MSU1_AUDIO_PLAYING, 0);
  }
}

TEST_F(MSU1Test, RepeatingATrackWithoutFramesStops) {
  // A header alone is a valid track, so selecting it raises no error. Repeating it must still end:
  // going back to the loop point never yields a frame.
  Put("game-2.pcm", Track({}, 0));
  Reset();
  Select(2);
  EXPECT_EQ(MSU1ReadPort(0) & MSU1_AUDIO_ERROR, 0);
  Port(6, 255);
  Port(7, 0x03);
  Run(100);  // returns, with silence
  EXPECT_EQ(MSU1ReadPort(0) & (MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING), 0);
  const Frames out = Drain();
  EXPECT_EQ(out.size(), size_t(100 * 4410 / 3204));
  for (auto &p : out) ASSERT_EQ(p, std::make_pair(int16_t(0), int16_t(0)));
}

TEST_F(MSU1Test, MissingAndBadTracks) {
  Put("game-1.pcm", Track(Ramp(10, 5), 0));
  Bytes bad = Track(Ramp(10, 5), 0);
  bad[3] = 'X';
  Put("game-4.pcm", bad);
  Put("game-5.pcm", Bytes{'M', 'S', 'U', '1', 0});  // cut inside the loop point
  Reset();
  // In turn: no such file, a wrong signature, and a header cut short. All three must end in the
  // same error state, and selecting a good track afterwards must clear it.
  for (uint16_t t : {9, 4, 5}) {
    Select(t);
    EXPECT_NE(MSU1ReadPort(0) & MSU1_AUDIO_ERROR, 0) << t;
    Port(7, 0x01);  // ignored while the error stands
    EXPECT_EQ(MSU1ReadPort(0) & MSU1_AUDIO_PLAYING, 0) << t;
    Run(10);
    for (auto &p : Drain()) ASSERT_EQ(p, std::make_pair(int16_t(0), int16_t(0))) << t;
  }
  Select(1);
  EXPECT_EQ(MSU1ReadPort(0) & MSU1_AUDIO_ERROR, 0);
  Port(7, 0x01);
  EXPECT_NE(MSU1ReadPort(0) & MSU1_AUDIO_PLAYING, 0);
}

TEST_F(MSU1Test, ResumeOnce) {
  Put("game-1.pcm", Track(Ramp(100, 10), 0));
  Put("game-2.pcm", Track(Ramp(5, 1), 0));
  Reset();
  Select(1);
  Port(6, 255);
  Port(7, 0x01);
  while (MSU1State.MSU1_AUDIO_POS < 48) Run(1);
  // Run(1) may advance more than one frame, so the place is read back instead of assumed to be 48.
  const uint32_t kept = MSU1State.MSU1_AUDIO_POS;
  Port(7, 0x04);  // stop and keep the place
  EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 1u);
  EXPECT_EQ(MSU1State.MSU1_RESUME_POS, kept);
  Select(2);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);
  Select(1);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, kept);
  // The kept place is used up by the first selection that matches it. The empty mark is 0xFFFFFFFF
  // because 0 is a valid track number.
  EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 0xFFFFFFFFu);
  // Removes the frames played before the stop, so that the next value drained is the first one
  // after resuming.
  Drain();
  Port(7, 0x01);
  Run(1);
  // The next frame has index (kept - 8) / 4 and Ramp gives it (index + 1) x 10. For kept = 48 that
  // is frame 10, value 110.
  EXPECT_EQ(Drain().at(0).first, int16_t((kept - 8) / 4 * 10 + 10));
  Select(1);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);

  // Right after a reset nothing is kept: track 0 starts at its first frame.
  Put("game-0.pcm", Track(Ramp(5, 1), 0));
  Reset();
  Select(0);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);
}

TEST_F(MSU1Test, FullRingDropsFrames) {
  QvlAllocateResampler(MSU1Resampler, 8);  // room for three pairs
  MSU1Resampler.Step = 1.0f;
  Put("game-1.pcm", Track(Ramp(100, 10), 0));
  Reset();
  Select(1);
  Port(6, 255);
  Port(7, 0x01);
  Run(8);  // eleven slots
  // The track moves on by all eleven frames, 44 bytes, although only three found room: a full ring
  // must not slow the track down.
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u + 44u);
  // Counts single values, not pairs: three pairs are 6.
  EXPECT_EQ(MSU1Samples(), 6);
  const Frames out = Drain();
  ASSERT_EQ(out.size(), 3u);
  // The third frame of the track, so the oldest frames stay and the later ones are lost.
  EXPECT_EQ(out[2].first, 30);
}

// A clear silences what the ring held when it was asked for and keeps its
// length; what the unit put in after the request plays.
TEST_F(MSU1Test, ClearSilencesWhatCameBefore) {
  QvlAllocateResampler(MSU1Resampler, 64);
  MSU1Resampler.Step = 1.0f;
  for (int i = 1; i <= 5; i++) QvlPushSoundFrame(&MSU1Resampler, int16_t(i), int16_t(-i));
  QvlRequestMSU1RingClear();
  for (int i = 6; i <= 7; i++) QvlPushSoundFrame(&MSU1Resampler, int16_t(i), int16_t(-i));
  const Frames out = Drain();
  ASSERT_EQ(out.size(), 7u);
  for (size_t i = 0; i < 5; i++) EXPECT_TRUE(out[i].first == 0 && out[i].second == 0) << i;
  EXPECT_EQ(out[5].first, 6);
  EXPECT_EQ(out[6].second, -7);
  EXPECT_FALSE(QvlMSU1RingClearPending());
}

TEST_F(MSU1Test, PostLoadReopensAPlayingTrack) {
  Put("game-1.pcm", Track(Ramp(100, 10), 0));
  Reset();
  Select(1);
  Port(6, 255);
  Port(7, 0x01);
  Run(10);
  MSU1CloseStreams();
  // Frame 50, whose value in the ramp is 510. Run(10) got only to about frame 13, so the 510 below
  // can come only from the position set here.
  MSU1State.MSU1_AUDIO_POS = 8 + 4 * 50;
  Quiet(MSU1PostLoadState);
  // What the ring held is silenced, not dropped: it stays as long as the
  // main ring's sound of the same time.
  const Frames before = Drain();
  EXPECT_FALSE(before.empty());
  for (const auto &f : before) EXPECT_TRUE(f.first == 0 && f.second == 0);
  Run(1);
  EXPECT_EQ(Drain().at(0).first, 510);
  MSU1CloseStreams();
  remove(dir.File("game-1.pcm").c_str());
  Quiet(MSU1PostLoadState);
  // The mask takes in the playing and repeating bits as well, so equality also shows that playback
  // stopped when the track could not be reopened.
  EXPECT_EQ(MSU1ReadPort(0) & 0x38, MSU1_AUDIO_ERROR);
}

#ifdef QVL_HAVE_MINIZIP
TEST_F(MSU1Test, ArchiveMembersByTheirEnding) {
  Bytes data = {9, 8, 7, 6};
  // Track 13 comes before track 3 on purpose: a search for an ending of "3.pcm" without the dash
  // would find it first. The folder and the "x" before the dash don't matter, and neither does the
  // upper case of "X.MSU".
  WriteZip(dir.File("game.msu1"), {{"x-13.pcm", Track(Ramp(4, 222), 0)},
                                   {"music/x-3.pcm", Track(Ramp(4, 111), 0)},
                                   {"X.MSU", data}});
  Reset();
  EXPECT_TRUE(EmulatorSettings.HasMSU1);
  EXPECT_EQ(MSU1ReadPort(1), 9);
  SeekData(2);
  EXPECT_EQ(MSU1ReadPort(1), 7);
  Port(6, 255);
  for (uint16_t t : {3, 13}) {
    Select(t);
    ASSERT_EQ(MSU1ReadPort(0) & MSU1_AUDIO_ERROR, 0) << t;
    Port(7, 0x01);
    Run(1);
    EXPECT_EQ(Drain().at(0).first, t == 3 ? 111 : 222) << t;
  }
  {
    cartfix::StdoutCapture out;
    CStream *s = MSU1OpenFile("-3.pcm", true);
    ASSERT_NE(s, nullptr);
    s->Close();
    EXPECT_NE(out.Take().find("Using msu file music/x-3.pcm in " + dir.File("game.msu1") + ".\n"), std::string::npos);
  }
  // A loose file wins over the archive.
  Put("game-3.pcm", Track(Ramp(4, 333), 0));
  // No Reset is needed in between: each selection looks for the file anew.
  Select(3);
  Port(7, 0x01);
  Run(1);
  EXPECT_EQ(Drain().at(0).first, 333);
}

TEST_F(MSU1Test, PresenceByArchiveOrExtension) {
  Reset();
  EXPECT_FALSE(MSU1DataPresent());
  WriteZip(dir.File("game.msu1"), {{"readme.txt", {1}}});
  EXPECT_TRUE(MSU1DataPresent());  // the archive alone counts
  remove(dir.File("game.msu1").c_str());
  // Only the name is set and no such file is made, so the extension alone decides, in either case
  // of letters.
  SetRom("other.MSU1");
  EXPECT_TRUE(MSU1DataPresent());
}

TEST_F(MSU1Test, PatchFromTheArchive) {
  using namespace patchenc;
  const Bytes original = Image(0x8000, 5);
  Bytes target = original;
  for (int i = 0; i < 64; i++) target[0x100 + i] ^= 0x5A;
  WriteZip(dir.File("game.msu1"), {{"game-1.pcm", Track({}, 0)}, {"patch.bps", BpsEncode(original, target)}});
  memcpy(Memory.ROM, original.data(), original.size());
  uint32_t size = uint32_t(original.size());
  EmulatorSettings.NoPatch = false;
  EmulatorSettings.IgnorePatchChecksum = false;
  std::string printed;
  {
    cartfix::StdoutCapture out;
    Memory.ApplyRomPatches(dir.File("game.sfc").c_str(), false, size);
    printed = out.Take();
  }
  EXPECT_NE(printed.find("Using BPS patch game.msu1"), std::string::npos) << printed;
  EXPECT_EQ(Bytes(Memory.ROM, Memory.ROM + size), target);

  // An image that is itself the archive is not patched from it.
  memcpy(Memory.ROM, original.data(), original.size());
  // The archive with its patch is still in the directory, so an unchanged image shows that the
  // patch was passed over, not that it was missing.
  SetRom("game.msu1");
  {
    cartfix::StdoutCapture out;
    Memory.ApplyRomPatches(dir.File("game.msu1").c_str(), false, size);
    out.Take();
  }
  EXPECT_EQ(Bytes(Memory.ROM, Memory.ROM + size), original);
}
#endif

// Adds the sound unit and the mixer to the fixture. StartTrack leaves a repeating track of
// constant level playing, so each mixed pair can be judged on its own, without knowing which frame
// it came from.
class MSU1MixTest : public MSU1Test {
 protected:
  std::vector<uint8_t> soundRam = std::vector<uint8_t>(65536, 0);
  void SetUp() override {
    MSU1Test::SetUp();
    EmulatorSettings.SoundRate = 32000;
    EmulatorSettings.SoundInputRate = 32000;
    EmulatorSettings.SoundMute = 0;
    SoundCoupling.SpeedupFactor = 256;
  }
  void TearDown() override {
    // The DSP holds a bare pointer into soundRam, which goes away with the fixture, so it must be
    // cleared here.
    SoundDsp.Output = nullptr;
    SoundDsp.Ram = nullptr;
    MSU1Test::TearDown();
    QvlAllocateResampler(MSU1Resampler, 1 << 16);
  }
  void StartTrack(int frames) {
    Frames f(size_t(frames), {1000, -2000});
    Put("game-1.pcm", Track(f, 0));
    // One byte is enough for the unit to be reported as present.
    Put("game.msu", {0});
    Reset();
    ASSERT_TRUE(EmulatorSettings.HasMSU1);
    ASSERT_EQ(QvlSetupSound(100), 1);
    Select(1);
    Port(6, 255);
    // Play and repeat: the track can't run out however long a test goes on.
    Port(7, 0x03);
    int16_t none[2];
    // A mix of no samples carries out a clear still pending from Reset, which would otherwise
    // silence frames the test is about to count on.
    QvlMixSoundOutput(none, 0);
  }
};

TEST_F(MSU1MixTest, TrackAudioReachesTheMixerWithTheDspOutput) {
  StartTrack(4000);
  SoundDsp.Ram = soundRam.data();
  SoundDsp.Power();  // silent: every voice off
  // One stereo frame comes out every 32 clocks, so this makes 1000 frames, the 2000 values checked
  // next. The track runs at its own rate and gives about 1376 frames for the same time.
  SoundDsp.Run(32 * 1000);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 2000);
  EXPECT_NEAR(MSU1Samples(), 2 * 1000 * 4410 / 3204, 2);
  // 800 pairs, fewer than the 1000 waiting in the main ring, so the mix can be filled completely.
  std::vector<int16_t> out(1600);
  ASSERT_EQ(QvlMixSoundOutput(out.data(), int32_t(out.size())), 1);
  // After the resampler's history has filled, the mix is the track's level.
  for (size_t i = 40; i < out.size(); i += 2) {
    ASSERT_NEAR(out[i], 1000, 1) << i;
    ASSERT_NEAR(out[i + 1], -2000, 1) << i;
  }
}

TEST_F(MSU1MixTest, ProducerAndAudioThreadShareTheRing) {
  StartTrack(3000);
  MSU1Resampler.Step = 1.0f;  // plain copies: every value is a track value or silence
  std::atomic<bool> done(false), bad(false);
  std::atomic<int> mixes(0);
  std::thread consumer([&] {
    std::vector<int16_t> out(256);
    while (!done.load()) {
      // Anything but 1 means that no buffer was mixed, so out holds nothing to check and the
      // thread tries again.
      if (QvlMixSoundOutput(out.data(), int32_t(out.size())) != 1) continue;
      for (size_t i = 0; i < out.size(); i += 2) {
        const bool track = out[i] == 1000 && out[i + 1] == -2000;
        const bool silence = out[i] == 0 && out[i + 1] == 0;
        // A pair put together from two different moments, such as (1000, 0) or (-2000, 1000),
        // matches neither case. The result goes into a flag and is checked after the join, on the
        // test's own thread.
        if (!track && !silence) bad = true;
      }
      mixes++;
    }
  });
  cartfix::StdoutCapture quiet;
  // Runs until the audio thread has mixed a good number of buffers too.
  for (int i = 0; i < 200000 || mixes.load() < 100; i++) {
    QvlPushSoundFrame(&MainResampler, 0, 0);
    MSU1GenerateAudio(2);
    // Asks for a clear while the consumer may be in the middle of a read, which is the meeting of
    // the two threads this test is after.
    if (i % 20000 == 19999) MSU1PostLoadState();  // reopens the track and empties the ring
  }
  // Must come before the join, since the consumer's loop ends only on this flag.
  done = true;
  consumer.join();
  quiet.Take();
  EXPECT_FALSE(bad.load());
}

}  // namespace
