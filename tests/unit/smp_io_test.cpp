// Sound CPU memory map and I/O as programs see them: the boot program
// overlay, the port directions, the DSP window, the destination read of
// stores, and runs that stop inside split instructions.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "smp_fixture.h"

namespace {

struct SmpProgram : ::testing::Test {
  CSoundCpu &c = SoundCpu;
  void SetUp() override { QvlResetSound(); }
  void Load(std::initializer_list<uint8_t> code, uint16_t at = 0x0200) { LoadSoundProgram(code, at); }
  void RunCycles(int n) {
    c.Clock -= n;
    c.Run();
  }
  // Runs whole instructions until PC reaches `pc`.
  void RunTo(uint16_t pc) {
    for (int guard = 0; c.PC != pc && guard < 10000; guard++) c.ExecuteInstruction();
    ASSERT_EQ(c.PC, pc);
  }
};

TEST_F(SmpProgram, PowerOnStartsInBootProgramAndClearingBit7MapsRam) {
  EXPECT_EQ(c.PC, 0xFFC0);
  EXPECT_EQ(c.GetPSW(), 0x02);
  EXPECT_EQ(c.SP, 0xEF);
  c.ExecuteInstruction();  // MOV X,#$EF from the boot program
  EXPECT_EQ(c.X, 0xEF);
  // Writes under the mapped boot program reach RAM and show once it is unmapped.
  c.Ram[0x0200] = 0xE5;  // MOV A,!$FFC0
  c.Ram[0x0201] = 0xC0;
  c.Ram[0x0202] = 0xFF;
  c.Ram[0x0203] = 0xE5;
  c.Ram[0x0204] = 0xC0;
  c.Ram[0x0205] = 0xFF;
  c.Ram[0xFFC0] = 0x77;
  c.PC = 0x0200;
  c.ExecuteInstruction();
  EXPECT_EQ(c.A, 0xCD);  // boot program byte
  c.WriteRegister(0xF1, 0x00);
  c.ExecuteInstruction();
  EXPECT_EQ(c.A, 0x77);
}

TEST_F(SmpProgram, TcallAndBrkTakeTheirVectorFromTheBootProgram) {
  // $FFDE/$FFDF of the boot program hold $F5E4 (inside its upload loop).
  for (uint8_t op : {uint8_t(0x01), uint8_t(0x0F)}) {
    SetUp();
    Load({op});
    c.BootRomEnabled = 1;
    c.Ram[0xFFDE] = 0x11;
    c.Ram[0xFFDF] = 0x22;
    c.ExecuteInstruction();
    EXPECT_EQ(c.PC, 0xF5E4) << int(op);
    EXPECT_EQ(c.SP, op == 0x0F ? 0xEC : 0xED) << "BRK pushes PSW too";
  }
}

TEST_F(SmpProgram, PortsAreTwoSeparateDirections) {
  // MOV $F4,A then MOV A,$F4: the write is the output port, the read the input port.
  Load({0xC4, 0xF4, 0xE4, 0xF4, 0xE4, 0xF7});
  SoundCoupling.InputPorts[0] = 0x12;
  SoundCoupling.InputPorts[3] = 0x34;
  c.A = 0x99;
  c.ExecuteInstruction();
  EXPECT_EQ(c.ReadPort(0x2140), 0x99);
  c.ExecuteInstruction();
  EXPECT_EQ(c.A, 0x12);
  c.ExecuteInstruction();
  EXPECT_EQ(c.A, 0x34);
  EXPECT_EQ(c.ReadPort(0x217C), 0x99);  // only address & 3 counts
}

TEST_F(SmpProgram, ControlBits4And5ClearInputPorts) {
  struct { uint8_t control; uint8_t expect[4]; } cases[] = {
      {0x10, {0, 0, 3, 4}}, {0x20, {1, 2, 0, 0}}, {0x30, {0, 0, 0, 0}}, {0x00, {1, 2, 3, 4}}};
  for (auto &k : cases) {
    for (int i = 0; i < 4; i++) SoundCoupling.InputPorts[i] = uint8_t(i + 1);
    c.WriteRegister(0xF1, k.control);
    for (int i = 0; i < 4; i++) EXPECT_EQ(c.ReadRegister(0xF4 + i), k.expect[i]) << int(k.control) << "/" << i;
  }
}

TEST_F(SmpProgram, DspWindowAndItsReadOnlyMirror) {
  // MOV $F2,#$05; MOV $F3,#$AB; MOV $F2,#$85; MOV $F3,#$CD; MOV A,$F3
  Load({0x8F, 0x05, 0xF2, 0x8F, 0xAB, 0xF3, 0x8F, 0x85, 0xF2, 0x8F, 0xCD, 0xF3, 0xE4, 0xF3});
  RunTo(0x020C);
  EXPECT_EQ(SoundDsp.ReadRegister(0x05), 0xAB);  // the write with bit 7 set was dropped
  EXPECT_EQ(c.Ram[0x00F3], 0xCD);                // but its RAM copy is stored
  c.ExecuteInstruction();
  EXPECT_EQ(c.A, 0xAB);  // $85 reads register $05
  EXPECT_EQ(c.DspAddress, 0x85u);
}

TEST_F(SmpProgram, MovwToF2SelectsThenWritesTheDspRegister) {
  // MOVW $F2,YA with A = $2C (echo volume left), Y = $5A.
  Load({0xDA, 0xF2});
  c.A = 0x2C;
  c.Y = 0x5A;
  c.ExecuteInstruction();
  EXPECT_EQ(c.DspAddress, 0x2Cu);
  EXPECT_EQ(SoundDsp.ReadRegister(0x2C), 0x5A);
}

TEST_F(SmpProgram, StoreToTimerOutputReadsItFirstButMovXIncDoesNot) {
  for (bool viaXInc : {false, true}) {
    SetUp();
    if (viaXInc) Load({0xAF});  // MOV (X)+,A with X = $FD
    else Load({0xC4, 0xFD});    // MOV $FD,A
    c.X = 0xFD;
    c.A = 0x00;
    c.Timers[0].Output = 7;
    c.ExecuteInstruction();
    EXPECT_EQ(c.Timers[0].Output, viaXInc ? 7 : 0) << (viaXInc ? "MOV (X)+,A" : "MOV $FD,A");
  }
}

TEST_F(SmpProgram, PageOneF0ToFfIsPlainRam) {
  // SETP; MOV $F4,#$66; MOV A,$FD
  Load({0x40, 0x8F, 0x66, 0xF4, 0xE4, 0xFD});
  c.Ram[0x01FD] = 0x42;
  c.Timers[0].Output = 3;
  RunTo(0x0206);
  EXPECT_EQ(c.Ram[0x01F4], 0x66);
  EXPECT_EQ(c.Ram[0x00F4], 0x00);  // the output port is untouched
  EXPECT_EQ(c.A, 0x42);
  EXPECT_EQ(c.Timers[0].Output, 3);
}

TEST_F(SmpProgram, RunOfOneCycleFinishesDivAndOvershoots) {
  Load({0x9E});
  c.X = 1;
  c.Clock = 0;
  RunCycles(1);
  EXPECT_EQ(c.Clock, 11);  // 12 cycles charged against 1 owed
  EXPECT_EQ(c.PC, 0x0201);
  RunCycles(5);  // the overshoot counts against the next run
  EXPECT_EQ(c.Clock, 6);
  EXPECT_EQ(c.PC, 0x0201);
}

TEST_F(SmpProgram, SplitStoreWritesThePortOnlyInALaterRun) {
  Load({0xC4, 0xF4});  // MOV $F4,A: o n | d | w
  c.A = 0x5A;
  c.Clock = 0;
  RunCycles(1);
  EXPECT_EQ(c.Step, 1u);
  EXPECT_EQ(c.Clock, 1);  // opcode and operand fetched
  EXPECT_EQ(c.ReadPort(0), 0x00);
  RunCycles(2);
  EXPECT_EQ(c.Step, 2u);
  EXPECT_EQ(c.ReadPort(0), 0x00);
  RunCycles(1);
  EXPECT_EQ(c.Step, 0u);
  EXPECT_EQ(c.ReadPort(0), 0x5A);
  EXPECT_EQ(c.Clock, 0);
}

// SLEEP and STOP halt with PC past the opcode; the timers keep running.
TEST_F(SmpProgram, SleepAndStopHaltPastTheOpcodeWhileTimersRun) {
  for (uint8_t op : {0xEF, 0xFF}) {
    Load({op});
    c.Step = 0;
    c.Clock = 0;
    c.WriteRegister(0xFC, 1);
    c.WriteRegister(0xF1, 0x04);
    RunCycles(48);
    EXPECT_EQ(c.PC, 0x0201) << int(op);
    EXPECT_TRUE(c.Halted()) << int(op);
    EXPECT_EQ(c.Clock, 0) << int(op);  // 3 cycles each time
    EXPECT_EQ(c.ReadRegister(0xFF), 3) << int(op);
  }
}

// Every split instruction stops at each of its step boundaries when the run
// is used up there, and running it step by step gives the same result as whole.
TEST_F(SmpProgram, SplitStepsMatchTheTableAndResumeExactly) {
  for (int op = 0; op < 256; op++) {
    auto prepare = [&](CSoundCpu &s) {
      for (int i = 0; i < 0x10000; i++) s.Ram[i] = uint8_t(i * 37 + (i >> 8) * 11 + 5);
      s.FlatMemory = 1;
      s.BootRomEnabled = 0;
      s.PC = 0x3456;
      s.Ram[0x3456] = uint8_t(op);
      s.A = 0x12; s.X = 0x34; s.Y = 0x56; s.SP = 0xE0;
      s.SetPSW(0x00);
      s.Step = 0;
      s.Clock = 0;
    };
    CSoundCpu whole;
    prepare(whole);
    whole.ExecuteInstruction();

    CSoundCpu &stepped = c;
    prepare(stepped);
    int stops = 0;
    do {
      stepped.Clock = -1;  // each run owes one cycle: it stops at the next boundary
      stepped.Run();
      if (stepped.Step != 0) stops++;
    } while (stepped.Step != 0 && !stepped.Halted());  // SLEEP and STOP stay parked
    EXPECT_EQ(stops, CSoundCpu::SplitSteps[op]) << "opcode " << op;
    EXPECT_EQ(stepped.PC, whole.PC) << "opcode " << op;
    EXPECT_EQ(stepped.GetPSW(), whole.GetPSW()) << "opcode " << op;
    EXPECT_EQ(stepped.A, whole.A) << "opcode " << op;
    EXPECT_EQ(stepped.X, whole.X) << "opcode " << op;
    EXPECT_EQ(stepped.Y, whole.Y) << "opcode " << op;
    EXPECT_EQ(stepped.SP, whole.SP) << "opcode " << op;
    EXPECT_EQ(memcmp(stepped.Ram, whole.Ram, 0x10000), 0) << "opcode " << op;
  }
  c.FlatMemory = 0;
}

}  // namespace
