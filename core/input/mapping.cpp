// Control mapping and command execution: bindings, poll slots, reports,
// joypad buttons and axes, multis, pseudo-pointers and pseudo-buttons, and
// the end-of-frame work.
#include "input/mapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "input/emucommands.h"
#include "input/pointers.h"
#include "input/ports.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"

// Turns input reports into changes of the emulated peripherals. The bind functions store one
// command per ID and, on request, list the ID in poll slots; a report then looks up the command,
// checks its class and passes it to QvlApplyCommand, which hands it to the helper for its type.
// Commands can feed back into this path: axes press pseudo-buttons, pseudo-pointers report as
// pointers, and multis apply further commands. QvlControlsEndOfFrame must run once per frame,
// because auto-repeat, pseudo-pointer movement and delayed multi elements advance only there.
PseudoPointerState PseudoPointers[8];
// Holds the last state ApplyAxisToButtons reported for each pseudo-button, so that it reports
// changes only.
uint8_t PseudoButtons[256];

namespace {

std::map<uint32_t, CommandRecord> Bindings;
std::set<uint32_t> PollSlots[PollSlotCount];

// A multi waiting at a delay. The next field is the element to go on with, or -1 once finished,
// and pressed is the state given to elements that are neither StepPress nor StepRelease.
struct RunningMulti {
  int32_t next;
  bool pressed;
  const CommandRecord *elements;
};
std::vector<RunningMulti> RunningMultis;
// While the running multis are walked, new ones wait here and a discard is
// only noted, so that an element (Reset, a nested multi) cannot change the
// list under the walk.
std::vector<RunningMulti> StartedMultis;
bool WalkingMultis;
bool DiscardPending;

// Indexed by the speed field of a command. Entries 0 and 1 both start at 1, but SetPseudoStep lets
// only speed 0 accelerate.
const int16_t kSpeedValue[4] = {1, 1, 4, 8};

// The ID ranges touch without overlapping: pseudo-buttons end at 0xFFFFFFF6, pseudo-pointers run
// from 0xFFFFFFF7 to 0xFFFFFFFE, and InvalidControlID is the next value. The upper bound therefore
// does not wrap.
bool IsPseudoPointer(uint32_t id) { return id >= PseudoPointerBase && id < PseudoPointerBase + 8; }
bool IsPseudoButton(uint32_t id) { return id >= PseudoButtonBase && id < PseudoButtonBase + 256; }

// Checks shared by the three bind functions; false stops the binding.
bool CommonBindChecks(uint32_t id, const CommandRecord &command, CommandClass wanted, const char *className,
                      bool &done) {
  done = false;
  if (id == InvalidControlID) {
    fprintf(stderr, "Cannot map InvalidControlID\n");
    return false;
  }
  // Binding CmdNone means unbinding. The done flag tells the caller to return success without
  // storing anything.
  if (command.type == CmdNone) {
    QvlRemoveControl(id);
    done = true;
    return true;
  }
  if (QvlCommandClass(command.type) != wanted) return false;
  auto it = Bindings.find(id);
  if (it != Bindings.end()) {
    const CommandClass old = QvlCommandClass(it->second.type);
    // A change of class is only warned about; the binding still goes ahead.
    if (old != ClassNone && old != wanted)
      fprintf(stderr, "WARNING: Remapping ID 0x%08x from %s to %s\n", unsigned(id), QvlCommandClassName(old),
              className);
  }
  return true;
}

void Store(uint32_t id, const CommandRecord &command, bool poll, int slot) {
  CommandRecord c = command;
  // Starting from released lets the first press of an emulator command through the repeat check in
  // QvlReportButton.
  c.lastState = 0;
  Bindings[id] = c;
  if (poll && slot >= 0) PollSlots[slot].insert(id);
}

void ApplyJoypadButton(const CommandRecord &c, bool pressed) {
  JoypadState &j = Joypads[c.joypad.pad];
  const uint16_t b = uint16_t(c.joypad.buttons);
  // A toggle command changes the mode of its buttons, not their held state, and acts on the press
  // alone so that the release does not undo it.
  if (c.joypad.toggle) {
    if (!pressed) return;
    if (c.joypad.turbo) j.RepeatToggled ^= b;
    if (c.joypad.sticky) j.HoldToggled ^= b;
    return;
  }
  const uint16_t TT = j.RepeatToggled, TS = j.HoldToggled;
  // Splits the buttons by their toggled modes: st has both turbo and sticky, t turbo only, s
  // sticky only and r neither. Each button of the command lands in exactly one group.
  uint16_t st = b & TS & TT, t = b & TT & ~TS, s = b & TS & ~TT, r = b & ~TS & ~TT;
  uint16_t nr = r, ns = s, nt = t, nst = st;
  // The command's own turbo and sticky flags invert the toggled modes. A turbo command on a button
  // already toggled to turbo moves it from t to r, so it acts as a plain button.
  if (c.joypad.turbo && c.joypad.sticky) {
    nr = st, ns = t, nt = s, nst = r;
  } else if (c.joypad.turbo) {
    nr = t, ns = st, nt = r, nst = s;
  } else if (c.joypad.sticky) {
    nr = s, ns = r, nt = st, nst = t;
  }
  r = nr, s = ns, t = nt, st = nst;
  uint16_t &H = j.Held, &P = j.Repeating;
  if (pressed) {
    if (!EmulatorSettings.UpAndDown && !QvlMoviePlaying()) {
      // A new direction first clears its whole pair, so pressing Left while Right is held leaves
      // just Left. Repeating is cleared too, or RepeatTick could bring the opposite direction
      // back.
      if (b & (PadLeft | PadRight)) H &= uint16_t(~(PadLeft | PadRight)), P &= uint16_t(~(PadLeft | PadRight));
      if (b & (PadUp | PadDown)) H &= uint16_t(~(PadUp | PadDown)), P &= uint16_t(~(PadUp | PadDown));
    }
    P |= t;
    // Uses P before the next line flips it. The second press of a turbo and sticky button finds it
    // repeating and clears it from Held; flipping P first would miss that and could leave the
    // button held.
    H = uint16_t(((H | r) ^ s) & ~(st & P));
    P ^= st;
  } else {
    // Release affects plain and turbo buttons only, as sticky groups wait for another press. Held
    // must be updated before P loses the turbo bits it is tested against.
    H &= uint16_t(~r & ~(t & P));
    P &= uint16_t(~t);
  }
}

void ApplyJoypadAxis(const CommandRecord &c, int32_t value) {
  static const uint16_t kPairs[5][2] = {
      {PadLeft, PadRight}, {PadUp, PadDown}, {PadY, PadA}, {PadX, PadB}, {PadL, PadR}};
  // The pair table has five rows, so a higher axis number must not reach it.
  if (c.axis.axis > 4) return;
  JoypadState &j = Joypads[c.axis.pad];
  const uint16_t negative = kPairs[c.axis.axis][0], positive = kPairs[c.axis.axis][1];
  if (c.axis.invert) value = -value;
  // A threshold of 127 gives 128 * 127 = 16256: values above 16256 hold the positive button, and
  // values of -16256 or less hold the negative one.
  const int32_t T = int32_t(c.axis.threshold + 1) * 127;
  // Releasing both first means that a centred axis holds neither and a swing across the centre
  // never holds both.
  j.Held &= uint16_t(~(negative | positive));
  if (value > T)
    j.Held |= positive;
  else if (value <= -T)
    j.Held |= negative;
  // An axis holds its button steadily, so an earlier turbo on the pair is ended here.
  j.Repeating &= uint16_t(~(negative | positive));
}

void StartRunningMulti(const RunningMulti &m) {
  if (WalkingMultis)
    StartedMultis.push_back(m);
  else
    RunningMultis.push_back(m);
}

// Applies elements from index i until the end marker (-1) or a delay (the
// index after it).
int32_t RunElements(const CommandRecord *elements, int32_t i, bool pressed) {
  for (;; i++) {
    const CommandRecord &e = elements[i];
    // A CmdNone element is either the end or a delay. The index after a delay is kept so that the
    // end-of-frame walk can continue there.
    if (e.type == CmdNone) return e.stepAction == StepEnd ? -1 : i + 1;
    const int32_t data1 = e.stepAction == StepPress ? 1 : e.stepAction == StepRelease ? 0 : (pressed ? 1 : 0);
    QvlApplyCommand(e, data1, 0);
    // An element may have discarded the multis, and unmapping also calls QvlFreeMultis, so the
    // array must not be read again.
    if (DiscardPending) return -1;
  }
}

void ApplyMulti(const CommandRecord &c, int32_t data1) {
  if (c.multi < 0 || size_t(c.multi) >= MultiList.size()) return;
  const CommandRecord *elements = MultiList[size_t(c.multi)];
  const uint8_t f = elements[0].stepAction;
  // An empty multi does nothing, and a release starts only a multi whose first element is
  // StepFollow; others run on the press alone.
  if (f == StepEnd || (f != StepFollow && !data1)) return;
  const bool pressed = data1 != 0;
  const int32_t next = RunElements(elements, 0, pressed);
  if (next >= 0 && !DiscardPending) StartRunningMulti({next, pressed, elements});
}

void SetPseudoStep(int16_t &step, uint8_t &accelerate, int32_t value, uint32_t speed) {
  // Only a resting axis takes a new step. Repeated reports of a held button therefore do not reset
  // the speed that MovePseudoAxis has built up.
  if (step == 0) step = int16_t(value);
  accelerate = speed == 0 ? 1 : 0;
}

void ApplyButtonToPointer(const CommandRecord &c, bool pressed) {
  PseudoPointerState &p = PseudoPointers[c.buttonToPointer.idx];
  const int32_t speed = kSpeedValue[c.buttonToPointer.speed];
  const int y = c.buttonToPointer.y, x = c.buttonToPointer.x;
  if (pressed) {
    if (y) SetPseudoStep(p.StepY, p.AccelerateY, y * speed, c.buttonToPointer.speed);
    if (x) SetPseudoStep(p.StepX, p.AccelerateX, x * speed, c.buttonToPointer.speed);
  } else {
    if (y) p.StepY = 0, p.AccelerateY = 0;
    if (x) p.StepX = 0, p.AccelerateX = 0;
  }
}

void ApplyAxisToPointer(const CommandRecord &c, int32_t value) {
  PseudoPointerState &p = PseudoPointers[c.axisToPointer.idx];
  int16_t &step = c.axisToPointer.vertical ? p.StepY : p.StepX;
  uint8_t &accelerate = c.axisToPointer.vertical ? p.AccelerateY : p.AccelerateX;
  if (value == 0) {
    step = 0, accelerate = 0;
    return;
  }
  if (c.axisToPointer.invert) value = -value;
  // Scales the deflection with integer division: at speed value 8, 32767 gives a step of 8 and
  // 16384 gives 4. Results that truncate to 0 leave a resting pointer still.
  SetPseudoStep(step, accelerate, value * kSpeedValue[c.axisToPointer.speed] / 32767, c.axisToPointer.speed);
}

void ApplyAxisToButtons(const CommandRecord &c, int32_t value) {
  const int32_t T = int32_t(c.axisToButtons.threshold + 1) * 127;
  const struct {
    uint32_t number;
    bool pressed;
  } parts[2] = {{c.axisToButtons.positive, value > T}, {c.axisToButtons.negative, value <= -T}};
  for (const auto &part : parts) {
    uint8_t &state = PseudoButtons[part.number];
    // An axis may report many values on the same side of its threshold; only a crossing becomes a
    // button report.
    if (state == uint8_t(part.pressed)) continue;
    // Stored before the report, so that a command run by it already sees the new state.
    state = part.pressed;
    QvlReportButton(PseudoButtonBase + part.number, part.pressed);
  }
}

// Common path of pointer and axis reports. Unbound IDs are ignored silently, while a wrong class
// is printed and dropped. The deliver functions pass the record to QvlApplyCommand by value, so a
// command may remove its own binding while it runs.
template <typename Deliver>
void Report(uint32_t id, CommandClass wanted, const char *function, Deliver deliver) {
  auto it = Bindings.find(id);
  if (it == Bindings.end() || it->second.type == CmdNone) return;
  const CommandClass c = QvlCommandClass(it->second.type);
  if (c != wanted) {
    fprintf(stderr, "ERROR: %s called on %s ID 0x%08x\n", function, QvlCommandClassName(c), unsigned(id));
    return;
  }
  deliver(it->second);
}

void MovePseudoAxis(int16_t &pos, int16_t &step, uint8_t accelerate, int32_t max) {
  if (step == 0) return;
  // The sum is made in 32 bits and clamped to 0..max before it is narrowed back to 16 bits.
  int32_t v = pos + step;
  if (v < 0) v = 0;
  if (v > max) v = max;
  pos = int16_t(v);
  // The step grows after the move and stops at 8 either way: from 1, the pointer moves 1, 2, 3 and
  // so on, 36 in all after eight frames.
  if (accelerate) {
    if (step > 0 && step < 8) step++;
    if (step < 0 && step > -8) step--;
  }
}

void RepeatTick(int pad) {
  if (pad < 0 || pad > 7) return;
  JoypadState &j = Joypads[pad];
  // With a TurboSpeed of 1 the repeating buttons flip every frame; with 3 they flip on every third
  // call.
  if (++j.RepeatCounter >= ControllerPorts.TurboSpeed) {
    j.RepeatCounter = 0;
    j.Held ^= j.Repeating;
  }
}

}  // namespace

