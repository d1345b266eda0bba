// Joypad reads: the latch of $4016, the serial reads of $4016/$4017 for
// every peripheral and the automatic read into $4218-$421F.
#pragma once
#include <cstdint>

void QvlSetJoypadLatch(uint8_t latch);
// n: 0 or 1, or the address $4016 or $4017.
uint8_t QvlReadJoypadSerial(uint16_t n);
void QvlDoAutoJoypad();
// Turns mouse 8 or 9's position change into its serial steps.
void QvlComputeMouseSteps(int32_t code);
