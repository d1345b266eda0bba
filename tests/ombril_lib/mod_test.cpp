// Ombril's module loader and player: modules built here, stepped tick by
// tick on an offline mixer, and played through the engine (offline and on
// SDL's dummy audio driver).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mod_builder.h"
#include "ombril_mod.h"
#include "platform/ahi.h"

namespace {
constexpr uint16_t kC2 = 428, kC3 = 214;

uint32_t Freq(uint16_t period) { return uint32_t(7093789.0f / (float(period) * 2.0f)); }

// A module parsed and set up for stepping: first PlayMOD is a row tick.
struct Stepper {
  ModModule mod;
  std::vector<uint8_t> bytes;
  explicit Stepper(const ModBuilder &b) : bytes(b.Bytes()) {
    std::string err;
    ok = ModParse(bytes.data(), bytes.size(), &mod, &err);
    EXPECT_TRUE(ok) << err;
    QvlAhiAudioParams p;
    p.Channels = 4;
    p.Sounds = 31;
    mod.audio = QvlAhiAllocAudio(p);
    for (uint16_t i = 0; i < 31; ++i) {
      if (mod.samples[i].length) QvlAhiLoadSound(mod.audio, i, AHIST_M8S, mod.samples[i].data, mod.samples[i].length);
    }
    mod.playing = 1;
    esModTick = 6;
  }
  ~Stepper() {
    QvlAhiFreeAudio(mod.audio);
    esFreeModule(&mod);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) PlayMOD(&mod);
  }
  QvlAhiChannelInfo Ch(int c) { return QvlAhiChannelState(mod.audio, c); }
  bool ok = false;
};

ModBuilder OneSample(uint8_t volume = 64) {
  ModBuilder b;
  b.samples[0].data = ModBuilder::Square(2048, 32);
  b.samples[0].volume = volume;
  b.samples[0].loopStart = 0;
  b.samples[0].loopLength = 2048;
  return b;
}

std::string TempPath(const char *name) { return testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name; }
}  // namespace

TEST(OmbrilModLoader, LayoutNotesAndPatterns) {
  ModBuilder b = OneSample();
  b.orders = {0, 5, 2};
  b.At(0, 0, 0) = {1, kC2, 0, 0};
  b.At(0, 1, 1) = {0, 0, 0, 0};
  b.At(5, 3, 2) = {17, 429, 0xC, 0x20};
  Stepper s(b);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.mod.patternCount, 6);
  EXPECT_EQ(s.mod.songLength, 3);
  EXPECT_EQ(s.mod.channels, 4);
  EXPECT_EQ(s.mod.speed, 6);
  EXPECT_STREQ(std::string(s.mod.name, 11).c_str(), "test module");
  EXPECT_EQ(s.mod.samples[0].length, 2048u);
  EXPECT_EQ(s.mod.samples[0].loopLength, 2048u);
  const ModCell &c = s.mod.patterns[0][0];
  EXPECT_EQ(c.sample, 1);
  EXPECT_EQ(c.period, kC2);
  EXPECT_EQ(c.noteValid, 1);
  EXPECT_EQ(c.noteIndex, 12);
  EXPECT_EQ(s.mod.patterns[0][5].noteValid, 0);  // period 0
  const ModCell &d = s.mod.patterns[5][3 * 4 + 2];
  EXPECT_EQ(d.sample, 17);
  EXPECT_EQ(d.period, 429);
  EXPECT_EQ(d.noteValid, 0);
  EXPECT_EQ(d.effect, 0xC);
  EXPECT_EQ(d.param, 0x20);
}

