// The picture processor: register state, unsaved internal state, the frame
// buffers and per-line records, and the entry points of the register
// handlers, resets, colour tables and the frame refresh driver.
#pragma once
#include <cstdint>
#include <vector>

enum { SNES_HEIGHT = 224, SNES_HEIGHT_EXTENDED = 239 };

// Console version bytes returned by $4210, $213E and $213F.
enum : uint8_t {
  CpuVersion = 2,
  Ppu1Version = 1,
  Ppu2Version = 3,
};

// ---------------------------------------------------------------------------
// Register state (the "PPU" freeze block; field order is the block's order).

struct SPpuVma {
  uint8_t High;                // 1: the address steps after the high byte
  uint8_t Increment;           // words: 1, 32 or 128
  uint16_t Address;            // VRAM word address
  uint16_t Mask1;              // remap mask, FullGraphicCount * 8 - 1
  uint16_t FullGraphicCount;   // 0 (no remap), 32, 64 or 128
  uint16_t Shift;              // 5, 6 or 7
};

struct SPpuBg {
  uint16_t SCBase;    // tile-map base, VRAM word address
  uint16_t HOffset;
  uint16_t VOffset;
  uint8_t BGSize;     // 1: 16x16 tiles
  uint16_t NameBase;  // tile-data base, VRAM word address
  uint16_t SCSize;    // tile-map size code 0-3
};

struct SPpuObj {
  int16_t HPos;  // low byte from OAM, 0x0000/0xFF00 above from the high table
  uint16_t VPos;
  uint8_t HFlip;
  uint8_t VFlip;
  uint16_t Name;  // 9-bit tile number
  uint8_t Priority;
  uint8_t Palette;
  uint8_t Size;  // non-zero: the large size
};

struct SPpuState {
  SPpuVma VMA;
  uint32_t WRAM;  // work-RAM port address, 17 bits
  SPpuBg BG[4];
  uint8_t BGMode;
  uint8_t BG3Priority;

  uint8_t CGFLIP;
  uint8_t CGFLIPRead;
  uint8_t CGADD;
  uint8_t CGSavedByte;
  uint16_t CGDATA[256];  // BGR 5-5-5, bit 15 clear

  SPpuObj OBJ[128];
  uint8_t OBJThroughMain;
  uint8_t OBJThroughSub;
  uint8_t OBJAddition;
  uint16_t OBJNameBase;    // VRAM byte address
  uint16_t OBJNameSelect;  // gap to the second sprite tile table
  uint8_t OBJSizeSelect;   // 0-7

  uint16_t OAMAddr;  // 9-bit word address
  uint16_t SavedOAMAddr;
  uint8_t OAMPriorityRotation;
  uint8_t OAMFlip;
  uint8_t OAMReadFlip;
  uint16_t OAMTileAddress;
  uint16_t OAMWriteRegister;
  uint8_t OAMData[512 + 32];

  uint8_t FirstSprite;
  uint8_t LastSprite;
  uint8_t FrameRangeTimeFlags;  // not saved: 0x40 range over, 0x80 time over

  uint8_t HTimerEnabled;
  uint8_t VTimerEnabled;
  uint16_t HTimerPosition;
  uint16_t VTimerPosition;
  uint16_t IRQHBeamPos;
  uint16_t IRQVBeamPos;

  uint8_t HBeamFlip;
  uint8_t VBeamFlip;
  uint16_t HBeamPosLatched;
  uint16_t VBeamPosLatched;
  uint16_t GunHLatch;
  uint16_t GunVLatch;  // 1000: no gun latch pending
  uint8_t HVBeamCounterLatched;

  uint8_t Mode7HFlip;
  uint8_t Mode7VFlip;
  uint8_t Mode7Repeat;
  int16_t MatrixA;
  int16_t MatrixB;
  int16_t MatrixC;
  int16_t MatrixD;
  int16_t CentreX;
  int16_t CentreY;
  int16_t M7HOFS;
  int16_t M7VOFS;

  uint8_t Mosaic;       // block size 1-16
  uint8_t MosaicStart;  // first row drawn with the last $2106 value
  uint8_t BGMosaic[4];

  uint8_t Window1Left;
  uint8_t Window1Right;
  uint8_t Window2Left;
  uint8_t Window2Right;
  uint8_t RecomputeClipWindows;
  // BG1, BG2, BG3, BG4, sprites, colour window.
  uint8_t ClipCounts[6];
  uint8_t ClipWindowOverlapLogic[6];
  uint8_t ClipWindow1Enable[6];
  uint8_t ClipWindow2Enable[6];
  uint8_t ClipWindow1Inside[6];
  uint8_t ClipWindow2Inside[6];

