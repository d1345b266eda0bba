// The SA-1's register block $2200-$23FF: interrupts both ways, timers, DMA,
// character conversion, the arithmetic unit and the variable-length bit reader.
#include <cstring>
#include "chips/chips.h"
#include "chips/sa1.h"
#include "cpu/timing.h"
#include "mem/memmap.h"

namespace {

inline uint8_t *Reg() { return Memory.RegisterSpace; }

// Raises a request towards the SA-1: flag bit in $2301, and when enabled in
// $220A the pending mask bit in $220B clears.
inline void RequestSA1(uint8_t bit) {
  uint8_t *R = Reg();
  R[0x2301] |= bit;
  if (R[0x220A] & bit) R[0x220B] &= uint8_t(~bit);
}

// I-RAM is 2 KB at register-space byte $3000.
constexpr uint32_t kIRamMask = 0x7FF;
inline uint8_t *IRam() { return Memory.RegisterSpace + 0x3000; }

// The battery RAM mask, never reaching past the buffer.
inline uint32_t BwRamMask() {
  uint32_t m = Memory.SRAMMask;
  if (m >= Memory.SramStorageSize) m = Memory.SramStorageSize - 1;
  return m;
}

// Character conversion type 2's scratch rows: two halves of 8 x 8 pixels.
uint8_t CharScratch[128];

void CharConversion2() {
  SSA1State &s = SA1State;
  uint8_t *R = Reg();
  memcpy(CharScratch + (s.in_char_dma & 7) * 16, R + 0x2240, 16);
  s.in_char_dma = (s.in_char_dma + 1) & 7;
  if (s.in_char_dma & 3) return;
  const uint32_t half = s.in_char_dma == 0 ? 1 : 0;
  const uint32_t mode = R[0x2231] & 3;
  const uint32_t tile = mode == 0 ? 64 : (mode == 1 ? 32 : 16);
  const int depth = mode == 0 ? 8 : (mode == 1 ? 4 : 2);
  const uint32_t dest = ((R[0x2236] << 8 | R[0x2235]) + half * tile) & kIRamMask;
  const uint8_t *src = CharScratch + half * 64;
  for (int y = 0; y < 8; y++) {
    for (int q = 0; q < depth; q++) {
      uint8_t plane = 0;
      for (int x = 0; x < 8; x++) plane = uint8_t((plane << 1) | ((src[y * 8 + x] >> q) & 1));
      IRam()[(dest + (q & 1) + 2 * y + 16 * (q >> 1)) & kIRamMask] = plane;
    }
  }
}

// Leaving reset the SA-1 is a 65C816 after its reset: emulation mode, M, X
// and I set, D clear, the stack in page one; A and the other flags stay.
void ResetProcessor() {
  SCpuRegisters &r = SA1Registers;
  SSA1State &s = SA1State;
  r.P.L = uint8_t((r.P.L | 0x34) & ~0x08);
  r.P.H = 1;
  r.D.W = 0;
  r.DB = 0;
  s.ShiftedDB = 0;
  r.S.H = 1;
  r.X.H = r.Y.H = 0;
  s.WaitingForInterrupt = 0;
  s.Flags = 0;
  s.OpcodeTable = SA1OpcodeTableSet[0];
  s.LengthTable = OpcodeLengthTable[0];
}

void WriteControl(uint8_t v) {
  uint8_t *R = Reg();
  // A run that halts itself settles its counters as it ends.
  if ((R[0x2200] & 0x60) || (SA1State.StepPending && !SA1State.Running)) SA1CatchUpCounters();
  if ((R[0x2200] & 0x20) && !(v & 0x20)) {
    ResetProcessor();
    SA1SetProgramBase(uint32_t(R[0x2204]) << 8 | R[0x2203]);
    // Its I-RAM write protection comes out of reset closed.
    R[0x222A] = 0;
    SA1MapGuards();
  }
  if (v & 0x80) {
    RequestSA1(0x80);
  } else if (R[0x2200] & 0x20) {
    SA1SetProgramBase(uint32_t(R[0x2204]) << 8 | R[0x2203]);
  }
  if (v & 0x10) RequestSA1(0x10);
  R[0x2200] = v;
  SA1UpdateParked();
}

}  // namespace

