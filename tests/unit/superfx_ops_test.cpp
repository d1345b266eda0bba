// Super FX instructions, prefixes, program flow and the run, by hand-assembled
// programs started through the register window.
#include <functional>
#include <string>
#include "superfx_fixture.h"

using namespace gsufix;

namespace {

enum : uint32_t { Z = SFR_Z, CY = SFR_CY, S = SFR_S, OV = SFR_OV, FLAGS = Z | CY | S | OV };

struct AluCase {
  const char *name;
  std::function<void(Asm &)> code;
  int reg;
  uint32_t value;
  uint32_t flags;
};

}  // namespace

using GsuOps = GsuTest;

TEST_F(GsuOps, ArithmeticLogicAndShiftsSetResultAndFlags) {
  const AluCase cases[] = {
      {"ADD wraps", [](Asm &a) { a.iwt(1, 0xFFFF).iwt(2, 1).from(1).to(3).add(2); }, 3, 0, Z | CY},
      {"ADD OV", [](Asm &a) { a.iwt(0, 0x7FFF).iwt(1, 1).add(1); }, 0, 0x8000, S | OV},
      {"ADC adds carry", [](Asm &a) { a.iwt(0, 0xFFFF).addi(1).iwt(1, 5).adc(1); }, 0, 6, 0},
      {"ADD #15", [](Asm &a) { a.iwt(0, 1).addi(15); }, 0, 16, 0},
      {"ADC #n", [](Asm &a) { a.iwt(0, 0xFFFF).addi(1).adci(2); }, 0, 3, 0},
      {"SUB 0-1", [](Asm &a) { a.iwt(0, 0).iwt(1, 1).sub(1); }, 0, 0xFFFF, S},
      {"SUB OV", [](Asm &a) { a.iwt(0, 0x8000).iwt(1, 1).sub(1); }, 0, 0x7FFF, CY | OV},
      {"SBC borrow", [](Asm &a) { a.iwt(0, 5).iwt(1, 2).sbc(1); }, 0, 2, CY},
      {"SBC carry", [](Asm &a) { a.iwt(0, 5).iwt(1, 2).cmp(1).sbc(1); }, 0, 3, CY},
      {"SUB #n", [](Asm &a) { a.iwt(0, 5).subi(7); }, 0, 0xFFFE, S},
      {"CMP keeps D", [](Asm &a) { a.iwt(0, 5).iwt(1, 5).cmp(1); }, 0, 5, Z | CY},
      {"AND", [](Asm &a) { a.iwt(0, 0xF0F0).iwt(1, 0x3C3C).and_(1); }, 0, 0x3030, 0},
      {"BIC", [](Asm &a) { a.iwt(0, 0xF0F0).iwt(1, 0x3C3C).bic(1); }, 0, 0xC0C0, S},
      {"AND #n", [](Asm &a) { a.iwt(0, 0xFFF6).andi(9); }, 0, 0, Z},
      {"BIC #n", [](Asm &a) { a.iwt(0, 0x00FF).bici(15); }, 0, 0xF0, 0},
      {"OR", [](Asm &a) { a.iwt(0, 0x8000).iwt(1, 1).or_(1); }, 0, 0x8001, S},
      {"XOR", [](Asm &a) { a.iwt(0, 0x1234).iwt(1, 0x1234).xor_(1); }, 0, 0, Z},
      {"OR #n", [](Asm &a) { a.iwt(0, 0x10).ori(5); }, 0, 0x15, 0},
      {"XOR #n", [](Asm &a) { a.iwt(0, 0x0F).xori(15); }, 0, 0, Z},
      {"NOT", [](Asm &a) { a.iwt(0, 0x00FF).not_(); }, 0, 0xFF00, S},
      {"MULT signed", [](Asm &a) { a.iwt(0, 0x12FE).iwt(1, 0x3403).mult(1); }, 0, 0xFFFA, S},
      {"UMULT", [](Asm &a) { a.iwt(0, 0x12FE).iwt(1, 0x3403).umult(1); }, 0, 0x02FA, 0},
      {"MULT #n", [](Asm &a) { a.iwt(0, 0x00FE).multi(15); }, 0, 0xFFE2, S},
      {"UMULT #n", [](Asm &a) { a.iwt(0, 0x00FE).umulti(15); }, 0, 0x0EE2, 0},
      {"SWAP", [](Asm &a) { a.iwt(0, 0x1234).swap(); }, 0, 0x3412, 0},
      {"SEX", [](Asm &a) { a.iwt(0, 0x1280).sex(); }, 0, 0xFF80, S},
      {"LOB", [](Asm &a) { a.iwt(0, 0x1280).lob(); }, 0, 0x0080, S},
      {"HIB", [](Asm &a) { a.iwt(0, 0x8012).hib(); }, 0, 0x0080, S},
      {"LSR", [](Asm &a) { a.iwt(0, 0x8001).lsr(); }, 0, 0x4000, CY},
      {"ASR", [](Asm &a) { a.iwt(0, 0xFFFF).asr(); }, 0, 0xFFFF, CY | S},
      {"DIV2 of -1", [](Asm &a) { a.iwt(0, 0xFFFF).div2(); }, 0, 0, CY | Z},
      {"DIV2", [](Asm &a) { a.iwt(0, 0x8004).div2(); }, 0, 0xC002, S},
      {"ROL", [](Asm &a) { a.iwt(0, 0xFFFF).addi(1).iwt(0, 0x8000).rol(); }, 0, 0x0001, CY},
      {"ROR", [](Asm &a) { a.iwt(0, 0xFFFF).addi(1).iwt(0, 0x0002).ror(); }, 0, 0x8001, S},
      {"FMULT", [](Asm &a) { a.iwt(0, 0x4000).iwt(6, 0x4000).fmult(); }, 0, 0x1000, 0},
      {"FMULT negative", [](Asm &a) { a.iwt(0, 0x8000).iwt(6, 1).fmult(); }, 0, 0xFFFF, CY | S},
      {"LMULT low half", [](Asm &a) { a.iwt(0, 0x00FF).iwt(6, 0x00FF).lmult(); }, 4, 0xFE01, CY | Z},
      {"LMULT D=R4", [](Asm &a) { a.iwt(0, 0x00FF).iwt(6, 0x00FF).to(4).lmult(); }, 4, 0, Z},
      {"LMULT high", [](Asm &a) { a.iwt(0, 0x8000).iwt(6, 0x7FFF).lmult(); }, 0, 0xC000, CY | S},
      {"MERGE", [](Asm &a) { a.iwt(7, 0x1234).iwt(8, 0x5678).merge(); }, 0, 0x1256, Z | CY | OV},
      {"MERGE Z only", [](Asm &a) { a.iwt(7, 0x0000).iwt(8, 0x1000).merge(); }, 0, 0x0010, Z},
      {"INC", [](Asm &a) { a.iwt(3, 0xFFFF).inc(3); }, 3, 0, Z},
      {"DEC", [](Asm &a) { a.iwt(3, 0).dec(3); }, 3, 0xFFFF, S},
      {"WITH R3; ADD R4", [](Asm &a) { a.iwt(3, 10).iwt(4, 7).with(3).add(4); }, 3, 17, 0},
      {"WITH R3; TO R5 moves", [](Asm &a) { a.iwt(3, 0x8123).with(3).to(5); }, 5, 0x8123, 0},
      {"MOVES sets OV from bit 7", [](Asm &a) { a.iwt(1, 0x0080).with(2).from(1); }, 2, 0x0080, OV},
      {"MOVES zero", [](Asm &a) { a.iwt(1, 0).iwt(2, 5).with(2).from(1); }, 2, 0, Z},
      {"ALT2 then ALT1 is ALT3 (CMP)", [](Asm &a) { a.iwt(0, 5).iwt(1, 2).op({0x3E, 0x3D, 0x61}); }, 0, 5, CY},
      {"ALT prefix cleared after use",
       [](Asm &a) { a.iwt(0, 5).iwt(1, 2).op({0x3D, 0x61}).op({0x61}); }, 0, 0, Z | CY},
      {"IBT sign-extends", [](Asm &a) { a.ibt(9, 0x80); }, 9, 0xFF80, 0},
      {"TO chooses D of IBT-free op", [](Asm &a) { a.iwt(0, 2).to(7).addi(3); }, 7, 5, 0},
      {"FROM chooses S", [](Asm &a) { a.iwt(4, 0x0100).from(4).to(5).hib(); }, 5, 1, 0},
  };
  for (const AluCase &c : cases) {
    SuperFXReset();
    Asm a;
    c.code(a);
    a.stop().nop();
    RunProgram(a);
    EXPECT_EQ(Reg(c.reg), c.value) << c.name;
    EXPECT_EQ(Sfr() & FLAGS, c.flags) << c.name;
    EXPECT_EQ(Sfr() & (SFR_ALT1 | SFR_ALT2 | SFR_B), 0u) << c.name;
  }
}

