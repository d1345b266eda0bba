// The sound CPU's instruction set and run loop. Handlers are templates over
// the operation and the addressing mode; the dispatch switch is generated from
// them row by row. Instructions whose bus cycles the main CPU can observe
// mid-way (loads and stores that may touch the ports) are split at their step
// boundaries: a run may stop there and resume from Opcode, Step and Work.
#include "apu/smp.h"

namespace {

enum { OP_OR, OP_AND, OP_EOR, OP_CMP, OP_ADC, OP_SBC };
enum { RMW_ASL, RMW_ROL, RMW_LSR, RMW_ROR, RMW_DEC, RMW_INC };
enum { R_A, R_X, R_Y };
// Operand modes of the non-split instructions.
enum { M_DP, M_ABS, M_IX, M_DPXI, M_IMM, M_DPX, M_DPY, M_ABSX, M_ABSY, M_DPIY };
// Branch conditions.
enum { C_PL, C_MI, C_VC, C_VS, C_CC, C_CS, C_NE, C_EQ };

// A step boundary: stop here when the run is used up, resume at the label.
#define SMP_BAR(n)   \
  if (c.Clock >= 0) { \
    c.Step = n;       \
    return;           \
  }                   \
  [[fallthrough]];    \
  case n:

template <int R> inline uint8_t &Reg(CSoundCpu &c) {
  if constexpr (R == R_A) return c.A;
  else if constexpr (R == R_X) return c.X;
  else return c.Y;
}

inline uint16_t Word(uint8_t lo, uint8_t hi) { return uint16_t(lo | hi << 8); }

inline uint16_t FetchWord(CSoundCpu &c) {
  uint8_t lo = c.Fetch();
  uint8_t hi = c.Fetch();
  return Word(lo, hi);
}

// 16-bit pointer in the direct page; the high byte wraps inside the page.
inline uint16_t ReadDpPointer(CSoundCpu &c, uint32_t off) {
  uint8_t lo = c.Read(c.DpAddress(off));
  uint8_t hi = c.Read(c.DpAddress(off + 1));
  return Word(lo, hi);
}

template <int Mode> inline uint16_t Address(CSoundCpu &c) {
  if constexpr (Mode == M_DP) {
    return c.DpAddress(c.Fetch());
  } else if constexpr (Mode == M_ABS) {
    return FetchWord(c);
  } else if constexpr (Mode == M_IX) {
    c.Tick();
    return c.DpAddress(c.X);
  } else if constexpr (Mode == M_DPXI) {
    uint8_t d = c.Fetch();
    c.Tick();
    return ReadDpPointer(c, uint32_t(d + c.X));
  } else if constexpr (Mode == M_DPX || Mode == M_DPY) {
    uint8_t d = c.Fetch();
    c.Tick();
    return c.DpAddress(uint32_t(d + (Mode == M_DPX ? c.X : c.Y)));
  } else if constexpr (Mode == M_ABSX || Mode == M_ABSY) {
    uint16_t a = FetchWord(c);
    c.Tick();
    return uint16_t(a + (Mode == M_ABSX ? c.X : c.Y));
  } else {
    static_assert(Mode == M_DPIY, "no address for this mode");
    uint8_t d = c.Fetch();
    c.Tick();
    return uint16_t(ReadDpPointer(c, d) + c.Y);
  }
}

template <int Mode> inline uint8_t Operand(CSoundCpu &c) {
  if constexpr (Mode == M_IMM) return c.Fetch();
  else return c.Read(Address<Mode>(c));
}

template <int Op> inline uint8_t Alu(CSoundCpu &c, uint8_t a, uint8_t b) {
  if constexpr (Op == OP_OR) {
    a |= b;
  } else if constexpr (Op == OP_AND) {
    a &= b;
  } else if constexpr (Op == OP_EOR) {
    a ^= b;
  } else if constexpr (Op == OP_CMP) {
    int r = a - b;
    c.FlagC = r >= 0;
    c.SetNZ(uint8_t(r));
    return a;
  } else {
    if constexpr (Op == OP_SBC) b ^= 0xFF;
    int r = a + b + c.FlagC;
    c.FlagC = r > 0xFF;
    c.FlagH = ((a ^ b ^ r) >> 4) & 1;
    c.FlagV = (((a ^ b ^ 0xFF) & (a ^ r)) >> 7) & 1;
    a = uint8_t(r);
  }
  c.SetNZ(a);
  return a;
}

template <int Op> inline uint8_t Rmw(CSoundCpu &c, uint8_t v) {
  if constexpr (Op == RMW_ASL) {
    c.FlagC = v >> 7;
    v = uint8_t(v << 1);
  } else if constexpr (Op == RMW_ROL) {
    uint8_t carry = v >> 7;
    v = uint8_t(v << 1 | c.FlagC);
    c.FlagC = carry;
  } else if constexpr (Op == RMW_LSR) {
    c.FlagC = v & 1;
    v >>= 1;
  } else if constexpr (Op == RMW_ROR) {
    uint8_t carry = v & 1;
    v = uint8_t(v >> 1 | c.FlagC << 7);
    c.FlagC = carry;
  } else if constexpr (Op == RMW_DEC) {
    v--;
  } else {
    v++;
  }
  c.SetNZ(v);
  return v;
}

// ---- 8-bit arithmetic and logic ----

template <int Op, int Mode> inline void AluA(CSoundCpu &c) { c.A = Alu<Op>(c, c.A, Operand<Mode>(c)); }

template <int Op> inline void AluToMemory(CSoundCpu &c, uint16_t dst, uint8_t m) {
  uint8_t v = c.Read(dst);
  uint8_t r = Alu<Op>(c, v, m);
  if constexpr (Op == OP_CMP) c.Tick();
  else c.Write(dst, r);
}

template <int Op> inline void AluDpDp(CSoundCpu &c) {
  uint8_t m = c.Read(c.DpAddress(c.Fetch()));
  AluToMemory<Op>(c, c.DpAddress(c.Fetch()), m);
}

template <int Op> inline void AluDpImm(CSoundCpu &c) {
  uint8_t m = c.Fetch();
  AluToMemory<Op>(c, c.DpAddress(c.Fetch()), m);
}

template <int Op> inline void AluXY(CSoundCpu &c) {
  c.Tick();
  uint8_t m = c.Read(c.DpAddress(c.Y));
  AluToMemory<Op>(c, c.DpAddress(c.X), m);
}

template <int R, int Mode> inline void CmpReg(CSoundCpu &c) { Alu<OP_CMP>(c, Reg<R>(c), Operand<Mode>(c)); }

template <int Op, int Mode> inline void RmwMemory(CSoundCpu &c) {
  uint16_t a = Address<Mode>(c);
  uint8_t v = c.Read(a);
  c.Write(a, Rmw<Op>(c, v));
}

template <int Op, int R> inline void RmwRegister(CSoundCpu &c) {
  c.Tick();
  Reg<R>(c) = Rmw<Op>(c, Reg<R>(c));
}

// ---- loads (split) ----

template <int R> inline void LoadImm(CSoundCpu &c) {
  Reg<R>(c) = c.Fetch();
  c.SetNZ(Reg<R>(c));
}

template <int R> inline void LoadFromWork(CSoundCpu &c) {
  Reg<R>(c) = c.Read(c.Work[0]);
  c.SetNZ(Reg<R>(c));
  c.Step = 0;
}

// o n | r
template <int R> void LoadDp(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(c.Fetch());
      SMP_BAR(1)
      LoadFromWork<R>(c);
  }
}

