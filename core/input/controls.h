// What the core asks of the controller layer.
#pragma once
#include <cstdint>

void QvlDoAutoJoypad();
void QvlVerifyControllers();

// The configured peripheral of a port (0 or 1): kind 0 nothing, 1 joypad,
// 2 mouse, 3 Super Scope, 4 Justifier, 5 multi-player adapter, 6 M.A.C.S.
// rifle; the ids are -1 where absent.
void QvlGetController(int port, int *kind, int8_t *id1, int8_t *id2, int8_t *id3, int8_t *id4);
// Held buttons of joypad 0-7 (0 for any other number): bit 15 B, 14 Y,
// 13 Select, 12 Start, 11 up, 10 down, 9 left, 8 right, 7 A, 6 X, 5 L, 4 R.
uint16_t QvlGetJoypadButtons(int joypad);
// The movie frame records of a port's pointer device (5, 6 and 11 bytes);
// false, and the record untouched, when the device is not there.
bool QvlGetMouseFrameData(int port, uint8_t *data);
bool QvlGetSuperscopeFrameData(int port, uint8_t *data);
bool QvlGetJustifierFrameData(int port, uint8_t *data);

// The movie player's side: set a joypad's buttons and a port's pointer
// frame record (computeSteps: derive the mouse's steps, for a poll).
void QvlSetJoypadButtons(int joypad, uint16_t mask);
void QvlSetMouseFrameData(int port, const uint8_t *data, bool computeSteps);
void QvlSetSuperscopeFrameData(int port, const uint8_t *data);
void QvlSetJustifierFrameData(int port, const uint8_t *data);
void QvlSetController(int port, int kind, int8_t id1, int8_t id2, int8_t id3, int8_t id4);

// What the stand-in controller layer reports until the real one exists:
// nothing connected. Tests fill it to plug devices in.
struct SControllerStandIn {
  int Kind[2];
  int8_t Ids[2][4];
  uint16_t Buttons[8];
  bool RecordAvailable[2];  // the port's frame record can be read
  uint8_t Record[2][11];
};
extern SControllerStandIn ControllerStandIn;