TEST_F(GsuOps, BranchesTakeTheirConditionAndRunTheDelaySlot) {
  // Each condition after a flag-setting instruction; the delay slot always
  // runs (R1), the skipped instruction (R2) only when not taken.
  struct Case {
    const char *name;
    std::function<void(Asm &)> flags;
    int opcode;
    bool taken;
  } cases[] = {
      {"BRA", [](Asm &) {}, 0x05, true},
      {"BGE S=OV", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x06, true},
      {"BGE S!=OV", [](Asm &a) { a.iwt(0, 0).subi(1); }, 0x06, false},
      {"BLT", [](Asm &a) { a.iwt(0, 0).subi(1); }, 0x07, true},
      {"BLT OV and S", [](Asm &a) { a.iwt(0, 0x7FFF).addi(1); }, 0x07, false},
      {"BNE", [](Asm &a) { a.iwt(0, 2).subi(1); }, 0x08, true},
      {"BNE on zero", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x08, false},
      {"BEQ", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x09, true},
      {"BPL", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x0A, true},
      {"BMI", [](Asm &a) { a.iwt(0, 0).subi(1); }, 0x0B, true},
      {"BMI plus", [](Asm &a) { a.iwt(0, 2).subi(1); }, 0x0B, false},
      {"BCC", [](Asm &a) { a.iwt(0, 0).subi(1); }, 0x0C, true},
      {"BCS", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x0D, true},
      {"BVC", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x0E, true},
      {"BVS", [](Asm &a) { a.iwt(0, 0x8000).subi(1); }, 0x0F, true},
      {"BVS clear", [](Asm &a) { a.iwt(0, 1).subi(1); }, 0x0F, false},
  };
  for (const Case &c : cases) {
    SuperFXReset();
    Asm a;
    c.flags(a);
    a.branch(c.opcode, 2).inc(1).inc(2).inc(3).stop().nop();
    RunProgram(a);
    EXPECT_EQ(Reg(1), 1u) << c.name;
    EXPECT_EQ(Reg(2), c.taken ? 0u : 1u) << c.name;
    EXPECT_EQ(Reg(3), 1u) << c.name;
  }
}

