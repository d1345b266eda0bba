// The DSP-1: port protocol, command table, fixed-point primitives, the
// matrix, vector and trigonometry commands and the ground-plane projection.
#include "chips/dsp1.h"
#include <array>
#include <cstring>
#include "chips/dsp_access.h"

// A byte-wide port drives a small state machine: DSP1Write takes a command byte, gathers its
// parameter bytes and calls Run on the last one, and DSP1Read hands out the result bytes. All
// commands work on the one DSP1State, so some depend on earlier ones: Parameter stores the view
// that RasterStep, Project and Target use, and Attitude fills the matrix that Objective,
// Subjective and Scalar read. Values are 16-bit fractions, with an exponent carried beside them
// where the range demands it. The same state is what the freeze block at the end saves and checks.
SDSP1State DSP1State;

using namespace dspmath;

namespace {

SDSP1State &d = DSP1State;


// Entries not assigned below stay zero, and the dump command 0x1F returns them that way.
constexpr std::array<uint16_t, 1024> MakeDataRom() {
  std::array<uint16_t, 1024> r{};
  const uint16_t shifts[31] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400,
                               0x0800, 0x1000, 0x2000, 0x4000, 0x7FFF, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200,
                               0x0100, 0x0080, 0x0040, 0x0020, 0x0001, 0x0008, 0x0004, 0x0002, 0x0001};
  // From 0x22 the values rise to 0x7FFF at 0x31 and fall again after it. The primitives multiply
  // by these instead of shifting, which is why their indices count from 0x31, or from either end.
  for (int i = 0; i < 31; i++) r[0x22 + i] = shifts[i];
  for (int k = 0; k < 128; k++) {
    // The index stands for the top bits of a mantissa from 0x4000 up, in steps of 128. The first
    // quotient is 32768 and is held to 0x7FFF to stay a positive word.
    uint32_t den = 16384 + 128 * uint32_t(k);
    uint32_t v = ((1u << 30) / den + 1) / 2;  // nearest integer to 2^29 / den
    r[0x65 + k] = uint16_t(v > 0x7FFF ? 0x7FFF : v);
  }
  const uint16_t roots[49] = {0x3FFF, 0x41F7, 0x43E1, 0x45BD, 0x478D, 0x4951, 0x4B0B, 0x4CBB, 0x4E61, 0x4FFF,
                              0x5194, 0x5322, 0x54A9, 0x5628, 0x57A2, 0x5914, 0x5A81, 0x5BE9, 0x5D4A, 0x5EA7,
                              0x5FFF, 0x6152, 0x62A0, 0x63EA, 0x6530, 0x6672, 0x67B0, 0x68EA, 0x6A20, 0x6B53,
                              0x6C83, 0x6DAF, 0x6ED9, 0x6FFF, 0x7122, 0x7242, 0x735F, 0x747A, 0x7592, 0x76A7,
                              0x77BA, 0x78CB, 0x79D9, 0x7AE5, 0x7BEE, 0x7CF5, 0x7DFA, 0x7EFE, 0x7FFF};
  // Distance interpolates between neighbours here, so the last entry serves as the upper neighbour
  // of the final interval.
  for (int i = 0; i < 49; i++) r[0xE5 + i] = roots[i];
  r[0x324] = 0x0A26;
  r[0x325] = 0x277A;
  r[0x327] = 0x6488;
  r[0x328] = 0x14AC;
  return r;
}

// One turn in 256 steps, built from a quarter wave. The quarter is mirrored first, because the
// negative half is copied from the finished positive half.
constexpr std::array<int16_t, 256> MakeSineTable() {
  const int16_t quadrant[65] = {0,     804,   1607,  2410,  3211,  4011,  4808,  5602,  6392,  7179,  7961,  8739,  9512,
                                10278, 11039, 11793, 12539, 13278, 14010, 14732, 15446, 16151, 16846, 17530, 18204, 18868,
                                19519, 20159, 20787, 21403, 22005, 22594, 23170, 23732, 24279, 24812, 25330, 25832, 26319,
                                26790, 27245, 27684, 28106, 28511, 28898, 29269, 29621, 29956, 30273, 30572, 30852, 31114,
                                31357, 31581, 31785, 31971, 32138, 32285, 32413, 32521, 32610, 32679, 32728, 32758, 32767};
  std::array<int16_t, 256> t{};
  for (int i = 0; i <= 64; i++) t[i] = quadrant[i];
  for (int i = 1; i <= 63; i++) t[128 - i] = quadrant[i];
  for (int i = 0; i < 128; i++) t[128 + i] = int16_t(-t[i]);
  return t;
}
constexpr std::array<int16_t, 256> kSine = MakeSineTable();

// Angle of a partial table step: f/256 of a step is f * 2 pi / 65536 radians, which is f * pi in
// units of 1/32768. Sine and cosine use it as the linear term between two table entries.
constexpr std::array<int16_t, 256> MakeSlopeTable() {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; i++) t[i] = int16_t(i * 31416 / 10000);
  return t;
}
constexpr std::array<int16_t, 256> kSlope = MakeSlopeTable();

// Indexed in Parameter by the number of bits the height of the view point was shifted up in
// normalising, 0 to 15.
const int16_t kZenithLimit[16] = {0x38B4, 0x38B7, 0x38BA, 0x38BE, 0x38C0, 0x38C4, 0x38C7, 0x38CA,
                                  0x38CE, 0x38D0, 0x38D4, 0x38D7, 0x38DA, 0x38DD, 0x38E0, 0x38E4};

}  // namespace

const std::array<uint16_t, 1024> DSP1DataRom = MakeDataRom();

namespace {

// The index is held to the table's range, and the entry is read as a signed word.
inline int16_t Rom(int index) { return int16_t(DSP1DataRom[index < 0 ? 0 : index > 1023 ? 1023 : index]); }

// Bits below the sign bit, from bit 14 down, equal to the sign bit.
int SignBits(int16_t m) {
  // This is how far the word can be shifted left without losing its sign. 0x0100 gives 6, and both
  // 0 and -1 give the maximum of 15.
  uint16_t u = uint16_t(m), sign = (u & 0x8000) ? 1 : 0;
  int e = 0;
  for (int bit = 14; bit >= 0 && ((u >> bit) & 1) == sign; bit--) e++;
  return e;
}

}  // namespace


