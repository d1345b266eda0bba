// The quiet run of a silent DSP against the full clock schedule: two DSPs take
// the same writes and runs of odd lengths, one with the shortcut and one
// without (--no-idle-skip), and must agree in every stored byte, every output
// frame and every byte of sound RAM after each step.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "dsp_fixture.h"

namespace {

struct Side {
  std::unique_ptr<CSoundDsp> dsp = std::make_unique<CSoundDsp>();
  std::vector<uint8_t> ram;
  SoundResampler ring{};
  bool skip;
  Side(const CSoundDsp &from, const std::vector<uint8_t> &image, bool idleSkip) : ram(image), skip(idleSkip) {
    memcpy(static_cast<void *>(dsp.get()), &from, sizeof from);
    dsp->Ram = ram.data();
    dsp->Output = &ring;
    for (int n = 0; n < 8; n++) dsp->Voices[n].Regs = dsp->Regs + n * 16;
    QvlAllocateResampler(ring, 1 << 16);
  }
  ~Side() { free(ring.Buffer); }
  void Run(int clocks) {
    EmulatorSettings.DisableIdleSkip = !skip;
    dsp->Run(clocks);
    EmulatorSettings.DisableIdleSkip = false;
  }
  std::vector<uint8_t> State() {
    std::vector<uint8_t> block(DSP_STATE_SIZE);
    uint8_t *p = block.data();
    dsp->CopyState(&p, DspStateWriter, block.data() + block.size());
    return block;
  }
  std::vector<int16_t> Out() { return std::vector<int16_t>(ring.Buffer, ring.Buffer + ring.WritePos); }
};

struct Change {
  const char *what;
  std::function<void(CSoundDsp &, std::vector<uint8_t> &)> apply;
};

struct QuietTest : DspFixture {
  std::unique_ptr<Side> fast, full;
  uint32_t seed = 12345;
  int steps = 0;

