// What the core asks of the cartridge coprocessors.
#pragma once
#include <cstdint>
#include "cpu/cpu.h"
#include "chips/sa1.h"
#include "mem/memmap.h"

struct SSuperFXInfo {
  uint8_t *pvRegisterWindow;
  uint32_t nRamBanks;
  uint8_t *pvRamBase;
  uint32_t nRomBanks;
  uint8_t *pvRomBase;
  uint32_t vInstructionsPerLine;
  uint8_t bRanThisLine;
};
extern SSuperFXInfo SuperFXInfo;

void SuperFXRun();

void BSXReset();
void DSPResetAll();
void SuperFXReset();
void SA1Reset();
void SDD1Reset();
void SPC7110Reset();
void C4Reset();
void OBC1Reset();
void SRTCReset();
void MSU1Reset();
void MSU1OpenData();

// Bus routines of the chip block types.
uint8_t DSPRead(uint16_t offset);
void DSPWrite(uint8_t value, uint16_t offset);
uint8_t C4Read(uint16_t offset);
void C4Write(uint8_t value, uint16_t offset);
uint8_t *C4GetBasePointer(uint16_t offset);
uint8_t OBC1Read(uint16_t offset);
void OBC1Write(uint8_t value, uint16_t offset);
uint8_t *OBC1GetBasePointer(uint16_t offset);
uint8_t SetaDSPRead(uint32_t address);
void SetaDSPWrite(uint8_t value, uint32_t address);
uint8_t ST018Read(uint32_t address);
void ST018Write(uint8_t value, uint32_t address);
uint8_t BSXReadByte(uint32_t address);
void BSXWriteByte(uint8_t value, uint32_t address);
uint8_t *BSXGetBasePointer(uint32_t address);
uint8_t SPC7110ReadBank(uint32_t address);
uint8_t SPC7110ReadRegister(uint16_t address);
uint8_t *SPC7110GetBasePointer(uint32_t address);

// The console's accesses of SA-1 memory that its write protection guards.
uint8_t SA1ConsoleGuardedRead(uint32_t address);
void SA1ConsoleGuardedWrite(uint8_t value, uint32_t address);
// Whether a write may reach BW-RAM byte `offset` (from $40:0000).
bool SA1BwRamWritable(uint32_t offset);

// The SA-1's own read and write maps (4096 entries each).
MapEntry *QvlSA1ReadMap();
MapEntry *QvlSA1WriteMap();

// Coprocessor set-up at identification; until a chip's unit provides its
// routine, a stand-in reports no such chip.
void BSXInit();
void SuperFXClearState();
void SRTCInit();
void SPC7110Init();
bool MSU1DataPresent();
// A stream over a member of the game's ".msu1" archive ending in ending, or null.
class CStream;
CStream *MSU1OpenFile(const char *ending, bool skipLoose);