int16_t DSP1Sine(int16_t a) {
  // Half a turn must leave here: its negative does not fit in 16 bits, so the line below would
  // call itself with the same value for ever.
  if (a == -32768) return 0;
  if (a < 0) return W(-DSP1Sine(int16_t(-a)));
  int i = a >> 8, f = a & 0xFF;
  // First-order step from the table entry: sine plus the remaining angle times the cosine, which
  // is the sine table read 0x40 further on. Near the peak the sum can exceed a word and is held at
  // 32767.
  int32_t s = kSine[i] + Mul15(kSlope[f], kSine[0x40 + i]);
  return int16_t(s > 32767 ? 32767 : s);
}

int16_t DSP1Cosine(int16_t a) {
  // The one angle whose sign cannot be turned; left alone it would give a negative table index
  // below.
  if (a == -32768) return -32768;
  if (a < 0) a = int16_t(-a);
  int i = a >> 8, f = a & 0xFF;
  int32_t s = kSine[0x40 + i] - Mul15(kSlope[f], kSine[i]);
  return int16_t(s < -32768 ? -32767 : s);
}

// Shifts the word up until its top bits differ and lowers the exponent by the same number, so the
// pair keeps its value. 0x0100 with exponent 0 becomes 0x4000 with exponent -6.
void DSP1NormalizeWord(int16_t m, int16_t exponent, int16_t &k, int16_t &e2) {
  int e = SignBits(m);
  // The table holds 2^(e-1), so the product is doubled. A word that needs no shift has no such
  // entry and is passed through.
  k = e == 0 ? m : W(Shl(Mul32(m, Rom(0x21 + e)), 1));
  e2 = W(exponent - e);
}

// The 32-bit counterpart of DSP1NormalizeWord. Its exponent is the number of bits shifted, as a
// positive count, whereas the word version subtracts that count from an exponent; callers have to
// turn the sign when they mix the two.
void DSP1NormalizeLong(int32_t p, int16_t &k, int16_t &exponent) {
  int32_t n = p & 0x7FFF;
  int16_t m = W(Asr(p, 15));
  int e = SignBits(m);
  if (e == 0) {
    k = m;
  } else if (e <= 14) {
    // The upper word moves up by e, and the gap is filled with the top e bits of the lower 15.
    k = W(Shl(Mul32(m, Rom(0x21 + e)), 1) + Mul15(n, Rom(0x40 - e)));
  } else {
    int sign = m < 0 ? 1 : 0;
    // The upper word is nothing but sign, so counting goes on through the lower 15 bits, up to a
    // total of 30.
    for (int bit = 14; bit >= 0 && ((n >> bit) & 1) == sign; bit--) e++;
    // At exactly 15 the lower bits already fill the mantissa and just need their sign. Beyond that
    // they are multiplied up further.
    k = e == 15 ? W(Shl(m, 15) + n) : W(Shl(Mul32(n, Rom(0x12 + e)), 1));
  }
  exponent = int16_t(e);
}

// Applies the exponent and returns a plain word. A positive exponent is treated as overflow and
// gives the limit with the sign of k; below -15 nothing is left and the result is 0.
int16_t DSP1Saturate(int16_t k, int16_t e) {
  if (e > 0) return k > 0 ? 32767 : k < 0 ? -32767 : 0;
  if (e == 0) return k;
  if (e >= -15) return W(Mul15(k, Rom(0x31 + e)));
  return 0;
}

// Here s counts bits downward and must not be negative, the opposite of the exponent in
// DSP1Saturate. Even s = 0 multiplies by 0x7FFF, so the result can be slightly smaller than k.
int16_t DSP1ScaleDown(int16_t k, int16_t s) {
  if (s < 0 || s > 30) return 0;
  return W(Mul15(k, Rom(0x31 + s)));
}

void DSP1Reciprocal(int16_t k, int16_t e, int16_t &rk, int16_t &re) {
  // Zero has no reciprocal; the largest mantissa with a large exponent stands in for infinity, and
  // DSP1Saturate later turns it into a limit value.
  if (k == 0) {
    rk = 0x7FFF;
    re = 0x002F;
    return;
  }
  int sign = k < 0 ? -1 : 1;
  // The magnitude of -32768 does not fit in a word, so 32767 is taken.
  int32_t mag = k < 0 ? (k == -32768 ? 32767 : -k) : k;
  int32_t exp = e;
  while (mag < 0x4000) {
    mag <<= 1;
    exp--;
  }
  // The reciprocal of exactly one half is two, which a fraction cannot hold. The positive case
  // settles for 0x7FFF with exponent 1, just under two; the negative one is exact as -0x4000 with
  // exponent 2.
  if (mag == 0x4000) {
    if (sign > 0) {
      rk = 0x7FFF;
    } else {
      rk = -0x4000;
      exp--;
    }
  } else {
    // A table estimate followed by two Newton steps, each about doubling the number of correct
    // bits. For 0x6000, or 0.75, the entry is 21845, about 0.667, and with the exponent 1 that is
    // 1.333.
    int16_t i = Rom(0x65 + ((mag - 0x4000) >> 7));
    for (int n = 0; n < 2; n++) i = W(Shl(i + Asr(Mul32(-i, Mul15(mag, i)), 15), 1));
    rk = W(i * sign);
  }
  re = W(1 - exp);
}

