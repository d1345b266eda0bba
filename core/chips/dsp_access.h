// Access to the DSP-1 to DSP-4 math coprocessors: chip selection from the
// header, the port window layouts and the bus entry points.
#pragma once
#include <cstdint>
#include "state/freeze_format.h"

enum DSPMapType : uint32_t {
  DSP1LoRomSmall = 0,
  DSP1LoRomLarge = 1,
  DSP1HiRom = 2,
  DSP2LoRom = 3,
  DSP3LoRom = 4,
  DSP4LoRom = 5,
};

// The present chip's routines; without a chip they give open bus and drop
// writes, so a stray call never goes through an empty routine.
struct SCoprocessorAccess {
  void (*write)(uint8_t byte, uint16_t address);
  uint8_t (*read)(uint16_t address);
};
extern SCoprocessorAccess CoprocessorAccess;

struct SDSPChipLayout {
  uint32_t mapType;
  uint32_t boundary;  // first bank offset of the status register
};
extern SDSPChipLayout DSPChipLayout;

// Chooses the chip from the header's map mode, cartridge type and old maker
// code, installs its routines and layout; returns 0 (none) or 1-4.
int DSPSelectChip(uint8_t mapMode, uint8_t romType, uint8_t makerCode, bool hiRom, uint32_t romSize);

uint8_t DSPRead(uint16_t address);
void DSPWrite(uint8_t byte, uint16_t address);
void DSPResetAll();

// The freeze block of DSP chip `version`, written while that chip is present.
FreezeBlock DSPFreezeBlock(const char *name, int32_t order, int version, void *record, uint32_t size,
                           const StateFieldSpec *fields, int32_t count, bool (*check)(const void *, int),
                           void (*postLoad)(int));
