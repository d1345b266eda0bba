// Peripheral frame records: reading and writing the live peripheral state as
// the byte records of movies and the input display.
#include "input/framerecords.h"

#include "byteorder.h"
#include "input/ports.h"
#include "input/reads.h"

namespace {

// Copies the live state of joypads and pointer peripherals to and from fixed byte layouts. The
// record functions first ask ActiveCode what is plugged into the port; on a mismatch, or a port
// other than 0 and 1, a getter returns false with the buffer untouched and a setter changes
// nothing. A getter and its setter use the same offsets, so a layout change must be made in both.
// The buffer length is not checked, so the caller must provide the whole record.
int32_t ActiveCode(int port) { return port == 0 || port == 1 ? ControllerPorts.Active[port] : PortNone; }
void Put(uint8_t *p, int16_t v) { qvl::StoreLE16(p, uint16_t(v)); }
int16_t Get(const uint8_t *p) { return int16_t(qvl::LoadLE16(p)); }
bool IsMouse(int32_t code) { return code == PortMouse1 || code == PortMouse2; }
bool IsJustifier(int32_t code) { return code == PortOneJustifier || code == PortTwoJustifiers; }

}  // namespace

uint16_t QvlGetJoypadButtons(int joypad) { return joypad >= 0 && joypad < 8 ? Joypads[joypad].Held : 0; }

void QvlSetJoypadButtons(int joypad, uint16_t mask) {
  if (joypad >= 0 && joypad < 8) Joypads[joypad].Held = mask;
}

bool QvlGetMouseFrameData(int port, uint8_t *data) {
  const int32_t code = ActiveCode(port);
  if (!IsMouse(code)) return false;
  // The mouse is chosen by the peripheral code, not by the port: with PortMouse2 active on port 0,
  // the record comes from Mice[1].
  const MouseState &m = Mice[code - PortMouse1];
  Put(data, m.X);
  Put(data + 2, m.Y);
  data[4] = m.Status;
  return true;
}

void QvlSetMouseFrameData(int port, const uint8_t *data, bool computeSteps) {
  const int32_t code = ActiveCode(port);
  if (!IsMouse(code)) return;
  MouseState &m = Mice[code - PortMouse1];
  m.X = Get(data);
  m.Y = Get(data + 2);
  m.Status = data[4];
  // Runs last so that it sees the new position and status, and takes the peripheral code rather
  // than the port.
  if (computeSteps) QvlComputeMouseSteps(code);
}

bool QvlGetSuperscopeFrameData(int port, uint8_t *data) {
  if (ActiveCode(port) != PortSuperScope) return false;
  Put(data, SuperScope.X);
  Put(data + 2, SuperScope.Y);
  data[4] = SuperScope.Held;
  data[5] = SuperScope.Pending;
  return true;
}

void QvlSetSuperscopeFrameData(int port, const uint8_t *data) {
  if (ActiveCode(port) != PortSuperScope) return;
  SuperScope.X = Get(data);
  SuperScope.Y = Get(data + 2);
  SuperScope.Held = data[4];
  SuperScope.Pending = data[5];
}

bool QvlGetJustifierFrameData(int port, uint8_t *data) {
  if (!IsJustifier(ActiveCode(port))) return false;
  // One record carries both guns, even with a single Justifier active: both X values come first,
  // then both Y values.
  Put(data, Justifier.X[0]);
  Put(data + 2, Justifier.X[1]);
  Put(data + 4, Justifier.Y[0]);
  Put(data + 6, Justifier.Y[1]);
  data[8] = Justifier.Status;
  data[9] = Justifier.Offscreen[0];
  data[10] = Justifier.Offscreen[1];
  return true;
}

void QvlSetJustifierFrameData(int port, const uint8_t *data) {
  if (!IsJustifier(ActiveCode(port))) return;
  Justifier.X[0] = Get(data);
  Justifier.X[1] = Get(data + 2);
  Justifier.Y[0] = Get(data + 4);
  Justifier.Y[1] = Get(data + 6);
  Justifier.Status = data[8];
  Justifier.Offscreen[0] = data[9];
  Justifier.Offscreen[1] = data[10];
}

bool QvlGetMacsRifleFrameData(int port, uint8_t *data) {
  if (ActiveCode(port) != PortMacsRifle) return false;
  Put(data, MacsRifle.X);
  Put(data + 2, MacsRifle.Y);
  data[4] = MacsRifle.Trigger;
  return true;
}

void QvlSetMacsRifleFrameData(int port, const uint8_t *data) {
  if (ActiveCode(port) != PortMacsRifle) return;
  MacsRifle.X = Get(data);
  MacsRifle.Y = Get(data + 2);
  MacsRifle.Trigger = data[4];
}
