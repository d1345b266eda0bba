// The sound DSP, run clock by clock through a fixed 32-clock schedule.
#include "apu/dsp.h"

#include <cmath>
#include <cstring>

#include "apu/apu.h"
#include "apu/resampler.h"
#include "apu/smp.h"
#include "byteorder.h"
#include "chips/msu1.h"
#include "force_inline.h"
#include "settings.h"

CSoundDsp SoundDsp;

const int16_t DspGaussTable[512] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
    2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5,
    6, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10,
    11, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15, 16, 16, 17, 17,
    18, 19, 19, 20, 20, 21, 22, 22, 23, 23, 24, 25, 25, 26, 27, 27,
    28, 29, 29, 30, 31, 32, 32, 33, 34, 35, 36, 36, 37, 38, 39, 40,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    58, 59, 60, 61, 62, 64, 65, 66, 67, 69, 70, 71, 73, 74, 76, 77,
    78, 80, 81, 83, 84, 86, 87, 89, 90, 92, 94, 95, 97, 99, 100, 102,
    104, 106, 107, 109, 111, 113, 115, 117, 118, 120, 122, 124, 126, 128, 130, 132,
    134, 137, 139, 141, 143, 145, 147, 150, 152, 154, 156, 159, 161, 163, 166, 168,
    171, 173, 175, 178, 180, 183, 186, 188, 191, 193, 196, 199, 201, 204, 207, 210,
    212, 215, 218, 221, 224, 227, 230, 233, 236, 239, 242, 245, 248, 251, 254, 257,
    260, 263, 267, 270, 273, 276, 280, 283, 286, 290, 293, 297, 300, 304, 307, 311,
    314, 318, 321, 325, 328, 332, 336, 339, 343, 347, 351, 354, 358, 362, 366, 370,
    374, 378, 381, 385, 389, 393, 397, 401, 405, 410, 414, 418, 422, 426, 430, 434,
    439, 443, 447, 451, 456, 460, 464, 469, 473, 477, 482, 486, 491, 495, 499, 504,
    508, 513, 517, 522, 527, 531, 536, 540, 545, 550, 554, 559, 563, 568, 573, 577,
    582, 587, 592, 596, 601, 606, 611, 615, 620, 625, 630, 635, 640, 644, 649, 654,
    659, 664, 669, 674, 678, 683, 688, 693, 698, 703, 708, 713, 718, 723, 728, 732,
    737, 742, 747, 752, 757, 762, 767, 772, 777, 782, 787, 792, 797, 802, 806, 811,
    816, 821, 826, 831, 836, 841, 846, 851, 855, 860, 865, 870, 875, 880, 884, 889,
    894, 899, 904, 908, 913, 918, 923, 927, 932, 937, 941, 946, 951, 955, 960, 965,
    969, 974, 978, 983, 988, 992, 997, 1001, 1005, 1010, 1014, 1019, 1023, 1027, 1032, 1036,
    1040, 1045, 1049, 1053, 1057, 1061, 1066, 1070, 1074, 1078, 1082, 1086, 1090, 1094, 1098, 1102,
    1106, 1109, 1113, 1117, 1121, 1125, 1128, 1132, 1136, 1139, 1143, 1146, 1150, 1153, 1157, 1160,
    1164, 1167, 1170, 1174, 1177, 1180, 1183, 1186, 1190, 1193, 1196, 1199, 1202, 1205, 1207, 1210,
    1213, 1216, 1219, 1221, 1224, 1227, 1229, 1232, 1234, 1237, 1239, 1241, 1244, 1246, 1248, 1251,
    1253, 1255, 1257, 1259, 1261, 1263, 1265, 1267, 1269, 1270, 1272, 1274, 1275, 1277, 1279, 1280,
    1282, 1283, 1284, 1286, 1287, 1288, 1290, 1291, 1292, 1293, 1294, 1295, 1296, 1297, 1297, 1298,
    1299, 1300, 1300, 1301, 1302, 1302, 1303, 1303, 1303, 1304, 1304, 1304, 1304, 1304, 1305, 1305,
};

// The cubic kernel (1/2048) and the windowed-sinc rows (1/16384), built once.
int16_t DspCubicTable[514];
int16_t DspSincTable[256][8];

