// The boot program's upload protocol, driven from the main CPU's side through
// the ports: two blocks are uploaded, the program started, and its results
// read back. Main-CPU time passes between port accesses and lines end.
#include <gtest/gtest.h>
#include <vector>
#include "apu/apu.h"
#include "apu/smp.h"
#include "cpu/cpu.h"

namespace {

struct BootUpload : ::testing::Test {
  void SetUp() override {
    CpuState.Cycles = 0;
    QvlResetSound();
  }
  void Pass(int32_t cycles) {
    CpuState.Cycles += cycles;
    if (CpuState.Cycles >= 1364) {  // the line events of the main CPU
      QvlEndAPULine();
      CpuState.Cycles -= 1364;
      QvlSetAPUReferenceTime(CpuState.Cycles);
    }
  }
  uint8_t Read(int port) {
    Pass(36);
    return QvlReadAPUPort(0x2140 + port);
  }
  void Write(int port, uint8_t v) {
    Pass(12);
    QvlWriteAPUPort(0x2140 + port, v);
  }
  bool WaitFor(int port, uint8_t v) {
    for (int i = 0; i < 200000; i++)
      if (Read(port) == v) return true;
    return false;
  }
  // One block: address on ports 2/3, a non-zero port 1, then the kick value on port 0.
  void Block(uint16_t address, const std::vector<uint8_t> &data, uint8_t kick) {
    Write(2, uint8_t(address));
    Write(3, uint8_t(address >> 8));
    Write(1, 1);
    Write(0, kick);
    ASSERT_TRUE(WaitFor(0, kick));
    for (size_t i = 0; i < data.size(); i++) {
      Write(1, data[i]);
      Write(0, uint8_t(i));
      ASSERT_TRUE(WaitFor(0, uint8_t(i))) << "byte " << i;
    }
  }
  void Start(uint16_t address, uint8_t kick) {
    Write(2, uint8_t(address));
    Write(3, uint8_t(address >> 8));
    Write(1, 0);
    Write(0, kick);
    ASSERT_TRUE(WaitFor(0, kick));
  }
};

TEST_F(BootUpload, TwoBlocksThenRunTheProgram) {
  ASSERT_TRUE(WaitFor(0, 0xAA));
  ASSERT_TRUE(WaitFor(1, 0xBB));

  const std::vector<uint8_t> program = {
      0xE8, 0x07,        // MOV A,#7
      0x8D, 0x06,        // MOV Y,#6
      0xCF,              // MUL YA
      0xC4, 0xF5,        // MOV $F5,A      42 to the main CPU
      0x8F, 0x5A, 0xF4,  // MOV $F4,#$5A   ready
      0xE4, 0xF6,        // loop: MOV A,$F6
      0x48, 0xFF,        // EOR A,#$FF
      0xC4, 0xF7,        // MOV $F7,A
      0x2F, 0xF8,        // BRA loop
  };
  const std::vector<uint8_t> table = {0x11, 0x22, 0x33};
  Block(0x0300, program, 0xCC);
  Block(0x0400, table, uint8_t(program.size() - 1 + 2));
  Start(0x0300, uint8_t(table.size() - 1 + 2));

  ASSERT_TRUE(WaitFor(0, 0x5A));
  EXPECT_EQ(Read(1), 42);
  Write(2, 0x3C);
  EXPECT_TRUE(WaitFor(3, 0xC3));
  for (size_t i = 0; i < program.size(); i++) EXPECT_EQ(SoundCpu.Ram[0x0300 + i], program[i]) << i;
  for (size_t i = 0; i < table.size(); i++) EXPECT_EQ(SoundCpu.Ram[0x0400 + i], table[i]) << i;
  // The boot program cleared page 0 below $F0 except its pointer at $00/$01.
  EXPECT_EQ(SoundCpu.Ram[0x0002], 0);
  EXPECT_EQ(SoundCpu.Ram[0x00EF], 0);
}

}  // namespace
