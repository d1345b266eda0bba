// The 65C816 instruction core, written once as templates over a binding.
//
// A binding is a struct of static inline members that names the processor
// the handlers work on:
//   Reg()   register file (SCpuRegisters layout)        Exec()  unpacked flags, tables, ShiftedPB/DB
//   State() Cycles, PCBase, MemSpeed, Flags, ...       Bus()   the open-bus latch
//   ReadByte, ReadWord, WriteByte, WriteWord, WriteWordHighFirst, SetProgramBase
//   Charge(n)      n master clocks of internal cycles (always a multiple of 6)
//   ChargeCode(k)  the cost of k operand bytes read through the code page
//   ChangeI(set)   SEI/CLI/REP/SEP/PLP: deferred on the main processor, at once on the SA-1
//   UseEmulationTable(), SelectTable()   the mode step's table choice
//   kWaiCharge, kJmlExtraCharge          the few amounts that differ per processor
//   IdleWait()     optional: after a WAI turn, may take the turns in which nothing happens
//   Stopped()      optional: after an STP turn, stops the processor (no interrupt
//                  is taken until a reset) and may take the turns that follow
//   IdleLoop(a,b,c) optional: after a branch or jump to itself (a turn of the opcode
//                  fetch and the charges a, b, c), may take the turns that follow
// Handlers are plain functions; nothing here is virtual or allocated.
#pragma once
#include <cstdint>
#include "cpu/cpu.h"
#include "force_inline.h"  // the small fetch, address and operation steps
#include "mem/memmap.h"

namespace qvlcpu {

// The code-page pointer may lie before the host buffer it serves, so the byte
// address is formed in integers.
inline uint8_t CodeByte(const uint8_t *base, uint32_t offset) {
  // Integer arithmetic avoids forming an out-of-range pointer; the sum has to land inside the
  // buffer once the offset is added.
  return *reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(base) + offset);
}

// Whether a binding has IdleWait().
template <class B, class = void>
struct HasIdleWait { static constexpr bool value = false; };
// The second argument is void when B::IdleWait() compiles, which matches the default argument and
// selects this specialisation. When it does not compile, the primary template above answers false
// and no error is raised.
template <class B>
struct HasIdleWait<B, decltype(void(B::IdleWait()))> { static constexpr bool value = true; };
// Whether a binding has Stopped().
template <class B, class = void>
struct HasStopped { static constexpr bool value = false; };
// Detected the same way as IdleWait, so a binding opts in just by having the member.
template <class B>
struct HasStopped<B, decltype(void(B::Stopped()))> { static constexpr bool value = true; };
// Whether a binding has IdleLoop(n).
template <class B, class = void>
struct HasIdleLoop { static constexpr bool value = false; };
// Finding IdleLoop also enables the short-loop call in Branch, so a binding that defines IdleLoop
// must define PollLoop as well.
template <class B>
struct HasIdleLoop<B, decltype(void(B::IdleLoop(0, 0, 0)))> { static constexpr bool value = true; };

// These values are template arguments that Address, Read, Store and Modify branch on at compile
// time.
enum AddrMode {
  IMM, DP, DPX, DPY, SR, DPI, DPXI, DPIY, DPIL, DPILY, SRIY, ABS, ABSX, ABSY, LONG, LONGX
};

// Exec passes the opcode's top three bits straight in as one of the first eight values: 0x65 >> 5
// is 3, ADC, and 0xE9 >> 5 is 7, SBC. Reordering those eight would silently swap instructions.
enum Instr {
  ORA, AND, EOR, ADC, STA, LDA, CMP, SBC,  // the column-1 group, in opcode order
  BIT, BITI, LDX, LDY, CPX, CPY, STX, STY, STZ,
  ASL, ROL, LSR, ROR, INC, DEC, TSB, TRB
};

// Mode of the regular accumulator group by the opcode's low five bits.
constexpr AddrMode GroupMode(int low5) {
  // Expects a value for which IsGroupOpcode holds; anything unlisted comes back as LONGX rather
  // than as an error.
  switch (low5) {
    case 0x01: return DPXI;
    case 0x03: return SR;
    case 0x05: return DP;
    case 0x07: return DPIL;
    case 0x09: return IMM;
    case 0x0D: return ABS;
    case 0x0F: return LONG;
    case 0x11: return DPIY;
    case 0x12: return DPI;
    case 0x13: return SRIY;
    case 0x15: return DPX;
    case 0x17: return DPILY;
    case 0x19: return ABSY;
    case 0x1D: return ABSX;
    default: return LONGX;  // 0x1F
  }
}
constexpr bool IsGroupOpcode(int op) {
  // Odd columns belong to the group except 0x0B and 0x1B, and column 0x12 joins them: 0xB2 & 0x1F
  // is 0x12, so LDA (d) counts. 0x89 passes as well although it is BIT #, and Exec picks it out.
  int l = op & 0x1F;
  return (l & 1) ? l != 0x0B && l != 0x1B : l == 0x12;
}

// What a handler's behaviour depends on: the table choice is built from it.
enum : uint32_t { kDepM = 1, kDepX = 2, kDepE = 4, kDepOperand = 8 };

// Entry and RunTesting trust this answer completely. If a handler body starts to use M8, X8, E or
// BUS without its bit being returned here, one shared instance serves modes that need different
// code, for instance an 8-bit body running with 16-bit registers.
constexpr uint32_t OpcodeDeps(int op) {
  if (IsGroupOpcode(op)) {
    AddrMode m = GroupMode(op & 0x1F);
    uint32_t d = kDepM | kDepOperand;
    // These three modes charge an extra cycle that depends on the index width or on a page
    // crossing.
    if (m == DPIY || m == ABSX || m == ABSY) {
      if ((op >> 5) != 4) d |= kDepX;  // stores always take the index cycle
    }
    // Emulation mode changes where these direct-page modes wrap. Plain DP and the long indirect
    // modes do not test E, so they share the native handler.
    if (m == DPX || m == DPI || m == DPXI || m == DPIY) d |= kDepE;
    return d;
  }
  switch (op) {
    // Accumulator-width memory instructions.
    case 0x24: case 0x2C: case 0x89:
    case 0x04: case 0x0C: case 0x14: case 0x1C:
    case 0x06: case 0x0E: case 0x26: case 0x2E: case 0x46: case 0x4E: case 0x66: case 0x6E:
    case 0xC6: case 0xCE: case 0xE6: case 0xEE:
    case 0x1E: case 0x3E: case 0x5E: case 0x7E: case 0xDE: case 0xFE:
    case 0x64: case 0x9C: case 0x9E:
      // The indexed modify and store forms here, such as 0x1E and 0x9E, take the index cycle
      // unconditionally, so index width does not matter to them.
      return kDepM | kDepOperand;
    case 0x3C: return kDepM | kDepX | kDepOperand;  // BIT a,x
    case 0x34: case 0x16: case 0x36: case 0x56: case 0x76: case 0xD6: case 0xF6: case 0x74:
      return kDepM | kDepE | kDepOperand;
    // Index-width memory instructions.
    case 0xA0: case 0xA2: case 0xC0: case 0xE0:
    case 0xA4: case 0xA6: case 0xC4: case 0xE4: case 0xAC: case 0xAE: case 0xCC: case 0xEC:
    case 0xBC: case 0xBE: case 0x84: case 0x86: case 0x8C: case 0x8E:
      return kDepX | kDepOperand;
    case 0xB4: case 0xB6: case 0x94: case 0x96:
      return kDepX | kDepE | kDepOperand;
    // Implied by width.
    case 0x8A: case 0x98: case 0x1A: case 0x3A: case 0x0A: case 0x4A: case 0x2A: case 0x6A:
      return kDepM;
    case 0xAA: case 0xA8: case 0xBA: case 0xBB: case 0x9B: case 0xE8: case 0xCA: case 0xC8: case 0x88:
      return kDepX;
    // Operands whose meaning does not depend on the mode.
    case 0xC2: case 0xE2: case 0x82: case 0x4C: case 0x5C: case 0x6C: case 0xDC:
      return kDepOperand;
    // Branches: the emulation page-cross penalty.
    case 0x10: case 0x30: case 0x50: case 0x70: case 0x80: case 0x90: case 0xB0: case 0xD0: case 0xF0:
      return kDepOperand | kDepE;
    case 0x20: case 0x22: case 0xF4: case 0xD4: case 0x62:
      return kDepOperand | kDepE;
    case 0xFC: case 0x60: case 0x6B:
    case 0x08: case 0x0B: case 0x4B: case 0x8B: case 0x28: case 0x2B: case 0xAB:
      // No operand bit: these either have no operand or, as 0xFC does, read it through the bus in
      // every table.
      return kDepE;
    case 0x48: case 0x68: return kDepM | kDepE;
    case 0x5A: case 0xDA: case 0x7A: case 0xFA: return kDepX | kDepE;
    case 0x44: case 0x54: return kDepX | kDepOperand;
    default:
      // BRK, COP, RTI, XCE, TCS and TXS end up here too. They do behave differently in emulation
      // mode, but they test P.H while running instead of being compiled per mode.
      return 0;  // one handler in all six tables
  }
}

// Instruction length in bytes, opcode included.
constexpr int OpcodeLength(int op, bool m8, bool x8) {
  // For the group the addressing mode settles the length, and only an immediate depends on M: 0xA9
  // takes 2 bytes with an 8-bit accumulator and 3 with a 16-bit one.
  if (IsGroupOpcode(op)) {
    switch (GroupMode(op & 0x1F)) {
      case IMM: return m8 ? 2 : 3;
      case ABS: case ABSX: case ABSY: return 3;
      case LONG: case LONGX: return 4;
      default: return 2;
    }
  }
  switch (op) {
    case 0x89: return m8 ? 2 : 3;
    // Immediates of the index instructions follow X, not M.
    case 0xA0: case 0xA2: case 0xC0: case 0xE0: return x8 ? 2 : 3;
    case 0x22: case 0x5C: return 4;
    case 0x0C: case 0x1C: case 0x20: case 0x2C: case 0x3C: case 0x4C: case 0x6C: case 0x7C:
    case 0x8C: case 0x8E: case 0x9C: case 0x9E: case 0xAC: case 0xAE: case 0xBC: case 0xBE:
    case 0xCC: case 0xDC: case 0xEC: case 0xFC: case 0x0E: case 0x1E: case 0x2E: case 0x3E:
    case 0x4E: case 0x5E: case 0x6E: case 0x7E: case 0xCE: case 0xDE: case 0xEE: case 0xFE:
    case 0x82: case 0x62: case 0xF4: case 0x44: case 0x54:
      return 3;
    case 0x00: case 0x02: case 0x42: case 0xC2: case 0xE2: case 0xD4:
    case 0x04: case 0x14: case 0x24: case 0x34: case 0x64: case 0x74: case 0x84: case 0x94:
    case 0xA4: case 0xB4: case 0xC4: case 0xE4: case 0x06: case 0x16: case 0x26: case 0x36:
    case 0x46: case 0x56: case 0x66: case 0x76: case 0x86: case 0x96: case 0xA6: case 0xB6:
    case 0xC6: case 0xD6: case 0xE6: case 0xF6:
    case 0x10: case 0x30: case 0x50: case 0x70: case 0x80: case 0x90: case 0xB0: case 0xD0: case 0xF0:
      return 2;
    default:
      return 1;
  }
}