namespace {

// Parameter words arrive low byte first. The buffer is not cleared between commands, so a word
// beyond the command's own count is left from an earlier one.
inline int16_t Param(int k) { return int16_t(uint16_t(d.parameters[2 * k] | d.parameters[2 * k + 1] << 8)); }

// Stores the words low byte first and sets the number of bytes to read. The read position is not
// touched; the callers' callers set it to 0.
void Results(std::initializer_list<int16_t> words) {
  uint32_t n = 0;
  for (int16_t w : words) {
    d.output[n++] = uint8_t(uint16_t(w));
    d.output[n++] = uint8_t(uint16_t(w) >> 8);
  }
  d.out_count = n;
}

// Parameter words per command 0x00-0x3F.
const uint8_t kParamWords[64] = {2, 4, 7, 3, 2, 4, 3, 1, 3, 3, 1, 3, 3, 3, 2, 1, 2, 4, 7, 3, 6, 4,
                                 3, 1, 4, 3, 1, 3, 6, 3, 2, 1, 2, 4, 7, 3, 2, 4, 3, 1, 3, 3, 1, 3,
                                 3, 3, 2, 1, 2, 4, 7, 3, 6, 4, 3, 1, 4, 3, 1, 3, 6, 3, 2, 1};

// Builds a rotation from three angles and multiplies it by the scale. The scale is halved first,
// so with zero angles the diagonal is about half the given scale and vectors come out that much
// smaller. The parameters arrive in the order scale, Z, Y, X.
void Attitude(int16_t (&m3)[3][3], int16_t &fm, int16_t &fz, int16_t &fx, int16_t &fy) {
  int16_t m = W(Asr(Param(0), 1)), zr = Param(1), yr = Param(2), xr = Param(3);
  fm = m, fz = zr, fy = yr, fx = xr;
  int16_t sz = DSP1Sine(zr), cz = DSP1Cosine(zr), sy = DSP1Sine(yr), cy = DSP1Cosine(yr);
  int16_t sx = DSP1Sine(xr), cx = DSP1Cosine(xr);
  int16_t a = W(Mul15(m, cz)), b = W(Mul15(m, sz));
  m3[0][0] = W(Mul15(a, cy));
  m3[0][1] = W(-Mul15(b, cy));
  m3[0][2] = W(Mul15(m, sy));
  // The products are narrowed to 16 bits at each stage, so regrouping the factors would change the
  // lowest bits.
  m3[1][0] = W(Mul15(b, cx) + Mul15(W(Mul15(a, sx)), sy));
  m3[1][1] = W(Mul15(a, cx) - Mul15(W(Mul15(b, sx)), sy));
  m3[1][2] = W(-Mul15(W(Mul15(m, sx)), cy));
  m3[2][0] = W(Mul15(b, sx) - Mul15(W(Mul15(a, cx)), sy));
  m3[2][1] = W(Mul15(a, sx) + Mul15(W(Mul15(b, cx)), sy));
  m3[2][2] = W(Mul15(W(Mul15(m, cx)), cy));
}

// Multiplies by the rows of the matrix. f points at the first of six state fields, and the
// function writes through it as an array, so those fields must lie next to each other in the order
// given here.
void Objective(const int16_t (&m)[3][3], int16_t *f) {  // X Y Z F L U
  f[0] = Param(0), f[1] = Param(1), f[2] = Param(2);
  for (int r = 0; r < 3; r++) f[3 + r] = W(Mul15(f[0], m[r][0]) + Mul15(f[1], m[r][1]) + Mul15(f[2], m[r][2]));
  Results({f[3], f[4], f[5]});
}
// The same matrix taken by columns, which for a rotation is the inverse direction of Objective.
// The same demand on field order holds for f.
void Subjective(const int16_t (&m)[3][3], int16_t *f) {  // F L U X Y Z
  f[0] = Param(0), f[1] = Param(1), f[2] = Param(2);
  for (int c = 0; c < 3; c++) f[3 + c] = W(Mul15(f[0], m[0][c]) + Mul15(f[1], m[1][c]) + Mul15(f[2], m[2][c]));
  Results({f[3], f[4], f[5]});
}
void Scalar(const int16_t (&m)[3][3], int16_t *f) {  // X Y Z S
  f[0] = Param(0), f[1] = Param(1), f[2] = Param(2);
  // The products are summed at full width and shifted once, so the low bits are not dropped term
  // by term as they are in Objective.
  int64_t sum = int64_t(f[0]) * m[0][0] + int64_t(f[1]) * m[0][1] + int64_t(f[2]) * m[0][2];
  f[3] = W(Asr(Sum32(sum), 15));
  Results({f[3]});
}

// Sets up the view for RasterStep, Project and Target. From the point F it goes along the view
// normal by lfe and back by les to get the eye G, then finds the centre on the ground plane. Any
// change of view needs this command again before those three give matching results.
void Parameter() {
  int16_t fx = Param(0), fy = Param(1), fz = Param(2), lfe = Param(3), les = Param(4), aas = Param(5), azs = Param(6);
  d.Op02FX = fx, d.Op02FY = fy, d.Op02FZ = fz, d.Op02LFE = lfe, d.Op02LES = les, d.Op02AAS = aas, d.Op02AZS = azs;
  d.SinAas = DSP1Sine(aas), d.CosAas = DSP1Cosine(aas);
  d.SinAzs = DSP1Sine(azs), d.CosAzs = DSP1Cosine(azs);
  // SinAzs and CosAzs belong to the angle as given; SinAZS and CosAZS, set further down, belong to
  // the limited angle. The names differ in case alone, and both pairs are used later.
  d.Nx = W(Mul15(d.SinAzs, -d.SinAas));
  d.Ny = W(Mul15(d.SinAzs, d.CosAas));
  d.Nz = W(Mul15(d.CosAzs, 0x7FFF));
  int16_t cx = W(fx + Mul15(lfe, d.Nx)), cy = W(fy + Mul15(lfe, d.Ny)), cz = W(fz + Mul15(lfe, d.Nz));
  d.Gx = W(cx - Mul15(les, d.Nx));
  d.Gy = W(cy - Mul15(les, d.Ny));
  d.Gz = W(cz - Mul15(les, d.Nz));
  DSP1NormalizeWord(les, 0, d.C_Les, d.E_Les);
  d.G_Les = les;
  // The height is kept as mantissa and exponent, because it is multiplied by secants that may be
  // large.
  DSP1NormalizeWord(cz, 0, d.VPlane_C, d.VPlane_E);
  int k = -d.VPlane_E;
  int32_t limit = kZenithLimit[k < 0 ? 0 : k > 15 ? 15 : k];
  int32_t azsClipped = azs;
  if (azs < 0) {
    // The negative side stops one step earlier: with a limit of 14516, -15000 becomes -14515 while
    // 15000 becomes 14516.
    limit = -limit;
    if (azs < limit + 1) azsClipped = limit + 1;
  } else if (azs > limit) {
    azsClipped = limit;
  }
  d.SinAZS = DSP1Sine(W(azsClipped));
  d.CosAZS = DSP1Cosine(W(azsClipped));
  // Limiting the angle keeps it short of a quarter turn, so this cosine stays clear of zero and
  // its reciprocal stays usable.
  DSP1Reciprocal(d.CosAZS, 0, d.SecAZS_C1, d.SecAZS_E1);
  int16_t K, E;
  DSP1NormalizeWord(W(Mul15(d.VPlane_C, d.SecAZS_C1)), d.VPlane_E, K, E);
  E = W(E + d.SecAZS_E1);
  // Height times secant times sine is height times tangent: the distance along the ground from the
  // point below to the centre of view.
  int16_t c = W(Mul15(DSP1Saturate(K, E), d.SinAZS));
  d.CentreX = W(cx + Mul15(c, d.SinAas));
  d.CentreY = W(cy - Mul15(c, d.CosAas));
  d.Op02CX = d.CentreX, d.Op02CY = d.CentreY;

  int16_t vof = 0;
  // Makes up for the part of the angle that was cut off. An odd polynomial in that excess gives
  // the vertical offset, and an even one adjusts the cosine.
  if (azsClipped != azs || azs == limit) {
    int32_t a = azs == -32768 ? -32767 : azs;
    int32_t dz = a - limit;
    if (dz >= 0) dz -= 1;
    // The excess times four with its sign turned: an angle of 15000 against 14516 gives 483 after
    // the step above, and x = -1933.
    int16_t x = W(~Shl(dz, 2));
    int16_t t = W(Mul15(x, 5292));
    t = W(Mul15(t, x) + 25736);
    vof = W(-Mul15(W(Mul15(t, x)), les));
    int16_t q = W(Mul15(x, x));
    int16_t p = W(Mul15(q, 2598) + 10106);
    // The order counts here: SecAZS_C1 was taken from the cosine before this change, while VOffset
    // and SecAZS_C2 below come from the corrected one.
    d.CosAZS = W(d.CosAZS + Mul15(W(Mul15(q, p)), d.CosAZS));
  }
  d.Op02VOF = vof;
  d.VOffset = W(Mul15(les, d.CosAZS));
  int16_t c1, e1;
  DSP1Reciprocal(d.SinAZS, 0, c1, e1);
  DSP1NormalizeWord(d.VOffset, e1, K, E);
  DSP1NormalizeWord(W(Mul15(K, c1)), E, K, E);
  // -32768 cannot be negated in a word. Halving it and raising the exponent by one keeps the value
  // and makes the negation below possible.
  if (K == -32768) {
    K = -16384;
    E = W(E + 1);
  }
  d.Op02VVA = DSP1Saturate(W(-K), E);
  DSP1Reciprocal(d.CosAZS, 0, d.SecAZS_C2, d.SecAZS_E2);
  Results({d.Op02VOF, d.Op02VVA, d.Op02CX, d.Op02CY});
}

// Computes the four matrix values for one raster line and then advances the line number. DSP1Read
// calls it again when the results run out, so one command serves as many lines as are read.
void RasterStep() {
  int16_t K, E, E1;
  DSP1Reciprocal(W(Mul15(d.Op0AVS, d.SinAzs) + d.VOffset), 7, K, E);
  E = W(E + d.VPlane_E);
  int16_t c1 = W(Mul15(K, d.VPlane_C));
  // E1 has to be taken before the next call overwrites E.
  E1 = W(E + d.SecAZS_E2);
  DSP1NormalizeWord(c1, E, K, E);
  int16_t s = DSP1Saturate(K, E);
  d.Op0AA = W(Mul15(s, d.CosAas));
  d.Op0AC = W(Mul15(s, d.SinAas));
  DSP1NormalizeWord(W(Mul15(c1, d.SecAZS_C2)), E1, K, E1);
  s = DSP1Saturate(K, E1);
  // This pair carries the additional secant, since the ground is stretched along the direction of
  // view.
  d.Op0AB = W(Mul15(s, -d.SinAas));
  d.Op0AD = W(Mul15(s, d.CosAas));
  d.Op0AVS = W(d.Op0AVS + 1);
  Results({d.Op0AA, d.Op0AB, d.Op0AC, d.Op0AD});
}

// Projects a point in space to the screen: horizontal and vertical position and a size factor. The
// offset from the eye is brought to one common exponent, its depth along the normal is found, and
// both screen positions are scaled by screen distance over depth.
void Project() {
  d.Op06X = Param(0), d.Op06Y = Param(1), d.Op06Z = Param(2);
  int16_t px, ex, py, ey, pz, ez;
  // The difference of two words can need 17 bits, so it is formed and normalised as a long value.
  DSP1NormalizeLong(int32_t(d.Op06X) - d.Gx, px, ex);
  DSP1NormalizeLong(int32_t(d.Op06Y) - d.Gy, py, ey);
  DSP1NormalizeLong(int32_t(d.Op06Z) - d.Gz, pz, ez);
  // Halving leaves headroom for the sums of three products below; the shift counts drop by one to
  // match.
  px = W(Asr(px, 1)), py = W(Asr(py, 1)), pz = W(Asr(pz, 1));
  ex--, ey--, ez--;
  // The smallest shift count belongs to the largest component. The others are scaled down to it,
  // so that they can be added.
  int16_t r = ex < ey ? ex : ey;
  if (ez < r) r = ez;
  px = DSP1ScaleDown(px, W(ex - r));
  py = DSP1ScaleDown(py, W(ey - r));
  pz = DSP1ScaleDown(pz, W(ez - r));
  int16_t n = W(-Mul15(px, d.Nx) - Mul15(py, d.Ny) - Mul15(pz, d.Nz));
  int32_t s = 16 - r;
  // Undoes the common exponent to get the depth as a plain number. Shifts beyond 31 are handled
  // apart, as a 32-bit shift cannot take them.
  int32_t a = s >= 0 ? (s > 31 ? 0 : Shl(n, s)) : (-s > 31 ? Asr(n, 31) : Asr(n, -s));
  if (a == -1) a = 0;
  a = Asr(a, 1);
  int16_t c10, e2;
  // The screen distance is read as unsigned here, although the state keeps it in a signed word.
  DSP1NormalizeLong(Sum32(int64_t(uint16_t(d.G_Les)) + a), c10, e2);
  int32_t bigE2 = 15 - e2;
  int16_t c4, e4;
  DSP1Reciprocal(c10, 0, c4, e4);
  int16_t c2 = W(Mul15(c4, d.C_Les));
  int16_t K, E;
  int16_t h = W(Mul15(px, W(Mul15(d.CosAas, 0x7FFF))) + Mul15(py, W(Mul15(d.SinAas, 0x7FFF))));
  h = W(Mul15(h, c2));
  DSP1NormalizeWord(h, 0, K, E);
  // Collects the exponents set aside on the way: screen distance, reciprocal depth, common shift
  // and the last normalisation.
  d.Op06H = DSP1Saturate(K, W(d.E_Les - bigE2 + s + E));
  int16_t v = W(Mul15(px, W(Mul15(d.CosAzs, -d.SinAas))) + Mul15(py, W(Mul15(d.CosAzs, d.CosAas))) +
                Mul15(pz, W(Mul15(-d.SinAzs, 0x7FFF))));
  v = W(Mul15(v, c2));
  DSP1NormalizeWord(v, 0, K, E);
  d.Op06V = DSP1Saturate(K, W(d.E_Les - bigE2 + s + E));
  DSP1NormalizeWord(c2, e4, K, E);
  // The 7 places the factor one near 0x0100, which a point at the screen's own distance produces.
  d.Op06M = DSP1Saturate(K, W(E + d.E_Les - bigE2 - 7));
  Results({d.Op06H, d.Op06V, d.Op06M});
}

// The reverse of Project for the ground plane: a screen position gives the ground point beneath
// it, starting from the stored centre.
void Target() {
  d.Op0EH = Param(0), d.Op0EV = Param(1);
  int16_t K, E, E1;
  // The exponent 8 here, against 7 in RasterStep, goes with the screen coordinates being shifted
  // up by 8 bits below. Only their low bytes survive that shift.
  DSP1Reciprocal(W(Mul15(d.Op0EV, d.SinAzs) + d.VOffset), 8, K, E);
  E = W(E + d.VPlane_E);
  int16_t c1 = W(Mul15(K, d.VPlane_C));
  E1 = W(E + d.SecAZS_E1);
  int16_t h = W(Shl(d.Op0EH, 8)), v = W(Shl(d.Op0EV, 8));
  DSP1NormalizeWord(c1, E, K, E);
  int16_t c = W(Mul15(DSP1Saturate(K, E), h));
  int16_t x = W(d.CentreX + Mul15(c, d.CosAas));
  int16_t y = W(d.CentreY - Mul15(c, d.SinAas));
  // Uses the secant taken before the cosine was corrected, where RasterStep uses the later one.
  DSP1NormalizeWord(W(Mul15(c1, d.SecAZS_C1)), E1, K, E1);
  c = W(Mul15(DSP1Saturate(K, E1), v));
  x = W(x + Mul15(c, -d.SinAas));
  y = W(y + Mul15(c, d.CosAas));
  d.Op0EX = x, d.Op0EY = y;
  Results({x, y});
}

// Adds rotations given in the object's own axes to its three angles. Two of the results need the
// reciprocal of the cosine of the X angle, so they grow without bound toward a quarter turn and
// are held by DSP1Saturate.
void Gyrate() {
  d.Op14Zr = Param(0), d.Op14Xr = Param(1), d.Op14Yr = Param(2);
  d.Op14U = Param(3), d.Op14F = Param(4), d.Op14L = Param(5);
  int16_t cSec, eSec, K, e, E, S;
  DSP1Reciprocal(DSP1Cosine(d.Op14Xr), 0, cSec, eSec);
  int16_t sinY = DSP1Sine(d.Op14Yr), cosY = DSP1Cosine(d.Op14Yr);
  DSP1NormalizeLong(Sum32(int64_t(d.Op14U) * cosY - int64_t(d.Op14F) * sinY), K, e);
  // The long normalisation returns a positive shift count, hence the subtraction.
  E = W(eSec - e);
  DSP1NormalizeWord(W(Mul15(K, cSec)), E, K, E);
  d.Op14Zrr = W(d.Op14Zr + DSP1Saturate(K, E));
  d.Op14Xrr = W(d.Op14Xr + Mul15(d.Op14U, sinY) + Mul15(d.Op14F, cosY));
  DSP1NormalizeLong(Sum32(int64_t(d.Op14U) * cosY + int64_t(d.Op14F) * sinY), K, e);
  E = W(eSec - e);
  DSP1NormalizeWord(DSP1Sine(d.Op14Xr), E, S, E);
  // Sine times secant, the tangent of the X angle, with its exponent kept in E.
  int16_t t = W(Mul15(cSec, S));
  DSP1NormalizeWord(W(-Mul15(K, t)), E, K, E);
  d.Op14Yrr = W(d.Op14Yr + DSP1Saturate(K, E) + d.Op14L);
  Results({d.Op14Zrr, d.Op14Xrr, d.Op14Yrr});
}

void Distance() {
  d.Op28X = Param(0), d.Op28Y = Param(1), d.Op28Z = Param(2);
  int32_t r = Sum32(int64_t(d.Op28X) * d.Op28X + int64_t(d.Op28Y) * d.Op28Y + int64_t(d.Op28Z) * d.Op28Z);
  // Zero cannot be normalised to a leading bit, so it is answered directly.
  if (r == 0) {
    d.Op28R = 0;
  } else {
    int16_t K, e;
    DSP1NormalizeLong(r, K, e);
    // A square root halves the exponent, so an odd one is made even by halving the mantissa. That
    // mantissa is then at least 0x2000, and p runs from 16 to 63.
    if (e & 1) K = W(Mul15(K, 0x4000));
    int32_t p = Mul15(K, 0x40);
    int32_t a1 = Rom(0x0D5 + p), a2 = Rom(0x0D6 + p);
    // Interpolates between two table entries by the low 9 bits and undoes half the shift. For (0,
    // 0, 100) the sum is 10000, K is 20000 and e is 16; the table gives 25598, and shifting by 8
    // leaves 99.
    d.Op28R = W(Asr(W(Asr(Mul32(a2 - a1, K & 0x1FF), 9) + a1), e >> 1));
  }
  Results({d.Op28R});
}

void Run() {
  // Both words are fetched for any command; for a one-word command w1 is left over from before,
  // and those cases do not use it.
  int16_t w0 = Param(0), w1 = Param(1);
  switch (d.command) {
    case 0x00:
      d.Op00Multiplicand = w0, d.Op00Multiplier = w1, d.Op00Result = W(Mul15(w0, w1));
      Results({d.Op00Result});
      break;
    case 0x20:
      d.Op20Multiplicand = w0, d.Op20Multiplier = w1, d.Op20Result = W(Mul15(w0, w1) + 1);
      Results({d.Op20Result});
      break;
    case 0x10:
    case 0x30:
      d.Op10Coefficient = w0, d.Op10Exponent = w1;
      DSP1Reciprocal(w0, w1, d.Op10CoefficientR, d.Op10ExponentR);
      Results({d.Op10CoefficientR, d.Op10ExponentR});
      break;
    case 0x04:
    case 0x24:
      d.Op04Angle = w0, d.Op04Radius = w1;
      d.Op04Sin = W(Mul15(DSP1Sine(w0), w1));
      d.Op04Cos = W(Mul15(DSP1Cosine(w0), w1));
      Results({d.Op04Sin, d.Op04Cos});
      break;
    case 0x08: {
      d.Op08X = w0, d.Op08Y = w1, d.Op08Z = Param(2);
      // The doubled sum is kept as unsigned 32 bits and returned low word first.
      uint32_t l = 2u * uint32_t(Sum32(int64_t(w0) * w0 + int64_t(w1) * w1 + int64_t(d.Op08Z) * d.Op08Z));
      d.Op08Ll = W(int32_t(l & 0xFFFF)), d.Op08Lh = W(int32_t(l >> 16));
      Results({d.Op08Ll, d.Op08Lh});
      break;
    }
    case 0x18:
    case 0x38: {
      int16_t z = Param(2), r = Param(3);
      int32_t sum = Sum32(int64_t(w0) * w0 + int64_t(w1) * w1 + int64_t(z) * z - int64_t(r) * r);
      int16_t dd = W(Asr(sum, 15) + (d.command == 0x38 ? 1 : 0));
      if (d.command == 0x18) d.Op18X = w0, d.Op18Y = w1, d.Op18Z = z, d.Op18R = r, d.Op18D = dd;
      else d.Op38X = w0, d.Op38Y = w1, d.Op38Z = z, d.Op38R = r, d.Op38D = dd;
      Results({dd});
      break;
    }
    case 0x28: Distance(); break;
    case 0x0C:
    case 0x2C: {
      d.Op0CA = w0, d.Op0CX1 = w1, d.Op0CY1 = Param(2);
      int16_t s = DSP1Sine(w0), c = DSP1Cosine(w0);
      d.Op0CX2 = W(Mul15(d.Op0CY1, s) + Mul15(d.Op0CX1, c));
      d.Op0CY2 = W(Mul15(d.Op0CY1, c) - Mul15(d.Op0CX1, s));
      Results({d.Op0CX2, d.Op0CY2});
      break;
    }
    case 0x1C:
    case 0x3C: {
      d.Op1CZ = w0, d.Op1CY = w1, d.Op1CX = Param(2);
      int16_t x = Param(3), y = Param(4), z = Param(5);
      int16_t sz = DSP1Sine(d.Op1CZ), cz = DSP1Cosine(d.Op1CZ), sy = DSP1Sine(d.Op1CY), cy = DSP1Cosine(d.Op1CY);
      int16_t sx = DSP1Sine(d.Op1CX), cx = DSP1Cosine(d.Op1CX);
      // Turns about Z, then Y, then X. Each stage takes the results of the one before, so the
      // assignments have to stay in this order.
      d.Op1CXBR = W(Mul15(y, sz) + Mul15(x, cz));
      d.Op1CYBR = W(Mul15(y, cz) - Mul15(x, sz));
      d.Op1CZBR = W(Mul15(d.Op1CXBR, sy) + Mul15(z, cy));
      d.Op1CX1 = d.Op1CXAR = W(Mul15(d.Op1CXBR, cy) - Mul15(z, sy));
      d.Op1CY1 = d.Op1CYAR = W(Mul15(d.Op1CZBR, sx) + Mul15(d.Op1CYBR, cx));
      d.Op1CZ1 = d.Op1CZAR = W(Mul15(d.Op1CZBR, cx) - Mul15(d.Op1CYBR, sx));
      Results({d.Op1CXAR, d.Op1CYAR, d.Op1CZAR});
      break;
    }
    case 0x02:
    case 0x12:
    case 0x22:
    case 0x32: Parameter(); break;
    case 0x0A:
    case 0x1A:
      // Sets the first line; later ones follow from the counter that RasterStep advances.
      d.Op0AVS = w0;
      RasterStep();
      d.in_index = 0;
      break;
    case 0x06:
    case 0x16:
    case 0x26:
    case 0x36: Project(); break;
    case 0x0E:
    case 0x1E:
    case 0x2E:
    case 0x3E: Target(); break;
    case 0x01:
    case 0x05:
    case 0x31:
    case 0x35: Attitude(d.matrixA, d.Op01m, d.Op01Zr, d.Op01Xr, d.Op01Yr); break;
    case 0x11:
    case 0x15: Attitude(d.matrixB, d.Op11m, d.Op11Zr, d.Op11Xr, d.Op11Yr); break;
    case 0x21:
    case 0x25: Attitude(d.matrixC, d.Op21m, d.Op21Zr, d.Op21Xr, d.Op21Yr); break;
    case 0x0D:
    case 0x09:
    case 0x39:
    case 0x3D: Objective(d.matrixA, &d.Op0DX); break;
    case 0x19:
    case 0x1D: Objective(d.matrixB, &d.Op1DX); break;
    case 0x29:
    case 0x2D: Objective(d.matrixC, &d.Op2DX); break;
    case 0x03:
    case 0x33: Subjective(d.matrixA, &d.Op03F); break;
    case 0x13: Subjective(d.matrixB, &d.Op13F); break;
    case 0x23: Subjective(d.matrixC, &d.Op23F); break;
    case 0x0B:
    case 0x3B: Scalar(d.matrixA, &d.Op0BX); break;
    case 0x1B: Scalar(d.matrixB, &d.Op1BX); break;
    case 0x2B: Scalar(d.matrixC, &d.Op2BX); break;
    case 0x14:
    case 0x34: Gyrate(); break;
    case 0x07:
    case 0x0F:
      d.Op0FRamsize = w0, d.Op0FPass = 0;
      Results({0});
      break;
    case 0x27:
    case 0x2F:
      d.Op2FUnknown = w0, d.Op2FSize = 0x0100;
      Results({0x0100});
      break;
    // The dump is larger than the output buffer, so just the count is set and DSP1Read takes the
    // bytes straight from the table.
    case 0x1F: d.out_count = 2048; break;
    default: break;
  }
}

}  // namespace