// o n i | r
template <int R, int I> void LoadDpIndexed(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(uint32_t(c.Fetch() + Reg<I>(c)));
      c.Tick();
      SMP_BAR(1)
      LoadFromWork<R>(c);
  }
}

// o n | n | r (MOV A,!a)
void LoadAbsA(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.Fetch();
      SMP_BAR(1)
      c.Work[0] = uint16_t(c.Work[0] | c.Fetch() << 8);
      SMP_BAR(2)
      LoadFromWork<R_A>(c);
  }
}

// o n n | r (MOV X,!a and MOV Y,!a)
template <int R> void LoadAbs(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = FetchWord(c);
      SMP_BAR(1)
      LoadFromWork<R>(c);
  }
}

// o n n i | r
template <int I> void LoadAbsIndexed(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = uint16_t(FetchWord(c) + Reg<I>(c));
      c.Tick();
      SMP_BAR(1)
      LoadFromWork<R_A>(c);
  }
}

// o i | r
void LoadIndirectX(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Tick();
      c.Work[0] = c.DpAddress(c.X);
      SMP_BAR(1)
      LoadFromWork<R_A>(c);
  }
}

// o i | r i (MOV A,(X)+)
void LoadIndirectXInc(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Tick();
      c.Work[0] = c.DpAddress(c.X);
      SMP_BAR(1)
      c.A = c.Read(c.Work[0]);
      c.X++;
      c.Tick();
      c.SetNZ(c.A);
      c.Step = 0;
  }
}

// o n i | p | p | r: [dp+X] (Y = false) or [dp]+Y (Y = true)
template <bool IndexY> void LoadIndirect(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[1] = IndexY ? c.Fetch() : uint8_t(c.Fetch() + c.X);
      c.Tick();
      SMP_BAR(1)
      c.Work[0] = c.Read(c.DpAddress(c.Work[1]));
      SMP_BAR(2)
      c.Work[0] = uint16_t(c.Work[0] | c.Read(c.DpAddress(c.Work[1] + 1u)) << 8);
      if (IndexY) c.Work[0] = uint16_t(c.Work[0] + c.Y);
      SMP_BAR(3)
      LoadFromWork<R_A>(c);
  }
}

// o n | r (CMP Y,dp)
void CompareYDp(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(c.Fetch());
      SMP_BAR(1)
      Alu<OP_CMP>(c, c.Y, c.Read(c.Work[0]));
      c.Step = 0;
  }
}

// ---- stores (split); Work[0] is the destination ----

