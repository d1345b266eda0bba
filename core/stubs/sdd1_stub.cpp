// Stand-in until the SDD1 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include <cstring>
#include "cpu/dma.h"

void SDD1Reset() {}
void SDD1SetBankMap(int, uint8_t) {}
void SDD1Decompress(uint8_t *out, const uint8_t *, int length) { memset(out, 0, length ? size_t(length) : 0x10000); }
