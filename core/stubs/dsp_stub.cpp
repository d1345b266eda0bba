// Stand-in until the DSP unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"

void DSPResetAll() {}
uint8_t DSPRead(uint16_t) { return OpenBus; }
void DSPWrite(uint8_t, uint16_t) {}