// The handlers for one fixed combination of widths (M8, X8), emulation rules
// (E) and operand path (BUS: through the bus, as the mode-testing table does).
template <class B, bool M8, bool X8, bool E, bool BUS>
struct Core {
  // The accessors return auto references, so a binding may supply its own record types as long as
  // the field names agree.
  static auto &R() { return B::Reg(); }
  static auto &Ex() { return B::Exec(); }
  static auto &St() { return B::State(); }
  static uint8_t &OB() { return B::Bus(); }

  // Zero holds a value, not a flag: Z is set when it is 0. Of Negative, bit 7 is what counts, so
  // the result byte can be stored in both as it is.
  static QVL_INLINE void ZN8(uint8_t v) { Ex().Zero = v; Ex().Negative = v; }
  // Zero is one byte wide, so the word is reduced to a truth value first. Storing 0x0100 directly
  // would leave 0x00 and read as a zero result.
  static QVL_INLINE void ZN16(uint16_t v) { Ex().Zero = v != 0; Ex().Negative = uint8_t(v >> 8); }

  static void PackStatus() {
    auto &r = R();
    auto &x = Ex();
    // Mask 0x3C keeps I, D, X and M, which live in P.L itself. Carry and Overflow must be exactly
    // 0 or 1, since they are merged in by position. With P.L & 0x3C = 0x30, Carry 1, Zero 0,
    // Negative 0x80 and Overflow 0, the result is 0xB3.
    r.P.L = uint8_t((r.P.L & 0x3C) | (x.Negative & 0x80) | x.Carry | (x.Zero == 0 ? 2 : 0) |
                    (x.Overflow << 6));
  }
  static void UnpackStatus() {
    auto &r = R();
    auto &x = Ex();
    // Needed after P.L has been loaded from the stack; until then the branches and arithmetic
    // still see the old N, V, Z and C.
    x.Carry = r.P.L & 1;
    x.Zero = (r.P.L & 2) ? 0 : 1;
    x.Negative = r.P.L & 0x80;
    x.Overflow = (r.P.L >> 6) & 1;
  }

  // ---- operand fetch ----------------------------------------------------

  template <bool VIA_BUS = BUS>
  static QVL_INLINE uint8_t QvlFetchImmediate8(uint32_t access) {
    auto &r = R();
    uint8_t v;
    // The bus path reads at the full 24-bit address. The direct path takes the byte from the code
    // page and charges for it separately, which skips the memory map lookup.
    if constexpr (VIA_BUS) {
      v = B::ReadByte(r.PBPC);
    } else {
      v = CodeByte(St().PCBase, r.PCw);
      B::ChargeCode(1);
    }
    // PCw is the low half of PBPC, so stepping it past 0xFFFF wraps to 0 and leaves the bank
    // alone.
    r.PCw++;
    // Bit 0 of the access kind decides whether the operand reaches the open-bus latch.
    // ACCESS_WRITE and ACCESS_CALL have it clear.
    if (access & 1) OB() = v;
    return v;
  }
  static QVL_INLINE uint16_t QvlFetchImmediate16(uint32_t access) {
    auto &r = R();
    uint16_t v;
    if constexpr (BUS) {
      v = B::ReadWord(r.PBPC, WRAP_BANK);
    } else {
      const uint8_t *base = St().PCBase;
      // Both bytes are taken before the charge, because a charge can run line events.
      v = uint16_t(CodeByte(base, r.PCw) | (CodeByte(base, r.PCw + 1u) << 8));
      B::ChargeCode(2);
    }
    r.PCw += 2;
    // The high byte is the last one fetched, so it is what stays on the bus.
    if (access & 1) OB() = uint8_t(v >> 8);
    return v;
  }
  static QVL_INLINE uint32_t QvlFetchImmediate24(uint32_t access) {
    auto &r = R();
    uint32_t v;
    if constexpr (BUS) {
      uint16_t w = B::ReadWord(r.PBPC, WRAP_BANK);
      r.PCw += 2;
      // The latch is set between the two reads whatever the access kind, so the bank byte is read
      // with the address's high byte on the bus.
      OB() = uint8_t(w >> 8);
      uint8_t b = B::ReadByte(r.PBPC);
      r.PCw += 1;
      if (access & 1) OB() = b;
      v = w | (uint32_t(b) << 16);
    } else {
      const uint8_t *base = St().PCBase;
      // All three bytes come from the code page at offsets from the unmoved PCw; it advances once,
      // after the charge.
      uint8_t b = CodeByte(base, r.PCw + 2u);
      v = CodeByte(base, r.PCw) | (uint32_t(CodeByte(base, r.PCw + 1u)) << 8) | (uint32_t(b) << 16);
      B::ChargeCode(3);
      r.PCw += 3;
      if (access & 1) OB() = b;
    }
    return v;
  }

  // ---- address routines -------------------------------------------------