  uint8_t ForcedBlanking;
  uint8_t FixedColourRed;
  uint8_t FixedColourGreen;
  uint8_t FixedColourBlue;
  uint8_t Brightness;      // 0-15
  uint16_t ScreenHeight;   // 224 or 239: the last visible line

  uint8_t Need16x8Mulitply;
  uint8_t BGnxOFSbyte;
  uint8_t M7byte;

  uint8_t HDMA;       // channels whose HDMA runs this frame
  uint8_t HDMAEnded;  // channels whose HDMA finished this frame
  uint8_t OpenBus1;
  uint8_t OpenBus2;
  uint16_t VRAMReadBuffer;
};

extern SPpuState PpuState;

// ---------------------------------------------------------------------------
// Renderer records that live inside the picture state below. Their layout
// belongs to the renderer (window clipping and sprite lists).

struct SClipLayer {
  uint8_t Count;         // spans, 0-5
  uint8_t SpanFlags[6];  // bit 0 colour shown, bit 1 colour math allowed
  uint16_t Left[6];
  uint16_t Right[6];  // exclusive, at most 256
};

// BG1, BG2, BG3, BG4, sprites, colour window.
struct SClipSet {
  SClipLayer Layers[6];
};

struct SObjLineEntry {
  int8_t Sprite;  // -1 ends the list
  uint8_t LineInSprite;
};

struct SObjLine {
  uint8_t RangeTimeFlags;  // 0x40 range over, 0x80 time over (this or an earlier line)
  int16_t TilesLeft;
  SObjLineEntry Entries[128];
};

// ---------------------------------------------------------------------------
// Unsaved picture state.

// Tile caches and their state arrays, in this order.
enum {
  TILE_2BIT = 0,
  TILE_4BIT = 1,
  TILE_8BIT = 2,
  TILE_2BIT_EVEN = 3,
  TILE_2BIT_ODD = 4,
  TILE_4BIT_EVEN = 5,
  TILE_4BIT_ODD = 6,
  TILE_CACHE_COUNT = 7,
};
// Cache bytes (defined with the tile converters) and tiles (= state bytes)
// of the seven formats, in TileCaches
// order; each tile takes 64 bytes of cache.
extern const uint32_t TileCacheBytes[TILE_CACHE_COUNT];
extern const uint32_t TileCacheTiles[TILE_CACHE_COUNT];

struct SPpuInternalState {
  // Allocated by the memory map's initialisation.
  uint8_t *TileCaches[TILE_CACHE_COUNT];
  uint8_t *TileCacheStates[TILE_CACHE_COUNT];

  SClipSet MainClip;
  SClipSet SubClip;

  uint8_t PaletteDirty;
  uint8_t ObjListsDirty;
  uint8_t Interlace;
  uint8_t InterlaceObj;
  uint8_t PseudoHires;
  uint8_t DoubleWidth;
  uint8_t DoubleHeight;
  uint8_t RenderThisFrame;
  uint8_t FrameBrightness;

  uint32_t RenderedWidth;   // 256 or 512
  uint32_t RenderedHeight;  // 224, 239, 448 or 478
  uint32_t RecordedToLine;  // one past the last recorded line
  uint32_t RenderFromLine;  // first line not yet drawn

  const uint8_t *BrightnessRow;  // row of BrightnessLevels for Brightness
  // CGRAM as RGB 5-6-5 at each brightness, converted when a brightness is
  // taken up after CGRAM changed: a brightness change only picks a row.
  uint16_t PaletteLevels[16][256];
  uint32_t PaletteLevelStamps[16];  // equal to PaletteStamp: the row is current
  uint32_t PaletteStamp;            // steps on every CGRAM change
  const uint16_t *PaletteRgb565;    // the row of Brightness

  uint32_t FramesInRateWindow;
  uint32_t FramesDrawnInWindow;
  uint32_t DisplayedFrameRate;
  uint32_t TotalFrames;
  uint32_t SkippedFrames;
  uint32_t TurboSkipCount;
};

extern SPpuInternalState PpuInternalState;

// Colour tables.
extern const uint8_t BrightnessLevels[16][32];
// Clamps of a colour-math sum and direct colours, of the current brightness
// (rows of tables built once for all sixteen).
extern const uint8_t *BrightnessClampTable;        // 64 entries
extern const uint16_t (*DirectColourTable)[256];  // [palette bits][BBGGGRRR]
extern uint16_t BlackColourTable[256];

