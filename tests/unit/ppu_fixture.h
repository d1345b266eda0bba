// A console without a cartridge for the register, DMA and HDMA tests: work
// RAM in banks $00 (low 8 KB) and $7E/$7F, the register blocks of bank $00,
// and two 4 KB source buffers of our own in bank $01 at $8000 and $9000 that
// are not adjacent in host memory (so a read that runs past its block shows).
// Line events never fall due unless a test schedules one.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "core/cpu/cpu.h"
#include "core/cpu/dma.h"
#include "core/mem/memmap.h"
#include "core/ppu/ppu.h"
#include "core/settings.h"
#include "core/cpu/timing.h"

class PpuBusTest : public ::testing::Test {
 protected:
  static constexpr int32_t kNever = 0x7FFFFFFF;

  // Bank $01 offsets $8000-$8FFF and $9000-$9FFF.
  std::vector<uint8_t> blockA = std::vector<uint8_t>(0x1000);
  std::vector<uint8_t> gap = std::vector<uint8_t>(0x1000, 0xEE);
  std::vector<uint8_t> blockB = std::vector<uint8_t>(0x1000);

  void SetUp() override {
    if (!Memory.RegisterSpace) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    for (int i = 0; i < CMemory::NUM_BLOCKS; i++) Memory.ReadMap[i] = Memory.WriteMap[i] = BlockWriteProtected;
    MapBank(0x00);
    MapBank(0x80);
    for (int b = 0; b < 16; b++) {
      MapBlock(0x7E, b, Memory.WorkRAM + b * 0x1000);
      MapBlock(0x7F, b, Memory.WorkRAM + 0x10000 + b * 0x1000);
    }
    MapBlock(0x01, 8, blockA.data());
    MapBlock(0x01, 9, blockB.data());
    memset(Memory.WorkRAM, 0, sizeof Memory.WorkRAM);
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);

    STimingState &t = TimingState;
    t.H_Max_Master = t.H_Max = 1364;
    t.V_Max_Master = t.V_Max = 262;
    t.HBlankStart = 1096;
    t.HBlankEnd = 4;
    t.IRQTriggerCycles = 14;
    t.DMACPUSync = 18;
    t.NMIDMADelay = 24;
    t.NMITriggerPos = 0xFFFF;
    t.IRQFlagChanging = 0;
    t.HDMAInit = 20;
    t.HDMAStart = 1106;
    t.RenderPos = 512;
    t.WRAMRefreshPos = 538;
    t.MulDivKind = 0;
    t.NextIRQTimer = 0x0FFFFFFF;
    t.IRQDmaHold = 0;

    CpuState.Cycles = 0;
    CpuState.MemSpeed = 8;
    CpuState.PCBase = nullptr;
    CpuState.NextEvent = kNever;
    CpuState.V_Counter = 0;
    CpuState.InDMA = CpuState.InHDMA = CpuState.InDMAorHDMA = CpuState.InWRAMDMAorHDMA = 0;
    CpuState.HDMARanInDMA = 0;
    CpuState.ActiveDmaChannel = -1;
    CpuState.IRQLine = CpuState.IRQTransition = 0;
    CpuState.NMIPending = 0;
    OpenBus = 0;
    EmulatorSettings.BlockInvalidVRAMAccess = false;
    EmulatorSettings.IsPAL = false;
    UniracersHack = 0;

    QvlResetPPUState();
    QvlResetDMA();
  }

  static void MapBlock(int bank, int block, uint8_t *host) {
    int i = (bank << 4) | block;
    Memory.ReadMap[i] = Memory.WriteMap[i] = QvlHostEntry(host, uint32_t(block) << 12);
  }
  static void MapBank(int bank) {
    MapBlock(bank, 0, Memory.WorkRAM);
    MapBlock(bank, 1, Memory.WorkRAM + 0x1000);
    Memory.ReadMap[(bank << 4) | 2] = Memory.WriteMap[(bank << 4) | 2] = BlockPpuRegisters;
    Memory.ReadMap[(bank << 4) | 3] = Memory.WriteMap[(bank << 4) | 3] = BlockPpuRegisters;
    Memory.ReadMap[(bank << 4) | 4] = Memory.WriteMap[(bank << 4) | 4] = BlockCpuRegisters;
    Memory.ReadMap[(bank << 4) | 5] = Memory.WriteMap[(bank << 4) | 5] = BlockCpuRegisters;
  }

  static void W(uint16_t address, uint8_t value) {
    if (address >= 0x4000)
      QvlWriteCPURegister(value, address);
    else
      QvlWritePPURegister(value, address);
  }
  static uint8_t R(uint16_t address) {
    return address >= 0x4000 ? QvlReadCPURegister(address) : QvlReadPPURegister(address);
  }
  static uint16_t VramWord(uint16_t wordAddress) {
    return uint16_t(Memory.VRAM[(wordAddress & 0x7FFF) * 2] | (Memory.VRAM[(wordAddress & 0x7FFF) * 2 + 1] << 8));
  }
  // Sets up channel c's registers through the ports.
  static void Channel(int c, uint8_t control, uint8_t bAddress, uint32_t aAddress, uint16_t count) {
    uint16_t base = uint16_t(0x4300 + (c << 4));
    W(base + 0, control);
    W(base + 1, bAddress);
    W(base + 2, uint8_t(aAddress));
    W(base + 3, uint8_t(aAddress >> 8));
    W(base + 4, uint8_t(aAddress >> 16));
    W(base + 5, uint8_t(count));
    W(base + 6, uint8_t(count >> 8));
  }
};