TEST_F(GsuOps, BranchKeepsPrefixAndDelaySlotOperandsComeFromTheTarget) {
  // TO R5 before a branch still applies to the instruction after it.
  Asm a;
  a.iwt(0, 7).to(5).branch(0x05, 0).addi(1).stop().nop();
  RunProgram(a);
  EXPECT_EQ(Reg(5), 8u);
  EXPECT_EQ(Reg(0), 7u);

  // BRA +4 with IBT R3 in the delay slot: the immediate is the target byte.
  SuperFXReset();
  Asm b;
  b.branch(0x05, 4).op({0xA3}).op({0xEE, 0xEE, 0xEE}).op({0x42}).stop().nop();
  RunProgram(b);
  EXPECT_EQ(Reg(3), 0x42u);
}

TEST_F(GsuOps, JumpsLoopLinkAndCache) {
  // IBT R15, $80 jumps to $FF80 after the byte that follows.
  Asm a;
  a.ibt(15, 0x80).inc(1).inc(2);
  LoadRom(Asm().inc(3).stop().nop(), 0x7F80);
  RunProgram(a);
  EXPECT_EQ(Reg(1), 1u);
  EXPECT_EQ(Reg(2), 0u);
  EXPECT_EQ(Reg(3), 1u);

  // LOOP: body and the byte after LOOP run five times each.
  SuperFXReset();
  Asm l;
  l.iwt(12, 5).iwt(13, 6).inc(1).loop().inc(2).stop().nop();
  RunProgram(l);
  EXPECT_EQ(Reg(1), 5u);
  EXPECT_EQ(Reg(2), 5u);
  EXPECT_EQ(Reg(12), 0u);

  // LINK #4 and JMP R8 with its delay slot.
  SuperFXReset();
  Asm j;
  j.link(4).iwt(8, 16).jmp(8).inc(1).inc(2);
  while (j.here() < 16) j.nop();
  j.inc(3).stop().nop();
  RunProgram(j);
  EXPECT_EQ(Reg(11), 5u);
  EXPECT_EQ(Reg(1), 1u);
  EXPECT_EQ(Reg(2), 0u);
  EXPECT_EQ(Reg(3), 1u);

  // LJMP R8 to bank 1 at R9; the delay slot comes from the old bank.
  SuperFXReset();
  Asm lj;
  lj.iwt(8, 1).iwt(9, 0x0234).from(9).ljmp(8).inc(1).inc(2);
  LoadRom(Asm().inc(3).stop().nop(), 0x8000 + 0x0234);
  RunProgram(lj);
  EXPECT_EQ(Reg(1), 1u);
  EXPECT_EQ(Reg(2), 0u);
  EXPECT_EQ(Reg(3), 1u);
  EXPECT_EQ(Window()[0x34], 1);
  EXPECT_EQ(Window()[0x3E] | Window()[0x3F] << 8, 0x0230);
  EXPECT_EQ(SuperFXState.bCacheActive, 1);

  // CACHE takes the address after its opcode, rounded down to 16.
  SuperFXReset();
  Asm c;
  while (c.here() < 0x25) c.nop();
  c.cache().stop().nop();
  RunProgram(c);
  EXPECT_EQ(Window()[0x3E] | Window()[0x3F] << 8, 0x0020);
  EXPECT_EQ(SuperFXState.bCacheActive, 1);
}