bool QvlBindButton(uint32_t id, CommandRecord command, bool poll) {
  bool done;
  if (!CommonBindChecks(id, command, ClassButton, "button", done)) return false;
  if (done) return true;
  if (IsPseudoPointer(id)) {
    fprintf(stderr, "ERROR: Refusing to map pseudo-pointer #%d as a button\n", int(id - PseudoPointerBase));
    return false;
  }
  int slot = -1;
  if (poll) {
    // Pseudo-buttons are reported by ApplyAxisToButtons, so there is nothing to ask the host. The
    // slot stays -1 and the binding is stored without polling.
    if (IsPseudoButton(id)) {
      fprintf(stderr, "INFO: Ignoring attempt to set pseudo-button #%d to polling\n", int(id - PseudoButtonBase));
    } else {
      // Slots 0-7 belong to the pads, 8-9 to the mice, 10 to the Super Scope, 11-12 to the
      // Justifiers and 13 to the rifle. A command for mouse index 1 goes to slot 9.
      switch (command.type) {
        case CmdJoypadButton: slot = int(command.joypad.pad); break;
        case CmdMouseButton: slot = 8 + int(command.mouse.idx); break;
        case CmdSuperScopeButton: slot = 10; break;
        case CmdJustifierButton: slot = 11 + int(command.justifier.idx); break;
        case CmdMacsRifleButton: slot = 13; break;
        default: slot = PollSlotOther; break;
      }
    }
  }
  // Comes after the last refusal, so a rejected bind leaves the old binding working.
  QvlRemoveControl(id);
  Store(id, command, poll, slot);
  return true;
}

