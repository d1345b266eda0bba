// Stand-in for the cartridge coprocessors: none is present; their bus
// routines read open bus and drop writes.
#include "chips/chips.h"

SSuperFXInfo SuperFXInfo;
SSA1State SA1State;

void SuperFXRun() {}
void SA1Execute() {}

void BSXReset() {}
void DSPResetAll() {}
void SuperFXReset() {}
void SA1Reset() {}
void SDD1Reset() {}
void SPC7110Reset() {}
void C4Reset() {}
void OBC1Reset() {}
void SRTCReset() {}
void MSU1Reset() {}
void MSU1OpenData() {}

uint8_t DSPRead(uint16_t) { return OpenBus; }
void DSPWrite(uint8_t, uint16_t) {}
uint8_t C4Read(uint16_t) { return OpenBus; }
void C4Write(uint8_t, uint16_t) {}
uint8_t *C4GetBasePointer(uint16_t) { return nullptr; }
uint8_t OBC1Read(uint16_t) { return OpenBus; }
void OBC1Write(uint8_t, uint16_t) {}
uint8_t *OBC1GetBasePointer(uint16_t) { return nullptr; }
uint8_t SetaDSPRead(uint32_t) { return OpenBus; }
void SetaDSPWrite(uint8_t, uint32_t) {}
uint8_t ST018Read(uint32_t) { return OpenBus; }
void ST018Write(uint8_t, uint32_t) {}
uint8_t BSXReadByte(uint32_t) { return OpenBus; }
void BSXWriteByte(uint8_t, uint32_t) {}
uint8_t *BSXGetBasePointer(uint32_t) { return nullptr; }
uint8_t SPC7110ReadBank(uint32_t) { return OpenBus; }
uint8_t SPC7110ReadRegister(uint16_t) { return OpenBus; }
uint8_t *SPC7110GetBasePointer(uint32_t) { return nullptr; }

// Register windows and DMA sources that the picture processor and the DMA
// route to the chips.
#include "cpu/dma.h"
#include "ppu/ppu.h"

#include <cstring>

void MSU1WritePort(int, uint8_t) {}
uint8_t MSU1ReadPort(int) { return OpenBus; }
void SuperFXWriteRegister(uint8_t, uint32_t) {}
uint8_t SuperFXReadRegister(uint16_t) { return OpenBus; }
void SA1WriteRegister(uint8_t, uint32_t) {}
uint8_t SA1ReadRegister(uint32_t) { return OpenBus; }
void BSXWriteRegister(uint8_t, uint16_t) {}
uint8_t BSXReadRegister(uint16_t) { return OpenBus; }
void SRTCWritePort(uint8_t, uint16_t) {}
uint8_t SRTCReadPort() { return OpenBus; }
void SPC7110WriteRegister(uint8_t, uint16_t) {}
void SDD1SetBankMap(int, uint8_t) {}
void SDD1Decompress(uint8_t *out, const uint8_t *, int length) { memset(out, 0, length ? size_t(length) : 0x10000); }
// A stand-in stream: 0, 1, 2, ... so that callers can see how much they took.
uint8_t SPC7110ReadDecompressedByte() {
  static uint8_t next = 0;
  return next++;
}
