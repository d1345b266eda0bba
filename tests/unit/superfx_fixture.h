// A Super FX on its own: memories, a small assembler for GSU programs and a
// runner that starts the coprocessor through its register window.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "chips/superfx.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "mem/memmap.h"
#include "settings.h"

namespace gsufix {

// Emits GSU machine code; each method is one instruction with its prefixes.
struct Asm {
  // The program so far; a byte's index is its offset from the load address.
  std::vector<uint8_t> b;
  // Keeps the low 8 bits of each value and returns the object, so instructions can be chained.
  Asm &op(std::initializer_list<int> bytes) {
    for (int v : bytes) b.push_back(uint8_t(v));
    return *this;
  }
  // Offset of the next byte to be emitted, for use as a jump target or to work out a branch
  // distance.
  uint32_t here() const { return uint32_t(b.size()); }
  Asm &stop() { return op({0x00}); }
  Asm &nop() { return op({0x01}); }
  Asm &cache() { return op({0x02}); }
  Asm &lsr() { return op({0x03}); }
  Asm &rol() { return op({0x04}); }
  // The distance is one signed byte: -5 is stored as 0xFB.
  Asm &branch(int opcode, int e) { return op({opcode, e & 0xFF}); }
  // Register numbers are merged into the low four bits without a check, here and below. They must
  // be 0 to 15: with(16) would give 0x30, the byte of stw(0).
  Asm &to(int r) { return op({0x10 | r}); }
  Asm &with(int r) { return op({0x20 | r}); }
  Asm &from(int r) { return op({0xB0 | r}); }
  Asm &alt1() { return op({0x3D}); }
  Asm &alt2() { return op({0x3E}); }
  Asm &alt3() { return op({0x3F}); }
  // Only registers 0 to 11 can hold the address, because the rest of this row has other uses:
  // stw(12) would emit 0x3C, which is loop.
  Asm &stw(int r) { return op({0x30 | r}); }
  // The prefixes 0x3D, 0x3E and 0x3F select another meaning for the opcode that follows, so one
  // base byte serves up to four instructions.
  Asm &stb(int r) { return op({0x3D, 0x30 | r}); }
  Asm &ldw(int r) { return op({0x40 | r}); }
  Asm &ldb(int r) { return op({0x3D, 0x40 | r}); }
  Asm &loop() { return op({0x3C}); }
  Asm &plot() { return op({0x4C}); }
  Asm &rpix() { return op({0x3D, 0x4C}); }
  Asm &swap() { return op({0x4D}); }
  Asm &color() { return op({0x4E}); }
  Asm &cmode() { return op({0x3D, 0x4E}); }
  Asm &not_() { return op({0x4F}); }
  Asm &add(int r) { return op({0x50 | r}); }
  Asm &adc(int r) { return op({0x3D, 0x50 | r}); }
  // With this prefix the low four bits are the number itself, 0 to 15, and not a register.
  Asm &addi(int n) { return op({0x3E, 0x50 | n}); }
  Asm &adci(int n) { return op({0x3F, 0x50 | n}); }
  Asm &sub(int r) { return op({0x60 | r}); }
  Asm &sbc(int r) { return op({0x3D, 0x60 | r}); }
  Asm &subi(int n) { return op({0x3E, 0x60 | n}); }
  Asm &cmp(int r) { return op({0x3F, 0x60 | r}); }
  Asm &merge() { return op({0x70}); }
  // and_(0) gives the same byte as merge, so register 0 cannot be used here; or_(0) and hib
  // collide in the same way.
  Asm &and_(int r) { return op({0x70 | r}); }
  Asm &bic(int r) { return op({0x3D, 0x70 | r}); }
  Asm &andi(int n) { return op({0x3E, 0x70 | n}); }
  Asm &bici(int n) { return op({0x3F, 0x70 | n}); }
  Asm &mult(int r) { return op({0x80 | r}); }
  Asm &umult(int r) { return op({0x3D, 0x80 | r}); }
  Asm &multi(int n) { return op({0x3E, 0x80 | n}); }
  Asm &umulti(int n) { return op({0x3F, 0x80 | n}); }
  Asm &sbk() { return op({0x90}); }
  // Takes 1 to 4; link(5) would emit 0x95, which is sex.
  Asm &link(int n) { return op({0x90 + n}); }
  Asm &sex() { return op({0x95}); }
  Asm &asr() { return op({0x96}); }
  Asm &div2() { return op({0x3D, 0x96}); }
  Asm &ror() { return op({0x97}); }
  // Takes registers 8 to 13, giving 0x98 to 0x9D; 14 would emit lob.
  Asm &jmp(int r) { return op({0x90 + r}); }
  Asm &ljmp(int r) { return op({0x3D, 0x90 + r}); }
  Asm &lob() { return op({0x9E}); }
  Asm &fmult() { return op({0x9F}); }
  Asm &lmult() { return op({0x3D, 0x9F}); }
  // The operand is one byte that the chip sign-extends, so -1 is stored as 0xFF and loads 0xFFFF.
  Asm &ibt(int r, int v) { return op({0xA0 | r, v & 0xFF}); }
  // yy is the encoded byte, half the RAM address: 0x10 reaches address 0x20.
  Asm &lms(int r, int yy) { return op({0x3D, 0xA0 | r, yy}); }
  Asm &sms(int r, int yy) { return op({0x3E, 0xA0 | r, yy}); }
  Asm &hib() { return op({0xC0}); }
  Asm &or_(int r) { return op({0xC0 | r}); }
  Asm &xor_(int r) { return op({0x3D, 0xC0 | r}); }
  Asm &ori(int n) { return op({0x3E, 0xC0 | n}); }
  Asm &xori(int n) { return op({0x3F, 0xC0 | n}); }
  // Register 15 is excluded, since 0xDF is getc; dec has the same limit with getb.
  Asm &inc(int r) { return op({0xD0 | r}); }
  Asm &getc() { return op({0xDF}); }
  Asm &ramb() { return op({0x3E, 0xDF}); }
  Asm &romb() { return op({0x3F, 0xDF}); }
  Asm &dec(int r) { return op({0xE0 | r}); }
  Asm &getb() { return op({0xEF}); }
  Asm &getbh() { return op({0x3D, 0xEF}); }
  Asm &getbl() { return op({0x3E, 0xEF}); }
  Asm &getbs() { return op({0x3F, 0xEF}); }
  // The low byte goes first: iwt(1, 0x1234) emits F1 34 12.
  Asm &iwt(int r, int v) { return op({0xF0 | r, v & 0xFF, (v >> 8) & 0xFF}); }
  Asm &lm(int r, int a) { return op({0x3D, 0xF0 | r, a & 0xFF, (a >> 8) & 0xFF}); }
  Asm &sm(int r, int a) { return op({0x3E, 0xF0 | r, a & 0xFF, (a >> 8) & 0xFF}); }
};

// Program in ROM bank 0 (the Super FX view doubles it, so $0000 and $8000
// read the same bytes); cartridge RAM is the battery RAM buffer.
class GsuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The buffers are allocated once and shared by later tests, which is why the ROM and RAM areas
    // are cleared each time. If allocation fails the flag stays false and the next test tries
    // again.
    static bool allocated = false;
    if (!allocated) {
      ASSERT_TRUE(Memory.AllocateBuffers());
      allocated = true;
    }
    // Copied before the first change, so TearDown restores the settings as they were.
    savedSettings = EmulatorSettings;
    EmulatorSettings.HasSuperFX = true;
    EmulatorSettings.SuperFXClockMultiplier = 80;  // the start-up default
    Memory.FramesPerSecond = 60;
    TimingState.V_Max = 262;
    Memory.RomSize = 0x20000;
    memset(Memory.ROM, 0, 0x20000);
    memset(Memory.SRAM, 0, 0x40000);
    // The window starts at address 0x3000, so Window()[0x30] is the register at 0x3030.
    SuperFXInfo.pvRegisterWindow = Memory.RegisterSpace + 0x3000;
    SuperFXInfo.pvRamBase = Memory.SRAM;
    SuperFXInfo.nRamBanks = 2;
    SuperFXInfo.pvRomBase = Memory.ROM;
    SuperFXInfo.nRomBanks = 2;
    Memory.SuperFXRomStorage.assign(0x400000, 0);
    // Taken after assign, which may move the storage.
    Memory.SuperFXRom = Memory.SuperFXRomStorage.data();
    SuperFXClearState();
    SuperFXReset();
  }
  void TearDown() override {
    EmulatorSettings = savedSettings;
    // Drops an interrupt request that a program left raised, so it does not reach the next test.
    CpuState.IRQExternal = 0;
  }
  // Places code at ROM offset `at` and rebuilds the doubled copy.
  void LoadRom(const Asm &a, uint32_t at = 0) {
    // There is no bounds check: offset plus length must stay within the 0x20000 bytes of ROM.
    // Bytes outside the program are kept, so several pieces can be loaded one by one.
    memcpy(Memory.ROM + at, a.b.data(), a.b.size());
    for (uint32_t n = 0; n < 4; n++) {
      // Each 32 KB block fills both halves of a 64 KB bank: block 1, at ROM 0x8000, appears at
      // 0x10000 and again at 0x18000.
      memcpy(Memory.SuperFXRom + n * 0x10000, Memory.ROM + n * 0x8000, 0x8000);
      memcpy(Memory.SuperFXRom + n * 0x10000 + 0x8000, Memory.ROM + n * 0x8000, 0x8000);
    }
  }
  uint8_t *Window() { return SuperFXInfo.pvRegisterWindow; }
  void Write(uint32_t address, uint8_t v) { SuperFXWriteRegister(v, address); }
  // Low byte first. For R15 the order matters, because writing the high byte at 0x301F starts the
  // chip.
  void SetReg(int n, uint32_t v) {
    Write(0x3000 + 2 * n, uint8_t(v));
    Write(0x3001 + 2 * n, uint8_t(v >> 8));
  }
  // Reads the window memory directly instead of going through a register read.
  uint32_t Reg(int n) { return Window()[2 * n] | Window()[2 * n + 1] << 8; }
  uint32_t Sfr() { return Window()[0x30] | Window()[0x31] << 8; }
  // Starts at R15 = pc (bank pbr) and runs line after line until STOP, at
  // most maxLines runs in all.
  int Start(uint32_t pc = 0, uint8_t pbr = 0, uint8_t scmr = 0x18, int maxLines = 100) {
    // Bank and mode must be in place before R15 is written, as that write starts the program.
    Write(0x3034, pbr);
    Write(0x303A, scmr);
    SuperFXInfo.bRanThisLine = 0;
    SetReg(15, pc);
    // Begins at 1 because the write to R15 counts as the first run.
    int lines = 1;
    while ((Window()[0x30] & SFR_GO) && lines < maxLines) {
      SuperFXInfo.bRanThisLine = 0;
      SuperFXRun();
      lines++;
    }
    // A result equal to maxLines does not tell whether the program stopped; check SFR_GO for that.
    return lines;
  }
  // Assembles, loads at 0 and runs to STOP.
  void RunProgram(const Asm &a, uint8_t scmr = 0x18) {
    LoadRom(a);
    Start(0, 0, scmr);
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_FALSE(Window()[0x30] & SFR_GO) << "program did not stop";
  }
  SEmulatorSettings savedSettings;
};

}  // namespace gsufix
