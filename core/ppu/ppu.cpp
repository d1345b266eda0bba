// Picture-processor register writes ($2000-$3FFF), the resets and the colour
// tables.
#include <cstring>
#include "force_inline.h"
#include "ppu/ppu.h"
#include "cpu/cpu.h"
#include "cpu/dma.h"
#include "mem/memmap.h"
#include "settings.h"
#include "cpu/timing.h"

// Turns byte writes to the picture registers into the decoded fields of PpuState, so the renderer
// need not decode raw bytes. Scroll and Mode 7 writes go straight into their fields, other
// addresses pass to a larger switch, and the raw bytes end up in Memory.RegisterSpace, where later
// writes compare against them. Lines already recorded but not yet drawn must keep their old look,
// so a handler first draws them or seals them into a run of colours or windows, then changes the
// state. Dirty flags and stamps leave sprite lists, clip windows and palettes to be rebuilt later.
// The resets put the fields and the raw bytes into matching start values.
SPpuState PpuState;
SPpuInternalState PpuInternalState;

// One state byte per tile, in the order of the TILE_ enum. The first three are 64 KB of VRAM
// divided by 16, 32 and 64 bytes a tile. The counts serve as memset lengths, so they must match
// the allocated state arrays.
const uint32_t TileCacheTiles[TILE_CACHE_COUNT] = {4096, 2048, 1024, 4096, 4096, 2048, 2048};

// Level c at master brightness b: the hardware multiplies by b + 1 and keeps
// the top bits, c * (b + 1) / 16; brightness 0 is black.
#define QVL_LEVEL(b, c) uint8_t((b) ? (c) * ((b) + 1) / 16 : 0)
#define QVL_LEVEL_ROW(b)                                                                          \
  {                                                                                               \
    QVL_LEVEL(b, 0), QVL_LEVEL(b, 1), QVL_LEVEL(b, 2), QVL_LEVEL(b, 3), QVL_LEVEL(b, 4),          \
        QVL_LEVEL(b, 5), QVL_LEVEL(b, 6), QVL_LEVEL(b, 7), QVL_LEVEL(b, 8), QVL_LEVEL(b, 9),      \
        QVL_LEVEL(b, 10), QVL_LEVEL(b, 11), QVL_LEVEL(b, 12), QVL_LEVEL(b, 13), QVL_LEVEL(b, 14), \
        QVL_LEVEL(b, 15), QVL_LEVEL(b, 16), QVL_LEVEL(b, 17), QVL_LEVEL(b, 18), QVL_LEVEL(b, 19), \
        QVL_LEVEL(b, 20), QVL_LEVEL(b, 21), QVL_LEVEL(b, 22), QVL_LEVEL(b, 23), QVL_LEVEL(b, 24), \
        QVL_LEVEL(b, 25), QVL_LEVEL(b, 26), QVL_LEVEL(b, 27), QVL_LEVEL(b, 28), QVL_LEVEL(b, 29), \
        QVL_LEVEL(b, 30), QVL_LEVEL(b, 31)                                                        \
  }
// For example, level 31 at brightness 7 gives 31 * 8 / 16 = 15, and at brightness 15 a level maps
// to itself.
const uint8_t BrightnessLevels[16][32] = {
    QVL_LEVEL_ROW(0),  QVL_LEVEL_ROW(1),  QVL_LEVEL_ROW(2),  QVL_LEVEL_ROW(3),
    QVL_LEVEL_ROW(4),  QVL_LEVEL_ROW(5),  QVL_LEVEL_ROW(6),  QVL_LEVEL_ROW(7),
    QVL_LEVEL_ROW(8),  QVL_LEVEL_ROW(9),  QVL_LEVEL_ROW(10), QVL_LEVEL_ROW(11),
    QVL_LEVEL_ROW(12), QVL_LEVEL_ROW(13), QVL_LEVEL_ROW(14), QVL_LEVEL_ROW(15),
};
#undef QVL_LEVEL_ROW
#undef QVL_LEVEL

uint16_t BlackColourTable[256];

namespace {
uint8_t ClampLevels[16][64];
uint16_t DirectColourLevels[16][8][256];
bool LevelTablesBuilt;
}  // namespace

// Both pointers start on row 0, so they are never null, but the rows hold zeros until
// SelectBrightness has built the tables.
const uint8_t *BrightnessClampTable = ClampLevels[0];
const uint16_t (*DirectColourTable)[256] = DirectColourLevels[0];

namespace {

// Indexed by a sprite's ninth X bit. Setting the upper byte to 0xFF makes the position negative:
// low byte 0xF0 with the bit set is 0xFFF0, or -16.
const int16_t kHighTableExtension[2] = {0x0000, int16_t(0xFF00)};
const uint16_t kRemapCount[4] = {0, 32, 64, 128};
const uint16_t kRemapShift[4] = {0, 5, 6, 7};
const uint8_t kVramIncrement[4] = {1, 32, 128, 128};

// Draws the recorded lines with the state as it stands. Call it before the field changes, or lines
// above the write would show the new value. Equal line numbers mean that nothing is waiting.
inline void FlushPending() {
  if (PpuInternalState.RenderFromLine != PpuInternalState.RecordedToLine) QvlRenderPendingLines();
}

inline uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
  // Green has six bits here, so its top bit is repeated in the lowest one: 31 becomes 63 and 0
  // stays 0, which keeps full white and black exact.
  return uint16_t((r << 11) | (g << 6) | b | ((g & 0x10) << 1));
}

