// Stand-in for the sound unit: no sound CPU or DSP runs; the ports keep the
// last byte the main processor wrote.
#include "apu/apu.h"

void QvlEndAPULine() {}
void QvlSetAPUReferenceTime(int32_t cycles) { (void)cycles; }
void QvlSetAPUSpeedupHack(int value) { (void)value; }
void QvlResetSound() {}
void QvlSoftResetSound() {}