namespace {

enum {
  R_VOLL = 0, R_VOLR = 1, R_PITCHL = 2, R_PITCHH = 3, R_SRCN = 4, R_ADSR1 = 5, R_ADSR2 = 6,
  R_GAIN = 7, R_ENVX = 8, R_OUTX = 9,
  R_MVOLL = 0x0C, R_MVOLR = 0x1C, R_EVOLL = 0x2C, R_EVOLR = 0x3C, R_KON = 0x4C, R_KOFF = 0x5C,
  R_FLG = 0x6C, R_ENDX = 0x7C, R_EFB = 0x0D, R_PMON = 0x2D, R_NON = 0x3D, R_EON = 0x4D,
  R_DIR = 0x5D, R_ESA = 0x6D, R_EDL = 0x7D,
};

const uint8_t kPowerOnRegisters[128] = {
    0x45, 0x8B, 0x5A, 0x9A, 0xE4, 0x82, 0x1B, 0x78, 0x00, 0x00, 0xAA, 0x96, 0x89, 0x0E, 0xE0, 0x80,
    0x2A, 0x49, 0x3D, 0xBA, 0x14, 0xA0, 0xAC, 0xC5, 0x00, 0x00, 0x51, 0xBB, 0x9C, 0x4E, 0x7B, 0xFF,
    0xF4, 0xFD, 0x57, 0x32, 0x37, 0xD9, 0x42, 0x22, 0x00, 0x00, 0x5B, 0x3C, 0x9F, 0x1B, 0x87, 0x9A,
    0x6F, 0x27, 0xAF, 0x7B, 0xE5, 0x68, 0x0A, 0xD9, 0x00, 0x00, 0x9A, 0xC5, 0x9C, 0x4E, 0x7B, 0xFF,
    0xEA, 0x21, 0x78, 0x4F, 0xDD, 0xED, 0x24, 0x14, 0x00, 0x00, 0x77, 0xB1, 0xD1, 0x36, 0xC1, 0x67,
    0x52, 0x57, 0x46, 0x3D, 0x59, 0xF4, 0x87, 0xA4, 0x00, 0x00, 0x7E, 0x44, 0x00, 0x4E, 0x7B, 0xFF,
    0x75, 0xF5, 0x06, 0x97, 0x10, 0xC3, 0x24, 0xBB, 0x00, 0x00, 0x7B, 0x7A, 0xE0, 0x60, 0x12, 0x0F,
    0xF7, 0x74, 0x1C, 0xE5, 0x39, 0x3D, 0x73, 0xC1, 0x00, 0x00, 0x7A, 0xB3, 0xFF, 0x4E, 0x7B, 0xFF,
};

// Envelope and noise rates: a rate fires when (counter + offset) % period == 0.
const uint16_t kRatePeriod[32] = {30721, 2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256,
                                  192,   160,  128,  96,   80,   64,  48,  40,  32,  24,  20,
                                  16,    12,   10,   8,    6,    5,   4,   3,   2,   1};
const uint16_t kRateOffset[32] = {1, 0, 1040, 536, 0, 1040, 536, 0, 1040, 536, 0,
                                  1040, 536, 0, 1040, 536, 0, 1040, 536, 0, 1040, 536,
                                  0, 1040, 536, 0, 1040, 536, 0, 1040, 0, 0};

struct TableBuilder {
  TableBuilder() {
    // Catmull-Rom weights in exact integers, rounded away from zero; K[k] is
    // the outer lobe at t = k/256, K[257+k] the inner one:
    // -t(1-t)^2/2 = -k(256-k)^2/2^25 and 1 - 5t^2/2 + 3t^3/2 = 1 - (1280k^2 - 3k^3)/2^25.
    for (int32_t k = 0; k <= 256; k++) {
      const int32_t outer = k * (256 - k) * (256 - k), inner = 1280 * k * k - 3 * k * k * k;
      DspCubicTable[k] = int16_t(-((outer + 16383) / 16384));
      DspCubicTable[257 + k] = int16_t(2048 - inner / 16384);
    }
    // Eight taps around s3 (t = 0) and s4 (t = 1): a sinc low-passed to 0.95
    // under a raised-cosine window that reaches zero 3.5 taps out (and is not
    // cut off beyond), each row scaled to 16384 and rounded half up.
    const double pi = 3.14159265358979323846, fc = 0.95, halfWidth = 3.5;
    for (int k = 0; k < 256; k++) {
      const double t = k / 256.0;
      double w[8], sum = 0;
      for (int j = 0; j < 8; j++) {
        const double x = (j - 3) - t;
        const double s = x == 0 ? 1.0 : std::sin(pi * fc * x) / (pi * fc * x);
        w[j] = s * (0.5 + 0.5 * std::cos(pi * x / halfWidth));
        sum += w[j];
      }
      for (int j = 0; j < 8; j++) DspSincTable[k][j] = int16_t(std::floor(w[j] / sum * 16384.0 + 0.5));
    }
  }
};
TableBuilder BuildTables;

inline int Clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
inline int Wrap16(int v) { return int16_t(uint16_t(v)); }

// Chosen at the start of each run, not per clock.
int InterpolationMethod = 2;
uint8_t *EchoMemory = nullptr;
// Where echo writes go: EchoMemory, or the sound CPU's sink while its test
// register keeps RAM from being written.
uint8_t *EchoWriteMemory = nullptr;

// Bit r of entry c: rate r fires at counter value c. Saves a division per
// voice and sample.
uint32_t RateFireMask[30720];

struct RateTableBuilder {
  RateTableBuilder() {
    for (int r = 1; r < 32; r++)
      for (int c = (kRatePeriod[r] - kRateOffset[r] % kRatePeriod[r]) % kRatePeriod[r]; c < 30720; c += kRatePeriod[r])
        RateFireMask[c] |= 1u << r;
  }
};
RateTableBuilder BuildRateTable;

inline bool RateFires(const CSoundDsp &d, int rate) { return (RateFireMask[d.Counter] >> rate) & 1; }

// The Gaussian weights of the four taps side by side, one row per position.
struct GaussTapTable {
  int16_t Taps[256][4];
  GaussTapTable() {
    for (int k = 0; k < 256; k++) {
      Taps[k][0] = DspGaussTable[255 - k];
      Taps[k][1] = DspGaussTable[511 - k];
      Taps[k][2] = DspGaussTable[256 + k];
      Taps[k][3] = DspGaussTable[k];
    }
  }
};
const GaussTapTable kGaussTaps;

QVL_INLINE int Interpolate(const DspVoice &v) {
  const int16_t *s = v.Buffer + v.BufferPos + (v.InterpPos >> 12);
  int k = (v.InterpPos >> 4) & 0xFF;
  switch (InterpolationMethod) {
    case 0:
      return s[0] & ~1;
    case 1: {
      int f = v.InterpPos & 0xFFF;
      return Clamp16((f * s[1] + (4096 - f) * s[0]) >> 12);
    }
    case 3:
      return Clamp16((DspCubicTable[k] * s[0] + DspCubicTable[k + 257] * s[1] + DspCubicTable[513 - k] * s[2] +
                      DspCubicTable[256 - k] * s[3]) >> 11);
    case 4: {
      const int16_t *t = DspSincTable[k];
      int sum = 0;
      for (int j = 0; j < 8; j++) sum += t[j] * s[j];
      return Clamp16(sum >> 14);
    }
    default: {
      const int16_t *g = kGaussTaps.Taps[k];
      // The first three products wrap at 16 bits, as the console's adder does.
      int out = ((g[0] * s[0]) >> 11) + ((g[1] * s[1]) >> 11) + ((g[2] * s[2]) >> 11);
      out = Wrap16(out);
      out += (g[3] * s[3]) >> 11;
      return Clamp16(out) & ~1;
    }
  }
}

// Four samples with filter F; p and q are the two samples stored before out.
template <int F>
QVL_INLINE void DecodeBrrGroup(int16_t *out, int nybbles, int shift, int p, int q) {
  for (int i = 0; i < 4; i++) {
    const int n = int16_t(uint16_t(nybbles << (4 * i))) >> 12;
    int s = shift <= 12 ? (n * (1 << shift)) >> 1 : (n >> 3) * 2048;
    if (F == 1) s += (p >> 1) + ((-p) >> 5);
    if (F == 2) s += p + ((-3 * p) >> 6) + (q >> 5) - (q >> 1);
    if (F == 3) s += p + ((-13 * p) >> 7) + ((3 * (q >> 1)) >> 4) - (q >> 1);
    const int16_t stored = int16_t(uint16_t(Clamp16(s) * 2));
    out[i] = out[i + 12] = stored;
    q = p;
    p = stored;
  }
}

QVL_INLINE void DecodeBrr(CSoundDsp &d, DspVoice &v) {
  const int nybbles = (d.BrrByte << 8) | d.Ram[uint16_t(v.BrrAddress + v.BrrOffset + 1)];
  const int shift = d.BrrHeader >> 4;
  int16_t *out = v.Buffer + v.BufferPos;
  const int p = out[11], q = out[10];  // the two samples stored before
  switch ((d.BrrHeader >> 2) & 3) {
    case 0: DecodeBrrGroup<0>(out, nybbles, shift, p, q); break;
    case 1: DecodeBrrGroup<1>(out, nybbles, shift, p, q); break;
    case 2: DecodeBrrGroup<2>(out, nybbles, shift, p, q); break;
    default: DecodeBrrGroup<3>(out, nybbles, shift, p, q); break;
  }
}

template <int N>
constexpr uint8_t kVoiceBit = uint8_t(1 << N);

// Attack, decay, sustain or gain (release is done inline by the caller).
template <int N>
QVL_INLINE void RunEnvelope(CSoundDsp &d, DspVoice &v) {
  int env = v.Envelope;
  int rate, level;
  const int adsr2 = d.Regs[N * 16 + R_ADSR2];
  if (d.Adsr1Latch & 0x80) {
    if (v.EnvMode >= ENV_DECAY) {
      env -= ((env - 1) >> 8) + 1;
      rate = v.EnvMode == ENV_DECAY ? ((d.Adsr1Latch >> 3) & 0x0E) + 0x10 : adsr2 & 0x1F;
    } else {
      rate = (d.Adsr1Latch & 0x0F) * 2 + 1;
      env += rate == 31 ? 1024 : 32;
    }
    level = adsr2 >> 5;
  } else {
    const int g = d.Regs[N * 16 + R_GAIN];
    if (g < 0x80) {  // direct: rate 31 fires at every count, the level is in range
      env = g * 16;
      if (v.EnvMode == ENV_DECAY && (env >> 8) == (g >> 5)) v.EnvMode = ENV_SUSTAIN;
      v.HiddenEnv = int16_t(env);
      v.Envelope = uint16_t(env);
      return;
    } else {
      rate = g & 0x1F;
      switch (g >> 5) {
        case 4: env -= 32; break;
        case 5: env -= ((env - 1) >> 8) + 1; break;
        case 6: env += 32; break;
        default: env += v.HiddenEnv < 0x600 ? 32 : 8; break;
      }
    }
    level = g >> 5;
  }
  if (v.EnvMode == ENV_DECAY && (env >> 8) == level) v.EnvMode = ENV_SUSTAIN;
  v.HiddenEnv = int16_t(env);
  if (env < 0 || env > 0x7FF) {
    env = env < 0 ? 0 : 0x7FF;
    if (v.EnvMode == ENV_ATTACK) v.EnvMode = ENV_DECAY;
  }
  if (RateFires(d, rate)) v.Envelope = uint16_t(env);
}

template <int N>
inline void VoiceOutput(CSoundDsp &d, const DspVoice &v, int c) {
  if (!d.OutputLatch) return;  // a silent voice adds nothing
  int amount = 0;
  if (d.VoiceMask & (kVoiceBit<N> << (8 * c))) amount = (d.OutputLatch * int8_t(d.Regs[N * 16 + R_VOLL + c])) >> 7;
  d.MainSum[c] = int16_t(Clamp16(d.MainSum[c] + amount));
  if (d.EchoBits & kVoiceBit<N>) d.EchoSum[c] = int16_t(Clamp16(d.EchoSum[c] + amount));
}

template <int N>
inline void Step1(CSoundDsp &d, DspVoice &v) {
  d.DirEntryAddress = uint16_t((d.DirPage * 256 + d.SourceLatch * 4) & 0xFFFC);
  d.SourceLatch = d.Regs[N * 16 + R_SRCN];
}

template <int N>
inline void Step2(CSoundDsp &d, DspVoice &v) {
  uint16_t a = uint16_t(d.DirEntryAddress + (v.KeyOnDelay ? 0 : 2));
  d.NextBrrAddress = uint16_t(d.Ram[a] | (d.Ram[uint16_t(a + 1)] << 8));
  d.Adsr1Latch = d.Regs[N * 16 + R_ADSR1];
  d.Pitch = d.Regs[N * 16 + R_PITCHL];
}

template <int N>
inline void Step3a(CSoundDsp &d, DspVoice &v) { d.Pitch = uint16_t(d.Pitch + ((d.Regs[N * 16 + R_PITCHH] & 0x3F) << 8)); }

template <int N>
inline void Step3b(CSoundDsp &d, DspVoice &v) {
  d.BrrByte = d.Ram[uint16_t(v.BrrAddress + v.BrrOffset)];
  d.BrrHeader = d.Ram[v.BrrAddress];
}

template <int N>
QVL_INLINE void Step3c(CSoundDsp &d, DspVoice &v) {
  if (d.PitchModBits & kVoiceBit<N>) d.Pitch = uint16_t(d.Pitch + (((d.OutputLatch >> 5) * d.Pitch) >> 10));
  if (!(v.KeyOnDelay | v.EnvMode | v.Envelope)) {
    // Released at 0: the output and ENVX are 0, the flags and the release keep
    // the envelope at 0 in release; only a key-on changes anything.
    d.OutputLatch = 0;
    v.EnvxValue = 0;
    if (d.EveryOther && (d.KeyOn & kVoiceBit<N>)) {
      v.KeyOnDelay = 5;
      v.EnvMode = ENV_ATTACK;
    }
    return;
  }
  if (v.KeyOnDelay) {
    if (v.KeyOnDelay == 5) {
      v.BrrAddress = d.NextBrrAddress;
      v.BrrOffset = 1;
      v.BufferPos = 0;
      d.BrrHeader = 0;
      if (d.DumpRequested) {
        d.DumpRequested = 0;
        if (d.KeyOnHook) d.KeyOnHook(&d);
      }
    }
    v.Envelope = 0;
    v.HiddenEnv = 0;
    v.InterpPos = 0;
    v.KeyOnDelay--;
    if (v.KeyOnDelay & 3) v.InterpPos = 0x4000;
    d.Pitch = 0;
  }
  // At envelope 0 the output is 0 whatever the samples: a silent voice skips the filter.
  int out = 0;
  if (v.Envelope) out = (d.NoiseBits & kVoiceBit<N>) ? Wrap16(d.Noise * 2) : Interpolate(v);
  d.OutputLatch = int16_t(((out * v.Envelope) >> 11) & ~1);
  v.EnvxValue = uint8_t(v.Envelope >> 4);
  if ((d.Regs[R_FLG] & 0x80) || (d.BrrHeader & 3) == 1) {
    v.EnvMode = ENV_RELEASE;
    v.Envelope = 0;
  }
  if (d.EveryOther) {
    if (d.KeyOffBits & kVoiceBit<N>) v.EnvMode = ENV_RELEASE;
    if (d.KeyOn & kVoiceBit<N>) {
      v.KeyOnDelay = 5;
      v.EnvMode = ENV_ATTACK;
      return;
    }
  }
  if (v.KeyOnDelay) return;
  if (v.EnvMode == ENV_RELEASE) {  // a silent voice's common case, without a call
    const int env = v.Envelope - 8;
    v.Envelope = uint16_t(env < 0 ? 0 : env);
  } else {
    RunEnvelope<N>(d, v);
  }
}

template <int N>
QVL_INLINE void Step3(CSoundDsp &d, DspVoice &v) {
  Step3a<N>(d, v);
  Step3b<N>(d, v);
  Step3c<N>(d, v);
}

// Step 4 without the output: the decoder and the interpolation position.
template <int N>
QVL_INLINE void Advance(CSoundDsp &d, DspVoice &v) {
  d.LoopedBits = 0;
  if (v.InterpPos >= 0x4000) {
    DecodeBrr(d, v);
    v.BufferPos = uint8_t(v.BufferPos >= 8 ? 0 : v.BufferPos + 4);
    v.BrrOffset = uint8_t(v.BrrOffset + 2);
    if (v.BrrOffset >= 9) {
      v.BrrAddress = uint16_t(v.BrrAddress + 9);
      if (d.BrrHeader & 1) {
        v.BrrAddress = d.NextBrrAddress;
        d.LoopedBits = kVoiceBit<N>;
      }
      v.BrrOffset = 1;
    }
  }
  int pos = (v.InterpPos & 0x3FFF) + d.Pitch;
  v.InterpPos = uint16_t(pos > 0x7FFF ? 0x7FFF : pos);
}

template <int N>
QVL_INLINE void Step4(CSoundDsp &d, DspVoice &v) {
  Advance<N>(d, v);
  VoiceOutput<N>(d, v, 0);
}

template <int N>
inline void EndxStep(CSoundDsp &d, const DspVoice &v) {
  uint8_t endx = uint8_t(d.Regs[R_ENDX] | d.LoopedBits);
  if (v.KeyOnDelay == 5) endx = uint8_t(endx & ~kVoiceBit<N>);
  d.EndxBuf = endx;
}

template <int N>
inline void Step5(CSoundDsp &d, DspVoice &v) {
  VoiceOutput<N>(d, v, 1);
  EndxStep<N>(d, v);
}

template <int N>
inline void Step6(CSoundDsp &d, DspVoice &) { d.OutxBuf = uint8_t(d.OutputLatch >> 8); }

inline void ShowEndx(CSoundDsp &d) { d.Regs[R_ENDX] = d.Visible[R_ENDX] = d.EndxBuf; }

template <int N>
inline void Step7(CSoundDsp &d, DspVoice &v) {
  ShowEndx(d);
  d.EnvxBuf = v.EnvxValue;
}

// Steps 8 and 9 take the voice number as a constant: two stores to fixed places.
template <int N>
inline void Step8(CSoundDsp &d) { d.Regs[N * 16 + R_OUTX] = d.Visible[N * 16 + R_OUTX] = d.OutxBuf; }

template <int N>
inline void Step9(CSoundDsp &d) { d.Regs[N * 16 + R_ENVX] = d.Visible[N * 16 + R_ENVX] = d.EnvxBuf; }

// Echo: tap k of channel c, from the oldest (k = 0) to the newest (k = 7) entry.
inline int EchoTap(const CSoundDsp &d, int k, int c) {
  return (d.EchoHist[d.EchoHistPos + k + 1][c] * int8_t(d.Regs[k * 16 + 0x0F])) >> 6;
}

inline int ReadEcho(uint16_t a) { return int16_t(uint16_t(EchoMemory[a] | (EchoMemory[uint16_t(a + 1)] << 8))); }

inline void WriteEcho(uint16_t a, int16_t v) {
  EchoWriteMemory[a] = uint8_t(v);
  EchoWriteMemory[uint16_t(a + 1)] = uint8_t(uint16_t(v) >> 8);
}

// Keeps EchoHistLive's bit for the entry at the history position.
inline void MarkEchoEntry(CSoundDsp &d) {
  const int p = d.EchoHistPos;
  const uint8_t bit = uint8_t(1 << p);
  if (d.EchoHist[p][0] | d.EchoHist[p][1]) d.EchoHistLive |= bit;
  else d.EchoHistLive &= uint8_t(~bit);
}

// With the whole history at 0 (an echo area of silence) every tap is 0, and so
// is a tap whose coefficient is 0: the sums below keep their value and skip
// the products. The coefficients are read at the clock of their taps, as ever.
inline int Coef(const CSoundDsp &d, int k) { return d.Regs[k * 16 + 0x0F]; }

inline void Echo22(CSoundDsp &d) {
  d.EchoHistPos = uint8_t((d.EchoHistPos + 1) & 7);
  d.EchoPointer = uint16_t(d.EchoPage * 256 + d.EchoOffset);
  int s = ReadEcho(d.EchoPointer) >> 1;
  d.EchoHist[d.EchoHistPos][0] = d.EchoHist[d.EchoHistPos + 8][0] = s;
  MarkEchoEntry(d);
  if (!d.EchoHistLive || !Coef(d, 0)) {
    d.EchoInput[0] = d.EchoInput[1] = 0;
    return;
  }
  d.EchoInput[0] = int16_t(Wrap16(EchoTap(d, 0, 0)));
  d.EchoInput[1] = int16_t(Wrap16(EchoTap(d, 0, 1)));
}

inline void Echo23(CSoundDsp &d) {
  if (d.EchoHistLive && (Coef(d, 1) | Coef(d, 2)))
    for (int c = 0; c < 2; c++) d.EchoInput[c] = int16_t(Wrap16(d.EchoInput[c] + EchoTap(d, 1, c) + EchoTap(d, 2, c)));
  int s = ReadEcho(uint16_t(d.EchoPointer + 2)) >> 1;
  d.EchoHist[d.EchoHistPos][1] = d.EchoHist[d.EchoHistPos + 8][1] = s;
  MarkEchoEntry(d);
}

inline void Echo24(CSoundDsp &d) {
  if (!d.EchoHistLive || !(Coef(d, 3) | Coef(d, 4) | Coef(d, 5))) return;
  for (int c = 0; c < 2; c++)
    d.EchoInput[c] = int16_t(Wrap16(d.EchoInput[c] + EchoTap(d, 3, c) + EchoTap(d, 4, c) + EchoTap(d, 5, c)));
}

inline void Echo25(CSoundDsp &d) {
  if (!d.EchoHistLive || !(Coef(d, 6) | Coef(d, 7))) {
    for (int c = 0; c < 2; c++) d.EchoInput[c] = int16_t(d.EchoInput[c] & ~1);
    return;
  }
  for (int c = 0; c < 2; c++) {
    int v = Wrap16(d.EchoInput[c] + EchoTap(d, 6, c));
    v = Clamp16(v + Wrap16(EchoTap(d, 7, c)));
    d.EchoInput[c] = int16_t(v & ~1);
  }
}

inline int MixChannel(const CSoundDsp &d, int c) {
  return Clamp16(Wrap16((d.MainSum[c] * int8_t(d.Regs[R_MVOLL + 16 * c])) >> 7) +
                 Wrap16((d.EchoInput[c] * int8_t(d.Regs[R_EVOLL + 16 * c])) >> 7));
}

inline void Echo26(CSoundDsp &d) {
  d.MainSum[0] = int16_t(MixChannel(d, 0));  // holds the left output until clock 27
  if (!(d.EchoInput[0] | d.EchoInput[1])) {  // no feedback: the sums only lose bit 0
    for (int c = 0; c < 2; c++) d.EchoSum[c] = int16_t(d.EchoSum[c] & ~1);
    return;
  }
  for (int c = 0; c < 2; c++)
    d.EchoSum[c] = int16_t(Clamp16(d.EchoSum[c] + Wrap16((d.EchoInput[c] * int8_t(d.Regs[R_EFB])) >> 7)) & ~1);
}

inline void Clock27(CSoundDsp &d) {
  d.PitchModBits = uint8_t(d.Regs[R_PMON] & 0xFE);
  int left = d.MainSum[0], right = MixChannel(d, 1);
  if (d.Regs[R_FLG] & 0x40) left = right = 0;
  if (d.Output) QvlPushSoundFrame(d.Output, int16_t(left), int16_t(right));
  d.MainSum[0] = d.MainSum[1] = 0;
  if (EmulatorSettings.HasMSU1 && MSU1GenerateAudio) MSU1GenerateAudio(2);
}

// The echo area as latched. The writes of clocks 29 and 30 follow the
// latched flags, later ones the register; latched says whether the next
// clock is 29 or 30, so the window is a function of the state alone.
inline void WatchEchoArea(const CSoundDsp &d, bool latched) {
  uint8_t control = latched ? uint8_t(d.EchoControl & d.Regs[R_FLG]) : d.Regs[R_FLG];
  bool writes = !(control & 0x20) && !EmulatorSettings.SeparateEchoBuffer;
  SoundCoupling.EchoWatchStart = uint16_t(d.EchoPage << 8);
  SoundCoupling.EchoWatchSize = writes ? uint16_t(d.EchoLength ? d.EchoLength : 4) : 0;
}
inline bool NextClockIsLatched(const CSoundDsp &d) { return d.Phase == 29 || d.Phase == 30; }

inline void Clock28(CSoundDsp &d) {
  d.NoiseBits = d.Regs[R_NON];
  d.EchoBits = d.Regs[R_EON];
  d.DirPage = d.Regs[R_DIR];
  d.EchoControl = d.Regs[R_FLG];
  WatchEchoArea(d, true);
}

inline void Clock29(CSoundDsp &d) {
  d.EchoPage = d.Regs[R_ESA];
  if (d.EchoOffset == 0) d.EchoLength = uint16_t((d.Regs[R_EDL] & 0x0F) * 2048);
  d.EchoOffset = uint16_t(d.EchoOffset + 4);
  if (d.EchoOffset >= d.EchoLength) d.EchoOffset = 0;
  if (!(d.EchoControl & 0x20)) WriteEcho(d.EchoPointer, d.EchoSum[0]);
  d.EchoSum[0] = 0;
  d.EchoControl = d.Regs[R_FLG];
  WatchEchoArea(d, true);
  d.EveryOther ^= 1;
  if (d.EveryOther) d.NewKeyOn = uint8_t(d.NewKeyOn & ~d.KeyOn);
}

inline void Clock30(CSoundDsp &d) {
  if (d.EveryOther) {
    d.KeyOn = d.NewKeyOn;
    d.KeyOffBits = d.Regs[R_KOFF];
  }
  d.Counter = uint16_t(d.Counter == 0 ? 30719 : d.Counter - 1);
  if (RateFires(d, d.Regs[R_FLG] & 0x1F)) {
    int n = d.Noise;
    d.Noise = uint16_t((n >> 1) | (((n << 13) ^ (n << 14)) & 0x4000));
  }
}

inline void Echo30(CSoundDsp &d) {
  if (!(d.EchoControl & 0x20)) WriteEcho(uint16_t(d.EchoPointer + 2), d.EchoSum[1]);
  d.EchoSum[1] = 0;
  WatchEchoArea(d, false);
}

// The quiet run. While every voice is silent and stays so (release at
// envelope 0, no key-on on its way, pitch 0, so that the voice neither decodes
// nor moves), each voice step stores the same values every sample: the
// latches of the last voice that ran the step, 0 into OUTX, ENVX and their
// buffers, ENDX back onto itself. Those values depend only on the registers,
// the directory page and the bytes the steps read, none of which a run can
// change while the echo writes nothing. The global clocks neither read what a
// silent voice stores nor store anything a silent voice reads, and silent
// voices add nothing to the sums. So when the state at the start of a run
// already holds the values the steps store (checked field by field below),
// the run only needs the global clocks, and its end state holds the same
// values again with the latches of the voices that last ran each step before
// the end phase. A run that starts otherwise (a voice fading out, a key-on
// pending, a register written since) takes the full schedule.

// Each voice's clock for steps 1, 2 and 3b.
const uint8_t kStep1Clock[8] = {17, 20, 31, 2, 5, 8, 11, 14};
const uint8_t kStep2Clock[8] = {21, 0, 3, 6, 9, 12, 15, 18};
const uint8_t kStep3bClock[8] = {25, 1, 4, 7, 10, 13, 16, 19};

// For each phase (the next clock to run): the voice that ran the step last.
struct LastWriterTable {
  uint8_t Step1[32], Step2[32], Step3b[32];
  static void Fill(uint8_t *out, const uint8_t *clock) {
    for (int phase = 0; phase < 32; phase++) {
      int best = 0, bestAge = 99;
      for (int n = 0; n < 8; n++) {
        const int age = (phase - 1 - clock[n]) & 31;  // clocks since that step ran
        if (age < bestAge) best = n, bestAge = age;
      }
      out[phase] = uint8_t(best);
    }
  }
  LastWriterTable() {
    Fill(Step1, kStep1Clock);
    Fill(Step2, kStep2Clock);
    Fill(Step3b, kStep3bClock);
  }
};
const LastWriterTable kLastWriter;

struct QuietLatches {
  uint16_t DirEntryAddress, NextBrrAddress;
  uint8_t SourceLatch, Adsr1Latch, BrrByte, BrrHeader;
};

inline uint16_t DirEntry(const CSoundDsp &d, int n) {
  return uint16_t((d.DirPage * 256 + d.Voices[n].Regs[R_SRCN] * 4) & 0xFFFC);
}

// The latches as the silent voices' steps leave them at phase.
inline QuietLatches SteadyLatches(const CSoundDsp &d, int phase) {
  QuietLatches l;
  const int w1 = kLastWriter.Step1[phase], w2 = kLastWriter.Step2[phase];
  const DspVoice &v3 = d.Voices[kLastWriter.Step3b[phase]];
  l.DirEntryAddress = DirEntry(d, (w1 - 1) & 7);  // step 1 of voice n looks up voice n-1
  l.SourceLatch = d.Voices[w1].Regs[R_SRCN];
  const uint16_t a = uint16_t(DirEntry(d, w2) + 2);
  l.NextBrrAddress = uint16_t(d.Ram[a] | (d.Ram[uint16_t(a + 1)] << 8));
  l.Adsr1Latch = d.Voices[w2].Regs[R_ADSR1];
  l.BrrByte = d.Ram[uint16_t(v3.BrrAddress + v3.BrrOffset)];
  l.BrrHeader = d.Ram[v3.BrrAddress];
  return l;
}

// The silent run. Short of the quiet run, when every voice is released at
// envelope 0 with no key-on on its way but some still move through their
// samples, step 3c stores nothing new (the output latch and ENVX value stay
// 0, the envelope at 0 in release; a pitch modulation by an output of 0 adds
// 0), the outputs add nothing, and steps 6, 8 and 9 store the 0 that their
// buffers and registers already hold. The decoder, the positions and ENDX
// run as ever.

enum { FULL_RUN, SILENT_RUN, QUIET_RUN };

// Which run the state at the start allows (see above). After a quiet run
// with no register written since, only the bytes of sound RAM behind the
// latches can have changed.
inline int StillnessAtStart(const CSoundDsp &d) {
  if (!d.QuietHeld) {
    if (d.KeyOn | d.NewKeyOn | d.OutputLatch | d.OutxBuf | d.EnvxBuf) return FULL_RUN;
    unsigned moving = 0;
    for (const DspVoice &v : d.Voices) {
      const uint8_t *r = v.Regs, *vis = d.Visible + v.Index * 16;
      if (v.KeyOnDelay | v.EnvMode | v.Envelope | v.EnvxValue) return FULL_RUN;
      if (r[R_ENVX] | r[R_OUTX] | vis[R_ENVX] | vis[R_OUTX]) return FULL_RUN;
      moving |= unsigned(v.InterpPos & 0xC000) | r[R_PITCHL] | (r[R_PITCHH] & 0x3F);
    }
    const uint8_t endx = d.Regs[R_ENDX];
    if (moving | d.Pitch | d.LoopedBits | (d.EndxBuf ^ endx) | (d.Visible[R_ENDX] ^ endx)) return SILENT_RUN;
    if (d.DirPage != d.Regs[R_DIR] || !(d.Regs[R_FLG] & d.EchoControl & 0x20)) return SILENT_RUN;
  }
  const QuietLatches l = SteadyLatches(d, d.Phase & 31);
  if (d.NextBrrAddress != l.NextBrrAddress || d.BrrByte != l.BrrByte || d.BrrHeader != l.BrrHeader) return SILENT_RUN;
  if (d.QuietHeld) return QUIET_RUN;
  return d.DirEntryAddress == l.DirEntryAddress && d.SourceLatch == l.SourceLatch && d.Adsr1Latch == l.Adsr1Latch
             ? QUIET_RUN
             : SILENT_RUN;
}

// The global clocks of `clocks` clocks from phase, then the latches at the end phase.
void RunQuiet(CSoundDsp &d, int phase, int32_t clocks) {
  while (clocks > 0) {
    if (phase < 22 || phase == 31) {  // clocks of voice steps only
      const int skip = phase == 31 ? 23 : 22 - phase;
      if (clocks <= skip) break;
      clocks -= skip;
      phase = 22;
    }
    if (phase == 22 && clocks >= 9) {  // clocks 22 to 30 in a row
      Echo22(d);
      Echo23(d);
      Echo24(d);
      Echo25(d);
      Echo26(d);
      Clock27(d);
      Clock28(d);
      Clock29(d);
      Clock30(d);
      Echo30(d);
      phase = 31;
      clocks -= 9;
      continue;
    }
    switch (phase) {
      case 22: Echo22(d); break;
      case 23: Echo23(d); break;
      case 24: Echo24(d); break;
      case 25: Echo25(d); break;
      case 26: Echo26(d); break;
      case 27: Clock27(d); break;
      case 28: Clock28(d); break;
      case 29: Clock29(d); break;
      default: Clock30(d); Echo30(d); break;
    }
    phase++;
    clocks--;
  }
  const QuietLatches l = SteadyLatches(d, d.Phase & 31);
  d.DirEntryAddress = l.DirEntryAddress;
  d.SourceLatch = l.SourceLatch;
  d.NextBrrAddress = l.NextBrrAddress;
  d.Adsr1Latch = l.Adsr1Latch;
  d.BrrByte = l.BrrByte;
  d.BrrHeader = l.BrrHeader;
  d.QuietHeld = 1;
}

}  // namespace

