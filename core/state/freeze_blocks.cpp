// The blocks of the console itself: processor, picture unit, DMA, memories,
// sound, controllers and line timing, with their tables, checks and the
// rebuilding after a load.
#include <cstring>
#include <string>
#include <vector>
#include "apu/apu.h"
#include "cpu/cpu.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "state/freeze_internal.h"

#if __has_include("input/ports.h")
#include "input/ports.h"
// SaveControllers and LoadControllers test this; without it a loaded controller block changes
// nothing outside ControllerImage.
#define QVL_HAVE_CONTROLLER_STATE 1
#else
// Until the controller layer exists the block is written from a zero record.
struct ControllerReadState {
  uint8_t ver;
  uint8_t port1_read_idx[2];
  uint8_t dummy1[4];
  uint8_t port2_read_idx[2];
  uint8_t dummy2[4];
  uint8_t mouse_speed[2];
  uint8_t justifier_select;
  uint8_t dummy3[8];
  uint8_t pad_read, pad_read_last;
  uint8_t internal[60];
  uint8_t internal_macs[5];
};
#endif

namespace {

// Table order is payload order: the stream holds no field names, so swapping two entries breaks
// existing states. A field added without raising the version, like CycleCount, must stand last,
// because a shorter payload lacks only its tail. CPU_IRQActive takes space in version 6 payloads
// alone and is decoded into RetiredValues for ConvertVersion6.
const StateFieldSpec CpuFields[] = {
    QVL_INT(SCpuState, Cycles), QVL_INT(SCpuState, PrevCycles), QVL_INT(SCpuState, V_Counter),
    QVL_INT(SCpuState, Flags), QVL_RETIRED(CPU_IRQActive, 6, 7), QVL_INT(SCpuState, IRQPending),
    QVL_INT(SCpuState, MemSpeed), QVL_INT(SCpuState, MemSpeedx2), QVL_INT(SCpuState, FastROMSpeed),
    QVL_INT(SCpuState, InDMA), QVL_INT(SCpuState, InHDMA), QVL_INT(SCpuState, InDMAorHDMA),
    QVL_INT(SCpuState, InWRAMDMAorHDMA), QVL_INT(SCpuState, HDMARanInDMA), QVL_INT(SCpuState, WhichEvent),
    QVL_INT(SCpuState, NextEvent), QVL_INT(SCpuState, WaitingForInterrupt),
    QVL_SKIPPED("WaitAddress", 4, 6, 7), QVL_SKIPPED("WaitCounter", 4, 6, 7),
    QVL_SKIPPED("PBPCAtOpcodeStart", 4, 6, 7), QVL_INT_V(SCpuState, NMIPending, 7),
    QVL_INT_V(SCpuState, IRQLine, 7), QVL_INT_V(SCpuState, IRQTransition, 7),
    QVL_INT_V(SCpuState, IRQLastState, 7), QVL_INT_V(SCpuState, IRQExternal, 7),
    QVL_INT_V(SCpuState, CycleCount, 12),  // zero in earlier version 12 states
};

// This block has no hooks of its own. LoadCpu derives the shifted banks, program base and opcode
// tables from CpuRegisters, so these values must be in place before it runs.
const StateFieldSpec RegisterFields[] = {
    QVL_INT(SCpuRegisters, PB),  QVL_INT(SCpuRegisters, DB),  QVL_INT(SCpuRegisters, P.W),
    QVL_INT(SCpuRegisters, A.W), QVL_INT(SCpuRegisters, D.W), QVL_INT(SCpuRegisters, S.W),
    QVL_INT(SCpuRegisters, X.W), QVL_INT(SCpuRegisters, Y.W), QVL_INT(SCpuRegisters, PCw),
};

// The four skipped ClockedMulDiv entries still take 1 + 4 + 2 + 1 = 8 bytes of a version 12
// payload. Dropping them would shift IRQDmaHold and everything after it.
const StateFieldSpec TimingFields[] = {
    QVL_INT(STimingState, H_Max_Master),  QVL_INT(STimingState, H_Max),
    QVL_INT(STimingState, V_Max_Master),  QVL_INT(STimingState, V_Max),
    QVL_INT(STimingState, HBlankStart),   QVL_INT(STimingState, HBlankEnd),
    QVL_INT(STimingState, HDMAInit),      QVL_INT(STimingState, HDMAStart),
    QVL_INT(STimingState, NMITriggerPos), QVL_INT(STimingState, WRAMRefreshPos),
    QVL_INT(STimingState, RenderPos),     QVL_INT(STimingState, InterlaceField),
    QVL_INT(STimingState, DMACPUSync),    QVL_INT(STimingState, NMIDMADelay),
    QVL_INT(STimingState, IRQFlagChanging), QVL_INT(STimingState, APUSpeedup),
    QVL_INT_V(STimingState, IRQTriggerCycles, 7), QVL_INT_V(STimingState, APUAllowTimeOverflow, 7),
    QVL_INT_V(STimingState, NextIRQTimer, 11),
    // Written by version 12 states only since these fields came; earlier
    // ones read as zeros, an idle multiplier/divider and no held IRQ. The
    // first multiplier/divider fields, timed in master clocks, are written
    // as zeros and not read: such a state's unit loads idle.
    QVL_SKIPPED("ClockedMulDivKind", 1, 12, FREEZE_STILL_CURRENT),
    QVL_SKIPPED("ClockedMulDivStart", 4, 12, FREEZE_STILL_CURRENT),
    QVL_SKIPPED("ClockedMulDivOperand", 2, 12, FREEZE_STILL_CURRENT),
    QVL_SKIPPED("ClockedMulDivFactor", 1, 12, FREEZE_STILL_CURRENT),
    QVL_INT_V(STimingState, IRQDmaHold, 12), QVL_INT_V(STimingState, IRQDmaHoldStart, 12),
    // The unit timed in CPU cycles (against CpuState.CycleCount).
    QVL_INT_V(STimingState, MulDivKind, 12), QVL_INT_V(STimingState, MulDivSteps, 12),
    QVL_INT_V(STimingState, MulDivShifter, 12), QVL_INT_V(STimingState, MulDivWrite, 12),
};

const StateFieldSpec ControllerFields[] = {
    QVL_INT(ControllerReadState, ver),        QVL_ARRAY(ControllerReadState, port1_read_idx),
    QVL_ARRAY(ControllerReadState, dummy1),   QVL_ARRAY(ControllerReadState, port2_read_idx),
    QVL_ARRAY(ControllerReadState, dummy2),   QVL_ARRAY(ControllerReadState, mouse_speed),
    QVL_INT(ControllerReadState, justifier_select), QVL_ARRAY(ControllerReadState, dummy3),
    QVL_INT(ControllerReadState, pad_read),   QVL_INT(ControllerReadState, pad_read_last),
    QVL_ARRAY(ControllerReadState, internal), QVL_ARRAY_V(ControllerReadState, internal_macs, 10),
};

// Tables with one entry per array element, built once with indexed names.
struct IndexedTable {
  std::vector<StateFieldSpec> fields;
  std::vector<std::string> names;  // reserved up front so the pointers stay
  // n has to cover all names that will be added. If names grew past it, the strings would move,
  // and a short string usually keeps its text inside itself, so name pointers already handed out
  // would dangle.
  explicit IndexedTable(size_t n) { names.reserve(n); fields.reserve(n); }
  void Add(int32_t offset, int32_t size, int32_t kind, const std::string &name, uint16_t from = 6) {
    names.push_back(name);
    fields.push_back(StateFieldSpec{offset, 0, size, kind, from, FREEZE_STILL_CURRENT, names.back().c_str()});
  }
  void Add(const StateFieldSpec &f) { fields.push_back(f); }
};

// The saved width is the member's own size, so changing a member's type in SPpuState also changes
// how states already written are read.
#define PPU_INT(F) t.Add(int32_t(offsetof(SPpuState, F)), QVL_MEMBER_SIZE(SPpuState, F), FieldInteger, #F)

// Built on first use and never freed, because the registered block keeps pointing into fields. Of
// the 1200 reserved names 1155 are used: 71 single members, 24 for BG, 1024 for OBJ and 36 for the
// clip windows.
const IndexedTable &PpuTable() {
  static IndexedTable *table = nullptr;
  if (table) return *table;
  table = new IndexedTable(1200);
  IndexedTable &t = *table;
  PPU_INT(VMA.High); PPU_INT(VMA.Increment); PPU_INT(VMA.Address); PPU_INT(VMA.Mask1);
  PPU_INT(VMA.FullGraphicCount); PPU_INT(VMA.Shift); PPU_INT(WRAM);
  for (int n = 0; n < 4; n++) {
    std::string b = "BG[" + std::to_string(n) + "].";
    // The widths below are written out by hand and must match the member types, since LoadNative
    // and StoreNative move exactly that many bytes. BG[2].HOffset lies at the offset of BG, plus 2
    // * sizeof(SPpuBg), plus the offset of HOffset.
    int32_t base = int32_t(offsetof(SPpuState, BG) + n * sizeof(SPpuBg));
    t.Add(base + int32_t(offsetof(SPpuBg, SCBase)), 2, FieldInteger, b + "SCBase");
    t.Add(base + int32_t(offsetof(SPpuBg, HOffset)), 2, FieldInteger, b + "HOffset");
    t.Add(base + int32_t(offsetof(SPpuBg, VOffset)), 2, FieldInteger, b + "VOffset");
    t.Add(base + int32_t(offsetof(SPpuBg, BGSize)), 1, FieldInteger, b + "BGSize");
    t.Add(base + int32_t(offsetof(SPpuBg, NameBase)), 2, FieldInteger, b + "NameBase");
    t.Add(base + int32_t(offsetof(SPpuBg, SCSize)), 2, FieldInteger, b + "SCSize");
  }
  PPU_INT(BGMode); PPU_INT(BG3Priority); PPU_INT(CGFLIP); PPU_INT(CGFLIPRead); PPU_INT(CGADD);
  // Older payloads are not disturbed by a version 11 field in mid-table: ApplyRecordCopy passes
  // over it without consuming bytes.
  t.Add(QVL_INT_V(SPpuState, CGSavedByte, 11));
  t.Add(QVL_ARRAY(SPpuState, CGDATA));
  for (int n = 0; n < 128; n++) {
    std::string b = "OBJ[" + std::to_string(n) + "].";
    int32_t base = int32_t(offsetof(SPpuState, OBJ) + n * sizeof(SPpuObj));
    t.Add(base + int32_t(offsetof(SPpuObj, HPos)), 2, FieldInteger, b + "HPos");
    t.Add(base + int32_t(offsetof(SPpuObj, VPos)), 2, FieldInteger, b + "VPos");
    t.Add(base + int32_t(offsetof(SPpuObj, HFlip)), 1, FieldInteger, b + "HFlip");
    t.Add(base + int32_t(offsetof(SPpuObj, VFlip)), 1, FieldInteger, b + "VFlip");
    t.Add(base + int32_t(offsetof(SPpuObj, Name)), 2, FieldInteger, b + "Name");
    t.Add(base + int32_t(offsetof(SPpuObj, Priority)), 1, FieldInteger, b + "Priority");
    t.Add(base + int32_t(offsetof(SPpuObj, Palette)), 1, FieldInteger, b + "Palette");
    t.Add(base + int32_t(offsetof(SPpuObj, Size)), 1, FieldInteger, b + "Size");
  }
  PPU_INT(OBJThroughMain); PPU_INT(OBJThroughSub); PPU_INT(OBJAddition); PPU_INT(OBJNameBase);
  PPU_INT(OBJNameSelect); PPU_INT(OBJSizeSelect); PPU_INT(OAMAddr); PPU_INT(SavedOAMAddr);
  PPU_INT(OAMPriorityRotation); PPU_INT(OAMFlip); PPU_INT(OAMReadFlip); PPU_INT(OAMTileAddress);
  PPU_INT(OAMWriteRegister);
  t.Add(QVL_ARRAY(SPpuState, OAMData));
  PPU_INT(FirstSprite); PPU_INT(LastSprite); PPU_INT(HTimerEnabled); PPU_INT(VTimerEnabled);
  PPU_INT(HTimerPosition); PPU_INT(VTimerPosition); PPU_INT(IRQHBeamPos); PPU_INT(IRQVBeamPos);
  PPU_INT(HBeamFlip); PPU_INT(VBeamFlip); PPU_INT(HBeamPosLatched); PPU_INT(VBeamPosLatched);
  PPU_INT(GunHLatch); PPU_INT(GunVLatch); PPU_INT(HVBeamCounterLatched); PPU_INT(Mode7HFlip);
  PPU_INT(Mode7VFlip); PPU_INT(Mode7Repeat); PPU_INT(MatrixA); PPU_INT(MatrixB); PPU_INT(MatrixC);
  PPU_INT(MatrixD); PPU_INT(CentreX); PPU_INT(CentreY); PPU_INT(M7HOFS); PPU_INT(M7VOFS);
  PPU_INT(Mosaic); PPU_INT(MosaicStart);
  t.Add(QVL_ARRAY(SPpuState, BGMosaic));
  PPU_INT(Window1Left); PPU_INT(Window1Right); PPU_INT(Window2Left); PPU_INT(Window2Right);
  PPU_INT(RecomputeClipWindows);
  static const char *const clipNames[6] = {"ClipCounts", "ClipWindowOverlapLogic", "ClipWindow1Enable",
                                           "ClipWindow2Enable", "ClipWindow1Inside", "ClipWindow2Inside"};
  const size_t clipOffsets[6] = {offsetof(SPpuState, ClipCounts),        offsetof(SPpuState, ClipWindowOverlapLogic),
                                 offsetof(SPpuState, ClipWindow1Enable), offsetof(SPpuState, ClipWindow2Enable),
                                 offsetof(SPpuState, ClipWindow1Inside), offsetof(SPpuState, ClipWindow2Inside)};
  // The element index is the outer loop, so the payload holds all six settings of element 0, then
  // those of element 1, and so on. Exchanging the loops would keep the length but scramble
  // existing states. Adding n straight to the offset works because the elements are one byte wide.
  for (int n = 0; n < 6; n++)
    for (int k = 0; k < 6; k++)
      t.Add(int32_t(clipOffsets[k]) + n, 1, FieldInteger, std::string(clipNames[k]) + "[" + std::to_string(n) + "]");
  PPU_INT(ForcedBlanking); PPU_INT(FixedColourRed); PPU_INT(FixedColourGreen); PPU_INT(FixedColourBlue);
  PPU_INT(Brightness); PPU_INT(ScreenHeight); PPU_INT(Need16x8Mulitply); PPU_INT(BGnxOFSbyte);
  PPU_INT(M7byte); PPU_INT(HDMA); PPU_INT(HDMAEnded); PPU_INT(OpenBus1); PPU_INT(OpenBus2);
  t.Add(QVL_INT_V(SPpuState, VRAMReadBuffer, 11));
  return t;
}

const IndexedTable &DmaTable() {
  static IndexedTable *table = nullptr;
  if (table) return *table;
  // Exactly full: 8 channels with 16 fields each make 128 names. One more DMA_INT per channel
  // needs 136 here.
  table = new IndexedTable(128);
  IndexedTable &t = *table;
  for (int n = 0; n < 8; n++) {
    std::string b = "dma[" + std::to_string(n) + "].";
    // Offsets count from the start of the whole eight-channel array, since DmaImage is registered
    // as one record.
    int32_t base = int32_t(n * sizeof(SDmaChannel));
#define DMA_INT(F) t.Add(base + int32_t(offsetof(SDmaChannel, F)), QVL_MEMBER_SIZE(SDmaChannel, F), FieldInteger, b + #F)
    DMA_INT(ReverseTransfer); DMA_INT(HDMAIndirectAddressing); DMA_INT(UnusedBit43x0);
    DMA_INT(AAddressFixed); DMA_INT(AAddressDecrement); DMA_INT(TransferMode); DMA_INT(BAddress);
    DMA_INT(AAddress); DMA_INT(ABank); DMA_INT(DMACount_Or_HDMAIndirectAddress); DMA_INT(IndirectBank);
    DMA_INT(Address); DMA_INT(Repeat); DMA_INT(LineCount); DMA_INT(UnknownByte); DMA_INT(DoTransfer);
#undef DMA_INT
  }
  return t;
}

// The DMA block's record. SaveDma fills it from the live channels and LoadDma copies it back, so
// decoding the block does not touch dma itself.
SDmaChannel DmaImage[8];
ControllerReadState ControllerImage;
uint8_t SoundImage[SOUND_SNAPSHOT_SIZE];
// Carries flag bits of the running machine across a load, from RememberFlags to LoadCpu.
uint32_t RememberedCpuFlags;

// Checks: values that size a loop, pick a table entry or index memory.
bool CheckCpu(const void *copy, int) {
  // The copy has the record's layout but is not the live record, so a refusal leaves CpuState as
  // it was.
  const SCpuState &c = *static_cast<const SCpuState *>(copy);
  // The line machine only knows these events; any other would never move on.
  if (c.WhichEvent < EVENT_HBLANK_START || c.WhichEvent > EVENT_WRAM_REFRESH) return false;
  // Cycle values may be negative. Both ends are exclusive, so -1048575 to 1048575 passes, and
  // V_Counter may run from 0 to 1023.
  return c.V_Counter >= 0 && c.V_Counter < 1024 && c.Cycles > -(1 << 20) && c.Cycles < (1 << 20) &&
         c.NextEvent > -(1 << 20) && c.NextEvent < (1 << 20);
}

bool CheckPpu(const void *copy, int) {
  const SPpuState &p = *static_cast<const SPpuState *>(copy);
  if (p.BGMode > 7 || p.Brightness > 15 || p.OBJSizeSelect > 7 || p.Mosaic > 16) return false;
  if (p.FirstSprite > 127 || p.LastSprite > 127 || p.OAMAddr > 0x1FF || p.SavedOAMAddr > 0x1FF) return false;
  if (p.ScreenHeight != SNES_HEIGHT && p.ScreenHeight != SNES_HEIGHT_EXTENDED) return false;
  // WRAM is a position in 128 KB of memory, so 0x1FFFF is the last value accepted.
  if (p.WRAM > 0x1FFFF || p.VMA.Shift > 7) return false;
  for (int n = 0; n < 6; n++)
    if (p.ClipWindowOverlapLogic[n] > 3) return false;
  for (int n = 0; n < 4; n++)
    if (p.BG[n].SCSize > 3) return false;
  for (const SPpuObj &o : p.OBJ)
    if (o.Name > 0x1FF || o.Priority > 3 || o.Palette > 7) return false;
  return true;
}

bool CheckDma(const void *copy, int) {
  const SDmaChannel *d = static_cast<const SDmaChannel *>(copy);
  for (int n = 0; n < 8; n++)
    if (d[n].TransferMode > 7 || d[n].LineCount > 0x80) return false;
  return true;
}

bool CheckTiming(const void *copy, int) {
  const STimingState &t = *static_cast<const STimingState *>(copy);
  // Every event of a line must fall inside the line, and a line must be long
  // enough to pay for the refresh pause, or the line machine never ends one.
  if (t.H_Max_Master < 256 || t.H_Max_Master > 4096 || t.H_Max < t.H_Max_Master - 4 || t.H_Max > t.H_Max_Master)
    return false;
  // V_Max may exceed V_Max_Master by one line at most: with 262, both 262 and 263 pass.
  if (t.V_Max_Master < 64 || t.V_Max_Master > 1024 || t.V_Max < t.V_Max_Master || t.V_Max > t.V_Max_Master + 1)
    return false;
  // The limit is H_Max_Master - 4 because H_Max may be that much shorter. With 1364 a line may
  // last only 1360 cycles, so 1359 is the last position accepted.
  const int32_t positions[] = {t.HBlankStart, t.HBlankEnd, t.HDMAInit, t.HDMAStart, t.WRAMRefreshPos, t.RenderPos};
  for (int32_t p : positions)
    if (p < 0 || p >= t.H_Max_Master - 4) return false;
  if (t.DMACPUSync < 0 || t.DMACPUSync > 1024 || t.NMIDMADelay < 0 || t.NMIDMADelay > 1024) return false;
  if (t.MulDivKind > MULDIV_DIVIDE || t.IRQDmaHold > 4) return false;
  // Steps and shifter are tested only while an operation is running, so an idle unit passes with
  // whatever is left in them. A multiplication may stand at step 0 to 7, a division at 0 to 15.
  if (t.MulDivKind && (t.MulDivSteps >= (t.MulDivKind == MULDIV_MULTIPLY ? 8 : 16) || t.MulDivShifter > 0x7F8000))
    return false;
  if (t.IRQDmaHoldStart < -(1 << 20) || t.IRQDmaHoldStart > (1 << 20)) return false;
  return t.IRQTriggerCycles >= 0 && t.IRQTriggerCycles < 1024;
}

// Version 11 states know neither the stepping multiplier/divider nor the
// held IRQ: their results are final and nothing waits.
void LoadTiming(int version) {
  // Payloads below version 12 have no bytes for these two fields, so ApplyRecordCopy leaves them
  // at their earlier values and they have to be cleared here.
  if (version < 12) {
    TimingState.MulDivKind = 0;
    TimingState.IRQDmaHold = 0;
  }
}

void SaveTiming() {
  // The field flag is bit 7 of register 0x213F, fetched just before the record is encoded. With no
  // register space InterlaceField keeps its last value.
  if (Memory.RegisterSpace) TimingState.InterlaceField = (Memory.RegisterSpace[0x213F] & 0x80) ? 1 : 0;
}
void SaveDma() { memcpy(DmaImage, dma, sizeof DmaImage); }
void SaveSound() { QvlSaveAPUState(SoundImage); }
void SaveControllers() {
#if QVL_HAVE_CONTROLLER_STATE
  QvlControlPreSaveState(&ControllerImage);
#else
  // Clears what an earlier load may have left in the image.
  memset(&ControllerImage, 0, sizeof ControllerImage);
#endif
}

void RememberFlags() { RememberedCpuFlags = CpuState.Flags; }

// Old states: derive what version 7 added.
void ConvertVersion6() {
  printf("Converting old snapshot version %d to %d\n...", FreezeLoadVersion, FREEZE_VERSION);
  CpuState.IRQTransition = CpuState.IRQLastState = 0;
  // The loaded Flags supply the pending NMI (0x80) and the IRQ line (0x800), which version 6 did
  // not store as fields.
  CpuState.NMIPending = (CpuState.Flags & 0x80) ? 1 : 0;
  CpuState.IRQLine = (CpuState.Flags & 0x800) ? 1 : 0;
  // Bit 1 is masked out first: a retired value of 2 gives 0, while 1 or 3 gives 1.
  CpuState.IRQExternal = (RetiredValues.CPU_IRQActive & ~2) ? 1 : 0;
  // Indexed by the old event number, 0 to 12: old events 6 and 7 both become 4, and old event 12
  // becomes 1.
  static const uint8_t renumber[13] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 1};
  if (CpuState.WhichEvent <= 12) CpuState.WhichEvent = renumber[CpuState.WhichEvent];
}

