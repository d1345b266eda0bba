// Stand-in until the BSX unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "ppu/ppu.h"

void BSXReset() {}
uint8_t BSXReadByte(uint32_t) { return OpenBus; }
void BSXWriteByte(uint8_t, uint32_t) {}
uint8_t *BSXGetBasePointer(uint32_t) { return nullptr; }
void BSXWriteRegister(uint8_t, uint16_t) {}
uint8_t BSXReadRegister(uint16_t) { return OpenBus; }