CSoundDsp::CSoundDsp() {
  memset(static_cast<void *>(this), 0, sizeof *this);
  for (int n = 0; n < 8; n++) {
    Voices[n].Regs = Regs + n * 16;
    Voices[n].Bit = uint8_t(1 << n);
    Voices[n].Index = uint8_t(n);
    Voices[n].BrrOffset = 1;
  }
  VoiceMask = 0xFFFF;
}

namespace {

// The clock schedule; Silent leaves out what the silent run may (see above).
template <bool Silent>
QVL_INLINE void RunSchedule(CSoundDsp &d, int phase, int32_t clocks) {
  DspVoice *v = d.Voices;
#define QVL_NEXT \
  if (--clocks == 0) break;  \
  [[fallthrough]]
#define S3(n) \
  if (Silent) { Step3a<n>(d, v[n]); Step3b<n>(d, v[n]); } \
  else Step3<n>(d, v[n])
#define S4(n) if (Silent) Advance<n>(d, v[n]); else Step4<n>(d, v[n])
#define S5(n) if (Silent) EndxStep<n>(d, v[n]); else Step5<n>(d, v[n])
#define S6(n) if (!Silent) Step6<n>(d, v[n])
#define S7(n) if (Silent) ShowEndx(d); else Step7<n>(d, v[n])
#define S8(n) if (!Silent) Step8<n>(d)
#define S9(n) if (!Silent) Step9<n>(d)
  switch (phase) {
    for (;;) {
      case 0: S5(0); Step2<1>(d, v[1]); QVL_NEXT;
      case 1: S6(0); S3(1); QVL_NEXT;
      case 2: S7(0); S4(1); Step1<3>(d, v[3]); QVL_NEXT;
      case 3: S8(0); S5(1); Step2<2>(d, v[2]); QVL_NEXT;
      case 4: S9(0); S6(1); S3(2); QVL_NEXT;
      case 5: S7(1); S4(2); Step1<4>(d, v[4]); QVL_NEXT;
      case 6: S8(1); S5(2); Step2<3>(d, v[3]); QVL_NEXT;
      case 7: S9(1); S6(2); S3(3); QVL_NEXT;
      case 8: S7(2); S4(3); Step1<5>(d, v[5]); QVL_NEXT;
      case 9: S8(2); S5(3); Step2<4>(d, v[4]); QVL_NEXT;
      case 10: S9(2); S6(3); S3(4); QVL_NEXT;
      case 11: S7(3); S4(4); Step1<6>(d, v[6]); QVL_NEXT;
      case 12: S8(3); S5(4); Step2<5>(d, v[5]); QVL_NEXT;
      case 13: S9(3); S6(4); S3(5); QVL_NEXT;
      case 14: S7(4); S4(5); Step1<7>(d, v[7]); QVL_NEXT;
      case 15: S8(4); S5(5); Step2<6>(d, v[6]); QVL_NEXT;
      case 16: S9(4); S6(5); S3(6); QVL_NEXT;
      case 17: Step1<0>(d, v[0]); S7(5); S4(6); QVL_NEXT;
      case 18: S8(5); S5(6); Step2<7>(d, v[7]); QVL_NEXT;
      case 19: S9(5); S6(6); S3(7); QVL_NEXT;
      case 20: Step1<1>(d, v[1]); S7(6); S4(7); QVL_NEXT;
      case 21: S8(6); S5(7); Step2<0>(d, v[0]); QVL_NEXT;
      case 22: Step3a<0>(d, v[0]); S9(6); S6(7); Echo22(d); QVL_NEXT;
      case 23: S7(7); Echo23(d); QVL_NEXT;
      case 24: S8(7); Echo24(d); QVL_NEXT;
      case 25: Step3b<0>(d, v[0]); S9(7); Echo25(d); QVL_NEXT;
      case 26: Echo26(d); QVL_NEXT;
      case 27: Clock27(d); QVL_NEXT;
      case 28: Clock28(d); QVL_NEXT;
      case 29: Clock29(d); QVL_NEXT;
      case 30: Clock30(d); if (!Silent) Step3c<0>(d, v[0]); Echo30(d); QVL_NEXT;
      case 31: S4(0); Step1<2>(d, v[2]); if (--clocks == 0) break;
    }
  }
#undef S3
#undef S4
#undef S5
#undef S6
#undef S7
#undef S8
#undef S9
#undef QVL_NEXT
}

}  // namespace

