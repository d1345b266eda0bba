// The quiet run of a silent DSP against the full clock schedule: two DSPs take
// the same writes and runs of odd lengths, one with the shortcut and one
// without (--no-idle-skip), and must agree in every stored byte, every output
// frame and every byte of sound RAM after each step.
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
  const CSoundDsp *base = &SoundDsp;
  const std::vector<uint8_t> image = ram;

  struct Change {
    const char *what;
    std::function<void(CSoundDsp &, std::vector<uint8_t> &)> apply;
  };
  const Change changes[] = {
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
  };
  const int lengths[] = {1, 3, 29, 33, 64, 70};
  for (const Change &c : changes)
    for (int phase = 0; phase < 32; phase++)
      for (int length : lengths) {
        SCOPED_TRACE(testing::Message() << c.what << ", phase " << phase << ", run of " << length);
        fast = std::make_unique<Side>(*base, image, true);
        full = std::make_unique<Side>(*base, image, false);
        fast->Run(phase);
        full->Run(phase);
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

}  // namespace