void SA1RunArithmetic() {
  SSA1State &s = SA1State;
  switch (s.arithmetic_op) {
    case 0:
      s.sum = uint64_t(int64_t(int32_t(int16_t(s.op1)) * int32_t(int16_t(s.op2))));
      s.op2 = 0;
      break;
    case 1: {
      if (s.op2 == 0) {
        s.sum = 0;
      } else {
        // Signed dividend over unsigned divisor: floor quotient, remainder >= 0.
        int32_t dividend = int16_t(s.op1);
        int32_t divisor = s.op2;
        int32_t q = dividend / divisor;
        int32_t r = dividend - q * divisor;
        if (r < 0) {
          q--;
          r += divisor;
        }
        s.sum = uint64_t(int64_t(int32_t(uint32_t(r) << 16 | (uint32_t(q) & 0xFFFF))));
      }
      s.op1 = 0;
      s.op2 = 0;
      break;
    }
    default: {
      uint64_t product = uint64_t(int64_t(int32_t(int16_t(s.op1)) * int32_t(int16_t(s.op2))));
      s.sum += product;
      s.op2 = 0;
      uint32_t high = uint32_t(s.sum >> 32);
      s.overflow = high > 0xFF ? 1 : 0;
      s.sum = (s.sum & 0xFFFFFFFFu) | (uint64_t(high & 0xFF) << 32);
      break;
    }
  }
}

void SA1ReadVariableBits(bool advance, bool reset) {
  SSA1State &s = SA1State;
  uint8_t *R = Reg();
  uint32_t a = uint32_t(R[0x225B]) << 16 | uint32_t(R[0x225A]) << 8 | R[0x2259];
  uint32_t n = 0;
  if (!reset) {
    n = R[0x2258] & 0x0F;
    if (n == 0) n = 16;
  }
  uint32_t p = s.variable_bit_pos + n;
  if (p > 15) {
    a += 2 * (p >> 4);
    p &= 15;
  }
  uint32_t lo = SA1ReadWord(a, WRAP_NONE);
  uint32_t hi = SA1ReadWord(a + 2, WRAP_NONE);
  uint32_t v = lo | hi << 16;
  R[0x230C] = uint8_t(v >> p);
  R[0x230D] = uint8_t(v >> (p + 8));
  if (advance) {
    s.variable_bit_pos = uint8_t((s.variable_bit_pos + n) & 15);
    R[0x2259] = uint8_t(a);
    R[0x225A] = uint8_t(a >> 8);
    R[0x225B] = uint8_t(a >> 16);
  }
}

void SA1RunDMA() {
  uint8_t *R = Reg();
  const uint32_t src = uint32_t(R[0x2234]) << 16 | uint32_t(R[0x2233]) << 8 | R[0x2232];
  const uint32_t dst = uint32_t(R[0x2237]) << 16 | uint32_t(R[0x2236]) << 8 | R[0x2235];
  uint32_t n = uint32_t(R[0x2239]) << 8 | R[0x2238];
  const uint32_t bwMask = BwRamMask();

  // Sources and destinations are a base and a wrap mask, applied per byte.
  const uint8_t *from;
  uint32_t fromMask, fromOffset;
  switch (R[0x2230] & 3) {
    case 0: {
      MapEntry e = SA1State.ReadBlockMap[(src >> 12) & 0xFFF];
      from = QvlIsHostEntry(e) ? reinterpret_cast<const uint8_t *>(e) : Memory.ROM;
      fromOffset = src & 0xFFFF;
      fromMask = 0xFFFF;
      break;
    }
    case 1:
      from = Memory.SRAM;
      fromOffset = src & bwMask;
      fromMask = bwMask;
      n &= bwMask;
      break;
    default:
      from = IRam();
      fromOffset = src & kIRamMask;
      fromMask = kIRamMask;
      n &= kIRamMask;
      break;
  }
  uint8_t *to;
  uint32_t toMask, toOffset;
  if (R[0x2230] & 4) {
    to = Memory.SRAM;
    toOffset = dst & bwMask;
    toMask = bwMask;
    n &= bwMask;
  } else {
    to = IRam();
    toOffset = dst & kIRamMask;
    toMask = kIRamMask;
    n &= kIRamMask;
  }
  // Overlap-safe: copy through a buffer when source and destination share memory.
  static uint8_t buffer[0x10000];
  for (uint32_t i = 0; i < n; i++) buffer[i] = from[(fromOffset + i) & fromMask];
  for (uint32_t i = 0; i < n; i++) to[(toOffset + i) & toMask] = buffer[i];
  if (R[0x2230] & 4) CpuState.SramWritten = 1;
  RequestSA1(0x20);
}