// o n | d | w
template <int R> void StoreDp(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(c.Fetch());
      SMP_BAR(1)
      c.DestRead(c.Work[0]);
      SMP_BAR(2)
      c.Write(c.Work[0], Reg<R>(c));
      c.Step = 0;
  }
}

// o n i | d | w
template <int R, int I> void StoreDpIndexed(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(uint32_t(c.Fetch() + Reg<I>(c)));
      c.Tick();
      SMP_BAR(1)
      c.DestRead(c.Work[0]);
      SMP_BAR(2)
      c.Write(c.Work[0], Reg<R>(c));
      c.Step = 0;
  }
}

// o n | n | d | w
template <int R> void StoreAbs(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.Fetch();
      SMP_BAR(1)
      c.Work[0] = uint16_t(c.Work[0] | c.Fetch() << 8);
      SMP_BAR(2)
      c.DestRead(c.Work[0]);
      SMP_BAR(3)
      c.Write(c.Work[0], Reg<R>(c));
      c.Step = 0;
  }
}

// o n n i | d | w
template <int I> void StoreAbsIndexed(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = uint16_t(FetchWord(c) + Reg<I>(c));
      c.Tick();
      SMP_BAR(1)
      c.DestRead(c.Work[0]);
      SMP_BAR(2)
      c.Write(c.Work[0], c.A);
      c.Step = 0;
  }
}

// o i | d | w
void StoreIndirectX(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Tick();
      c.Work[0] = c.DpAddress(c.X);
      SMP_BAR(1)
      c.DestRead(c.Work[0]);
      SMP_BAR(2)
      c.Write(c.Work[0], c.A);
      c.Step = 0;
  }
}

// o i i | w (MOV (X)+,A: no destination read)
void StoreIndirectXInc(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.TickMany(2);
      c.Work[0] = c.DpAddress(c.X);
      SMP_BAR(1)
      c.Write(c.Work[0], c.A);
      c.X++;
      c.Step = 0;
  }
}

// o n i | p | p | d | w (MOV [dp+X],A)
void StoreIndirectDpX(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[1] = uint8_t(c.Fetch() + c.X);
      c.Tick();
      SMP_BAR(1)
      c.Work[0] = c.Read(c.DpAddress(c.Work[1]));
      SMP_BAR(2)
      c.Work[0] = uint16_t(c.Work[0] | c.Read(c.DpAddress(c.Work[1] + 1u)) << 8);
      SMP_BAR(3)
      c.DestRead(c.Work[0]);
      SMP_BAR(4)
      c.Write(c.Work[0], c.A);
      c.Step = 0;
  }
}

// o n | p | p i | d | w (MOV [dp]+Y,A)
void StoreIndirectDpY(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[1] = c.Fetch();
      SMP_BAR(1)
      c.Work[0] = c.Read(c.DpAddress(c.Work[1]));
      SMP_BAR(2)
      c.Work[0] = uint16_t((c.Work[0] | c.Read(c.DpAddress(c.Work[1] + 1u)) << 8) + c.Y);
      c.Tick();
      SMP_BAR(3)
      c.DestRead(c.Work[0]);
      SMP_BAR(4)
      c.Write(c.Work[0], c.A);
      c.Step = 0;
  }
}

// o n n | d | w (MOV dp,#imm: byte 1 immediate, byte 2 offset)
void StoreDpImm(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[1] = c.Fetch();
      c.Work[0] = c.DpAddress(c.Fetch());
      SMP_BAR(1)
      c.DestRead(c.Work[0]);
      SMP_BAR(2)
      c.Write(c.Work[0], uint8_t(c.Work[1]));
      c.Step = 0;
  }
}

// o n | r | n | w (MOV dp,dp: byte 1 source, byte 2 destination)
void MoveDpDp(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.DpAddress(c.Fetch());
      SMP_BAR(1)
      c.Work[1] = c.Read(c.Work[0]);
      SMP_BAR(2)
      c.Work[2] = c.DpAddress(c.Fetch());
      SMP_BAR(3)
      c.Write(c.Work[2], uint8_t(c.Work[1]));
      c.Step = 0;
  }
}

// ---- 16-bit ----

// o n | r i | r
void MoveYaDp(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.Fetch();
      SMP_BAR(1)
      c.Work[1] = c.Read(c.DpAddress(c.Work[0]));
      c.Tick();
      SMP_BAR(2)
      c.Y = c.Read(c.DpAddress(c.Work[0] + 1u));
      c.A = uint8_t(c.Work[1]);
      c.FlagN = c.Y >> 7;
      c.FlagZ = (c.A | c.Y) == 0;
      c.Step = 0;
  }
}

// o n | d | w | w
void MoveDpYa(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = c.Fetch();
      SMP_BAR(1)
      c.DestRead(c.DpAddress(c.Work[0]));
      SMP_BAR(2)
      c.Write(c.DpAddress(c.Work[0]), c.A);
      SMP_BAR(3)
      c.Write(c.DpAddress(c.Work[0] + 1u), c.Y);
      c.Step = 0;
  }
}

