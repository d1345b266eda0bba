// The Super FX instruction set: one routine per opcode, register and ALT map,
// generated from templates into the dispatch table, and the execution loop.
#include <utility>
#include "chips/superfx.h"
#include "force_inline.h"

using namespace gsu;

const PlainRegisters gsu::kPlainRegisters = {&SuperFXState.avReg[0], &SuperFXState.avReg[0]};

namespace {

SSuperFXState &g = SuperFXState;

inline uint32_t R(uint32_t n) { return g.avReg[n] & 0xFFFF; }
inline bool OV() { return g.vOverflow < -0x8000 || g.vOverflow > 0x7FFF; }
inline int32_t OVWord(uint32_t bit) { return bit ? 0x10000 : 0; }
// Takes the operand byte in the pipe and refills the pipe from the next one.
inline uint8_t TakeByte() {
  uint8_t v = g.vPipe;
  Advance();
  g.vPipe = Fetch(g.avReg[15]);
  return v;
}
inline uint32_t TakeWord() {
  uint32_t lo = TakeByte();
  return lo | TakeByte() << 8;
}
inline uint32_t RamWord(uint32_t a) { return g.pvRamBank[a & 0xFFFF] | g.pvRamBank[(a ^ 1) & 0xFFFF] << 8; }
inline void PutRamWord(uint32_t a, uint32_t v) {
  g.pvRamBank[a & 0xFFFF] = uint8_t(v);
  g.pvRamBank[(a ^ 1) & 0xFFFF] = uint8_t(v >> 8);
}
// Ends an instruction that writes its result to D and sets S and Z from it.
inline void ResultSZ(uint32_t v) {
  Advance();
  SetDest(v);
  SetSZ(v & 0xFFFF);
  ClearPrefix();
}

// ---- Control ----------------------------------------------------------------

void Stop() {
  g.vStatusReg &= ~SFR_GO;
  if (!(g.pvRegisterWindow[0x37] & 0x80)) g.vStatusReg |= SFR_IRQ;
  g.vPlotOptionReg = 0;
  g.vCounter = g.vInstCount = 0;
  g.vPipe = 1;
  Advance();
  ClearPrefix();
}
void Nop() {
  Advance();
  ClearPrefix();
}
void Cache() {
  uint32_t base = R(15) & 0xFFF0;
  if (!(g.vCacheBaseReg == base && g.bCacheActive)) {
    SuperFXFlushCache();
    g.bCacheActive = 1;
    g.vCacheBaseReg = base;
  }
  Advance();
  ClearPrefix();
}
void Loop() {
  uint32_t c = (g.avReg[12] - 1) & 0xFFFF;
  g.avReg[12] = c;
  SetSZ(c);
  Advance();
  if (c) g.avReg[15] = R(13);
  ClearPrefix();
}
template <uint32_t Bits>
struct Alt {
  static void Run() {
    g.vStatusReg = (g.vStatusReg | Bits) & ~SFR_B;
    Advance();
  }
};

enum Cond { kBra, kBge, kBlt, kBne, kBeq, kBpl, kBmi, kBcc, kBcs, kBvc, kBvs };
template <uint32_t C>
struct Branch {
  static void Run() {
    int32_t e = int8_t(TakeByte());
    bool s = g.vSign & 0x8000, z = (g.vZero & 0xFFFF) == 0, cy = g.vCarry != 0, ov = OV();
    bool taken = C == kBra   ? true
                 : C == kBge ? s == ov
                 : C == kBlt ? s != ov
                 : C == kBne ? !z
                 : C == kBeq ? z
                 : C == kBpl ? !s
                 : C == kBmi ? s
                 : C == kBcc ? !cy
                 : C == kBcs ? cy
                 : C == kBvc ? !ov
                             : ov;
    if (taken)
      g.avReg[15] = (g.avReg[15] + e) & 0xFFFF;
    else
      Advance();
  }
};

template <uint32_t N>
struct Jmp {
  static void Run() {
    uint32_t target = R(N);
    Advance();
    g.avReg[15] = target;
    ClearPrefix();
  }
};
template <uint32_t N>
struct Ljmp {
  static void Run() {
    uint32_t target = Source();
    DropPixelGroup();
    g.vPrgBankReg = R(N) & 0x7F;
    g.pvPrgBank = g.apvRomBankTable[g.vPrgBankReg];
    Advance();
    g.avReg[15] = target;
    SuperFXFlushCache();
    g.bCacheActive = 1;
    g.vCacheBaseReg = target & 0xFFF0;
    ClearPrefix();
  }
};
template <uint32_t N>
struct Link {
  static void Run() {
    g.avReg[11] = (R(15) + N) & 0xFFFF;
    Advance();
    ClearPrefix();
  }
};

// ---- Prefixes and moves -----------------------------------------------------

template <uint32_t N>
struct To {
  static void Run() {
    if (g.vStatusReg & SFR_B) {
      uint32_t v = Source();
      Advance();
      SetReg(N, v);
      ClearPrefix();
    } else {
      g.pvDreg = &g.avReg[N];
      Advance();
    }
  }
};
template <uint32_t N>
struct With {
  static void Run() {
    g.vStatusReg |= SFR_B;
    g.pvSreg = g.pvDreg = &g.avReg[N];
    Advance();
  }
};
template <uint32_t N>
struct From {
  static void Run() {
    if (g.vStatusReg & SFR_B) {
      uint32_t v = R(N);
      Advance();
      SetDest(v);
      SetSZ(v);
      g.vOverflow = OVWord(v & 0x80);
      ClearPrefix();
    } else {
      g.pvSreg = &g.avReg[N];
      Advance();
    }
  }
};
template <uint32_t N>
struct Ibt {
  static void Run() {
    uint32_t v = uint32_t(int32_t(int8_t(TakeByte())));
    Advance();
    SetReg(N, v);
    ClearPrefix();
  }
};
template <uint32_t N>
struct Iwt {
  static void Run() {
    uint32_t v = TakeWord();
    Advance();
    SetReg(N, v);
    ClearPrefix();
  }
};

// ---- RAM and ROM ------------------------------------------------------------

template <uint32_t N>
struct Stw {
  static void Run() {
    SyncPixels();
    uint32_t a = R(N);
    PutRamWord(a, Source());
    g.vLastRamAdr = a;
    Advance();
    ClearPrefix();
  }
};
template <uint32_t N>
struct Stb {
  static void Run() {
    SyncPixels();
    uint32_t a = R(N);
    g.pvRamBank[a] = uint8_t(Source());
    g.vLastRamAdr = a;
    Advance();
    ClearPrefix();
  }
};
template <uint32_t N>
struct Ldw {
  static void Run() {
    SyncPixels();
    uint32_t a = R(N);
    g.vLastRamAdr = a;
    Advance();
    SetDest(RamWord(a));
    ClearPrefix();
  }
};
template <uint32_t N>
struct Ldb {
  static void Run() {
    SyncPixels();
    uint32_t a = R(N);
    g.vLastRamAdr = a;
    Advance();
    SetDest(g.pvRamBank[a]);
    ClearPrefix();
  }
};
template <uint32_t N>
struct Lm {
  static void Run() {
    SyncPixels();
    uint32_t a = TakeWord();
    g.vLastRamAdr = a;
    Advance();
    SetReg(N, RamWord(a));
    ClearPrefix();
  }
};
template <uint32_t N>
struct Sm {
  static void Run() {
    SyncPixels();
    uint32_t v = R(N);
    uint32_t a = TakeWord();
    PutRamWord(a, v);
    g.vLastRamAdr = a;
    Advance();
    ClearPrefix();
  }
};
template <uint32_t N>
struct Lms {
  static void Run() {
    SyncPixels();
    uint32_t a = uint32_t(TakeByte()) << 1;
    g.vLastRamAdr = a;
    Advance();
    SetReg(N, g.pvRamBank[a] | g.pvRamBank[a + 1] << 8);
    ClearPrefix();
  }
};
template <uint32_t N>
struct Sms {
  static void Run() {
    SyncPixels();
    uint32_t v = R(N);
    uint32_t a = uint32_t(TakeByte()) << 1;
    g.pvRamBank[a] = uint8_t(v);
    g.pvRamBank[a + 1] = uint8_t(v >> 8);
    g.vLastRamAdr = a;
    Advance();
    ClearPrefix();
  }
};
void Sbk() {
  SyncPixels();
  PutRamWord(g.vLastRamAdr, Source());
  Advance();
  ClearPrefix();
}
void Ramb() {
  g.vRamBankReg = Source() & 3;
  g.pvRamBank = g.apvRamBank[g.vRamBankReg];
  Advance();
  ClearPrefix();
}
void Romb() {
  DropPixelGroup();
  g.vRomBankReg = Source() & 0x7F;
  g.pvRomBank = g.apvRomBankTable[g.vRomBankReg];
  Advance();
  ClearPrefix();
}
template <uint32_t Alt>
struct Getb {
  static void Run() {
    uint32_t b = g.vRomBuffer, s = Source(), v;
    if (Alt == 0) v = b;
    else if (Alt == 1) v = (s & 0xFF) | b << 8;
    else if (Alt == 2) v = (s & 0xFF00) | b;
    else v = uint32_t(int32_t(int8_t(b)));
    Advance();
    SetDest(v);
    ClearPrefix();
  }
};

// ---- Arithmetic and logic ---------------------------------------------------

template <uint32_t N, bool Imm, bool Carry>
struct Add {
  static void Run() {
    uint32_t v = Imm ? N : R(N), s = Source();
    uint32_t r = s + v + (Carry && g.vCarry ? 1 : 0);
    g.vCarry = r >= 0x10000;
    g.vOverflow = OVWord(~(v ^ s) & (v ^ r) & 0x8000);
    ResultSZ(r);
  }
};
// Borrow: SBC; Write false: CMP.
template <uint32_t N, bool Imm, bool Borrow, bool Write>
struct Sub {
  static void Run() {
    uint32_t v = Imm ? N : R(N), s = Source();
    int32_t r = int32_t(s) - int32_t(v) - (Borrow && !g.vCarry ? 1 : 0);
    uint32_t u = uint32_t(r);
    g.vCarry = r >= 0;
    g.vOverflow = OVWord((v ^ s) & (s ^ u) & 0x8000);
    if (Write) {
      ResultSZ(u);
    } else {
      SetSZ(u & 0xFFFF);
      Advance();
      ClearPrefix();
    }
  }
};
enum LogicKind { kAnd, kBic, kOr, kXor };
template <uint32_t N, bool Imm, uint32_t K>
struct Logic {
  static void Run() {
    uint32_t v = Imm ? N : R(N), s = Source();
    ResultSZ(K == kAnd ? s & v : K == kBic ? s & ~v : K == kOr ? s | v : s ^ v);
  }
};
template <uint32_t N, bool Imm, bool Signed>
struct Mult {
  static void Run() {
    uint32_t v = Imm ? N : R(N), s = Source();
    uint32_t r = Signed ? uint32_t(int32_t(int8_t(s)) * int32_t(int8_t(v))) : (s & 0xFF) * (v & 0xFF);
    ResultSZ(r);
  }
};
template <uint32_t N, bool Dec>
struct IncDec {
  static void Run() {
    uint32_t v = (g.avReg[N] + (Dec ? 0xFFFF : 1)) & 0xFFFF;
    Advance();
    SetReg(N, v);
    SetSZ(v);
    ClearPrefix();
  }
};
void Not() { ResultSZ(~Source()); }
void Swap() {
  uint32_t s = Source();
  ResultSZ((s >> 8) | (s << 8));
}
void Sex() { ResultSZ(uint32_t(int32_t(int8_t(Source())))); }
void Lob() {
  uint32_t v = Source() & 0xFF;
  ResultSZ(v);
  g.vSign = v << 8;
}
void Hib() {
  uint32_t v = Source() >> 8;
  ResultSZ(v);
  g.vSign = v << 8;
}
void Lsr() {
  uint32_t s = Source();
  g.vCarry = s & 1;
  ResultSZ(s >> 1);
}
void Asr() {
  uint32_t s = Source();
  g.vCarry = s & 1;
  ResultSZ((s >> 1) | (s & 0x8000));
}
void Div2() {
  uint32_t s = Source();
  g.vCarry = s & 1;
  ResultSZ(s == 0xFFFF ? 0 : (s >> 1) | (s & 0x8000));
}
void Rol() {
  uint32_t s = Source(), r = (s << 1) | (g.vCarry ? 1 : 0);
  g.vCarry = (s >> 15) & 1;
  ResultSZ(r);
}
void Ror() {
  uint32_t s = Source(), r = (s >> 1) | (g.vCarry ? 0x8000 : 0);
  g.vCarry = s & 1;
  ResultSZ(r);
}
void Fmult() {
  uint32_t p = uint32_t(int32_t(int16_t(Source())) * int32_t(int16_t(R(6))));
  g.vCarry = (p >> 15) & 1;
  ResultSZ(p >> 16);
}
void Lmult() {
  uint32_t p = uint32_t(int32_t(int16_t(Source())) * int32_t(int16_t(R(6))));
  Advance();
  SetReg(4, p);
  SetDest(p >> 16);
  g.vCarry = (g.avReg[4] >> 15) & 1;
  SetSZ((p >> 16) & 0xFFFF);
  ClearPrefix();
}
void Merge() {
  uint32_t r = (R(7) & 0xFF00) | (R(8) >> 8);
  Advance();
  SetDest(r);
  g.vSign = (r & 0x8080) ? 0x8000 : 0;
  g.vZero = (r & 0xF0F0) ? 0 : 1;
  g.vCarry = (r & 0xE0E0) ? 1 : 0;
  g.vOverflow = OVWord(r & 0xC0C0);
  ClearPrefix();
}

// ---- The table --------------------------------------------------------------

typedef std::array<SuperFXRoutine, SUPERFX_TABLE_SIZE> Table;

template <template <uint32_t> class Op, uint32_t From, uint32_t... I>
constexpr void Fill(Table &t, uint32_t at, std::integer_sequence<uint32_t, I...>) {
  ((t[at + From + I] = &Op<From + I>::Run), ...);
}
template <uint32_t Count, template <uint32_t> class Op, uint32_t From = 0>
constexpr void Family(Table &t, uint32_t alt, uint32_t opcode) {
  Fill<Op, From>(t, alt * 256 + opcode - From, std::make_integer_sequence<uint32_t, Count>());
}

template <uint32_t N> using AddR = Add<N, false, false>;
template <uint32_t N> using AdcR = Add<N, false, true>;
template <uint32_t N> using AddI = Add<N, true, false>;
template <uint32_t N> using AdcI = Add<N, true, true>;
template <uint32_t N> using SubR = Sub<N, false, false, true>;
template <uint32_t N> using SbcR = Sub<N, false, true, true>;
template <uint32_t N> using SubI = Sub<N, true, false, true>;
template <uint32_t N> using CmpR = Sub<N, false, false, false>;
template <uint32_t N> using AndR = Logic<N, false, kAnd>;
template <uint32_t N> using BicR = Logic<N, false, kBic>;
template <uint32_t N> using AndI = Logic<N, true, kAnd>;
template <uint32_t N> using BicI = Logic<N, true, kBic>;
template <uint32_t N> using OrR = Logic<N, false, kOr>;
template <uint32_t N> using XorR = Logic<N, false, kXor>;
template <uint32_t N> using OrI = Logic<N, true, kOr>;
template <uint32_t N> using XorI = Logic<N, true, kXor>;
template <uint32_t N> using MultR = Mult<N, false, true>;
template <uint32_t N> using UmultR = Mult<N, false, false>;
template <uint32_t N> using MultI = Mult<N, true, true>;
template <uint32_t N> using UmultI = Mult<N, true, false>;
template <uint32_t N> using Inc = IncDec<N, false>;
template <uint32_t N> using Dec = IncDec<N, true>;

constexpr Table MakeTable() {
  Table t{};
  for (uint32_t alt = 0; alt < 4; alt++) {
    SuperFXRoutine *row = &t[alt * 256];
    bool a1 = alt & 1, a2 = alt & 2;
    row[0x00] = Stop;
    row[0x01] = Nop;
    row[0x02] = Cache;
    row[0x03] = Lsr;
    row[0x04] = Rol;
    Family<11, Branch, kBra>(t, alt, 0x05);
    Family<16, To>(t, alt, 0x10);
    Family<16, With>(t, alt, 0x20);
    if (a1) Family<12, Stb>(t, alt, 0x30);
    else Family<12, Stw>(t, alt, 0x30);
    row[0x3C] = Loop;
    row[0x3D] = Alt<SFR_ALT1>::Run;
    row[0x3E] = Alt<SFR_ALT2>::Run;
    row[0x3F] = Alt<SFR_ALT1 | SFR_ALT2>::Run;
    if (a1) Family<12, Ldb>(t, alt, 0x40);
    else Family<12, Ldw>(t, alt, 0x40);
    row[0x4C] = a1 ? SuperFXRpix0 : SuperFXPlot0;
    row[0x4D] = Swap;
    row[0x4E] = a1 ? SuperFXCmode : SuperFXColor;
    row[0x4F] = Not;
    if (alt == 0) Family<16, AddR>(t, alt, 0x50);
    if (alt == 1) Family<16, AdcR>(t, alt, 0x50);
    if (alt == 2) Family<16, AddI>(t, alt, 0x50);
    if (alt == 3) Family<16, AdcI>(t, alt, 0x50);
    if (alt == 0) Family<16, SubR>(t, alt, 0x60);
    if (alt == 1) Family<16, SbcR>(t, alt, 0x60);
    if (alt == 2) Family<16, SubI>(t, alt, 0x60);
    if (alt == 3) Family<16, CmpR>(t, alt, 0x60);
    row[0x70] = Merge;
    if (alt == 0) Family<15, AndR, 1>(t, alt, 0x71);
    if (alt == 1) Family<15, BicR, 1>(t, alt, 0x71);
    if (alt == 2) Family<15, AndI, 1>(t, alt, 0x71);
    if (alt == 3) Family<15, BicI, 1>(t, alt, 0x71);
    if (alt == 0) Family<16, MultR>(t, alt, 0x80);
    if (alt == 1) Family<16, UmultR>(t, alt, 0x80);
    if (alt == 2) Family<16, MultI>(t, alt, 0x80);
    if (alt == 3) Family<16, UmultI>(t, alt, 0x80);
    row[0x90] = Sbk;
    Family<4, Link, 1>(t, alt, 0x91);
    row[0x95] = Sex;
    row[0x96] = a1 ? Div2 : Asr;
    row[0x97] = Ror;
    if (a1) Family<6, Ljmp, 8>(t, alt, 0x98);
    else Family<6, Jmp, 8>(t, alt, 0x98);
    row[0x9E] = Lob;
    row[0x9F] = a1 ? Lmult : Fmult;
    if (alt == 0) Family<16, Ibt>(t, alt, 0xA0);
    else if (alt == 2) Family<16, Sms>(t, alt, 0xA0);
    else Family<16, Lms>(t, alt, 0xA0);
    Family<16, From>(t, alt, 0xB0);
    row[0xC0] = Hib;
    if (alt == 0) Family<15, OrR, 1>(t, alt, 0xC1);
    if (alt == 1) Family<15, XorR, 1>(t, alt, 0xC1);
    if (alt == 2) Family<15, OrI, 1>(t, alt, 0xC1);
    if (alt == 3) Family<15, XorI, 1>(t, alt, 0xC1);
    Family<15, Inc>(t, alt, 0xD0);
    row[0xDF] = !a2 ? SuperFXGetc : a1 ? Romb : Ramb;
    Family<15, Dec>(t, alt, 0xE0);
    row[0xEF] = alt == 0 ? Getb<0>::Run : alt == 1 ? Getb<1>::Run : alt == 2 ? Getb<2>::Run : Getb<3>::Run;
    if (alt == 0) Family<16, Iwt>(t, alt, 0xF0);
    else if (alt == 2) Family<16, Sm>(t, alt, 0xF0);
    else Family<16, Lm>(t, alt, 0xF0);
  }
  t[SUPERFX_PLOT_ENTRY + 0] = SuperFXPlot0;
  t[SUPERFX_PLOT_ENTRY + 1] = SuperFXPlot1;
  t[SUPERFX_PLOT_ENTRY + 2] = SuperFXPlot2;
  t[SUPERFX_PLOT_ENTRY + 3] = SuperFXPlot3;
  t[SUPERFX_PLOT_ENTRY + 4] = SuperFXPlotNone;
  t[SUPERFX_RPIX_ENTRY + 0] = SuperFXRpix0;
  t[SUPERFX_RPIX_ENTRY + 1] = SuperFXRpix1;
  t[SUPERFX_RPIX_ENTRY + 2] = SuperFXRpix2;
  t[SUPERFX_RPIX_ENTRY + 3] = SuperFXRpix3;
  t[SUPERFX_RPIX_ENTRY + 4] = SuperFXPlotNone;
  return t;
}

}  // namespace