TEST_F(GsuOps, ProgramCounterWrapsFromFFFFToZero) {
  // $FFFC (ROM offset $7FFC): IBT R5, then MOVE R6, R15 at $FFFE-$FFFF sees
  // R15 already wrapped to 0; the program goes on at $0000 and stops there.
  Asm top;
  top.ibt(5, 7).with(15).to(6);
  LoadRom(top, 0x7FFC);
  Asm low;
  low.inc(3).with(15).to(7).stop().nop();
  LoadRom(low, 0);
  Start(0xFFFC);
  ASSERT_FALSE(Window()[0x30] & SFR_GO);
  EXPECT_EQ(Reg(5), 7u);
  EXPECT_EQ(Reg(6), 0u);
  EXPECT_EQ(Reg(3), 1u);
  EXPECT_EQ(Reg(7), 3u);
  EXPECT_EQ(Reg(15), 5u);
  EXPECT_EQ(SuperFXState.avReg[15], 5u) << "left as 16 bits for the freeze block";
}

TEST_F(GsuOps, RamLoadsAndStores) {
  uint8_t *ram = Memory.SRAM;
  Asm a;
  a.iwt(1, 0x0101).iwt(0, 0xBEEF).stw(1);           // odd address: $101 low, $100 high
  a.iwt(2, 0x0200).iwt(0, 0x1234).from(0).stb(2);   // byte
  a.to(3).ldw(1).to(4).ldb(2);
  a.iwt(0, 0x5566).sbk();                            // at the last address, $200
  a.iwt(5, 0xA1B2).sm(5, 0x0301).lm(6, 0x0301);
  a.iwt(7, 0xC3D4).sms(7, 0x90).lms(8, 0x90);
  a.sm(15, 0x0400);
  uint32_t smAt = a.here() - 4;
  a.iwt(0, 1).ramb().iwt(0, 0x77).stb(2);
  a.stop().nop();
  RunProgram(a);
  EXPECT_EQ(ram[0x101], 0xEF);
  EXPECT_EQ(ram[0x100], 0xBE);
  EXPECT_EQ(Reg(3), 0xBEEFu);
  EXPECT_EQ(Reg(4), 0x34u);
  EXPECT_EQ(ram[0x200], 0x66);
  EXPECT_EQ(ram[0x201], 0x55);
  EXPECT_EQ(ram[0x301], 0xB2);
  EXPECT_EQ(ram[0x300], 0xA1);
  EXPECT_EQ(Reg(6), 0xA1B2u);
  EXPECT_EQ(ram[0x90 * 2], 0xD4);
  EXPECT_EQ(ram[0x90 * 2 + 1], 0xC3);
  EXPECT_EQ(Reg(8), 0xC3D4u);
  EXPECT_EQ(ram[0x400] | ram[0x401] << 8, smAt + 2);  // SM (xx), R15: the byte after the opcode
  EXPECT_EQ(ram[0x10200], 0x77);
  EXPECT_EQ(Window()[0x3C], 1);
}

