// Command names: the parser and the formatter of the textual form of every
// command, and the list of multis the parser builds.
#include "input/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Turns command names into CommandRecord values and back again. QvlParseCommandName recognises a
// prefix, hands the rest to the matching grammar and fills the record's type only when its checks
// have passed, so a refused name comes back as CmdInvalid. Sequences in braces become arrays owned
// by MultiList, and their records hold just an index into it. QvlGetCommandName writes the text
// from the same name tables, so a change to a table affects both directions. QvlFreeMultis
// releases the arrays.
std::vector<CommandRecord *> MultiList;

namespace {

// Must stay in strcmp order, because QvlParseCommandName does a binary search here: capitals sort
// before small letters, so "ToggleBG3" comes before "ToggleBackdrop". The index is also the number
// stored in the record, so inserting a name shifts the numbers after it.
const char *const kEmulatorCommands[EmulatorCommandCount] = {
    "BeginRecordingMovie", "ClipWindows", "Debugger", "DecEmuTurbo", "DecFrameRate", "DecFrameTime",
    "DecTurboSpeed", "EmuTurbo", "EndRecordingMovie", "ExitEmu", "IncEmuTurbo", "IncFrameRate",
    "IncFrameTime", "IncTurboSpeed", "LoadFreezeFile", "LoadMovie", "LoadOopsFile", "Pause",
    "QuickLoad000", "QuickLoad001", "QuickLoad002", "QuickLoad003", "QuickLoad004", "QuickLoad005",
    "QuickLoad006", "QuickLoad007", "QuickLoad008", "QuickLoad009", "QuickLoad010", "QuickSave000",
    "QuickSave001", "QuickSave002", "QuickSave003", "QuickSave004", "QuickSave005", "QuickSave006",
    "QuickSave007", "QuickSave008", "QuickSave009", "QuickSave010", "Reset", "SaveFreezeFile",
    "SaveSPC", "Screenshot", "SeekToFrame", "SoftReset", "SoundChannel0", "SoundChannel1",
    "SoundChannel2", "SoundChannel3", "SoundChannel4", "SoundChannel5", "SoundChannel6", "SoundChannel7",
    "SoundChannelsOn", "SwapJoypads", "ToggleBG0", "ToggleBG1", "ToggleBG2", "ToggleBG3",
    "ToggleBackdrop", "ToggleEmuTurbo", "ToggleSprites", "ToggleTransparency",
};

// The index is the speed stored in pointer commands.
const char *const kSpeeds[4] = {"Var", "Slow", "Med", "Fast"};
// The row is the axis number and the column the invert flag: "Down/Up" is axis 1, inverted.
const char *const kAxisPairs[5][2] = {
    {"Left/Right", "Right/Left"}, {"Up/Down", "Down/Up"}, {"Y/A", "A/Y"}, {"X/B", "B/X"}, {"L/R", "R/L"}};

// Joypad buttons in name order.
const struct {
  // The parser tries each name once in this order, so "A+B" is accepted and "B+A" is not. "Left"
  // and "Right" must come before "L" and "R", or the single letters would swallow their first
  // character.
  const char *name;
  uint16_t bit;
} kPadButtons[12] = {{"Up", 0x0800},    {"Down", 0x0400}, {"Left", 0x0200}, {"Right", 0x0100},
                     {"A", 0x0080},     {"B", 0x8000},    {"X", 0x0040},    {"Y", 0x4000},
                     {"L", 0x0020},     {"R", 0x0010},    {"Start", 0x1000}, {"Select", 0x2000}};

// The position is the bit number in the parser's aim mask and the index in the formatter's aim
// list, so all three must keep one order.
const char *const kPointerAims[6] = {"Mouse1", "Mouse2", "Superscope", "Justifier1", "Justifier2", "MacsRifle"};

// Consumes prefix at *s when it is there.
bool Take(const char *&s, const char *prefix) {
  const size_t n = strlen(prefix);
  // On a mismatch s stays where it was, so callers can try one alternative after another.
  if (strncmp(s, prefix, n) != 0) return false;
  s += n;
  return true;
}

// A keyword optionally followed by "+"; false when absent. Sets *ended when the
// keyword was not followed by "+" (so nothing more may follow in a "+" list).
bool TakeListItem(const char *&s, const char *word, bool &lastPlus) {
  if (!Take(s, word)) return false;
  // An absent word leaves lastPlus alone, so after a run of calls it describes the last word
  // found. Callers refuse the name when it is still true, as after "Fire+".
  lastPlus = Take(s, "+");
  return true;
}

// An optional "AimOffscreen", which must end the name or be followed by " ";
// false when something else follows it.
bool TakeAimOffscreen(const char *&s, bool &off) {
  off = Take(s, "AimOffscreen");
  // An absent word is no failure: off is false and s has not moved. "AimOffscreen Fire" leaves s
  // at "Fire", while "AimOffscreen+Fire" is refused.
  if (!off || !*s) return true;
  if (*s != ' ') return false;
  s++;
  return true;
}

// Compares the whole remaining text, so nothing may follow the speed word.
int SpeedFromName(const char *s) {
  for (int i = 0; i < 4; i++)
    if (!strcmp(s, kSpeeds[i])) return i;
  return -1;
}

// "0" before its separator, or digits without a leading 0 up to 255.
int ParseByteNumber(const char *&s) {
  if (*s == '0') {
    s++;
    return (*s >= '0' && *s <= '9') ? -1 : 0;
  }
  if (*s < '1' || *s > '9') return -1;
  int v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    // Checked after each digit, so v never passes 2559 and a long run of digits cannot overflow
    // it.
    if (v > 255) return -1;
  }
  return v;
}