// Constant-initialised: the table is complete before any constructor runs.
std::array<SuperFXRoutine, SUPERFX_TABLE_SIZE> SuperFXOpcodeTable = MakeTable();

namespace {

// The cache offset of a program address, 0x200 or more outside the window.
inline uint32_t CacheOffset(uint32_t address) { return (address - g.vCacheBaseReg) & 0xFFFF; }
inline bool LineValid(uint32_t offset) { return offset < 0x200 && ((g.vCacheFlags >> (offset >> 4)) & 1); }

// A fetch inside the window from the bus loads the whole 16-byte line.
QVL_NOINLINE void FillLine(uint32_t offset) {
  const uint32_t line = offset & 0x1F0;
  for (uint32_t i = 0; i < 16; i++) g.pvCache[line + i] = g.pvPrgBank[(g.vCacheBaseReg + line + i) & 0xFFFF];
  g.vCacheFlags |= 1u << (line >> 4);
}

// Bytes an instruction takes from the program after its opcode, whatever
// its prefixes: IWT, LM and SM two; IBT, LMS, SMS and the branches one.
uint32_t OperandBytes(uint8_t op) {
  if (op >= 0xF0) return 2;
  if ((op >= 0xA0 && op <= 0xAF) || (op >= 0x05 && op <= 0x0F)) return 1;
  return 0;
}

// Whether an instruction reaches the game pak RAM (loads, stores, PLOT and
// RPIX) or the ROM buffer (GETB, GETC): those wait for RAN or RON.
bool UsesRam(uint32_t alt, uint8_t op) {
  if ((op >= 0x30 && op <= 0x3B) || (op >= 0x40 && op <= 0x4C) || op == 0x90) return true;
  return (op >= 0xA0 && op <= 0xAF) || op >= 0xF0 ? alt == SFR_ALT1 || alt == SFR_ALT2 : false;
}
bool UsesRom(uint32_t alt, uint8_t op) { return op == 0xEF || (op == 0xDF && alt <= SFR_ALT1); }

}  // namespace