// Rebuilds execution state that is not saved but follows from CpuRegisters, so both the CPU and
// the REG record must have been applied before it is called.
void LoadCpu(int version) {
  if (version < 7) ConvertVersion6();
  QvlIdleEventCount++;  // no polling turn is timed across a load
  QvlFrameEndedAtBoundary = true;  // states are taken between frames
  // The OR only adds: bits of 0x207 set in the running machine stay set whatever the state says,
  // and none is cleared. Remembered flags of 0x281 contribute 0x201.
  CpuState.Flags |= RememberedCpuFlags & 0x207;
  SCpuRegisters &r = CpuRegisters;
  CpuExecState.ShiftedPB = r.PBPC & 0xFF0000;
  CpuExecState.ShiftedDB = uint32_t(r.DB) << 16;
  QvlSetProgramBase(r.PBPC);
  QvlUnpackStatus();
  // NextIRQTimer debuted in version 11, so for older states it has to be computed instead of read.
  if (version < 11) QvlComputeTimerIrqCycles(0);
  // With bit 0 of P.H set the pair of tables is fixed; otherwise the choice is left to
  // QvlSelectOpcodeTable.
  if (r.P.H & 1) {
    CpuExecState.OpcodeTable = OpcodeTableSet[4];
    CpuExecState.LengthTable = OpcodeLengthTable[0];
  } else {
    QvlSelectOpcodeTable();
  }
}

