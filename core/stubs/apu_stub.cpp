// Stand-in for the sound unit: no sound CPU or DSP runs; the ports keep the
// last byte the main processor wrote.
#include "apu/apu.h"

void QvlEndAPULine() {}
void QvlSetAPUReferenceTime(int32_t cycles) { (void)cycles; }
void QvlSetAPUSpeedupHack(int value) { (void)value; }
void QvlResetSound() {}
void QvlSoftResetSound() {}

// The picture processor's routing of $2140-$217F.
#include "memmap.h"
#include "ppu.h"

uint8_t QvlReadAPUPort(uint32_t port) { return Memory.RegisterSpace[0x2140 + (port & 3)]; }
void QvlWriteAPUPort(uint32_t port, uint8_t value) { (void)port, (void)value; }