inline uint16_t ConvertColour(const uint8_t *row, uint16_t c) {
  return Rgb565(row[c & 0x1F], row[(c >> 5) & 0x1F], row[(c >> 10) & 0x1F]);
}

// A CGRAM entry changed: the row of the current brightness follows, the
// others convert again when they are next taken up.
inline void UpdateColour(unsigned k) {
  SPpuInternalState &I = PpuInternalState;
  // Recorded runs may still point at this palette row, so they must get their own copy before the
  // entry is overwritten.
  QvlFreezeLinePalettes();
  const unsigned level = PpuState.Brightness & 0x0F;
  I.PaletteLevels[level][k & 0xFF] = ConvertColour(BrightnessLevels[level], PpuState.CGDATA[k & 0xFF]);
  // Stepping the stamp makes the other fifteen rows stale at once. This row gets the new stamp
  // because SelectBrightness had already brought it up to date and just one entry differs.
  I.PaletteLevelStamps[level] = ++I.PaletteStamp;
}

void BuildLevelTables() {
  for (unsigned b = 0; b < 16; b++) {
    const uint8_t *row = BrightnessLevels[b];
    // A sum of two 5-bit levels reaches at most 62, so 64 entries cover it. At brightness 7 the
    // limit is row[31] = 15, and a sum of 20 is cut to 15.
    for (unsigned i = 0; i < 64; i++) ClampLevels[b][i] = uint8_t(i < row[31] ? i : row[31]);
    for (unsigned p = 0; p < 8; p++) {
      for (unsigned c = 0; c < 256; c++) {
        // The colour byte is BBGGGRRR and p adds one lower bit to each component. With c = 0xFF
        // and p = 7, red and green index level 30 and blue level 28, before the brightness row is
        // applied.
        uint32_t r = row[((c & 7) << 2) | ((p & 1) << 1)];
        uint32_t g = row[(((c >> 3) & 7) << 2) | (p & 2)];
        uint32_t bl = row[(((c >> 6) & 3) << 3) | (p & 4)];
        DirectColourLevels[b][p][c] = Rgb565(r, g, bl);
      }
    }
  }
  LevelTablesBuilt = true;
}

// Points the colour tables at the rows of the current brightness.
void SelectBrightness() {
  SPpuInternalState &I = PpuInternalState;
  const unsigned level = PpuState.Brightness & 0x0F;
  if (!LevelTablesBuilt) {
    BuildLevelTables();
    // Stamps and counter both start at zero, which would make the empty rows look current. The
    // step breaks that tie.
    I.PaletteStamp++;  // no row has been converted yet
  }
  I.BrightnessRow = BrightnessLevels[level];
  BrightnessClampTable = ClampLevels[level];
  DirectColourTable = DirectColourLevels[level];
  // Returning to a brightness whose row is still current costs just a pointer change. Otherwise
  // the 256 entries are converted again, after runs that use the old row have been given copies.
  if (I.PaletteLevelStamps[level] != I.PaletteStamp) {
    QvlFreezeLinePalettes();
    uint16_t *out = I.PaletteLevels[level];
    for (unsigned k = 0; k < 256; k++) out[k] = ConvertColour(I.BrightnessRow, PpuState.CGDATA[k]);
    I.PaletteLevelStamps[level] = I.PaletteStamp;
  }
  // Set last, so that the pointer names a row that is already converted.
  I.PaletteRgb565 = I.PaletteLevels[level];
}

void RotationUpdate() {
  if (PpuState.OAMPriorityRotation && PpuState.FirstSprite != (PpuState.OAMAddr >> 1)) {
    // A sprite takes two words of OAM, so word address 0x0A makes sprite 5 the first one. The mask
    // keeps the result within the 128 sprites.
    PpuState.FirstSprite = (PpuState.OAMAddr >> 1) & 0x7F;
    PpuInternalState.ObjListsDirty = 1;
  }
}

void OamAddressReload() {
  // The port address goes back to the value last set through $2102/$2103, undoing the steps made
  // by data writes. A half-finished byte pair is dropped as well, and counts as a reason to
  // rebuild the sprite lists.
  PpuState.OAMAddr = PpuState.SavedOAMAddr & 0x1FF;
  uint8_t first = PpuState.OAMPriorityRotation ? uint8_t((PpuState.SavedOAMAddr >> 1) & 0x7F) : 0;
  if ((PpuState.OAMFlip & 1) || PpuState.FirstSprite != first) {
    PpuState.FirstSprite = first;
    PpuInternalState.ObjListsDirty = 1;
  }
  PpuState.OAMFlip = 0;
}

void OamHighTableWrite(uint8_t value) {
  // The high table has 32 bytes with two bits for each of four sprites. Word address 0x101 with
  // the flip set gives k = 3, which covers sprites 12 to 15.
  unsigned k = ((PpuState.OAMAddr & 0x0F) << 1) | (PpuState.OAMFlip & 1);
  uint8_t &stored = PpuState.OAMData[512 + k];
  // An unchanged byte leaves early, so rewriting the same table does not cut the frame into extra
  // bands.
  if (stored == value) return;
  FlushPending();
  for (unsigned j = 0; j < 4; j++) {
    SPpuObj &o = PpuState.OBJ[(4 * k + j) & 0x7F];
    // The even bit of each pair replaces the upper byte of X and leaves the low byte from the main
    // table alone. The odd bit becomes Size, which is zero or non-zero and not 0 or 1: for the
    // fourth sprite it is 128.
    o.HPos = int16_t((uint16_t(o.HPos) & 0xFF) | uint16_t(kHighTableExtension[(value >> (2 * j)) & 1]));
    o.Size = value & (2 << (2 * j));
  }
  PpuInternalState.ObjListsDirty = 1;
  stored = value;
}

