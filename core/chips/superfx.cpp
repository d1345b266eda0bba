// Super FX state, register window, reset and the per-line run.
#include "chips/superfx.h"
#include <cstring>
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "mem/memmap.h"
#include "settings.h"
#include "state/freeze_format.h"

// The console talks to the coprocessor through a 0x300-byte register window, and the working state
// is loaded from it before a run and stored back after it. A write that sets GO starts a run at
// once, at most one while bRanThisLine stays set. Reset and the restore of a freeze state share
// one order: copy the set-up record, build the bank tables, then load the registers, since each
// step reads what the one before it produced. The freeze block at the end describes the same state
// record for saving.
SSuperFXInfo SuperFXInfo;
SSuperFXState SuperFXState;

namespace {

inline uint32_t WindowWord(const uint8_t *w, uint32_t offset) { return w[offset] | (w[offset + 1] << 8); }
inline void PutWindowWord(uint8_t *w, uint32_t offset, uint32_t v) {
  w[offset] = uint8_t(v);
  w[offset + 1] = uint8_t(v >> 8);
}

// Banks $00-$3F read the doubled copy of the ROM; $40-$7F the ROM itself.
// Both mirror by the ROM's real size in 64 KB banks.
void BuildRomBankTable() {
  SSuperFXState &g = SuperFXState;
  uint8_t *copy = Memory.SuperFXRom ? Memory.SuperFXRom : g.pvRomBase;
  for (uint32_t i = 0; i < 256; i++) {
    // Bit 7 is dropped here; the bank registers are masked to 7 bits before they index the table.
    uint32_t b = i & 0x7F;
    // With 16 ROM banks the doubled copy spans 32, so bank $25 lands on bank 5 of the copy.
    if (b < 0x40)
      g.apvRomBankTable[i] = copy + (b % (2 * g.nRomBanks)) * 0x10000;
    else if (g.nRomBanks > 1)
      g.apvRomBankTable[i] = g.pvRomBase + ((b & 0x3F) % g.nRomBanks) * 0x10000;
    else
      g.apvRomBankTable[i] = g.pvRomBase + (b & 1) * 0x10000;
  }
  // This must follow the ROM loop, whose entries $70-$73 it replaces with RAM. With two RAM banks,
  // banks 2 and 3 mirror 0 and 1.
  for (uint32_t k = 0; k < 4; k++) {
    g.apvRamBank[k] = g.pvRamBase + (k % g.nRamBanks) * 0x10000;
    g.apvRomBankTable[0x70 + k] = g.apvRamBank[k];
  }
}

// The set-up record's view of the cartridge, with the counts made safe.
void CopySetup() {
  // Both counts are used as divisors in BuildRomBankTable, so neither may stay 0 and this has to
  // run first.
  SSuperFXState &g = SuperFXState;
  g.pvRegisterWindow = SuperFXInfo.pvRegisterWindow;
  g.nRamBanks = SuperFXInfo.nRamBanks;
  // A count of 0 becomes 1, and anything above 4 becomes 4, the size of apvRamBank.
  if (g.nRamBanks == 0 || g.nRamBanks > 4) g.nRamBanks = g.nRamBanks ? 4 : 1;
  g.pvRamBase = SuperFXInfo.pvRamBase;
  g.nRomBanks = SuperFXInfo.nRomBanks;
  if (g.nRomBanks > 32) g.nRomBanks = 32;
  if (g.nRomBanks == 0) g.nRomBanks = 1;
  g.pvRomBase = SuperFXInfo.pvRomBase;
}

}  // namespace

void SuperFXClearState() {
  memset(&SuperFXState, 0, sizeof SuperFXState);
  // The clear also wiped this pointer, which the freeze block uses as the base of pvDreg and
  // pvSreg.
  SuperFXState.pvRegisterFile = SuperFXState.avReg;
}

void SuperFXFlushCache() {
  // Only the valid bits go; the cached bytes stay in the window but no longer count, as each line
  // is checked by its bit. The cache base is kept, unlike when the console clears GO.
  SuperFXState.vCacheFlags = 0;
  SuperFXState.bCacheActive = 0;
  SuperFXState.bCacheWritten = 0;
  SuperFXState.bRanOnBus = 0;
}

