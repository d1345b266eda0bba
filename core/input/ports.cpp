// Controller ports: selecting, checking, describing and resetting what is
// plugged in, and the controller record of freeze states.
#include "input/ports.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "frontend.h"
#include "input/mapping.h"
#include "mem/memmap.h"
#include "settings.h"

// Keeps a configured and an active device code for each of the two ports, plus the peripheral
// records those codes select. Selecting and verifying work on the configured side;
// QvlApplyConfiguredPorts copies it to the active side, which the resets do at once and the read
// code does when the latch falls or an automatic read runs. Save and load turn read positions,
// pads and pointers into a byte record whose order both must share; the port codes themselves are
// not stored in it.
SControllerPorts ControllerPorts = {{0, PortNone}, {PortNone, PortNone}, {{-2, -2, -2, -2}, {-2, -2, -2, -2}}, 0,
                                    {{0, 0}, {0, 0}}, 0, 0, 1};
JoypadState Joypads[8];
MouseState Mice[2];
SuperScopeState SuperScope;
// One record serves both guns, so the two Justifier codes cannot work independently in separate
// ports.
JustifierPairState Justifier;
MacsRifleState MacsRifle;

namespace {

void PortMessage(const char *text) { QvlShowMessage(MSG_INFO, 4, text); }

const char kMouseOff[] = "Cannot select SNES Mouse: MouseMaster disabled";
const char kScopeOff[] = "Cannot select SNES Superscope: SuperScopeMaster disabled";
const char kJustifierOff[] = "Cannot select Konami Justifier: JustifierMaster disabled";
const char kMP5Off[] = "Cannot select MP5: MultiPlayer5Master disabled";
const char kMacsOff[] = "Cannot select SNES M.A.C.S. Rifle: MacsRifleMaster disabled";

// The code, or none with the message when the Master switch forbids it.
int32_t Allowed(bool master, const char *offMessage, int32_t code) {
  if (master) return code;
  PortMessage(offMessage);
  // A refusal empties the port instead of keeping its former device, because the caller assigns
  // whatever comes back.
  return PortNone;
}

bool ValidPadId(int8_t id) { return id == -1 || (id >= 0 && id <= 7); }

}  // namespace

// Until this runs, reads go on using the former device, so a new selection does not swap devices
// in the middle of a serial sequence. The multi-player-5 table has no second copy and is not part
// of this step.
void QvlApplyConfiguredPorts() {
  ControllerPorts.Active[0] = ControllerPorts.Configured[0];
  ControllerPorts.Active[1] = ControllerPorts.Configured[1];
}

// A bad port is ignored, while a bad id or kind empties the port. A device already configured in
// the other port is accepted here; QvlVerifyControllers resolves that.
void QvlSetController(int port, int kind, int8_t id1, int8_t id2, int8_t id3, int8_t id4) {
  if (port < 0 || port > 1) return;
  const SEmulatorSettings &s = EmulatorSettings;
  int32_t &code = ControllerPorts.Configured[port];
  switch (kind) {
    case 0:
      code = PortNone;
      break;
    case 1:
      // The cast checks both ends of the range at once: -1 becomes 255, fails the test and gives
      // an empty port.
      code = uint8_t(id1) <= 7 ? int32_t(id1) : int32_t(PortNone);
      break;
    case 2:
      if (uint8_t(id1) > 1) {
        code = PortNone;
      } else {
        code = Allowed(s.MouseMaster, kMouseOff, PortMouse1 + id1);
      }
      break;
    case 3:
      code = Allowed(s.SuperScopeMaster, kScopeOff, PortSuperScope);
      break;
    case 4:
      if (uint8_t(id1) > 1) {
        code = PortNone;
      } else {
        code = Allowed(s.JustifierMaster, kJustifierOff, PortOneJustifier + id1);
      }
      break;
    case 5: {
      const int8_t ids[4] = {id1, id2, id3, id4};
      // All four ids are checked before the table is written, so one bad id empties the port but
      // leaves the earlier pads in the table.
      if (!ValidPadId(id1) || !ValidPadId(id2) || !ValidPadId(id3) || !ValidPadId(id4)) {
        code = PortNone;
      } else if (s.MultiPlayer5Master) {
        code = PortMultiPlayer5;
        // Ids 0, -1, 2, -1 are stored as 0, -2, 2, -2. If the active code is already the
        // multi-player-5, the new pads count from the next read on, without waiting for
        // QvlApplyConfiguredPorts.
        for (int i = 0; i < 4; i++) ControllerPorts.MultiPlayer5[port][i] = ids[i] == -1 ? int8_t(-2) : ids[i];
      } else {
        PortMessage(kMP5Off);
        code = PortNone;
      }
      break;
    }
    case 6:
      code = Allowed(s.MacsRifleMaster, kMacsOff, PortMacsRifle);
      break;
    default:
      fprintf(stderr, "Unknown controller type %d\n", kind);
      code = PortNone;
      break;
  }
}