void LoadDma(int) {
  memcpy(dma, DmaImage, sizeof DmaImage);
  // These flags arrived with the CPU block, which must therefore be applied before this hook.
  // States are taken between frames, so no transfer is under way, and a leftover flag would claim
  // one.
  CpuState.InDMA = CpuState.InHDMA = CpuState.InDMAorHDMA = CpuState.InWRAMDMAorHDMA = 0;
  CpuState.HDMARanInDMA = 0;
}

void LoadPpu(int) {
  // Cached tiles belong to the previous VRAM contents and would otherwise be drawn in place of the
  // loaded ones.
  QvlInvalidateTileCaches();
  QvlUpdateBrightnessTables();
  QvlBuildDirectColourTables();
  PpuInternalState.PaletteDirty = PpuInternalState.ObjListsDirty = 1;
  PpuInternalState.RenderThisFrame = 1;
  PpuInternalState.Interlace = 0;
  QvlRecomputeScreenMode();
  // Wipes the old picture, 478 rows of it, when there is a buffer. The cast widens the stride
  // before the multiplication.
  if (GraphicsState.MainColourBuffer)
    memset(GraphicsState.MainColourBuffer, 0, size_t(GraphicsState.FrameStrideBytes) * 478);
}

void LoadSound(int version) {
  // Up to version 7 the converter does the whole job, hence the return without QvlLoadAPUState.
  if (version <= 7) {
    printf("Using old APU snapshot loader (snapshot version %d, current is %d)\n", version, FREEZE_VERSION);
    // The length is capped at the size of the image, so the converter is never told of more bytes
    // than the array has.
    QvlConvertOldAPUState(SoundImage, FreezeSoundLength < sizeof SoundImage ? FreezeSoundLength : sizeof SoundImage);
    return;
  }
  if (version < FREEZE_VERSION) {
    printf("Adjusting old APU snapshot (snapshot version %d, current is %d)\n", version, FREEZE_VERSION);
    // The order of the two moves matters: the second writes bytes 66213 to 66340, which cover the
    // first one's source, 66214 to 66229. Swapped, those 16 bytes would be overwritten before they
    // were moved.
    memmove(SoundImage + 66342, SoundImage + 66214, 16);
    memmove(SoundImage + 66213, SoundImage + 65700, 128);
  }
  QvlLoadAPUState(SoundImage);
}

