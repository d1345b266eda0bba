// General DMA transfers and per-line HDMA of the eight channels.
#include <cstdio>
#include <cstring>
#include "cpu/dma.h"
#include "force_inline.h"
#include "chips/chips.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "cpu/timing.h"

SDmaChannel dma[8];
uint8_t DmaPendingChannels;
uint8_t *HdmaSourcePointers[8];
uint8_t Sdd1DmaBuffer[0x10000];

namespace {

// B-register offsets of successive bytes, by transfer mode (the pattern
// repeats every four bytes).
const uint8_t kModeOffsets[8][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
    {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
};
// Bytes per HDMA line, by transfer mode.
const uint8_t kHdmaBytes[8] = {1, 2, 2, 4, 4, 4, 2, 4};

// The SPC7110 source's decompressed bytes for one transfer.
uint8_t Spc7110DmaBuffer[0x10000];

// Bank base as an integer: it may lie before the buffer it serves.
inline uintptr_t BaseAddressOf(uint32_t a) { return reinterpret_cast<uintptr_t>(QvlGetBasePointer(a)); }

inline uint8_t ByteAt(uintptr_t base, uint16_t position) {
  return *reinterpret_cast<const uint8_t *>(base + position);
}

inline uint8_t WramRule(uint8_t bank, uint16_t offset) {
  return (bank == 0x7E || bank == 0x7F || (!(bank & 0x40) && offset < 0x2000)) ? 1 : 0;
}

inline void RunDueEvents() {
  while (CpuState.Cycles >= CpuState.NextEvent) QvlProcessTimingEvent();
}

// HDMA halts the CPU as a general DMA does: it starts at the DMA clock's next
// edge and takes 8 clocks for itself; returns where the halt began.
inline uint32_t BeginHdmaTime() {
  const uint32_t start = QvlClocksBeforeLine + uint32_t(CpuState.Cycles);
  CpuState.Cycles += QvlDmaClockWait(CpuState.Cycles) + 8 + (TimingState.DMACPUSync - 18);
  return start;
}
// Then the CPU waits for a whole number of its cycles (taken as code-byte
// cycles) since the halt; within a general DMA it is halted anyway.
inline void EndHdmaTime(uint32_t start) {
  const int32_t clock = CpuState.MemSpeed;
  if (CpuState.InDMA || clock <= 0) return;
  const uint32_t elapsed = QvlClocksBeforeLine + uint32_t(CpuState.Cycles) - start;
  CpuState.Cycles += clock - int32_t(elapsed % uint32_t(clock));
}

// The SA-1's waits around a transfer that it may share a memory with.
bool Sa1Sharing = false;
QvlSA1Share Sa1Previous;

// Ends a transfer (the $420B write holds an interrupt that came due meanwhile).
bool EndTransfer(bool complete) {
  if (Sa1Sharing) {
    Sa1Sharing = false;
    SA1ShareEnd(Sa1Previous);
  }
  CpuState.InDMA = CpuState.InDMAorHDMA = CpuState.InWRAMDMAorHDMA = 0;
  CpuState.ActiveDmaChannel = -1;
  return complete;
}

// ---------------------------------------------------------------------------
// SA-1 character conversion: the SA-1's packed bitmap turned into planar
// characters for VRAM.

// The conversion buffer is the last 64 KB of the ROM area, with room for one
// character more in the storage's margin behind it.
constexpr uint32_t kSa1BufferOffset = CMemory::MAX_ROM_SIZE - 0x10000;
static_assert(0x8000 + kSa1BufferOffset + 0x10000 + 63 <= CMemory::ROM_STORAGE_SIZE,
              "the ROM storage leaves room for one character past the conversion buffer");

// End (exclusive) of the host memory that src lies in: one of the memories
// the block maps point into, else the end of the 4 KB block it came from (the
// only extent known for a chip's memory).
uintptr_t SourceLimit(uintptr_t src, uintptr_t blockEnd) {
  struct Range {
    const uint8_t *data;
    size_t size;
  };
  const Range ranges[] = {
      {Memory.RomStorage.data(), Memory.RomStorage.size()},
      {Memory.SramStorage.data(), Memory.SramStorage.size()},
      {Memory.WorkRAM, sizeof Memory.WorkRAM},
      {Memory.SuperFXRomStorage.data(), Memory.SuperFXRomStorage.size()},
  };
  for (const Range &r : ranges) {
    const uintptr_t lo = reinterpret_cast<uintptr_t>(r.data);
    if (r.data && src >= lo && src - lo < r.size) return lo + r.size;
  }
  return blockEnd;
}

// One character of Depth bits per pixel: row r is the Depth bytes at
// line + r * rowBytes; bytes at or past limit read as 0. Each output byte is
// one bit plane of a row with the row's first pixel in bit 7.
template <int Depth>
void ConvertCharacter(uintptr_t line, uint32_t rowBytes, uintptr_t limit, uint8_t *out) {
  for (int r = 0; r < 8; r++) {
    const uintptr_t row = line + uintptr_t(r) * rowBytes;
    uint8_t bytes[Depth];
    if (row < limit && limit - row >= uintptr_t(Depth)) {
      memcpy(bytes, reinterpret_cast<const uint8_t *>(row), Depth);
    } else {
      for (int j = 0; j < Depth; j++) bytes[j] = row + j < limit ? *reinterpret_cast<const uint8_t *>(row + j) : 0;
    }
    uint8_t pixels[8];
    for (int x = 0; x < 8; x++) {
      if (Depth == 2) pixels[x] = uint8_t((bytes[x >> 2] >> ((x & 3) * 2)) & 3);
      else if (Depth == 4) pixels[x] = uint8_t((bytes[x >> 1] >> ((x & 1) * 4)) & 15);
      else pixels[x] = bytes[x];
    }
    for (int m = 0; m < Depth; m++) {
      unsigned plane = 0;
      for (int x = 0; x < 8; x++) plane = (plane << 1) | ((pixels[x] >> m) & 1);
      out[(m >> 1) * 16 + 2 * r + (m & 1)] = uint8_t(plane);
    }
  }
}

// Converts the bitmap line holding the channel's A address onwards until n
// bytes of characters are in the conversion buffer; returns the buffer.
uint8_t *Sa1ConvertCharacters(const SDmaChannel &d, uint32_t n) {
  const uint8_t v = Memory.RegisterSpace[0x2231];
  const uint32_t depth = (v & 3) == 0 ? 8 : ((v & 3) == 1 ? 4 : 2);
  const uint32_t charBytes = 8 * depth;
  const uint32_t perLine = 1u << ((v >> 2) & 7);
  const uint32_t lineBytes = charBytes * perLine;
  const uint32_t rowBytes = depth * perLine;
  const uint32_t start = lineBytes * (d.AAddress / lineBytes);

  // Reads stay below limit: the end of the source's memory, or of the ROM
  // area when the block has no host memory and the ROM stands in for it.
  uintptr_t p = reinterpret_cast<uintptr_t>(QvlGetBasePointer((uint32_t(d.ABank) << 16) + start));
  uintptr_t limit;
  if (p) {
    limit = SourceLimit(p + start, p + (start & 0xF000) + 0x1000);
  } else {
    char text[64];
    snprintf(text, sizeof text, "SA-1: DMA from non-block address $%02X:%04X", d.ABank, start);
    QvlShowMessage(MSG_WARNING, 13, text);
    p = reinterpret_cast<uintptr_t>(Memory.ROM);
    limit = p + CMemory::MAX_ROM_SIZE;
  }
  uintptr_t src = p + start;

  uint8_t *const buffer = Memory.ROM + kSa1BufferOffset;
  // Whole characters: out is a multiple of the character size and below n,
  // so the last one ends at most 63 bytes past n and never past 64 KB.
  uint32_t out = 0;
  uint32_t first = lineBytes - d.AAddress % lineBytes;
  uint32_t chars = first / charBytes;
  uint32_t done = 0;
  for (;;) {
    uintptr_t line = src + uintptr_t(perLine - chars) * depth;
    for (uint32_t i = 0; i < chars && out < n; i++) {
      switch (depth) {
        case 2: ConvertCharacter<2>(line, rowBytes, limit, buffer + out); break;
        case 4: ConvertCharacter<4>(line, rowBytes, limit, buffer + out); break;
        default: ConvertCharacter<8>(line, rowBytes, limit, buffer + out); break;
      }
      line += depth;
      out += charBytes;
    }
    done += first;
    src += lineBytes;
    if (done >= n) break;
    chars = perLine;
    first = lineBytes;
  }
  return buffer;
}

// Where the bytes of a forward transfer go.
enum Destination { DEST_BUS, DEST_OAM, DEST_CGRAM, DEST_WRAM, DEST_VRAM_LOW, DEST_VRAM_HIGH, DEST_VRAM_PAIR };

Destination DestinationOf(const SDmaChannel &d) {
  switch (d.TransferMode) {
    case 0:
    case 2:
    case 6:
      switch (d.BAddress) {
        case 0x04: return DEST_OAM;
        case 0x22: return DEST_CGRAM;
        case 0x80: return DEST_WRAM;
        case 0x18: return DEST_VRAM_LOW;
        case 0x19: return DEST_VRAM_HIGH;
        default: return DEST_BUS;
      }
    case 1:
    case 5:
      return d.BAddress == 0x18 ? DEST_VRAM_PAIR : DEST_BUS;
    default:
      return DEST_BUS;
  }
}

}  // namespace


void QvlResetDMA() {
  for (SDmaChannel &d : dma) {
    d.ReverseTransfer = d.HDMAIndirectAddressing = d.UnusedBit43x0 = 1;
    d.AAddressFixed = d.AAddressDecrement = 1;
    d.TransferMode = 7;
    d.BAddress = d.ABank = d.IndirectBank = d.UnknownByte = 0xFF;
    d.AAddress = d.DMACount_Or_HDMAIndirectAddress = d.Address = 0xFFFF;
    d.Repeat = 0;
    d.LineCount = 0x7F;
    d.DoTransfer = 0;
  }
  // A cache only: the next HDMA looks every pointer up again.
  memset(HdmaSourcePointers, 0, sizeof HdmaSourcePointers);
}

bool QvlDmaChargeByte(int channel) {
  CpuState.Cycles += 8;
  RunDueEvents();
  uint8_t m = CpuState.HDMARanInDMA;
  CpuState.HDMARanInDMA = 0;
  return !(m & (1 << (channel & 7)));
}

// The VRAM port rules apply unchanged; the remap is active exactly when the
// tiled writers are chosen.
void QvlDmaWriteVramLowTiled(uint8_t byte) { QvlWriteVRAMLow(byte); }
void QvlDmaWriteVramHighTiled(uint8_t byte) { QvlWriteVRAMHigh(byte); }
void QvlDmaWriteVramLow(uint8_t byte) { QvlWriteVRAMLow(byte); }
void QvlDmaWriteVramHigh(uint8_t byte) { QvlWriteVRAMHigh(byte); }

bool QvlRunDMATransfer(int channel) {
  const int c = channel & 7;
  SDmaChannel &d = dma[c];
  CpuState.InDMA = 1;
  CpuState.InDMAorHDMA = 1;
  CpuState.ActiveDmaChannel = c;

  const uint32_t n = d.DMACount_Or_HDMAIndirectAddress ? d.DMACount_Or_HDMAIndirectAddress : 0x10000;

  // Work RAM to the work-RAM port: nothing moves, but the time passes.
  if ((d.ABank == 0x7E || d.ABank == 0x7F) && d.BAddress == 0x80 && !d.ReverseTransfer) {
    CpuState.Cycles += 8;
    for (uint32_t i = 0; i < n; i++) {
      d.DMACount_Or_HDMAIndirectAddress--;
      d.AAddress++;
      if (!QvlDmaChargeByte(c)) return EndTransfer(false);
    }
    CpuState.InDMA = CpuState.InDMAorHDMA = 0;
    CpuState.ActiveDmaChannel = -1;
    return true;
  }
  if (EmulatorSettings.HasSA1 && !d.ReverseTransfer) {
    Sa1Previous = SA1ShareBegin(uint32_t(d.ABank) << 16 | d.AAddress, true);
    Sa1Sharing = true;
  }

  if ((d.BAddress == 0x18 || d.BAddress == 0x19) && PpuInternalState.RenderThisFrame &&
      PpuInternalState.RenderFromLine != PpuInternalState.RecordedToLine)
    QvlRenderPendingLines();

  int inc = d.AAddressFixed ? 0 : (d.AAddressDecrement ? -1 : 1);
  uintptr_t special = 0;  // base of a chip's output buffer, when it replaces the A bus

  if (EmulatorSettings.HasSDD1) {
    if (d.AAddressFixed && Memory.RegisterSpace[0x4801]) {
      inc = d.AAddressDecrement ? -1 : 1;
      uint8_t *p = QvlGetBasePointer((uint32_t(d.ABank) << 16) | d.AAddress);
      if (p) SDD1Decompress(Sdd1DmaBuffer, reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(p) + d.AAddress),
                            d.DMACount_Or_HDMAIndirectAddress);
      special = reinterpret_cast<uintptr_t>(Sdd1DmaBuffer);
    }
    Memory.RegisterSpace[0x4801] = 0;
  }