  void Start() {
    fast = std::make_unique<Side>(SoundDsp, ram, true);
    full = std::make_unique<Side>(SoundDsp, ram, false);
  }
  // The same change on both sides.
  void Both(const std::function<void(CSoundDsp &, std::vector<uint8_t> &)> &change) {
    change(*fast->dsp, fast->ram);
    change(*full->dsp, full->ram);
  }
  void Write(uint8_t a, uint8_t v) {
    Both([&](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(a, v); });
  }
  // Runs of 1 to 80 clocks, compared after each one.
  void Run(int clocks) {
    while (clocks > 0) {
      seed = seed * 1103515245u + 12345u;
      const int n = std::min(clocks, int(1 + (seed >> 16) % 80));
      fast->Run(n);
      full->Run(n);
      clocks -= n;
      steps++;
      ASSERT_EQ(fast->State(), full->State()) << "after step " << steps;
      ASSERT_EQ(fast->ram, full->ram) << "after step " << steps;
    }
    ASSERT_EQ(fast->Out(), full->Out());
  }
  // Each change made at each phase of the sample after `offset` clocks from
  // the fixture's DSP, followed by runs of several lengths.
  void Sweep(const std::vector<Change> &changes, int span = 32) {
    const std::vector<uint8_t> image = ram;
    const int lengths[] = {1, 3, 29, 33, 64, 70};
    for (const Change &c : changes)
      for (int offset = 0; offset < span; offset++)
        for (int length : lengths) {
          SCOPED_TRACE(testing::Message() << c.what << ", after " << offset << " clocks, runs of " << length);
          fast = std::make_unique<Side>(SoundDsp, image, true);
          full = std::make_unique<Side>(SoundDsp, image, false);
          fast->Run(offset);
          full->Run(offset);
          Both(c.apply);
          for (int k = 0; k < 4; k++) {
            fast->Run(length);
            full->Run(length);
            ASSERT_EQ(fast->State(), full->State()) << "run " << k;
            ASSERT_EQ(fast->ram, full->ram) << "run " << k;
          }
          ASSERT_EQ(fast->Out(), full->Out());
        }
  }
};

TEST_F(QuietTest, SilentVoicesRunAsTheFullScheduleDoes) {
  // Voice 0 plays a short sample without loop; the others never play but
  // point at different sources and blocks, so every phase's latches differ.
  SetSource(0, 0x1000, 0x1200);
  SetSource(1, 0x1100, 0x1100);
  SetSource(2, 0x1200, 0x1209);
  Block(0x1000, 0xB0, {0x17, 0x2F, 0x7A, 0x81, 0x90, 0x3C, 0xE4, 0x55});
  Block(0x1009, 0xC5, {0x70, 0x7F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});  // end, no loop: silences
  Block(0x1100, 0x93, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  Block(0x1200, 0x88, {0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F});
  Block(0x1209, 0x8B, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
  SetVoice(0, 0x1000, 0x8F, 0xE0, 0);
  for (int v = 1; v < 8; v++) {
    W(uint8_t(v * 16 + 4), uint8_t(v % 3));
    W(uint8_t(v * 16 + 5), uint8_t(0x80 | v));
  }
  Start();

  Run(32 * 30);  // silence from power-on
  Write(0x4C, 0x01);
  Run(32 * 60);  // plays, reaches the end block and falls silent
  EXPECT_EQ(fast->dsp->Voices[0].Envelope, 0);
  EXPECT_TRUE(fast->dsp->Visible[0x7C] & 1);
  Run(32 * 40);  // silent, still stepping through the loop at pitch 0x1000
  Write(0x02, 0);
  Write(0x03, 0);
  Run(32 * 40);  // silent and still
  Write(0x7C, 0xFF);  // ENDX cleared; the visible byte keeps 0xFF until the next step 7
  Run(1);
  Run(32 * 5);
  // Changes between runs that the silent voices' steps read.
  Both([](CSoundDsp &, std::vector<uint8_t> &r) { r[0x1100] = 0x97; });  // a block header
  Run(32 * 3);
  Both([](CSoundDsp &, std::vector<uint8_t> &r) { r[0x0206] = 0x44; });  // a loop address
  Run(32 * 3);
  Write(0x34, 2);  // a source number
  Run(32 * 3);
  Write(0x5D, 0x03);  // the directory page, latched at clock 28
  Run(32 * 3);
  Write(0x5D, 0x02);
  Write(0x49, 0x55);  // OUTX and ENVX written by the sound CPU
  Write(0x58, 0x66);
  Run(32 * 3);
  Write(0x6C, 0x00);  // echo writes on: they reach the RAM the voices read
  Write(0x6D, 0x02);
  Run(32 * 4);
  Write(0x6C, 0x20);
  Run(32 * 4);
  Both([](CSoundDsp &, std::vector<uint8_t> &r) {  // source 0 again, where the echo wrote
    r[0x200] = 0x00;
    r[0x201] = 0x10;
  });
  Run(32 * 2);
  // Keyed on again it sounds.
  const size_t before = fast->Out().size();
  Write(0x02, 0x00);
  Write(0x03, 0x10);
  Write(0x4C, 0x01);
  Run(32 * 12);
  std::vector<int16_t> out = fast->Out();
  EXPECT_TRUE(std::any_of(out.begin() + long(before), out.end(), [](int16_t s) { return s != 0; }));
  Run(32 * 30);  // and falls silent again
}

// Each change between runs, made at every phase of a silent DSP and followed
// by runs of several lengths: the latch chains in flight at that phase and
// the clocks that latch registers (28, 29, 30) all lie somewhere in between.
TEST_F(QuietTest, ChangesAtEveryPhaseKeepBothSidesEqual) {
  // Every voice played a short sample to its end and was left at pitch 0, so
  // each one stands at its own place in its own source.
  SetSource(0, 0x1000, 0x1000);
  SetSource(1, 0x1100, 0x1109);
  Block(0x1000, 0xB0, {0x17, 0x2F, 0x7A, 0x81, 0x90, 0x3C, 0xE4, 0x55});
  Block(0x1009, 0xB1, {0x17, 0x2F, 0x7A, 0x81, 0x90, 0x3C, 0xE4, 0x55});
  Block(0x1100, 0x91, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  Block(0x1109, 0x95, {0x70, 0x7F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  for (int v = 0; v < 8; v++) {
    SetVoice(v, uint16_t(0x0400 * (v + 1)), uint8_t(0x80 | v), 0xE0, 0);
    W(uint8_t(v * 16 + 4), uint8_t(v & 1));
  }
  W(0x4C, 0xFF);
  sample(60);
  for (int v = 0; v < 8; v++) {
    W(uint8_t(v * 16 + 2), 0);
    W(uint8_t(v * 16 + 3), 0);
  }
  sample(4);  // silent and still
  ASSERT_NE(SoundDsp.Voices[1].BrrAddress, SoundDsp.Voices[2].BrrAddress);
  Sweep({
      {"ENDX written", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x7C, 0x5A); }},
      {"a voice's OUTX written", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x59, 0x21); }},
      {"a voice's ENVX written", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x28, 0x13); }},
      {"a source number", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x44, 1); }},
      {"an ADSR1", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x35, 0x0F); }},
      {"the directory page", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x5D, 0x11); }},
      {"a loop address in RAM", [](CSoundDsp &, std::vector<uint8_t> &r) { r[0x0206] = 0x33; }},
      {"a block header in RAM", [](CSoundDsp &d, std::vector<uint8_t> &r) { r[d.Voices[3].BrrAddress] ^= 0x40; }},
      {"a block byte in RAM", [](CSoundDsp &d, std::vector<uint8_t> &r) {
         r[uint16_t(d.Voices[6].BrrAddress + d.Voices[6].BrrOffset)] ^= 0x99;
       }},
      {"echo writes on over the directory", [](CSoundDsp &d, std::vector<uint8_t> &) {
         d.WriteRegister(0x6D, 0x02);
         d.WriteRegister(0x6C, 0x00);
       }},
      {"a pitch", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x62, 0x40); }},
      {"a key-on", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x4C, 0x02); }},
      {"a key-on at pitch, modulated by a silent voice and modulating one", [](CSoundDsp &d, std::vector<uint8_t> &) {
         d.WriteRegister(0x22, 0x00);
         d.WriteRegister(0x23, 0x08);
         d.WriteRegister(0x2D, 0x0C);
         d.WriteRegister(0x4C, 0x04);
       }},
  });
}