bool QvlBindPointer(uint32_t id, CommandRecord command, bool poll) {
  bool done;
  if (!CommonBindChecks(id, command, ClassPointer, "pointer", done)) return false;
  if (done) return true;
  if (IsPseudoButton(id)) {
    fprintf(stderr, "ERROR: Refusing to map pseudo-button #%d as a pointer\n", int(id - PseudoButtonBase));
    return false;
  }
  // The order matters: entry i belongs to poll slot 8 + i, which matches the slots chosen in
  // QvlBindButton.
  uint32_t *owners[6] = {&Mice[0].Owner, &Mice[1].Owner, &SuperScope.Owner,
                         &Justifier.Owner[0], &Justifier.Owner[1], &MacsRifle.Owner};
  bool aims[6] = {};
  if (command.type == CmdPointer) {
    const auto &p = command.pointer;
    const bool a[6] = {bool(p.mouse1), bool(p.mouse2), bool(p.superscope),
                       bool(p.justifier1), bool(p.justifier2), bool(p.macsrifle)};
    static const char *const names[6] = {"Mouse1", "Mouse2", "SuperScope", "Justifier1", "Justifier2",
                                         "M.A.C.S. Rifle"};
    for (int i = 0; i < 6; i++) {
      aims[i] = a[i];
      // A peripheral follows one pointer at a time. Binding the owning ID again is allowed, since
      // its ownership is dropped and retaken below.
      if (a[i] && *owners[i] != InvalidControlID && *owners[i] != id) {
        fprintf(stderr, "ERROR: Rejecting attempt to control %s with two pointers\n", names[i]);
        return false;
      }
    }
  }
  QvlRemoveControl(id);
  if (poll) {
    if (IsPseudoPointer(id)) {
      fprintf(stderr, "INFO: Ignoring attempt to set pseudo-pointer #%d to polling\n", int(id - PseudoPointerBase));
    } else if (command.type == CmdPointer) {
      // One pointer can aim several peripherals and is then listed in the slot of each.
      for (int i = 0; i < 6; i++)
        if (aims[i]) PollSlots[8 + i].insert(id);
    } else {
      PollSlots[PollSlotOther].insert(id);
    }
  }
  // Bound and the owners are set after QvlRemoveControl, which would clear them again.
  if (IsPseudoPointer(id)) PseudoPointers[id - PseudoPointerBase].Bound = 1;
  Store(id, command, false, -1);
  for (int i = 0; i < 6; i++)
    if (aims[i]) *owners[i] = id;
  return true;
}

