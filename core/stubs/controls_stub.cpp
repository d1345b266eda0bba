// Stand-in for the controller layer: no controller is plugged in, so the
// automatic joypad read reports no buttons.
#include "controls.h"

#include <cstring>

#include "memmap.h"

void QvlDoAutoJoypad() { memset(Memory.RegisterSpace + 0x4218, 0, 8); }
void QvlVerifyControllers() {}
