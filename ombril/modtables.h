// ProTracker's period table (16 finetunes: 0 to 7, then -8 to -1; 36 notes
// C-1 to B-3) and its vibrato sine.
#pragma once
#include <cstdint>

extern const uint16_t kModPeriods[16][36];
extern const uint8_t kModSine[32];