TEST(OmbrilModLoader, RejectsAndBoundsUntrustedFiles) {
  std::string err;
  ModModule mod;
  ModBuilder b = OneSample();
  std::vector<uint8_t> bytes = b.Bytes();
  bytes[1080] = 'X';
  EXPECT_FALSE(ModParse(bytes.data(), bytes.size(), &mod, &err));
  EXPECT_EQ(err, "Not a valid ProTracker [M.K.] mod with 31 samples and 4 channels");
  EXPECT_FALSE(ModParse(bytes.data(), 100, &mod, &err));

  bytes = b.Bytes();
  bytes.pop_back();  // sample data cut short
  EXPECT_FALSE(ModParse(bytes.data(), bytes.size(), &mod, &err));
  EXPECT_EQ(err, "fread() failed");
  bytes = b.Bytes();
  bytes.push_back(0);
  EXPECT_FALSE(ModParse(bytes.data(), bytes.size(), &mod, &err));
  EXPECT_NE(err.find("End-of-file expected but not found"), std::string::npos);

  // Song length, sample numbers and loops are kept within the data.
  ModBuilder u = OneSample();
  u.songLengthOverride = 200;
  u.At(0, 0, 0) = {0xFF, kC2, 0, 0};
  u.samples[1].data = ModBuilder::Square(64, 8);
  u.samples[1].loopStart = 100;  // past the end
  u.samples[1].loopLength = 20;
  u.samples[2].data = ModBuilder::Square(64, 8);
  u.samples[2].loopStart = 40;
  u.samples[2].loopLength = 60;  // runs past the end
  Stepper s(u);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.mod.songLength, 128);
  EXPECT_EQ(s.mod.patterns[0][0].sample, 31);
  EXPECT_EQ(s.mod.samples[1].loopLength, 0u);
  EXPECT_EQ(s.mod.samples[2].loopStart, 40u);
  EXPECT_EQ(s.mod.samples[2].loopLength, 24u);
  // Playing every position of the 128-long song stays inside the order table.
  s.mod.speed = 0;
  s.Ticks(64 * 130);
  EXPECT_EQ(s.mod.playing, 0);
}

TEST(OmbrilModLoaderDeathTest, LoadFailuresExitWithOne) {
  const std::string path = TempPath("bad.mod");
  std::vector<uint8_t> bytes = OneSample().Bytes();
  bytes[1081] = '!';
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  ModModule mod;
  EXPECT_EXIT(LoadMOD(path.c_str(), &mod), testing::ExitedWithCode(1),
              "Not a valid ProTracker \\[M.K.\\] mod with 31 samples and 4 channels\nLoadMOD\\(\\) failed");
  EXPECT_EXIT(LoadMOD((path + ".missing").c_str(), &mod), testing::ExitedWithCode(1), "fopen\\(\\) failed");
  remove(path.c_str());
}

TEST(OmbrilModPlayer, SpeedAndPositionJumps) {
  ModBuilder b = OneSample();
  b.orders = {0, 1, 2};
  b.At(0, 0, 0) = {0, 0, 0xF, 0x20};  // 32: ignored
  b.At(0, 1, 1) = {0, 0, 0xF, 0x00};  // speed 0: every tick a row
  b.At(0, 3, 2) = {0, 0, 0xD, 0x64};  // row 64: next position, row 0
  b.At(1, 0, 0) = {0, 0, 0xD, 0x10};  // row 10 of the next position
  b.At(2, 10, 3) = {0, 0, 0xB, 0x09}; // beyond the song: position 0
  b.At(2, 10, 0) = {0, 0, 0xD, 0x00}; // same row: no second advance
  Stepper s(b);
  s.Ticks(1);
  EXPECT_EQ(s.mod.speed, 6);
  EXPECT_EQ(s.mod.row, 1);
  s.Ticks(6);  // row 1 sets speed 0
  EXPECT_EQ(s.mod.speed, 0);
  EXPECT_EQ(s.mod.row, 2);
  s.Ticks(1);
  EXPECT_EQ(s.mod.row, 3);
  s.Ticks(1);  // D64
  EXPECT_EQ(s.mod.orderPos, 1);
  EXPECT_EQ(s.mod.row, 0);
  s.Ticks(1);  // D10
  EXPECT_EQ(s.mod.orderPos, 2);
  EXPECT_EQ(s.mod.row, 10);
  s.Ticks(1);  // B09 then D00 in one row
  EXPECT_EQ(s.mod.orderPos, 0);
  EXPECT_EQ(s.mod.row, 0);
}