void VramWrite(uint8_t value, unsigned high) {
  // With the blocking option on, a byte lands only during forced blank or below the visible lines.
  // A refused write skips the store and the cache invalidation, but the address below still steps.
  if (!EmulatorSettings.BlockInvalidVRAMAccess || PpuState.ForcedBlanking ||
      CpuState.V_Counter > PpuState.ScreenHeight) {
    // The remapped word address is cut to 15 bits and doubled, so the byte index stays within 64
    // KB. The `high` argument picks the odd byte.
    uint16_t b = uint16_t(((QvlRemapVramAddress(PpuState.VMA.Address) & 0x7FFF) << 1) | high);
    Memory.VRAM[b] = value;
    QvlInvalidateVramByte(b);
  }
  // $2115 bit 7 chooses which of the two ports moves the address on, so a low/high pair steps it
  // once.
  if ((PpuState.VMA.High != 0) == (high != 0)) PpuState.VMA.Address += PpuState.VMA.Increment;
}

inline void VramPrefetch() {
  // Reads the word at the current address ahead of time. It runs when the address is set, so the
  // buffer holds data from that address and not from the previous one.
  uint16_t w = QvlRemapVramAddress(PpuState.VMA.Address) & 0x7FFF;
  PpuState.VRAMReadBuffer = qvl::LoadLE16(Memory.VRAM + (w << 1));
}

void WindowEnables(unsigned i, uint8_t v) {
  // One register serves two layers, the low nibble first. Bits 1 and 3 enable the windows, bits 0
  // and 2 invert them. A nibble of 3 turns window 1 on with Inside = 0, meaning the area outside
  // it.
  for (unsigned n = 0; n < 2; n++, v >>= 4) {
    PpuState.ClipWindow1Enable[i + n] = (v >> 1) & 1;
    PpuState.ClipWindow1Inside[i + n] = !(v & 1);
    PpuState.ClipWindow2Enable[i + n] = (v >> 3) & 1;
    PpuState.ClipWindow2Inside[i + n] = !(v & 4);
  }
  PpuState.RecomputeClipWindows = 1;
}

void ScreenSetup(uint8_t value, uint8_t old) {
  if ((value ^ old) & 0x08) {
    FlushPending();
    PpuInternalState.PseudoHires = value & 8;
  }
  // Bit 2 selects 239 lines instead of 224. The output height follows, doubled when DoubleHeight
  // is set.
  if (value & 0x04) {
    PpuState.ScreenHeight = 239;
    PpuInternalState.RenderedHeight = PpuInternalState.DoubleHeight ? 478 : 239;
  } else {
    PpuState.ScreenHeight = 224;
    PpuInternalState.RenderedHeight = PpuInternalState.DoubleHeight ? 448 : 224;
  }
  if ((value ^ old) & 0x03) {
    FlushPending();
    // Bit 1 changes how sprites map to lines, so the lists have to be built again. Bit 0 alone
    // does not need that.
    if ((value ^ old) & 0x02) PpuInternalState.ObjListsDirty = 1;
    PpuInternalState.Interlace = value & 1;
    PpuInternalState.InterlaceObj = value & 2;
  }
}

}  // namespace

uint16_t QvlRemapVramAddress(uint16_t a) {
  uint32_t c = PpuState.VMA.FullGraphicCount;
  if (!c) return a;
  uint32_t m = PpuState.VMA.Mask1;
  // Within the masked bits, the low column bits move up by three and the bits above them drop to
  // the bottom. With a count of 32 the mask is 0xFF and the shift 5: address 0x21 gives 1 + (1 <<
  // 3) = 9. Bits above the mask stay as they are.
  return uint16_t((a & ~m) + ((a & m) >> PpuState.VMA.Shift) + (((a & m) & (c - 1)) << 3));
}

void QvlInvalidateVramByte(uint16_t b) {
  uint8_t *const *s = PpuInternalState.TileCacheStates;
  if (!s[TILE_2BIT]) return;  // caches not allocated
  // A state of 0 means the tile must be converted again. One byte belongs to a tile in each depth:
  // byte 0x1234 lies in 2-bit tile 0x123, 4-bit tile 0x91 and 8-bit tile 0x48.
  unsigned t2 = b >> 4, t4 = b >> 5;
  s[TILE_2BIT][t2] = 0;
  s[TILE_4BIT][t4] = 0;
  s[TILE_8BIT][b >> 6] = 0;
  // A hires tile spans this tile and the one after it.
  s[TILE_2BIT_EVEN][t2] = s[TILE_2BIT_EVEN][(t2 - 1) & 0xFFF] = 0;
  // The masks wrap the tile before number 0 to the last one, 0xFFF for 2-bit and 0x7FF for 4-bit
  // tiles.
  s[TILE_2BIT_ODD][t2] = s[TILE_2BIT_ODD][(t2 - 1) & 0xFFF] = 0;
  s[TILE_4BIT_EVEN][t4] = s[TILE_4BIT_EVEN][(t4 - 1) & 0x7FF] = 0;
  s[TILE_4BIT_ODD][t4] = s[TILE_4BIT_ODD][(t4 - 1) & 0x7FF] = 0;
}

