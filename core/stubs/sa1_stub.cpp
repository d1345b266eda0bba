// Stand-in until the SA1 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "ppu/ppu.h"

SSA1State SA1State;
void SA1Execute() {}
void SA1Reset() {}
void SA1WriteRegister(uint8_t, uint32_t) {}
uint8_t SA1ReadRegister(uint32_t) { return OpenBus; }