// Maps tenths of a percent to a byte: 500 gives 499 * 256 / 1000 = 127, and 1000 gives 255. An
// input of 0 also gives 0, because the division truncates toward zero.
uint8_t ThresholdByte(int tenths) { return uint8_t((tenths - 1) * 256 / 1000); }

CommandRecord Invalid() { return QvlMakeCommand(CmdInvalid); }

CommandRecord ParseJoypad(const char *s) {
  CommandRecord c = Invalid();
  // Pads are 1-8 in the text and 0-7 in the record.
  if (*s < '1' || *s > '8' || s[1] != ' ') return c;
  const uint32_t pad = uint32_t(*s - '1');
  s += 2;
  if (Take(s, "Axis ")) {
    for (int axis = 0; axis < 5; axis++)
      for (int inv = 0; inv < 2; inv++) {
        // The space belongs to the match, so the threshold parser starts right at "T=".
        const std::string pair = std::string(kAxisPairs[axis][inv]) + " ";
        const char *t = s;
        if (!Take(t, pair.c_str())) continue;
        const int p = QvlParseThreshold(&t);
        if (p < 0) return c;
        c.type = CmdJoypadAxis;
        c.axis.pad = pad;
        c.axis.invert = uint32_t(inv);
        c.axis.axis = uint32_t(axis);
        c.axis.threshold = ThresholdByte(p);
        return c;
      }
    return c;
  }
  bool toggle = Take(s, "Toggle");
  bool sticky = Take(s, "Sticky");
  bool turbo = Take(s, "Turbo");
  // Toggle only modifies Sticky or Turbo and is refused alone. The three words are written
  // together in this order and end with one space: "Joypad2 ToggleTurbo L+R" gives pad 1 and mask
  // 0x0030.
  if (toggle && !sticky && !turbo) return c;
  if ((toggle || sticky || turbo) && !Take(s, " ")) return c;
  uint32_t mask = 0;
  bool lastPlus = false;
  for (const auto &b : kPadButtons)
    if (TakeListItem(s, b.name, lastPlus)) mask |= b.bit;
  // Refuses leftover text, a trailing plus and an empty button list.
  if (*s || lastPlus || !mask) return c;
  c.type = CmdJoypadButton;
  c.joypad.pad = pad;
  c.joypad.toggle = toggle;
  c.joypad.sticky = sticky;
  c.joypad.turbo = turbo;
  c.joypad.buttons = mask;
  return c;
}