namespace {

// A special device in a configured port: refused with its Master switch
// off, or when its counter shows an earlier use. True when the port changed.
bool CheckSpecial(int32_t &code, bool master, const char *offMessage, int &uses, const char *repeated) {
  // The switch is tested before the counter, so a disabled device is refused without being counted
  // as a use.
  if (!master) {
    PortMessage(offMessage);
  } else if (uses++ > 0) {
    PortMessage(repeated);
  } else {
    return false;
  }
  code = PortNone;
  return true;
}

}  // namespace

// One table of use counts covers both ports, visited in order, so when both claim a device, port 0
// keeps it and port 1 loses it. The result is true when a configured code or a multi-player-5 pad
// was dropped; active codes are not touched.
bool QvlVerifyControllers() {
  const SEmulatorSettings &s = EmulatorSettings;
  // Indexed by device code: 0 to 7 for pads, 8 to 13 for the special devices. A new code above
  // PortMacsRifle needs a longer array.
  int used[14] = {};
  bool changed = false;
  char text[128];
  for (int port = 0; port < 2; port++) {
    int32_t &code = ControllerPorts.Configured[port];
    switch (code) {
      case PortMouse1:
      case PortMouse2:
        snprintf(text, sizeof text, "Mouse%d used more than once! Disabling extra instances", code - PortMouse1 + 1);
        changed |= CheckSpecial(code, s.MouseMaster, kMouseOff, used[code], text);
        break;
      case PortSuperScope:
        changed |= CheckSpecial(code, s.SuperScopeMaster, kScopeOff, used[code],
                                "Superscope used more than once! Disabling extra instances");
        break;
      case PortOneJustifier:
      case PortTwoJustifiers:  // one counter for both
        changed |= CheckSpecial(code, s.JustifierMaster, kJustifierOff, used[PortOneJustifier],
                                "Justifier used more than once! Disabling extra instances");
        break;
      case PortMacsRifle:
        changed |= CheckSpecial(code, s.MacsRifleMaster, kMacsOff, used[code],
                                "M.A.C.S. Rifle used more than once! Disabling extra instances");
        break;
      case PortMultiPlayer5:
        if (!s.MultiPlayer5Master) {
          PortMessage(kMP5Off);
          code = PortNone;
          changed = true;
          break;
        }
        // Every repeated pad is dropped, not only the first one found.
        for (int8_t &pad : ControllerPorts.MultiPlayer5[port]) {
          // Empty sockets hold -2 and would index before the start of the counters.
          if (pad < 0 || pad > 7) continue;
          // Pads plugged straight into a port share these counters. With pad 0 in port 0 and
          // sockets 0, 1, 1, 2 in port 1, the sockets become -2, 1, -2, 2 and the port stays a
          // multi-player-5.
          if (used[pad]++ > 0) {
            snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances", pad + 1);
            PortMessage(text);
            pad = -2;
            changed = true;
          }
        }
        break;
      case PortNone:
        break;
      default:
        // The range test must come first, since it keeps a code outside 0 to 7 from reaching the
        // counters; such a code stays as it is.
        if (code >= 0 && code <= 7 && used[code]++ > 0) {
          snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances", code + 1);
          PortMessage(text);
          code = PortNone;
          changed = true;
        }
        break;
    }
  }
  return changed;
}

