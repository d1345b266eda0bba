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

// Fixed-point steps of the DSP chips with their wrap-around, free of
// undefined behaviour: products in 64 bits cut to 32, left shifts on unsigned
// words, right shifts arithmetic for every sign.
namespace dspmath {
inline int32_t Asr(int32_t v, int n) { return v >= 0 ? v >> n : ~(~v >> n); }
inline int32_t Shl(int32_t v, int n) { return int32_t(uint32_t(v) << n); }
inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(uint64_t(int64_t(a) * int64_t(b)))); }
// a x b >> 15: the 32-bit product shifted right arithmetically.
inline int32_t Mul15(int32_t a, int32_t b) { return Asr(Mul32(a, b), 15); }
// The low 16 bits, as a signed word.
inline int16_t W(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }
inline int32_t Sum32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
}  // namespace dspmath