bool QvlBindAxis(uint32_t id, CommandRecord command, bool poll) {
  bool done;
  if (!CommonBindChecks(id, command, ClassAxis, "axis", done)) return false;
  if (done) return true;
  if (IsPseudoPointer(id)) {
    fprintf(stderr, "ERROR: Refusing to map pseudo-pointer #%d as an axis\n", int(id - PseudoPointerBase));
    return false;
  }
  const int slot = command.type == CmdJoypadAxis ? int(command.axis.pad) : PollSlotOther;
  QvlRemoveControl(id);
  Store(id, command, poll, slot);
  return true;
}

void QvlRemoveControl(uint32_t id) {
  for (auto &slot : PollSlots) slot.erase(id);
  uint32_t *owners[6] = {&Mice[0].Owner, &Mice[1].Owner, &SuperScope.Owner,
                         &Justifier.Owner[0], &Justifier.Owner[1], &MacsRifle.Owner};
  for (uint32_t *o : owners)
    if (*o == id) *o = InvalidControlID;
  // Stops the end-of-frame movement and reports; the position itself is kept.
  if (IsPseudoPointer(id)) PseudoPointers[id - PseudoPointerBase].Bound = 0;
  Bindings.erase(id);
}

CommandRecord QvlLookupBinding(uint32_t id) {
  auto it = Bindings.find(id);
  return it == Bindings.end() ? QvlMakeCommand(CmdNone) : it->second;
}