// A write to the register block by the console or (bySA1) by the SA-1.
static void WriteRegister(uint8_t v, uint32_t address, bool bySA1) {
  SSA1State &s = SA1State;
  uint8_t *R = Reg();
  address &= 0xFFFF;
  if (address < 0x2200 || address > 0x22FF) return;
  switch (address) {
    case 0x2200:
      WriteControl(v);
      return;
    case 0x2201: {
      uint8_t changed = R[0x2201] ^ v;
      uint8_t raised = v & R[0x2300];
      if (changed & raised & 0x80) {
        R[0x2202] &= 0x7F;
        CpuState.IRQExternal = 1;
      }
      if (changed & raised & 0x20) {
        R[0x2202] &= uint8_t(~0x20);
        CpuState.IRQExternal = 1;
      }
      break;
    }
    case 0x2202:
      R[0x2300] &= uint8_t(~(v & 0xA0));
      if (!(R[0x2300] & 0xA0)) CpuState.IRQExternal = 0;
      break;
    case 0x2203: case 0x2204: case 0x2205: case 0x2206: case 0x2207: case 0x2208:
    case 0x220C: case 0x220D: case 0x220E: case 0x220F:
      R[address] = v;
      SA1UpdateVectorBlocks(false);
      return;
    case 0x2209:
      if ((v ^ R[0x2209]) & 0x50) {
        const bool copy = !(R[0x2209] & 0x50);
        R[0x2209] = v;
        SA1UpdateVectorBlocks(copy);
      }
      if (v & 0x80) {
        R[0x2300] |= 0x80;
        if (R[0x2201] & 0x80) {
          R[0x2202] &= 0x7F;
          CpuState.IRQExternal = 1;
        }
      }
      break;
    case 0x220A: {
      uint8_t changed = R[0x220A] ^ v;
      uint8_t raised = changed & v & R[0x2301] & 0xF0;
      R[0x220B] &= uint8_t(~raised);
      break;
    }
    case 0x220B:
      R[0x2301] &= uint8_t(~(v & 0xF0));
      break;
    case 0x2210:
      SA1CatchUpCounters();
      R[0x2210] = v;
      SA1UpdateParked();
      return;
    case 0x2211:
      SA1CatchUpCounters();
      s.HCounter = s.VCounter = 0;
      break;
    case 0x2212:
    case 0x2213:
      R[address] = v;
      s.HTimerIRQPos = uint16_t(R[0x2213] << 8 | R[0x2212]);
      return;
    case 0x2214:
    case 0x2215:
      R[address] = v;
      s.VTimerIRQPos = uint16_t(R[0x2215] << 8 | R[0x2214]);
      return;
    case 0x2220:
    case 0x2221:
    case 0x2222:
    case 0x2223:
      SA1MapRomBank(int(address - 0x2220), v);
      break;
    case 0x2224:
      Memory.BwRam = Memory.SRAM + (((v & 0x1F) * 0x2000) & BwRamMask());
      break;
    case 0x2226:  // SBWE, BWPA and SIWP take the console's writes only,
    case 0x2228:
    case 0x2229:
      if (bySA1) return;
      R[address] = v;
      SA1MapGuards();
      return;
    case 0x2227:  // CBWE and CIWP the SA-1's
    case 0x222A:
      if (!bySA1) return;
      R[address] = v;
      SA1MapGuards();
      return;
    case 0x2225:
      if (v != R[0x2225]) SA1MapBWRAMWindow(v);
      break;
    case 0x2231:
      if (v & 0x80) s.in_char_dma = 0;
      break;
    case 0x2236:
      R[0x2236] = v;
      if ((R[0x2230] & 0xA4) == 0x80) {
        SA1RunDMA();
      } else if ((R[0x2230] & 0xB0) == 0xB0) {
        s.in_char_dma = 1;
        R[0x2300] |= 0x20;
        if (R[0x2201] & 0x20) {
          R[0x2202] &= uint8_t(~0x20);
          CpuState.IRQExternal = 1;
        }
      }
      return;
    case 0x2237:
      R[0x2237] = v;
      if ((R[0x2230] & 0xA4) == 0x84) SA1RunDMA();
      return;
    case 0x223F:
      s.VirtualBitmapFormat = (v & 0x80) ? 2 : 4;
      break;
    case 0x224F:
      R[0x224F] = v;
      if ((R[0x2230] & 0xB0) == 0xA0) CharConversion2();
      return;
    case 0x2250:
      if (v & 2) s.sum = 0;
      s.arithmetic_op = v & 3;
      break;
    case 0x2251: s.op1 = uint16_t((s.op1 & 0xFF00) | v); break;
    case 0x2252: s.op1 = uint16_t((s.op1 & 0x00FF) | v << 8); break;
    case 0x2253: s.op2 = uint16_t((s.op2 & 0xFF00) | v); break;
    case 0x2254:
      s.op2 = uint16_t((s.op2 & 0x00FF) | v << 8);
      SA1RunArithmetic();
      break;
    case 0x2258:
      R[0x2258] = v;
      SA1ReadVariableBits(true, false);
      return;
    case 0x2259:
    case 0x225A:
    case 0x225B:
      R[address] = v;
      s.variable_bit_pos = 0;
      SA1ReadVariableBits(false, true);
      return;
    default:
      break;
  }
  R[address] = v;
}