void SuperFXReset() {
  SSuperFXState &g = SuperFXState;
  double fps = float(Memory.FramesPerSecond > 0 ? Memory.FramesPerSecond : 60);
  double lines = float(TimingState.V_Max > 0 ? TimingState.V_Max : 262);
  // At 60 frames and 262 lines this gives 370, the fraction being cut off.
  SuperFXInfo.vInstructionsPerLine = uint32_t((1.0 / fps / lines) * 5823405.0);
  CpuState.IRQExternal = 0;
  SuperFXInfo.bRanThisLine = 0;
  // Every pointer and bank table is lost here, so all the set-up below has to come after it.
  SuperFXClearState();

  g.pvDreg = g.pvSreg = &g.avReg[0];
  CopySetup();
  // No mode or height has this value, so the previous screen set-up cannot pass for the current
  // one.
  g.vPrevScreenHeight = g.vPrevMode = 0xFFFFFFFF;
  if (g.pvRegisterWindow) memset(g.pvRegisterWindow, 0, 0x300);
  BuildRomBankTable();
  // Opcode 0x01 is NOP: the first step of a run executes the pipe while fetching the byte at R15,
  // so the program's own first opcode comes second.
  g.vPipe = 1;
  g.pvCache = g.pvRegisterWindow + 0x100;
  SuperFXLoadRegisters();
}

void SuperFXLoadRegisters() {
  SSuperFXState &g = SuperFXState;
  const uint8_t *w = g.pvRegisterWindow;
  g.vErrorCode = 0;
  for (int n = 0; n < 16; n++) g.avReg[n] = WindowWord(w, 2 * n);

  g.vStatusReg = WindowWord(w, 0x30);
  // The flag words hold results rather than bits: Z is set when vZero is 0, S is bit 15 of vSign,
  // and OV means vOverflow lies outside the signed 16-bit range, hence 0x100000.
  // SuperFXStoreRegisters applies the reverse tests.
  g.vZero = (g.vStatusReg & SFR_Z) ? 0 : 1;
  g.vSign = (g.vStatusReg & SFR_S) ? 0x8000 : 0;
  g.vCarry = (g.vStatusReg & SFR_CY) ? 1 : 0;
  g.vOverflow = (g.vStatusReg & SFR_OV) ? 0x100000 : 0;

  g.vPrgBankReg = w[0x34] & 0x7F;
  g.pvPrgBank = g.apvRomBankTable[g.vPrgBankReg];
  g.vRomBankReg = w[0x36] & 0x7F;
  g.pvRomBank = g.apvRomBankTable[g.vRomBankReg];
  g.vRamBankReg = w[0x3C] & 3;
  g.pvRamBank = g.apvRamBank[g.vRamBankReg];
  g.vCacheBaseReg = WindowWord(w, 0x3E);

  // The screen base counts in steps of 1 KB, so 0x10 means offset 0x4000 in the RAM.
  g.pvScreenBase = g.pvRamBase + w[0x38] * 1024;
  uint32_t scmr = w[0x3A];
  // Bit 5 is the high bit of the height choice and bit 2 the low one. A value of 0x21 gives h = 2
  // and mode 1: 192 lines and 24 * 32 * 32 = 0x6000 bytes.
  uint32_t h = ((scmr >> 5) & 1) * 2 + ((scmr >> 2) & 1);
  static const uint32_t kHeights[4] = {128, 160, 192, 256};
  static const uint32_t kCharBytes[4] = {16, 32, 32, 64};
  g.vScreenHeight = g.vScreenRealHeight = kHeights[h];
  g.vMode = scmr & 3;
  g.vScreenSize = h == 3 ? 0x8000 : (g.vScreenHeight / 8) * 32 * kCharBytes[g.vMode];
  // Done after the size is computed, so this option changes the height used for plotting but
  // neither vScreenSize nor vScreenRealHeight.
  if (g.vPlotOptionReg & 0x10) g.vScreenHeight = 256;
  uint8_t *ramEnd = g.pvRamBase + g.nRamBanks * 0x10000;
  // A screen that would run past the RAM is moved down to end with it: with one bank, base 0xF000
  // and size 0x6000 become base 0xA000.
  if (g.pvScreenBase + g.vScreenSize > ramEnd) g.pvScreenBase = ramEnd - g.vScreenSize;

  g.pfPlotRoutine = SuperFXOpcodeTable[SUPERFX_PLOT_ENTRY + g.vMode];
  g.pfReadPixelRoutine = SuperFXOpcodeTable[SUPERFX_RPIX_ENTRY + g.vMode];
  // PLOT and RPIX share opcode 0x4C, told apart by ALT1. Patching the four entries for the current
  // mode spares the routines a mode test on each pixel.
  SuperFXOpcodeTable[0x000 + 0x4C] = SuperFXOpcodeTable[0x200 + 0x4C] = g.pfPlotRoutine;
  SuperFXOpcodeTable[0x100 + 0x4C] = SuperFXOpcodeTable[0x300 + 0x4C] = g.pfReadPixelRoutine;
  SuperFXBuildScreenTables();
}