void CSoundDsp::Run(int32_t clocks) {
  if (clocks <= 0) return;
  InterpolationMethod = EmulatorSettings.SoundInterpolationMethod;
  EchoMemory = EmulatorSettings.SeparateEchoBuffer ? EchoBuffer : Ram;
  EchoWriteMemory = (SoundCpu.TestRegister & 0x02) ? EchoMemory : SoundCpu.WriteSink;
  CSoundDsp &d = *this;
  const int phase = Phase & 31;
  const int run = EmulatorSettings.DisableIdleSkip ? FULL_RUN : StillnessAtStart(d);
  Phase = uint8_t((phase + clocks) & 31);
  if (run == QUIET_RUN) {
    RunQuiet(d, phase, clocks);
    return;
  }
  QuietHeld = 0;
  if (run == SILENT_RUN) RunSchedule<true>(d, phase, clocks);
  else RunSchedule<false>(d, phase, clocks);
}

void CSoundDsp::WriteRegister(uint8_t address, uint8_t value) {
  address &= 0x7F;
  QuietHeld = 0;
  Regs[address] = Visible[address] = value;
  switch (address & 0x0F) {
    case 0x8: EnvxBuf = value; break;
    case 0x9: OutxBuf = value; break;
    case 0xC:
      if (address == R_KON) {
        NewKeyOn = value;
      } else if (address == R_ENDX) {
        Regs[R_ENDX] = 0;
        EndxBuf = 0;
      } else if (address == R_FLG) {
        WatchEchoArea(*this, NextClockIsLatched(*this));
      }
      break;
    default: break;
  }
}

