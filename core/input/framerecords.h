// Peripheral frame records: the joypad words and the byte records of the
// pointer peripherals that movies, the input display and network play carry
// (positions little-endian).
#pragma once
#include <cstdint>

uint16_t QvlGetJoypadButtons(int joypad);
void QvlSetJoypadButtons(int joypad, uint16_t mask);
bool QvlGetMouseFrameData(int port, uint8_t *data);                        // 5 bytes
void QvlSetMouseFrameData(int port, const uint8_t *data, bool computeSteps);
bool QvlGetSuperscopeFrameData(int port, uint8_t *data);                   // 6 bytes
void QvlSetSuperscopeFrameData(int port, const uint8_t *data);
bool QvlGetJustifierFrameData(int port, uint8_t *data);                    // 11 bytes
void QvlSetJustifierFrameData(int port, const uint8_t *data);
bool QvlGetMacsRifleFrameData(int port, uint8_t *data);                    // 5 bytes
void QvlSetMacsRifleFrameData(int port, const uint8_t *data);