TEST_F(GsuOps, RomBufferLoadsOnR14WritesOnly) {
  Memory.ROM[0x4000] = 0xAB;
  Memory.ROM[0x4001] = 0xCD;
  Memory.ROM[0x8000] = 0x77;
  Asm a;
  a.iwt(14, 0x4000).to(1).getb();
  a.inc(14).to(2).getb();
  a.iwt(3, 0x0012).from(3).to(3).getbh();
  a.iwt(4, 0x1200).from(4).to(4).getbl();
  a.to(5).getbs();
  a.iwt(0, 1).romb().to(6).getb();      // ROMB alone keeps the buffer
  a.iwt(14, 0x0000).to(7).getb();       // bank 1: the ROM's second 32 KB
  a.stop().nop();
  LoadRom(a);
  Start();
  EXPECT_EQ(Reg(1), 0xABu);
  EXPECT_EQ(Reg(2), 0xCDu);
  EXPECT_EQ(Reg(3), 0xCD12u);
  EXPECT_EQ(Reg(4), 0x12CDu);
  EXPECT_EQ(Reg(5), 0xFFCDu);
  EXPECT_EQ(Reg(6), 0xCDu);
  EXPECT_EQ(Reg(7), 0x77u);
  EXPECT_EQ(Window()[0x36], 1);
}

TEST_F(GsuOps, StartStopAndInterrupt) {
  for (int n = 0; n < 0x300; n++) ASSERT_EQ(Window()[n], 0) << n;
  Asm a;
  a.ibt(1, 5).stop().nop();
  RunProgram(a);
  EXPECT_EQ(Reg(1), 5u);
  EXPECT_EQ(Reg(15), 4u);  // STOP at 2 advances past the NOP it pipelines
  EXPECT_TRUE(Window()[0x31] & 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 1);
  EXPECT_EQ(SuperFXReadRegister(0x3031) & 0x80, 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 0);
  EXPECT_EQ(SuperFXReadRegister(0x3031) & 0x80, 0);

  // CFGR bit 7 masks the interrupt.
  SuperFXReset();
  Write(0x3037, 0x80);
  RunProgram(a);
  EXPECT_FALSE(Window()[0x31] & 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 0);
}

TEST_F(GsuOps, LineBudgetAndAccessRules) {
  // RAM bank $70 full of INC R1: the pipelined NOP, then INC per instruction.
  memset(Memory.SRAM, 0xD1, 0x10000);
  Start(0, 0x70, 0x18, 1);
  EXPECT_EQ(Reg(1), 295u);  // 370 x 80 % = 296 instructions
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  SuperFXInfo.bRanThisLine = 0;
  SuperFXRun();
  EXPECT_EQ(Reg(1), 295u + 296u);

  SuperFXReset();
  Write(0x3039, 1);  // fast clock
  Start(0, 0x70, 0x18, 1);
  EXPECT_EQ(Reg(1), 739u);

  // A second $301F write in the same line only sets GO again.
  SuperFXReset();
  Start(0, 0x70, 0x18, 1);
  Write(0x301F, 0);
  EXPECT_EQ(Reg(1), 295u);

  // RON and RAN both clear: nothing runs and GO stays set.
  SuperFXReset();
  Start(0, 0x70, 0x00, 1);
  EXPECT_EQ(Reg(1), 0u);
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  EXPECT_EQ(CpuState.IRQExternal, 0);

  // A ROM program with only RAN, or a RAM program with only RON, misses the
  // empty cache and waits with GO set, without an interrupt, until its bus
  // is given back.
  SuperFXReset();
  LoadRom(Asm().ibt(2, 9).stop().nop());
  Start(0, 0x00, 0x08, 3);
  EXPECT_EQ(Reg(2), 0u);
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  Write(0x303A, 0x18);
  SuperFXInfo.bRanThisLine = 0;
  SuperFXRun();
  EXPECT_EQ(Reg(2), 9u);
  SuperFXReset();
  Start(0, 0x70, 0x10, 3);
  EXPECT_EQ(Reg(1), 0u);
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  EXPECT_FALSE(Window()[0x31] & 0x80);

  // Banks $74-$7F read ROM, not RAM.
  SuperFXReset();
  LoadRom(Asm().ibt(3, 4).stop().nop());
  Start(0, 0x74, 0x18);
  EXPECT_EQ(Reg(1), 0u);
  EXPECT_EQ(Reg(3), 4u);
}