// Reads the configured side, in the numbering QvlSetController takes. The outputs are set before
// the port check, so a bad port reports kind 0 with ids of -1; all pointers must be valid.
void QvlGetController(int port, int *kind, int8_t *id1, int8_t *id2, int8_t *id3, int8_t *id4) {
  *kind = 0;
  *id1 = *id2 = *id3 = *id4 = -1;
  if (port < 0 || port > 1) return;
  const int32_t code = ControllerPorts.Configured[port];
  if (code >= 0 && code <= 7) {
    *kind = 1;
    *id1 = int8_t(code);
  } else if (code == PortMouse1 || code == PortMouse2) {
    *kind = 2;
    *id1 = int8_t(code - PortMouse1);
  } else if (code == PortSuperScope) {
    *kind = 3;
    *id1 = 1;
  } else if (code == PortOneJustifier || code == PortTwoJustifiers) {
    *kind = 4;
    *id1 = int8_t(code - PortOneJustifier);
  } else if (code == PortMultiPlayer5) {
    *kind = 5;
    int8_t *ids[4] = {id1, id2, id3, id4};
    for (int i = 0; i < 4; i++) {
      const int8_t pad = ControllerPorts.MultiPlayer5[port][i];
      *ids[i] = pad == -2 ? int8_t(-1) : pad;
    }
  } else if (code == PortMacsRifle) {
    *kind = 6;
    *id1 = 1;
  }
}

// Verifying comes first, so this call can itself empty ports and show other messages before the
// summary. The text describes the configured codes, which the console may not be reading yet.
void QvlReportControllers() {
  QvlVerifyControllers();
  char text[128];
  size_t len = 0;
  auto append = [&](const char *piece) {
    const size_t n = strlen(piece);
    // One byte stays reserved for the terminator: with 120 characters in place, 7 more fit and the
    // rest of the piece is cut off.
    const size_t room = sizeof text - 1 - len;
    const size_t take = n < room ? n : room;
    memcpy(text + len, piece, take);
    len += take;
    text[len] = 0;
  };
  text[0] = 0;
  for (int port = 0; port < 2; port++) {
    const int32_t code = ControllerPorts.Configured[port];
    const bool noFire = port == 0;  // the gun latch serves port 2 only
    char piece[64];
    snprintf(piece, sizeof piece, "Port %d: ", port + 1);
    append(piece);
    if (code >= 0 && code <= 7) {
      snprintf(piece, sizeof piece, "Pad #%d. ", int(code) + 1);
    } else if (code == PortMouse1 || code == PortMouse2) {
      snprintf(piece, sizeof piece, "Mouse #%d. ", int(code - PortMouse1) + 1);
    } else if (code == PortSuperScope) {
      snprintf(piece, sizeof piece, "%s", noFire ? "Superscope (cannot fire). " : "Superscope. ");
    } else if (code == PortOneJustifier) {
      snprintf(piece, sizeof piece, "%s", noFire ? "Blue Justifier (cannot fire). " : "Blue Justifier. ");
    } else if (code == PortTwoJustifiers) {
      snprintf(piece, sizeof piece, "%s",
               noFire ? "Blue and Pink Justifiers (cannot fire). " : "Blue and Pink Justifiers. ");
    } else if (code == PortMacsRifle) {
      snprintf(piece, sizeof piece, "%s", noFire ? "M.A.C.S. Rifle (cannot fire). " : "M.A.C.S. Rifle. ");
    } else if (code == PortMultiPlayer5) {
      append("MP5 with pads");
      for (int8_t pad : ControllerPorts.MultiPlayer5[port]) {
        if (pad >= 0 && pad <= 7) {
          snprintf(piece, sizeof piece, " #%d. ", pad + 1);
        } else {
          snprintf(piece, sizeof piece, " <none>. ");
        }
        append(piece);
      }
      // The loop has already appended each pad; without this, the shared append below would repeat
      // the last one.
      piece[0] = 0;
    } else {
      snprintf(piece, sizeof piece, "<none>. ");
    }
    append(piece);
  }
  QvlShowMessage(MSG_INFO, 3, text);
}

namespace {

// Clears the latch directly, so no device is polled, and activates the configured ports without
// waiting for the latch to fall. Held buttons and pointer positions are left alone.
void ResetPortsAndReads() {
  QvlDiscardRunningMultis();
  memset(ControllerPorts.ReadPosition, 0, sizeof ControllerPorts.ReadPosition);
  ControllerPorts.Latch = 0;
  QvlApplyConfiguredPorts();
}

// 0xFE, the stored byte of an empty socket, gives -2 again; 0x08 and 0xFF also end up as -2.
int8_t StoredPad(uint8_t byte) {
  const int8_t pad = int8_t(byte);
  return pad >= 0 && pad <= 7 ? pad : int8_t(-2);
}

}  // namespace