  if (EmulatorSettings.HasSPC7110 && (d.AAddress == 0x4800 || d.ABank == 0x50)) {
    // The buffer holds the whole transfer: a count of 0 is 65536 bytes.
    for (uint32_t i = 0; i < n; i++) Spc7110DmaBuffer[i] = SPC7110ReadDecompressedByte();
    d.AAddress = uint16_t(d.AAddress - n);
    SPC7110DmaCountDown(d.DMACount_Or_HDMAIndirectAddress);
    inc = 1;
    special = reinterpret_cast<uintptr_t>(Spc7110DmaBuffer);
  }

  if (EmulatorSettings.HasSA1 && SA1State.in_char_dma && d.BAddress == 0x18 && (d.ABank & 0xF0) == 0x40)
    special = reinterpret_cast<uintptr_t>(Sa1ConvertCharacters(d, n));

  CpuState.Cycles += 8;  // channel set-up

  const uint8_t *offsets = kModeOffsets[d.TransferMode & 7];
  unsigned pattern = 0;
  uint32_t remaining = n;

  if (d.ReverseTransfer) {
    const bool perByteWram = d.BAddress >= 0x7D && d.BAddress <= 0x83 && !(d.ABank & 0x40);
    if (!perByteWram) CpuState.InWRAMDMAorHDMA = (d.ABank == 0x7E || d.ABank == 0x7F) ? 1 : 0;
    while (remaining--) {
      if (perByteWram) CpuState.InWRAMDMAorHDMA = d.AAddress < 0x2000 ? 1 : 0;
      uint8_t v = QvlReadPPURegister(uint16_t(0x2100 + d.BAddress + offsets[pattern++ & 3]));
      QvlWriteByte(v, (uint32_t(d.ABank) << 16) | d.AAddress);
      PpuTraceCounters.DmaBytes++;
      d.DMACount_Or_HDMAIndirectAddress--;
      d.AAddress = uint16_t(d.AAddress + inc);
      if (!QvlDmaChargeByte(c)) return EndTransfer(false);
    }
    return EndTransfer(true);
  }