// ---------------------------------------------------------------------------
// Per-line records, written as each visible line begins.

struct SBgLine {
  struct {
    uint16_t VOffsetPlus1;
    uint16_t HOffset;
  } BG[4];
};

struct SMode7Line {
  int16_t MatrixA, MatrixB, MatrixC, MatrixD;
  int16_t CentreX, CentreY;
  int16_t M7HOFS, M7VOFS;
};

enum { PPU_LINE_RECORDS = 240 };
extern SBgLine BgLines[PPU_LINE_RECORDS];
extern SMode7Line Mode7Lines[PPU_LINE_RECORDS];

// The colours of a run of lines over which brightness, the fixed colour and
// CGRAM stayed the same. A change of these seals the lines recorded before
// it into a run instead of cutting the frame into a new band; the band is
// drawn with each line's own colours.
struct SLineColours {
  const uint16_t *Palette;  // RGB 5-6-5 at the run's brightness
  const uint16_t (*Direct)[256];
  const uint8_t *Clamp;
  uint32_t FixedRgb565;
  uint8_t FrameBrightness;
  uint16_t First, End;  // lines First .. End - 1
};
// The run of each line of the band being drawn, while
// GraphicsState.PerLineColours is set.
extern const SLineColours *LineColours[PPU_LINE_RECORDS];
// Seals the recorded lines not yet in a run with the current colours: called
// before a colour register changes.
void QvlSealLineColours();
// Gives the runs still pointing at a live palette row their own copy: called
// before a palette row changes.
void QvlFreezeLinePalettes();
void QvlResetLineColours();

// The clip sets and colour math of a run of lines over which the window
// registers, the colour-window selection and the colour-math control
// ($2123-$212B, $212E, $212F, $2130 bits 4-7, $2131) stayed the same. Like
// the colour runs, a change of these seals the lines recorded before it into
// a run instead of cutting the frame into a new band.
struct SLineWindows {
  SClipSet Clip[2];       // main, sub
  uint8_t ColourWindows;  // $2130 of the run
  uint8_t MathControl;    // $2131 of the run
  uint8_t MathColumn;     // its colour-math variant, set as the band is drawn
  uint16_t First, End;    // lines First .. End - 1
};
// The run of each line of the band being drawn, while
// GraphicsState.PerLineClips is set.
extern const SLineWindows *LineWindows[PPU_LINE_RECORDS];
// Seals the recorded lines not yet in a run with the current windows: called
// before a window register changes.
void QvlSealLineWindows();
void QvlResetLineWindows();

// ---------------------------------------------------------------------------
// Output frame and renderer state.

enum : uint32_t {
  FRAME_STORE_PIXELS = 0x43C00,  // 542 lines of 512
  FRAME_GUARD_LINES = 32,
  INFO_MESSAGE_MAX = 256,
};

struct SGraphicsState {
  uint32_t FrameStrideBytes;   // 1024
  uint32_t FrameStridePixels;  // 512
  uint32_t FramePixelCount;    // 512 * 478

  std::vector<uint16_t> FrameStore;
  uint16_t *MainColourBuffer;  // FrameStore + 32 lines
  uint16_t *SubColourBuffer;
  uint8_t *MainDepthBuffer;
  uint8_t *SubDepthBuffer;
  uint16_t *TargetColour;
  uint8_t *TargetDepth;
  uint16_t *ColourSubtractTable;  // 65536 entries

  uint32_t LineStride;  // pixels from one drawn console line to the next
  uint32_t TileLinesOnScreen;
  const uint16_t *DrawColours;
  const uint16_t *TileColours;
  uint8_t DepthToBeat;
  uint8_t DepthToWrite;
  uint32_t FixedColourRgb565;
  uint8_t InterlaceOutput;  // 0, or 1/2 while an interlaced frame is built
  uint32_t StartLine;
  uint32_t EndLine;  // inclusive
  uint8_t ClipToBlack;
  uint8_t PerLineColours;  // the band's lines take their colours from LineColours
  uint32_t PlotLine;       // console line of the rows a draw call starts on
  uint8_t ObjWidth[128];
  uint8_t ObjVisibleTiles[128];
  const SClipSet *CurrentClip;
  uint8_t PerLineClips;  // the band's lines take their clip sets from LineWindows
  uint8_t ClipScreen;    // the screen being drawn: 0 main, 1 sub
  SObjLine ObjLines[239];