void SA1WriteRegister(uint8_t v, uint32_t address) { WriteRegister(v, address, false); }
void SA1WriteOwnRegister(uint8_t v, uint32_t address) { WriteRegister(v, address, true); }

uint8_t SA1ReadRegister(uint32_t address) {
  SSA1State &s = SA1State;
  uint8_t *R = Reg();
  address &= 0xFFFF;
  switch (address) {
    case 0x2300: return uint8_t((R[0x2209] & 0x5F) | (R[0x2300] & 0xA0));
    case 0x2301: return uint8_t((R[0x2301] & 0xF0) | (R[0x2200] & 0x0F));
    // The counter latch has fields of its own: the timer positions stay.
    case 0x2302:
      SA1CatchUpCounters();
      s.HCounterLatch = uint16_t(s.HCounter / 4);
      s.VCounterLatch = uint16_t(s.VCounter);
      return uint8_t(s.HCounterLatch);
    case 0x2303: return uint8_t(s.HCounterLatch >> 8);
    case 0x2304: return uint8_t(s.VCounterLatch);
    case 0x2305: return uint8_t(s.VCounterLatch >> 8);
    case 0x2306: case 0x2307: case 0x2308: case 0x2309: case 0x230A:
      return uint8_t(s.sum >> (8 * (address - 0x2306)));
    case 0x230B: return s.overflow ? 0x80 : 0;
    case 0x230D: {
      uint8_t v = R[0x230D];
      if (R[0x2258] & 0x80) SA1ReadVariableBits(true, false);
      return v;
    }
    case 0x230E: return 0x23;
    default: return R[address];
  }
}

// One counter step over delta cycles, with at most one wrap.
static void StepCounters(int32_t delta) {
  SSA1State &s = SA1State;
  s.PrevHCounter = s.HCounter;
  s.HCounter = int16_t(uint16_t(s.HCounter + delta));
  if (Reg()[0x2210] & 0x80) {
    if (s.HCounter > 0x7FF) {
      s.HCounter = int16_t(s.HCounter - 0x800);
      s.PrevHCounter = int16_t(s.PrevHCounter - 0x800);
      if (++s.VCounter > 0x1FF) s.VCounter = 0;
    }
  } else if (s.HCounter >= TimingState.H_Max_Master) {
    s.HCounter = int16_t(s.HCounter - TimingState.H_Max_Master);
    s.PrevHCounter = int16_t(s.PrevHCounter - TimingState.H_Max_Master);
    if (++s.VCounter >= TimingState.V_Max_Master) s.VCounter = 0;
  }
}

// Chunks that wrap at most once each: as many steps as many short runs
// would have made, ending on the same counts.
static void StepChunked(int32_t delta) {
  const int32_t chunk = (Reg()[0x2210] & 0x80) ? 0x400 : (TimingState.H_Max_Master > 1 ? TimingState.H_Max_Master / 2 : 1);
  while (delta > chunk) {
    StepCounters(chunk);
    delta -= chunk;
  }
  if (delta) StepCounters(delta);
}

void SA1CatchUpCounters() {
  SSA1State &s = SA1State;
  if (s.Running) {
    // Inside a run: the earlier runs' steps, then this run's part so far.
    if (s.PrevCycles < s.RunStart) {
      StepChunked(s.RunStart - s.PrevCycles);
      s.PrevCycles = s.RunStart;
    }
    StepChunked(s.Cycles - s.PrevCycles);
  } else if (s.StepPending) {
    // Between runs: the earlier runs' steps, then the last run's own
    // single step, which also leaves the previous count it left.
    const int32_t from = s.RunStart > s.PrevCycles ? s.RunStart : s.PrevCycles;
    StepChunked(from - s.PrevCycles);
    StepCounters(s.Cycles - from);
  } else {
    StepChunked(s.Cycles - s.PrevCycles);
  }
  s.PrevCycles = s.Cycles;
  s.StepPending = 0;
}

void SA1AdvanceCounters() {
  SSA1State &s = SA1State;
  const uint8_t *R = Reg();
  StepCounters(s.Cycles - s.PrevCycles);
  s.PrevCycles = s.Cycles;
  const uint8_t control = R[0x2210];
  uint8_t fire = control & 3;
  if (fire == 0 && s.TimerIRQLastState == 0) return;
  const int32_t h = 4 * int32_t(s.HTimerIRQPos);
  if ((control & 1) && !(s.PrevHCounter < h && h <= s.HCounter)) fire = 0;
  // The vertical timer compares lines.
  if ((control & 2) && s.VCounter != int32_t(s.VTimerIRQPos)) fire = 0;
  if (s.TimerIRQLastState == 0 && fire) RequestSA1(0x40);
  s.TimerIRQLastState = fire;
  if (!fire) SA1UpdateParked();
}