void QvlResetControls() { ResetPortsAndReads(); }

// Goes beyond QvlResetControls by returning both mice to speed 0, clearing the Justifier select
// bit and releasing the rifle trigger.
void QvlSoftResetControls() {
  ResetPortsAndReads();
  Mice[0].Status &= uint8_t(~0x30);
  Mice[1].Status &= uint8_t(~0x30);
  Justifier.Status &= uint8_t(~JustifierSelect);
  MacsRifle.Trigger = 0;
}

// Pads 3 and 4 of each multi-player-5 have no place in the record's layout;
// they go into reserved bytes, marked by dummy3[0] = 1.
void QvlControlPreSaveState(ControllerReadState *state) {
  memset(state, 0, sizeof *state);
  state->ver = 4;
  const SControllerPorts &c = ControllerPorts;
  for (int i = 0; i < 2; i++) {
    state->port1_read_idx[i] = c.ReadPosition[0][i];
    state->port2_read_idx[i] = c.ReadPosition[1][i];
    // Repeats bits that the full status byte below also holds; when ver is 0 or 1, loading takes
    // the speed from here alone.
    state->mouse_speed[i] = uint8_t((Mice[i].Status >> 4) & 3);
  }
  state->justifier_select = (Justifier.Status & JustifierSelect) ? 1 : 0;
  state->pad_read = c.PadRead;
  state->pad_read_last = c.PadReadLast;
  // There are no offsets, so the order of these writes is the format. Pads take 16 bytes, mice 22,
  // the Super Scope 7, the Justifiers 11 and the pad table 4, which fills the 60 bytes exactly.
  uint8_t *p = state->internal;
  for (const JoypadState &j : Joypads) qvl::StoreBE16(p, j.Held), p += 2;
  for (const MouseState &m : Mice) {
    *p++ = m.StepX;
    *p++ = m.StepY;
    qvl::StoreBE16(p, uint16_t(m.LastX)), p += 2;
    qvl::StoreBE16(p, uint16_t(m.LastY)), p += 2;
    qvl::StoreBE16(p, uint16_t(m.X)), p += 2;
    qvl::StoreBE16(p, uint16_t(m.Y)), p += 2;
    *p++ = m.Status;
  }
  qvl::StoreBE16(p, uint16_t(SuperScope.X)), p += 2;
  qvl::StoreBE16(p, uint16_t(SuperScope.Y)), p += 2;
  *p++ = SuperScope.Held;
  *p++ = SuperScope.Pending;
  *p++ = SuperScope.Latched;
  qvl::StoreBE16(p, uint16_t(Justifier.X[0])), p += 2;
  qvl::StoreBE16(p, uint16_t(Justifier.X[1])), p += 2;
  qvl::StoreBE16(p, uint16_t(Justifier.Y[0])), p += 2;
  qvl::StoreBE16(p, uint16_t(Justifier.Y[1])), p += 2;
  *p++ = Justifier.Status;
  *p++ = Justifier.Offscreen[0];
  *p++ = Justifier.Offscreen[1];
  *p++ = uint8_t(c.MultiPlayer5[0][0]);
  *p++ = uint8_t(c.MultiPlayer5[0][1]);
  *p++ = uint8_t(c.MultiPlayer5[1][0]);
  *p++ = uint8_t(c.MultiPlayer5[1][1]);
  state->dummy3[0] = 1;
  state->dummy3[1] = uint8_t(c.MultiPlayer5[0][2]);
  state->dummy3[2] = uint8_t(c.MultiPlayer5[0][3]);
  state->dummy3[3] = uint8_t(c.MultiPlayer5[1][2]);
  state->dummy3[4] = uint8_t(c.MultiPlayer5[1][3]);
  qvl::StoreBE16(state->internal_macs, uint16_t(MacsRifle.X));
  qvl::StoreBE16(state->internal_macs + 2, uint16_t(MacsRifle.Y));
  state->internal_macs[4] = MacsRifle.Trigger;
}