void CSoundDsp::Power() {
  SoundResampler *output = Output;
  uint8_t *ram = Ram;
  memset(static_cast<void *>(this), 0, sizeof *this);
  Output = output;
  Ram = ram;
  VoiceMask = 0xFFFF;
  memcpy(Visible, kPowerOnRegisters, sizeof Visible);
  Regs[R_FLG] = 0xE0;
  for (int n = 0; n < 8; n++) {
    Voices[n].Regs = Regs + n * 16;
    Voices[n].Bit = uint8_t(1 << n);
    Voices[n].Index = uint8_t(n);
    Voices[n].BrrOffset = 1;
  }
  NewKeyOn = Regs[R_KON];
  DirPage = Regs[R_DIR];
  EchoPage = Regs[R_ESA];
  SoftReset();
}

void CSoundDsp::SoftReset() {
  QuietHeld = 0;
  Regs[R_FLG] = 0xE0;
  EchoHistPos = 0;
  EveryOther = 1;
  Noise = 0x4000;
  EchoOffset = 0;
  Phase = 0;
  Counter = 0;
  memset(EchoBuffer, 0, sizeof EchoBuffer);
  SoundCoupling.DspClocksPending = 0;
  WatchEchoArea(*this, false);
}

void DspStateWriter(uint8_t **pos, uint8_t *bytes, int size) {
  memcpy(*pos, bytes, size_t(size));
  *pos += size;
}