// Builds one element array from "{...}" or "+{...}". A comma separates steps, a semicolon adds a
// delay, and in the "+" form each command must begin with "+" (press) or "-" (release).
// "{Pause;Reset}" becomes Pause, a delay, Reset and an end marker. The array joins MultiList only
// when the whole text has parsed.
CommandRecord ParseMulti(const char *name) {
  CommandRecord c = Invalid();
  const bool pressRelease = name[0] == '+';
  const char *s = name + (pressRelease ? 2 : 1);
  // The index is stored as an int32_t, so the list must stay below that type's limit.
  if (MultiList.size() > 2147483640u) {
    fprintf(stderr, "Too many multis!");
    return c;
  }
  // The text between the braces; the name ends at the closing brace and
  // nothing may follow it (nor may another brace appear inside).
  const char *close = strchr(s, '}');
  if (!close || close[1] != 0) return c;
  // An upper bound for the slots: one first command and the end marker, one more per comma, and
  // two per semicolon (the delay and a command after it). "{Pause;Reset}" needs exactly 2 + 2 = 4.
  uint64_t count = 2;
  for (const char *t = s; t < close; t++) {
    if (*t == '{') return c;
    if (*t == ',') count += 1;
    if (*t == ';') count += 2;
  }
  if (count > 2147483640u) {
    fprintf(stderr, "Multi too long!");
    return c;
  }
  CommandRecord *elements = new (std::nothrow) CommandRecord[size_t(count)];
  if (!elements) {
    fprintf(stderr, "malloc error while parsing multi: %s\n", strerror(errno));
    return c;
  }
  for (uint64_t i = 0; i < count; i++) elements[i] = QvlMakeCommand(CmdNone);
  size_t n = 0;
  // Until the push into MultiList this function owns the array, so the error exits after the
  // allocation go through here.
  auto fail = [&]() {
    delete[] elements;
    return Invalid();
  };
  const char *t = s;
  while (t < close) {
    if (*t == ';') {
      elements[n++] = QvlMakeCommand(CmdNone);  // a delay
      t++;
      continue;
    }
    // A comma is consumed together with the command before it, so one found here has none:
    // "{,Pause}" and "{;,Pause}" both fail.
    if (*t == ',') return fail();
    uint8_t step = StepFollow;
    if (pressRelease) {
      if (*t == '+') {
        step = StepPress;
      } else if (*t == '-') {
        step = StepRelease;
      } else {
        return fail();
      }
      t++;
    }
    const char *end = t;
    while (end < close && *end != ',' && *end != ';') end++;
    const std::string text(t, size_t(end - t));
    CommandRecord e = QvlParseCommandName(text.c_str());
    // Only button commands can be steps. This also refuses an empty or unknown name, whose class
    // is unknown, and "None", whose class is ClassNone.
    if (QvlCommandClass(e.type) != ClassButton) return fail();
    e.stepAction = step;
    elements[n++] = e;
    t = end;
    if (*t == ',') {
      t++;
      // A comma promises another command, so "{Pause,}" fails, whereas "{Pause;}" is valid and
      // ends with a delay.
      if (t >= close || *t == ',' || *t == ';') return fail();  // an element must follow
    }
  }
  if (n == 0) return fail();
  CommandRecord last = QvlMakeCommand(CmdNone);
  // A delay is CmdNone too; StepEnd alone tells the end marker from it, and no length is stored.
  last.stepAction = StepEnd;
  elements[n++] = last;
  // MultiList now owns the array. Since it is added last, a "MULTI#" step inside could only name
  // an earlier multi, so a multi never contains itself and formatting it ends.
  MultiList.push_back(elements);
  c = QvlMakeCommand(CmdMulti);
  c.multi = int32_t(MultiList.size() - 1);
  return c;
}

}  // namespace

// Sorts types by the kind of input that drives them. ParseMulti relies on a new button type being
// listed here; one left out falls into ClassUnknown and is refused as a step.
CommandClass QvlCommandClass(uint8_t type) {
  switch (type) {
    case CmdNone:
      return ClassNone;
    case CmdJoypadButton:
    case CmdMouseButton:
    case CmdSuperScopeButton:
    case CmdJustifierButton:
    case CmdEmulator:
    case CmdMulti:
    case CmdMacsRifleButton:
    case CmdPortButton:
    case CmdButtonToPseudoPointer:
      return ClassButton;
    case CmdJoypadAxis:
    case CmdPortAxis:
    case CmdAxisToPseudoButtons:
    case CmdAxisToPseudoPointer:
      return ClassAxis;
    case CmdPointer:
    case CmdPortPointer:
      return ClassPointer;
    default:
      return ClassUnknown;
  }
}