void LoadControllers(int) {
#if QVL_HAVE_CONTROLLER_STATE
  QvlControlPostLoadState(&ControllerImage);
#endif
}

// Raw blocks take a function, not a pointer, so the address is looked up when the block is used
// and a buffer allocated after registration is still found.
uint8_t *VramMemory() { return Memory.VRAM; }
uint8_t *WorkRamMemory() { return Memory.WorkRAM; }
uint8_t *SramMemory() { return Memory.SRAM; }
uint8_t *RegisterMemory() { return Memory.RegisterSpace; }
uint8_t *SoundMemory() { return SoundImage; }

FreezeBlock RecordBlock(const char *name, int32_t order, void *record, uint32_t size, const StateFieldSpec *f,
                        int32_t count) {
  // All hooks start out null and the caller sets those it needs. The name and the field table are
  // kept as pointers and must outlive the registry.
  FreezeBlock b{};
  b.name = name;
  b.order = order;
  b.record = record;
  b.record_size = size;
  b.fields = f;
  b.field_count = count;
  return b;
}

FreezeBlock RawBlock(const char *name, int32_t order, uint8_t *(*raw)(), uint32_t size) {
  FreezeBlock b{};
  b.name = name;
  b.order = order;
  b.raw = raw;
  b.raw_size = size;
  return b;
}

}  // namespace

