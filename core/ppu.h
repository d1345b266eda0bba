// The picture processor's register state and the register handlers that the
// bus, the DMA and the line events call.
#pragma once
#include <cstdint>

struct SVMA {
  uint8_t High;
  uint8_t Increment;
  uint16_t Address;
  uint16_t Mask1;
  uint16_t FullGraphicCount;
  uint16_t Shift;
};

struct SPpuState {
  SVMA VMA;
  uint32_t WRAM;  // work-RAM port address, 17 bits
  uint8_t CGFLIP;
  uint8_t CGFLIPRead;
  uint8_t CGADD;
  uint8_t CGSavedByte;
  uint16_t CGDATA[256];
  uint16_t OAMAddr;
  uint16_t SavedOAMAddr;
  uint8_t OAMPriorityRotation;
  uint8_t OAMFlip;
  uint8_t OAMReadFlip;
  uint16_t OAMTileAddress;
  uint16_t OAMWriteRegister;
  uint8_t OAMData[544];
  uint8_t FirstSprite;
  uint8_t LastSprite;
  uint8_t FrameRangeTimeFlags;  // sprite range/time-over bits reported by $213E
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
  uint16_t GunVLatch;
  uint8_t HVBeamCounterLatched;
  uint8_t ForcedBlanking;
  uint8_t Brightness;
  uint16_t ScreenHeight;  // 224 or 239
  uint8_t HDMA;           // channels with HDMA on
  uint8_t HDMAEnded;      // channels whose HDMA finished this frame
  uint8_t OpenBus1;
  uint8_t OpenBus2;
};

enum { SNES_HEIGHT = 224, SNES_HEIGHT_EXTENDED = 239 };

// Unsaved picture state; the tile caches are allocated by CMemory.
struct SPpuInternalState {
  uint8_t RenderThisFrame;
  uint8_t FrameBrightness;  // brightness latched at V-blank start
  uint8_t Interlace;
  uint8_t ObjListsDirty;  // sprite lists must be rebuilt
  int32_t RecordedToLine;
  int32_t RenderFromLine;
  uint32_t TotalFrames;
  // 2, 4, 8 bpp; 2 bpp hires even/odd; 4 bpp hires even/odd.
  uint8_t *TileCaches[7];
  uint8_t *TileCacheStates[7];
};

extern SPpuState PpuState;
extern SPpuInternalState PpuInternalState;

// Cache and state-array sizes of the seven tile formats, in TileCaches order.
extern const uint32_t TileCacheBytes[7];
extern const uint32_t TileCacheTiles[7];

void QvlResetPPUState();
void QvlSoftResetPPUState();
void QvlBeginFrameRefresh();
void QvlStartRenderLine(int line);
void QvlEndFrameRefresh();
void QvlRenderPendingLines();
void QvlComputeTimerIrqCycles(int immediate);

// The register areas: 0x2000-0x3FFF (picture, sound ports, chips) and
// 0x4000-0x5FFF (CPU I/O, DMA, chips from 0x4800).
void QvlWritePPURegister(uint8_t value, uint16_t address);
uint8_t QvlReadPPURegister(uint16_t address);
void QvlWriteCPURegister(uint8_t value, uint16_t address);
uint8_t QvlReadCPURegister(uint16_t address);

// The console's CPU version, kept in the low bits of $4210.
enum { CpuVersion = 2 };
