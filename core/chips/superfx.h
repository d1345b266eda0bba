// The Super FX (GSU-1/GSU-2) graphics coprocessor: its state record, the
// register window at $3000-$32FF and the per-line run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "chips/chips.h"

// Bits of the status register SFR.
enum : uint32_t {
  SFR_Z = 0x0002,
  SFR_CY = 0x0004,
  SFR_S = 0x0008,
  SFR_OV = 0x0010,
  SFR_GO = 0x0020,
  SFR_ALT1 = 0x0100,
  SFR_ALT2 = 0x0200,
  SFR_B = 0x1000,
  SFR_IRQ = 0x8000,
};

typedef void (*SuperFXRoutine)();

// The coprocessor's state; the freeze block "SFX" is built from these fields.
// While a run is in progress the four flag words hold Z, CY, S and OV.
struct SSuperFXState {
  uint32_t avReg[16];
  uint32_t vColorReg;
  uint32_t vPlotOptionReg;
  uint32_t vStatusReg;
  uint32_t vPrgBankReg;
  uint32_t vRomBankReg;
  uint32_t vRamBankReg;
  uint32_t vCacheBaseReg;
  uint32_t vCacheFlags;
  uint32_t vLastRamAdr;
  uint32_t *pvDreg;
  uint32_t *pvSreg;
  uint8_t vRomBuffer;
  uint8_t vPipe;
  uint32_t vPipeAdr;
  uint32_t vSign;
  uint32_t vZero;
  uint32_t vCarry;
  int32_t vOverflow;
  uint32_t vErrorCode;
  uint32_t vIllegalAddress;
  uint8_t bBreakPoint;
  uint32_t vBreakPoint;
  uint32_t vStepPoint;
  uint8_t *pvRegisterWindow;
  uint32_t nRamBanks;
  uint8_t *pvRamBase;
  uint32_t nRomBanks;
  uint8_t *pvRomBase;
  uint32_t vMode;
  uint32_t vPrevMode;
  uint8_t *pvScreenBase;
  uint8_t *apvScreen[32];
  uint32_t x[32];
  uint32_t vScreenHeight;
  uint32_t vScreenRealHeight;
  uint32_t vPrevScreenHeight;
  uint32_t vScreenSize;
  SuperFXRoutine pfPlotRoutine;
  SuperFXRoutine pfReadPixelRoutine;
  uint8_t *pvRamBank;
  uint8_t *pvRomBank;
  uint8_t *pvPrgBank;
  uint8_t *apvRamBank[4];
  uint8_t *apvRomBankTable[256];
  uint8_t bCacheActive;
  uint8_t *pvCache;
  uint8_t avCacheBackup[512];
  uint32_t vCounter;
  uint32_t vInstCount;
  uint32_t vSCBRDirty;
  // Always the address of avReg: the reference of pvDreg and pvSreg in the
  // freeze block.
  uint32_t *pvRegisterFile;
  // Set while cache lines hold what the console wrote there rather than
  // the program's own bytes; cleared when the cache empties.
  uint8_t bCacheWritten;
  // Set once the program has run with its bus since the cache emptied: the
  // lines of the window it ran are then taken to be loaded (the bus run
  // does not track them one by one, to stay fast).
  uint8_t bRanOnBus;
};
extern SSuperFXState SuperFXState;

// 4 x 256 instruction routines by ALT state and opcode, then the PLOT and
// the RPIX routine of each colour mode 0-4.
enum { SUPERFX_TABLE_SIZE = 4 * 256 + 10, SUPERFX_PLOT_ENTRY = 4 * 256, SUPERFX_RPIX_ENTRY = 4 * 256 + 5 };
extern std::array<SuperFXRoutine, SUPERFX_TABLE_SIZE> SuperFXOpcodeTable;

// The plotting instructions (PLOT and RPIX per colour mode, COLOR, CMODE, GETC).
void SuperFXPlot0();
void SuperFXPlot1();
void SuperFXPlot2();
void SuperFXPlot3();
void SuperFXRpix0();
void SuperFXRpix1();
void SuperFXRpix2();
void SuperFXRpix3();
void SuperFXPlotNone();
void SuperFXColor();
void SuperFXCmode();
void SuperFXGetc();