TEST_F(GsuOps, LineBudgetIsExactForEveryCount) {
  // Speeds whose budgets leave 3, 2 and 1 instructions past a multiple of 4.
  for (uint32_t percent : {81u, 84u, 87u}) {
    EmulatorSettings.SuperFXClockMultiplier = percent;
    uint32_t budget = 370 * percent / 100;
    SuperFXReset();
    memset(Memory.SRAM, 0xD1, 0x10000);
    Start(0, 0x70, 0x18, 1);
    EXPECT_EQ(Reg(1), budget - 1) << percent << " %";
    EXPECT_TRUE(Window()[0x30] & SFR_GO);
  }
  // STOP at each place in a group of four ends the run right after it.
  EmulatorSettings.SuperFXClockMultiplier = 80;
  for (int incs = 0; incs < 5; incs++) {
    SuperFXReset();
    Asm a;
    for (int i = 0; i < incs; i++) a.inc(1);
    a.stop().inc(2).inc(2);
    LoadRom(a);
    Start(0, 0, 0x18, 1);
    EXPECT_FALSE(Window()[0x30] & SFR_GO) << incs;
    EXPECT_EQ(Reg(1), uint32_t(incs));
    EXPECT_EQ(Reg(2), 0u) << "nothing after the STOP and its delay byte";
    EXPECT_EQ(SuperFXState.vCounter, 0u);
  }
}

TEST_F(GsuOps, WindowWritesAndCacheFlags) {
  Write(0x3034, 0xFF);
  Write(0x3036, 0x85);
  EXPECT_EQ(Window()[0x34], 0x7F);
  EXPECT_EQ(Window()[0x36], 0x05);
  Write(0x303B, 0x12);
  EXPECT_EQ(Window()[0x3B], 0);
  Write(0x310F, 1);
  Write(0x32FF, 1);
  Write(0x3120, 1);
  EXPECT_EQ(SuperFXState.vCacheFlags, 0x80000001u);  // $310F ends line 0, $32FF line 31
  EXPECT_EQ(SuperFXReadRegister(0x3120), 1);
  Write(0x303C, 0x07);
  EXPECT_EQ(SuperFXState.pvRamBank, Memory.SRAM + 0x10000);  // bank 3 mirrors bank 1 with two banks
  // Stopping through $3030 empties the cache state.
  SuperFXState.bCacheActive = 1;
  Window()[0x30] = SFR_GO;
  Write(0x3030, 0);
  EXPECT_EQ(SuperFXState.vCacheFlags, 0u);
  EXPECT_EQ(SuperFXState.bCacheActive, 0);
}

TEST_F(GsuOps, CacheLetsARunStartWithoutRomOrRamAccess) {
  // CACHE, then an endless INC R1 loop inside the cached 512 bytes, in RAM.
  Asm a;
  a.cache().inc(1).branch(0x05, -3).nop();
  memcpy(Memory.SRAM, a.b.data(), a.b.size());
  Start(0, 0x70, 0x18, 1);
  ASSERT_TRUE(Window()[0x30] & SFR_GO);
  EXPECT_EQ(SuperFXState.bCacheActive, 1);
  uint32_t before = Reg(1);
  Write(0x303A, 0x10);  // RON only: a RAM bank would be refused without the cache
  SuperFXInfo.bRanThisLine = 0;
  SuperFXRun();
  EXPECT_GT(Reg(1), before);
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
}

// Code the console wrote into the cache runs with both buses taken; a
// store waits for RAN, a ROM buffer read for RON, a miss for the code's bus.
TEST_F(GsuOps, CacheRunsWithoutBusesAndDataWaitsForTheirs) {
  Asm a;
  a.iwt(1, 0x1234).iwt(2, 0x0100).from(1).stw(2).iwt(3, 7).getb().stop().nop();
  for (size_t i = 0; i < 32; i++) Write(uint32_t(0x3100 + i), i < a.b.size() ? a.b[i] : 0x01);
  Start(0, 0x70, 0x00, 3);
  EXPECT_EQ(Reg(1), 0x1234u) << "ran from the cache";
  EXPECT_EQ(Reg(3), 0u) << "waits at the store";
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  Start(uint32_t(Reg(15)), 0x70, 0x08, 3);  // RAN back
  EXPECT_EQ(Memory.SRAM[0x100] | Memory.SRAM[0x101] << 8, 0x1234);
  EXPECT_EQ(Reg(3), 7u) << "on to the ROM buffer read, which waits for RON";
  EXPECT_TRUE(Window()[0x30] & SFR_GO);
  Start(uint32_t(Reg(15)), 0x70, 0x18, 3);
  EXPECT_FALSE(Window()[0x30] & SFR_GO);
}

