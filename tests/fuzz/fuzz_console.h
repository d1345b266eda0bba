// A small blank cartridge for the network targets, so that a reset, a sync
// or a ROM image from the stream has a console to act on.
#pragma once
#include <cstring>

#include "cpu/cpu.h"
#include "mem/memmap.h"

namespace fuzz {

inline bool BlankConsole() {
  if (!Memory.AllocateBuffers()) return false;
  memset(Memory.ROM, 0, 0x8000);
  Memory.RomSize = 0x8000;
  Memory.LoROM = 1;
  Memory.HiROM = 0;
  Memory.InitRomAfterLoad();
  QvlReset();
  return true;
}

}  // namespace fuzz