template <bool Increment> inline void StepWord(CSoundCpu &c) {
  uint8_t d = c.Fetch();
  uint16_t lo = c.DpAddress(d), hi = c.DpAddress(d + 1u);
  uint8_t l = c.Read(lo);
  uint8_t nl = uint8_t(Increment ? l + 1 : l - 1);
  c.Write(lo, nl);
  uint8_t h = c.Read(hi);
  if (Increment ? nl == 0 : nl == 0xFF) h = uint8_t(Increment ? h + 1 : h - 1);
  c.Write(hi, h);
  c.FlagN = h >> 7;
  c.FlagZ = (nl | h) == 0;
}

inline uint16_t ReadDpWord(CSoundCpu &c, bool idle) {
  uint8_t d = c.Fetch();
  uint8_t lo = c.Read(c.DpAddress(d));
  if (idle) c.Tick();
  uint8_t hi = c.Read(c.DpAddress(d + 1u));
  return Word(lo, hi);
}

inline void SetNZ16(CSoundCpu &c, uint32_t r) {
  c.FlagN = (r >> 15) & 1;
  c.FlagZ = (r & 0xFFFF) == 0;
}

template <bool Subtract> inline void AddWord(CSoundCpu &c) {
  uint32_t w = ReadDpWord(c, true);
  uint32_t ya = uint32_t(c.Y << 8 | c.A);
  if (Subtract) w ^= 0xFFFF;
  uint32_t r = ya + w + (Subtract ? 1 : 0);
  c.FlagC = r > 0xFFFF;
  c.FlagH = ((ya ^ w ^ r) >> 12) & 1;
  c.FlagV = (((ya ^ w ^ 0xFFFF) & (ya ^ r)) >> 15) & 1;
  SetNZ16(c, r);
  c.A = uint8_t(r);
  c.Y = uint8_t(r >> 8);
}

inline void CompareWord(CSoundCpu &c) {
  uint32_t w = ReadDpWord(c, false);
  uint32_t ya = uint32_t(c.Y << 8 | c.A);
  c.FlagC = ya >= w;
  SetNZ16(c, ya - w);
}

inline void Multiply(CSoundCpu &c) {
  c.TickMany(8);
  uint32_t r = uint32_t(c.Y) * c.A;
  c.A = uint8_t(r);
  c.Y = uint8_t(r >> 8);
  c.SetNZ(c.Y);
}

inline void Divide(CSoundCpu &c) {
  c.TickMany(11);
  uint32_t ya = uint32_t(c.Y << 8 | c.A);
  uint32_t x = c.X;
  c.FlagH = (c.Y & 15) >= (x & 15);
  c.FlagV = c.Y >= x;
  if (c.Y < 2 * x) {
    c.A = uint8_t(ya / x);  // x is not 0 here
    c.Y = uint8_t(ya % x);
  } else {
    // The hardware's result when the quotient does not fit in 9 bits.
    uint32_t rest = ya - 512 * x;
    c.A = uint8_t(255 - rest / (256 - x));
    c.Y = uint8_t(x + rest % (256 - x));
  }
  c.SetNZ(c.A);
}

// ---- bits ----

template <int Bit, bool Set> inline void SetClearBit(CSoundCpu &c) {
  uint16_t a = c.DpAddress(c.Fetch());
  uint8_t v = c.Read(a);
  c.Write(a, Set ? uint8_t(v | 1 << Bit) : uint8_t(v & ~(1 << Bit)));
}

template <bool Set> inline void TestSetBits(CSoundCpu &c) {
  uint16_t a = FetchWord(c);
  uint8_t m = c.Read(a);
  c.DestRead(a);
  c.SetNZ(uint8_t(c.A - m));
  c.Write(a, Set ? uint8_t(m | c.A) : uint8_t(m & ~c.A));
}

enum { B_OR, B_ORN, B_AND, B_ANDN, B_EOR, B_NOT };

template <int Op> inline void MemoryBit(CSoundCpu &c) {
  uint16_t w = FetchWord(c);
  uint16_t a = w & 0x1FFF;
  int bit = w >> 13;
  uint8_t v = c.Read(a);
  uint8_t m = (v >> bit) & 1;
  if constexpr (Op == B_OR) { c.FlagC |= m; c.Tick(); }
  else if constexpr (Op == B_ORN) { c.FlagC |= m ^ 1; c.Tick(); }
  else if constexpr (Op == B_AND) c.FlagC &= m;
  else if constexpr (Op == B_ANDN) c.FlagC &= m ^ 1;
  else if constexpr (Op == B_EOR) { c.FlagC ^= m; c.Tick(); }
  else c.Write(a, uint8_t(v ^ 1 << bit));
}

// o n n | r (MOV1 C,m.b)
void MoveBitToCarry(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = FetchWord(c);
      SMP_BAR(1)
      c.FlagC = (c.Read(c.Work[0] & 0x1FFF) >> (c.Work[0] >> 13)) & 1;
      c.Step = 0;
  }
}