const char *QvlCommandClassName(CommandClass c) {
  // Indexed directly by the class value, so the order must follow the CommandClass enumerators.
  static const char *const names[] = {"unmapped", "button", "pointer", "axis", "unknown"};
  return names[c];
}

const char *const *QvlGetCommandNameTable() { return kEmulatorCommands; }

// Reads "T=" and a percentage and returns it in tenths, from 0 to 1000: "T=12.5%" gives 125,
// "T=0.3%" gives 3. The cursor moves past the "%" only on success; on -1 it stays put.
int QvlParseThreshold(const char **cursor) {
  const char *s = *cursor;
  if (!Take(s, "T=")) return -1;
  int tenths;
  // A leading zero is accepted only as "0." and one digit; "T=05%" is refused.
  if (s[0] == '0' && s[1] == '.') {
    if (s[2] < '0' || s[2] > '9') return -1;
    tenths = s[2] - '0';
    s += 3;
  } else {
    if (*s < '1' || *s > '9') return -1;
    int v = 0, digits = 0;
    while (*s >= '0' && *s <= '9' && digits < 3) v = v * 10 + (*s++ - '0'), digits++;
    // Refuses whole numbers above 100. "100.5" passes here as 1000 and is caught by the final
    // check as 1005.
    if (v * 10 > 1000) return -1;
    tenths = v * 10;
    if (*s == '.') {
      s++;
      if (*s < '0' || *s > '9') return -1;
      tenths += *s++ - '0';
    }
  }
  if (*s != '%' || tenths > 1000) return -1;
  *cursor = s + 1;
  return tenths;
}