void SuperFXStoreRegisters() {
  SSuperFXState &g = SuperFXState;
  uint8_t *w = g.pvRegisterWindow;
  for (int n = 0; n < 16; n++) PutWindowWord(w, 2 * n, g.avReg[n]);
  // The four flags are dropped from the register and rebuilt from their words; the other bits, GO
  // among them, pass through, which is how the window learns that the program stopped.
  uint32_t sfr = g.vStatusReg & ~(SFR_Z | SFR_CY | SFR_S | SFR_OV);
  if ((g.vZero & 0xFFFF) == 0) sfr |= SFR_Z;
  if (g.vSign & 0x8000) sfr |= SFR_S;
  if (g.vOverflow < -0x8000 || g.vOverflow > 0x7FFF) sfr |= SFR_OV;
  if (g.vCarry) sfr |= SFR_CY;
  g.vStatusReg = sfr;
  PutWindowWord(w, 0x30, sfr);
  w[0x34] = uint8_t(g.vPrgBankReg);
  w[0x36] = uint8_t(g.vRomBankReg);
  w[0x3C] = uint8_t(g.vRamBankReg);
  PutWindowWord(w, 0x3E, g.vCacheBaseReg);
}

void SuperFXRun() {
  SSuperFXState &g = SuperFXState;
  const uint8_t *w = g.pvRegisterWindow;
  if (!w || !(w[0x30] & SFR_GO)) return;
  uint32_t base = SuperFXInfo.vInstructionsPerLine;
  // Bit 0 of this register selects the faster clock, two and a half times the count: 370 becomes
  // 925.
  if (w[0x39] & 1) base = base * 5 / 2;
  SuperFXLoadRegisters();

  // With the program's bus given to the console (RON for ROM, RAN for the
  // RAM banks) only the cache runs; a miss waits for the bus.
  const bool ron = w[0x3A] & 0x10, ran = w[0x3A] & 0x08;
  // Program banks from $70 up are RAM and depend on RAN, the lower ones on RON.
  const bool onBus = g.vPrgBankReg >= 0x70 ? ran : ron;
  // Cleared after the load, which would bring the old bit back, so that an interrupt seen below
  // comes from this run.
  g.vStatusReg &= ~SFR_IRQ;
  // The multiplier is a percentage: 200 turns 925 into 1850.
  const uint32_t count = base * EmulatorSettings.SuperFXClockMultiplier / 100;
  // SuperFXExecute fetches straight from the program bank and would miss code that the console
  // wrote into the cache, so such code takes the slower path.
  if (onBus && !g.bCacheWritten) {
    SuperFXExecute(count);
    g.bRanOnBus = 1;
  } else {
    SuperFXExecuteFromCache(count, onBus, ron, ran);
  }
  SuperFXStoreRegisters();
  // Read after the registers are stored: bit 7 here is the high byte's SFR_IRQ, and the line is
  // raised only if the program has also stopped.
  if ((w[0x31] & 0x80) && !(w[0x30] & SFR_GO)) CpuState.IRQExternal = 1;
}

uint8_t SuperFXReadRegister(uint16_t address) {
  uint8_t *w = SuperFXInfo.pvRegisterWindow;
  uint32_t offset = (address - 0x3000) & 0x3FF;
  if (offset >= 0x300) return OpenBus;
  uint8_t v = w[offset];
  if (offset == 0x31) {
    // Reading the high status byte acknowledges the interrupt. The caller still gets bit 7 as it
    // was, since v was taken before the clear.
    w[0x31] = v & 0x7F;
    CpuState.IRQExternal = 0;
  }
  return v;
}

static void StartRun() {
  // A second start while the flag is set runs nothing now, but GO stays set in the window.
  if (!SuperFXInfo.bRanThisLine) {
    SuperFXRun();
    SuperFXInfo.bRanThisLine = 1;
  }
}