// Voices on the point of falling silent while one still moves through its
// sample, so that the silent run starts at every phase with the last
// outputs, ENVX values and loop bits of the voices on their way: loud ones at
// pitch 0, faint ones (an output below 256, so OUTX stays 0), one modulated
// by a voice that never plays, one decoding a looped block with envelope 0.
TEST_F(QuietTest, VoicesFallingSilentAtEveryPhaseKeepBothSidesEqual) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xB3, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});  // positive: faint OUTX 0
  const std::vector<Change> changes = {
      {"soft reset", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x6C, 0xA0); }},
      {"the voices' block turned into an end without loop",
       [](CSoundDsp &, std::vector<uint8_t> &r) { r[0x1000] = 0xB1; }},
      {"the moving voice's pitch set to 0 and ENDX cleared", [](CSoundDsp &d, std::vector<uint8_t> &) {
         d.WriteRegister(0x52, 0);
         d.WriteRegister(0x53, 0);
         d.WriteRegister(0x7C, 0);
       }},
  };
  const uint8_t players = 0x8E;  // 1 (modulated by 0), 2, 3, 7
  for (bool faint : {false, true}) {
    SCOPED_TRACE(faint ? "faint" : "loud");
    SoundDsp.Power();
    W(0x6C, 0x20);
    W(0x0C, 0x7F);
    W(0x1C, 0x7F);
    W(0x5D, 0x02);
    for (int v = 1; v < 8; v++)
      if (players & (1 << v)) SetVoice(v, v == 1 ? 0x0800 : 0, 0, 0, faint ? 0x01 : 0x7F);
    SetVoice(5, 0x3FFF, 0, 0, 0x7F);
    W(0x2D, 0x02);
    W(0x4C, uint8_t(players | 0x20));
    sample(12);
    W(0x57, 0x00);  // voice 5: envelope 0 at once, and released below
    W(0x5C, 0x20);
    if (faint)      // from 16 down by 1 a sample: outputs below 256, ENVX 0
      for (int v = 1; v < 8; v++)
        if (players & (1 << v)) W(uint8_t(v * 16 + 7), 0xBF);
    sample(4);
    W(0x5C, 0x00);
    sample(2);
    ASSERT_EQ(SoundDsp.Voices[5].Envelope, 0);
    ASSERT_NE(SoundDsp.Voices[7].Envelope, 0);
    if (faint) {
      ASSERT_LT(SoundDsp.Voices[7].Envelope, 16);
    }
    Sweep(changes, 96);
  }
}

// A voice released at an envelope of 1 to 15 over a silent sample: ENVX, OUTX
// and its output already read 0, yet its envelope still falls by 8 a sample,
// still at pitch 0 and moving through its sample.
TEST_F(QuietTest, VoiceReleasedJustAboveZeroKeepsBothSidesEqual) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xB3, {});  // silence, looped
  for (uint16_t pitch : {0, 0x1000}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch);
    SoundDsp.Power();
    W(0x6C, 0x20);
    W(0x5D, 0x02);
    SetVoice(2, pitch, 0, 0, 0x01);  // envelope 16
    KeyOnAndWait(2);
    W(0x27, 0xBF);  // from 16 down by 1 a sample
    sample(2);
    W(0x5C, 0x04);  // taken every other sample
    const DspVoice &v = SoundDsp.Voices[2];
    for (int n = 0; n < 4 && v.EnvMode != ENV_RELEASE; n++) sample(1);
    ASSERT_EQ(v.EnvMode, ENV_RELEASE);
    ASSERT_GT(v.Envelope, 0);
    ASSERT_LT(v.Envelope, 16);
    ASSERT_EQ(R(0x28) | R(0x29), 0);
    Sweep({{"nothing", [](CSoundDsp &, std::vector<uint8_t> &) {}},
           {"the key-off cleared", [](CSoundDsp &d, std::vector<uint8_t> &) { d.WriteRegister(0x5C, 0); }}});
  }
}

