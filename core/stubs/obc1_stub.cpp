// Stand-in until the OBC1 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"

void OBC1Reset() {}
uint8_t OBC1Read(uint16_t) { return OpenBus; }
void OBC1Write(uint8_t, uint16_t) {}
uint8_t *OBC1GetBasePointer(uint16_t) { return nullptr; }