namespace {

// Labels of the run with the program's bus, by B, ALT state and opcode (B at
// bit 10): the common instructions have their own, every other one goes
// through the table.
enum : uint32_t { kPrefixB = 0x400 };
enum Label : uint8_t {
  kLCold, kLNop, kLAlt1, kLAlt2, kLAlt3, kLTo, kLMove, kLWith, kLFrom, kLMoves, kLLoop, kLBranch,
  kLIbt = kLBranch + 11, kLIwt, kLInc, kLDec, kLAdd, kLSub = kLAdd + 4, kLAnd = kLSub + 4, kLOr = kLAnd + 4,
  kLColor = kLOr + 4, kLPlot, kLabelCount
};
constexpr std::array<uint8_t, 2048> MakeLabels() {
  std::array<uint8_t, 2048> t{};
  for (uint32_t row8 = 0; row8 < 8; row8++) {
    const uint32_t alt = row8 & 3;
    const bool withB = row8 & 4;
    uint8_t *row = &t[row8 * 256];
    row[0x01] = kLNop;
    for (uint32_t c = 0; c < 11; c++) row[0x05 + c] = uint8_t(kLBranch + c);
    for (uint32_t n = 0; n < 16; n++) {
      row[0x10 + n] = withB ? kLMove : kLTo;
      row[0x20 + n] = kLWith;
      row[0xB0 + n] = withB ? kLMoves : kLFrom;
      row[0x50 + n] = uint8_t(kLAdd + alt);
      row[0x60 + n] = uint8_t(kLSub + alt);
      if (n) row[0x70 + n] = uint8_t(kLAnd + alt);
      if (n) row[0xC0 + n] = uint8_t(kLOr + alt);
      if (n < 15) row[0xD0 + n] = kLInc;
      if (n < 15) row[0xE0 + n] = kLDec;
      if (alt == 0) row[0xA0 + n] = kLIbt;
      if (alt == 0) row[0xF0 + n] = kLIwt;
    }
    row[0x3C] = kLLoop;
    row[0x3D] = kLAlt1;
    row[0x3E] = kLAlt2;
    row[0x3F] = kLAlt3;
    if (!(alt & 1)) row[0x4C] = kLPlot;
    if (!(alt & 1)) row[0x4E] = kLColor;
  }
  return t;
}
constexpr std::array<uint8_t, 2048> kLabels = MakeLabels();
static_assert(kLabelCount == 44, "one target per label");

// The jump target of each B, ALT state and opcode, from the targets by label.
std::array<const void *, 2048> Targets(const void *const *byLabel) {
  std::array<const void *, 2048> t{};
  for (uint32_t i = 0; i < 2048; i++) t[i] = byLabel[kLabels[i]];
  return t;
}

// Set while PLOT needs neither dither nor the 8-bit colour rules (POR bits
// 0 and 1 clear, colour mode 0-2): only a colour of 0 in its low 4 bits is
// left out. Kept for the run by SuperFXExecute.
bool plotPlain;
inline bool PlotIsPlain() { return !(g.vPlotOptionReg & 3) && g.vMode != 3; }

}  // namespace