bool QvlIsPolled(int slot, uint32_t id) {
  return slot >= 0 && slot < PollSlotCount && PollSlots[slot].count(id) != 0;
}

void QvlDiscardRunningMultis() {
  StartedMultis.clear();
  if (WalkingMultis)
    DiscardPending = true;
  else
    RunningMultis.clear();
}

void QvlUnmapAllControls() {
  QvlSoftResetControls();
  Bindings.clear();
  QvlFreeMultis();
  for (auto &slot : PollSlots) slot.clear();
  memset(PseudoPointers, 0, sizeof PseudoPointers);
  for (JoypadState &j : Joypads) j.Held = j.Repeating = 0, j.RepeatCounter = 0;
  for (MouseState &m : Mice) {
    m.LastX = m.LastY = m.X = m.Y = 0;
    m.Status = 1;
    // An owner left behind would make QvlBindPointer refuse the next pointer for this peripheral.
    m.Owner = InvalidControlID;
  }
  SuperScope.X = SuperScope.Y = 0;
  SuperScope.Held = SuperScope.Pending = SuperScope.Latched = 0;
  SuperScope.Owner = InvalidControlID;
  for (int g = 0; g < 2; g++) {
    Justifier.X[g] = Justifier.Y[g] = 0;
    Justifier.Offscreen[g] = 0;
    Justifier.Owner[g] = InvalidControlID;
  }
  Justifier.Status = 0;
  MacsRifle.X = MacsRifle.Y = 0;
  MacsRifle.Trigger = 0;
  MacsRifle.Owner = InvalidControlID;
  // Crosshair parts that were set explicitly survive, because only the others take defaults.
  QvlSetDefaultCrosshairs();
  memset(PseudoButtons, 0, sizeof PseudoButtons);
  ControllerPorts.TurboSpeed = 1;
}

