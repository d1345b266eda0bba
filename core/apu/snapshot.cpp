// The sound unit's freeze block "SND": sound RAM, the sound CPU as 41 words,
// the DSP's part, the coupling, zero padding. All integers little-endian.
#include <algorithm>
#include <cstring>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "byteorder.h"
#include "cpu/cpu.h"

namespace {

enum {
  SND_RAM = 0,
  SND_CPU = 65536,
  SND_CPU_WORDS = 41,
  SND_DSP = SND_CPU + SND_CPU_WORDS * 4,  // 65700
  SND_COUPLING = SND_DSP + DSP_STATE_SIZE,  // 66342
  SND_COUPLING_SIZE = 16,
};
static_assert(SND_COUPLING == 66342, "block layout");
static_assert(SND_COUPLING + SND_COUPLING_SIZE <= SOUND_SNAPSHOT_SIZE, "block layout");

// Each timer's divider period; a loaded stage is brought into its range.
const uint8_t kStagePeriod[3] = {128, 128, 16};

// Reads integers from a block; reading past the end yields zeros.
struct BoundedReader {
  const uint8_t *pos;
  const uint8_t *end;
  uint32_t Byte() { return pos < end ? *pos++ : 0; }
  uint32_t LE16() {
    uint32_t lo = Byte();
    return lo | Byte() << 8;
  }
  uint32_t LE32() {
    uint32_t lo = LE16();
    return lo | LE16() << 16;
  }
  // An extension byte: a non-zero N skips the N bytes after it.
  void Extension() {
    uint32_t n = Byte();
    pos += std::min<size_t>(n, size_t(end - pos));
  }
};

uint8_t Flag(uint32_t word) { return word != 0; }

// Cycle counts from a block drive the next run of the sound CPU or the DSP:
// a stored state holds at most a few lines' worth, so anything beyond one
// emulated second is damage and would stall the emulation for minutes.
const int32_t kMaxStoredCycles = 1024000;
int32_t BoundCycles(int32_t v) {
  return v < -kMaxStoredCycles ? -kMaxStoredCycles : v > kMaxStoredCycles ? kMaxStoredCycles : v;
}

// The DSP part through the DSP's own walk. The walk may skip extension
// bytes, so it runs on a zero-padded copy and never reads beyond what the
// block holds.
void LoadDspPart(BoundedReader &r) {
  uint8_t buffer[DSP_STATE_SIZE + 9 * 255 + 64] = {};
  size_t have = std::min(sizeof(buffer), size_t(r.end - r.pos));
  memcpy(buffer, r.pos, have);
  uint8_t *pos = buffer;
  SoundDsp.CopyState(&pos, DspStateReader, buffer + have);
  r.pos += std::min(size_t(pos - buffer), have);
}

}  // namespace

void QvlSaveAPUState(uint8_t *block) {
  const CSoundCpu &c = SoundCpu;
  memcpy(block + SND_RAM, c.Ram, 65536);
  uint32_t w[SND_CPU_WORDS] = {
      uint32_t(c.Clock), c.Opcode, c.Step, c.PC, c.SP, c.A, c.X, c.Y,
      c.FlagN, c.FlagV, c.FlagP, c.FlagB, c.FlagH, c.FlagI, c.FlagZ, c.FlagC,
      // Bits 8-15 of the RegF8 word hold the test register, stored as its
      // difference from the reset value so that older blocks (zero there)
      // load as reset; bits 16-23 the last value on the data bus.
      c.BootRomEnabled, c.DspAddress,
      c.RegF8 | uint32_t(c.TestRegister ^ 0x0A) << 8 | uint32_t(c.DataBus) << 16, c.RegF9,
  };
  for (int t = 0; t < 3; t++) {
    const SoundTimer &tm = c.Timers[t];
    uint32_t *p = w + 20 + 5 * t;
    p[0] = tm.Enabled; p[1] = tm.Target; p[2] = tm.Stage; p[3] = tm.Counter; p[4] = tm.Output;
  }
  for (int i = 0; i < 6; i++) w[35 + i] = c.Work[i];
  for (int i = 0; i < SND_CPU_WORDS; i++) qvl::StoreLE32(block + SND_CPU + 4 * i, w[i]);

  memset(block + SND_DSP, 0, SOUND_SNAPSHOT_SIZE - SND_DSP);
  uint8_t *pos = block + SND_DSP;
  SoundDsp.CopyState(&pos, DspStateWriter, block + SND_COUPLING);

  uint8_t *k = block + SND_COUPLING;
  qvl::StoreLE32(k + 0, SoundCoupling.ReferenceCycle);
  qvl::StoreLE32(k + 4, SoundCoupling.Remainder);
  qvl::StoreLE32(k + 8, uint32_t(SoundCoupling.DspClocksPending));
  memcpy(k + 12, SoundCoupling.InputPorts, 4);
}