// Each prefix commits to its own branch, which returns a full record or the invalid one without
// trying the others. A null name is invalid. Names without a known prefix are tried as a multi and
// then as an emulator command.
CommandRecord QvlParseCommandName(const char *name) {
  CommandRecord c = Invalid();
  if (!name) return c;
  const char *s = name;
  bool lastPlus = false;
  if (!strcmp(s, "None")) return QvlMakeCommand(CmdNone);
  if (Take(s, "Joypad")) return ParseJoypad(s);
  if (Take(s, "Mouse")) {
    if (*s < '1' || *s > '2' || s[1] != ' ') return c;
    const uint32_t idx = uint32_t(*s - '1');
    s += 2;
    // L comes before R, so "L", "R" and "LR" are valid and "RL" is not.
    const bool left = Take(s, "L"), right = Take(s, "R");
    if (*s || (!left && !right)) return c;
    c.type = CmdMouseButton;
    c.mouse.idx = idx;
    c.mouse.left = left;
    c.mouse.right = right;
    return c;
  }
  if (Take(s, "Superscope ")) {
    bool off;
    if (!TakeAimOffscreen(s, off)) return c;
    const bool fire = TakeListItem(s, "Fire", lastPlus);
    const bool cursor = TakeListItem(s, "Cursor", lastPlus);
    const bool turbo = TakeListItem(s, "ToggleTurbo", lastPlus);
    const bool pause = Take(s, "Pause");
    // Pause is the last word and satisfies a plus before it: "Fire+Pause" passes, while "Fire+"
    // keeps lastPlus set and is refused.
    if (pause) lastPlus = false;
    if (*s || lastPlus || !(off || fire || cursor || turbo || pause)) return c;
    c.type = CmdSuperScopeButton;
    c.scope.fire = fire;
    c.scope.cursor = cursor;
    c.scope.turbo = turbo;
    c.scope.pause = pause;
    c.scope.aimOffscreen = off;
    return c;
  }
  if (Take(s, "Justifier")) {
    if (*s < '1' || *s > '2' || s[1] != ' ') return c;
    const uint32_t idx = uint32_t(*s - '1');
    s += 2;
    bool off;
    if (!TakeAimOffscreen(s, off)) return c;
    const bool trigger = TakeListItem(s, "Trigger", lastPlus);
    const bool start = Take(s, "Start");
    // Start closes the list, so it clears the plus left by "Trigger+".
    if (start) lastPlus = false;
    if (*s || lastPlus || !(off || trigger || start)) return c;
    c.type = CmdJustifierButton;
    c.justifier.idx = idx;
    c.justifier.trigger = trigger;
    c.justifier.start = start;
    c.justifier.aimOffscreen = off;
    return c;
  }
  if (Take(s, "MacsRifle ")) {
    if (strcmp(s, "Trigger")) return c;
    c.type = CmdMacsRifleButton;
    c.macs.trigger = 1;
    return c;
  }
  if (Take(s, "Pointer ")) {
    uint32_t aims = 0;
    for (int i = 0; i < 6; i++)
      if (TakeListItem(s, kPointerAims[i], lastPlus)) aims |= 1u << i;
    if (*s || lastPlus || !aims) return c;
    c.type = CmdPointer;
    c.pointer.mouse1 = aims & 1;
    c.pointer.mouse2 = (aims >> 1) & 1;
    c.pointer.superscope = (aims >> 2) & 1;
    c.pointer.justifier1 = (aims >> 3) & 1;
    c.pointer.justifier2 = (aims >> 4) & 1;
    c.pointer.macsrifle = (aims >> 5) & 1;
    return c;
  }
  if (Take(s, "ButtonToPointer ")) {
    if (*s < '1' || *s > '8') return c;
    const uint32_t idx = uint32_t(*s++ - '1');
    int y = 0, x = 0;
    // The vertical letter comes first, so "ur" is a diagonal and "ru" is refused. "ButtonToPointer
    // 1ur Fast" gives idx 0, y -1, x 1 and speed 3.
    if (*s == 'u') y = -1, s++;
    else if (*s == 'd') y = 1, s++;
    if (*s == 'l') x = -1, s++;
    else if (*s == 'r') x = 1, s++;
    if ((!x && !y) || *s++ != ' ') return c;
    const int speed = SpeedFromName(s);
    if (speed < 0) return c;
    c.type = CmdButtonToPseudoPointer;
    c.buttonToPointer.idx = idx;
    c.buttonToPointer.speed = uint32_t(speed);
    c.buttonToPointer.y = y;
    c.buttonToPointer.x = x;
    return c;
  }
  if (Take(s, "AxisToPointer ")) {
    if (*s < '1' || *s > '8') return c;
    const uint32_t idx = uint32_t(*s++ - '1');
    if (*s != 'h' && *s != 'v') return c;
    const bool vertical = *s++ == 'v';
    if (*s++ != ' ') return c;
    // The minus stands directly before the speed: "AxisToPointer 2v -Slow" gives idx 1, vertical,
    // inverted, speed 1.
    const bool invert = Take(s, "-");
    const int speed = SpeedFromName(s);
    if (speed < 0) return c;
    c.type = CmdAxisToPseudoPointer;
    c.axisToPointer.idx = idx;
    c.axisToPointer.speed = uint32_t(speed);
    c.axisToPointer.invert = invert;
    c.axisToPointer.vertical = vertical;
    return c;
  }
  if (Take(s, "AxisToButtons ")) {
    const int negative = ParseByteNumber(s);
    // Both numbers follow ParseByteNumber's rules, so "0/255" passes and "07/1" does not.
    if (negative < 0 || *s++ != '/') return c;
    const int positive = ParseByteNumber(s);
    if (positive < 0 || *s++ != ' ') return c;
    const int p = QvlParseThreshold(&s);
    if (p < 0) return c;
    c.type = CmdAxisToPseudoButtons;
    c.axisToButtons.threshold = ThresholdByte(p);
    c.axisToButtons.negative = uint32_t(negative);
    c.axisToButtons.positive = uint32_t(positive);
    return c;
  }
  if (Take(s, "MULTI#")) {
    if (*s < '0' || *s > '9') return c;
    uint64_t v = 0;
    while (*s >= '0' && *s <= '9') {
      v = v * 10 + uint64_t(*s++ - '0');
      // Stops the digits before v can overflow and keeps the index within int32_t.
      if (v > 0x7FFFFFFF) return c;
    }
    // The name refers to an existing array and makes no new one, so the index must already be in
    // MultiList.
    if (*s || v >= MultiList.size()) return c;
    c.type = CmdMulti;
    c.multi = int32_t(v);
    return c;
  }
  const size_t len = strlen(name);
  if ((name[0] == '{' || (name[0] == '+' && name[1] == '{')) && len > 1 && name[len - 1] == '}')
    return ParseMulti(name);
  int lo = 0, hi = EmulatorCommandCount - 1;
  // Both bounds are inclusive; the search ends without a match when they cross, and the record is
  // still invalid.
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int cmp = strcmp(name, kEmulatorCommands[mid]);
    if (cmp == 0) {
      c.type = CmdEmulator;
      c.emulator.number = uint32_t(mid);
      return c;
    }
    if (cmp < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return c;
}

namespace {

// Appends words joined: the first after `first`, the rest after "+".
struct Joiner {
  // Words go straight into the caller's string, so the Joiner must not outlive it.
  std::string &out;
  const char *first;
  bool any = false;
  void Add(const char *word) {
    // With first set to " ", adding Fire and Pause yields " Fire+Pause".
    out += any ? "+" : first;
    out += word;
    any = true;
  }
};

void AppendThreshold(std::string &out, uint32_t t) {
  // Undoes ThresholdByte: 127 gives 128 * 1000 / 256 = 500, printed as "50%". The text can differ
  // from what was typed (0.1% comes back as 0.3%), but parsing it again yields the same byte.
  const int p = int(((t + 1) * 1000) >> 8);
  char buf[32];
  snprintf(buf, sizeof buf, " T=%g%%", p / 10.0);
  out += buf;
}

// Writes the text the parser would read. A record with no button, aim or direction set gives
// "None", and so does an emulator number or multi index out of range.
std::string FormatCommand(const CommandRecord &c) {
  std::string out;
  char buf[64];
  switch (c.type) {
    case CmdNone:
      return "None";
    case CmdJoypadButton: {
      const uint32_t b = c.joypad.buttons;
      // The low four bits have no name in kPadButtons, so a mask that uses them cannot be written
      // out.
      if (!b || (b & 0xF)) return "None";
      snprintf(buf, sizeof buf, "Joypad%u", c.joypad.pad + 1);
      out = buf;
      if (c.joypad.toggle || c.joypad.sticky || c.joypad.turbo) {
        out += " ";
        if (c.joypad.toggle) out += "Toggle";
        if (c.joypad.sticky) out += "Sticky";
        if (c.joypad.turbo) out += "Turbo";
      }
      Joiner j{out, " "};
      for (const auto &k : kPadButtons)
        if (b & k.bit) j.Add(k.name);
      return out;
    }
    case CmdMouseButton:
      if (!c.mouse.left && !c.mouse.right) return "None";
      snprintf(buf, sizeof buf, "Mouse%u %s%s", c.mouse.idx + 1, c.mouse.left ? "L" : "", c.mouse.right ? "R" : "");
      return buf;
    case CmdSuperScopeButton: {
      const auto &s = c.scope;
      if (!s.fire && !s.cursor && !s.turbo && !s.pause && !s.aimOffscreen) return "None";
      out = "Superscope";
      if (s.aimOffscreen) out += " AimOffscreen";
      Joiner j{out, " "};
      if (s.fire) j.Add("Fire");
      if (s.cursor) j.Add("Cursor");
      if (s.turbo) j.Add("ToggleTurbo");
      if (s.pause) j.Add("Pause");
      return out;
    }
    case CmdJustifierButton: {
      const auto &s = c.justifier;
      if (!s.trigger && !s.start && !s.aimOffscreen) return "None";
      snprintf(buf, sizeof buf, "Justifier%u", s.idx + 1);
      out = buf;
      if (s.aimOffscreen) out += " AimOffscreen";
      Joiner j{out, " "};
      if (s.trigger) j.Add("Trigger");
      if (s.start) j.Add("Start");
      return out;
    }
    case CmdEmulator:
      return c.emulator.number < EmulatorCommandCount ? kEmulatorCommands[c.emulator.number] : "None";
    case CmdMulti: {
      if (c.multi < 0 || size_t(c.multi) >= MultiList.size()) return "None";
      const CommandRecord *e = MultiList[size_t(c.multi)];
      out = e[0].stepAction != StepFollow && e[0].stepAction != StepEnd ? "+{" : "{";
      // Starts true so that no comma precedes the first command; a command after a delay needs
      // none either, as in "{Pause,Reset;Screenshot}".
      bool previousDelay = true;
      // Relies on the end marker that ParseMulti appends; without it the loop would run past the
      // array.
      for (; !(e->type == CmdNone && e->stepAction == StepEnd); e++) {
        if (e->type == CmdNone) {
          out += ";";
          previousDelay = true;
          continue;
        }
        if (!previousDelay) out += ",";
        if (e->stepAction == StepPress) out += "+";
        if (e->stepAction == StepRelease) out += "-";
        // The press or release sign is already written, so the copy drops the step action and the
        // stored element stays unchanged.
        CommandRecord inner = *e;
        inner.stepAction = 0;
        out += FormatCommand(inner);
        previousDelay = false;
      }
      return out + "}";
    }
    case CmdMacsRifleButton:
      return c.macs.trigger ? "MacsRifle Trigger" : "None";
    case CmdJoypadAxis:
      // kAxisPairs has five rows, so a larger axis number would read beyond it.
      if (c.axis.axis > 4) return "None";
      snprintf(buf, sizeof buf, "Joypad%u Axis %s", c.axis.pad + 1, kAxisPairs[c.axis.axis][c.axis.invert]);
      out = buf;
      AppendThreshold(out, c.axis.threshold);
      return out;
    case CmdPointer: {
      const uint32_t aims[6] = {c.pointer.mouse1, c.pointer.mouse2, c.pointer.superscope,
                                c.pointer.justifier1, c.pointer.justifier2, c.pointer.macsrifle};
      out = "Pointer";
      Joiner j{out, " "};
      for (int i = 0; i < 6; i++)
        if (aims[i]) j.Add(kPointerAims[i]);
      return j.any ? out : "None";
    }
    case CmdPortPointer:
    case CmdPortAxis:
    case CmdPortButton:
      return "BUG: Port should have handled this instead of calling QvlGetCommandName()";
    case CmdAxisToPseudoButtons:
      snprintf(buf, sizeof buf, "AxisToButtons %u/%u", c.axisToButtons.negative, c.axisToButtons.positive);
      out = buf;
      AppendThreshold(out, c.axisToButtons.threshold);
      return out;
    case CmdAxisToPseudoPointer:
      snprintf(buf, sizeof buf, "AxisToPointer %u%c %s%s", c.axisToPointer.idx + 1,
               c.axisToPointer.vertical ? 'v' : 'h', c.axisToPointer.invert ? "-" : "",
               kSpeeds[c.axisToPointer.speed]);
      return buf;
    case CmdButtonToPseudoPointer: {
      const int y = c.buttonToPointer.y, x = c.buttonToPointer.x;
      // The parser stores only -1, 0 or 1; -2 is no direction and gives "None".
      if ((!x && !y) || x == -2 || y == -2) return "None";
      snprintf(buf, sizeof buf, "ButtonToPointer %u%s%s %s", c.buttonToPointer.idx + 1,
               y < 0 ? "u" : y > 0 ? "d" : "", x < 0 ? "l" : x > 0 ? "r" : "", kSpeeds[c.buttonToPointer.speed]);
      return buf;
    }
    default:
      return "BUG: Unknown command type";
  }
}

}  // namespace

// Returns a new array that the caller must release with delete[].
char *QvlGetCommandName(CommandRecord command) {
  const std::string name = FormatCommand(command);
  char *text = new char[name.size() + 1];
  memcpy(text, name.c_str(), name.size() + 1);
  return text;
}

// Indices held by CmdMulti records do not survive this: the next multi parsed gets index 0 again,
// so drop such records first.
void QvlFreeMultis() {
  for (CommandRecord *m : MultiList) delete[] m;
  MultiList.clear();
}