void SuperFXClearState();
void SuperFXReset();
void SuperFXRun();
uint32_t SuperFXExecute(uint32_t count);
// Runs up to count instructions through the cache, with the program's bus
// (onBus) and the ROM and RAM buses as RON and RAN give them; returns how
// many ran.
uint32_t SuperFXExecuteFromCache(uint32_t count, bool onBus, bool ron, bool ran);
void SuperFXLoadRegisters();
void SuperFXStoreRegisters();
void SuperFXBuildScreenTables();
void SuperFXFlushCache();
uint8_t SuperFXReadRegister(uint16_t address);
void SuperFXWriteRegister(uint8_t value, uint32_t address);

// After a freeze state has been restored into SuperFXState: rebuilds every
// pointer from the bank numbers and the set-up record, and forces the
// screen tables to be rebuilt, so nothing from the file is used as an address.
void SuperFXPostLoadState();

// Helpers shared by the instruction set and the plotting routines.
namespace gsu {
// PLOT gathers the pixels of one 8-pixel row of a character and writes them
// to the bitmap together. Nothing may see the difference: the group is
// written before any RAM access, RPIX, change of the screen tables and the
// end of a run; a row that the program or the ROM buffer could read is
// written at once. Always empty between runs, so it is not frozen.
struct PixelCache {
  uint8_t colour[8];  // colour of pixel i of the group
  uint8_t *row;       // plane 0 of the group's row in the bitmap
  uint32_t key;       // (Y << 16) | (X & $F8) of the group, kNoPixelGroup: none
  uint32_t mask;      // pixels waiting, pixel i at bit 7 - i
};
enum : uint32_t { kNoPixelGroup = 0xFFFFFFFF };
extern PixelCache Pixels;
void FlushPixels();
// A plotted pixel of colour c outside the waiting group (key as PixelCache
// holds it), in the current colour mode.
void PlotOutsideGroup(uint32_t x, uint32_t y, uint32_t key, uint32_t c);
// The same in a colour mode of Planes bit planes.
template <uint32_t Planes>
void PlotNewGroup(uint32_t x, uint32_t y, uint32_t key, uint32_t c);
// Writes the waiting pixels; before anything that reads or writes the RAM.
inline void SyncPixels() {
  if (Pixels.mask) FlushPixels();
}
// Writes them and forgets the group: the tables or the banks change.
inline void DropPixelGroup() {
  SyncPixels();
  Pixels.key = kNoPixelGroup;
}
inline SSuperFXState &G() { return SuperFXState; }
inline uint8_t Fetch(uint32_t address) { return SuperFXState.pvPrgBank[address & 0xFFFF]; }
inline uint32_t Source() { return *SuperFXState.pvSreg & 0xFFFF; }
// D and S both R0, copied in one move (the two fields are neighbours).
struct PlainRegisters {
  uint32_t *d, *s;
};
extern const PlainRegisters kPlainRegisters;
static_assert(offsetof(SSuperFXState, pvSreg) == offsetof(SSuperFXState, pvDreg) + sizeof(uint32_t *),
              "pvDreg and pvSreg are neighbours");
inline void ClearPrefix() {
  SSuperFXState &g = SuperFXState;
  g.vStatusReg &= ~(SFR_ALT1 | SFR_ALT2 | SFR_B);
  memcpy(&g.pvDreg, &kPlainRegisters, sizeof kPlainRegisters);
}
inline void ReloadRomBuffer() {
  SSuperFXState &g = SuperFXState;
  g.vRomBuffer = g.pvRomBank[g.avReg[14] & 0xFFFF];
}
// Writes register n after the instruction's own advance of R15.
inline void SetReg(uint32_t n, uint32_t value) {
  SuperFXState.avReg[n] = value & 0xFFFF;
  if (n == 14) ReloadRomBuffer();
}
// Writes the destination register chosen by the prefixes.
inline void SetDest(uint32_t value) {
  SSuperFXState &g = SuperFXState;
  *g.pvDreg = value & 0xFFFF;
  if (g.pvDreg == &g.avReg[14]) ReloadRomBuffer();
}
inline void SetSZ(uint32_t value) { SuperFXState.vSign = SuperFXState.vZero = value; }
// The plain end of an instruction without operands: R15 past the opcode.
// R15 may pass $FFFF during a run: every reader takes its low 16 bits and
// the run leaves it masked.
inline void Advance() { SuperFXState.avReg[15] += 1; }
}  // namespace gsu