void DSP1Reset() {
  memset(&d, 0, sizeof d);
  d.waiting4command = 1;
  d.first_parameter = 1;
}

void DSP1Write(uint8_t byte, uint16_t address) {
  if (address >= DSPChipLayout.boundary) return;
  // While raster results are waiting, a write discards one of their bytes and is not taken as a
  // command. DSP1Read refills the results when they run out, so it is such writes that bring the
  // count to 0 and let a new command in.
  if ((d.command == 0x0A || d.command == 0x1A) && d.out_count != 0) {
    d.out_count--;
    d.out_index++;
    return;
  }
  if (d.waiting4command) {
    uint8_t c = byte;
    // Several numbers share one command; they are folded here so that later tests need just a few
    // values.
    if (c == 0x2A || c == 0x3A) c = 0x1A;
    if (c == 0x17 || c == 0x37 || c == 0x3F) c = 0x1F;
    d.command = c;
    d.in_index = 0;
    // Such a byte starts nothing and the port keeps waiting for a command. Leaving here also keeps
    // the index into the 64-entry length table in range.
    if (byte >= 0x40) {
      d.in_count = 0;
      d.waiting4command = 1;
      d.first_parameter = 0;
      return;
    }
    d.waiting4command = 0;
    d.first_parameter = 1;
    d.in_count = 2u * kParamWords[byte];
    return;
  }
  if (d.in_index < sizeof d.parameters) d.parameters[d.in_index++] = byte;
  d.first_parameter = 0;
  // The last parameter byte runs the command at once. The read position is reset before Run, since
  // Results sets just the count.
  if (d.in_count != 0 && --d.in_count == 0) {
    d.out_index = 0;
    d.waiting4command = 1;
    Run();
  }
}

