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
