// Controller ports: what is plugged in (configured and active codes), the
// multi-player-5 pad table, the records of every peripheral, the port
// operations and the controller record of freeze states (block "CTL").
#pragma once
#include <cstdint>

// Port device codes.
enum : int32_t {
  PortMultiPlayer5 = -1,
  PortNone = -2,
  PortMouse1 = 8,
  PortMouse2 = 9,
  PortSuperScope = 10,
  PortOneJustifier = 11,
  PortTwoJustifiers = 12,
  PortMacsRifle = 13,
};

// Joypad button mask, in the console's register order.
enum : uint16_t {
  PadB = 0x8000, PadY = 0x4000, PadSelect = 0x2000, PadStart = 0x1000,
  PadUp = 0x0800, PadDown = 0x0400, PadLeft = 0x0200, PadRight = 0x0100,
  PadA = 0x0080, PadX = 0x0040, PadL = 0x0020, PadR = 0x0010,
};

struct CrosshairSetting {
  uint8_t Explicit;  // bit 0 image, bit 1 foreground, bit 2 background set by the user
  uint8_t Image;
  uint8_t Foreground, Background;
};

struct JoypadState {
  uint16_t Held;
  uint16_t Repeating;      // turbo buttons, flipped in Held every turbo period
  uint16_t RepeatToggled;  // switched to turbo by a Toggle command
  uint16_t HoldToggled;    // switched to sticky by a Toggle command
  uint8_t RepeatCounter;
};

struct MouseState {
  uint8_t StepX, StepY;  // bit 7 towards smaller coordinates, bits 6-0 magnitude
  int16_t LastX, LastY;
  int16_t X, Y;
  uint8_t Status;  // bit 7 right, bit 6 left, bits 5-4 speed, bits 3-0 signature
  uint32_t Owner;  // the pointer ID that moves it, 0xFFFFFFFF none
  CrosshairSetting Crosshair;
};

// Super Scope button bytes.
enum : uint8_t { ScopeFire = 0x80, ScopeCursor = 0x40, ScopeTurbo = 0x20, ScopePause = 0x10, ScopeOffscreen = 0x02 };

struct SuperScopeState {
  int16_t X, Y;
  uint8_t Held;     // what the user holds
  uint8_t Pending;  // what the next latch hands over
  uint8_t Latched;  // what the console reads
  uint32_t Owner;
  CrosshairSetting Crosshair;
};

// Justifier status bits.
enum : uint8_t {
  JustifierTrigger1 = 0x80, JustifierTrigger2 = 0x40, JustifierStart1 = 0x20, JustifierStart2 = 0x10,
  JustifierSelect = 0x08,
};

struct JustifierPairState {
  int16_t X[2], Y[2];
  uint8_t Status;
  uint8_t Offscreen[2];
  uint32_t Owner[2];
  CrosshairSetting Crosshair[2];
};

struct MacsRifleState {
  int16_t X, Y;
  uint8_t Trigger;  // bit 0
  uint32_t Owner;
  CrosshairSetting Crosshair;
};

struct SControllerPorts {
  int32_t Configured[2];
  int32_t Active[2];
  int8_t MultiPlayer5[2][4];  // joypad codes 0-7 or -2
  uint8_t Latch;              // bit 0 last written to $4016
  uint8_t ReadPosition[2][2]; // per port: single device / pads 1-2, pads 3-4
  uint8_t PadRead, PadReadLast;
  uint8_t TurboSpeed;         // frames between flips of repeating buttons
};

extern SControllerPorts ControllerPorts;
extern JoypadState Joypads[8];
extern MouseState Mice[2];
extern SuperScopeState SuperScope;
extern JustifierPairState Justifier;
extern MacsRifleState MacsRifle;

// The record of snapshot block "CTL" (91 bytes, 16-bit values big-endian).
struct ControllerReadState {
  uint8_t ver;
  uint8_t port1_read_idx[2];
  uint8_t dummy1[4];
  uint8_t port2_read_idx[2];
  uint8_t dummy2[4];
  uint8_t mouse_speed[2];
  uint8_t justifier_select;
  uint8_t dummy3[8];
  uint8_t pad_read, pad_read_last;
  uint8_t internal[60];
  uint8_t internal_macs[5];
};

// kind: 0 nothing, 1 joypad, 2 mouse, 3 Super Scope, 4 Justifier (id1 0 one,
// 1 two), 5 multi-player-5 (id1-id4 joypad or -1), 6 M.A.C.S. Rifle.
void QvlSetController(int port, int kind, int8_t id1, int8_t id2, int8_t id3, int8_t id4);
bool QvlVerifyControllers();
void QvlGetController(int port, int *kind, int8_t *id1, int8_t *id2, int8_t *id3, int8_t *id4);
void QvlReportControllers();
void QvlResetControls();
void QvlSoftResetControls();
void QvlControlPreSaveState(ControllerReadState *state);
void QvlControlPostLoadState(const ControllerReadState *state);

// The configured codes become the active ones.
void QvlApplyConfiguredPorts();
