// The Super FX instruction set: the dispatch table, one routine per opcode,
// register and ALT map generated from the instructions of superfx_ops.inc,
// and the execution loops.
#include <utility>
#include "chips/superfx.h"
#include "chips/superfx_ops.inc"
#include "force_inline.h"

using namespace gsu;

const PlainRegisters gsu::kPlainRegisters = {&SuperFXState.avReg[0], &SuperFXState.avReg[0]};

namespace {

SSuperFXState &g = SuperFXState;

// ---- The table --------------------------------------------------------------

typedef std::array<SuperFXRoutine, SUPERFX_TABLE_SIZE> Table;

// The routine of an instruction over the state in SuperFXState, and of one
// with N in its opcode.
template <class Op>
void Routine() {
  ops::Global c;
  Op::Run(c);
}
template <class Op, uint32_t N>
void RoutineN() {
  ops::Global c;
  Op::Run(c, N);
}

template <class Op, uint32_t From, uint32_t... I>
constexpr void Fill(Table &t, uint32_t at, std::integer_sequence<uint32_t, I...>) {
  ((t[at + From + I] = &RoutineN<Op, From + I>), ...);
}
template <uint32_t Count, class Op, uint32_t From = 0>
constexpr void Family(Table &t, uint32_t alt, uint32_t opcode) {
  Fill<Op, From>(t, alt * 256 + opcode - From, std::make_integer_sequence<uint32_t, Count>());
}

using ops::kBra;
using ToOrMove = ops::ByB<ops::To, ops::Move>;
using FromOrMoves = ops::ByB<ops::From, ops::Moves>;
using AddR = ops::Add<false, false>;
using AdcR = ops::Add<false, true>;
using AddI = ops::Add<true, false>;
using AdcI = ops::Add<true, true>;
using SubR = ops::Sub<false, false, true>;
using SbcR = ops::Sub<false, true, true>;
using SubI = ops::Sub<true, false, true>;
using CmpR = ops::Sub<false, false, false>;
using AndR = ops::Logic<false, ops::kAnd>;
using BicR = ops::Logic<false, ops::kBic>;
using AndI = ops::Logic<true, ops::kAnd>;
using BicI = ops::Logic<true, ops::kBic>;
using OrR = ops::Logic<false, ops::kOr>;
using XorR = ops::Logic<false, ops::kXor>;
using OrI = ops::Logic<true, ops::kOr>;
using XorI = ops::Logic<true, ops::kXor>;
using MultR = ops::Mult<false, true>;
using UmultR = ops::Mult<false, false>;
using MultI = ops::Mult<true, true>;
using UmultI = ops::Mult<true, false>;
using Inc = ops::IncDec<false>;
using Dec = ops::IncDec<true>;

constexpr Table MakeTable() {
  Table t{};
  for (uint32_t alt = 0; alt < 4; alt++) {
    SuperFXRoutine *row = &t[alt * 256];
    bool a1 = alt & 1, a2 = alt & 2;
    row[0x00] = Routine<ops::Stop>;
    row[0x01] = Routine<ops::Nop>;
    row[0x02] = Routine<ops::Cache>;
    row[0x03] = Routine<ops::Lsr>;
    row[0x04] = Routine<ops::Rol>;
    Family<11, ops::Branch, kBra>(t, alt, 0x05);
    Family<16, ToOrMove>(t, alt, 0x10);
    Family<16, ops::With>(t, alt, 0x20);
    if (a1) Family<12, ops::Stb>(t, alt, 0x30);
    else Family<12, ops::Stw>(t, alt, 0x30);
    row[0x3C] = Routine<ops::Loop>;
    row[0x3D] = Routine<ops::Alt<SFR_ALT1>>;
    row[0x3E] = Routine<ops::Alt<SFR_ALT2>>;
    row[0x3F] = Routine<ops::Alt<SFR_ALT1 | SFR_ALT2>>;
    if (a1) Family<12, ops::Ldb>(t, alt, 0x40);
    else Family<12, ops::Ldw>(t, alt, 0x40);
    row[0x4C] = a1 ? SuperFXRpix0 : SuperFXPlot0;
    row[0x4D] = Routine<ops::Swap>;
    row[0x4E] = a1 ? SuperFXCmode : SuperFXColor;
    row[0x4F] = Routine<ops::Not>;
    if (alt == 0) Family<16, AddR>(t, alt, 0x50);
    if (alt == 1) Family<16, AdcR>(t, alt, 0x50);
    if (alt == 2) Family<16, AddI>(t, alt, 0x50);
    if (alt == 3) Family<16, AdcI>(t, alt, 0x50);
    if (alt == 0) Family<16, SubR>(t, alt, 0x60);
    if (alt == 1) Family<16, SbcR>(t, alt, 0x60);
    if (alt == 2) Family<16, SubI>(t, alt, 0x60);
    if (alt == 3) Family<16, CmpR>(t, alt, 0x60);
    row[0x70] = Routine<ops::Merge>;
    if (alt == 0) Family<15, AndR, 1>(t, alt, 0x71);
    if (alt == 1) Family<15, BicR, 1>(t, alt, 0x71);
    if (alt == 2) Family<15, AndI, 1>(t, alt, 0x71);
    if (alt == 3) Family<15, BicI, 1>(t, alt, 0x71);
    if (alt == 0) Family<16, MultR>(t, alt, 0x80);
    if (alt == 1) Family<16, UmultR>(t, alt, 0x80);
    if (alt == 2) Family<16, MultI>(t, alt, 0x80);
    if (alt == 3) Family<16, UmultI>(t, alt, 0x80);
    row[0x90] = Routine<ops::Sbk>;
    Family<4, ops::Link, 1>(t, alt, 0x91);
    row[0x95] = Routine<ops::Sex>;
    row[0x96] = a1 ? Routine<ops::Div2> : Routine<ops::Asr>;
    row[0x97] = Routine<ops::Ror>;
    if (a1) Family<6, ops::Ljmp, 8>(t, alt, 0x98);
    else Family<6, ops::Jmp, 8>(t, alt, 0x98);
    row[0x9E] = Routine<ops::Lob>;
    row[0x9F] = a1 ? Routine<ops::Lmult> : Routine<ops::Fmult>;
    if (alt == 0) Family<16, ops::Ibt>(t, alt, 0xA0);
    else if (alt == 2) Family<16, ops::Sms>(t, alt, 0xA0);
    else Family<16, ops::Lms>(t, alt, 0xA0);
    Family<16, FromOrMoves>(t, alt, 0xB0);
    row[0xC0] = Routine<ops::Hib>;
    if (alt == 0) Family<15, OrR, 1>(t, alt, 0xC1);
    if (alt == 1) Family<15, XorR, 1>(t, alt, 0xC1);
    if (alt == 2) Family<15, OrI, 1>(t, alt, 0xC1);
    if (alt == 3) Family<15, XorI, 1>(t, alt, 0xC1);
    Family<15, Inc>(t, alt, 0xD0);
    row[0xDF] = !a2 ? SuperFXGetc : a1 ? Routine<ops::Romb> : Routine<ops::Ramb>;
    Family<15, Dec>(t, alt, 0xE0);
    row[0xEF] = alt == 0   ? RoutineN<ops::Getb, 0>
                : alt == 1 ? RoutineN<ops::Getb, 1>
                : alt == 2 ? RoutineN<ops::Getb, 2>
                           : RoutineN<ops::Getb, 3>;
    if (alt == 0) Family<16, ops::Iwt>(t, alt, 0xF0);
    else if (alt == 2) Family<16, ops::Sm>(t, alt, 0xF0);
    else Family<16, ops::Lm>(t, alt, 0xF0);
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

// Whether PLOT needs neither dither nor the 8-bit colour rules (POR bits 0
// and 1 clear, colour mode 0-2): only a colour of 0 in its low 4 bits is
// left out.
inline bool PlotIsPlain() { return !(g.vPlotOptionReg & 3) && g.vMode != 3; }

// The binding of SuperFXExecute: the prefix state (the ALT bits and B in one
// word), the S and D choice, the pipe, R15 and the program bank in locals,
// written back before a routine of the table runs and at the end. R15 is
// stored as a register before an instruction reads a register by number or S.
struct Local : ops::Shared {
  uint32_t pre, pipe, pc;
  uint32_t *sp, *dp;
  const uint8_t *bank;
  bool plain;  // PlotIsPlain(), kept for the run

  QVL_INLINE void Load() {
    pre = (g.vStatusReg & (SFR_ALT1 | SFR_ALT2)) | (g.vStatusReg & SFR_B) >> 2;
    sp = g.pvSreg;
    dp = g.pvDreg;
    pipe = g.vPipe;
    pc = g.avReg[15];
    bank = g.pvPrgBank;
  }
  QVL_INLINE void Save() {
    g.vStatusReg = (g.vStatusReg & ~(SFR_ALT1 | SFR_ALT2 | SFR_B)) | (pre & 0x300) | (pre & kPrefixB) << 2;
    g.pvSreg = sp;
    g.pvDreg = dp;
    g.vPipe = uint8_t(pipe);
    g.avReg[15] = pc;
  }

  QVL_INLINE uint32_t R(uint32_t n) {
    g.avReg[15] = pc;
    return g.avReg[n] & 0xFFFF;
  }
  QVL_INLINE uint32_t Source() {
    g.avReg[15] = pc;
    return *sp & 0xFFFF;
  }
  // D written; R14 reloads the ROM buffer, R15 jumps.
  QVL_INLINE void SetDest(uint32_t v) {
    *dp = v & 0xFFFF;
    if (__builtin_expect(dp >= &g.avReg[14], 0)) {
      if (dp == &g.avReg[14])
        ReloadRomBuffer();
      else
        pc = g.avReg[15];
    }
  }
  QVL_INLINE void SetReg(uint32_t n, uint32_t v) {
    gsu::SetReg(n, v);
    if (n == 15) pc = g.avReg[15];
  }
  QVL_INLINE uint32_t Pc() const { return pc; }
  QVL_INLINE void SetPc(uint32_t v) { pc = v; }
  QVL_INLINE void Advance() { pc++; }
  QVL_INLINE uint8_t TakeByte() {
    const uint8_t v = uint8_t(pipe);
    pc++;
    pipe = bank[pc & 0xFFFF];
    return v;
  }
  QVL_INLINE bool B() const { return pre & kPrefixB; }
  QVL_INLINE void SetB() { pre |= kPrefixB; }
  QVL_INLINE void SetAlt(uint32_t bits) { pre = (pre & (SFR_ALT1 | SFR_ALT2)) | bits; }
  QVL_INLINE void SelectS(uint32_t n) { sp = &g.avReg[n]; }
  QVL_INLINE void SelectD(uint32_t n) { dp = &g.avReg[n]; }
  QVL_INLINE void ClearPrefix() {
    pre = 0;
    sp = dp = g.avReg;
  }
  QVL_INLINE bool PlotPlain() const { return plain; }
};

}  // namespace

// The common instructions run over the binding Local; every other one goes
// through its routine in the table.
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
  const SuperFXRoutine *const table = SuperFXOpcodeTable.data();
  uint32_t i, left = count;
  bool going = true;
  Local c;

// The next instruction: its opcode (with B and the ALT state) from the pipe,
// the pipe refilled.
#define GSU_NEXT()                  \
  do {                              \
    if (!left) goto out;            \
    left--;                         \
    i = c.pre | c.pipe;             \
    c.pipe = c.bank[c.pc & 0xFFFF]; \
    goto *kTargets[i];              \
  } while (0)
#define GSU_RUN(Op, ...) \
  Op::Run(c, ##__VA_ARGS__); \
  GSU_NEXT()

  c.plain = PlotIsPlain();
  c.Load();
  GSU_NEXT();

cold:
  c.Save();
  table[i & 0x3FF]();
  if ((i & 0xFF) == 0x4E) c.plain = PlotIsPlain();  // CMODE
  c.Load();
  if (g.vStatusReg & SFR_GO) GSU_NEXT();
  going = false;
  goto out;

nop:
  GSU_RUN(ops::Nop);
alt1:
  GSU_RUN(ops::Alt<SFR_ALT1>);
alt2:
  GSU_RUN(ops::Alt<SFR_ALT2>);
alt3:
  GSU_RUN(ops::Alt<SFR_ALT1 | SFR_ALT2>);
to:
  GSU_RUN(ops::To, i & 15);
move:
  GSU_RUN(ops::Move, i & 15);
with:
  GSU_RUN(ops::With, i & 15);
from:
  GSU_RUN(ops::From, i & 15);
moves:
  GSU_RUN(ops::Moves, i & 15);
loop:
  GSU_RUN(ops::Loop);
bra:
  GSU_RUN(ops::Branch, ops::kBra);
bge:
  GSU_RUN(ops::Branch, ops::kBge);
blt:
  GSU_RUN(ops::Branch, ops::kBlt);
bne:
  GSU_RUN(ops::Branch, ops::kBne);
beq:
  GSU_RUN(ops::Branch, ops::kBeq);
bpl:
  GSU_RUN(ops::Branch, ops::kBpl);
bmi:
  GSU_RUN(ops::Branch, ops::kBmi);
bcc:
  GSU_RUN(ops::Branch, ops::kBcc);
bcs:
  GSU_RUN(ops::Branch, ops::kBcs);
bvc:
  GSU_RUN(ops::Branch, ops::kBvc);
bvs:
  GSU_RUN(ops::Branch, ops::kBvs);
ibt:
  GSU_RUN(ops::Ibt, i & 15);
iwt:
  GSU_RUN(ops::Iwt, i & 15);
inc:
  GSU_RUN(Inc, i & 15);
dec:
  GSU_RUN(Dec, i & 15);
add:
  GSU_RUN(AddR, i & 15);
adc:
  GSU_RUN(AdcR, i & 15);
addi:
  GSU_RUN(AddI, i & 15);
adci:
  GSU_RUN(AdcI, i & 15);
sub:
  GSU_RUN(SubR, i & 15);
sbc:
  GSU_RUN(SbcR, i & 15);
subi:
  GSU_RUN(SubI, i & 15);
cmp:
  GSU_RUN(CmpR, i & 15);
and_:
  GSU_RUN(AndR, i & 15);
bic:
  GSU_RUN(BicR, i & 15);
andi:
  GSU_RUN(AndI, i & 15);
bici:
  GSU_RUN(BicI, i & 15);
or_:
  GSU_RUN(OrR, i & 15);
xor_:
  GSU_RUN(XorR, i & 15);
ori:
  GSU_RUN(OrI, i & 15);
xori:
  GSU_RUN(XorI, i & 15);
color:
  GSU_RUN(ops::Color);
plot:  // PLOT of any colour mode, with the plain case
  GSU_RUN(ops::Plot<ops::kAnyMode>);

out:
  c.Save();
#undef GSU_RUN
#undef GSU_NEXT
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
