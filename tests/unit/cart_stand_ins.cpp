// Stand-ins for units that have not landed yet; weak so the real ones win.
#include <cstring>
#include "cartridge.h"
#include "cpu.h"
#include "timing.h"

#define WEAK __attribute__((weak))

WEAK CMemory Memory;
WEAK STimingState TimingState;
WEAK CMemory::CMemory() : SramStorageSize(0x80000) {}
// One zeroed block holds the registers in its first 32 KB and the ROM area after them, with room
// for 12 MB and a 512-byte copier header. The chip RAM pointers lead into the ROM area, so a large
// image shares those bytes.
WEAK bool CMemory::AllocateBuffers() {
  RomStorage.assign(0xC08200, 0);
  SramStorage.assign(SramStorageSize, 0);
  SRAM = SramStorage.data();
  RegisterSpace = RomStorage.data();
  ROM = RomStorage.data() + 0x8000;
  C4Ram = ROM + 0x410000;
  Obc1Ram = BsxPackRam = ROM + 0x400000;
  BsxBios = ROM + 0x300000;
  return true;
}
// Only the pointer is dropped; the vectors keep their memory until the next assign.
WEAK void CMemory::FreeBuffers() { ROM = nullptr; }
WEAK void CMemory::ApplyRomPatches(const char *, bool, uint32_t &) {}
WEAK uint32_t QvlLoadRomFromJma(const char *, uint8_t *) { return 0; }
WEAK void QvlAutoSaveOops(int) {}
WEAK void QvlDeleteAllCheatGroups() {}
WEAK bool QvlLoadCheatFile(const char *) { return false; }
WEAK void QvlMovieStop(int) {}
WEAK void QvlReset() {}
WEAK void QvlVerifyControllers() {}
WEAK void QvlSetAPUSpeedupHack(int) {}
WEAK void BSXInit() {}
WEAK void SuperFXClearState() {}
WEAK void SRTCInit() {}
WEAK void SPC7110Init() {}
WEAK bool MSU1DataPresent() { return false; }
WEAK void QvlSetSuperFXRomBanks(uint32_t) {}
WEAK void QvlSelectDspRoutines(int) {}
WEAK void QvlSelectSetaRoutines(int) {}
WEAK void QvlResetTotalFrameCount() {}
// One entry per 4 KB block of the 16 MB address space.
static MapEntry sa1r[4096], sa1w[4096];
WEAK MapEntry *QvlSA1ReadMap() { return sa1r; }
WEAK MapEntry *QvlSA1WriteMap() { return sa1w; }