// The prefix state (ALT bits and B in one word, the S and D choice), the pipe
// and R15 live in locals here and are written back before a routine of the
// table runs and at the end; the rest of the state stays in SuperFXState, so
// each labelled instruction does what its routine in the table does. R15 is
// also stored before an instruction that may read it as a register.
// For GCC: no pairing of neighbouring stores into vector moves, and no
// common subexpressions, hoisting or tail merging across the targets, which
// only add moves, spills and jumps to each instruction here.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize", "no-gcse", "no-crossjumping", "no-tree-pre", "no-code-hoisting")))
#endif
uint32_t SuperFXExecute(uint32_t count) {
  g.vCounter = count;
  if (!(g.vStatusReg & SFR_GO)) return count - g.vInstCount;
  g.vCounter = count - 1;
  if (count == 0) return 0;
  Pixels.key = kNoPixelGroup;

  static const void *const kByLabel[kLabelCount] = {
      &&cold, &&nop,  &&alt1, &&alt2, &&alt3, &&to,   &&move, &&with, &&from, &&moves, &&loop,
      &&bra,  &&bge,  &&blt,  &&bne,  &&beq,  &&bpl,  &&bmi,  &&bcc,  &&bcs,  &&bvc,   &&bvs,
      &&ibt,  &&iwt,  &&inc,  &&dec,  &&add,  &&adc,  &&addi, &&adci, &&sub,  &&sbc,   &&subi,
      &&cmp,  &&and_, &&bic,  &&andi, &&bici, &&or_,  &&xor_, &&ori,  &&xori, &&color, &&plot};
  static const std::array<const void *, 2048> kTargets = Targets(kByLabel);
  uint32_t *const r = g.avReg;
  const SuperFXRoutine *const table = SuperFXOpcodeTable.data();
  uint32_t pre, pipe, pc, i, left = count;
  uint32_t *sp, *dp;
  const uint8_t *bank;
  bool going = true;

#define GSU_LOAD()                                                            \
  pre = (g.vStatusReg & (SFR_ALT1 | SFR_ALT2)) | (g.vStatusReg & SFR_B) >> 2; \
  sp = g.pvSreg;                                                              \
  dp = g.pvDreg;                                                              \
  pipe = g.vPipe;                                                             \
  pc = r[15];                                                                 \
  bank = g.pvPrgBank
#define GSU_SAVE()                                                            \
  g.vStatusReg = (g.vStatusReg & ~(SFR_ALT1 | SFR_ALT2 | SFR_B)) |          \
                 (pre & 0x300) | (pre & kPrefixB) << 2;                       \
  g.pvSreg = sp;                                                              \
  g.pvDreg = dp;                                                              \
  g.vPipe = uint8_t(pipe);                                                    \
  r[15] = pc
#define GSU_NEXT()                                                            \
  do {                                                                        \
    if (!left) goto out;                                                      \
    left--;                                                                   \
    i = pre | pipe;                                                           \
    pipe = bank[pc & 0xFFFF];                                                 \
    goto *kTargets[i];                                                        \
  } while (0)
// R15 as a register, for an instruction that reads registers by number or S.
#define GSU_PC() r[15] = pc
#define GSU_CLEAR()                                                           \
  pre = 0;                                                                    \
  sp = dp = r
#define GSU_TAKE(v)                                                           \
  v = pipe;                                                                   \
  pc++;                                                                       \
  pipe = bank[pc & 0xFFFF]
// D written; R14 reloads the ROM buffer, R15 jumps.
#define GSU_DEST(v)                                                           \
  *dp = (v) & 0xFFFF;                                                         \
  if (__builtin_expect(dp >= &r[14], 0)) {                                    \
    if (dp == &r[14])                                                         \
      ReloadRomBuffer();                                                      \
    else                                                                      \
      pc = r[15];                                                             \
  }
// Register n written by number.
#define GSU_SETREG(n, v)                                                      \
  SetReg(n, v);                                                               \
  if ((n) == 15) pc = r[15]
#define GSU_RESULT(v)                                                         \
  do {                                                                        \
    uint32_t res_ = (v);                                                      \
    pc++;                                                                     \
    GSU_DEST(res_);                                                           \
    SetSZ(res_ & 0xFFFF);                                                     \
    GSU_CLEAR();                                                              \
    GSU_NEXT();                                                               \
  } while (0)
#define GSU_BRANCH(cond)                                                      \
  do {                                                                        \
    uint32_t e_;                                                              \
    GSU_TAKE(e_);                                                             \
    if (cond)                                                                 \
      pc = (pc + uint32_t(int32_t(int8_t(e_)))) & 0xFFFF;                     \
    else                                                                      \
      pc++;                                                                   \
    GSU_NEXT();                                                               \
  } while (0)

  plotPlain = PlotIsPlain();
  GSU_LOAD();
  GSU_NEXT();

cold:
  GSU_SAVE();
  table[i & 0x3FF]();
  if ((i & 0xFF) == 0x4E) plotPlain = PlotIsPlain();  // CMODE
  GSU_LOAD();
  if (g.vStatusReg & SFR_GO) GSU_NEXT();
  going = false;
  goto out;

nop:
  pc++;
  GSU_CLEAR();
  GSU_NEXT();
alt1:
  pre = (pre & 0x300) | SFR_ALT1;
  pc++;
  GSU_NEXT();
alt2:
  pre = (pre & 0x300) | SFR_ALT2;
  pc++;
  GSU_NEXT();
alt3:
  pre = SFR_ALT1 | SFR_ALT2;
  pc++;
  GSU_NEXT();
to:
  dp = &r[i & 15];
  pc++;
  GSU_NEXT();
move: {
  GSU_PC();
  const uint32_t v = *sp & 0xFFFF, n = i & 15;
  pc++;
  GSU_SETREG(n, v);
  GSU_CLEAR();
  GSU_NEXT();
}
with:
  pre |= kPrefixB;
  sp = dp = &r[i & 15];
  pc++;
  GSU_NEXT();
from:
  sp = &r[i & 15];
  pc++;
  GSU_NEXT();
moves: {
  GSU_PC();
  const uint32_t v = r[i & 15] & 0xFFFF;
  pc++;
  GSU_DEST(v);
  SetSZ(v);
  g.vOverflow = OVWord(v & 0x80);
  GSU_CLEAR();
  GSU_NEXT();
}
loop: {
  uint32_t c = (r[12] - 1) & 0xFFFF;
  r[12] = c;
  SetSZ(c);
  pc++;
  if (__builtin_expect(c != 0, 1)) pc = r[13] & 0xFFFF;
  GSU_CLEAR();
  GSU_NEXT();
}
bra:
  GSU_BRANCH(true);
bge:
  GSU_BRANCH(bool(g.vSign & 0x8000) == OV());
blt:
  GSU_BRANCH(bool(g.vSign & 0x8000) != OV());
bne:
  GSU_BRANCH((g.vZero & 0xFFFF) != 0);
beq:
  GSU_BRANCH((g.vZero & 0xFFFF) == 0);
bpl:
  GSU_BRANCH(!(g.vSign & 0x8000));
bmi:
  GSU_BRANCH(g.vSign & 0x8000);
bcc:
  GSU_BRANCH(!g.vCarry);
bcs:
  GSU_BRANCH(g.vCarry);
bvc:
  GSU_BRANCH(!OV());
bvs:
  GSU_BRANCH(OV());
ibt: {
  uint32_t v;
  GSU_TAKE(v);
  pc++;
  GSU_SETREG(i & 15, uint32_t(int32_t(int8_t(v))));
  GSU_CLEAR();
  GSU_NEXT();
}
iwt: {
  uint32_t lo, hi;
  GSU_TAKE(lo);
  GSU_TAKE(hi);
  pc++;
  GSU_SETREG(i & 15, lo | hi << 8);
  GSU_CLEAR();
  GSU_NEXT();
}
inc: {
  const uint32_t n = i & 15, v = (r[n] + 1) & 0xFFFF;
  pc++;
  GSU_SETREG(n, v);
  SetSZ(v);
  GSU_CLEAR();
  GSU_NEXT();
}
dec: {
  const uint32_t n = i & 15, v = (r[n] + 0xFFFF) & 0xFFFF;
  pc++;
  GSU_SETREG(n, v);
  SetSZ(v);
  GSU_CLEAR();
  GSU_NEXT();
}
#define GSU_ADD(V, CARRY)                                                     \
  do {                                                                        \
    GSU_PC();                                                                 \
    const uint32_t v = (V), s = *sp & 0xFFFF;                                 \
    const uint32_t res = s + v + ((CARRY) && g.vCarry ? 1 : 0);               \
    g.vCarry = res >= 0x10000;                                                \
    g.vOverflow = OVWord(~(v ^ s) & (v ^ res) & 0x8000);                      \
    GSU_RESULT(res);                                                          \
  } while (0)
add:
  GSU_ADD(r[i & 15] & 0xFFFF, false);
adc:
  GSU_ADD(r[i & 15] & 0xFFFF, true);
addi:
  GSU_ADD(i & 15, false);
adci:
  GSU_ADD(i & 15, true);
#define GSU_SUB(V, BORROW, WRITE)                                             \
  do {                                                                        \
    GSU_PC();                                                                 \
    const uint32_t v = (V), s = *sp & 0xFFFF;                                 \
    const int32_t res = int32_t(s) - int32_t(v) - ((BORROW) && !g.vCarry ? 1 : 0); \
    const uint32_t u = uint32_t(res);                                         \
    g.vCarry = res >= 0;                                                      \
    g.vOverflow = OVWord((v ^ s) & (s ^ u) & 0x8000);                         \
    if (WRITE) GSU_RESULT(u);                                                 \
    SetSZ(u & 0xFFFF);                                                        \
    pc++;                                                                     \
    GSU_CLEAR();                                                              \
    GSU_NEXT();                                                               \
  } while (0)
sub:
  GSU_SUB(r[i & 15] & 0xFFFF, false, true);
sbc:
  GSU_SUB(r[i & 15] & 0xFFFF, true, true);
subi:
  GSU_SUB(i & 15, false, true);
cmp:
  GSU_SUB(r[i & 15] & 0xFFFF, false, false);
and_:
  GSU_PC();
  GSU_RESULT(*sp & r[i & 15] & 0xFFFF);
bic:
  GSU_PC();
  GSU_RESULT(*sp & ~r[i & 15] & 0xFFFF);
andi:
  GSU_PC();
  GSU_RESULT(*sp & (i & 15));
bici:
  GSU_PC();
  GSU_RESULT(*sp & ~(i & 15) & 0xFFFF);
or_:
  GSU_PC();
  GSU_RESULT((*sp | r[i & 15]) & 0xFFFF);
xor_:
  GSU_PC();
  GSU_RESULT((*sp ^ r[i & 15]) & 0xFFFF);
ori:
  GSU_PC();
  GSU_RESULT((*sp | (i & 15)) & 0xFFFF);
xori:
  GSU_PC();
  GSU_RESULT((*sp ^ (i & 15)) & 0xFFFF);
color: {
  GSU_PC();
  uint32_t c = *sp & 0xFF;
  const uint32_t por = g.vPlotOptionReg;
  if (por & 4) c = (c & 0xF0) | (c >> 4);
  if (por & 8) c = (g.vColorReg & 0xF0) | (c & 0x0F);
  g.vColorReg = c;
  pc++;
  GSU_CLEAR();
  GSU_NEXT();
}
plot: {  // the plotting routines' PLOT, with the common case of the pixel group in line
  const uint32_t x = r[1], y = r[2];  // each use below takes only their low bits
  pc++;
  GSU_CLEAR();
  r[1] = (x + 1) & 0xFFFF;
  if ((y & 0xFF) >= g.vScreenHeight) GSU_NEXT();
  const uint32_t colour = g.vColorReg & 0xFF;
  uint32_t c = colour;
  if (plotPlain) {
    if (!(colour & 0x0F)) GSU_NEXT();
  } else if (const uint32_t por = g.vPlotOptionReg; g.vMode == 3) {
    if (!(por & 1) && (colour == 0 || (!(por & 0x10) && (por & 8) && !(colour & 0x0F)))) GSU_NEXT();
  } else {
    if (!(por & 1) && !(colour & 0x0F)) GSU_NEXT();
    if ((por & 2) && ((x ^ y) & 1)) c = colour >> 4;
  }
  const uint32_t key = ((y << 16) | x) & 0xFF00F8;
  if (key == Pixels.key) {
    Pixels.colour[x & 7] = uint8_t(c);
    Pixels.mask |= 0x80u >> (x & 7);
  } else {
    PlotOutsideGroup(x, y, key, c);
  }
  GSU_NEXT();
}

out:
  GSU_SAVE();
#undef GSU_ADD
#undef GSU_SUB
#undef GSU_BRANCH
#undef GSU_RESULT
#undef GSU_SETREG
#undef GSU_DEST
#undef GSU_TAKE
#undef GSU_CLEAR
#undef GSU_PC
#undef GSU_NEXT
#undef GSU_SAVE
#undef GSU_LOAD
  g.vCounter = going ? 0xFFFFFFFF : 0;  // as a count run out, or as STOP leaves it
  g.avReg[15] &= 0xFFFF;
  SyncPixels();
  return count - g.vInstCount;
}

