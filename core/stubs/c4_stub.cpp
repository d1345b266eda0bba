// Stand-in until the C4 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"

void C4Reset() {}
uint8_t C4Read(uint16_t) { return OpenBus; }
void C4Write(uint8_t, uint16_t) {}
uint8_t *C4GetBasePointer(uint16_t) { return nullptr; }