  // The on-screen message: a copy of the caller's text, or null.
  const char *InfoMessage;
  uint32_t InfoMessageFrames;
  char InfoMessageText[INFO_MESSAGE_MAX];
};

extern SGraphicsState GraphicsState;

// Running counts for tracing tools since start-up: NMIs raised (at V-blank
// and by a late enable), timer interrupts raised, and bytes transferred by
// general DMA and by HDMA.
struct SPpuTraceCounters {
  uint32_t Nmis;
  uint32_t TimerIrqs;
  uint32_t DmaBytes;
  uint32_t HdmaBytes;
};
extern SPpuTraceCounters PpuTraceCounters;

// ---------------------------------------------------------------------------
// Register handlers (bus offsets are 16-bit).

void QvlWritePPURegister(uint8_t value, uint16_t address);
// The same past the DMA checks: for an HDMA channel that writes the B bus,
// with the address already inside $2100-$21FF.
void QvlWritePPURegisterForHdma(uint8_t value, uint16_t address);
uint8_t QvlReadPPURegister(uint16_t address);
void QvlWriteCPURegister(uint8_t value, uint16_t address);
uint8_t QvlReadCPURegister(uint16_t address);
// Position of the next H/V timer interrupt (TimingState.NextIRQTimer).
void QvlComputeTimerIrqCycles(int immediate);

// The VRAM word address after the $2115 remapping.
uint16_t QvlRemapVramAddress(uint16_t address);
// Marks every cached tile that holds VRAM byte `byteAddress` as stale.
void QvlInvalidateVramByte(uint16_t byteAddress);
// The data ports' rules, also used directly by DMA: $2104, $2122, $2118/$2119.
void QvlWriteOAMData(uint8_t value);
void QvlWriteCGData(uint8_t value);
void QvlWriteVRAMLow(uint8_t value);
void QvlWriteVRAMHigh(uint8_t value);

// Resets and colour tables.
void QvlUpdateBrightnessTables();
void QvlBuildDirectColourTables();
void QvlInvalidateTileCaches();
void QvlSoftResetPPUState();
void QvlResetPPUState();

// Frame refresh driver.
bool QvlSetupGraphics();
void QvlReleaseGraphics();
void QvlBeginFrameRefresh();
void QvlStartRenderLine(uint32_t line);
void QvlRenderPendingLines();
void QvlEndFrameRefresh();
void QvlRecomputeScreenMode();
void QvlRedisplayIfPaused();
void QvlSetInfoMessage(const char *text);

// Renderer entry points that the refresh driver calls (defined by the renderer).
void QvlRenderScreen(int sub);  // 1: sub screen, 0: main screen
void QvlBuildSpriteLists();
void QvlComputeClipWindows();
void QvlBuildBitplaneTables();
void QvlDrawInfoLines(uint16_t *frame, uint32_t stride, uint32_t width, uint32_t height, int flag);

// ---------------------------------------------------------------------------
// Services of other units used by the picture processor.

// Front end.
int QvlInterlaceFieldHook(uint32_t width, uint32_t height);
void QvlPresentFrame(uint32_t width, uint32_t height);
// Controllers.
void QvlSetJoypadLatch(uint8_t bit);
uint8_t QvlReadJoypadSerial(uint16_t address);
void QvlControlsEndOfFrame();
void QvlResetControls();
void QvlSoftResetControls();
// Saved states, movies and cheats.
void QvlApplyCheats();
bool QvlSaveScreenshot(uint32_t width, uint32_t height);
// Sound unit.
// Port = address & 3.
uint8_t QvlReadAPUPort(uint32_t port);
void QvlWriteAPUPort(uint32_t port, uint8_t value);
// Cartridge chips.
void MSU1WritePort(int port, uint8_t value);
uint8_t MSU1ReadPort(int port);
void SuperFXWriteRegister(uint8_t value, uint32_t address);
uint8_t SuperFXReadRegister(uint16_t address);
void SA1WriteRegister(uint8_t value, uint32_t address);
uint8_t SA1ReadRegister(uint32_t address);
void BSXWriteRegister(uint8_t value, uint16_t address);
uint8_t BSXReadRegister(uint16_t address);
void SRTCWritePort(uint8_t value, uint16_t address);
uint8_t SRTCReadPort();
void SPC7110WriteRegister(uint8_t value, uint16_t address);
uint8_t SPC7110ReadRegister(uint16_t address);
void SDD1SetBankMap(int window, uint8_t value);
