// Stand-in until the MSU1 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "ppu/ppu.h"

void MSU1Reset() {}
void MSU1OpenData() {}
void MSU1WritePort(int, uint8_t) {}
uint8_t MSU1ReadPort(int) { return OpenBus; }