uint8_t DSP1Read(uint16_t address) {
  if (address >= DSPChipLayout.boundary || d.out_count == 0) return 0x80;
  uint8_t value;
  if (d.command == 0x1F) {
    uint32_t j = d.out_index;
    // The dump gives the low byte of each word first, then the high byte.
    value = j < 2048 ? uint8_t(j & 1 ? DSP1DataRom[j >> 1] >> 8 : DSP1DataRom[j >> 1]) : 0x80;
  } else if (d.out_index < sizeof d.output) {
    value = d.output[d.out_index];
  } else {
    // What is left of a data-ROM dump after another command took over:
    // nothing more to read from the 512-byte output.
    d.out_count = 0;
    d.waiting4command = 1;
    return 0x80;
  }
  d.out_count--;
  d.out_index++;
  // The last byte of a raster line triggers the next line right away, which makes the results an
  // endless stream of 8-byte groups.
  if (d.out_count == 0 && (d.command == 0x0A || d.command == 0x1A)) {
    RasterStep();
    d.out_index = 0;
  }
  // Reading a result byte also makes the next write count as a command, even when more results are
  // waiting.
  d.waiting4command = 1;
  return value;
}

// Forces restored positions and counts into the buffers. Each index is limited first, because the
// room left for its count is measured from it. The output limit depends on the command: 2048 for
// the dump, the buffer's size otherwise.
void DSP1PostLoadState() {
  if (d.in_index > sizeof d.parameters) d.in_index = sizeof d.parameters;
  if (d.in_count > sizeof d.parameters - d.in_index) d.in_count = sizeof d.parameters - d.in_index;
  uint32_t limit = d.command == 0x1F ? 2048 : sizeof d.output;
  if (d.out_index > limit) d.out_index = limit;
  if (d.out_count > limit - d.out_index) d.out_count = limit - d.out_index;
}