void QvlWriteOAMData(uint8_t value) {
  uint16_t a = PpuState.OAMAddr & 0x1FF;
  // In the main table the first byte of a pair is just latched, and the word is stored with the
  // second one. The high table (address bit 8 set) takes each byte at once.
  if (!(PpuState.OAMFlip & 1)) {
    PpuState.OAMWriteRegister = uint16_t((PpuState.OAMWriteRegister & 0xFF00) | value);
    if (a & 0x100) OamHighTableWrite(value);
  } else if (a & 0x100) {
    OamHighTableWrite(value);
  } else {
    uint8_t e = uint8_t(PpuState.OAMWriteRegister);
    PpuState.OAMWriteRegister = uint16_t(e | (value << 8));
    uint8_t *p = PpuState.OAMData + 2 * a;
    if (p[0] != e || p[1] != value) {
      FlushPending();
      PpuInternalState.ObjListsDirty = 1;
      p[0] = e;
      p[1] = value;
      SPpuObj &o = PpuState.OBJ[a >> 1];
      // Even words hold X and Y, odd words the tile number and attributes. X replaces the low byte
      // only, because its upper byte belongs to the high table. An attribute byte of 0x31 gives
      // priority 3, palette 0 and bit 8 of the tile number.
      if (!(a & 1)) {
        o.HPos = int16_t((uint16_t(o.HPos) & 0xFF00) | e);
        o.VPos = value;
      } else {
        o.Name = (e | (value << 8)) & 0x1FF;
        o.VFlip = (value >> 7) & 1;
        o.HFlip = (value >> 6) & 1;
        o.Priority = (value >> 4) & 3;
        o.Palette = (value >> 1) & 7;
      }
    }
  }
  PpuState.OAMFlip ^= 1;
  if (!(PpuState.OAMFlip & 1)) {
    // The address steps after the second byte of a pair and wraps from 0x1FF to 0. With rotation
    // on, the first sprite moves along with it.
    PpuState.OAMAddr = (a + 1) & 0x1FF;
    RotationUpdate();
  } else if (PpuState.OAMPriorityRotation && (PpuState.OAMAddr & 1)) {
    PpuInternalState.ObjListsDirty = 1;
  }
}

void QvlWriteCGData(uint8_t value) {
  // Colours arrive low byte first. That byte waits in CGSavedByte, and the colour changes once the
  // high byte follows.
  if (!PpuState.CGFLIP) {
    PpuState.CGSavedByte = value;
  } else {
    uint16_t &c = PpuState.CGDATA[PpuState.CGADD];
    if ((value & 0x7F) != (c >> 8) || PpuState.CGSavedByte != (c & 0xFF)) {
      // The order matters: seal the recorded lines with the old colours, store the entry, then
      // convert it, since UpdateColour reads CGDATA.
      QvlSealLineColours();
      c = uint16_t(((value & 0x7F) << 8) | PpuState.CGSavedByte);
      PpuInternalState.PaletteDirty = 1;
      UpdateColour(PpuState.CGADD);
    }
    // An 8-bit index, so it wraps from 255 to 0. It steps even when the colour was unchanged.
    PpuState.CGADD++;
  }
  PpuState.CGFLIP ^= 1;
}

void QvlWriteVRAMLow(uint8_t value) { VramWrite(value, 0); }
void QvlWriteVRAMHigh(uint8_t value) { VramWrite(value, 1); }

// The registers that HDMA rewrites on every line (scroll and Mode 7) take
// plain stores: they are handled here, before the checks and the big switch,
// so that such a write costs no register saves.
namespace {
QVL_NOINLINE void WriteOtherRegister(uint8_t value, uint16_t address);
}

void QvlWritePPURegister(uint8_t value, uint16_t address) {
  if (CpuState.InDMAorHDMA) {
    // A reverse transfer reads from these registers, so a write made on its behalf is dropped.
    if (CpuState.ActiveDmaChannel >= 0 && dma[CpuState.ActiveDmaChannel & 7].ReverseTransfer) return;
    // The DMA target has just eight address bits and wraps within the page: 0x2204 becomes 0x2104.
    if (address > 0x21FF) address = 0x2100 | (address & 0xFF);
  }
  QvlWritePPURegisterForHdma(value, address);
}

