// Runs a test ROM through the core, headless, and gives its memories back.
//
//   RomRun run = RunRom(RomPath("cpu_selftest"), 10);
//   ASSERT_TRUE(run.loaded);
//   EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
//   EXPECT_EQ(run.wram[0x0010], 0x42);
//
// The verdict convention is documented at the top of tests/roms/common.inc.
// After RunRom returns, the global records (Memory, CpuState, TimingState, the
// picture processor's state, the last drawn frame in GraphicsState ...) still
// hold the state after the last frame, so a test may look at anything else
// directly. An optional callback runs after
// every frame (frame number from 1) to sample state mid-run.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "cpu/timing.h"

struct RomRun {
  bool loaded = false;
  std::vector<uint8_t> wram;  // 128 KB, $7E:0000-$7F:FFFF
  std::vector<uint8_t> vram;  // 64 KB
  std::vector<uint8_t> sram;  // the battery-RAM storage (its first 128 KB)
  std::vector<uint8_t> registers;  // the 32 KB register-space image

  // "PASS", "FAIL", or "" when the ROM wrote no verdict.
  std::string Verdict() const {
    if (wram.size() < 0x10000) return "";
    std::string v(reinterpret_cast<const char *>(&wram[0xFFF0]), 4);
    return (v == "PASS" || v == "FAIL") ? v : "";
  }
  uint16_t FailCode() const { return uint16_t(wram[0xFFF4] | (wram[0xFFF5] << 8)); }
  // Little-endian word of the results area.
  uint16_t Word(uint32_t offset) const { return uint16_t(wram[offset] | (wram[offset + 1] << 8)); }
  std::string Describe() const {
    if (!loaded) return "image not loaded";
    std::string v = Verdict();
    if (v.empty()) return "no verdict written";
    if (v == "FAIL") return "FAIL at check " + std::to_string(FailCode());
    return v;
  }
};

inline std::string RomPath(const std::string &name) {
  return std::string(QVL_ROM_DIR) + "/" + name + ".sfc";
}

// Allocates the memories once per process, loads the image, resets, runs.
inline RomRun RunRom(const std::string &path, int frames,
                     const std::function<void(int)> &afterFrame = std::function<void(int)>()) {
  static bool allocated = false;
  RomRun run;
  if (!allocated) {
    QvlSetStartupDefaults();
    if (!Memory.AllocateBuffers() || !QvlSetupGraphics()) return run;
    allocated = true;
  }
  if (!Memory.LoadRomFile(path.c_str())) return run;
  run.loaded = true;
  // A message an earlier test's command showed would be drawn into this run.
  GraphicsState.InfoMessage = nullptr;
  GraphicsState.InfoMessageFrames = 0;
  QvlReset();
  for (int i = 1; i <= frames; i++) {
    QvlRunFrame();
    if (afterFrame) afterFrame(i);
  }
  run.wram.assign(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
  run.vram.assign(Memory.VRAM, Memory.VRAM + sizeof Memory.VRAM);
  if (Memory.SRAM && !Memory.SramStorage.empty()) {
    size_t n = Memory.SramStorage.size() < 0x20000 ? Memory.SramStorage.size() : 0x20000;
    run.sram.assign(Memory.SRAM, Memory.SRAM + n);
  }
  if (Memory.RegisterSpace) run.registers.assign(Memory.RegisterSpace, Memory.RegisterSpace + 0x8000);
  return run;
}
