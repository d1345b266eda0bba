// The clock schedule across run boundaries, and the DSP's snapshot walk.
#include <algorithm>
#include <memory>

#include "dsp_fixture.h"

namespace {

// A second DSP with its own RAM and ring, for side-by-side runs.
struct Twin {
  std::unique_ptr<CSoundDsp> dsp = std::make_unique<CSoundDsp>();
  std::vector<uint8_t> ram;
  SoundResampler ring{};
  // The DSP holds raw pointers into this object's ram and ring, so a Twin must stay where it was
  // built; the unique_ptr and the declared destructor rule out copying and moving it.
  explicit Twin(const std::vector<uint8_t> &image) : ram(image) {
    dsp->Ram = ram.data();
    dsp->Output = &ring;
    QvlAllocateResampler(ring, 1 << 16);
  }
  ~Twin() { free(ring.Buffer); }
  std::vector<int16_t> Out() { return std::vector<int16_t>(ring.Buffer, ring.Buffer + ring.WritePos); }
};

struct StateTest : DspFixture {
  // Four voices looping different blocks, echo on with feedback: most state moves.
  void Busy() {
    // Bit 5 is clear, so echo writes reach RAM and the RAM comparisons below cover more than the
    // starting image.
    W(0x6C, 0x05);
    W(0x2C, 0x40);
    W(0x3C, 0x40);
    W(0x0D, 0x30);
    W(0x6D, 0x60);
    W(0x7D, 0x01);
    W(0x0F, 0x20);
    W(0x7F, 0x40);
    for (int v = 0; v < 4; v++) {
      SetSource(v, uint16_t(0x1000 + v * 0x100), uint16_t(0x1000 + v * 0x100));
      // End and loop are set, and v goes into the filter bits: 0xB3 for voice 0 up to 0xBF for
      // voice 3, one filter each.
      Block(uint16_t(0x1000 + v * 0x100), uint8_t(0xB3 | (v << 2)), {0x17, 0x2F, 0x7A, 0x81, 0x90, 0x3C, 0xE4, 0x55});
      // Odd voices use ADSR; even ones have it off and take gain 0xD8, a linear rise at rate 24.
      SetVoice(v, uint16_t(0x0800 + v * 0x333), uint8_t(v & 1 ? 0x8F : 0x00), 0xE0, uint8_t(v & 1 ? 0 : 0xD8));
      W(uint8_t(v * 16 + 4), uint8_t(v));
    }
    W(0x3D, 0x04);
    W(0x4D, 0x0B);
    W(0x2D, 0x02);
    W(0x4C, 0x0F);
  }
};

TEST_F(StateTest, RunningInPiecesEqualsRunningAtOnce) {
  Busy();
  Twin a(ram), b(ram);
  // The raw copy brings along SoundDsp's RAM, output and per-voice register pointers. Each must be
  // re-aimed at the twin's own storage, or the runs would share memory.
  memcpy(static_cast<void *>(a.dsp.get()), &SoundDsp, sizeof SoundDsp);
  a.dsp->Ram = a.ram.data();
  a.dsp->Output = &a.ring;
  for (int n = 0; n < 8; n++) a.dsp->Voices[n].Regs = a.dsp->Regs + n * 16;
  memcpy(static_cast<void *>(b.dsp.get()), a.dsp.get(), sizeof SoundDsp);
  b.dsp->Ram = b.ram.data();
  b.dsp->Output = &b.ring;
  for (int n = 0; n < 8; n++) b.dsp->Voices[n].Regs = b.dsp->Regs + n * 16;

  a.dsp->Run(32 * 300);
  // Steps go from 1 to 31 and start over, all shorter than a 32-clock sample. A round is 496
  // clocks, or 15.5 samples, so the next one cuts at other phases. After 19 rounds and steps 1 to
  // 18 (9595 clocks), step 19 is trimmed to 5.
  for (int total = 0, step = 1; total < 32 * 300; step = step % 31 + 1) {
    int n = std::min(step, 32 * 300 - total);
    b.dsp->Run(n);
    total += n;
  }
  EXPECT_EQ(a.ring.WritePos, 600);
  std::vector<int16_t> out = a.Out();
  // Two silent runs would also compare equal.
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
  EXPECT_EQ(out, b.Out());
  EXPECT_EQ(a.ram, b.ram);
  EXPECT_EQ(a.dsp->Phase, 0);
  EXPECT_EQ(b.dsp->Phase, 0);
}

std::vector<uint8_t> Save(CSoundDsp &d) {
  std::vector<uint8_t> block(DSP_STATE_SIZE + 16, 0xEE);
  uint8_t *p = block.data();
  d.CopyState(&p, DspStateWriter, block.data() + DSP_STATE_SIZE);
  // The walk advances p, so a field left out or written twice shows here.
  EXPECT_EQ(p - block.data(), DSP_STATE_SIZE);
  block.resize(DSP_STATE_SIZE);
  return block;
}

void Load(CSoundDsp &d, std::vector<uint8_t> block) {
  uint8_t *p = block.data();
  d.CopyState(&p, DspStateReader, block.data() + block.size());
}

TEST_F(StateTest, SaveLoadSaveIsIdenticalAndTheLoadedDspRunsOnTheSame) {
  Busy();
  sample(37);
  SoundDsp.Run(13);  // in the middle of a sample
  ASSERT_EQ(SoundDsp.Phase, 13);
  std::vector<uint8_t> first = Save(SoundDsp);

  // Taken before either DSP runs on, because echo writes change RAM.
  Twin t(ram);
  Load(*t.dsp, first);
  EXPECT_EQ(Save(*t.dsp), first);
  EXPECT_EQ(t.dsp->Phase, 13);

  // Both continue identically (the loaded one took no pointers from the block).
  Drain();
  // The ring was drained first because the twin's starts empty.
  SoundDsp.Run(32 * 200);
  t.dsp->Run(32 * 200);
  std::vector<int16_t> out = Drain();
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
  EXPECT_EQ(out, t.Out());
  EXPECT_EQ(ram, t.ram);
}

TEST_F(StateTest, EchoHistoryLoadsAtTheFirstEntryInTheSameOrder) {
  for (int i = 0; i < 8; i++) {
    SoundDsp.EchoHist[i][0] = SoundDsp.EchoHist[i + 8][0] = 100 + i;
    SoundDsp.EchoHist[i][1] = SoundDsp.EchoHist[i + 8][1] = -100 - i;
  }
  SoundDsp.EchoHistPos = 5;
  std::vector<uint8_t> block = Save(SoundDsp);
  Twin t(ram);
  Load(*t.dsp, block);
  EXPECT_EQ(t.dsp->EchoHistPos, 0);
  for (int k = 0; k < 8; k++) {  // oldest (k = 1 past the position) to newest, as before
    // With position 5, entries 6 to 13 hold 106, 107, 100 to 105. After loading, the same run sits
    // in entries 1 to 8, where entry 8 mirrors entry 0.
    EXPECT_EQ(t.dsp->EchoHist[k + 1][0], SoundDsp.EchoHist[5 + k + 1][0]) << k;
    EXPECT_EQ(t.dsp->EchoHist[k + 1][1], SoundDsp.EchoHist[5 + k + 1][1]) << k;
  }
  for (int i = 0; i < 8; i++) EXPECT_EQ(t.dsp->EchoHist[i + 8][0], t.dsp->EchoHist[i][0]);
}

TEST_F(StateTest, LayoutOffsetsAndSignedFields) {
  SoundDsp.Regs[0x12] = 0xAB;
  SoundDsp.Voices[0].Buffer[0] = -2;
  SoundDsp.Voices[1].HiddenEnv = -5;
  SoundDsp.Visible[0x7F] = 0xCD;
  SoundDsp.OutputLatch = -300;
  std::vector<uint8_t> b = Save(SoundDsp);
  EXPECT_EQ(b[0x12], 0xAB);
  EXPECT_EQ(b[128], 0xFE);  // voice 0, sample 0, little-endian
  EXPECT_EQ(b[129], 0xFF);
  EXPECT_EQ(b[128 + 38 + 30], 0xFB);  // voice 1 hidden envelope
  // Registers (128), eight 38-byte voices, 32 bytes of echo history and 49 more come before the
  // visible registers, so this is byte 640.
  EXPECT_EQ(b[128 + 38 * 8 + 32 + 49 + 127], 0xCD);
  EXPECT_EQ(b[DSP_STATE_SIZE - 1], 0);  // extension byte
  Twin t(ram);
  Load(*t.dsp, b);
  EXPECT_EQ(t.dsp->Voices[1].HiddenEnv, -5);
  EXPECT_EQ(t.dsp->OutputLatch, -300);
  // Only 12 samples per voice are stored; entries 12 to 23 repeat them.
  EXPECT_EQ(t.dsp->Voices[0].Buffer[12], -2);  // mirror rebuilt
}

TEST_F(StateTest, LoadKeepsIndicesInRangeAndExtensionSkipsStayInTheBlock) {
  std::vector<uint8_t> b = Save(SoundDsp);
  const int voice0 = 128;
  b[voice0 + 24] = 0xFF;  // interpolation position 0xFFFF
  b[voice0 + 25] = 0xFF;
  // Decoding fills four samples at a time, so only 0, 4 and 8 are valid.
  b[voice0 + 32] = 9;     // buffer position
  b[voice0 + 33] = 4;     // BRR offset (even)
  b[voice0 + 34] = 9;     // key-on delay
  b[voice0 + 35] = 7;     // envelope mode
  b[128 + 304 + 32 + 10] = 77;  // phase
  Twin t(ram);
  Load(*t.dsp, b);
  const DspVoice &v = t.dsp->Voices[0];
  EXPECT_LE(v.InterpPos, 0x7FFF);
  EXPECT_TRUE(v.BufferPos == 0 || v.BufferPos == 4 || v.BufferPos == 8);
  EXPECT_EQ(v.BrrOffset & 1, 1);
  EXPECT_LE(v.KeyOnDelay, 5);
  EXPECT_LE(v.EnvMode, 3);
  EXPECT_LT(t.dsp->Phase, 32);
  t.dsp->Run(32 * 40);  // and it runs

  // A huge extension skip in the last voice can't carry the reader past the block.
  std::vector<uint8_t> c = Save(SoundDsp);
  // Byte 431, the last of voice 7's record, holds its skip count.
  c[128 + 38 * 7 + 37] = 250;
  uint8_t *p = c.data();
  const uint8_t *end = c.data() + c.size();
  t.dsp->CopyState(&p, DspStateReader, end);
  EXPECT_LE(p, end);
}

}  // namespace
