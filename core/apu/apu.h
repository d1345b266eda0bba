// What the core asks of the sound unit.
#pragma once
#include <cstdint>

void QvlEndAPULine();
void QvlSetAPUReferenceTime(int32_t cycles);
void QvlSetAPUSpeedupHack(int value);
void QvlResetSound();
void QvlSoftResetSound();