TEST_F(GsuOps, RomBanksMirrorByTheirRealSize) {
  // Three 64 KB banks: bank 3 of the $40 area is bank 0; the doubled copy
  // area has six 32 KB chunks, so copy bank 6 is chunk 0.
  SuperFXInfo.nRomBanks = 3;
  SuperFXReset();
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x43], Memory.ROM);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x42], Memory.ROM + 0x20000);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x06], Memory.SuperFXRom);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x05], Memory.SuperFXRom + 0x50000);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0xC3], Memory.ROM);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x71], Memory.SRAM + 0x10000);
  EXPECT_EQ(SuperFXState.apvRomBankTable[0x73], Memory.SRAM + 0x10000);
  // 370 for NTSC, 373 for PAL.
  EXPECT_EQ(SuperFXInfo.vInstructionsPerLine, 370u);
  Memory.FramesPerSecond = 50;
  TimingState.V_Max = 312;
  SuperFXReset();
  EXPECT_EQ(SuperFXInfo.vInstructionsPerLine, 373u);
}

TEST_F(GsuOps, SnapshotRoundTripRebuildsPointers) {
  // A loop over RAM that runs for several lines; stop halfway, keep a copy of
  // the record, the window and RAM, finish, then restore and finish again.
  Asm a;
  a.iwt(12, 2000).iwt(13, 12).iwt(1, 0x1000).iwt(5, 0x1111);
  ASSERT_EQ(a.here(), 12u);
  a.from(5).stb(1).inc(1).with(5).addi(3).loop().nop().stop().nop();
  LoadRom(a);
  Start(0, 0, 0x18, 4);
  ASSERT_TRUE(Window()[0x30] & SFR_GO);
  SSuperFXState saved = SuperFXState;
  std::vector<uint8_t> window(Window(), Window() + 0x300);
  std::vector<uint8_t> ram(Memory.SRAM, Memory.SRAM + 0x20000);
  Start(Reg(15), 0, 0x18);  // continue (R15 rewritten with its own value)
  std::vector<uint8_t> expectRam(Memory.SRAM, Memory.SRAM + 0x20000);
  uint32_t expectR5 = Reg(5);

  SuperFXReset();
  SuperFXState = saved;
  // What a file would bring: stale pointers of another run, a wrong previous
  // mode, a ROM count of another image.
  SuperFXState.pvRamBank = reinterpret_cast<uint8_t *>(uintptr_t(0x1234));
  SuperFXState.pvPrgBank = nullptr;
  SuperFXState.pvRomBank = nullptr;
  SuperFXState.pvDreg = reinterpret_cast<uint32_t *>(uintptr_t(8));
  for (auto &p : SuperFXState.apvScreen) p = nullptr;
  SuperFXState.nRomBanks = 999;
  memcpy(Window(), window.data(), window.size());
  memcpy(Memory.SRAM, ram.data(), ram.size());
  SuperFXPostLoadState();
  EXPECT_EQ(SuperFXState.pvDreg, &SuperFXState.avReg[0]);
  EXPECT_EQ(SuperFXState.nRomBanks, 2u);
  EXPECT_NE(SuperFXState.apvScreen[0], nullptr);
  Start(Reg(15), 0, 0x18);
  EXPECT_EQ(Reg(5), expectR5);
  EXPECT_TRUE(std::equal(expectRam.begin(), expectRam.end(), Memory.SRAM));
}

