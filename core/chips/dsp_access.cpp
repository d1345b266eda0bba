// DSP chip selection, the routine pair of the present chip and the reset of
// all four chip states.
#include "chips/dsp_access.h"
#include "chips/dsp1.h"
#include "chips/dsp2.h"
#include "chips/dsp3.h"
#include "chips/dsp4.h"
#include "cpu/cpu.h"
#include "settings.h"

namespace {
// Routes the DSP port accesses through one pair of function pointers, which DSPSelectChip swaps
// according to the cartridge header, so DSPRead and DSPWrite need no chip test of their own. Until
// a chip is selected the pair gives open bus and drops writes. The reset covers all four chip
// states whichever is installed, while the freeze blocks go by EmulatorSettings.DspVersion and not
// by the installed pair.
uint8_t NoChipRead(uint16_t) { return OpenBus; }
void NoChipWrite(uint8_t, uint16_t) {}
template <int Version>
bool ChipPresent() {
  return EmulatorSettings.DspVersion == Version;
}
}  // namespace

SCoprocessorAccess CoprocessorAccess = {NoChipWrite, NoChipRead};
SDSPChipLayout DSPChipLayout;

int DSPSelectChip(uint8_t mapMode, uint8_t romType, uint8_t makerCode, bool hiRom, uint32_t romSize) {
  int chip = 0;
  // Type 0x05 with map mode 0x30 gives chip 3 for maker 0xB2 but chip 1 for another maker; type
  // 0x03 with the same mode gives chip 4.
  if (romType == 0x03) chip = mapMode == 0x30 ? 4 : 1;
  else if (romType == 0x05) chip = mapMode == 0x20 ? 2 : (mapMode == 0x30 && makerCode == 0xB2) ? 3 : 1;
  switch (chip) {
    case 1:
      // HiROM is decided first, so the size counts only for LoROM: up to 1 MB the status register
      // starts at 0xC000, above that at 0x4000.
      if (hiRom) DSPChipLayout = {DSP1HiRom, 0x7000};
      else if (romSize <= 0x100000) DSPChipLayout = {DSP1LoRomSmall, 0xC000};
      else DSPChipLayout = {DSP1LoRomLarge, 0x4000};
      CoprocessorAccess = {DSP1Write, DSP1Read};
      break;
    case 2:
      DSPChipLayout = {DSP2LoRom, 0x10000};
      CoprocessorAccess = {DSP2Write, DSP2Read};
      break;
    case 3:
      DSPChipLayout = {DSP3LoRom, 0xC000};
      CoprocessorAccess = {DSP3Write, DSP3Read};
      break;
    case 4:
      DSPChipLayout = {DSP4LoRom, 0xC000};
      CoprocessorAccess = {DSP4Write, DSP4Read};
      break;
    // DSPChipLayout keeps its previous contents here, so it means something only after a nonzero
    // result.
    default: CoprocessorAccess = {NoChipWrite, NoChipRead}; break;
  }
  return chip;
}

uint8_t DSPRead(uint16_t address) { return CoprocessorAccess.read(address); }
void DSPWrite(uint8_t byte, uint16_t address) { CoprocessorAccess.write(byte, address); }

void DSPResetAll() {
  DSP1Reset();
  DSP2Reset();
  DSP3Reset();
  DSP4Reset();
}

FreezeBlock DSPFreezeBlock(const char *name, int32_t order, int version, void *record, uint32_t size,
                           const StateFieldSpec *fields, int32_t count, bool (*check)(const void *, int),
                           void (*postLoad)(int)) {
  // The test is a plain function pointer without arguments, so each version needs its own instance
  // of ChipPresent.
  static bool (*const present[5])() = {ChipPresent<0>, ChipPresent<1>, ChipPresent<2>, ChipPresent<3>,
                                       ChipPresent<4>};
  FreezeBlock b{};
  b.name = name;
  b.order = order;
  b.record = record;
  b.record_size = size;
  b.fields = fields;
  b.field_count = count;
  b.present = present[version >= 0 && version <= 4 ? version : 0];
  b.check = check;
  b.post_load = postLoad;
  return b;
}