// Through the cache: the program is seen through a bank image that holds
// the valid cache lines at their addresses and, with the program's bus, the
// bank's bytes outside the window; a miss inside the window loads its line
// (without the bus too, after a run with it: that line was loaded then).
// Otherwise an instruction that needs a byte from outside the valid lines
// waits there, GO still set; so does one that needs a memory whose bus the
// console holds.
uint32_t SuperFXExecuteFromCache(uint32_t count, bool onBus, bool ron, bool ran) {
  static uint8_t view[0x10000];
  if (!(g.vStatusReg & SFR_GO) || count == 0) return 0;
  for (uint32_t i = 0; i < 0x200; i++) view[(g.vCacheBaseReg + i) & 0xFFFF] = g.pvCache[i];
  uint8_t *bank = g.pvPrgBank;
  g.pvPrgBank = view;
  const SuperFXRoutine *table = SuperFXOpcodeTable.data();
  uint32_t done = 0;
  while (done < count) {
    const uint32_t alt = g.vStatusReg & (SFR_ALT1 | SFR_ALT2);
    const uint32_t pc = g.avReg[15];
    const uint32_t more = OperandBytes(g.vPipe);
    bool ready = true;
    for (uint32_t k = 0; ready && k <= more; k++) {
      const uint32_t a = (pc + k) & 0xFFFF, offset = CacheOffset(a);
      if (LineValid(offset)) continue;
      if (!onBus && !(offset < 0x200 && g.bRanOnBus)) {
        ready = false;
      } else if (offset < 0x200) {
        g.pvPrgBank = bank;
        FillLine(offset);
        g.pvPrgBank = view;
        for (uint32_t i = 0; i < 16; i++) view[(g.vCacheBaseReg + (offset & 0x1F0) + i) & 0xFFFF] = g.pvCache[(offset & 0x1F0) + i];
      } else {
        view[a] = bank[a];
      }
    }
    if (!ready || (!ran && UsesRam(alt, g.vPipe)) || (!ron && UsesRom(alt, g.vPipe))) break;
    SuperFXRoutine op = table[alt | g.vPipe];
    g.vPipe = Fetch(pc);
    op();
    done++;
    if (g.pvPrgBank != view) {  // LJMP: a new bank, and the cache emptied
      bank = g.pvPrgBank;
      g.pvPrgBank = view;
    }
    if (!(g.vStatusReg & SFR_GO)) break;
  }
  g.pvPrgBank = bank;
  return done;
}