void DspStateReader(uint8_t **pos, uint8_t *bytes, int size) {
  memcpy(bytes, *pos, size_t(size));
  *pos += size;
}

namespace {

// One walk serves both directions: each field goes out little-endian, passes
// the copy routine, and comes back (unchanged for a writer).
struct StateWalk {
  uint8_t **pos;
  DspCopyRoutine copy;
  const uint8_t *end;

  bool Room(int size) const { return *pos <= end && end - *pos >= size; }
  void Bytes(uint8_t *p, int size) {
    if (Room(size)) copy(pos, p, size);
  }
  void U8(uint8_t &f) { Bytes(&f, 1); }
  void U16(uint16_t &f) {
    uint8_t b[2];
    qvl::StoreLE16(b, f);
    Bytes(b, 2);
    f = qvl::LoadLE16(b);
  }
  void S16(int16_t &f) {
    uint8_t b[2];
    qvl::StoreLE16(b, uint16_t(f));
    Bytes(b, 2);
    f = int16_t(qvl::LoadLE16(b));
  }
  void S16(int32_t &f) {
    uint8_t b[2];
    qvl::StoreLE16(b, uint16_t(f));
    Bytes(b, 2);
    f = int16_t(qvl::LoadLE16(b));
  }
  // A later layout may append data after a non-zero extension byte.
  void Extension() {
    uint8_t n = 0;
    Bytes(&n, 1);
    if (n) *pos += Room(n) ? n : (end > *pos ? end - *pos : 0);
  }
};

}  // namespace

