// Stand-in until the SPC7110 unit exists: no such chip; reads give open bus and
// writes are dropped.
#include "chips/chips.h"
#include "cpu/dma.h"
#include "ppu/ppu.h"

void SPC7110Reset() {}
uint8_t SPC7110ReadBank(uint32_t) { return OpenBus; }
uint8_t SPC7110ReadRegister(uint16_t) { return OpenBus; }
uint8_t *SPC7110GetBasePointer(uint32_t) { return nullptr; }
void SPC7110WriteRegister(uint8_t, uint16_t) {}
// A stand-in stream: 0, 1, 2, ... so that callers can see how much they took.
uint8_t SPC7110ReadDecompressedByte() {
  static uint8_t next = 0;
  return next++;
}