void QvlReportButton(uint32_t id, bool pressed) {
  auto it = Bindings.find(id);
  if (it == Bindings.end() || it->second.type == CmdNone) return;
  CommandRecord &c = it->second;
  const CommandClass k = QvlCommandClass(c.type);
  if (k != ClassButton) {
    fprintf(stderr, "ERROR: QvlReportButton called on %s ID 0x%08x\n", QvlCommandClassName(k), unsigned(id));
    return;
  }
  // Emulator commands act on changes only, so a key that is polled as held does not repeat them.
  // Other button commands receive every report.
  if (c.type == CmdEmulator && c.lastState == uint8_t(pressed)) return;
  c.lastState = pressed;
  const CommandRecord copy = c;  // the command may change the bindings
  QvlApplyCommand(copy, pressed ? 1 : 0, 0);
}

void QvlReportPointer(uint32_t id, int16_t x, int16_t y) {
  Report(id, ClassPointer, "QvlReportPointer", [&](const CommandRecord &c) { QvlApplyCommand(c, x, y); });
}

void QvlReportAxis(uint32_t id, int16_t value) {
  Report(id, ClassAxis, "QvlReportAxis", [&](const CommandRecord &c) { QvlApplyCommand(c, value, 0); });
}

// The meaning of the data depends on the class: a button passes 1 or 0 in data1, an axis its
// value, and a pointer x and y. Multi elements arrive here as well, with data2 set to 0.
void QvlApplyCommand(CommandRecord command, int32_t data1, int32_t data2) {
  switch (command.type) {
    case CmdNone:
      break;
    case CmdJoypadButton:
      ApplyJoypadButton(command, data1 != 0);
      break;
    case CmdJoypadAxis:
      ApplyJoypadAxis(command, data1);
      break;
    case CmdMulti:
      ApplyMulti(command, data1);
      break;
    case CmdButtonToPseudoPointer:
      ApplyButtonToPointer(command, data1 != 0);
      break;
    case CmdAxisToPseudoPointer:
      ApplyAxisToPointer(command, data1);
      break;
    case CmdAxisToPseudoButtons:
      ApplyAxisToButtons(command, data1);
      break;
    case CmdPortPointer:
    case CmdPortAxis:
    case CmdPortButton:
      QvlForwardPortCommand(command, data1, data2);
      break;
    case CmdMouseButton:
    case CmdSuperScopeButton:
    case CmdJustifierButton:
    case CmdMacsRifleButton:
    case CmdPointer:
      QvlApplyPointerCommand(command, data1, data2);
      break;
    case CmdEmulator:
      if (command.emulator.number >= EmulatorCommandCount) {
        fprintf(stderr, "Unknown command %04x\n", unsigned(command.emulator.number));
        break;
      }
      QvlApplyEmulatorCommand(command.emulator.number, data1 != 0, data2 == 1);
      break;
    default:
      fprintf(stderr, "WARNING: Unknown command type %d\n", int(command.type));
      break;
  }
}

