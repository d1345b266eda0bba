// DSP-1 commands against values worked out from their formulas, the port
// protocol, the data-ROM dump, and projections for a few camera set-ups.
#include <cstdlib>
#include "chips/dsp1.h"
#include "dspchip_fixture.h"

using namespace dspfix;

namespace {

struct Case {
  const char *name;
  int command;
  std::vector<int> in;
  std::vector<int> out;
};

}  // namespace

using Dsp1 = DspTest;

TEST_F(Dsp1, CommandsGiveTheirWorkedResults) {
  const Case cases[] = {
      {"multiply", 0x00, {0x7FFF, 0x7FFF}, {0x7FFE}},
      {"multiply negative", 0x00, {-0x4000, 0x2000}, {-0x1000}},
      {"multiply plus one", 0x20, {0x7FFF, 0x7FFF}, {0x7FFF}},
      {"reciprocal of 0.5", 0x10, {0x4000, 0}, {0x7FFF, 1}},
      {"reciprocal of -0.5", 0x30, {-0x4000, 0}, {-0x4000, 2}},
      {"reciprocal of 0", 0x10, {0, 5}, {0x7FFF, 0x2F}},
      {"reciprocal of 0.75", 0x10, {0x6000, 0}, {0x5556, 1}},
      {"reciprocal of 0.375", 0x10, {0x3000, 0}, {0x5556, 2}},
      {"triangle 45 degrees", 0x04, {0x2000, 0x4000}, {11585, 11585}},
      {"triangle 90 degrees", 0x24, {0x4000, 0x7FFF}, {32766, 0}},
      {"radius", 0x08, {0x100, 0x200, 0x300}, {0x0000, 0x001C}},
      {"range", 0x18, {0x100, 0, 0, 0x80}, {1}},
      {"range plus one", 0x38, {0x100, 0, 0, 0x80}, {2}},
      {"distance of zero", 0x28, {0, 0, 0}, {0}},
      {"distance along x", 0x28, {0x4000, 0, 0}, {0x3FFF}},
      {"rotate 90 degrees", 0x0C, {0x4000, 0x1000, 0x2000}, {8191, -4095}},
      {"rotate 0 degrees", 0x2C, {0, 0x1000, 0x2000}, {0x0FFF, 0x1FFF}},
      {"memory test", 0x0F, {0x1234}, {0}},
      {"memory size", 0x2F, {0}, {0x0100}},
  };
  for (const Case &c : cases) {
    DSPResetAll();
    Bytes({c.command});
    for (int w : c.in) Words({w});
    for (size_t i = 0; i < c.out.size(); i++) EXPECT_EQ(ReadWord(), int16_t(c.out[i])) << c.name << " word " << i;
    EXPECT_EQ(ReadByte(), 0x80) << c.name << ": nothing left";
  }
}

TEST_F(Dsp1, Primitives) {
  EXPECT_EQ(DSP1Sine(0x4000), 32767);
  EXPECT_EQ(DSP1Cosine(0x4000), 0);
  EXPECT_EQ(DSP1Sine(-32768), 0);
  EXPECT_EQ(DSP1Cosine(-32768), -32768);
  EXPECT_EQ(DSP1Sine(-0x4000), -32767);
  EXPECT_EQ(DSP1Sine(0x0080), 0 + ((402 * 32767) >> 15));  // slope(128) x table[64]
  int16_t k, e;
  DSP1NormalizeWord(0x0123, 3, k, e);
  EXPECT_EQ(k, 0x48C0);
  EXPECT_EQ(e, 3 - 6);
  DSP1NormalizeWord(0, 0, k, e);
  EXPECT_EQ(e, -15);
  DSP1NormalizeLong(0x10000000, k, e);
  EXPECT_EQ(k, 0x4000);
  EXPECT_EQ(e, 1);
  DSP1NormalizeLong(0x00000123, k, e);  // below 15 bits: counting goes on in the low part
  EXPECT_EQ(k, 0x48C0);
  EXPECT_EQ(e, 21);
  EXPECT_EQ(DSP1Saturate(5, 1), 32767);
  EXPECT_EQ(DSP1Saturate(-5, 1), -32767);
  EXPECT_EQ(DSP1Saturate(0x4000, -1), 0x2000);
  EXPECT_EQ(DSP1Saturate(0x4000, -16), 0);
  EXPECT_EQ(DSP1ScaleDown(100, 0), 99);   // entry $031 is $7FFF
  EXPECT_EQ(DSP1ScaleDown(0x4000, 11), 0);  // entry $03C is 1, not $10
  EXPECT_EQ(DSP1ScaleDown(0x4000, 3), 0x0800);
}