// o n n | r i | w (MOV1 m.b,C)
void MoveCarryToBit(CSoundCpu &c) {
  switch (c.Step) {
    case 0:
      c.Work[0] = FetchWord(c);
      SMP_BAR(1)
      c.Work[1] = c.Read(c.Work[0] & 0x1FFF);
      c.Tick();
      SMP_BAR(2) {
        int bit = c.Work[0] >> 13;
        c.Write(c.Work[0] & 0x1FFF, uint8_t((c.Work[1] & ~(1 << bit)) | c.FlagC << bit));
      }
      c.Step = 0;
  }
}

// ---- branches ----

inline void BranchIf(CSoundCpu &c, bool taken, uint8_t rel) {
  if (taken) {
    c.TickMany(2);
    c.PC = uint16_t(c.PC + int8_t(rel));
  }
}

template <int Cond> inline void Branch(CSoundCpu &c) {
  uint8_t rel = c.Fetch();
  bool t;
  if constexpr (Cond == C_PL) t = !c.FlagN;
  else if constexpr (Cond == C_MI) t = c.FlagN;
  else if constexpr (Cond == C_VC) t = !c.FlagV;
  else if constexpr (Cond == C_VS) t = c.FlagV;
  else if constexpr (Cond == C_CC) t = !c.FlagC;
  else if constexpr (Cond == C_CS) t = c.FlagC;
  else if constexpr (Cond == C_NE) t = !c.FlagZ;
  else t = c.FlagZ;
  BranchIf(c, t, rel);
}

template <int Bit, bool Set> inline void BitBranch(CSoundCpu &c) {
  uint8_t v = c.Read(c.DpAddress(c.Fetch()));
  uint8_t rel = c.Fetch();
  c.Tick();
  BranchIf(c, ((v >> Bit) & 1) == Set, rel);
}

template <bool Indexed> inline void CompareBranch(CSoundCpu &c) {
  uint8_t d = c.Fetch();
  if (Indexed) {
    c.Tick();
    d = uint8_t(d + c.X);
  }
  uint8_t v = c.Read(c.DpAddress(d));
  uint8_t rel = c.Fetch();
  c.Tick();
  BranchIf(c, v != c.A, rel);
}

inline void DecrementBranchDp(CSoundCpu &c) {
  uint16_t a = c.DpAddress(c.Fetch());
  uint8_t v = uint8_t(c.Read(a) - 1);
  c.Write(a, v);
  BranchIf(c, v != 0, c.Fetch());
}

inline void DecrementBranchY(CSoundCpu &c) {
  uint8_t rel = c.Fetch();
  c.TickMany(2);
  c.Y--;
  BranchIf(c, c.Y != 0, rel);
}

// ---- jumps, calls, returns, stack ----

inline void PushPC(CSoundCpu &c) {
  c.Push(uint8_t(c.PC >> 8));
  c.Push(uint8_t(c.PC));
}

inline uint16_t ReadVector(CSoundCpu &c, uint16_t a) {
  uint8_t lo = c.Read(a);
  uint8_t hi = c.Read(uint16_t(a + 1));
  return Word(lo, hi);
}

template <int N> inline void TableCall(CSoundCpu &c) {
  uint16_t target = ReadVector(c, uint16_t(0xFFDE - 2 * N));
  c.TickMany(3);
  PushPC(c);
  c.PC = target;
}

inline void Break(CSoundCpu &c) {
  uint16_t target = ReadVector(c, 0xFFDE);
  c.TickMany(2);
  PushPC(c);
  c.Push(c.GetPSW());
  c.FlagB = 1;
  c.FlagI = 0;
  c.PC = target;
}

template <int R> inline void PushRegister(CSoundCpu &c) {
  c.TickMany(2);
  c.Push(Reg<R>(c));
}

template <int R> inline void PopRegister(CSoundCpu &c) {
  c.TickMany(2);
  Reg<R>(c) = c.Pop();
}

template <int Dst, int Src> inline void Transfer(CSoundCpu &c) {
  c.Tick();
  Reg<Dst>(c) = Reg<Src>(c);
  c.SetNZ(Reg<Dst>(c));
}

}  // namespace

// Step boundaries per opcode, from the cycle patterns of the split instructions.
static constexpr uint8_t BuildSplitSteps(int op) {
  switch (op) {
    case 0xE4: case 0xF4: case 0xF5: case 0xF6: case 0xE6: case 0xBF: case 0xF8: case 0xF9:
    case 0xE9: case 0xEB: case 0xFB: case 0xEC: case 0x7E: case 0xAF: case 0xAA:
    case 0xEF: case 0xFF:  // the halted state
      return 1;
    case 0xE5: case 0xC4: case 0xD4: case 0xD5: case 0xD6: case 0xC6: case 0xD8: case 0xD9:
    case 0xCB: case 0xDB: case 0x8F: case 0xBA: case 0xCA:
      return 2;
    case 0xE7: case 0xF7: case 0xC5: case 0xC9: case 0xCC: case 0xFA: case 0xDA:
      return 3;
    case 0xC7: case 0xD7:
      return 4;
    default:
      return 0;
  }
}