void QvlPollSlot(int slot) {
  if (slot < 0 || slot >= PollSlotCount || PollSlots[slot].empty()) return;
  for (uint32_t id : PollSlots[slot]) {
    auto it = Bindings.find(id);
    if (it == Bindings.end()) continue;
    switch (QvlCommandClass(it->second.type)) {
      case ClassButton: {
        bool pressed;
        // A false answer from the host means no report, so the last known state stays in force.
        if (QvlQueryButton(id, &pressed)) QvlReportButton(id, pressed);
        break;
      }
      case ClassPointer: {
        int16_t x, y;
        if (QvlQueryPointer(id, &x, &y)) QvlReportPointer(id, x, y);
        break;
      }
      case ClassAxis: {
        int16_t v;
        if (QvlQueryAxis(id, &v)) QvlReportAxis(id, v);
        break;
      }
      default:
        break;
    }
  }
}

void QvlControlsEndOfFrame() {
  // Runs before the pseudo-pointers move, so crosshairs and latches use the positions from before
  // this frame's step.
  QvlPointersEndOfFrame();
  for (int port = 0; port < 2; port++) {
    const int32_t code = ControllerPorts.Active[port];
    // Codes 0-7 are themselves the pad index.
    if (code >= 0 && code <= 7) RepeatTick(code);
    if (code == PortMultiPlayer5)
      for (int8_t pad : ControllerPorts.MultiPlayer5[port]) RepeatTick(pad);
  }

  const int32_t maxY = int32_t(PpuState.ScreenHeight) - 1;
  for (int n = 0; n < 8; n++) {
    PseudoPointerState &p = PseudoPointers[n];
    if (!p.Bound) continue;
    MovePseudoAxis(p.X, p.StepX, p.AccelerateX, 255);
    MovePseudoAxis(p.Y, p.StepY, p.AccelerateY, maxY);
    // Reported every frame while bound, even when the pointer did not move.
    QvlReportPointer(PseudoPointerBase + uint32_t(n), p.X, p.Y);
  }

  WalkingMultis = true;
  DiscardPending = false;
  for (size_t i = 0; i < RunningMultis.size() && !DiscardPending; i++) {
    RunningMulti &m = RunningMultis[i];
    // Each further delay costs one frame: after two delays in a row, a multi started before this
    // walk goes on at the second end of frame.
    if (m.elements[m.next].type == CmdNone && m.elements[m.next].stepAction != StepEnd) {
      m.next++;  // another frame of waiting
      continue;
    }
    const RunningMulti current = m;
    const int32_t next = RunElements(current.elements, current.next, current.pressed);
    if (!DiscardPending) RunningMultis[i].next = next;
  }
  WalkingMultis = false;
  if (DiscardPending) {
    RunningMultis.clear();
    DiscardPending = false;
  } else {
    RunningMultis.erase(std::remove_if(RunningMultis.begin(), RunningMultis.end(),
                                       [](const RunningMulti &m) { return m.next < 0; }),
                        RunningMultis.end());
  }
  // Multis started by elements join after the walk and take their next step at the next end of
  // frame.
  RunningMultis.insert(RunningMultis.end(), StartedMultis.begin(), StartedMultis.end());
  StartedMultis.clear();

  if (!QvlMoviePlaying()) QvlPollSlot(PollSlotOther);
  ControllerPorts.PadReadLast = ControllerPorts.PadRead;
  ControllerPorts.PadRead = 0;
}

void QvlShowOnOff(const char *name, bool on) {
  // Static, so the text outlives this call; the next call overwrites it. Longer names are cut to
  // fit.
  static char text[256];
  snprintf(text, sizeof text, "%s: %s", name, on ? "on" : "off");
  QvlSetInfoMessage(text);
}