TEST(OmbrilModPlayer, SongEndClearsPlaying) {
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {1, kC2, 0xF, 0x01};
  Stepper s(b);
  s.Ticks(63);
  EXPECT_EQ(s.mod.playing, 1);
  s.Ticks(1);
  EXPECT_EQ(s.mod.playing, 0);
  const int row = s.mod.row;
  s.Ticks(5);  // stopped: nothing moves
  EXPECT_EQ(s.mod.row, row);
}

TEST(OmbrilModPlayer, NoteStartsSampleWithVolumeAndPanning) {
  ModBuilder b = OneSample(40);
  b.At(0, 0, 0) = {1, kC2, 0, 0};
  b.At(0, 0, 1) = {1, kC3, 0xC, 0x50};  // volume 0x50 is kept to 64
  Stepper s(b);
  s.Ticks(1);
  EXPECT_EQ(s.Ch(0).Sound, 0);
  EXPECT_EQ(s.Ch(0).Freq, Freq(kC2));
  EXPECT_EQ(s.Ch(0).Volume, 40 * 1024);
  EXPECT_EQ(s.Ch(0).Pan, 0x10000);
  EXPECT_EQ(s.Ch(1).Freq, Freq(kC3));
  EXPECT_EQ(s.Ch(1).Volume, 64 * 1024);
  EXPECT_EQ(s.Ch(1).Pan, 0);
  EXPECT_EQ(s.Ch(2).Sound, AHI_NOSOUND);
  EXPECT_EQ(Freq(113), 31388u);
  EXPECT_EQ(Freq(856), 4143u);
}

TEST(OmbrilModPlayer, ArpeggioStepsBySemitones) {
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {1, kC2, 0x0, 0x47};
  Stepper s(b);
  s.Ticks(1);
  std::vector<uint32_t> seen;
  for (int t = 0; t < 5; ++t) {
    s.Ticks(1);
    seen.push_back(s.Ch(0).Freq);
  }
  // Ticks 1-5: +4 semitones (E-2), +7 (G-2), the note, +4, +7.
  const std::vector<uint32_t> expect{Freq(339), Freq(285), Freq(kC2), Freq(339), Freq(285)};
  EXPECT_EQ(seen, expect);
}

TEST(OmbrilModPlayer, VibratoAndTremoloSwingBothWays) {
  ModBuilder b = OneSample(32);
  b.At(0, 0, 0) = {1, kC2, 0x4, 0x8F};
  b.At(0, 0, 1) = {1, kC2, 0x7, 0x8F};
  for (int r = 1; r < 6; ++r) {
    b.At(0, r, 0) = {0, 0, 0x4, 0x00};
    b.At(0, r, 1) = {0, 0, 0x7, 0x00};
  }
  Stepper s(b);
  s.Ticks(1);
  uint32_t fmin = ~0u, fmax = 0;
  int32_t vmin = 1 << 30, vmax = 0;
  for (int t = 0; t < 30; ++t) {
    s.Ticks(1);
    fmin = std::min(fmin, s.Ch(0).Freq);
    fmax = std::max(fmax, s.Ch(0).Freq);
    vmin = std::min(vmin, s.Ch(1).Volume);
    vmax = std::max(vmax, s.Ch(1).Volume);
  }
  EXPECT_LT(fmin, Freq(kC2));
  EXPECT_GT(fmax, Freq(kC2));
  // Depth 15 at the sine's peak: 255 * 15 >> 7 = 29 periods either way.
  EXPECT_EQ(fmax, Freq(kC2 - 29));
  EXPECT_EQ(fmin, Freq(kC2 + 29));
  EXPECT_LT(vmin, 32 * 1024);
  EXPECT_GT(vmax, 32 * 1024);
  EXPECT_EQ(s.mod.chan[1].volume, 32);  // the stored volume stays
}

