// Cheat groups and their application: codes put in force remember the byte
// they replace, are refreshed once per frame and write it back when taken
// out of force.
#include "state/cheat.h"

#include "chips/chips.h"
#include "cpu/cpu.h"
#include "mem/memmap.h"

SCheatData CheatData;

namespace {

// The register-space byte of an I/O address: what was last written or set
// there, read without running the register's routine.
uint8_t PeekRegister(uint32_t address) {
  const uint32_t at = address & 0xFFFF;
  return (Memory.RegisterSpace && at < 0x8000) ? Memory.RegisterSpace[at] : OpenBus;
}

// Plain memory a chip block maps the address to (its RAM, not its ports).
uint8_t *ChipByte(MapEntry e, uint32_t address) {
  uint8_t *base = nullptr;
  switch (e) {
    case BlockSpc7110DataRom:
      base = SPC7110GetBasePointer(address);
      break;
    case BlockC4:
      base = C4GetBasePointer(uint16_t(address));
      break;
    case BlockObc1:
      base = OBC1GetBasePointer(uint16_t(address));
      break;
    case BlockBsx:
      base = BSXGetBasePointer(address);
      break;
    default:
      return nullptr;
  }
  return base ? QvlEntryPointer(reinterpret_cast<MapEntry>(base), address) : nullptr;
}

void MarkChanged() { CheatData.Changed = true; }

}  // namespace

// Reading a register or a chip port through its routine would shift the
// joypad serial line, advance a DSP result or an SPC7110 data stream, clear
// an interrupt flag: such blocks are peeked instead.
uint8_t QvlCheatReadByte(uint32_t address) {
  address &= 0xFFFFFF;
  const MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (QvlIsHostEntry(e)) return *QvlEntryPointer(e, address);
  switch (e) {
    case BlockCpuRegisters:
      return PeekRegister(address);
    case BlockPpuRegisters:
      if (CpuState.InDMAorHDMA && (address & 0xFF00) == 0x2100) return OpenBus;
      return PeekRegister(address);
    case BlockSpc7110DataPort:
      return PeekRegister(0x4800);
    case BlockSpc7110DataRom:
    case BlockC4:
    case BlockObc1:
    case BlockBsx: {
      const uint8_t *p = ChipByte(e, address);
      return p ? *p : OpenBus;
    }
    case BlockDsp:
    case BlockSetaDsp:
    case BlockSt018:
      return OpenBus;
    default:  // battery RAM, BW-RAM and the blocks that read as open bus
      return QvlReadBlockByte(e, address);
  }
}

// Writes to register blocks and chip ports would start DMA, latch the
// joypads or run chip commands: refused, like writes to read-only blocks.
void QvlCheatWriteByte(uint32_t address, uint8_t value) {
  address &= 0xFFFFFF;
  const MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (QvlIsHostEntry(e)) {
    *QvlEntryPointer(e, address) = value;
    return;
  }
  switch (e) {
    case BlockLoRomSram:
    case BlockSecondSlotSram:
    case BlockHiRomSram:
    case BlockSramUnmaskedWrite:
    case BlockBwRamWindow:
      QvlWriteBlockByte(e, value, address);
      break;
    case BlockC4:
    case BlockObc1:
    case BlockBsx:
      if (uint8_t *p = ChipByte(e, address)) *p = value;
      break;
    default:
      break;
  }
}

void QvlRefreshCheat(CheatCode &c) {
  const uint8_t cur = QvlCheatReadByte(c.Address);
  if (cur != c.Value) {
    c.Saved = cur;
    if (!c.Conditional) {
      QvlCheatWriteByte(c.Address, c.Value);
    } else if (cur == c.Compare) {
      if (!c.Armed) {
        c.Armed = true;
        QvlCheatWriteByte(c.Address, c.Value);
      }
    } else {
      c.Armed = false;
    }
  } else if (c.Conditional && c.Compare == cur) {
    c.Armed = true;
    c.Saved = cur;
    QvlCheatWriteByte(c.Address, c.Value);
  }
}