void QvlWritePPURegisterForHdma(uint8_t value, uint16_t address) {
  switch (address) {
    case 0x210D:
      PpuState.M7HOFS = int16_t((value << 8) | PpuState.M7byte);
      // Two writes build an offset, with the previous byte held in a latch that the eight
      // background scroll registers share. The low three bits come from the old offset instead.
      // From zero, writing 0x23 gives 0x2300, and then 0x01 gives 0x100 | 0x20 | 3 = 0x123. $210D
      // and $210E also feed the separate Mode 7 latch.
      PpuState.BG[0].HOffset = uint16_t((value << 8) | (PpuState.BGnxOFSbyte & 0xF8) |
                                        ((PpuState.BG[0].HOffset >> 8) & 7));
      PpuState.BGnxOFSbyte = PpuState.M7byte = value;
      break;
    case 0x210E:
      PpuState.M7VOFS = int16_t((value << 8) | PpuState.M7byte);
      PpuState.BG[0].VOffset = uint16_t((value << 8) | PpuState.BGnxOFSbyte);
      PpuState.BGnxOFSbyte = PpuState.M7byte = value;
      break;
    case 0x210F:
    case 0x2111:
    case 0x2113: {
      // Horizontal and vertical registers alternate, so half the distance from $210D is the layer:
      // $210F gives BG[1] and $2113 gives BG[3].
      SPpuBg &bg = PpuState.BG[(address - 0x210D) >> 1];
      bg.HOffset = uint16_t((value << 8) | (PpuState.BGnxOFSbyte & 0xF8) | ((bg.HOffset >> 8) & 7));
      PpuState.BGnxOFSbyte = value;
      break;
    }
    case 0x2110:
    case 0x2112:
    case 0x2114:
      PpuState.BG[(address - 0x210E) >> 1].VOffset = uint16_t((value << 8) | PpuState.BGnxOFSbyte);
      PpuState.BGnxOFSbyte = value;
      break;
    case 0x211B:
      PpuState.MatrixA = int16_t((value << 8) | PpuState.M7byte);
      // Writes to A and B set this flag; those to C and D leave it alone.
      PpuState.Need16x8Mulitply = 1;
      PpuState.M7byte = value;
      break;
    case 0x211C:
      PpuState.MatrixB = int16_t((value << 8) | PpuState.M7byte);
      PpuState.Need16x8Mulitply = 1;
      PpuState.M7byte = value;
      break;
    case 0x211D:
      PpuState.MatrixC = int16_t((value << 8) | PpuState.M7byte);
      PpuState.M7byte = value;
      break;
    case 0x211E:
      PpuState.MatrixD = int16_t((value << 8) | PpuState.M7byte);
      PpuState.M7byte = value;
      break;
    case 0x211F:
      PpuState.CentreX = int16_t((value << 8) | PpuState.M7byte);
      PpuState.M7byte = value;
      break;
    case 0x2120:
      PpuState.CentreY = int16_t((value << 8) | PpuState.M7byte);
      PpuState.M7byte = value;
      break;
    default:
      WriteOtherRegister(value, address);
      // Returns without the store below, because WriteOtherRegister decides for itself which bytes
      // are kept.
      return;
  }
  Memory.RegisterSpace[address] = value;
}