#define SMP_SPLIT_ROW(h)                                                                                  \
  BuildSplitSteps(h + 0), BuildSplitSteps(h + 1), BuildSplitSteps(h + 2), BuildSplitSteps(h + 3),         \
      BuildSplitSteps(h + 4), BuildSplitSteps(h + 5), BuildSplitSteps(h + 6), BuildSplitSteps(h + 7),     \
      BuildSplitSteps(h + 8), BuildSplitSteps(h + 9), BuildSplitSteps(h + 10), BuildSplitSteps(h + 11),   \
      BuildSplitSteps(h + 12), BuildSplitSteps(h + 13), BuildSplitSteps(h + 14), BuildSplitSteps(h + 15)

const uint8_t CSoundCpu::SplitSteps[256] = {
    SMP_SPLIT_ROW(0x00), SMP_SPLIT_ROW(0x10), SMP_SPLIT_ROW(0x20), SMP_SPLIT_ROW(0x30),
    SMP_SPLIT_ROW(0x40), SMP_SPLIT_ROW(0x50), SMP_SPLIT_ROW(0x60), SMP_SPLIT_ROW(0x70),
    SMP_SPLIT_ROW(0x80), SMP_SPLIT_ROW(0x90), SMP_SPLIT_ROW(0xA0), SMP_SPLIT_ROW(0xB0),
    SMP_SPLIT_ROW(0xC0), SMP_SPLIT_ROW(0xD0), SMP_SPLIT_ROW(0xE0), SMP_SPLIT_ROW(0xF0),
};

// The eight arithmetic/logic rows share one layout of addressing modes.
#define SMP_ALU_ROWS(base, OP)                            \
  case base + 0x04: AluA<OP, M_DP>(c); break;             \
  case base + 0x05: AluA<OP, M_ABS>(c); break;            \
  case base + 0x06: AluA<OP, M_IX>(c); break;             \
  case base + 0x07: AluA<OP, M_DPXI>(c); break;           \
  case base + 0x08: AluA<OP, M_IMM>(c); break;            \
  case base + 0x09: AluDpDp<OP>(c); break;                \
  case base + 0x14: AluA<OP, M_DPX>(c); break;            \
  case base + 0x15: AluA<OP, M_ABSX>(c); break;           \
  case base + 0x16: AluA<OP, M_ABSY>(c); break;           \
  case base + 0x17: AluA<OP, M_DPIY>(c); break;           \
  case base + 0x18: AluDpImm<OP>(c); break;               \
  case base + 0x19: AluXY<OP>(c); break;

#define SMP_RMW_ROWS(dp, OP)                              \
  case dp: RmwMemory<OP, M_DP>(c); break;                 \
  case dp + 0x01: RmwMemory<OP, M_ABS>(c); break;         \
  case dp + 0x10: RmwMemory<OP, M_DPX>(c); break;

// Bit n of a direct-page byte: SET1, CLR1, BBS, BBC; TCALL n and 15-n.
#define SMP_BIT_ROWS(n)                                   \
  case 0x02 + 0x20 * n: SetClearBit<n, true>(c); break;   \
  case 0x12 + 0x20 * n: SetClearBit<n, false>(c); break;  \
  case 0x03 + 0x20 * n: BitBranch<n, true>(c); break;     \
  case 0x13 + 0x20 * n: BitBranch<n, false>(c); break;    \
  case 0x01 + 0x20 * n: TableCall<2 * n>(c); break;       \
  case 0x11 + 0x20 * n: TableCall<2 * n + 1>(c); break;