  template <bool VIA_BUS = BUS>
  static QVL_INLINE uint32_t QvlAddrDirect(uint32_t access) {
    uint8_t o = QvlFetchImmediate8<VIA_BUS>(access);
    auto &r = R();
    // Direct-page addresses lie in bank 0 and wrap at 64 KB. With D = 0x1234 and operand 0xF0 the
    // address is 0x1324, and since D's low byte is not zero one more cycle is charged.
    uint32_t a = (o + r.D.W) & 0xFFFF;
    if (r.D.L) B::Charge(6);
    return a;
  }
  template <bool INDEX_Y>
  static QVL_INLINE uint32_t DirectIndexed(uint32_t access) {
    auto &r = R();
    if constexpr (E) {
      // Emulation mode with a page-aligned D keeps the indexed address in D's page: D = 0x0200,
      // operand 0xF0 and X = 0x20 give 0x0210. The general path below would give 0x0310.
      if (r.D.L == 0) {
        uint8_t o = QvlFetchImmediate8(access);
        B::Charge(6);
        uint8_t i = INDEX_Y ? r.Y.L : r.X.L;
        return (r.D.W & 0xFF00) | ((o + i) & 0xFF);
      }
    }
    uint32_t a = QvlAddrDirect(access);
    B::Charge(6);
    // Here the whole index register is added and the sum wraps within bank 0. With 8-bit indexes
    // the register's high byte is already zero, so no width test is needed.
    return (a + (INDEX_Y ? r.Y.W : r.X.W)) & 0xFFFF;
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndexedX(uint32_t access) { return DirectIndexed<false>(access); }
  static QVL_INLINE uint32_t QvlAddrDirectIndexedY(uint32_t access) { return DirectIndexed<true>(access); }

  static QVL_INLINE uint32_t QvlAddrStackRelative(uint32_t access) {
    uint8_t o = QvlFetchImmediate8(access);
    B::Charge(6);
    // The operand is an unsigned offset from S, and the sum wraps within bank 0.
    return (o + R().S.W) & 0xFFFF;
  }

  // Wrap of the 16-bit pointer read of (d), (d,x) and (d),y.
  static QVL_INLINE int PointerWrap() {
    // Page wrap applies in emulation mode with D page-aligned: with D = 0, a pointer at 0xFF takes
    // its high byte from 0x00. Any other D lets the pointer cross the page.
    if constexpr (E) return R().D.L == 0 ? WRAP_PAGE : WRAP_BANK;
    else if constexpr (BUS) return WRAP_BANK;
    else return WRAP_NONE;
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndirect(uint32_t access) {
    // The emulation table fetches this one operand byte through the bus.
    uint32_t q = QvlAddrDirect<BUS || E>(ACCESS_READ);
    // ACCESS_READ was passed for the operand, so the latch holds it during the pointer read even
    // when the instruction is a store.
    uint16_t p = B::ReadWord(q, PointerWrap());
    if (access & 1) OB() = uint8_t(p >> 8);
    // ShiftedDB is the data bank already moved to bits 16-23, so joining it to a 16-bit pointer
    // gives the full address.
    return p | Ex().ShiftedDB;
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndexedIndirect(uint32_t access) {
    // Indexing happens before the pointer is read, so X selects which pointer is used and is not
    // added to the address it holds.
    uint32_t q = DirectIndexed<false>(ACCESS_READ);
    // In emulation mode the pointer's high byte stays in the low byte's page,
    // whatever D is; the low byte's own address is the plain 16-bit sum.
    uint16_t p = B::ReadWord(q, E ? WRAP_PAGE : PointerWrap());
    if (access & 1) OB() = uint8_t(p >> 8);
    return p | Ex().ShiftedDB;
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndirectIndexed(uint32_t access) {
    uint32_t base = QvlAddrDirectIndirect(access);
    auto &r = R();
    // Reads with 8-bit indexes pay the extra cycle only on a page crossing: low byte 0xF0 plus Y =
    // 0x20 is 0x110, so 6 clocks are added. Stores and 16-bit indexes pay it regardless.
    if ((access & 2) || !X8 || (base & 0xFF) + r.Y.L > 0xFF) B::Charge(6);
    // The sum is not confined to the bank: 0x7EFFF0 + 0x20 becomes 0x7F0010.
    return base + r.Y.W;
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndirectLong(uint32_t access) {
    uint32_t q = QvlAddrDirect(ACCESS_READ);
    // The pointer is three bytes long and supplies its own bank, so ShiftedDB plays no part. The
    // latch follows each read in turn.
    uint16_t p = B::ReadWord(q, WRAP_NONE);
    OB() = uint8_t(p >> 8);
    uint8_t b = B::ReadByte(q + 2);
    OB() = b;
    return p | (uint32_t(b) << 16);
  }
  static QVL_INLINE uint32_t QvlAddrDirectIndirectLongIndexed(uint32_t access) {
    // Long indirect indexing has no page-cross charge and lets the index carry into the next bank.
    return QvlAddrDirectIndirectLong(access) + R().Y.W;
  }
  static QVL_INLINE uint32_t QvlAddrStackRelativeIndirectIndexed(uint32_t access) {
    // The pointer sits on the stack, at S plus the operand; Y is added afterwards, to the address
    // found there.
    uint32_t q = QvlAddrStackRelative(ACCESS_READ);
    uint16_t p = B::ReadWord(q, WRAP_NONE);
    if (access & 1) OB() = uint8_t(p >> 8);
    B::Charge(6);
    // The sum is cut to 24 bits, so indexing past the end of bank 0xFF comes round to bank 0.
    return (p + R().Y.W + Ex().ShiftedDB) & 0xFFFFFF;
  }
  static QVL_INLINE uint32_t QvlAddrAbsolute(uint32_t access) {
    // The operand supplies 16 bits and the data bank register the rest; the program bank is not
    // involved.
    return Ex().ShiftedDB | QvlFetchImmediate16(access);
  }
  template <bool INDEX_Y>
  static QVL_INLINE uint32_t AbsoluteIndexed(uint32_t access) {
    uint32_t base = Ex().ShiftedDB | QvlFetchImmediate16(access);
    auto &r = R();
    uint8_t il = INDEX_Y ? r.Y.L : r.X.L;
    // Same rule as for (d),y: bit 1 of the access kind, set for writes and modifies, forces the
    // index cycle, as do 16-bit indexes. An 8-bit indexed read pays only when the low bytes add up
    // to more than 0xFF.
    if ((access & 2) || !X8 || (base & 0xFF) + il > 0xFF) B::Charge(6);
    return base + (INDEX_Y ? r.Y.W : r.X.W);
  }
  static QVL_INLINE uint32_t QvlAddrAbsoluteIndexedX(uint32_t access) { return AbsoluteIndexed<false>(access); }
  static QVL_INLINE uint32_t QvlAddrAbsoluteIndexedY(uint32_t access) { return AbsoluteIndexed<true>(access); }
  static QVL_INLINE uint32_t QvlAddrAbsoluteLong(uint32_t access) { return QvlFetchImmediate24(access); }
  static QVL_INLINE uint32_t QvlAddrAbsoluteLongIndexedX(uint32_t access) {
    // The bank comes from the operand, and X may carry into the following one. No index cycle is
    // charged here.
    return QvlFetchImmediate24(access) + R().X.W;
  }

  template <int MODE>
  static QVL_INLINE uint32_t Address(uint32_t access) {
    // The mode is a template argument, so one branch is compiled into each handler. IMM has no
    // address and must be dealt with by the caller, as Read does; passed here it would be taken
    // for LONGX.
    if constexpr (MODE == DP) return QvlAddrDirect(access);
    else if constexpr (MODE == DPX) return QvlAddrDirectIndexedX(access);
    else if constexpr (MODE == DPY) return QvlAddrDirectIndexedY(access);
    else if constexpr (MODE == SR) return QvlAddrStackRelative(access);
    else if constexpr (MODE == DPI) return QvlAddrDirectIndirect(access);
    else if constexpr (MODE == DPXI) return QvlAddrDirectIndexedIndirect(access);
    else if constexpr (MODE == DPIY) return QvlAddrDirectIndirectIndexed(access);
    else if constexpr (MODE == DPIL) return QvlAddrDirectIndirectLong(access);
    else if constexpr (MODE == DPILY) return QvlAddrDirectIndirectLongIndexed(access);
    else if constexpr (MODE == SRIY) return QvlAddrStackRelativeIndirectIndexed(access);
    else if constexpr (MODE == ABS) return QvlAddrAbsolute(access);
    else if constexpr (MODE == ABSX) return QvlAddrAbsoluteIndexedX(access);
    else if constexpr (MODE == ABSY) return QvlAddrAbsoluteIndexedY(access);
    else if constexpr (MODE == LONG) return QvlAddrAbsoluteLong(access);
    else return QvlAddrAbsoluteLongIndexedX(access);
  }

  // Wrap of a 16-bit data word: direct-page words stay in bank 0; every
  // other data word (absolute ones included) runs on into the next bank.
  template <int MODE, int INS>
  static constexpr int DataWrap() {
    // Mode alone decides. Stack-relative data words also get WRAP_NONE, as the absolute ones do.
    return (MODE == DP || MODE == DPX || MODE == DPY) ? WRAP_BANK : WRAP_NONE;
  }

  // ---- arithmetic unit ----------------------------------------------------

  static void QvlAddWithCarry8(uint8_t v) {
    auto &r = R();
    auto &x = Ex();
    uint32_t a = r.A.L;
    uint32_t s;
    if (r.P.L & 0x08) {
      // Decimal addition goes digit by digit; a digit sum above 9 gets 6 more so that it carries
      // into the next. For 0x19 + 0x28 the low digits give 17, then 23 = 0x17, and the next line
      // makes 0x10 + 0x20 + 7 + 0x10 = 0x47.
      int t = (a & 0xF) + (v & 0xF) + x.Carry;
      if (t > 9) t += 6;
      t = (a & 0xF0) + (v & 0xF0) + (t & 0xF) + (t > 0xF ? 0x10 : 0);
      // V is taken after the low digit's carry has come in but before the high digit is corrected,
      // so it describes this intermediate sum and not the final byte.
      x.Overflow = ((a ^ v) & 0x80) ? 0 : ((a ^ t) >> 7) & 1;
      // The high digit is corrected like the low one. 0x99 + 0x01 reaches 0xA0 here, becomes
      // 0x100, and leaves A.L = 0x00 with Carry set.
      if (t > 0x9F) {
        t += 0x60;
        x.Carry = 1;
      } else {
        x.Carry = 0;
      }
      s = uint32_t(t);
    } else {
      s = a + v + x.Carry;
      x.Carry = s > 0xFF;
      // Overflow means that both operands had the same sign and the result has the other: 0x50 +
      // 0x50 = 0xA0 sets Overflow and clears Carry.
      x.Overflow = ((~(a ^ v) & (v ^ s)) >> 7) & 1;
    }
    // Only the low byte is written, so an 8-bit addition preserves A.H.
    r.A.L = uint8_t(s);
    ZN8(r.A.L);
  }
  static void QvlAddWithCarry16(uint16_t v) {
    auto &r = R();
    auto &x = Ex();
    uint32_t a = r.A.W;
    uint32_t s;
    if (r.P.L & 0x08) {
      // The same digit steps as the 8-bit form, over four digits. 0x0999 + 0x0001 runs through
      // 0x10, 0x100 and 0x1000 as each correction carries upward, ending at 0x1000 with Carry
      // clear.
      int t = (a & 0xF) + (v & 0xF) + x.Carry;
      if (t > 9) t += 6;
      t = (a & 0xF0) + (v & 0xF0) + (t & 0xF) + (t > 0xF ? 0x10 : 0);
      if (t > 0x9F) t += 0x60;
      t = (a & 0xF00) + (v & 0xF00) + (t & 0xFF) + (t > 0xFF ? 0x100 : 0);
      if (t > 0x9FF) t += 0x600;
      t = (a & 0xF000) + (v & 0xF000) + (t & 0xFFF) + (t > 0xFFF ? 0x1000 : 0);
      // As in the 8-bit form, V has to be computed before the top digit is corrected.
      x.Overflow = ((a ^ v) & 0x8000) ? 0 : ((a ^ t) >> 15) & 1;
      if (t > 0x9FFF) {
        t += 0x6000;
        x.Carry = 1;
      } else {
        x.Carry = 0;
      }
      s = uint32_t(t);
    } else {
      s = a + v + x.Carry;
      x.Carry = s > 0xFFFF;
      // The sign test looks at bit 15 of the operands and the sum; bits above 15 in s serve Carry
      // and are then cut off.
      x.Overflow = ((~(a ^ v) & (v ^ s)) >> 15) & 1;
    }
    r.A.W = uint16_t(s);
    ZN16(r.A.W);
  }
  static void QvlSubtractWithCarry8(uint8_t v) {
    auto &r = R();
    auto &x = Ex();
    int a = r.A.L;
    int s;
    if (r.P.L & 0x08) {
      // Decimal subtraction adds the complement of the operand plus Carry, where Carry 1 means no
      // borrow. For 0x42 - 0x13 with Carry 1, w is 0xEC and the low digits give 2 + 12 + 1 = 15.
      int w = ~v & 0xFF;
      int t = (a & 0xF) + (w & 0xF) + x.Carry;
      // A sum that did not pass 0xF means the digit borrowed, so 6 is removed: 15 becomes 9. The
      // next line gives 0x40 + 0xE0 + 9 = 0x129, which leaves A.L = 0x29 with Carry set.
      if (t <= 0xF) t -= 6;
      t = (a & 0xF0) + (w & 0xF0) + (t & 0xF) + (t >= 0x10 ? 0x10 : 0);
      x.Overflow = ((a ^ w) & 0x80) ? 0 : ((a ^ t) >> 7) & 1;
      if (t > 0xFF) {
        x.Carry = 1;
      } else {
        // A borrow out of the high digit takes the matching correction and clears Carry.
        t -= 0x60;
        x.Carry = 0;
      }
      s = t;
    } else {
      // Carry is an inverted borrow: when it is clear, one more is subtracted. A negative s means
      // a borrow, so 0x10 - 0x20 with Carry 1 gives -0x10, stored as 0xF0 with Carry clear.
      s = a - v - 1 + x.Carry;
      x.Carry = s >= 0;
      // Subtraction overflows when the operands differ in sign and the result's sign differs from
      // A's: 0x50 - 0xB0 gives 0xA0 with Overflow set.
      x.Overflow = (((a ^ v) & (a ^ s)) >> 7) & 1;
    }
    r.A.L = uint8_t(s);
    ZN8(r.A.L);
  }
  static void QvlSubtractWithCarry16(uint16_t v) {
    auto &r = R();
    auto &x = Ex();
    int a = r.A.W;
    int s;
    if (r.P.L & 0x08) {
      int w = ~v & 0xFFFF;
      // Each digit borrows from the one above. For 0x1000 - 0x0001 with Carry 1, t goes from 9 to
      // 0x99 to 0x999, and the last step gives 0x10999, so A.W is 0x0999 and Carry stays set.
      int t = (a & 0xF) + (w & 0xF) + x.Carry;
      if (t <= 0xF) t -= 6;
      t = (a & 0xF0) + (w & 0xF0) + (t & 0xF) + (t >= 0x10 ? 0x10 : 0);
      if (t <= 0xFF) t -= 0x60;
      t = (a & 0xF00) + (w & 0xF00) + (t & 0xFF) + (t >= 0x100 ? 0x100 : 0);
      if (t <= 0xFFF) t -= 0x600;
      t = (a & 0xF000) + (w & 0xF000) + (t & 0xFFF) + (t >= 0x1000 ? 0x1000 : 0);
      x.Overflow = ((a ^ w) & 0x8000) ? 0 : ((a ^ t) >> 15) & 1;
      if (t > 0xFFFF) {
        x.Carry = 1;
      } else {
        t -= 0x6000;
        x.Carry = 0;
      }
      s = t;
    } else {
      s = a - v - 1 + x.Carry;
      x.Carry = s >= 0;
      // Same sign rule as in the 8-bit form, applied to bit 15.
      x.Overflow = (((a ^ v) & (a ^ s)) >> 15) & 1;
    }
    r.A.W = uint16_t(s);
    ZN16(r.A.W);
  }

  static QVL_INLINE void Compare8(uint8_t reg, uint8_t v) {
    // A compare ignores the incoming Carry, leaves Overflow alone and stores no result. Carry is
    // set when the register is at least v: 0x10 against 0x20 gives -16, so Carry is 0 and Negative
    // gets 0xF0.
    int d = int(reg) - int(v);
    Ex().Carry = d >= 0;
    ZN8(uint8_t(d));
  }
  static QVL_INLINE void Compare16(uint16_t reg, uint16_t v) {
    int d = int(reg) - int(v);
    Ex().Carry = d >= 0;
    // The difference is cut to 16 bits and reduced to a truth value, because Zero holds one byte;
    // Negative takes bits 8-15, so bit 15 lands in its bit 7.
    Ex().Zero = (d & 0xFFFF) != 0;
    Ex().Negative = uint8_t(d >> 8);
  }

  // ---- read instructions ----------------------------------------------------

  template <int INS>
  static QVL_INLINE void Op8(uint8_t v) {
    // The 8-bit forms write only the low half of a register. For A that preserves A.H; for X and Y
    // the high half is already zero while the X flag is set. An INS outside the list stops the
    // build at the static_assert.
    auto &r = R();
    auto &x = Ex();
    if constexpr (INS == LDA) { r.A.L = v; ZN8(v); }
    else if constexpr (INS == LDX) { r.X.L = v; ZN8(v); }
    else if constexpr (INS == LDY) { r.Y.L = v; ZN8(v); }
    else if constexpr (INS == ORA) { r.A.L |= v; ZN8(r.A.L); }
    else if constexpr (INS == AND) { r.A.L &= v; ZN8(r.A.L); }
    else if constexpr (INS == EOR) { r.A.L ^= v; ZN8(r.A.L); }
    else if constexpr (INS == ADC) QvlAddWithCarry8(v);
    else if constexpr (INS == SBC) QvlSubtractWithCarry8(v);
    else if constexpr (INS == CMP) Compare8(r.A.L, v);
    else if constexpr (INS == CPX) Compare8(r.X.L, v);
    else if constexpr (INS == CPY) Compare8(r.Y.L, v);
    else if constexpr (INS == BIT) { x.Zero = r.A.L & v; x.Negative = v; x.Overflow = (v >> 6) & 1; }
    else { static_assert(INS == BITI, "read instruction"); x.Zero = r.A.L & v; }
  }
  template <int INS>
  static QVL_INLINE void Op16(uint16_t v) {
    // The 16-bit forms mirror Op8; results go through ZN16 or an explicit test, so a word such as
    // 0x0100 is not taken for zero.
    auto &r = R();
    auto &x = Ex();
    if constexpr (INS == LDA) { r.A.W = v; ZN16(v); }
    else if constexpr (INS == LDX) { r.X.W = v; ZN16(v); }
    else if constexpr (INS == LDY) { r.Y.W = v; ZN16(v); }
    else if constexpr (INS == ORA) { r.A.W |= v; ZN16(r.A.W); }
    else if constexpr (INS == AND) { r.A.W &= v; ZN16(r.A.W); }
    else if constexpr (INS == EOR) { r.A.W ^= v; ZN16(r.A.W); }
    else if constexpr (INS == ADC) QvlAddWithCarry16(v);
    else if constexpr (INS == SBC) QvlSubtractWithCarry16(v);
    else if constexpr (INS == CMP) Compare16(r.A.W, v);
    else if constexpr (INS == CPX) Compare16(r.X.W, v);
    else if constexpr (INS == CPY) Compare16(r.Y.W, v);
    else if constexpr (INS == BIT) {
      // BIT sets Z from the AND with A, but N and V from the memory word itself, bits 15 and 14.
      // The immediate form, BITI, changes Z alone.
      x.Zero = (r.A.W & v) != 0;
      x.Negative = uint8_t(v >> 8);
      x.Overflow = (v >> 14) & 1;
    } else {
      static_assert(INS == BITI, "read instruction");
      x.Zero = (r.A.W & v) != 0;
    }
  }

  template <int INS, int MODE>
  static QVL_INLINE void Read() {
    // Index instructions take their width from X and the rest from M, so CPX may compare 16 bits
    // while the accumulator is 8 bits wide.
    constexpr bool index = INS == LDX || INS == LDY || INS == CPX || INS == CPY;
    constexpr bool narrow = index ? X8 : M8;
    // An immediate operand is the data itself, so there is no address step, and the fetch has
    // already updated the latch.
    if constexpr (MODE == IMM) {
      if constexpr (narrow) Op8<INS>(QvlFetchImmediate8(ACCESS_READ));
      else Op16<INS>(QvlFetchImmediate16(ACCESS_READ));
    } else {
      uint32_t a = Address<MODE>(ACCESS_READ);
      if constexpr (narrow) {
        uint8_t v = B::ReadByte(a);
        // The latch receives the data before the operation runs, replacing the operand or pointer
        // byte left by the address step.
        OB() = v;
        Op8<INS>(v);
      } else {
        uint16_t v = B::ReadWord(a, DataWrap<MODE, INS>());
        OB() = uint8_t(v >> 8);
        Op16<INS>(v);
      }
    }
  }

  // ---- stores and read-modify-write ----------------------------------------

  template <int INS, int MODE>
  static QVL_INLINE void Store() {
    // STZ has no register; its width follows M, and v falls through to 0 below.
    constexpr bool narrow = (INS == STX || INS == STY) ? X8 : M8;
    uint32_t a = Address<MODE>(ACCESS_WRITE);
    auto &r = R();
    // The full register is taken in either width and the 8-bit path drops the high byte. Stores
    // leave the flags untouched.
    uint16_t v = INS == STA ? r.A.W : INS == STX ? r.X.W : INS == STY ? r.Y.W : 0;
    if constexpr (narrow) {
      B::WriteByte(uint8_t(v), a);
      OB() = uint8_t(v);
    } else {
      B::WriteWord(v, a, DataWrap<MODE, INS>());
      OB() = uint8_t(v >> 8);
    }
  }

  template <int INS>
  static QVL_INLINE uint8_t Modify8(uint8_t m) {
    auto &x = Ex();
    uint8_t r;
    // Shifts move the bit that falls out into Carry. ROL of 0x81 with Carry 1 forms t = 0x103, so
    // Carry is 1 and the result 0x03; ROR of 0x01 with Carry 1 forms 0x101 and gives 0x80. TSB and
    // TRB return early, as their Z comes from the old memory value ANDed with A, and N must not
    // change.
    if constexpr (INS == ASL) { x.Carry = m >> 7; r = uint8_t(m << 1); }
    else if constexpr (INS == LSR) { x.Carry = m & 1; r = m >> 1; }
    else if constexpr (INS == ROL) { uint32_t t = (uint32_t(m) << 1) | x.Carry; x.Carry = (t >> 8) & 1; r = uint8_t(t); }
    else if constexpr (INS == ROR) { uint32_t t = m | (uint32_t(x.Carry) << 8); x.Carry = m & 1; r = uint8_t(t >> 1); }
    else if constexpr (INS == INC) r = uint8_t(m + 1);
    else if constexpr (INS == DEC) r = uint8_t(m - 1);
    else if constexpr (INS == TSB) { x.Zero = m & R().A.L; return uint8_t(m | R().A.L); }
    else { static_assert(INS == TRB, "modify instruction"); x.Zero = m & R().A.L; return uint8_t(m & ~R().A.L); }
    ZN8(r);
    return r;
  }
  template <int INS>
  static QVL_INLINE uint16_t Modify16(uint16_t m) {
    auto &x = Ex();
    uint16_t r;
    // In the 16-bit forms the rotating Carry enters and leaves at bit 16 of the wider t. TSB and
    // TRB again return before ZN16 so that N keeps its value.
    if constexpr (INS == ASL) { x.Carry = m >> 15; r = uint16_t(m << 1); }
    else if constexpr (INS == LSR) { x.Carry = m & 1; r = m >> 1; }
    else if constexpr (INS == ROL) { uint32_t t = (uint32_t(m) << 1) | x.Carry; x.Carry = (t >> 16) & 1; r = uint16_t(t); }
    else if constexpr (INS == ROR) { uint32_t t = m | (uint32_t(x.Carry) << 16); x.Carry = m & 1; r = uint16_t(t >> 1); }
    else if constexpr (INS == INC) r = uint16_t(m + 1);
    else if constexpr (INS == DEC) r = uint16_t(m - 1);
    else if constexpr (INS == TSB) { x.Zero = (m & R().A.W) != 0; return uint16_t(m | R().A.W); }
    else { static_assert(INS == TRB, "modify instruction"); x.Zero = (m & R().A.W) != 0; return uint16_t(m & ~R().A.W); }
    ZN16(r);
    return r;
  }
  template <int INS, int MODE>
  static QVL_INLINE void Modify() {
    // ACCESS_MODIFY has the read and the write bit set: the operand goes to the latch and an
    // indexed mode takes its extra cycle unconditionally.
    uint32_t a = Address<MODE>(ACCESS_MODIFY);
    if constexpr (M8) {
      uint8_t m = B::ReadByte(a);
      // The internal cycle falls between read and write, so a line event due at that point runs
      // before the new value is stored.
      B::Charge(6);
      uint8_t r = Modify8<INS>(m);
      B::WriteByte(r, a);
      OB() = r;
    } else {
      constexpr int wrap = DataWrap<MODE, INS>();
      uint16_t m = B::ReadWord(a, wrap);
      B::Charge(6);
      uint16_t r = Modify16<INS>(m);
      // The write back goes high byte first, which leaves the low byte as the last on the bus;
      // hence the latch gets r's low half, unlike after a store.
      B::WriteWordHighFirst(r, a, wrap);
      OB() = uint8_t(r);
    }
  }
  template <int INS>
  static QVL_INLINE void ModifyAccumulator() {
    B::Charge(6);
    // With an 8-bit accumulator A.H takes no part: nothing is shifted into it or carried to it.
    if constexpr (M8) R().A.L = Modify8<INS>(R().A.L);
    else R().A.W = Modify16<INS>(R().A.W);
  }

  // ---- stack steps ----------------------------------------------------------

  static QVL_INLINE void PushByte(uint8_t v) {
    auto &r = R();
    B::WriteByte(v, r.S.W);
    // S points at the next free byte. In emulation mode only its low half moves, so a push at
    // 0x0100 continues at 0x01FF; native mode goes on to 0x00FF.
    if constexpr (E) r.S.L--;
    else r.S.W--;
  }
  // The native word push; the 65C816-only pushes of emulation mode use it too.
  static QVL_INLINE void PushWordNative(uint16_t w) {
    auto &r = R();
    // The word occupies S - 1 and S. With S = 0x01FF, low and high byte go to 0x01FE and 0x01FF,
    // and S becomes 0x01FD.
    B::WriteWordHighFirst(w, uint16_t(r.S.W - 1), WRAP_BANK);
    r.S.W -= 2;
  }
  static QVL_INLINE void PushWordLong(uint16_t w) {
    PushWordNative(w);
    // These pushes can run below page 1 and S is put back only afterwards. From 0x0100 the bytes
    // go to 0x0100 and 0x00FF, S reaches 0x00FE, and this line makes it 0x01FE.
    if constexpr (E) R().S.H = 1;
  }
  static QVL_INLINE void PushWord(uint16_t w) {
    auto &r = R();
    if constexpr (E) {
      // Emulation mode splits the decrement around the write so that both bytes stay in page 1.
      // From S = 0x0100 the low byte goes to 0x01FF and page wrap keeps the high byte at 0x0100.
      r.S.L--;
      B::WriteWordHighFirst(w, r.S.W, WRAP_PAGE);
      r.S.L--;
    } else {
      PushWordNative(w);
    }
  }
  static QVL_INLINE uint8_t PullByte() {
    auto &r = R();
    // A pull moves S first, since S points below the last byte pushed.
    if constexpr (E) r.S.L++;
    else r.S.W++;
    return B::ReadByte(r.S.W);
  }
  static QVL_INLINE uint16_t PullWordNative() {
    auto &r = R();
    // Undoes PushWordNative: the low byte is at S + 1 and the high byte at S + 2, both in bank 0.
    uint16_t w = B::ReadWord(uint16_t(r.S.W + 1), WRAP_BANK);
    r.S.W += 2;
    return w;
  }

  // REP, SEP and PLP change I in their last cycle, after the interrupt poll:
  // the change goes the way of CLI and SEI (RTI's acts at once).
  static QVL_INLINE void KeepI(uint8_t before) {
    auto &r = R();
    if (!((r.P.L ^ before) & 0x04)) return;
    const bool set = (r.P.L & 0x04) != 0;
    r.P.L = uint8_t((r.P.L & ~0x04) | (before & 0x04));
    B::ChangeI(set);
  }

  // The mode step after REP, SEP, PLP, RTI and XCE.
  static void ModeStep() {
    auto &r = R();
    // Keeps two rules the handlers rely on: emulation mode has M and X set, and with X set the
    // high halves of X and Y are zero, so address code may add the full register. RTI and XCE
    // carry their own copies of these steps, so a change here concerns them too.
    if (r.P.H & 1) {
      r.P.L |= 0x30;
      r.X.H = r.Y.H = 0;
      B::UseEmulationTable();
    } else {
      if (r.P.L & 0x10) r.X.H = r.Y.H = 0;
      // Without a new table, the next instruction would run with handlers compiled for the old
      // widths.
      B::SelectTable();
    }
  }

  // PCw moves back over the opcode; a move back across a 4 KB block renews
  // the code-page pointer, which the frame loop may have advanced.
  static QVL_INLINE void StepBack(uint16_t n) {
    auto &r = R();
    uint16_t old = r.PCw;
    r.PCw = uint16_t(old - n);
    // Stepping back 3 from 0x8002 gives 0x7FFF, a different 4 KB block, so the pointer is renewed;
    // from 0x8005 to 0x8002 it still fits.
    if ((old ^ r.PCw) & 0xF000) B::SetProgramBase(Ex().ShiftedPB | r.PCw);
  }

  // ---- control flow -----------------------------------------------------------

  template <int OP>
  static QVL_INLINE bool BranchTaken() {
    // Zero is tested as a value: BNE (0xD0) branches when it is not 0 and BEQ (0xF0) when it is.
    // BRA (0x80) is named in no test and ends at the final true.
    auto &x = Ex();
    if constexpr (OP == 0x10) return !(x.Negative & 0x80);
    else if constexpr (OP == 0x30) return (x.Negative & 0x80) != 0;
    else if constexpr (OP == 0x50) return x.Overflow == 0;
    else if constexpr (OP == 0x70) return x.Overflow != 0;
    else if constexpr (OP == 0x90) return x.Carry == 0;
    else if constexpr (OP == 0xB0) return x.Carry != 0;
    else if constexpr (OP == 0xD0) return x.Zero != 0;
    else if constexpr (OP == 0xF0) return x.Zero == 0;
    else return true;
  }
  template <int OP>
  static QVL_INLINE void Branch() {
    // The offset is signed and counts from the instruction after the branch. An untaken branch
    // costs nothing beyond this fetch.
    int8_t off = int8_t(QvlFetchImmediate8(ACCESS_READ));
    if (!BranchTaken<OP>()) return;
    B::Charge(6);
    auto &r = R();
    uint16_t target = uint16_t(r.PCw + off);
    if constexpr (E) {
      // The extra emulation cycle compares the page of the target with the page of the next
      // instruction, not with that of the branch.
      if ((target ^ r.PCw) & 0xFF00) B::Charge(6);
    }
    // Within a 4 KB block the code-page pointer stays valid, so moving PCw is enough. Leaving the
    // block needs a new pointer, and the shortcuts below are not tried.
    if ((target ^ r.PCw) & 0xF000) {
      B::SetProgramBase(Ex().ShiftedPB | target);
    } else {
      r.PCw = target;
      // The poll shortcut covers offsets -18 to -3 outside emulation mode and is given the
      // opcode's own address: for a branch at 0x8010 with offset -6 the target is 0x800C, and
      // 0x800C + 6 - 2 is 0x8010.
      if constexpr (HasIdleLoop<B>::value && !BUS) {
        // A branch to itself: the fetches of both bytes and the taken cycle.
        if (off == -2) B::IdleLoop(St().MemSpeed, 6, E && ((target ^ uint16_t(target + 2)) & 0xFF00) ? 6 : 0);
        // A short loop back: perhaps one that polls.
        else if (off < -2 && off >= -18 && !E) B::PollLoop(uint16_t(target - off - 2));
      }
    }
  }

  static void SoftwareInterrupt(uint16_t nativeVector, uint16_t emulationVector) {
    auto &r = R();
    B::ChargeCode(1);  // the signature byte is skipped, not read
    // PCw is already past the opcode, so the return address lies one byte beyond the signature:
    // BRK at 0x8000 stacks 0x8002.
    uint16_t ret = uint16_t(r.PCw + 1);
    // Tested at run time because BRK and COP share one handler across the tables. Emulation mode
    // stacks PCw and P within page 1; native mode stacks PB first.
    if (r.P.H & 1) {
      r.S.L--;
      B::WriteWordHighFirst(ret, r.S.W, WRAP_PAGE);
      r.S.L--;
      PackStatus();
      B::WriteByte(r.P.L, r.S.W);
      r.S.L--;
    } else {
      B::WriteByte(r.PB, r.S.W);
      r.S.W--;
      B::WriteWordHighFirst(ret, uint16_t(r.S.W - 1), WRAP_BANK);
      PackStatus();
      B::WriteByte(r.P.L, uint16_t(r.S.W - 2));
      r.S.W -= 3;
    }
    OB() = r.P.L;
    r.P.L = uint8_t((r.P.L & ~0x08) | 0x04);
    // The vectors are in bank 0, and so is the handler, since v has no bank bits.
    uint16_t v = B::ReadWord((r.P.H & 1) ? emulationVector : nativeVector, WRAP_NONE);
    B::SetProgramBase(v);
    OB() = uint8_t(v >> 8);
  }

  static void ReturnFromInterrupt() {
    auto &r = R();
    B::Charge(12);
    // Emulation mode pulls P and PCw, three bytes, and stays in the current bank. Native mode
    // pulls PB as a fourth.
    if (r.P.H & 1) {
      r.S.L++;
      r.P.L = B::ReadByte(r.S.W);
      UnpackStatus();
      r.S.L++;
      r.PCw = B::ReadWord(r.S.W, WRAP_PAGE);
      r.S.L++;
      OB() = uint8_t(r.PCw >> 8);
      // The stacked byte may have M or X clear, but emulation mode requires both to be set.
      r.P.L |= 0x30;
    } else {
      r.S.W++;
      r.P.L = B::ReadByte(r.S.W);
      UnpackStatus();
      r.PCw = B::ReadWord(uint16_t(r.S.W + 1), WRAP_BANK);
      // Mirrors the entry: with S = 0x01FB, P comes from 0x01FC, PCw from 0x01FD-0x01FE and PB
      // from 0x01FF, where S ends up.
      r.S.W += 3;
      r.PB = B::ReadByte(r.S.W);
      OB() = r.PB;
      // ShiftedPB is a second copy of the bank that the jumps use, so it has to change together
      // with PB.
      Ex().ShiftedPB = uint32_t(r.PB) << 16;
    }
    B::SetProgramBase(r.PBPC);
    if (r.P.L & 0x10) r.X.H = r.Y.H = 0;
    if (r.P.H & 1) B::UseEmulationTable();
    else B::SelectTable();
  }

  // ---- the handlers ---------------------------------------------------------

  template <int OP>
  static void Exec() {
    auto &r = R();
    auto &x = Ex();
    (void)r;
    (void)x;
    // The top three bits name the row of the opcode grid; in the regular group they are also the
    // Instr value.
    constexpr int g = OP >> 5;
    if constexpr (IsGroupOpcode(OP)) {
      constexpr AddrMode m = GroupMode(OP & 0x1F);
      // Row 4 is STA. Its immediate slot cannot be a store and holds BIT # instead, which affects
      // Z only.
      if constexpr (g == 4) {
        if constexpr (m == IMM) Read<BITI, IMM>();  // 89: BIT #
        else Store<STA, m>();
      } else {
        Read<g, m>();
      }
    }
    // Read, store and modify instructions outside the regular group.
    else if constexpr (OP == 0x24) Read<BIT, DP>();
    else if constexpr (OP == 0x2C) Read<BIT, ABS>();
    else if constexpr (OP == 0x34) Read<BIT, DPX>();
    else if constexpr (OP == 0x3C) Read<BIT, ABSX>();
    else if constexpr (OP == 0xA0) Read<LDY, IMM>();
    else if constexpr (OP == 0xA4) Read<LDY, DP>();
    else if constexpr (OP == 0xAC) Read<LDY, ABS>();
    else if constexpr (OP == 0xB4) Read<LDY, DPX>();
    else if constexpr (OP == 0xBC) Read<LDY, ABSX>();
    else if constexpr (OP == 0xA2) Read<LDX, IMM>();
    else if constexpr (OP == 0xA6) Read<LDX, DP>();
    else if constexpr (OP == 0xAE) Read<LDX, ABS>();
    else if constexpr (OP == 0xB6) Read<LDX, DPY>();
    else if constexpr (OP == 0xBE) Read<LDX, ABSY>();
    else if constexpr (OP == 0xC0) Read<CPY, IMM>();
    else if constexpr (OP == 0xC4) Read<CPY, DP>();
    else if constexpr (OP == 0xCC) Read<CPY, ABS>();
    else if constexpr (OP == 0xE0) Read<CPX, IMM>();
    else if constexpr (OP == 0xE4) Read<CPX, DP>();
    else if constexpr (OP == 0xEC) Read<CPX, ABS>();
    else if constexpr (OP == 0x84) Store<STY, DP>();
    else if constexpr (OP == 0x8C) Store<STY, ABS>();
    else if constexpr (OP == 0x94) Store<STY, DPX>();
    else if constexpr (OP == 0x86) Store<STX, DP>();
    else if constexpr (OP == 0x8E) Store<STX, ABS>();
    else if constexpr (OP == 0x96) Store<STX, DPY>();
    else if constexpr (OP == 0x64) Store<STZ, DP>();
    else if constexpr (OP == 0x74) Store<STZ, DPX>();
    else if constexpr (OP == 0x9C) Store<STZ, ABS>();
    else if constexpr (OP == 0x9E) Store<STZ, ABSX>();
    else if constexpr (OP == 0x04) Modify<TSB, DP>();
    else if constexpr (OP == 0x0C) Modify<TSB, ABS>();
    else if constexpr (OP == 0x14) Modify<TRB, DP>();
    else if constexpr (OP == 0x1C) Modify<TRB, ABS>();
    else if constexpr ((OP & 0x1F) == 0x06 && g != 4 && g != 5) {
      // The row selects the operation: 0x66 >> 5 is 3, so 0x66 is ROR d. Rows 4 and 5 are excluded
      // because those slots hold STX and LDX forms, matched further up.
      constexpr int ins = g == 0 ? ASL : g == 1 ? ROL : g == 2 ? LSR : g == 3 ? ROR : g == 6 ? DEC : INC;
      Modify<ins, DP>();
    } else if constexpr ((OP & 0x1F) == 0x0E && g != 4 && g != 5) {
      constexpr int ins = g == 0 ? ASL : g == 1 ? ROL : g == 2 ? LSR : g == 3 ? ROR : g == 6 ? DEC : INC;
      Modify<ins, ABS>();
    } else if constexpr ((OP & 0x1F) == 0x16 && g != 4 && g != 5) {
      constexpr int ins = g == 0 ? ASL : g == 1 ? ROL : g == 2 ? LSR : g == 3 ? ROR : g == 6 ? DEC : INC;
      Modify<ins, DPX>();
    } else if constexpr ((OP & 0x1F) == 0x1E && g != 4 && g != 5) {
      constexpr int ins = g == 0 ? ASL : g == 1 ? ROL : g == 2 ? LSR : g == 3 ? ROR : g == 6 ? DEC : INC;
      Modify<ins, ABSX>();
    }
    // Accumulator shifts, increments and decrements.
    else if constexpr (OP == 0x0A) ModifyAccumulator<ASL>();
    else if constexpr (OP == 0x2A) ModifyAccumulator<ROL>();
    else if constexpr (OP == 0x4A) ModifyAccumulator<LSR>();
    else if constexpr (OP == 0x6A) ModifyAccumulator<ROR>();
    else if constexpr (OP == 0x1A) ModifyAccumulator<INC>();
    else if constexpr (OP == 0x3A) ModifyAccumulator<DEC>();
    // Flags.
    else if constexpr (OP == 0x18) { B::Charge(6); x.Carry = 0; }
    else if constexpr (OP == 0x38) { B::Charge(6); x.Carry = 1; }
    else if constexpr (OP == 0x58) { B::Charge(6); B::ChangeI(false); }
    else if constexpr (OP == 0x78) { B::Charge(6); B::ChangeI(true); }
    else if constexpr (OP == 0xB8) { B::Charge(6); x.Overflow = 0; }
    else if constexpr (OP == 0xD8) { B::Charge(6); r.P.L &= uint8_t(~0x08); }
    else if constexpr (OP == 0xF8) { B::Charge(6); r.P.L |= 0x08; }
    else if constexpr (OP == 0xEA) B::Charge(6);
    else if constexpr (OP == 0xEB) {  // XBA
      B::Charge(12);
      uint8_t t = r.A.L;
      r.A.L = r.A.H;
      r.A.H = t;
      // N and Z describe the new low byte even when the accumulator is 16 bits wide: 0x1234
      // becomes 0x3412 and the flags come from 0x12.
      ZN8(r.A.L);
    } else if constexpr (OP == 0xDB) {  // STP
      St().Flags |= 0x1001;
      // PCw goes back onto the opcode, so the next turn runs STP again and the program does not
      // move on.
      StepBack(1);
      if constexpr (HasStopped<B>::value) B::Stopped();
    } else if constexpr (OP == 0xCB) {  // WAI
      B::Charge(B::kWaiCharge);
      St().WaitingForInterrupt = 1;
      // WAI repeats in the same way: with PCw back on the opcode, further turns execute it again
      // while WaitingForInterrupt is set.
      StepBack(1);
      if constexpr (HasIdleWait<B>::value && !BUS) B::IdleWait();
    } else if constexpr (OP == 0xFB) {  // XCE
      B::Charge(6);
      uint8_t c = x.Carry;
      // Carry and the emulation bit trade places. The old Carry was saved above, because this line
      // overwrites it.
      x.Carry = r.P.H & 1;
      r.P.H = c;
      if (c) {
        // Entering emulation mode forces 8-bit widths, puts the stack in page 1 and drops the
        // index high bytes.
        r.P.L |= 0x30;
        r.S.H = 1;
        r.X.H = r.Y.H = 0;
        B::UseEmulationTable();
      } else {
        // Leaving emulation mode does not widen anything: M and X are still set, so the 8-bit
        // table is chosen until a REP clears them.
        if (r.P.L & 0x10) r.X.H = r.Y.H = 0;
        B::SelectTable();
      }
    } else if constexpr (OP == 0xC2) {  // REP
      uint8_t v = QvlFetchImmediate8(ACCESS_READ);
      const uint8_t before = r.P.L;
      r.P.L &= uint8_t(~v);
      KeepI(before);
      // C, V, N and Z live outside P.L, so the mask has to be applied to each of them too.
      // Clearing Z means making Zero nonzero, hence the OR with 1.
      x.Carry &= ~v & 1;
      x.Overflow &= (~v >> 6) & 1;
      x.Negative &= uint8_t(~v);
      if (v & 2) x.Zero |= 1;
      B::Charge(6);
      // In emulation mode this sets M and X again, so REP #$30 has no lasting effect there.
      ModeStep();
    } else if constexpr (OP == 0xE2) {  // SEP
      uint8_t v = QvlFetchImmediate8(ACCESS_READ);
      const uint8_t before = r.P.L;
      r.P.L |= v;
      KeepI(before);
      x.Carry |= v & 1;
      x.Overflow |= (v >> 6) & 1;
      x.Negative |= v;
      // Setting Z means storing 0 in Zero, the opposite sense of the other flags.
      if (v & 2) x.Zero = 0;
      B::Charge(6);
      ModeStep();
    } else if constexpr (OP == 0x42) {  // WDM
      // The value read is dropped, and PCw passes one operand byte, which agrees with the length
      // of 2 in OpcodeLength.
      B::ReadWord(r.PBPC, WRAP_NONE);
      r.PCw++;
    }
    // Transfers.
    else if constexpr (OP == 0x1B) { B::Charge(6); r.S.W = r.A.W; if (r.P.H & 1) r.S.H = 1; }
    else if constexpr (OP == 0x9A) { B::Charge(6); r.S.W = r.X.W; if (r.P.H & 1) r.S.H = 1; }
    else if constexpr (OP == 0x3B) { B::Charge(6); r.A.W = r.S.W; ZN16(r.A.W); }
    else if constexpr (OP == 0x5B) { B::Charge(6); r.D.W = r.A.W; ZN16(r.D.W); }
    else if constexpr (OP == 0x7B) { B::Charge(6); r.A.W = r.D.W; ZN16(r.A.W); }
    else if constexpr (OP == 0xAA) { B::Charge(6); IndexLoad(r.X, r.A.W); }
    else if constexpr (OP == 0xA8) { B::Charge(6); IndexLoad(r.Y, r.A.W); }
    else if constexpr (OP == 0xBA) { B::Charge(6); IndexLoad(r.X, r.S.W); }
    else if constexpr (OP == 0xBB) { B::Charge(6); IndexLoad(r.X, r.Y.W); }
    else if constexpr (OP == 0x9B) { B::Charge(6); IndexLoad(r.Y, r.X.W); }
    else if constexpr (OP == 0x8A) { B::Charge(6); AccLoad(r.X.W); }
    else if constexpr (OP == 0x98) { B::Charge(6); AccLoad(r.Y.W); }
    else if constexpr (OP == 0xE8) { B::Charge(6); IndexLoad(r.X, uint16_t(r.X.W + 1)); }
    else if constexpr (OP == 0xCA) { B::Charge(6); IndexLoad(r.X, uint16_t(r.X.W - 1)); }
    else if constexpr (OP == 0xC8) { B::Charge(6); IndexLoad(r.Y, uint16_t(r.Y.W + 1)); }
    else if constexpr (OP == 0x88) { B::Charge(6); IndexLoad(r.Y, uint16_t(r.Y.W - 1)); }
    // Branches and jumps.
    else if constexpr ((OP & 0x1F) == 0x10 || OP == 0x80) Branch<OP>();
    else if constexpr (OP == 0x82) {  // BRL
      uint16_t off = QvlFetchImmediate16(ACCESS_JUMP);
      // The 16-bit offset is added modulo 64 KB, so BRL reaches the whole bank but does not leave
      // it.
      B::SetProgramBase(x.ShiftedPB | uint16_t(r.PCw + off));
      B::Charge(6);
      if constexpr (HasIdleLoop<B>::value && !BUS) {
        // 0xFFFD is -3, the length of BRL, so the target is the instruction itself. The charges
        // passed on are the two operand bytes and the internal cycle.
        if (off == 0xFFFD) B::IdleLoop(St().MemSpeedx2, 6, 0);
      }
    } else if constexpr (OP == 0x4C) {  // JMP a
      uint16_t a = QvlFetchImmediate16(ACCESS_JUMP);
      // Worked out before the jump replaces PCw, which at this point is three bytes past the
      // opcode.
      const bool self = a == uint16_t(r.PCw - 3);
      B::SetProgramBase(x.ShiftedPB | a);
      if constexpr (HasIdleLoop<B>::value && !BUS) {
        if (self) B::IdleLoop(St().MemSpeedx2, 0, 0);
      }
    } else if constexpr (OP == 0x5C) {  // JML al
      // Taken after the opcode fetch but before the operand, so the instruction itself starts at
      // from - 1 within the same bank.
      const uint32_t from = r.PBPC & 0xFFFFFF;
      const uint32_t to = QvlFetchImmediate24(ACCESS_JUMP);
      B::SetProgramBase(to);
      if constexpr (B::kJmlExtraCharge != 0) B::Charge(B::kJmlExtraCharge);
      if constexpr (HasIdleLoop<B>::value && !BUS) {
        // A self jump costs three operand bytes per turn, which is the sum of the single and the
        // double access speed.
        if (to == ((from & 0xFF0000) | uint16_t(from - 1))) B::IdleLoop(St().MemSpeed + St().MemSpeedx2, 0, 0);
      }
    } else if constexpr (OP == 0x6C) {  // JMP (a)
      uint16_t a = QvlFetchImmediate16(ACCESS_READ);
      // The pointer is read from bank 0, while the target stays in the current program bank.
      uint16_t p = B::ReadWord(a, WRAP_NONE);
      OB() = uint8_t(p >> 8);
      B::SetProgramBase(x.ShiftedPB | p);
    } else if constexpr (OP == 0x7C) {  // JMP (a,x)
      uint16_t a = B::ReadWord(r.PBPC, WRAP_BANK);
      OB() = uint8_t(a >> 8);
      r.PCw += 2;
      B::Charge(6);
      // This form finds its pointer in the program bank, and the index sum wraps at 64 KB, so a
      // table near the bank's end continues at its start.
      uint16_t p = B::ReadWord(x.ShiftedPB | uint16_t(a + r.X.W), WRAP_BANK);
      OB() = uint8_t(p >> 8);
      B::SetProgramBase(x.ShiftedPB | p);
    } else if constexpr (OP == 0xDC) {  // JML [a]
      uint16_t a = QvlFetchImmediate16(ACCESS_READ);
      uint16_t p = B::ReadWord(a, WRAP_NONE);
      OB() = uint8_t(p >> 8);
      // The target's bank is the third pointer byte, and the latch is updated after each read, so
      // it ends holding the bank.
      uint8_t b = B::ReadByte(uint32_t(a) + 2);
      OB() = b;
      B::SetProgramBase(p | (uint32_t(b) << 16));
      if constexpr (B::kJmlExtraCharge != 0) B::Charge(B::kJmlExtraCharge);
    } else if constexpr (OP == 0x20) {  // JSR a
      uint16_t a = QvlFetchImmediate16(ACCESS_CALL);
      B::Charge(6);
      // The stacked address is that of the instruction's last byte: JSR at 0x8000 leaves PCw at
      // 0x8003 and pushes 0x8002. RTS adds the 1 back.
      PushWord(uint16_t(r.PCw - 1));
      B::SetProgramBase(x.ShiftedPB | a);
    } else if constexpr (OP == 0xFC) {  // JSR (a,x)
      uint16_t a = B::ReadWord(r.PBPC, WRAP_BANK);
      OB() = uint8_t(a >> 8);
      B::Charge(6);
      r.PCw += 2;
      uint16_t p = B::ReadWord(x.ShiftedPB | uint16_t(a + r.X.W), WRAP_BANK);
      OB() = uint8_t(p >> 8);
      // The return address is pushed after the target has been read, so a pointer lying under the
      // stack is seen with its old value.
      PushWordLong(uint16_t(r.PCw - 1));
      B::SetProgramBase(x.ShiftedPB | p);
    } else if constexpr (OP == 0x22) {  // JSL al
      uint32_t t = QvlFetchImmediate24(ACCESS_CALL);
      if constexpr (BUS) OB() = r.PB;
      B::Charge(6);
      // PB goes first so that RTL finds it above the return address. S moves by 16 bits here even
      // in emulation mode, and PushWordLong then restores page 1.
      B::WriteByte(r.PB, r.S.W);
      r.S.W--;
      PushWordLong(uint16_t(r.PCw - 1));
      B::SetProgramBase(t);
    } else if constexpr (OP == 0x60) {  // RTS
      B::Charge(12);
      if constexpr (E) {
        r.S.L++;
        // Emulation mode reads both bytes inside page 1, matching PushWord.
        r.PCw = B::ReadWord(r.S.W, WRAP_PAGE);
        B::Charge(6);
        r.S.L++;
      } else {
        r.PCw = B::ReadWord(uint16_t(r.S.W + 1), WRAP_BANK);
        B::Charge(6);
        r.S.W += 2;
      }
      // Completes the return address, which was stacked one short. The code-page pointer is then
      // renewed because the caller may be in another block.
      r.PCw++;
      B::SetProgramBase(r.PBPC);
    } else if constexpr (OP == 0x6B) {  // RTL
      B::Charge(12);
      r.PCw = B::ReadWord(uint16_t(r.S.W + 1), WRAP_BANK);
      // Three bytes are removed, PCw and then PB, which matches what JSL pushed.
      r.S.W += 3;
      r.PB = B::ReadByte(r.S.W);
      r.PCw++;
      if constexpr (E) r.S.H = 1;
      B::SetProgramBase(r.PBPC);
    } else if constexpr (OP == 0x40) ReturnFromInterrupt();
    else if constexpr (OP == 0x00) SoftwareInterrupt(0xFFE6, 0xFFFE);
    else if constexpr (OP == 0x02) SoftwareInterrupt(0xFFE4, 0xFFF4);
    // Pushes.
    else if constexpr (OP == 0x08) {  // PHP
      // N, V, Z and C must be gathered into P.L first, or the byte pushed would hold stale values.
      PackStatus();
      B::Charge(6);
      PushByte(r.P.L);
      OB() = r.P.L;
    } else if constexpr (OP == 0x0B) {  // PHD
      B::Charge(6);
      PushWordLong(r.D.W);
      // Word pushes write the high byte first, so the low byte is the last on the bus; PEA, PEI
      // and PER follow the same rule.
      OB() = r.D.L;
    } else if constexpr (OP == 0x4B) { B::Charge(6); PushByte(r.PB); OB() = r.PB; }
    else if constexpr (OP == 0x8B) { B::Charge(6); PushByte(r.DB); OB() = r.DB; }
    else if constexpr (OP == 0x48) { B::Charge(6); PushWidth<M8>(r.A); }
    else if constexpr (OP == 0xDA) { B::Charge(6); PushWidth<X8>(r.X); }
    else if constexpr (OP == 0x5A) { B::Charge(6); PushWidth<X8>(r.Y); }
    else if constexpr (OP == 0xF4) {  // PEA
      // The operand itself is the word pushed; no memory is read through it.
      uint16_t w = QvlFetchImmediate16(ACCESS_READ);
      PushWordLong(w);
      OB() = uint8_t(w);
    } else if constexpr (OP == 0xD4) {  // PEI
      // A 65C816 instruction: no page wrap of the pointer, even in emulation mode.
      uint32_t a = QvlAddrDirect(ACCESS_READ);
      uint16_t w = B::ReadWord(a, (E || BUS) ? WRAP_BANK : WRAP_NONE);
      PushWordLong(w);
      OB() = uint8_t(w);
    } else if constexpr (OP == 0x62) {  // PER
      uint16_t off = QvlFetchImmediate16(ACCESS_READ);
      // The offset counts from the next instruction, as in BRL, but the address is pushed and not
      // jumped to.
      uint16_t w = uint16_t(r.PCw + off);
      PushWordLong(w);
      OB() = uint8_t(w);
    }
    // Pulls.
    else if constexpr (OP == 0x68) { B::Charge(12); PullWidth<M8>(r.A); }
    else if constexpr (OP == 0xFA) { B::Charge(12); PullWidth<X8>(r.X); }
    else if constexpr (OP == 0x7A) { B::Charge(12); PullWidth<X8>(r.Y); }
    else if constexpr (OP == 0xAB) {  // PLB
      B::Charge(12);
      // A 65C816 instruction: S moves by 16 bits, then emulation mode puts
      // it back in page 1.
      r.S.W++;
      uint8_t v = B::ReadByte(r.S.W);
      if constexpr (E) r.S.H = 1;
      r.DB = v;
      // DB and ShiftedDB must change together, since the address routines read only the shifted
      // copy.
      x.ShiftedDB = uint32_t(v) << 16;
      ZN8(v);
      OB() = v;
    } else if constexpr (OP == 0x2B) {  // PLD
      B::Charge(12);
      uint16_t w = PullWordNative();
      if constexpr (E) r.S.H = 1;
      r.D.W = w;
      // N and Z follow the full 16 bits, as D has no 8-bit form.
      ZN16(w);
      OB() = uint8_t(w >> 8);
    } else if constexpr (OP == 0x28) {  // PLP
      B::Charge(12);
      uint8_t v = PullByte();
      const uint8_t before = r.P.L;
      r.P.L = v;
      OB() = v;
      // M and X are forced before the comparison and the mode step, so a pulled byte cannot widen
      // registers in emulation mode.
      if (r.P.H & 1) r.P.L |= 0x30;
      KeepI(before);
      UnpackStatus();
      ModeStep();
    }
    // Block moves.
    else if constexpr (OP == 0x54 || OP == 0x44) {
      // The destination bank comes first in the instruction, and DB keeps it when the move is
      // over.
      uint8_t dst = QvlFetchImmediate8(BUS ? ACCESS_READ : ACCESS_WRITE);
      r.DB = dst;
      x.ShiftedDB = uint32_t(dst) << 16;
      uint8_t src = QvlFetchImmediate8(ACCESS_READ);
      // One byte is moved per turn, so interrupts and line events can fall between the bytes of a
      // long move.
      uint8_t v = B::ReadByte((uint32_t(src) << 16) + r.X.W);
      OB() = v;
      B::WriteByte(v, x.ShiftedDB + r.Y.W);
      // 0x54 walks upward and 0x44 downward, which decides whether overlapping blocks copy
      // correctly.
      constexpr int step = OP == 0x54 ? 1 : -1;
      if constexpr (X8) {
        // With 8-bit indexes the addresses wrap within the first page of each bank.
        r.X.L = uint8_t(r.X.L + step);
        r.Y.L = uint8_t(r.Y.L + step);
      } else {
        r.X.W = uint16_t(r.X.W + step);
        r.Y.W = uint16_t(r.Y.W + step);
      }
      r.A.W--;
      // A counts as 16 bits whatever M says and holds the length less one: A = 0 moves one byte, A
      // = 2 moves three. Until it wraps to 0xFFFF, PCw returns over all three instruction bytes
      // and the opcode runs again.
      if (r.A.W != 0xFFFF) StepBack(3);
      B::Charge(12);
    } else {
      // The condition depends on OP, so it is checked only if this branch is compiled for some
      // opcode. An opcode missing above therefore stops the build.
      static_assert(OP < 0, "opcode without handler");
    }
  }

  static QVL_INLINE void IndexLoad(QvlPair &reg, uint16_t v) {
    // The increments pass a 16-bit sum and the width is applied here: X = 0xFF plus 1 arrives as
    // 0x0100 and is stored as 0x00 with Z set. The transfers into X and Y go the same way.
    if constexpr (X8) {
      reg.L = uint8_t(v);
      ZN8(reg.L);
    } else {
      reg.W = v;
      ZN16(v);
    }
  }
  static QVL_INLINE void AccLoad(uint16_t v) {
    // TXA and TYA follow the accumulator's width, not the index width; with 8 bits A.H survives.
    if constexpr (M8) {
      R().A.L = uint8_t(v);
      ZN8(R().A.L);
    } else {
      R().A.W = v;
      ZN16(v);
    }
  }
  template <bool NARROW>
  static QVL_INLINE void PushWidth(const QvlPair &reg) {
    if constexpr (NARROW) PushByte(reg.L);
    else PushWord(reg.W);
    // Right for both widths, because a word push ends with its low byte.
    OB() = reg.L;
  }
  template <bool NARROW>
  static QVL_INLINE void PullWidth(QvlPair &reg) {
    // A narrow pull leaves the register's high half alone, so PLA keeps A.H. The latch ends with
    // the last byte read, which for a word is the high one.
    if constexpr (NARROW) {
      uint8_t v = PullByte();
      reg.L = v;
      ZN8(v);
      OB() = v;
    } else {
      uint16_t w = PullWordNative();
      reg.W = w;
      ZN16(w);
      OB() = uint8_t(w >> 8);
    }
  }
};

// ---- dispatch tables ----------------------------------------------------------

// The mode-testing handler: tests what the opcode depends on, then runs the
// fixed-width body with bus operand fetches.
template <class B, int OP, bool M8>
void RunTestingX() {
  // If X does not matter, the X8 = true instance is used for both settings, which halves the
  // number of bodies to compile.
  if constexpr (OpcodeDeps(OP) & kDepX) {
    if (B::Reg().P.L & 0x10) Core<B, M8, true, false, true>::template Exec<OP>();
    else Core<B, M8, false, false, true>::template Exec<OP>();
  } else {
    Core<B, M8, true, false, true>::template Exec<OP>();
  }
}
template <class B, int OP>
void RunTesting() {
  constexpr uint32_t d = OpcodeDeps(OP);
  if constexpr (d & kDepE) {
    // Emulation mode is checked before the widths, since its instance fixes M8 and X8 as well. An
    // opcode without the E dependency skips this and goes by M and X.
    if (B::Reg().P.H & 1) {
      Core<B, true, true, true, true>::template Exec<OP>();
      return;
    }
  }
  if constexpr (d & kDepM) {
    if (B::Reg().P.L & 0x20) RunTestingX<B, OP, true>();
    else RunTestingX<B, OP, false>();
  } else {
    // The accumulator width is irrelevant here, so one M8 value stands for both.
    RunTestingX<B, OP, true>();
  }
}

// Table T (0 M1X1, 1 M1X0, 2 M0X1, 3 M0X0, 4 emulation, 5 mode-testing).
// Handlers are shared wherever the opcode does not depend on what differs.
template <class B, int T, int OP>
constexpr QvlOpcodeHandler Entry() {
  constexpr uint32_t d = OpcodeDeps(OP);
  if constexpr (T == 5) {
    // An opcode with a mode dependency gets the run-time test; any other is entered directly, with
    // bus fetches only if it has an operand. With no dependency at all the result is the same
    // function the other tables use.
    if constexpr ((d & (kDepM | kDepX | kDepE)) != 0) return &RunTesting<B, OP>;
    else return &Core<B, true, true, false, (d & kDepOperand) != 0>::template Exec<OP>;
  } else {
    // A width the opcode ignores is fixed at true, which makes several tables point to one
    // instance. INX in tables 0, 2 and 4, for example, is a single function.
    constexpr bool m8 = !(d & kDepM) || T == 0 || T == 1 || T == 4;
    constexpr bool x8 = !(d & kDepX) || T == 0 || T == 2 || T == 4;
    // E is set only in table 4 and only for opcodes that ask for it, so the rest share their 8-bit
    // native body.
    constexpr bool e = (d & kDepE) && T == 4;
    return &Core<B, m8, x8, e, false>::template Exec<OP>;
  }
}

}  // namespace qvlcpu

// The main processor's binding: its records, the console bus, and charges
// that run the line events that fall due.
struct QvlMainBinding {
  // Core reaches the processor through these members alone, so another processor can reuse the
  // handlers by supplying a struct of the same shape.
  static SCpuRegisters &Reg() { return CpuRegisters; }
  static SCpuExecState &Exec() { return CpuExecState; }
  static SCpuState &State() { return CpuState; }
  static uint8_t &Bus() { return OpenBus; }
  static uint8_t ReadByte(uint32_t a) { return QvlReadByte(a); }
  static uint16_t ReadWord(uint32_t a, int wrap) { return QvlReadWord(a, wrap); }
  static void WriteByte(uint8_t v, uint32_t a) { QvlWriteByte(v, a); }
  static void WriteWord(uint16_t v, uint32_t a, int wrap) { QvlWriteWord(v, a, wrap); }
  static void WriteWordHighFirst(uint16_t v, uint32_t a, int wrap) { QvlWriteWordHighFirst(v, a, wrap); }
  static void SetProgramBase(uint32_t a) { QvlSetProgramBase(a); }
  // An internal cycle lasts 6 clocks, so n / 6 is the cycle count: Charge(12) adds two. A charge
  // that is not a multiple of 6 would be undercounted.
  static QVL_INLINE void Charge(int32_t n) { QvlAddCpuCycles(n, uint32_t(n / 6)); }
  static QVL_INLINE void ChargeCode(int bytes) {
    // Accepts 1 to 3 bytes; any other number would be charged as three.
    CpuState.CycleCount += uint32_t(bytes);
    QvlAddCycles(bytes == 1 ? CpuState.MemSpeed
                 : bytes == 2 ? CpuState.MemSpeedx2
                              : CpuState.MemSpeed + CpuState.MemSpeedx2);
  }
  // SEI, CLI, and REP, SEP or PLP changing I, take effect at the next
  // instruction boundary (values 1 and 2).
  static void ChangeI(bool set) { TimingState.IRQFlagChanging |= set ? 1 : 2; }
  static void UseEmulationTable() {
    // Both pointers change together, so the lengths belong to the handlers in use; emulation mode
    // shares the M1X1 lengths.
    CpuExecState.OpcodeTable = OpcodeTableSet[4];
    CpuExecState.LengthTable = OpcodeLengthTable[0];
  }
  // Valid in native mode only, because the choice looks at M and X and not at the emulation bit.
  static void SelectTable() { QvlSelectOpcodeTable(); }
  // The four members below enable the idle shortcuts. A binding without the first three still
  // compiles and simply runs the turns one by one.
  static void IdleWait() { QvlSkipIdleWaiTurns(); }
  static void Stopped() { QvlRunStoppedTurns(); }
  static void IdleLoop(int32_t a, int32_t b, int32_t c) { QvlSkipIdleLoopTurns(a, b, c); }
  static void PollLoop(uint16_t branch) { QvlSkipPollLoopTurns(branch); }
  // Both constants are used at compile time; a zero extra charge removes that step from the two
  // JML handlers.
  static constexpr int32_t kWaiCharge = 6;
  static constexpr int32_t kJmlExtraCharge = 0;
};

// Expands to 16 consecutive entries. T and h must be compile-time constants, as they become
// template arguments.
#define QVL_OP16(B, T, h)                                                                  \
  qvlcpu::Entry<B, T, h + 0>(), qvlcpu::Entry<B, T, h + 1>(), qvlcpu::Entry<B, T, h + 2>(),    \
      qvlcpu::Entry<B, T, h + 3>(), qvlcpu::Entry<B, T, h + 4>(), qvlcpu::Entry<B, T, h + 5>(), \
      qvlcpu::Entry<B, T, h + 6>(), qvlcpu::Entry<B, T, h + 7>(), qvlcpu::Entry<B, T, h + 8>(), \
      qvlcpu::Entry<B, T, h + 9>(), qvlcpu::Entry<B, T, h + 10>(), qvlcpu::Entry<B, T, h + 11>(), \
      qvlcpu::Entry<B, T, h + 12>(), qvlcpu::Entry<B, T, h + 13>(), qvlcpu::Entry<B, T, h + 14>(), \
      qvlcpu::Entry<B, T, h + 15>()
// Position in the list is the opcode, so the rows must stay in ascending order for the table to be
// indexed by the fetched byte.
#define QVL_OP256(B, T)                                                                       \
  {                                                                                           \
    QVL_OP16(B, T, 0x00), QVL_OP16(B, T, 0x10), QVL_OP16(B, T, 0x20), QVL_OP16(B, T, 0x30),   \
        QVL_OP16(B, T, 0x40), QVL_OP16(B, T, 0x50), QVL_OP16(B, T, 0x60), QVL_OP16(B, T, 0x70), \
        QVL_OP16(B, T, 0x80), QVL_OP16(B, T, 0x90), QVL_OP16(B, T, 0xA0), QVL_OP16(B, T, 0xB0), \
        QVL_OP16(B, T, 0xC0), QVL_OP16(B, T, 0xD0), QVL_OP16(B, T, 0xE0), QVL_OP16(B, T, 0xF0)  \
  }
// OpcodeLength is constexpr, so the lengths can be worked out while compiling, from the same group
// test that Exec uses.
#define QVL_LEN16(m8, x8, h)                                                                 \
  qvlcpu::OpcodeLength(h + 0, m8, x8), qvlcpu::OpcodeLength(h + 1, m8, x8),                     \
      qvlcpu::OpcodeLength(h + 2, m8, x8), qvlcpu::OpcodeLength(h + 3, m8, x8),                 \
      qvlcpu::OpcodeLength(h + 4, m8, x8), qvlcpu::OpcodeLength(h + 5, m8, x8),                 \
      qvlcpu::OpcodeLength(h + 6, m8, x8), qvlcpu::OpcodeLength(h + 7, m8, x8),                 \
      qvlcpu::OpcodeLength(h + 8, m8, x8), qvlcpu::OpcodeLength(h + 9, m8, x8),                 \
      qvlcpu::OpcodeLength(h + 10, m8, x8), qvlcpu::OpcodeLength(h + 11, m8, x8),               \
      qvlcpu::OpcodeLength(h + 12, m8, x8), qvlcpu::OpcodeLength(h + 13, m8, x8),               \
      qvlcpu::OpcodeLength(h + 14, m8, x8), qvlcpu::OpcodeLength(h + 15, m8, x8)
// One 256-entry row of OpcodeLengthTable. The rows have to follow the order M1X1, M1X0, M0X1,
// M0X0, because QvlSelectOpcodeTable uses one index for handlers and lengths.
#define QVL_LEN256(m8, x8)                                                                    \
  {                                                                                           \
    QVL_LEN16(m8, x8, 0x00), QVL_LEN16(m8, x8, 0x10), QVL_LEN16(m8, x8, 0x20),                \
        QVL_LEN16(m8, x8, 0x30), QVL_LEN16(m8, x8, 0x40), QVL_LEN16(m8, x8, 0x50),            \
        QVL_LEN16(m8, x8, 0x60), QVL_LEN16(m8, x8, 0x70), QVL_LEN16(m8, x8, 0x80),            \
        QVL_LEN16(m8, x8, 0x90), QVL_LEN16(m8, x8, 0xA0), QVL_LEN16(m8, x8, 0xB0),            \
        QVL_LEN16(m8, x8, 0xC0), QVL_LEN16(m8, x8, 0xD0), QVL_LEN16(m8, x8, 0xE0),            \
        QVL_LEN16(m8, x8, 0xF0)                                                               \
  }

// Initialiser of a six-table set for binding B; the arguments name the table
// kind (0-3 native by M and X, 4 emulation, 5 mode-testing) at each position.
// The main processor's order is 0-5; the SA-1's set holds the mode-testing
// table at position 4 and the emulation table at 5 (order 0, 1, 2, 3, 5, 4).
#define QVL_OPCODE_TABLE_SET_ORDERED(B, k0, k1, k2, k3, k4, k5) \
  { QVL_OP256(B, k0), QVL_OP256(B, k1), QVL_OP256(B, k2), QVL_OP256(B, k3), QVL_OP256(B, k4), QVL_OP256(B, k5) }
// QvlResetCPU and UseEmulationTable address the emulation table as number 4, so the main processor
// needs exactly this order.
#define QVL_OPCODE_TABLE_SET(B) QVL_OPCODE_TABLE_SET_ORDERED(B, 0, 1, 2, 3, 4, 5)