TEST_F(Dsp1, AttitudeAndTransforms) {
  // Matrix B for a quarter turn about Z, scale 0x7FFF (halved to 0x3FFF):
  // M01 = -16381, M10 = 16381, M22 = 16381, the rest 0.
  Command(0x11, {0x7FFF, 0x4000, 0, 0});
  EXPECT_EQ(ReadByte(), 0x80) << "attitude leaves no result";
  EXPECT_EQ(DSP1State.matrixB[0][1], -16381);
  EXPECT_EQ(DSP1State.matrixB[1][0], 16381);
  EXPECT_EQ(DSP1State.matrixB[2][2], 16381);
  EXPECT_EQ(DSP1State.matrixB[0][0], 0);
  EXPECT_EQ(DSP1State.Op11m, 0x3FFF);
  Command(0x19, {0x1000, 0x2000, 0});  // objective
  EXPECT_EQ(ReadWords(3), (std::vector<int>{-4096, 2047, 0}));
  Command(0x13, {0x1000, 0x2000, 0});  // subjective (transposed)
  EXPECT_EQ(ReadWords(3), (std::vector<int>{4095, -2048, 0}));
  Command(0x1B, {0x1000, 0x2000, 0});  // scalar: one shift of the whole sum
  EXPECT_EQ(ReadWords(1), (std::vector<int>{-4096}));
  // Matrix A unchanged by all of this.
  Command(0x0D, {0x1000, 0x2000, 0x3000});
  EXPECT_EQ(ReadWords(3), (std::vector<int>{0, 0, 0}));
}

TEST_F(Dsp1, PolarAndGyrate) {
  // Polar with no rotation: each coordinate passes the cosine of 0 (32767)
  // twice (z once fewer after the Y turn), rounding down each time.
  Command(0x1C, {0, 0, 0, 0x1000, 0x2000, 0x3000});
  EXPECT_EQ(ReadWords(3), (std::vector<int>{4094, 8190, 12286}));
  // Gyrate with all angles 0: 1 / cos 0 is (0x4000, 1); Zrr = 64 x 32767
  // normalised and scaled back (63), Xrr = F x cos 0 (79), Yrr = L.
  Command(0x14, {0, 0, 0, 0x40, 0x50, 0x60});
  EXPECT_EQ(ReadWords(3), (std::vector<int>{63, 79, 0x60}));
}

TEST_F(Dsp1, ProtocolCornerCases) {
  // 0x2A is kept as 0x1A, 0x37 as 0x1F; 0x40 and above are ignored.
  Bytes({0x2A});
  EXPECT_EQ(DSP1State.command, 0x1A);
  DSPResetAll();
  Bytes({0x37});
  EXPECT_EQ(DSP1State.command, 0x1F);
  DSPResetAll();
  Bytes({0x80});
  EXPECT_TRUE(DSP1State.waiting4command);
  Command(0x00, {0x4000, 0x4000});
  EXPECT_EQ(ReadWord(), 0x2000);

  // A command while a result is half read: the old bytes stay readable.
  Command(0x00, {0x7FFF, 0x7FFF});
  EXPECT_EQ(ReadByte(), 0xFE);
  Bytes({0x00});  // taken as a command byte (every read sets waiting4command)
  EXPECT_EQ(ReadByte(), 0x7F);
  Bytes({0x20});  // after the read: a command byte again
  Words({0x7FFF, 0x7FFF});
  EXPECT_EQ(ReadWord(), 0x7FFF);

  // Status at and above the boundary: 0x80; writes there are ignored.
  DSPWrite(0x00, 0xC000);
  EXPECT_TRUE(DSP1State.waiting4command);
  EXPECT_EQ(DSPRead(0xC000), 0x80);

  // Reset in the middle of a command: waiting, no result pending.
  Bytes({0x00, 0x12});
  DSPResetAll();
  EXPECT_TRUE(DSP1State.waiting4command);
  EXPECT_EQ(ReadByte(), 0x80);
}

TEST_F(Dsp1, DataRomDump) {
  Command(0x1F, {0});
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 2048; i++) bytes.push_back(ReadByte());
  EXPECT_EQ(ReadByte(), 0x80);
  auto word = [&](int i) { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
  EXPECT_EQ(word(0x000), 0x0000);
  EXPECT_EQ(word(0x022), 0x0001);
  EXPECT_EQ(word(0x031), 0x7FFF);
  EXPECT_EQ(word(0x03C), 0x0001);
  EXPECT_EQ(word(0x065), 0x7FFF);
  EXPECT_EQ(word(0x066), 0x7F02);
  EXPECT_EQ(word(0x067), 0x7E08);
  EXPECT_EQ(word(0x0E4), 0x4040);
  EXPECT_EQ(word(0x0E5), 0x3FFF);
  EXPECT_EQ(word(0x115), 0x7FFF);
  EXPECT_EQ(word(0x327), 0x6488);
  EXPECT_EQ(word(0x328), 0x14AC);
}

TEST_F(Dsp1, CommandDuringDumpNeverReadsPastTheOutput) {
  Command(0x1F, {0});
  for (int i = 0; i < 4; i++) ReadByte();
  // An attitude command leaves the dump's count pending on the 512-byte output.
  Command(0x01, {0x4000, 0, 0, 0});
  int served = 0;
  while (DSP1State.out_count != 0 && served < 4096) {
    ReadByte();
    served++;
  }
  EXPECT_LE(DSP1State.out_index, 512u);
  EXPECT_LE(served, 513);  // the attitude restarted the read position at 0
  EXPECT_EQ(ReadByte(), 0x80);
}

