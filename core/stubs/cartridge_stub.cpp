// Stand-in for cartridge loading: a plain, unpatched image mapped as LoROM,
// with its region (frame rate) and battery-RAM size taken from the header at
// $7FC0. Enough for our own test ROMs until the full loader lands.
#include <cstdio>
#include <cstring>

#include "memmap.h"
#include "ppu.h"
#include "settings.h"
#include "timing.h"

static void MapLoROM() {
  CMemory &m = Memory;
  const uint32_t size = m.RomSize;
  for (int i = 0; i < CMemory::NUM_BLOCKS; i++) {
    m.ReadMap[i] = m.WriteMap[i] = BlockWriteProtected;
    m.BlockIsRAM[i] = m.BlockIsROM[i] = 0;
  }
  for (uint32_t bank = 0; bank < 0x100; bank++) {
    const uint32_t chunk = ((bank & 0x7F) * 0x8000) % size;
    const MapEntry rom = QvlHostEntry(m.ROM + chunk, 0x8000);
    const bool systemBank = (bank & 0x40) == 0;  // $00-$3F, $80-$BF
    for (uint32_t block = 0; block < 16; block++) {
      const uint32_t i = bank * 16 + block;
      if (block >= 8) {
        m.ReadMap[i] = rom;
        m.BlockIsROM[i] = 1;
      } else if (systemBank) {
        if (block < 2) {
          m.ReadMap[i] = m.WriteMap[i] = QvlHostEntry(m.WorkRAM, 0);
          m.BlockIsRAM[i] = 1;
        } else if (block < 4) {
          m.ReadMap[i] = m.WriteMap[i] = BlockPpuRegisters;
        } else if (block < 6) {
          m.ReadMap[i] = m.WriteMap[i] = BlockCpuRegisters;
        }
      } else if ((bank & 0x7F) >= 0x70 && (bank & 0x7F) < 0x7E) {
        m.ReadMap[i] = m.WriteMap[i] = BlockLoRomSram;
        m.BlockIsRAM[i] = 1;
      } else {
        m.ReadMap[i] = QvlHostEntry(m.ROM + chunk, 0);
        m.BlockIsROM[i] = 1;
      }
    }
  }
  for (uint32_t block = 0; block < 32; block++) {
    const uint32_t i = 0x7E0 + block;
    m.ReadMap[i] = m.WriteMap[i] = QvlHostEntry(m.WorkRAM + (block & 16 ? 0x10000 : 0), 0);
    m.BlockIsRAM[i] = 1;
    m.BlockIsROM[i] = 0;
  }
}

bool CMemory::LoadRomFile(const char *filename) {
  if (!filename || !ROM) return false;
  FILE *f = fopen(filename, "rb");
  if (!f) return false;
  const size_t limit = MAX_ROM_SIZE + 0x200;
  size_t total = fread(ROM, 1, limit, f);
  int extra = fgetc(f);
  fclose(f);
  if (extra != EOF || total < 0x8000) return false;  // too large, or too small for a header

  // A copier header is 512 bytes in front of whole 32 KB banks.
  CopierHeaderCount = 0;
  if (total % 0x8000 == 0x200) {
    memmove(ROM, ROM + 0x200, total - 0x200);
    total -= 0x200;
    CopierHeaderCount = 1;
  }
  memset(ROM + total, 0, MAX_ROM_SIZE + 0x200 - total);
  RomSize = uint32_t(total);
  snprintf(RomFileName, sizeof RomFileName, "%s", filename);

  const uint8_t *h = ROM + 0x7FC0;
  memcpy(RomName, h, 21);
  RomName[21] = 0;
  for (int i = 20; i >= 0 && RomName[i] == ' '; i--) RomName[i] = 0;
  RomMapMode = h[0x15];
  RomType = h[0x16];
  RomSizeCode = h[0x17];
  SRAMSizeCode = h[0x18];
  RomRegion = h[0x19];
  RomComplement = h[0x1C] | (h[0x1D] << 8);
  RomChecksum = h[0x1E] | (h[0x1F] << 8);
  // Battery RAM of at most 512 KB, whatever the header claims.
  SRAMMask = (SRAMSizeCode && SRAMSizeCode <= 9) ? (0x400u << SRAMSizeCode) - 1 : 0;
  LoROM = 1;
  HiROM = 0;

  const bool pal = RomRegion >= 2 && RomRegion <= 12;
  EmulatorSettings.IsPAL = pal;
  FramesPerSecond = pal ? 50 : 60;
  EmulatorSettings.FrameTime = pal ? 20000 : 16667;
  QvlInitTimingConstants(pal);
  PpuInternalState.TotalFrames = 0;
  MapLoROM();
  return true;
}