// LoadSound takes this as the number of bytes in SoundImage to convert for version 7 and older.
uint32_t FreezeSoundLength;

void QvlRegisterConsoleFreezeBlocks() {
  static bool done = false;
  if (done) return;
  done = true;
  FreezeBlock b = RecordBlock("CPU", OrderCPU, &CpuState, sizeof CpuState, CpuFields, QVL_FIELD_COUNT(CpuFields));
  b.check = CheckCpu;
  // Without this hook LoadCpu would merge in zero or the flags remembered at some earlier load.
  b.pre_reset = RememberFlags;
  b.post_load = LoadCpu;
  QvlRegisterFreezeBlock(b);
  QvlRegisterFreezeBlock(RecordBlock("REG", OrderREG, &CpuRegisters, sizeof CpuRegisters, RegisterFields,
                                     QVL_FIELD_COUNT(RegisterFields)));
  const IndexedTable &ppu = PpuTable();
  // b is reused, but each RecordBlock result starts with empty hooks, so none of the CPU hooks
  // carry over.
  b = RecordBlock("PPU", OrderPPU, &PpuState, sizeof PpuState, ppu.fields.data(), int32_t(ppu.fields.size()));
  b.check = CheckPpu;
  b.post_load = LoadPpu;
  QvlRegisterFreezeBlock(b);
  const IndexedTable &dmaTable = DmaTable();
  b = RecordBlock("DMA", OrderDMA, DmaImage, sizeof DmaImage, dmaTable.fields.data(), int32_t(dmaTable.fields.size()));
  b.pre_save = SaveDma;
  b.check = CheckDma;
  b.post_load = LoadDma;
  QvlRegisterFreezeBlock(b);
  QvlRegisterFreezeBlock(RawBlock("VRA", OrderVRA, VramMemory, sizeof Memory.VRAM));
  QvlRegisterFreezeBlock(RawBlock("RAM", OrderRAM, WorkRamMemory, sizeof Memory.WorkRAM));
  // The size is read now and, as later calls return early, not again, so SramStorageSize must be
  // set before registration.
  QvlRegisterFreezeBlock(RawBlock("SRA", OrderSRA, SramMemory, Memory.SramStorageSize));
  QvlRegisterFreezeBlock(RawBlock("FIL", OrderFIL, RegisterMemory, 0x8000));
  b = RawBlock("SND", OrderSND, SoundMemory, SOUND_SNAPSHOT_SIZE);
  b.pre_save = SaveSound;
  b.post_load = LoadSound;
  QvlRegisterFreezeBlock(b);
  b = RecordBlock("CTL", OrderCTL, &ControllerImage, sizeof ControllerImage, ControllerFields,
                  QVL_FIELD_COUNT(ControllerFields));
  b.pre_save = SaveControllers;
  b.post_load = LoadControllers;
  QvlRegisterFreezeBlock(b);
  b = RecordBlock("TIM", OrderTIM, &TimingState, sizeof TimingState, TimingFields, QVL_FIELD_COUNT(TimingFields));
  b.pre_save = SaveTiming;
  b.check = CheckTiming;
  b.post_load = LoadTiming;
  QvlRegisterFreezeBlock(b);
}