void QvlEnableCheat(CheatCode &c) {
  if (c.Applied) return;
  c.Applied = true;
  if (!CheatData.Switch) return;
  const uint8_t cur = QvlCheatReadByte(c.Address);
  if (c.Conditional) {
    if (c.Compare != cur) return;
    c.Armed = true;
  }
  c.Saved = cur;
  QvlCheatWriteByte(c.Address, c.Value);
}

void QvlDisableCheat(CheatCode &c) {
  if (!c.Applied) return;
  if (!CheatData.Switch) {
    c.Applied = false;
    return;
  }
  QvlRefreshCheat(c);
  c.Applied = false;
  if (!c.Conditional || c.Armed) QvlCheatWriteByte(c.Address, c.Saved);
  c.Armed = false;
}

int QvlAddCheatGroup(const char *name, const char *codes) {
  CheatGroup g = QvlBuildCheatGroup(name, codes);
  if (g.Codes.empty()) return -1;
  CheatData.Groups.push_back(std::move(g));
  MarkChanged();
  return int(CheatData.Groups.size()) - 1;
}

void QvlEnableCheatGroup(int index) {
  if (index < 0 || size_t(index) >= CheatData.Groups.size()) return;
  CheatGroup &g = CheatData.Groups[index];
  for (CheatCode &c : g.Codes) QvlEnableCheat(c);
  if (!g.Enabled) MarkChanged();
  g.Enabled = true;
}

void QvlDisableCheatGroup(int index) {
  if (index < 0 || size_t(index) >= CheatData.Groups.size()) return;
  CheatGroup &g = CheatData.Groups[index];
  for (CheatCode &c : g.Codes) QvlDisableCheat(c);
  if (g.Enabled) MarkChanged();
  g.Enabled = false;
}

void QvlEnableCheats() {
  if (CheatData.Switch) return;
  CheatData.Switch = true;
  for (CheatGroup &g : CheatData.Groups)
    if (g.Enabled)
      for (CheatCode &c : g.Codes) QvlEnableCheat(c);
}

void QvlDisableCheats() {
  if (!CheatData.Switch) return;
  for (CheatGroup &g : CheatData.Groups)
    if (g.Enabled)
      for (CheatCode &c : g.Codes) QvlDisableCheat(c);
  CheatData.Switch = false;
}

void QvlApplyCheats() {
  if (!CheatData.Switch) return;
  for (CheatGroup &g : CheatData.Groups)
    for (CheatCode &c : g.Codes)
      if (c.Applied) QvlRefreshCheat(c);
}

// Also what a new ROM starts with: the loaders call it before the new image
// is read, so the saved bytes go back into the old image and memory.
void QvlDeleteAllCheatGroups() {
  for (CheatGroup &g : CheatData.Groups) {
    for (CheatCode &c : g.Codes) QvlDisableCheat(c);
    g.Enabled = false;
  }
  CheatData.Groups.clear();
  CheatData.FileLoaded = false;
  CheatData.LoadedFile.clear();
  CheatData.Changed = false;
}

void QvlDeleteCheatGroup(int index) {
  if (index < 0 || size_t(index) >= CheatData.Groups.size()) return;
  for (CheatCode &c : CheatData.Groups[index].Codes) QvlDisableCheat(c);
  CheatData.Groups.erase(CheatData.Groups.begin() + index);
  MarkChanged();
}

int QvlReplaceCheatGroup(int index, const char *name, const char *codes) {
  if (index < 0 || size_t(index) >= CheatData.Groups.size()) return -1;
  QvlDisableCheatGroup(index);
  CheatGroup g = QvlBuildCheatGroup(name, codes);
  CheatData.Groups[index] = std::move(g);
  MarkChanged();
  return index;
}

std::string QvlCheatGroupTextAt(int index) {
  if (index < 0 || size_t(index) >= CheatData.Groups.size()) return std::string();
  return QvlCheatGroupText(CheatData.Groups[index]);
}