TEST_F(Dsp1, RasterStreamsLineAfterLine) {
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0, 0x2000});
  ReadWords(4);
  Command(0x0A, {0x10});
  std::vector<int> first = ReadWords(4);
  EXPECT_EQ(DSP1State.Op0AVS, 0x12) << "the next line is already computed";
  std::vector<int> second = ReadWords(4);
  // Azimuth 0: no rotation terms, and lines further down are nearer.
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(second[1], 0);
  EXPECT_NE(first[0], second[0]);
  // A write while the stream is pending skips one byte; the command byte
  // is taken once the pending line is used up.
  uint32_t pending = DSP1State.out_count;
  Bytes({0x00});
  EXPECT_EQ(DSP1State.out_count, pending - 1);
  for (uint32_t i = 1; i < pending; i++) Bytes({0x00});
  EXPECT_EQ(DSP1State.out_count, 0u);
  Command(0x00, {0x4000, 0x4000});
  EXPECT_EQ(ReadWord(), 0x2000);
}

TEST_F(Dsp1, ParameterCameraSetUps) {
  // Azimuth 0, zenith 45 degrees, inside the limit: Vof 0, normal and eye
  // worked by hand (Ny = Nz = 23169, centre (0, 181, 437), eye (0, 91, 347)).
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0, 0x2000});
  std::vector<int> r = ReadWords(4);
  EXPECT_EQ(r[0], 0) << "Vof";
  EXPECT_EQ(r[2], 0) << "Cx";
  EXPECT_EQ(DSP1State.Nx, 0);
  EXPECT_EQ(DSP1State.Ny, 23169);
  EXPECT_EQ(DSP1State.Nz, 23169);
  EXPECT_EQ(DSP1State.Gx, 0);
  EXPECT_EQ(DSP1State.Gy, 91);
  EXPECT_EQ(DSP1State.Gz, 347);
  EXPECT_EQ(DSP1State.VPlane_E, -6);
  EXPECT_EQ(DSP1State.G_Les, 0x80);

  // Zenith beyond the limit (0x38C7 for this height): clipped, Vof non-zero.
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0, 0x3A00});
  r = ReadWords(4);
  EXPECT_NE(r[0], 0);
  EXPECT_EQ(DSP1State.SinAZS, DSP1Sine(0x38C7));
  // Azs = -32768 clips like any negative angle (Nz = -32768 puts the
  // centre at height 0, exponent 15, limit 0x38E4) and uses -32767 for Vof.
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0, -32768});
  r = ReadWords(4);
  EXPECT_EQ(DSP1State.SinAZS, DSP1Sine(-0x38E4 + 1));
  EXPECT_NE(r[0], 0);

  // Azimuth a quarter turn: the centre moves along x instead of y.
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0x4000, 0x2000});
  r = ReadWords(4);
  EXPECT_EQ(DSP1State.Ny, 0);
  EXPECT_LT(DSP1State.Nx, 0);
  EXPECT_NE(r[2], 0);
}

TEST_F(Dsp1, TargetAndProjectAreInverse) {
  // For a few cameras looking along the azimuth 0 (heights, distances and
  // zenith angles differ) a screen point taken to the ground plane by
  // Target comes back near itself through Project. (With another azimuth the
  // two commands turn the horizontal axis in opposite senses.)
  struct Camera {
    int fx, fy, fz, lfe, les, aas, azs;
  } cameras[] = {
      {0, 0, 0x100, 0x100, 0x80, 0, 0x2000},
      {0x200, -0x100, 0x180, 0x200, 0xC0, 0, 0x2800},
      {-0x300, 0x400, 0x080, 0x100, 0x100, 0, 0x3000},
  };
  for (const Camera &c : cameras) {
    Command(0x02, {c.fx, c.fy, c.fz, c.lfe, c.les, c.aas, c.azs});
    ReadWords(4);
    for (int h : {-40, 0, 30}) {
      for (int v : {-20, 10, 40}) {
        Command(0x0E, {h, v});
        std::vector<int> ground = ReadWords(2);
        Command(0x06, {ground[0], ground[1], 0});
        std::vector<int> screen = ReadWords(3);
        EXPECT_NEAR(screen[0], h, 3) << c.azs << " " << h << "," << v;
        EXPECT_NEAR(screen[1], v, 3) << c.azs << " " << h << "," << v;
      }
    }
  }
}

TEST_F(Dsp1, TargetUsesTheLowByteForOffsets) {
  Command(0x02, {0, 0, 0x100, 0x100, 0x80, 0, 0x2000});
  ReadWords(4);
  Command(0x0E, {0x0105, 0x10});
  std::vector<int> a = ReadWords(2);
  Command(0x0E, {0x0005, 0x10});
  std::vector<int> b = ReadWords(2);
  EXPECT_EQ(a, b);
}
