// Stand-in for the controller layer: no controller is plugged in, so the
// automatic joypad read reports no buttons.
#include "controls.h"

#include <cstring>

#include "memmap.h"

void QvlDoAutoJoypad() { memset(Memory.RegisterSpace + 0x4218, 0, 8); }
void QvlVerifyControllers() {}

// The serial joypad ports and the input layer's frame work used by the
// picture processor: nothing is connected.
#include "cpu.h"
#include "ppu.h"

void QvlSetJoypadLatch(uint8_t bit) { (void)bit; }
uint8_t QvlReadJoypadSerial(uint16_t address) {
  (void)address;
  return OpenBus & 0xFC;
}
void QvlControlsEndOfFrame() {}
void QvlResetControls() {}
void QvlSoftResetControls() {}