static SMP_INLINE void ExecuteOpcode(CSoundCpu &c) {
  switch (c.Opcode) {
    SMP_ALU_ROWS(0x00, OP_OR)
    SMP_ALU_ROWS(0x20, OP_AND)
    SMP_ALU_ROWS(0x40, OP_EOR)
    SMP_ALU_ROWS(0x60, OP_CMP)
    SMP_ALU_ROWS(0x80, OP_ADC)
    SMP_ALU_ROWS(0xA0, OP_SBC)
    SMP_RMW_ROWS(0x0B, RMW_ASL)
    SMP_RMW_ROWS(0x2B, RMW_ROL)
    SMP_RMW_ROWS(0x4B, RMW_LSR)
    SMP_RMW_ROWS(0x6B, RMW_ROR)
    SMP_RMW_ROWS(0x8B, RMW_DEC)
    SMP_RMW_ROWS(0xAB, RMW_INC)
    SMP_BIT_ROWS(0)
    SMP_BIT_ROWS(1)
    SMP_BIT_ROWS(2)
    SMP_BIT_ROWS(3)
    SMP_BIT_ROWS(4)
    SMP_BIT_ROWS(5)
    SMP_BIT_ROWS(6)
    SMP_BIT_ROWS(7)

    case 0x1C: RmwRegister<RMW_ASL, R_A>(c); break;
    case 0x3C: RmwRegister<RMW_ROL, R_A>(c); break;
    case 0x5C: RmwRegister<RMW_LSR, R_A>(c); break;
    case 0x7C: RmwRegister<RMW_ROR, R_A>(c); break;
    case 0x9C: RmwRegister<RMW_DEC, R_A>(c); break;
    case 0xBC: RmwRegister<RMW_INC, R_A>(c); break;
    case 0x1D: RmwRegister<RMW_DEC, R_X>(c); break;
    case 0x3D: RmwRegister<RMW_INC, R_X>(c); break;
    case 0xDC: RmwRegister<RMW_DEC, R_Y>(c); break;
    case 0xFC: RmwRegister<RMW_INC, R_Y>(c); break;

    case 0xC8: CmpReg<R_X, M_IMM>(c); break;
    case 0x3E: CmpReg<R_X, M_DP>(c); break;
    case 0x1E: CmpReg<R_X, M_ABS>(c); break;
    case 0xAD: CmpReg<R_Y, M_IMM>(c); break;
    case 0x7E: CompareYDp(c); break;
    case 0x5E: CmpReg<R_Y, M_ABS>(c); break;

    case 0xE8: LoadImm<R_A>(c); break;
    case 0xE4: LoadDp<R_A>(c); break;
    case 0xF4: LoadDpIndexed<R_A, R_X>(c); break;
    case 0xE5: LoadAbsA(c); break;
    case 0xF5: LoadAbsIndexed<R_X>(c); break;
    case 0xF6: LoadAbsIndexed<R_Y>(c); break;
    case 0xE6: LoadIndirectX(c); break;
    case 0xBF: LoadIndirectXInc(c); break;
    case 0xE7: LoadIndirect<false>(c); break;
    case 0xF7: LoadIndirect<true>(c); break;
    case 0xCD: LoadImm<R_X>(c); break;
    case 0xF8: LoadDp<R_X>(c); break;
    case 0xF9: LoadDpIndexed<R_X, R_Y>(c); break;
    case 0xE9: LoadAbs<R_X>(c); break;
    case 0x8D: LoadImm<R_Y>(c); break;
    case 0xEB: LoadDp<R_Y>(c); break;
    case 0xFB: LoadDpIndexed<R_Y, R_X>(c); break;
    case 0xEC: LoadAbs<R_Y>(c); break;
    case 0x5D: Transfer<R_X, R_A>(c); break;
    case 0x7D: Transfer<R_A, R_X>(c); break;
    case 0xDD: Transfer<R_A, R_Y>(c); break;
    case 0xFD: Transfer<R_Y, R_A>(c); break;
    case 0x9D: c.Tick(); c.X = c.SP; c.SetNZ(c.X); break;
    case 0xBD: c.Tick(); c.SP = c.X; break;

    case 0xC4: StoreDp<R_A>(c); break;
    case 0xD4: StoreDpIndexed<R_A, R_X>(c); break;
    case 0xC5: StoreAbs<R_A>(c); break;
    case 0xD5: StoreAbsIndexed<R_X>(c); break;
    case 0xD6: StoreAbsIndexed<R_Y>(c); break;
    case 0xC6: StoreIndirectX(c); break;
    case 0xAF: StoreIndirectXInc(c); break;
    case 0xC7: StoreIndirectDpX(c); break;
    case 0xD7: StoreIndirectDpY(c); break;
    case 0xD8: StoreDp<R_X>(c); break;
    case 0xD9: StoreDpIndexed<R_X, R_Y>(c); break;
    case 0xC9: StoreAbs<R_X>(c); break;
    case 0xCB: StoreDp<R_Y>(c); break;
    case 0xDB: StoreDpIndexed<R_Y, R_X>(c); break;
    case 0xCC: StoreAbs<R_Y>(c); break;
    case 0x8F: StoreDpImm(c); break;
    case 0xFA: MoveDpDp(c); break;

    case 0x1A: StepWord<false>(c); break;
    case 0x3A: StepWord<true>(c); break;
    case 0x5A: CompareWord(c); break;
    case 0x7A: AddWord<false>(c); break;
    case 0x9A: AddWord<true>(c); break;
    case 0xBA: MoveYaDp(c); break;
    case 0xDA: MoveDpYa(c); break;
    case 0xCF: Multiply(c); break;
    case 0x9E: Divide(c); break;

    case 0x0E: TestSetBits<true>(c); break;
    case 0x4E: TestSetBits<false>(c); break;
    case 0x0A: MemoryBit<B_OR>(c); break;
    case 0x2A: MemoryBit<B_ORN>(c); break;
    case 0x4A: MemoryBit<B_AND>(c); break;
    case 0x6A: MemoryBit<B_ANDN>(c); break;
    case 0x8A: MemoryBit<B_EOR>(c); break;
    case 0xEA: MemoryBit<B_NOT>(c); break;
    case 0xAA: MoveBitToCarry(c); break;
    case 0xCA: MoveCarryToBit(c); break;

    case 0x10: Branch<C_PL>(c); break;
    case 0x30: Branch<C_MI>(c); break;
    case 0x50: Branch<C_VC>(c); break;
    case 0x70: Branch<C_VS>(c); break;
    case 0x90: Branch<C_CC>(c); break;
    case 0xB0: Branch<C_CS>(c); break;
    case 0xD0: Branch<C_NE>(c); break;
    case 0xF0: Branch<C_EQ>(c); break;
    case 0x2F: {
      uint8_t rel = c.Fetch();
      BranchIf(c, true, rel);
      break;
    }
    case 0x2E: CompareBranch<false>(c); break;
    case 0xDE: CompareBranch<true>(c); break;
    case 0x6E: DecrementBranchDp(c); break;
    case 0xFE: DecrementBranchY(c); break;

    case 0x5F: c.PC = FetchWord(c); break;
    case 0x1F: {
      uint16_t a = uint16_t(FetchWord(c) + c.X);
      c.Tick();
      c.PC = ReadVector(c, a);
      break;
    }
    case 0x3F: {
      uint16_t target = FetchWord(c);
      c.TickMany(3);
      PushPC(c);
      c.PC = target;
      break;
    }
    case 0x4F: {
      uint8_t u = c.Fetch();
      c.TickMany(2);
      PushPC(c);
      c.PC = uint16_t(0xFF00 | u);
      break;
    }
    case 0x0F: Break(c); break;
    case 0x6F: {
      uint8_t lo = c.Pop();
      uint8_t hi = c.Pop();
      c.TickMany(2);
      c.PC = Word(lo, hi);
      break;
    }
    case 0x7F: {
      c.SetPSW(c.Pop());
      uint8_t lo = c.Pop();
      uint8_t hi = c.Pop();
      c.TickMany(2);
      c.PC = Word(lo, hi);
      break;
    }

    case 0x0D: c.TickMany(2); c.Push(c.GetPSW()); break;
    case 0x2D: PushRegister<R_A>(c); break;
    case 0x4D: PushRegister<R_X>(c); break;
    case 0x6D: PushRegister<R_Y>(c); break;
    case 0x8E: c.TickMany(2); c.SetPSW(c.Pop()); break;
    case 0xAE: PopRegister<R_A>(c); break;
    case 0xCE: PopRegister<R_X>(c); break;
    case 0xEE: PopRegister<R_Y>(c); break;

    case 0x00: c.Tick(); break;
    case 0x20: c.Tick(); c.FlagP = 0; break;
    case 0x40: c.Tick(); c.FlagP = 1; break;
    case 0x60: c.Tick(); c.FlagC = 0; break;
    case 0x80: c.Tick(); c.FlagC = 1; break;
    case 0xED: c.TickMany(2); c.FlagC ^= 1; break;
    case 0xE0: c.Tick(); c.FlagV = c.FlagH = 0; break;
    case 0xA0: c.TickMany(2); c.FlagI = 1; break;
    case 0xC0: c.TickMany(2); c.FlagI = 0; break;
    case 0x9F:
      c.TickMany(4);
      c.A = uint8_t(c.A >> 4 | c.A << 4);
      c.SetNZ(c.A);
      break;
    case 0xDF:
      c.TickMany(2);
      if (c.FlagC || c.A > 0x99) { c.A = uint8_t(c.A + 0x60); c.FlagC = 1; }
      if (c.FlagH || (c.A & 15) > 9) c.A = uint8_t(c.A + 6);
      c.SetNZ(c.A);
      break;
    case 0xBE:
      c.TickMany(2);
      if (!c.FlagC || c.A > 0x99) { c.A = uint8_t(c.A - 0x60); c.FlagC = 0; }
      if (!c.FlagH || (c.A & 15) > 9) c.A = uint8_t(c.A - 6);
      c.SetNZ(c.A);
      break;
    case 0xEF:
    case 0xFF:
      // SLEEP, STOP: PC stays past the opcode, as on the chip. Nothing wakes
      // the sound CPU, so it parks at step 1 for good, spending the three
      // cycles of a fetch and two idle cycles per turn.
      c.TickMany(c.Step == 0 ? 2 : 3);
      c.Step = 1;
      break;
  }
}

void CSoundCpu::Run() {
  while (Clock < 0) {
    if (Step == 0) {
      if (__builtin_expect(SlowCycles != 0, 0) && HaltedByTest()) return;
      // "BRA *" in RAM: four turns of it are sixteen cycles that read the
      // same two bytes and change nothing but the clock and the timers.
      if (Clock <= -16 && !SlowCycles && PC < 0xFFBE && (PC & 0xFFF0) != 0x00E0 && (PC & 0xFFF0) != 0x00F0 && Ram[PC] == 0x2F &&
          Ram[uint16_t(PC + 1)] == 0xFE) {
        Opcode = 0x2F;
        do TickMany(16);
        while (Clock <= -16);
        continue;
      }
      Opcode = Fetch();
    }
    ExecuteOpcode(*this);
  }
}

void CSoundCpu::ExecuteInstruction() {
  if (Step == 0) Opcode = Fetch();
  ExecuteOpcode(*this);
  while (Step != 0 && !Halted()) ExecuteOpcode(*this);
}
