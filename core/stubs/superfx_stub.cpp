// Stand-in until the SUPERFX unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "ppu/ppu.h"

SSuperFXInfo SuperFXInfo;
void SuperFXRun() {}
void SuperFXReset() {}
void SuperFXWriteRegister(uint8_t, uint32_t) {}
uint8_t SuperFXReadRegister(uint16_t) { return OpenBus; }