// Voices keyed on, silenced, stopped and disturbed at random boundaries, so
// that the DSP falls quiet and wakes again at any phase, with any latch on
// its way: both sides stay equal.
TEST_F(QuietTest, RandomWritesBetweenRunsKeepBothSidesEqual) {
  SetSource(0, 0x1000, 0x1000);
  SetSource(1, 0x1100, 0x1109);
  SetSource(2, 0x1200, 0x1200);
  Block(0x1000, 0xB3, {0x7F, 0x80, 0x7F, 0x80, 0x77, 0x88, 0x7F, 0x80});  // loud, looped
  Block(0x1100, 0xB0, {0x17, 0x2F, 0x7A, 0x81, 0x90, 0x3C, 0xE4, 0x55});
  Block(0x1109, 0xB1, {0x70, 0x7F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});  // ends, no loop
  Block(0x1200, 0xC1, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F});  // ends at once
  W(0x6D, 0x30);
  W(0x7D, 0x01);
  W(0x0D, 0x40);
  W(0x4D, 0x0F);
  for (int v = 0; v < 8; v++) W(uint8_t(v * 16 + 7), 0x7F);
  Start();
  uint32_t r = 99;
  auto next = [&r](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return (r >> 16) % n;
  };
  for (int round = 0; round < 3000; round++) {
    const int voice = int(next(8)), base = voice * 16;
    switch (next(16)) {
      case 0: Write(uint8_t(base + 2), uint8_t(next(256))); Write(uint8_t(base + 3), uint8_t(next(0x40))); break;
      case 1: Write(0x4C, uint8_t(1 << voice)); break;
      case 2: Write(0x5C, uint8_t(next(2) ? 1 << voice : 0)); break;
      case 3: Write(uint8_t(base + 7), uint8_t(next(2) ? 0x7F : next(256))); Write(uint8_t(base + 5), uint8_t(next(2) ? 0 : next(256))); break;
      case 4: Write(uint8_t(base + 4), uint8_t(next(3))); break;
      case 5: Write(0x7C, uint8_t(next(256))); break;
      case 6: Write(uint8_t(base + 8 + next(2)), uint8_t(next(2) ? 0 : next(256))); break;
      case 7: Write(0x6C, uint8_t(next(2) ? 0x20 : 0x00)); break;
      case 8: {
        const uint16_t a = next(2) ? uint16_t(fast->dsp->Voices[voice].BrrAddress + next(9)) : uint16_t(0x200 + next(12));
        const uint8_t b = uint8_t(next(256));
        Both([&](CSoundDsp &, std::vector<uint8_t> &m) { m[a] = b; });
        break;
      }
      case 9: Write(0x5D, uint8_t(next(2) ? 0x02 : 0x10)); break;
      case 10: Write(0x2D, uint8_t(next(256))); break;
      default:  // silence: soft reset, every pitch 0, back to running
        Write(0x6C, 0xA0);
        Run(int(1 + next(100)));
        for (int v = 0; v < 8; v++) {
          Write(uint8_t(v * 16 + 2), 0);
          Write(uint8_t(v * 16 + 3), 0);
        }
        Write(0x6C, 0x20);
        break;
    }
    Run(int(1 + next(100)));
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

// A state loaded into a DSP that has just run quiet is checked afresh: the
// loaded voice plays.
TEST_F(QuietTest, LoadedStateIsNotTakenForQuiet) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xB3, {0x7F, 0x80, 0x7F, 0x80, 0x77, 0x88, 0x7F, 0x80});
  Start();
  Run(32 * 8);  // quiet
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x4C, 0x01);
  sample(12);
  std::vector<uint8_t> playing(DSP_STATE_SIZE);
  uint8_t *p = playing.data();
  SoundDsp.CopyState(&p, DspStateWriter, playing.data() + playing.size());
  for (Side *side : {fast.get(), full.get()}) {
    uint8_t *q = playing.data();
    side->dsp->CopyState(&q, DspStateReader, playing.data() + playing.size());
    side->ram = ram;
  }
  const size_t before = fast->Out().size();
  Run(32 * 8);
  const std::vector<int16_t> out = fast->Out();
  EXPECT_TRUE(std::any_of(out.begin() + long(before), out.end(), [](int16_t s) { return s != 0; }));
}

}  // namespace