void SuperFXWriteRegister(uint8_t value, uint32_t address) {
  SSuperFXState &g = SuperFXState;
  uint8_t *w = SuperFXInfo.pvRegisterWindow;
  uint32_t offset = (address - 0x3000) & 0xFFFF;
  if (offset >= 0x300) return;
  if (offset >= 0x100) {
    w[offset] = value;
    // Writing a line's last byte makes the line valid.
    if ((offset & 0xF) == 0xF) {
      g.vCacheFlags |= 1u << ((offset - 0x100) >> 4);
      g.bCacheWritten = 1;
    }
    return;
  }
  switch (offset) {
    // This is the high byte of R15, and writing it starts the program, so the low byte at 0x1E has
    // to be written first.
    case 0x1F:
      w[0x1F] = value;
      w[0x30] |= SFR_GO;
      StartRun();
      break;
    case 0x30:
      if ((value ^ w[0x30]) & SFR_GO) {
        // Stored before StartRun, because SuperFXRun returns at once unless the window shows GO.
        w[0x30] = value;
        if (!(value & SFR_GO)) {
          // Stopping the program from the console empties the cache and also moves its base back
          // to 0.
          g.vCacheFlags = 0;
          g.vCacheBaseReg = 0;
          g.bCacheActive = 0;
          g.bCacheWritten = 0;
          g.bRanOnBus = 0;
        } else {
          StartRun();
        }
      } else {
        w[0x30] = value;
      }
      break;
    case 0x34:
    // Only the window changes here; the bank pointers follow at the next SuperFXLoadRegisters.
    case 0x36: w[offset] = value & 0x7F; break;
    case 0x38:
      w[0x38] = value;
      g.vSCBRDirty = 1;
      break;
    case 0x3B: break;
    case 0x3C:
      w[0x3C] = value;
      // The RAM bank takes effect at once, and its low two bits alone choose among the four
      // pointers.
      g.vRamBankReg = value & 3;
      g.pvRamBank = g.apvRamBank[value & 3];
      break;
    default: w[offset] = value; break;
  }
}

void SuperFXPostLoadState() {
  SSuperFXState &g = SuperFXState;
  g.pvRegisterFile = g.avReg;
  CopySetup();
  BuildRomBankTable();
  // Register pointers come from the file as differences: keep them inside
  // the register file or fall back to R0.
  auto inRegs = [&](uint32_t *p) {
    // Compared as integers, since ordering pointers that may not belong to the same array is not
    // defined.
    uintptr_t a = reinterpret_cast<uintptr_t>(p), lo = reinterpret_cast<uintptr_t>(&g.avReg[0]);
    return a >= lo && a <= reinterpret_cast<uintptr_t>(&g.avReg[15]) && (a - lo) % sizeof(uint32_t) == 0;
  };
  if (!inRegs(g.pvDreg)) g.pvDreg = &g.avReg[0];
  if (!inRegs(g.pvSreg)) g.pvSreg = &g.avReg[0];
  g.vPrgBankReg &= 0x7F;
  g.vRomBankReg &= 0x7F;
  g.vRamBankReg &= 3;
  g.pvPrgBank = g.apvRomBankTable[g.vPrgBankReg];
  g.pvRomBank = g.apvRomBankTable[g.vRomBankReg];
  g.pvRamBank = g.apvRamBank[g.vRamBankReg];
  g.pvCache = g.pvRegisterWindow + 0x100;
  g.vMode &= 3;
  // This flag and the next are not in the freeze block, so they are derived. Any valid line is
  // taken as written by the console, which sends the next run through the cache instead of losing
  // such code.
  g.bCacheWritten = g.vCacheFlags != 0;
  g.bRanOnBus = g.bCacheActive;
  // The screen base and tables follow the window; the saved previous mode and
  // height must not let stale table pointers survive.
  g.vPrevMode = g.vPrevScreenHeight = 0xFFFFFFFF;
  SuperFXLoadRegisters();
}

// ---- Freeze block "SFX" ------------------------------------------------------

