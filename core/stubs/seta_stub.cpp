// Stand-in until the SETA unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"

uint8_t SetaDSPRead(uint32_t) { return OpenBus; }
void SetaDSPWrite(uint8_t, uint32_t) {}
uint8_t ST018Read(uint32_t) { return OpenBus; }
void ST018Write(uint8_t, uint32_t) {}