namespace {
void WriteOtherRegister(uint8_t value, uint16_t address) {
  uint8_t *R = Memory.RegisterSpace;
  if (EmulatorSettings.HasMSU1 && (address & 0xFFF8) == 0x2000) {
    MSU1WritePort(address & 0xFF, value);
    R[address] = value;
    return;
  }
  // The four sound ports repeat through $2140-$217F, so $2145 reaches port 1. The raw byte is
  // stored at the address written, not at the first copy.
  if ((address & 0xFFC0) == 0x2140) {
    QvlWriteAPUPort(address & 3, value);
    R[address] = value;
    return;
  }
  if (address > 0x2183) {
    if (EmulatorSettings.HasSuperFX && address >= 0x3000 && address <= 0x32FF) {
      SuperFXWriteRegister(value, address);
      return;
    }
    // With this chip present, addresses from $2400 up fall through to the plain store, and the
    // later chip tests are not tried for $2200 and above.
    if (EmulatorSettings.HasSA1 && address >= 0x2200) {
      if (address < 0x2400) {
        SA1WriteRegister(value, address);
        return;
      }
    } else if (EmulatorSettings.HasSatelliteCart && address >= 0x2188 && address <= 0x219F) {
      BSXWriteRegister(value, address);
    } else if (EmulatorSettings.HasSRTC && address == 0x2801) {
      SRTCWritePort(value, address);
    }
    R[address & 0x7FFF] = value;
    return;
  }

  // The stored byte is the reference for detecting a change, so it must be read here and replaced
  // only at the end. A repeated value then skips the flush or seal, which keeps the number of
  // bands and runs low.
  const uint8_t old = R[address];
  const bool changed = value != old;
  switch (address) {
    case 0x2100:
      if (changed) {
        // Blanking changes what the band draws; brightness only its colours.
        if ((value ^ old) & 0x80)
          FlushPending();
        else
          QvlSealLineColours();
        if (PpuState.Brightness != (value & 0x0F)) {
          PpuState.Brightness = value & 0x0F;
          PpuInternalState.PaletteDirty = 1;
          SelectBrightness();
          // Keeps the highest brightness met, so a fade to black further down does not lower it.
          if (PpuInternalState.FrameBrightness < PpuState.Brightness)
            PpuInternalState.FrameBrightness = PpuState.Brightness;
        }
        if ((value ^ old) & 0x80) {
          PpuState.ForcedBlanking = (value >> 7) & 1;
          PpuInternalState.PaletteDirty = 1;
        }
      }
      // Applies when forced blank was already on before this write and the beam is on the first
      // line after the picture. It runs for an unchanged value too.
      if ((old & 0x80) && CpuState.V_Counter == PpuState.ScreenHeight + 1) OamAddressReload();
      break;
    case 0x2101:
      if (changed) {
        FlushPending();
        PpuState.OBJSizeSelect = value >> 5;
        // The 16-bit cast keeps bits 0 and 1, giving bases 0, 0x4000, 0x8000 or 0xC000. Bits 3 and
        // 4 become a gap of 0 to 0x6000 in steps of 0x2000.
        PpuState.OBJNameBase = uint16_t(value << 14);
        PpuState.OBJNameSelect = (value << 10) & 0x6000;
        PpuInternalState.ObjListsDirty = 1;
      }
      break;
    case 0x2102:
      PpuState.OAMFlip = 0;
      PpuState.OAMReadFlip = 0;
      // The address is split over two registers, so each handler takes the other half from the
      // stored bytes. Either write also restarts the byte pair.
      PpuState.OAMAddr = uint16_t(((R[0x2103] & 1) << 8) | value);
      PpuState.SavedOAMAddr = PpuState.OAMAddr;
      RotationUpdate();
      break;
    case 0x2103:
      PpuState.OAMAddr = uint16_t(R[0x2102] | ((value & 1) << 8));
      if (value & 0x80) {
        PpuState.OAMPriorityRotation = 1;
        RotationUpdate();
      } else {
        PpuState.OAMPriorityRotation = 0;
        if (PpuState.FirstSprite != 0) {
          PpuState.FirstSprite = 0;
          PpuInternalState.ObjListsDirty = 1;
        }
      }
      PpuState.OAMFlip = 0;
      PpuState.OAMReadFlip = 0;
      PpuState.SavedOAMAddr = PpuState.OAMAddr;
      break;
    case 0x2104:
      QvlWriteOAMData(value);
      break;
    case 0x2105:
      if (changed) {
        FlushPending();
        for (unsigned n = 0; n < 4; n++) PpuState.BG[n].BGSize = (value >> (4 + n)) & 1;
        // Needs mode 1 together with bit 3, so the whole low nibble is compared with 9.
        PpuState.BG3Priority = (value & 0x0F) == 9;
        PpuState.BGMode = value & 7;
        PpuInternalState.Interlace = PpuState.BGMode >= 5 ? (R[0x2133] & 1) : 0;
      }
      break;
    case 0x2106:
      if (changed) {
        FlushPending();
        // The block grid starts at the first row drawn with the new value, so
        // every later band of the frame finds the same grid, wherever the
        // frame is cut into bands. From V-blank on it is the next frame's top.
        uint32_t line = uint32_t(CpuState.V_Counter) & 0xFF;
        PpuState.MosaicStart =
            (line == 0 || line > PpuState.ScreenHeight) ? 0 : uint8_t(PpuInternalState.RecordedToLine);
        // The high nibble 0-15 becomes a block size of 1-16. The layer flags below keep their bit,
        // so BG4 holds 8 when on and not 1.
        PpuState.Mosaic = (value >> 4) + 1;
        for (unsigned n = 0; n < 4; n++) PpuState.BGMosaic[n] = value & (1 << n);
      }
      break;
    case 0x2107:
    case 0x2108:
    case 0x2109:
    case 0x210A:
      if (changed) {
        FlushPending();
        SPpuBg &bg = PpuState.BG[address - 0x2107];
        // A value of 0x53 gives map base 0x5000 and size code 3.
        bg.SCBase = (value << 8) & 0x7C00;
        bg.SCSize = value & 3;
      }
      break;
    case 0x210B:
    case 0x210C:
      if (changed) {
        FlushPending();
        unsigned n = (address - 0x210B) * 2;
        // A value of 0x21 written to $210B puts the first layer's tiles at 0x1000 and the second's
        // at 0x2000. $210C does the same for the other two.
        PpuState.BG[n].NameBase = (value << 12) & 0x7000;
        PpuState.BG[n + 1].NameBase = (value << 8) & 0x7000;
      }
      break;
    case 0x2115: {
      PpuState.VMA.High = (value >> 7) & 1;
      PpuState.VMA.Increment = kVramIncrement[value & 3];
      unsigned remap = (value >> 2) & 3;
      if (remap) {
        PpuState.VMA.FullGraphicCount = kRemapCount[remap];
        PpuState.VMA.Shift = kRemapShift[remap];
        PpuState.VMA.Mask1 = uint16_t(kRemapCount[remap] * 8 - 1);
      } else {
        // A zero count alone turns remapping off, as QvlRemapVramAddress tests it first. Shift and
        // Mask1 may keep old values.
        PpuState.VMA.FullGraphicCount = 0;
      }
      break;
    }
    case 0x2116:
      PpuState.VMA.Address = uint16_t((PpuState.VMA.Address & 0xFF00) | value);
      VramPrefetch();
      break;
    case 0x2117:
      PpuState.VMA.Address = uint16_t((value << 8) | (PpuState.VMA.Address & 0x00FF));
      VramPrefetch();
      break;
    case 0x2118:
      VramWrite(value, 0);
      break;
    case 0x2119:
      VramWrite(value, 1);
      break;
    case 0x211A:
      if (changed) {
        FlushPending();
        uint8_t rep = value >> 6;
        // Code 1 behaves like 0, so the field holds 0, 2 or 3.
        PpuState.Mode7Repeat = rep == 1 ? 0 : rep;
        PpuState.Mode7VFlip = (value >> 1) & 1;
        PpuState.Mode7HFlip = value & 1;
      }
      break;
    case 0x2121:
      // Setting the index restarts the byte pairs for writing and reading, so the next data byte
      // counts as a low one.
      PpuState.CGFLIP = 0;
      PpuState.CGFLIPRead = 0;
      PpuState.CGADD = value;
      break;
    case 0x2122:
      QvlWriteCGData(value);
      break;
    case 0x2123:
    case 0x2124:
    case 0x2125:
      if (changed) {
        QvlSealLineWindows();
        // $2123 sets entries 0 and 1, $2124 entries 2 and 3, and $2125 the sprites and the colour
        // window.
        WindowEnables((address - 0x2123) * 2, value);
      }
      break;
    case 0x2126:
    case 0x2127:
    case 0x2128:
    case 0x2129:
      if (changed) {
        QvlSealLineWindows();
        switch (address) {
          case 0x2126: PpuState.Window1Left = value; break;
          case 0x2127: PpuState.Window1Right = value; break;
          case 0x2128: PpuState.Window2Left = value; break;
          default: PpuState.Window2Right = value; break;
        }
        PpuState.RecomputeClipWindows = 1;
      }
      break;
    case 0x212A:
      if (changed) {
        QvlSealLineWindows();
        for (unsigned n = 0; n < 4; n++) PpuState.ClipWindowOverlapLogic[n] = (value >> (2 * n)) & 3;
        PpuState.RecomputeClipWindows = 1;
      }
      break;
    case 0x212B:
      if (changed) {
        QvlSealLineWindows();
        PpuState.ClipWindowOverlapLogic[4] = value & 3;
        PpuState.ClipWindowOverlapLogic[5] = (value >> 2) & 3;
        PpuState.RecomputeClipWindows = 1;
      }
      break;
    case 0x212C:
    case 0x212D:
      if (changed) {
        // No field is set here. The stored byte is itself the change, so the waiting lines must be
        // drawn before the switch ends.
        FlushPending();
        PpuState.RecomputeClipWindows = 1;
      }
      break;
    case 0x212E:
    case 0x212F:
    case 0x2130:
      if (changed) {
        // Window masks and the colour-window regions only move the spans of
        // the lines after them; the sub-screen addend and direct colour
        // ($2130 bits 0-1) change how the band is drawn.
        if (address == 0x2130 && ((value ^ old) & 0x0F))
          FlushPending();
        else
          QvlSealLineWindows();
        PpuState.RecomputeClipWindows = 1;
      }
      break;
    case 0x2131:
      if (changed) {
        QvlSealLineWindows();
        PpuState.RecomputeClipWindows = 1;  // the spans carry the layers' math flags
      }
      break;
    case 0x2132:
      if (changed) {
        QvlSealLineColours();
        // Bits 5 to 7 choose which components take the low five bits: 0x5F sets green to 31 and
        // leaves red and blue. Skipping a repeated byte loses nothing, as it would set the same
        // components to the same level.
        if (value & 0x80) PpuState.FixedColourBlue = value & 0x1F;
        if (value & 0x40) PpuState.FixedColourGreen = value & 0x1F;
        if (value & 0x20) PpuState.FixedColourRed = value & 0x1F;
      }
      break;
    case 0x2133:
      if (changed) ScreenSetup(value, old);
      break;
    case 0x2134: case 0x2135: case 0x2136: case 0x2137:
    case 0x2138: case 0x2139: case 0x213A: case 0x213B:
    case 0x213C: case 0x213D: case 0x213E: case 0x213F:
      return;  // read-only, not stored
    case 0x2180:
      // While this flag is set, the port neither stores nor steps, and its address registers are
      // ignored too. Otherwise the 17-bit address wraps from 0x1FFFF to 0.
      if (!CpuState.InWRAMDMAorHDMA) {
        Memory.WorkRAM[PpuState.WRAM & 0x1FFFF] = value;
        PpuState.WRAM = (PpuState.WRAM + 1) & 0x1FFFF;
      }
      break;
    case 0x2181:
      if (!CpuState.InWRAMDMAorHDMA) PpuState.WRAM = (PpuState.WRAM & 0x1FF00) | value;
      break;
    case 0x2182:
      if (!CpuState.InWRAMDMAorHDMA) PpuState.WRAM = (PpuState.WRAM & 0x100FF) | (uint32_t(value) << 8);
      break;
    case 0x2183:
      if (!CpuState.InWRAMDMAorHDMA)
        PpuState.WRAM = ((uint32_t(value) << 16) | (PpuState.WRAM & 0xFFFF)) & 0x1FFFF;
      break;
    default:
      break;
  }
  R[address] = value;
}
}  // namespace