namespace {

// The machine state a run leaves, for comparing two ways of running.
struct GsuOutcome {
  std::vector<uint32_t> regs;
  uint32_t status, pipe, sign, zero, carry, overflow, colour, por, prg, rom, ram, s, d, romBuffer;
  std::vector<uint8_t> sram;
  bool operator==(const GsuOutcome &o) const {
    return regs == o.regs && status == o.status && pipe == o.pipe && (sign & 0x8000) == (o.sign & 0x8000) &&
           (zero & 0xFFFF) == (o.zero & 0xFFFF) && carry == o.carry && overflow == o.overflow &&
           colour == o.colour && por == o.por && prg == o.prg && rom == o.rom && ram == o.ram && s == o.s &&
           d == o.d && romBuffer == o.romBuffer && sram == o.sram;
  }
};
GsuOutcome Outcome() {
  SSuperFXState &g = SuperFXState;
  return {std::vector<uint32_t>(g.avReg, g.avReg + 16),
          g.vStatusReg,
          g.vPipe,
          g.vSign,
          g.vZero,
          g.vCarry,
          uint32_t(g.vOverflow),
          g.vColorReg,
          g.vPlotOptionReg,
          g.vPrgBankReg,
          g.vRomBankReg,
          g.vRamBankReg,
          uint32_t(g.pvSreg - g.avReg),
          uint32_t(g.pvDreg - g.avReg),
          g.vRomBuffer,
          std::vector<uint8_t>(Memory.SRAM, Memory.SRAM + 0x20000)};
}

// One routine of the instruction table per instruction, as the run did before
// it had its own dispatch.
uint32_t RunByTable(uint32_t count) {
  SSuperFXState &g = SuperFXState;
  gsu::Pixels.key = gsu::kNoPixelGroup;
  uint32_t k = 0;
  for (; k < count; k++) {
    SuperFXRoutine op = SuperFXOpcodeTable[(g.vStatusReg & (SFR_ALT1 | SFR_ALT2)) | g.vPipe];
    g.vPipe = gsu::Fetch(g.avReg[15]);
    op();
    if (!(g.vStatusReg & SFR_GO)) break;
  }
  g.avReg[15] &= 0xFFFF;
  gsu::SyncPixels();
  return k;
}

}  // namespace

TEST_F(GsuOps, RunAgreesWithTheTableOnRandomPrograms) {
  // Random code, mostly the instructions the run handles itself (prefixes,
  // moves, arithmetic, branches, LOOP, COLOR, PLOT, and CMODE between them),
  // the rest of every kind, over the whole bank so that jumps land in code;
  // random registers, flags, colour mode and plot options.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  static const uint8_t kCommon[] = {0x3D, 0x3E, 0x3F, 0x10, 0x2E, 0xB0, 0xBF, 0x11, 0x2F, 0xB1, 0x1F, 0xBE,
                                    0x5F, 0x6F, 0x7F, 0xCF, 0x52, 0x63, 0x74, 0xC5, 0xD1, 0xEE, 0x3C, 0x4C,
                                    0x4E, 0x05, 0x08, 0x0A, 0xA1, 0xAE, 0xFE, 0xF3, 0x1E, 0x01, 0x2D, 0xD0};
  uint32_t ran = 0;
  for (int program = 0; program < 200; program++) {
    SuperFXReset();
    Asm a;
    while (a.here() < 0x8000) {
      uint32_t v = next();
      if ((v & 15) == 0) {
        a.cmode();
        continue;
      }
      uint8_t byte = (v & 3) ? kCommon[(v >> 4) % sizeof kCommon] : uint8_t(v >> 4);
      if (byte == 0x00 && (v & 0x3000)) byte = 0x01;  // STOP only now and then
      a.op({byte});
    }
    LoadRom(a);
    for (int n = 0; n < 16; n++) SetReg(n, next() & 0xFFFF);
    SetReg(1, next() & 0xFF);  // X and Y mostly on the screen
    SetReg(2, next() & 0x7F);
    SuperFXInfo.bRanThisLine = 1;  // set GO without a run
    Write(0x303A, uint8_t(0x18 | (next() & 0x27)));
    Write(0x3030, uint8_t(SFR_GO | (next() & (SFR_Z | SFR_CY | SFR_S | SFR_OV))));
    Write(0x3031, uint8_t(next() & 3));  // ALT1, ALT2
    SetReg(15, next() & 0x3FF);
    SuperFXLoadRegisters();
    SuperFXState.vColorReg = next() & 0xFF;
    SuperFXState.vPlotOptionReg = next() & 0x1F;
    SuperFXState.vPipe = uint8_t(next());
    if (next() & 1) SuperFXState.pvSreg = &SuperFXState.avReg[next() & 15];
    if (next() & 1) SuperFXState.pvDreg = &SuperFXState.avReg[next() & 15];
    if (next() & 1) SuperFXState.vStatusReg |= SFR_B;
    const uint32_t count = 1 + next() % 6000;

    const SSuperFXState start = SuperFXState;
    std::vector<uint8_t> ram(Memory.SRAM, Memory.SRAM + 0x20000);
    SuperFXExecute(count);
    const GsuOutcome run = Outcome();
    SuperFXState = start;
    memcpy(Memory.SRAM, ram.data(), ram.size());
    ran += RunByTable(count);
    ASSERT_TRUE(run == Outcome()) << "program " << program;
  }
  EXPECT_GT(ran, 200u * 1000u) << "the programs ran mostly to their counts";
}