  const Destination dest = DestinationOf(d);
  const bool tiled = PpuState.VMA.FullGraphicCount != 0;
  uintptr_t base;
  uint16_t position;
  uint32_t length;
  if (special) {
    base = special;
    position = 0;
    length = n;
  } else {
    base = BaseAddressOf((uint32_t(d.ABank) << 16) | d.AAddress);
    position = d.AAddress;
    const uint32_t inBlock = d.AAddress & 0xFFF;
    length = inc == 0 ? n : (inc < 0 ? inBlock + 1 : 0x1000 - inBlock);
  }

  while (remaining) {
    if (length > remaining) length = remaining;
    remaining -= length;
    CpuState.InWRAMDMAorHDMA = special ? 0 : WramRule(d.ABank, d.AAddress);

    for (uint32_t i = 0; i < length; i++) {
      const uint16_t b = uint16_t(0x2100 + d.BAddress + offsets[pattern & 3]);
      if (!base) {
        QvlWritePPURegister(QvlReadByte((uint32_t(d.ABank) << 16) | d.AAddress), b);
      } else {
        const uint8_t v = ByteAt(base, position);
        switch (dest) {
          case DEST_OAM: QvlWriteOAMData(v); break;
          case DEST_CGRAM: QvlWriteCGData(v); break;
          case DEST_WRAM:
            if (!CpuState.InWRAMDMAorHDMA) {
              Memory.WorkRAM[PpuState.WRAM & 0x1FFFF] = v;
              PpuState.WRAM = (PpuState.WRAM + 1) & 0x1FFFF;
            }
            break;
          case DEST_VRAM_LOW:
            if (tiled) QvlDmaWriteVramLowTiled(v); else QvlDmaWriteVramLow(v);
            break;
          case DEST_VRAM_HIGH:
            if (tiled) QvlDmaWriteVramHighTiled(v); else QvlDmaWriteVramHigh(v);
            break;
          case DEST_VRAM_PAIR:
            if (pattern & 1) {
              if (tiled) {
                QvlDmaWriteVramHighTiled(v);
              } else {
                OpenBus = v;
                QvlDmaWriteVramHigh(v);
              }
            } else if (tiled) {
              QvlDmaWriteVramLowTiled(v);
            } else {
              QvlDmaWriteVramLow(v);
            }
            break;
          default: QvlWritePPURegister(v, b); break;
        }
      }
      pattern++;
      PpuTraceCounters.DmaBytes++;
      position = uint16_t(position + inc);
      d.DMACount_Or_HDMAIndirectAddress--;
      d.AAddress = uint16_t(d.AAddress + inc);
      if (!QvlDmaChargeByte(c)) return EndTransfer(false);
    }

    if (remaining && !special) {
      base = BaseAddressOf((uint32_t(d.ABank) << 16) | d.AAddress);
      position = d.AAddress;
      length = 0x1000;
    }
  }
  return EndTransfer(true);
}