// ---------------------------------------------------------------------------
// Colour tables.

// All of CGRAM may have changed (a reset, a loaded state): every palette row
// converts again.
void QvlUpdateBrightnessTables() {
  // Stepping the stamp first makes the selected row look stale, so SelectBrightness is sure to
  // convert it. The others wait until their brightness is next used.
  PpuInternalState.PaletteStamp++;
  SelectBrightness();
}

// The direct colours for the sixteen levels are built together on first use, so after that this
// just selects a row.
void QvlBuildDirectColourTables() { SelectBrightness(); }

void QvlInvalidateTileCaches() {
  PpuState.RecomputeClipWindows = 1;
  PpuInternalState.PaletteDirty = 1;
  PpuInternalState.ObjListsDirty = 1;
  // State 0 forces a tile to be converted before its next use. Null entries are skipped, so the
  // call is allowed before the caches exist.
  for (int i = 0; i < TILE_CACHE_COUNT; i++)
    if (PpuInternalState.TileCacheStates[i]) memset(PpuInternalState.TileCacheStates[i], 0, TileCacheTiles[i]);
}

// ---------------------------------------------------------------------------
// Resets.

void QvlSoftResetPPUState() {
  QvlResetControls();

  SPpuState &P = PpuState;
  P.VMA.High = 0;
  P.VMA.Increment = 1;
  P.VMA.Address = 0;
  P.VMA.FullGraphicCount = 0;
  P.VMA.Shift = 0;
  P.WRAM = 0;
  for (SPpuBg &bg : P.BG) bg = SPpuBg{};
  P.BGMode = 0;
  P.BG3Priority = 0;
  P.CGFLIP = P.CGFLIPRead = P.CGADD = 0;
  for (unsigned i = 0; i < 256; i++) {
    // Fills the palette as if the index were a BBGGGRRR colour, with blue taken from its top bit
    // alone. Entry 255 gets red 28, green 28 and blue 16, stored as 0x439C.
    unsigned r = (i & 7) << 2, g = ((i >> 3) & 7) << 2, b = (i & 0x80) ? 16 : 0;
    P.CGDATA[i] = uint16_t(r | (g << 5) | (b << 10));
  }
  for (SPpuObj &o : P.OBJ) o = SPpuObj{};
  P.OBJThroughMain = P.OBJThroughSub = P.OBJAddition = 0;
  P.OBJNameBase = P.OBJNameSelect = 0;
  P.OBJSizeSelect = 0;
  P.OAMAddr = P.SavedOAMAddr = 0;
  P.OAMPriorityRotation = P.OAMFlip = P.OAMReadFlip = 0;
  P.OAMTileAddress = P.OAMWriteRegister = 0;
  memset(P.OAMData, 0, sizeof P.OAMData);
  P.FirstSprite = 0;
  P.FrameRangeTimeFlags = 0;
  P.LastSprite = 127;
  P.IRQHBeamPos = P.IRQVBeamPos = 511;
  P.HTimerPosition = uint16_t(TimingState.H_Max + 1);
  P.VTimerPosition = uint16_t(TimingState.V_Max + 1);
  P.HTimerEnabled = P.VTimerEnabled = 0;
  P.HBeamFlip = P.VBeamFlip = 0;
  P.HBeamPosLatched = P.VBeamPosLatched = 0;
  P.GunHLatch = 0;
  P.GunVLatch = 1000;
  P.HVBeamCounterLatched = 0;
  P.Mode7HFlip = P.Mode7VFlip = P.Mode7Repeat = 0;
  P.MatrixA = P.MatrixB = P.MatrixC = P.MatrixD = 0;
  P.CentreX = P.CentreY = 0;
  P.Mosaic = 0;
  memset(P.BGMosaic, 0, sizeof P.BGMosaic);
  // Left greater than right makes an empty window. The raw bytes for $2126 and $2128 are set to 1
  // further down to agree with this.
  P.Window1Left = P.Window2Left = 1;
  P.Window1Right = P.Window2Right = 0;
  P.RecomputeClipWindows = 1;
  for (int l = 0; l < 6; l++) {
    P.ClipCounts[l] = 0;
    P.ClipWindowOverlapLogic[l] = 0;
    P.ClipWindow1Enable[l] = P.ClipWindow2Enable[l] = 0;
    P.ClipWindow1Inside[l] = P.ClipWindow2Inside[l] = 1;
  }
  P.ForcedBlanking = 1;
  P.ScreenHeight = 224;
  P.FixedColourRed = P.FixedColourGreen = P.FixedColourBlue = 0;
  P.Brightness = 0;
  P.Need16x8Mulitply = 0;
  P.BGnxOFSbyte = 0;
  P.HDMA = P.HDMAEnded = 0;
  P.OpenBus1 = P.OpenBus2 = 0;
  P.VRAMReadBuffer = 0;

  SPpuInternalState &I = PpuInternalState;
  I.MainClip.Layers[0] = SClipLayer{};
  I.SubClip.Layers[0] = SClipLayer{};
  I.PaletteDirty = I.ObjListsDirty = 1;
  for (int i = 0; i < TILE_CACHE_COUNT; i++)
    if (I.TileCacheStates[i]) memset(I.TileCacheStates[i], 0, TileCacheTiles[i]);
  I.Interlace = I.InterlaceObj = I.DoubleWidth = I.DoubleHeight = 0;
  // Equal line numbers mean nothing is waiting, so the first register write after a reset does not
  // draw lines of the old picture.
  I.RecordedToLine = I.RenderFromLine = 0;
  QvlResetLineColours();
  QvlResetLineWindows();
  GraphicsState.InterlaceOutput = 0;
  I.RenderedWidth = 256;
  I.RenderedHeight = 224;
  I.FramesInRateWindow = I.FramesDrawnInWindow = I.DisplayedFrameRate = 0;
  I.SkippedFrames = I.TurboSkipCount = 0;
  I.FrameBrightness = 0;
  I.RenderThisFrame = 1;

  // Must follow the palette and brightness values set above, since it converts the current CGDATA
  // at the current level.
  QvlUpdateBrightnessTables();
  QvlBuildDirectColourTables();

  uint8_t *R = Memory.RegisterSpace;
  if (R) {
    // First gives each page its own number as content, so $2234 reads 0x22, then clears the pages
    // that must start at zero. The single bytes come last, or these fills would overwrite them.
    for (unsigned page = 0; page < 0x80; page++) memset(R + (page << 8), int(page), 0x100);
    memset(R + 0x2100, 0, 0x100);
    memset(R + 0x4200, 0, 0x100);
    memset(R + 0x4000, 0, 0x100);
    memset(R + 0x1000, 0, 0x1000);
    R[0x4201] = R[0x4213] = 0xFF;
    R[0x2126] = R[0x2128] = 1;
    // Forced blank is on from reset: the INIDISP byte says so too, or the
    // first V-blank (which takes forced blank from it) would end it, and a
    // first write with bit 7 clear would not be seen as a change.
    R[0x2100] = 0x80;
  }
}

void QvlResetPPUState() {
  QvlSoftResetPPUState();
  QvlSoftResetControls();
  // The soft reset leaves the Mode 7 latch and scroll offsets as they were; the full reset clears
  // them too.
  PpuState.M7byte = 0;
  PpuState.M7HOFS = PpuState.M7VOFS = 0;
}