// ---- Freeze block "DP1" ------------------------------------------------------

namespace {

#define DP1_INT(F) QVL_INT(SDSP1State, F)
#define DP1_ARRAY(F) QVL_ARRAY(SDSP1State, F)
// The matrices are stored row by row across the three of them.
const StateFieldSpec DSP1Fields[] = {
    DP1_INT(waiting4command), DP1_INT(first_parameter), DP1_INT(command), DP1_INT(in_count), DP1_INT(in_index),
    DP1_INT(out_count), DP1_INT(out_index), DP1_ARRAY(parameters), DP1_ARRAY(output), DP1_INT(CentreX),
    DP1_INT(CentreY), DP1_INT(VOffset), DP1_INT(VPlane_C), DP1_INT(VPlane_E), DP1_INT(SinAas), DP1_INT(CosAas),
    DP1_INT(SinAzs), DP1_INT(CosAzs), DP1_INT(SinAZS), DP1_INT(CosAZS), DP1_INT(SecAZS_C1), DP1_INT(SecAZS_E1),
    DP1_INT(SecAZS_C2), DP1_INT(SecAZS_E2), DP1_INT(Nx), DP1_INT(Ny), DP1_INT(Nz), DP1_INT(Gx), DP1_INT(Gy),
    DP1_INT(Gz), DP1_INT(C_Les), DP1_INT(E_Les), DP1_INT(G_Les), DP1_ARRAY(matrixA[0]), DP1_ARRAY(matrixB[0]),
    DP1_ARRAY(matrixC[0]), DP1_ARRAY(matrixA[1]), DP1_ARRAY(matrixB[1]), DP1_ARRAY(matrixC[1]),
    DP1_ARRAY(matrixA[2]), DP1_ARRAY(matrixB[2]), DP1_ARRAY(matrixC[2]), DP1_INT(Op00Multiplicand),
    DP1_INT(Op00Multiplier), DP1_INT(Op00Result), DP1_INT(Op20Multiplicand), DP1_INT(Op20Multiplier),
    DP1_INT(Op20Result), DP1_INT(Op10Coefficient), DP1_INT(Op10Exponent), DP1_INT(Op10CoefficientR),
    DP1_INT(Op10ExponentR), DP1_INT(Op04Angle), DP1_INT(Op04Radius), DP1_INT(Op04Sin), DP1_INT(Op04Cos),
    DP1_INT(Op0CA), DP1_INT(Op0CX1), DP1_INT(Op0CY1), DP1_INT(Op0CX2), DP1_INT(Op0CY2), DP1_INT(Op02FX),
    DP1_INT(Op02FY), DP1_INT(Op02FZ), DP1_INT(Op02LFE), DP1_INT(Op02LES), DP1_INT(Op02AAS), DP1_INT(Op02AZS),
    DP1_INT(Op02VOF), DP1_INT(Op02VVA), DP1_INT(Op02CX), DP1_INT(Op02CY), DP1_INT(Op0AVS), DP1_INT(Op0AA),
    DP1_INT(Op0AB), DP1_INT(Op0AC), DP1_INT(Op0AD), DP1_INT(Op06X), DP1_INT(Op06Y), DP1_INT(Op06Z), DP1_INT(Op06H),
    DP1_INT(Op06V), DP1_INT(Op06M), DP1_INT(Op01m), DP1_INT(Op01Zr), DP1_INT(Op01Xr), DP1_INT(Op01Yr),
    DP1_INT(Op11m), DP1_INT(Op11Zr), DP1_INT(Op11Xr), DP1_INT(Op11Yr), DP1_INT(Op21m), DP1_INT(Op21Zr),
    DP1_INT(Op21Xr), DP1_INT(Op21Yr), DP1_INT(Op0DX), DP1_INT(Op0DY), DP1_INT(Op0DZ), DP1_INT(Op0DF),
    DP1_INT(Op0DL), DP1_INT(Op0DU), DP1_INT(Op1DX), DP1_INT(Op1DY), DP1_INT(Op1DZ), DP1_INT(Op1DF), DP1_INT(Op1DL),
    DP1_INT(Op1DU), DP1_INT(Op2DX), DP1_INT(Op2DY), DP1_INT(Op2DZ), DP1_INT(Op2DF), DP1_INT(Op2DL), DP1_INT(Op2DU),
    DP1_INT(Op03F), DP1_INT(Op03L), DP1_INT(Op03U), DP1_INT(Op03X), DP1_INT(Op03Y), DP1_INT(Op03Z), DP1_INT(Op13F),
    DP1_INT(Op13L), DP1_INT(Op13U), DP1_INT(Op13X), DP1_INT(Op13Y), DP1_INT(Op13Z), DP1_INT(Op23F), DP1_INT(Op23L),
    DP1_INT(Op23U), DP1_INT(Op23X), DP1_INT(Op23Y), DP1_INT(Op23Z), DP1_INT(Op14Zr), DP1_INT(Op14Xr),
    DP1_INT(Op14Yr), DP1_INT(Op14U), DP1_INT(Op14F), DP1_INT(Op14L), DP1_INT(Op14Zrr), DP1_INT(Op14Xrr),
    DP1_INT(Op14Yrr), DP1_INT(Op0EH), DP1_INT(Op0EV), DP1_INT(Op0EX), DP1_INT(Op0EY), DP1_INT(Op0BX),
    DP1_INT(Op0BY), DP1_INT(Op0BZ), DP1_INT(Op0BS), DP1_INT(Op1BX), DP1_INT(Op1BY), DP1_INT(Op1BZ), DP1_INT(Op1BS),
    DP1_INT(Op2BX), DP1_INT(Op2BY), DP1_INT(Op2BZ), DP1_INT(Op2BS), DP1_INT(Op28X), DP1_INT(Op28Y), DP1_INT(Op28Z),
    DP1_INT(Op28R), DP1_INT(Op1CX), DP1_INT(Op1CY), DP1_INT(Op1CZ), DP1_INT(Op1CXBR), DP1_INT(Op1CYBR),
    DP1_INT(Op1CZBR), DP1_INT(Op1CXAR), DP1_INT(Op1CYAR), DP1_INT(Op1CZAR), DP1_INT(Op1CX1), DP1_INT(Op1CY1),
    DP1_INT(Op1CZ1), DP1_INT(Op1CX2), DP1_INT(Op1CY2), DP1_INT(Op1CZ2), DP1_INT(Op0FRamsize), DP1_INT(Op0FPass),
    DP1_INT(Op2FUnknown), DP1_INT(Op2FSize), DP1_INT(Op08X), DP1_INT(Op08Y), DP1_INT(Op08Z), DP1_INT(Op08Ll),
    DP1_INT(Op08Lh), DP1_INT(Op18X), DP1_INT(Op18Y), DP1_INT(Op18Z), DP1_INT(Op18R), DP1_INT(Op18D), DP1_INT(Op38X),
    DP1_INT(Op38Y), DP1_INT(Op38Z), DP1_INT(Op38R), DP1_INT(Op38D),
};
#undef DP1_ARRAY
#undef DP1_INT
// The count guards against a state field being dropped from or added to the list unnoticed.
static_assert(QVL_FIELD_COUNT(DSP1Fields) == 194, "the DP1 block has 194 fields");

// A first test with wide bounds: 2048 is accepted whatever the command, and DSP1PostLoadState
// narrows it to the one in progress.
bool DSP1Check(const void *copy, int) {
  const SDSP1State &c = *static_cast<const SDSP1State *>(copy);
  return c.in_index <= sizeof c.parameters && c.in_count <= sizeof c.parameters && c.out_index <= 2048 &&
         c.out_count <= 2048;
}

QvlFreezeBlockRegistrar DSP1Block(DSPFreezeBlock("DP1", OrderDP1, 1, &DSP1State, sizeof DSP1State, DSP1Fields,
                                                 QVL_FIELD_COUNT(DSP1Fields), DSP1Check,
                                                 [](int) { DSP1PostLoadState(); }));

}  // namespace