// ---------------------------------------------------------------------------
// HDMA.

namespace {

// Loads the channel's next table entry; false at the end of the table.
QVL_INLINE bool LoadHdmaEntry(int c) {
  SDmaChannel &d = dma[c];
  const uint32_t bank = uint32_t(d.ABank) << 16;
  const uint8_t line = QvlReadByte(bank | d.Address);
  CpuState.Cycles += 8;
  if (line == 0) {
    d.Repeat = 0;
    d.LineCount = 128;
    if (d.HDMAIndirectAddressing) {
      if (PpuState.HDMA & uint8_t(0xFE << c)) {
        d.Address++;
        CpuState.Cycles += 16;
      } else {
        CpuState.Cycles += 8;
      }
      d.DMACount_Or_HDMAIndirectAddress = QvlReadWord(bank | d.Address, WRAP_NONE);
      d.Address++;
    }
    d.Address++;
    HdmaSourcePointers[c] = nullptr;
    return false;
  }
  if (line == 0x80) {
    d.Repeat = 1;
    d.LineCount = 128;
  } else {
    d.Repeat = (line & 0x80) ? 0 : 1;
    d.LineCount = line & 0x7F;
  }
  d.Address++;
  d.DoTransfer = 1;
  if (d.HDMAIndirectAddressing) {
    CpuState.Cycles += 16;
    d.DMACount_Or_HDMAIndirectAddress = QvlReadWord(bank | d.Address, WRAP_NONE);
    d.Address += 2;
    HdmaSourcePointers[c] =
        QvlGetMemoryPointer((uint32_t(d.IndirectBank) << 16) | d.DMACount_Or_HDMAIndirectAddress);
  } else {
    // The table in host memory, as nearly always: its pointer without the call.
    const uint32_t a = bank | d.Address;
    const MapEntry e = Memory.ReadMap[(a >> 12) & 0xFFF];
    HdmaSourcePointers[c] = QvlIsHostEntry(e) ? QvlEntryPointer(e, a) : QvlGetMemoryPointer(a);
  }
  return true;
}

}  // namespace

