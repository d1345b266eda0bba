// Stand-in for the controller layer: no controller is plugged in, so the
// automatic joypad read reports no buttons.
#include "input/controls.h"

#include <cstring>

#include "mem/memmap.h"

void QvlDoAutoJoypad() { memset(Memory.RegisterSpace + 0x4218, 0, 8); }
void QvlVerifyControllers() {}

// The serial joypad ports and the input layer's frame work used by the
// picture processor: nothing is connected.
#include "cpu/cpu.h"
#include "ppu/ppu.h"

void QvlSetJoypadLatch(uint8_t bit) { (void)bit; }
uint8_t QvlReadJoypadSerial(uint16_t address) {
  (void)address;
  return OpenBus & 0xFC;
}
void QvlControlsEndOfFrame() {}
void QvlResetControls() {}
void QvlSoftResetControls() {}

SControllerStandIn ControllerStandIn = {{0, 0}, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}, {}, {false, false}, {}};

void QvlGetController(int port, int *kind, int8_t *id1, int8_t *id2, int8_t *id3, int8_t *id4) {
  *kind = 0;
  *id1 = *id2 = *id3 = *id4 = -1;
  if (port < 0 || port > 1) return;
  const SControllerStandIn &c = ControllerStandIn;
  *kind = c.Kind[port];
  *id1 = c.Ids[port][0], *id2 = c.Ids[port][1], *id3 = c.Ids[port][2], *id4 = c.Ids[port][3];
}

uint16_t QvlGetJoypadButtons(int joypad) {
  return joypad >= 0 && joypad < 8 ? ControllerStandIn.Buttons[joypad] : 0;
}

static bool StandInRecord(int port, uint8_t *data, size_t size) {
  if (port < 0 || port > 1 || !ControllerStandIn.RecordAvailable[port]) return false;
  memcpy(data, ControllerStandIn.Record[port], size);
  return true;
}
bool QvlGetMouseFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 5); }
bool QvlGetSuperscopeFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 6); }
bool QvlGetJustifierFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 11); }
