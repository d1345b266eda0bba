// Stand-in for the controller layer: no controller is plugged in, so the
// automatic joypad read reports no buttons.
#include "input/controls.h"

#include <cstring>

#include "mem/memmap.h"

#include "state/movie.h"

// Reports the stand-in's joypads 1 and 2 ($4218-$421B), after the movie step.
void QvlDoAutoJoypad() {
  // The movie step comes before Buttons is read, so a change it makes there reaches the registers
  // in the same call.
  QvlMovieUpdate(0);
  uint8_t *r = Memory.RegisterSpace + 0x4218;
  // Eight bytes are cleared but only four are filled below, so $421C-$421F, the words for pads 3
  // and 4, read as zero whatever Buttons holds.
  memset(r, 0, 8);
  for (int j = 0; j < 2; j++) {
    // The low byte goes to the lower address: Buttons[0] = 0x8001 puts 0x01 in $4218 and 0x80 in
    // $4219.
    r[2 * j] = uint8_t(ControllerStandIn.Buttons[j]);
    r[2 * j + 1] = uint8_t(ControllerStandIn.Buttons[j] >> 8);
  }
}
void QvlVerifyControllers() {}

// The serial joypad ports and the input layer's frame work used by the
// picture processor: nothing is connected.
#include "cpu/cpu.h"
#include "ppu/ppu.h"

void QvlSetJoypadLatch(uint8_t bit) { (void)bit; }
uint8_t QvlReadJoypadSerial(uint16_t address) {
  (void)address;
  // The low two bits, the serial data lines, read as 0 and the rest is open bus: 0x43 on the bus
  // gives 0x40.
  return OpenBus & 0xFC;
}
void QvlControlsEndOfFrame() {}
void QvlResetControls() {}
void QvlSoftResetControls() {}

SControllerStandIn ControllerStandIn = {{0, 0}, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}, {}, {false, false}, {}};

void QvlGetController(int port, int *kind, int8_t *id1, int8_t *id2, int8_t *id3, int8_t *id4) {
  *kind = 0;
  *id1 = *id2 = *id3 = *id4 = -1;
  // The outputs already hold kind 0 and ids of -1 here, so a caller with a bad port still gets
  // defined values.
  if (port < 0 || port > 1) return;
  const SControllerStandIn &c = ControllerStandIn;
  *kind = c.Kind[port];
  *id1 = c.Ids[port][0], *id2 = c.Ids[port][1], *id3 = c.Ids[port][2], *id4 = c.Ids[port][3];
}

uint16_t QvlGetJoypadButtons(int joypad) {
  return joypad >= 0 && joypad < 8 ? ControllerStandIn.Buttons[joypad] : 0;
}

static bool StandInRecord(int port, uint8_t *data, size_t size) {
  // On false, data is left untouched, so the caller must test the result before using it.
  if (port < 0 || port > 1 || !ControllerStandIn.RecordAvailable[port]) return false;
  memcpy(data, ControllerStandIn.Record[port], size);
  return true;
}
bool QvlGetMouseFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 5); }
bool QvlGetSuperscopeFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 6); }
bool QvlGetJustifierFrameData(int port, uint8_t *data) { return StandInRecord(port, data, 11); }

void QvlSetJoypadButtons(int joypad, uint16_t buttons) {
  if (joypad >= 0 && joypad < 8) ControllerStandIn.Buttons[joypad] = buttons;
}
static void StandInSetRecord(int port, const uint8_t *data, size_t size) {
  // The mouse (5 bytes), Super Scope (6) and Justifier (11) share one record per port, so storing
  // one kind overwrites the start of another.
  if (port >= 0 && port <= 1) memcpy(ControllerStandIn.Record[port], data, size);
}
void QvlSetMouseFrameData(int port, const uint8_t *data, bool computeSteps) {
  (void)computeSteps;
  StandInSetRecord(port, data, 5);
}
void QvlSetSuperscopeFrameData(int port, const uint8_t *data) { StandInSetRecord(port, data, 6); }
void QvlSetJustifierFrameData(int port, const uint8_t *data) { StandInSetRecord(port, data, 11); }
void QvlSetController(int port, int kind, int8_t id1, int8_t id2, int8_t id3, int8_t id4) {
  if (port < 0 || port > 1) return;
  ControllerStandIn.Kind[port] = kind;
  int8_t *ids = ControllerStandIn.Ids[port];
  ids[0] = id1, ids[1] = id2, ids[2] = id3, ids[3] = id4;
}