void QvlStartHDMA() {
  const uint8_t enabled = Memory.RegisterSpace[0x420C];
  PpuState.HDMAEnded = 0;
  PpuState.HDMA = enabled;
  CpuState.InHDMA = 1;
  CpuState.InDMAorHDMA = 1;
  const int32_t savedChannel = CpuState.ActiveDmaChannel;
  const uint32_t start = PpuState.HDMA ? BeginHdmaTime() : 0;
  for (int c = 0; c < 8; c++) {
    const uint8_t bit = uint8_t(1 << c);
    if (PpuState.HDMA & bit) {
      CpuState.ActiveDmaChannel = c;
      dma[c].Address = dma[c].AAddress;
      if (!LoadHdmaEntry(c)) {
        PpuState.HDMA &= uint8_t(~bit);
        PpuState.HDMAEnded |= bit;
      }
    } else {
      dma[c].DoTransfer = 0;
    }
  }
  if (enabled) EndHdmaTime(start);
  CpuState.InHDMA = 0;
  CpuState.InDMAorHDMA = CpuState.InDMA;
  // The set-up takes every enabled channel, also one whose table ends at once.
  CpuState.HDMARanInDMA = CpuState.InDMA ? enabled : 0;
  DmaPendingChannels &= uint8_t(~enabled);
  CpuState.ActiveDmaChannel = savedChannel;
}