TEST(OmbrilModPlayer, SlidesPortamentoAndRowEffects) {
  ModBuilder b = OneSample(10);
  b.At(0, 0, 0) = {1, kC2, 0, 0};
  b.At(0, 1, 0) = {0, kC3, 0x3, 0x10};  // tone portamento toward C-3, 16 a tick
  for (int r = 2; r < 12; ++r) b.At(0, r, 0) = {0, 0, 0x3, 0x00};
  b.At(0, 0, 1) = {1, kC2, 0, 0};
  b.At(0, 1, 1) = {0, 0, 0xA, 0x0F};  // volume slide down 15 from 10
  b.At(0, 0, 2) = {1, kC2, 0x9, 0x20};  // offset 0x2000 past the sample: no start
  b.At(0, 0, 3) = {1, kC2, 0xE, 0xD3};  // note delayed to tick 3
  Stepper s(b);
  s.Ticks(1);
  EXPECT_EQ(s.Ch(2).Sound, AHI_NOSOUND);
  EXPECT_EQ(s.Ch(3).Sound, AHI_NOSOUND);
  s.Ticks(2);
  EXPECT_EQ(s.Ch(3).Sound, AHI_NOSOUND);
  s.Ticks(1);  // tick 3
  EXPECT_EQ(s.Ch(3).Sound, 0);
  EXPECT_EQ(s.Ch(3).Freq, Freq(kC2));
  s.Ticks(4);  // ticks 4 and 5, row 1, then its first effect tick
  EXPECT_EQ(s.mod.chan[1].volume, 0);
  EXPECT_EQ(s.Ch(1).Volume, 0);
  EXPECT_EQ(s.mod.chan[0].period, kC2 - 16);
  s.Ticks(6 * 10);
  EXPECT_EQ(s.mod.chan[0].period, kC3);  // reached, not passed
  EXPECT_EQ(s.mod.chan[1].volume, 0);
}

TEST(OmbrilModPlayer, PatternLoopAndDelay) {
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {0, 0, 0xF, 0x01};
  b.At(0, 1, 0) = {0, 0, 0xE, 0x60};
  b.At(0, 2, 0) = {0, 0, 0xE, 0x62};
  b.At(0, 3, 1) = {0, 0, 0xE, 0xE2};
  Stepper s(b);
  std::vector<int> rows;
  for (int i = 0; i < 10; ++i) {
    s.Ticks(1);
    rows.push_back(s.mod.row);
  }
  // Rows 1-2 three times in all, then row 3 held for two more ticks.
  const std::vector<int> expect{1, 2, 1, 2, 1, 2, 3, 4, 4, 4};
  EXPECT_EQ(rows, expect);
}

TEST(OmbrilModEngine, OfflineRenderHasThePitchOnOneSide) {
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {1, kC2, 0xF, 0x01};
  const std::string path = TempPath("tone.mod");
  ASSERT_TRUE(b.Write(path));
  esAHIOffline = true;
  esModTick = 6;  // the tick counter is shared by all modules: as at start
  esPlayModule(path.c_str());
  std::vector<int16_t> pcm;
  while (!esModuleEnded() && pcm.size() < 44100u * 2 * 5) {
    const size_t at = pcm.size();
    pcm.resize(at + 882 * 2);
    esAHIRender(pcm.data() + at, 882);
  }
  FreeMemoryEGL("MODULE");
  esAHIOffline = false;
  remove(path.c_str());
  EXPECT_TRUE(esModuleEnded());
  EXPECT_EQ(esModulePlaying, 0);
  // 64 ticks of one row each at 50 Hz: 1.28 s.
  EXPECT_NEAR(double(pcm.size() / 2) / 44100.0, 1.28, 0.05);
  int left_energy = 0, crossings = 0;
  for (size_t i = 0; i + 2 < pcm.size(); i += 2) {
    left_energy += pcm[i] != 0;
    crossings += (pcm[i + 1] >= 0) != (pcm[i + 3] >= 0);
  }
  EXPECT_EQ(left_energy, 0);  // channel 0 sits on the right
  // A 32-byte square cycle at C-2's rate: 8287 / 32 = 259 Hz, two sign
  // changes a cycle.
  const double hz = crossings / 2.0 / (double(pcm.size() / 2) / 44100.0);
  EXPECT_NEAR(hz, 259.0, 8.0);
}