void CSoundDsp::CopyState(uint8_t **pos, DspCopyRoutine copy, const uint8_t *end) {
  StateWalk w{pos, copy, end};
  w.Bytes(Regs, 128);
  for (DspVoice &v : Voices) {
    for (int i = 0; i < 12; i++) w.S16(v.Buffer[i]);
    w.U16(v.InterpPos);
    w.U16(v.BrrAddress);
    w.U16(v.Envelope);
    w.S16(v.HiddenEnv);
    w.U8(v.BufferPos);
    w.U8(v.BrrOffset);
    w.U8(v.KeyOnDelay);
    w.U8(v.EnvMode);
    w.U8(v.EnvxValue);
    w.Extension();
  }
  int32_t hist[8][2];
  for (int i = 0; i < 8; i++) {
    hist[i][0] = EchoHist[(EchoHistPos & 7) + i][0];
    hist[i][1] = EchoHist[(EchoHistPos & 7) + i][1];
  }
  for (int i = 0; i < 8; i++) {
    w.S16(hist[i][0]);
    w.S16(hist[i][1]);
  }
  w.U8(EveryOther);
  w.U8(KeyOn);
  w.U16(Noise);
  w.U16(Counter);
  w.U16(EchoOffset);
  w.U16(EchoLength);
  w.U8(Phase);
  w.U8(NewKeyOn);
  w.U8(EndxBuf);
  w.U8(EnvxBuf);
  w.U8(OutxBuf);
  w.U8(PitchModBits);
  w.U8(NoiseBits);
  w.U8(EchoBits);
  w.U8(DirPage);
  w.U8(KeyOffBits);
  w.U16(NextBrrAddress);
  w.U8(Adsr1Latch);
  w.U8(BrrHeader);
  w.U8(BrrByte);
  w.U8(SourceLatch);
  w.U8(EchoPage);
  w.U8(EchoControl);
  w.S16(MainSum[0]);
  w.S16(MainSum[1]);
  w.S16(EchoSum[0]);
  w.S16(EchoSum[1]);
  w.S16(EchoInput[0]);
  w.S16(EchoInput[1]);
  w.U16(DirEntryAddress);
  w.U16(Pitch);
  w.S16(OutputLatch);
  w.U16(EchoPointer);
  w.U8(LoopedBits);
  w.Bytes(Visible, 128);
  w.Extension();

  if (copy == DspStateWriter) return;
  QuietHeld = 0;
  // Rebuild the mirrored copies and keep every index within its buffer.
  for (DspVoice &v : Voices) {
    for (int i = 0; i < 12; i++) v.Buffer[i + 12] = v.Buffer[i];
    if (v.BufferPos > 8) v.BufferPos = 0;
    v.BufferPos = uint8_t(v.BufferPos & ~3);
    if (v.BrrOffset > 9 || !(v.BrrOffset & 1)) v.BrrOffset = 1;
    if (v.KeyOnDelay > 5) v.KeyOnDelay = 5;
    v.EnvMode &= 3;
    v.InterpPos &= 0x7FFF;
    if (v.Envelope > 0x7FF) v.Envelope = 0x7FF;
  }
  for (int i = 0; i < 8; i++) {
    EchoHist[i][0] = EchoHist[i + 8][0] = hist[i][0];
    EchoHist[i][1] = EchoHist[i + 8][1] = hist[i][1];
  }
  EchoHistPos = 0;
  EchoHistLive = 0;
  for (int i = 0; i < 8; i++)
    if (EchoHist[i][0] | EchoHist[i][1]) EchoHistLive = uint8_t(EchoHistLive | 1 << i);
  Phase &= 31;
  WatchEchoArea(*this, NextClockIsLatched(*this));
  Counter = uint16_t(Counter % 30720);
  Noise &= 0x7FFF;
  EveryOther &= 1;
}
