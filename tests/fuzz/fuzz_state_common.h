// Set-up shared by the freeze-state and movie fuzz targets: the demo ROM
// loaded once, and the input read as edits of a valid file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_common.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"

namespace fuzz {

inline void LoadDemoOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  QvlSetStartupDefaults();
  EmulatorSettings.DontSaveOopsSnapshot = true;
  EmulatorSettings.SnapshotScreenshots = false;  // keeps the states small
  FUZZ_CHECK(Memory.AllocateBuffers() && QvlSetupGraphics());
  FUZZ_CHECK(Memory.LoadRomFile(QVL_ROM_DIR "/demo.sfc"));
  QvlReset();
  for (int i = 0; i < 3; i++) QvlRunFrame();
}

// Input: a first byte choosing how far to keep the file (0: whole), then
// edits of four bytes each: two position bytes, a spread, a value. The
// spread picks a region: the first 256 bytes, a block header's
// neighbourhood, or anywhere.
inline std::vector<uint8_t> Edit(const std::vector<uint8_t> &base, const std::vector<size_t> &marks,
                                 const uint8_t *data, size_t size) {
  std::vector<uint8_t> f = base;
  if (size == 0 || f.empty()) return f;
  size_t i = 1;
  for (; i + 4 <= size; i += 4) {
    uint32_t pos = uint32_t(data[i]) << 8 | data[i + 1];
    size_t at;
    switch (data[i + 2] % 3) {
      case 0: at = pos & 0xFF; break;
      case 1: at = marks.empty() ? pos : marks[pos % marks.size()] + (data[i + 2] >> 2) % 24; break;
      default: at = size_t(pos) * 97 % f.size(); break;
    }
    if (at < f.size()) f[at] = data[i + 3];
  }
  if (data[0]) f.resize(f.size() * data[0] / 256);
  return f;
}

}  // namespace fuzz