// How much is restored depends on ver: positions, mouse speed, select bit and latch come back from
// any record, the internal block from 2 on, the pad read bytes from 3 and the rifle from 4.
void QvlControlPostLoadState(const ControllerReadState *state) {
  SControllerPorts &c = ControllerPorts;
  if (c.Active[0] == PortMultiPlayer5 && state->ver == 0) {
    QvlShowMessage(MSG_WARNING, 24, "Old savestate has no support for MP5 in port 1.");
    c.Configured[0] = PortMultiPlayer5;
    // The port acts as the adapter's first pad, or as empty if that socket is, only until the next
    // QvlApplyConfiguredPorts, since the configured code remains the multi-player-5.
    c.Active[0] = c.MultiPlayer5[0][0];
  }
  for (int i = 0; i < 2; i++) {
    c.ReadPosition[0][i] = state->port1_read_idx[i];
    c.ReadPosition[1][i] = state->port2_read_idx[i];
    Mice[i].Status = uint8_t((Mice[i].Status & ~0x30) | ((state->mouse_speed[i] & 3) << 4));
  }
  if (state->justifier_select & 1)
    Justifier.Status |= JustifierSelect;
  else
    Justifier.Status &= uint8_t(~JustifierSelect);
  // The record has no latch field, so the level comes from the register memory, which must be
  // restored before this call. Setting it directly also avoids the poll that QvlSetJoypadLatch
  // makes on a rise.
  c.Latch = Memory.RegisterSpace ? (Memory.RegisterSpace[0x4016] & 1) : 0;
  if (state->ver <= 1) return;
  // Must take the fields in exactly the order QvlControlPreSaveState writes them; one changed
  // width shifts everything after it.
  const uint8_t *p = state->internal;
  for (JoypadState &j : Joypads) j.Held = qvl::LoadBE16(p), p += 2;
  for (MouseState &m : Mice) {
    m.StepX = *p++;
    m.StepY = *p++;
    m.LastX = int16_t(qvl::LoadBE16(p)), p += 2;
    m.LastY = int16_t(qvl::LoadBE16(p)), p += 2;
    m.X = int16_t(qvl::LoadBE16(p)), p += 2;
    m.Y = int16_t(qvl::LoadBE16(p)), p += 2;
    m.Status = *p++;
  }
  SuperScope.X = int16_t(qvl::LoadBE16(p)), p += 2;
  SuperScope.Y = int16_t(qvl::LoadBE16(p)), p += 2;
  SuperScope.Held = *p++;
  SuperScope.Pending = *p++;
  SuperScope.Latched = *p++;
  Justifier.X[0] = int16_t(qvl::LoadBE16(p)), p += 2;
  Justifier.X[1] = int16_t(qvl::LoadBE16(p)), p += 2;
  Justifier.Y[0] = int16_t(qvl::LoadBE16(p)), p += 2;
  Justifier.Y[1] = int16_t(qvl::LoadBE16(p)), p += 2;
  Justifier.Status = *p++;
  Justifier.Offscreen[0] = *p++;
  Justifier.Offscreen[1] = *p++;
  // Pad codes from a file are only taken in range: they index the joypads.
  c.MultiPlayer5[0][0] = StoredPad(*p++);
  c.MultiPlayer5[0][1] = StoredPad(*p++);
  c.MultiPlayer5[1][0] = StoredPad(*p++);
  c.MultiPlayer5[1][1] = StoredPad(*p++);
  // Without the mark these sockets keep their present pads; an unmarked zero byte would otherwise
  // be taken as pad 0.
  if (state->dummy3[0] == 1) {
    c.MultiPlayer5[0][2] = StoredPad(state->dummy3[1]);
    c.MultiPlayer5[0][3] = StoredPad(state->dummy3[2]);
    c.MultiPlayer5[1][2] = StoredPad(state->dummy3[3]);
    c.MultiPlayer5[1][3] = StoredPad(state->dummy3[4]);
  }
  if (state->ver > 3) {
    MacsRifle.X = int16_t(qvl::LoadBE16(state->internal_macs));
    MacsRifle.Y = int16_t(qvl::LoadBE16(state->internal_macs + 2));
    MacsRifle.Trigger = state->internal_macs[4];
  }
  if (state->ver >= 3) {
    c.PadRead = state->pad_read;
    c.PadReadLast = state->pad_read_last;
  }
}