uint8_t QvlDoHDMA(uint8_t mask) {
  CpuState.InHDMA = 1;
  CpuState.InDMAorHDMA = 1;
  CpuState.HDMARanInDMA = CpuState.InDMA ? mask : 0;
  DmaPendingChannels &= uint8_t(~mask);
  const uint8_t savedWram = CpuState.InWRAMDMAorHDMA;
  const int32_t savedChannel = CpuState.ActiveDmaChannel;
  // The SA-1 waits on ROM while the transfers read their tables there.
  const bool sa1 = EmulatorSettings.HasSA1 && mask;
  QvlSA1Share sa1Previous{};
  if (sa1) {
    int first = 0;
    while (!(mask & (1 << first))) first++;
    const SDmaChannel &t = dma[first];
    sa1Previous = SA1ShareBegin(t.HDMAIndirectAddressing ? (uint32_t(t.IndirectBank) << 16 | t.DMACount_Or_HDMAIndirectAddress)
                                                         : (uint32_t(t.ABank) << 16 | t.Address),
                                false);
  }
  const uint32_t start = BeginHdmaTime();

  for (int c = 0; c < 8; c++) {
    if (!(mask & (1 << c))) continue;
    SDmaChannel &d = dma[c];
    CpuState.InWRAMDMAorHDMA = 0;
    CpuState.ActiveDmaChannel = c;
    const uint8_t B = d.HDMAIndirectAddressing ? d.IndirectBank : d.ABank;
    const uint16_t A = d.HDMAIndirectAddressing ? d.DMACount_Or_HDMAIndirectAddress : d.Address;
    const uint32_t bank = uint32_t(B) << 16;
    if (!HdmaSourcePointers[c]) HdmaSourcePointers[c] = QvlGetMemoryPointer(bank | A);
    if (!d.DoTransfer) continue;
    if (d.BAddress == 0x04 && UniracersHack) {
      PpuState.OAMAddr = 0x10C;
      PpuState.OAMFlip = 0;
    }
    const unsigned mode = d.TransferMode & 7;
    const unsigned bytes = kHdmaBytes[mode];
    const uint8_t *offsets = kModeOffsets[mode];
    PpuTraceCounters.HdmaBytes += bytes;

    if (d.ReverseTransfer) {
      HdmaSourcePointers[c] = nullptr;
      for (unsigned k = 0; k < bytes; k++) {
        const uint16_t a = uint16_t(A + k);
        CpuState.InWRAMDMAorHDMA = WramRule(B, a);
        QvlWriteByte(QvlReadPPURegister(uint16_t(0x2100 + d.BAddress + offsets[k])), bank | a);
        CpuState.Cycles += 8;
      }
    } else if ((A & 0xFFF) + bytes > 0xFFF) {
      // The line's bytes cross a 4 KB block: take each through the bus.
      HdmaSourcePointers[c] = nullptr;
      for (unsigned k = 0; k < bytes; k++) {
        const uint16_t a = uint16_t(A + k);
        CpuState.InWRAMDMAorHDMA = WramRule(B, a);
        QvlWritePPURegister(QvlReadByte(bank | a), uint16_t(0x2100 + d.BAddress + offsets[k]));
        CpuState.Cycles += 8;
      }
    } else {
      CpuState.InWRAMDMAorHDMA = WramRule(B, A);
      // A forward channel: straight past the DMA checks, the address wrapped as they would.
      const uint8_t target = d.BAddress;
      if (uint8_t *const p = HdmaSourcePointers[c]) {
        // Each byte read just before its write, as the bus would take them.
        const unsigned last = (mode == 1 || mode == 5) ? bytes - 1 : bytes;
        for (unsigned k = 0; k < bytes; k++) {
          const uint8_t v = p[k];
          if (k == last) OpenBus = v;
          QvlWritePPURegisterForHdma(v, uint16_t(0x2100 | uint8_t(target + offsets[k])));
          CpuState.Cycles += 8;
        }
        HdmaSourcePointers[c] = p + bytes;
      } else {
        for (unsigned k = 0; k < bytes; k++) {
          const uint8_t v = QvlReadByte(bank | uint16_t(A + k));
          QvlWritePPURegisterForHdma(v, uint16_t(0x2100 | uint8_t(target + offsets[k])));
          CpuState.Cycles += 8;
        }
      }
    }
  }

  for (int c = 0; c < 8; c++) {
    const uint8_t bit = uint8_t(1 << c);
    if (!(mask & bit)) continue;
    SDmaChannel &d = dma[c];
    if (d.DoTransfer) {
      const unsigned bytes = kHdmaBytes[d.TransferMode & 7];
      if (d.HDMAIndirectAddressing)
        d.DMACount_Or_HDMAIndirectAddress = uint16_t(d.DMACount_Or_HDMAIndirectAddress + bytes);
      else
        d.Address = uint16_t(d.Address + bytes);
    }
    d.DoTransfer = d.Repeat ? 0 : 1;
    if (--d.LineCount) {
      CpuState.Cycles += 8;
    } else if (!LoadHdmaEntry(c)) {
      mask &= uint8_t(~bit);
      PpuState.HDMAEnded |= bit;
      d.DoTransfer = 0;
    }
  }

  EndHdmaTime(start);
  CpuState.InHDMA = 0;
  CpuState.InDMAorHDMA = CpuState.InDMA;
  CpuState.InWRAMDMAorHDMA = savedWram;
  CpuState.ActiveDmaChannel = savedChannel;
  if (sa1) SA1ShareEnd(sa1Previous);
  return mask;
}