void QvlLoadAPUState(const uint8_t *block) {
  CSoundCpu &c = SoundCpu;
  memcpy(c.Ram, block + SND_RAM, 65536);
  uint32_t w[SND_CPU_WORDS];
  for (int i = 0; i < SND_CPU_WORDS; i++) w[i] = qvl::LoadLE32(block + SND_CPU + 4 * i);
  c.Clock = BoundCycles(int32_t(w[0]));
  c.Opcode = w[1] & 0xFF;
  // A step the opcode does not have would never finish: restart at the fetch.
  c.Step = w[2] <= CSoundCpu::SplitSteps[c.Opcode] ? w[2] : 0;
  c.PC = uint16_t(w[3]);
  c.SP = uint8_t(w[4]);
  c.A = uint8_t(w[5]);
  c.X = uint8_t(w[6]);
  c.Y = uint8_t(w[7]);
  uint8_t *flags[8] = {&c.FlagN, &c.FlagV, &c.FlagP, &c.FlagB, &c.FlagH, &c.FlagI, &c.FlagZ, &c.FlagC};
  for (int i = 0; i < 8; i++) *flags[i] = Flag(w[8 + i]);
  c.BootRomEnabled = Flag(w[16]);
  c.DspAddress = w[17] & 0xFF;
  c.RegF8 = w[18] & 0xFF;
  c.RegF9 = w[19] & 0xFF;
  for (int t = 0; t < 3; t++) {
    SoundTimer &tm = c.Timers[t];
    const uint32_t *p = w + 20 + 5 * t;
    tm.Enabled = Flag(p[0]);
    tm.Target = uint8_t(p[1]);
    tm.Stage = uint8_t(p[2] % kStagePeriod[t]);
    tm.Counter = uint8_t(p[3]);
    tm.Output = uint8_t(p[4] & 15);
  }
  for (int i = 0; i < 6; i++) c.Work[i] = uint16_t(w[35 + i]);
  c.TimersRun = 0;  // the stored state is taken as it is, with no edge
  c.SetTestRegister(uint8_t((w[18] >> 8) ^ 0x0A));
  c.DataBus = uint8_t(w[18] >> 16);

  SoundDsp.Ram = c.Ram;
  BoundedReader r = {block + SND_DSP, block + SND_COUPLING};
  LoadDspPart(r);

  const uint8_t *k = block + SND_COUPLING;
  SoundCoupling.ReferenceCycle = qvl::LoadLE32(k + 0);
  SoundCoupling.Remainder = qvl::LoadLE32(k + 4) % SoundCoupling.Denominator;
  SoundCoupling.DspClocksPending = BoundCycles(int32_t(qvl::LoadLE32(k + 8)));
  memcpy(SoundCoupling.InputPorts, k + 12, 4);
}

void QvlConvertOldAPUState(const uint8_t *block, uint32_t size) {
  CSoundCpu &c = SoundCpu;
  SSoundCoupling &s = SoundCoupling;
  BoundedReader r = {block, block + size};

  size_t ram = std::min<size_t>(65536, size);
  memcpy(c.Ram, block, ram);
  memset(c.Ram + ram, 0, 65536 - ram);
  r.pos += ram;

  uint8_t regs[16], written[16];
  for (int i = 0; i < 16; i++) regs[i] = uint8_t(r.Byte());
  for (int i = 0; i < 16; i++) written[i] = uint8_t(r.Byte());
  for (int t = 0; t < 3; t++) {
    c.Timers[t].Enabled = (regs[1] >> t) & 1;
    c.Timers[t].Target = regs[0xA + t];
  }
  c.BootRomEnabled = regs[1] >> 7;
  c.DspAddress = regs[2];
  c.RegF8 = written[8];
  c.RegF9 = written[9];

  c.PC = uint16_t(r.LE16());
  c.A = uint8_t(r.Byte());
  c.X = uint8_t(r.Byte());
  c.Y = uint8_t(r.Byte());
  c.SetPSW(uint8_t(r.Byte()));
  c.SP = uint8_t(r.Byte());
  r.Extension();
  uint32_t cpuTime = r.LE16();
  uint32_t dspTime = r.LE16();

  SoundDsp.Ram = c.Ram;
  LoadDspPart(r);

  uint32_t next[3];
  for (int t = 0; t < 3; t++) {
    next[t] = r.LE16();
    c.Timers[t].Counter = uint8_t(r.Byte());
    c.Timers[t].Output = uint8_t(r.Byte() & 15);
    r.Extension();
  }
  r.Extension();
  uint32_t reference = r.LE32();
  uint32_t remainder = r.LE32();

  // Where the old time base stood, from the coupling before it is replaced.
  uint32_t gap = uint32_t(CpuState.Cycles) - s.ReferenceCycle;
  uint32_t now = uint32_t((uint64_t(gap) * s.Numerator + s.Remainder) / s.Denominator);
  c.Clock = BoundCycles(int32_t(cpuTime - now));
  s.DspClocksPending = -int32_t(dspTime);
  for (int t = 0; t < 3; t++) {
    int32_t period = kStagePeriod[t];
    int32_t ahead = int32_t(next[t] - now);
    uint8_t stage = uint8_t(period - ahead / period);
    c.Timers[t].Stage = uint8_t(stage % period);
  }
  c.Opcode = 0;
  c.Step = 0;
  for (uint16_t &v : c.Work) v = 0;
  c.TimersRun = 0;
  c.SetTestRegister(0x0A);
  s.ReferenceCycle = reference;
  s.Remainder = remainder % s.Denominator;
  memcpy(s.InputPorts, written + 4, 4);
}