TEST(OmbrilModEngine, PlaysToTheEndOnTheDummyDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {1, kC2, 0xF, 0x01};
  b.At(0, 0, 1) = {0, 0, 0xD, 0x50};  // straight to row 50: 14 ticks
  const std::string path = TempPath("dummy.mod");
  ASSERT_TRUE(b.Write(path));
  esPlayModule(path.c_str());
  EXPECT_TRUE(esWaitModuleEnd(20000));
  FreeMemoryEGL("MODULE");
  remove(path.c_str());
}

TEST(OmbrilModEngine, StreamBufferLoopsOnChannelZero) {
  esAHIOffline = true;
  ASSERT_EQ(esAHIStreamInit(), 1);
  uint32_t bytes = 0, samples = 0;
  EXPECT_NE(esAHIStreamBuffer(&bytes, &samples), nullptr);
  EXPECT_GE(bytes, 65536u);
  EXPECT_EQ(samples, bytes / 2);
  EXPECT_EQ(esAHIStreamPosition(), 0u);
  esAHIStreamShutdown();
  esAHIOffline = false;
}

TEST(OmbrilModplay, RendersAWavAndReportsErrors) {
  ModBuilder b = OneSample();
  b.At(0, 0, 0) = {1, kC2, 0, 0};
  const std::string mod = TempPath("play.mod"), wav = TempPath("play.wav");
  ASSERT_TRUE(b.Write(mod));
  const std::string tool = std::string(QVL_TOOLS_DIR) + "/ombril-modplay";
  const std::string quiet = " > /dev/null 2>&1";
  EXPECT_EQ(system((tool + " " + mod + " --render " + wav + " --seconds 0.5" + quiet).c_str()), 0);
  FILE *f = fopen(wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> head(44);
  ASSERT_EQ(fread(head.data(), 1, 44, f), 44u);
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(head[24] | head[25] << 8 | head[26] << 16, 44100);
  EXPECT_EQ(size, 44 + 22050 * 4);
  remove(wav.c_str());
  // A broken module: exit code 1; a usage error: 2.
  std::vector<uint8_t> bad = b.Bytes();
  bad.resize(1000);
  f = fopen(mod.c_str(), "wb");
  fwrite(bad.data(), 1, bad.size(), f);
  fclose(f);
  int rc = system((tool + " " + mod + " --render " + wav + quiet).c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
  rc = system((tool + quiet).c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
  remove(mod.c_str());
}

namespace {
// Renders the first second of a module through the engine, offline.
std::vector<int16_t> RenderSecond(const ModBuilder &b, const char *name) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(b.Write(path));
  esAHIOffline = true;
  esModTick = 6;
  esPlayModule(path.c_str());
  std::vector<int16_t> pcm(44100 * 2);
  esAHIRender(pcm.data(), 44100);
  FreeMemoryEGL("MODULE");
  esAHIOffline = false;
  remove(path.c_str());
  return pcm;
}

TEST(OmbrilModEngine, ChannelsOnOneSideSumWithoutClipping) {
  ModBuilder b;
  b.samples[0].data.resize(2048);
  for (size_t i = 0; i < 2048; ++i) b.samples[0].data[i] = int8_t((i % 32) < 16 ? 127 : -128);
  b.samples[0].loopLength = 2048;
  b.At(0, 0, 0) = {1, kC2, 0xF, 0x01};

  // One channel alone, full range at volume 64, fills the range as it did.
  std::vector<int16_t> one = RenderSecond(b, "one.mod");
  int16_t hi = 0, lo = 0;
  for (size_t i = 1; i < one.size(); i += 2) hi = std::max(hi, one[i]), lo = std::min(lo, one[i]);
  EXPECT_EQ(hi, 127 * 256);
  EXPECT_EQ(lo, -128 * 256);

  // Channel 3 on the same side an octave up at half volume: the sum takes
  // four levels, the outer ones three times the inner ones. Clipped, the
  // outer ones would sit at the range's ends, twice the inner ones.
  b.At(0, 0, 3) = {1, kC3, 0xC, 32};
  std::vector<int16_t> two = RenderSecond(b, "two.mod");
  int outer = 0, inner = 32767, wrong = 0;
  for (size_t i = 1 + 2 * 4410; i < two.size(); i += 2) {  // past the first tenth of a second
    const int v = std::abs(int(two[i]));
    if (v == 0) continue;
    outer = std::max(outer, v);
    inner = std::min(inner, v);
  }
  for (size_t i = 1 + 2 * 4410; i < two.size(); i += 2) {
    const int v = std::abs(int(two[i]));
    wrong += v != 0 && std::abs(v - outer) > outer / 20 && std::abs(v - inner) > inner / 20;
  }
  EXPECT_NEAR(double(outer) / inner, 3.0, 0.1);
  EXPECT_GT(outer, 30000);  // the headroom costs no more than it must
  EXPECT_EQ(wrong, 0);
}
}  // namespace

namespace {
// The frames of a WAV file ombril-modplay rendered; -1 when it has none.
long WavFrames(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  return (size - 44) / 4;
}

TEST(OmbrilModplay, ARenderEndsWhereTheSongStartsOver) {
  struct Jump {
    int pattern, row, channel;
    uint8_t effect, param;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> orders;
    std::vector<Jump> jumps;
    long ticks;  // a row is six ticks; the last one, where the render stops, plays one
  } cases[] = {
      {"a jump to its own position", {0}, {{0, 1, 1, 0xB, 0}}, 6 + 1},
      {"a jump back", {0, 1}, {{1, 3, 2, 0xB, 0}}, 64 * 6 + 3 * 6 + 1},
      {"a break past the last position", {0, 1}, {{1, 0, 0, 0xD, 0}}, 64 * 6 + 1},
      {"a jump forward, then the end", {0, 1, 2}, {{0, 0, 1, 0xB, 2}}, 64 * 6 + 1},
      {"a pattern loop, then the end", {0}, {{0, 0, 1, 0xE, 0x60}, {0, 1, 1, 0xE, 0x62}}, (6 + 62) * 6 - 5},
  };
  const std::string tool = std::string(QVL_TOOLS_DIR) + "/ombril-modplay";
  for (const Case &c : cases) {
    ModBuilder b = OneSample();
    b.orders = c.orders;
    for (size_t p = 0; p < c.orders.size(); ++p) b.At(int(p), 0, 0) = {1, kC2, 0, 0};
    for (const Jump &j : c.jumps) b.At(j.pattern, j.row, j.channel) = {0, 0, j.effect, j.param};
    const std::string mod = TempPath("loop.mod"), wav = TempPath("loop.wav");
    ASSERT_TRUE(b.Write(mod));
    // Bounded: a render that never stops is killed and fails here.
    const int rc = system(("timeout 60 " + tool + " " + mod + " --render " + wav + " > /dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << c.what << ": " << rc;
    EXPECT_EQ(WavFrames(wav), c.ticks * 882) << c.what;
    remove(mod.c_str());
    remove(wav.c_str());
  }
}
}  // namespace

namespace {
// The interleaved 16-bit samples of a render of ombril-modplay.
std::vector<int16_t> RenderWithTool(const ModBuilder &b, const char *name, const char *seconds) {
  const std::string mod = TempPath((std::string(name) + ".mod").c_str()), wav = TempPath((std::string(name) + ".wav").c_str());
  EXPECT_TRUE(b.Write(mod));
  const std::string tool = std::string(QVL_TOOLS_DIR) + "/ombril-modplay";
  const int rc = system(("timeout 60 " + tool + " " + mod + " --render " + wav + " --seconds " + seconds +
                         " > /dev/null 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << rc;
  std::vector<int16_t> pcm;
  FILE *f = fopen(wav.c_str(), "rb");
  if (f) {
    fseek(f, 44, SEEK_SET);
    for (uint8_t b2[2]; fread(b2, 1, 2, f) == 2;) pcm.push_back(int16_t(b2[0] | b2[1] << 8));
    fclose(f);
  }
  remove(mod.c_str());
  remove(wav.c_str());
  return pcm;
}

int FullScale(const std::vector<int16_t> &pcm, size_t from = 0) {
  int n = 0;
  for (size_t i = from; i < pcm.size(); ++i) n += pcm[i] >= 32767 || pcm[i] <= -32767;
  return n;
}

// A full-range square sample, looped: every channel playing it at volume 64
// reaches the ends of 16 bits by itself.
ModBuilder FullSquare() {
  ModBuilder b;
  b.samples[0].data.resize(2048);
  for (size_t i = 0; i < 2048; ++i) b.samples[0].data[i] = int8_t((i % 32) < 16 ? 127 : -128);
  b.samples[0].loopLength = 2048;
  return b;
}
}  // namespace

// Four loud channels, two on each side, come in after a quiet start: the
// mix would pass 16 bits twice over. Nothing reaches full scale, also where
// they come in, and the gain holds steady while they play (no pumping);
// the quiet start plays as mixed.
TEST(OmbrilModplay, FourLoudChannelsStayBelowFullScale) {
  ModBuilder b = FullSquare();
  b.At(0, 0, 0) = {1, kC2, 0xC, 16};   // channel 0 alone at a quarter
  b.At(0, 0, 1) = {0, 0, 0xF, 0x02};    // two ticks a row: 40 ms
  const uint16_t notes[4] = {kC2, 339, 285, kC3};
  for (int ch = 0; ch < 4; ++ch) b.At(0, 16, ch) = {1, notes[ch], 0, 0};
  std::vector<int16_t> pcm = RenderWithTool(b, "loud", "2");
  ASSERT_EQ(pcm.size(), 2u * 88200u);
  EXPECT_EQ(FullScale(pcm), 0);
  size_t onset = 0;
  while (onset < pcm.size() && std::abs(int(pcm[onset])) < 9000) ++onset;
  onset /= 2;
  ASSERT_GT(onset, 25000u);  // row 16 at 0.64 s
  // The quarter-volume start is exact until the look-ahead before the onset.
  int quiet = 0;
  for (size_t i = 2 * 4410; i < 2 * (onset - 441); ++i) quiet = std::max(quiet, std::abs(int(pcm[i])));
  EXPECT_EQ(quiet, 128 * 256 / 4);
  // Every 20 ms after the onset reaches the same level on each side, just
  // below full scale.
  for (int side = 0; side < 2; ++side) {
    int lowest = 32767, highest = 0;
    for (size_t block = onset + 2205; block + 882 <= pcm.size() / 2; block += 882) {
      int peak = 0;
      for (size_t f = block; f < block + 882; ++f) peak = std::max(peak, std::abs(int(pcm[2 * f + size_t(side)])));
      lowest = std::min(lowest, peak);
      highest = std::max(highest, peak);
    }
    EXPECT_GT(lowest, 29000) << side;
    EXPECT_LT(highest, 32767) << side;
    EXPECT_LT(highest - lowest, highest / 50) << side;
  }
}

// A module that fits 16 bits plays as loud as before, exactly as mixed: one
// full-range channel on each side reaches both ends of the range.
TEST(OmbrilModplay, AModuleThatFitsKeepsItsLevel) {
  ModBuilder b = FullSquare();
  b.At(0, 0, 0) = {1, kC2, 0xF, 0x02};
  b.At(0, 0, 1) = {1, kC3, 0, 0};
  std::vector<int16_t> pcm = RenderWithTool(b, "fits", "1");
  ASSERT_EQ(pcm.size(), 2u * 44100u);
  for (int side = 0; side < 2; ++side) {
    int hi = 0, lo = 0;
    for (size_t i = size_t(side); i < pcm.size(); i += 2) hi = std::max<int>(hi, pcm[i]), lo = std::min<int>(lo, pcm[i]);
    EXPECT_EQ(hi, 127 * 256) << side;
    EXPECT_EQ(lo, -128 * 256) << side;
  }
}
