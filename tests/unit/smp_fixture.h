// Helpers shared by the sound CPU tests.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "apu/smp.h"

// Places code at `at` and starts there, with the boot program unmapped.
inline void LoadSoundProgram(std::initializer_list<uint8_t> code, uint16_t at = 0x0200) {
  CSoundCpu &c = SoundCpu;
  uint16_t a = at;
  for (uint8_t b : code) c.Ram[a++] = b;
  c.PC = at;
  c.BootRomEnabled = 0;
}