namespace {

#define SFX_INT(F) QVL_INT(SSuperFXState, F)
#define SFX_PTR(F, REF) QVL_POINTER(SSuperFXState, F, REF)
#define SFX_SCREEN(i) SFX_PTR(apvScreen[i], pvRamBase)
const StateFieldSpec SuperFXFields[] = {
    QVL_ARRAY(SSuperFXState, avReg), SFX_INT(vColorReg), SFX_INT(vPlotOptionReg), SFX_INT(vStatusReg),
    SFX_INT(vPrgBankReg), SFX_INT(vRomBankReg), SFX_INT(vRamBankReg), SFX_INT(vCacheBaseReg), SFX_INT(vCacheFlags),
    SFX_INT(vLastRamAdr), SFX_PTR(pvDreg, pvRegisterFile), SFX_PTR(pvSreg, pvRegisterFile), SFX_INT(vRomBuffer),
    SFX_INT(vPipe), SFX_INT(vPipeAdr), SFX_INT(vSign), SFX_INT(vZero), SFX_INT(vCarry), SFX_INT(vOverflow),
    SFX_INT(vErrorCode), SFX_INT(vIllegalAddress), SFX_INT(bBreakPoint), SFX_INT(vBreakPoint), SFX_INT(vStepPoint),
    SFX_INT(nRamBanks), SFX_INT(nRomBanks), SFX_INT(vMode), SFX_INT(vPrevMode), SFX_PTR(pvScreenBase, pvRamBase),
    SFX_SCREEN(0), SFX_SCREEN(1), SFX_SCREEN(2), SFX_SCREEN(3), SFX_SCREEN(4), SFX_SCREEN(5), SFX_SCREEN(6),
    SFX_SCREEN(7), SFX_SCREEN(8), SFX_SCREEN(9), SFX_SCREEN(10), SFX_SCREEN(11), SFX_SCREEN(12), SFX_SCREEN(13),
    SFX_SCREEN(14), SFX_SCREEN(15), SFX_SCREEN(16), SFX_SCREEN(17), SFX_SCREEN(18), SFX_SCREEN(19), SFX_SCREEN(20),
    SFX_SCREEN(21), SFX_SCREEN(22), SFX_SCREEN(23), SFX_SCREEN(24), SFX_SCREEN(25), SFX_SCREEN(26), SFX_SCREEN(27),
    SFX_SCREEN(28), SFX_SCREEN(29), SFX_SCREEN(30), SFX_SCREEN(31), QVL_ARRAY(SSuperFXState, x),
    SFX_INT(vScreenHeight), SFX_INT(vScreenRealHeight), SFX_INT(vPrevScreenHeight), SFX_INT(vScreenSize),
    SFX_PTR(pvRamBank, apvRamBank[0]), SFX_PTR(pvRomBank, apvRomBankTable[0]),
    SFX_PTR(pvPrgBank, apvRomBankTable[0]), SFX_PTR(apvRamBank[0], pvRamBase), SFX_PTR(apvRamBank[1], pvRamBase),
    SFX_PTR(apvRamBank[2], pvRamBase), SFX_PTR(apvRamBank[3], pvRamBase), SFX_INT(bCacheActive),
    SFX_PTR(pvCache, pvRegisterWindow), QVL_ARRAY(SSuperFXState, avCacheBackup), SFX_INT(vCounter),
    SFX_INT(vInstCount), SFX_INT(vSCBRDirty),
};
#undef SFX_SCREEN
#undef SFX_PTR
#undef SFX_INT
// Adding or removing a table entry stops the build here until the count is changed as well.
static_assert(QVL_FIELD_COUNT(SuperFXFields) == 79, "the SFX block has 79 fields");

// The only stored pointers used as they stand are the register choices;
// every other pointer is rebuilt from the bank numbers after the load.
const StatePointerBound SuperFXBounds[] = {
    {int32_t(offsetof(SSuperFXState, pvDreg)), sizeof SuperFXState.avReg},
    {int32_t(offsetof(SSuperFXState, pvSreg)), sizeof SuperFXState.avReg},
};

bool SuperFXCheck(const void *copy, int) {
  const SSuperFXState &c = *static_cast<const SSuperFXState *>(copy);
  auto aligned = [&](const uint32_t *p) {
    // Measured from the live avReg, not the copy's, because that is where the pointers lead. An
    // offset of 8 bytes is R2 and passes; 6 falls inside a register and fails.
    return (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(SuperFXState.avReg)) % sizeof(uint32_t) == 0;
  };
  return aligned(c.pvDreg) && aligned(c.pvSreg);
}

// The lambda is called on the spot, so the block is filled in and registered during static
// initialisation.
QvlFreezeBlockRegistrar SuperFXBlock([] {
  FreezeBlock b{};
  b.name = "SFX";
  b.order = OrderSFX;
  b.record = &SuperFXState;
  b.record_size = sizeof SuperFXState;
  b.fields = SuperFXFields;
  b.field_count = QVL_FIELD_COUNT(SuperFXFields);
  // Asked through a function, so the answer follows the setting at the time of the call, not at
  // start-up.
  b.present = [] { return EmulatorSettings.HasSuperFX; };
  // pvDreg and pvSreg are described relative to this pointer, so it must be right before they are
  // saved.
  b.pre_save = [] { SuperFXState.pvRegisterFile = SuperFXState.avReg; };
  b.check = SuperFXCheck;
  b.post_load = [](int) { SuperFXPostLoadState(); };
  b.pointer_bounds = SuperFXBounds;
  // Written by hand: it has to match the number of entries in SuperFXBounds.
  b.pointer_bound_count = 2;
  return b;
}());

}  // namespace
