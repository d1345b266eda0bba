// Command names: the parser and the formatter against each other over the
// whole grammar, and the names each refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controls.h"

namespace {

// The formatter returns a buffer from new[] that the caller owns, so the text is copied before it
// is freed. This holds for the fixed "None" and "BUG:" replies too, which therefore can't be
// string literals.
std::string Name(const CommandRecord &c) {
  char *text = QvlGetCommandName(c);
  std::string s = text;
  delete[] text;
  return s;
}

// Compares raw instead of the fields of one type, so a stray payload bit fails the comparison too.
// Multis are not compared this way, because parsing one again gives it another index.
bool Same(const CommandRecord &a, const CommandRecord &b) {
  return a.type == b.type && a.stepAction == b.stepAction && a.raw == b.raw;
}

// MultiList is global and multi indexes count up in it. The tests below expect it to start empty,
// with 0 as the first index, so each one begins and ends with everything unmapped.
class CommandNames : public ::testing::Test {
 protected:
  void SetUp() override { QvlUnmapAllControls(); }
  void TearDown() override { QvlUnmapAllControls(); }
};

TEST_F(CommandNames, AcceptedNamesParseAndFormatBackToThemselves) {
  // Each entry is spelled exactly as the formatter writes it. An accepted variant such as "Joypad1
  // AB" can't be listed, since it comes back as "Joypad1 A+B". Thresholds have to be values the
  // formatter can produce: 25.7% becomes byte 65, and (66 x 1000) >> 8 is 257 tenths again.
  const char *const names[] = {
      "None", "Joypad1 Up+Left+A", "Joypad1 A+B", "Joypad8 Up+Down+Left+Right+A+B+X+Y+L+R+Start+Select",
      "Joypad2 ToggleTurbo A",
      "Joypad2 ToggleSticky B", "Joypad2 ToggleStickyTurbo X", "Joypad3 Sticky L", "Joypad3 StickyTurbo R",
      "Joypad3 Turbo Start+Select", "Joypad1 Axis Right/Left T=50%", "Joypad4 Axis Up/Down T=100%",
      "Joypad5 Axis B/X T=25.7%", "Joypad6 Axis R/L T=0.3%", "Mouse1 L", "Mouse2 R", "Mouse1 LR",
      "Superscope Fire", "Superscope AimOffscreen", "Superscope AimOffscreen Fire+Cursor+ToggleTurbo+Pause",
      "Superscope Pause", "Justifier1 Trigger", "Justifier2 AimOffscreen Trigger+Start", "Justifier1 AimOffscreen",
      "MacsRifle Trigger", "Pointer Mouse1+Superscope+Justifier1+MacsRifle", "Pointer Mouse2+Justifier2",
      "ButtonToPointer 1r Var", "ButtonToPointer 8ul Fast", "ButtonToPointer 3d Med", "AxisToPointer 2h Slow",
      "AxisToPointer 7v -Fast", "AxisToButtons 0/255 T=50%", "AxisToButtons 12/7 T=99.6%", "Pause", "ExitEmu",
      "QuickSave010", "ToggleTransparency", "BeginRecordingMovie", "{Joypad1 A,Joypad1 B;Joypad1 X}",
      "+{+Joypad1 A;-Joypad1 A}", "{ExitEmu}", "{Joypad1 A;;Mouse1 L,Pause}"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const CommandRecord c = QvlParseCommandName(name);
    // A fatal check: formatting an invalid record and parsing it again would only add misleading
    // failures.
    ASSERT_NE(c.type, CmdInvalid);
    const std::string formatted = Name(c);
    const CommandRecord again = QvlParseCommandName(formatted.c_str());
    EXPECT_EQ(formatted, name);
    // A multi parsed again is a new multi with the next index.
    if (c.type == CmdMulti) {
      EXPECT_EQ(again.multi, c.multi + 1);
      EXPECT_EQ(Name(again), formatted);
    } else {
      EXPECT_TRUE(Same(c, again)) << formatted;
    }
  }
}

TEST_F(CommandNames, FieldsOfParsedNames) {
  CommandRecord c = QvlParseCommandName("Joypad1 Up+Left+A");
  EXPECT_EQ(c.type, CmdJoypadButton);
  // Pads are numbered from 1 in the text and from 0 in the record.
  EXPECT_EQ(c.joypad.pad, 0u);
  // Up 0x0800 + Left 0x0200 + A 0x0080, in the bit order of the console's joypad registers.
  EXPECT_EQ(c.joypad.buttons, 0x0A80u);
  c = QvlParseCommandName("Joypad1 AB");  // "+" between buttons is optional
  EXPECT_EQ(c.joypad.buttons, uint32_t(PadA | PadB));
  c = QvlParseCommandName("Joypad2 ToggleTurbo A");
  EXPECT_TRUE(c.joypad.toggle && c.joypad.turbo && !c.joypad.sticky);
  c = QvlParseCommandName("Joypad1 Axis Right/Left T=50%");
  EXPECT_EQ(c.type, CmdJoypadAxis);
  EXPECT_EQ(c.axis.axis, 0u);
  // The pair is written Right/Left, and the order of the two directions is kept as the invert bit
  // on the same axis.
  EXPECT_EQ(c.axis.invert, 1u);
  EXPECT_EQ(c.axis.threshold, 127u);
  c = QvlParseCommandName("AxisToButtons 0/255 T=50%");
  EXPECT_EQ(c.axisToButtons.negative, 0u);
  EXPECT_EQ(c.axisToButtons.positive, 255u);
  c = QvlParseCommandName("Pause");
  EXPECT_EQ(c.type, CmdEmulator);
  // The number is the command's index in the sorted name table, so a new name that sorts before
  // "Pause" shifts it.
  EXPECT_EQ(c.emulator.number, 17u);
  c = QvlParseCommandName("ButtonToPointer 8ul Fast");
  EXPECT_EQ(c.buttonToPointer.idx, 7u);
  // "u" and "l" each set one signed component: up is y = -1, left is x = -1.
  EXPECT_EQ(c.buttonToPointer.y, -1);
  EXPECT_EQ(c.buttonToPointer.x, -1);
  EXPECT_EQ(c.buttonToPointer.speed, 3u);
}

// Thresholds: t = (p - 1) x 256 / 1000 from tenths of a percent, truncated
// towards zero; back to text ((t + 1) x 1000) >> 8. The formula is taken as
// it stands, so 0.5% gives 1 (0.0% gives 0), and every formatted value
// parses back to its own byte.
TEST_F(CommandNames, ThresholdsFollowTheFormula) {
  // The byte is coarser than the text, so several texts share one: 99.9% gives 998 x 256 / 1000 =
  // 255, as does 100%, and 255 is written back as 100%. Likewise 0.1% and 0.0% both give 0, which
  // is written as 0.3%.
  const struct {
    const char *text;
    int tenths;
    int byte;
  } kCases[] = {{"T=50%", 500, 127}, {"T=100%", 1000, 255}, {"T=0.5%", 5, 1}, {"T=0.0%", 0, 0},
                {"T=0.1%", 1, 0},   {"T=1%", 10, 2},       {"T=25.5%", 255, 65}, {"T=99.9%", 999, 255}};
  for (const auto &k : kCases) {
    SCOPED_TRACE(k.text);
    const char *cursor = k.text;
    // The threshold parser returns tenths of a percent, not the byte; the conversion shows only in
    // the parsed record.
    EXPECT_EQ(QvlParseThreshold(&cursor), k.tenths);
    const std::string name = std::string("Joypad1 Axis L/R ") + k.text;
    EXPECT_EQ(int(QvlParseCommandName(name.c_str()).axis.threshold), k.byte);
  }
  // Refusal is -1, because 0 is the valid result of "T=0.0%". A bare "T=0%" is refused, as are
  // leading zeros, more than one decimal and values above 100%.
  for (const char *bad : {"T=0%", "T=05%", "T=100.1%", "T=1000%", "T=50", "T=.5%", "T=5.%", "50%", "T=0.55%"}) {
    const char *cursor = bad;
    EXPECT_EQ(QvlParseThreshold(&cursor), -1) << bad;
  }
  for (int t = 0; t < 256; t++) {
    CommandRecord c = QvlMakeCommand(CmdJoypadAxis);
    c.axis.threshold = uint32_t(t);
    EXPECT_EQ(int(QvlParseCommandName(Name(c).c_str()).axis.threshold), t) << Name(c);
  }
}

TEST_F(CommandNames, RefusedNames) {
  // Case, spacing and the order of buttons and modifiers are fixed. Inside braces, an empty
  // element beside a comma is refused, while an empty step between semicolons is accepted.
  // "MULTI#0" fails here only because no multi has been defined.
  for (const char *bad :
       {"", "none", "pause", "Joypad2 Toggle A", "Joypad2 Toggle Turbo", "Joypad2 TurboA", "Joypad1 BA", "Joypad1 A+", "Joypad1 ",
        "Joypad9 A", "Joypad0 A", "Joypad1 TurboSticky A", "Joypad1 Axis Left/Right", "Joypad1 Axis Left T=50%",
        "Mouse3 L", "Mouse1 RL", "Mouse1 ", "Mouse1 LRx", "Superscope ", "Superscope Fire+",
        "Superscope Cursor+Fire", "Superscope AimOffscreenFire", "Justifier3 Trigger", "Justifier1 Start+Trigger",
        "MacsRifle Trigger+", "MacsRifle", "Pointer ", "Pointer Mouse2+Mouse1", "Pointer Mouse1+",
        "ButtonToPointer 1 Var", "ButtonToPointer 9r Var", "ButtonToPointer 1r Quick", "ButtonToPointer 1rl Var",
        "AxisToPointer 1x Var", "AxisToPointer 1h  Var", "AxisToButtons 256/1 T=50%", "AxisToButtons 01/2 T=50%",
        "AxisToButtons 1/2 T=0%", "MULTI#0", "MULTI#", "MULTI#-1", "{}", "{Joypad1 A,,Joypad1 B}",
        "{Joypad1 A,}", "{,Joypad1 A}", "{Joypad1 Axis L/R T=50%}", "{Pointer Mouse1}", "{Joypad1 A{Joypad1 B}}",
        "+{Joypad1 A}", "{Joypad1 A}x", "{Joypad1 A}}", "{Joypad1 A}{Joypad1 B}", "QuickSave011"}) {
    EXPECT_EQ(QvlParseCommandName(bad).type, CmdInvalid) << "'" << bad << "'";
  }
  EXPECT_TRUE(MultiList.empty());  // refused multis leave the list as it was
}

TEST_F(CommandNames, MultisAreNumberedAndHoldTheirElements) {
  const CommandRecord m = QvlParseCommandName("{Joypad1 A,Joypad1 B;Joypad1 X}");
  ASSERT_EQ(m.type, CmdMulti);
  EXPECT_EQ(m.multi, 0);
  // The elements lie in one flat array with no count. A comma adds nothing; a semicolon becomes a
  // CmdNone record marked StepFollow, and a CmdNone marked StepEnd closes the list.
  const CommandRecord *e = MultiList[0];
  const uint8_t types[] = {CmdJoypadButton, CmdJoypadButton, CmdNone, CmdJoypadButton, CmdNone};
  for (int i = 0; i < 5; i++) EXPECT_EQ(e[i].type, types[i]) << i;
  EXPECT_EQ(e[2].stepAction, StepFollow);
  EXPECT_EQ(e[4].stepAction, StepEnd);
  // A reference yields the existing index and adds no entry, so MULTI#1 is still unknown below and
  // the next braces get index 1.
  const CommandRecord ref = QvlParseCommandName("MULTI#0");
  EXPECT_EQ(ref.type, CmdMulti);
  EXPECT_EQ(ref.multi, 0);
  EXPECT_EQ(QvlParseCommandName("MULTI#1").type, CmdInvalid);
  // A multi may name an earlier one.
  EXPECT_EQ(QvlParseCommandName("{MULTI#0;Pause}").multi, 1);
}

TEST_F(CommandNames, EveryEmulatorCommandAndGeneratedRecordsRoundTrip) {
  const char *const *table = QvlGetCommandNameTable();
  for (int i = 0; i < EmulatorCommandCount; i++) {
    if (i > 0) {
      EXPECT_LT(std::string(table[i - 1]), std::string(table[i]));  // the search needs the order
    }
    const CommandRecord c = QvlParseCommandName(table[i]);
    EXPECT_EQ(c.type, CmdEmulator);
    EXPECT_EQ(int(c.emulator.number), i);
    EXPECT_EQ(Name(c), table[i]);
  }
  // Every joypad mask and modifier set that names something.
  for (uint32_t pad = 0; pad < 8; pad += 7)
    for (uint32_t mods = 0; mods < 8; mods++)
      for (uint32_t mask = 0x10; mask <= 0xFFF0; mask += 0x10 * 37) {
        // The mask starts at 0x10 and grows by 0x250, so the low four bits stay clear and at least
        // one button is set. Without either, the formatter would answer "None".
        CommandRecord c = QvlMakeCommand(CmdJoypadButton);
        c.joypad.pad = pad;
        c.joypad.toggle = mods & 1;
        c.joypad.sticky = (mods >> 1) & 1;
        c.joypad.turbo = (mods >> 2) & 1;
        c.joypad.buttons = mask;
        const std::string name = Name(c);
        // The formatter still writes text for this set, but the parser wants Sticky or Turbo after
        // Toggle.
        if (mods == 1) {  // Toggle alone is not a name
          EXPECT_EQ(QvlParseCommandName(name.c_str()).type, CmdInvalid) << name;
          continue;
        }
        EXPECT_TRUE(Same(QvlParseCommandName(name.c_str()), c)) << name;
      }
  // Every aim set of the pointer, every scope and Justifier button set.
  // (Bit-field order differs between hosts, so the fields are set one by one.)
  for (uint32_t bits = 1; bits < 64; bits++) {
    // Counting starts at 1 because a pointer that aims nothing has no valid name: "Pointer " is
    // refused.
    CommandRecord c = QvlMakeCommand(CmdPointer);
    c.pointer.mouse1 = bits & 1;
    c.pointer.mouse2 = (bits >> 1) & 1;
    c.pointer.superscope = (bits >> 2) & 1;
    c.pointer.justifier1 = (bits >> 3) & 1;
    c.pointer.justifier2 = (bits >> 4) & 1;
    c.pointer.macsrifle = (bits >> 5) & 1;
    EXPECT_TRUE(Same(QvlParseCommandName(Name(c).c_str()), c)) << Name(c);
  }
  for (uint32_t bits = 1; bits < 32; bits++) {
    CommandRecord c = QvlMakeCommand(CmdSuperScopeButton);
    c.scope.fire = bits & 1;
    c.scope.cursor = (bits >> 1) & 1;
    c.scope.turbo = (bits >> 2) & 1;
    c.scope.pause = (bits >> 3) & 1;
    c.scope.aimOffscreen = (bits >> 4) & 1;
    EXPECT_TRUE(Same(QvlParseCommandName(Name(c).c_str()), c)) << Name(c);
  }
  // Bit 0 only picks the Justifier, so 0 and 1 would hold no button or aim flag; 2 is the first
  // set with a name.
  for (uint32_t bits = 2; bits < 16; bits++) {
    CommandRecord c = QvlMakeCommand(CmdJustifierButton);
    c.justifier.idx = bits & 1;
    c.justifier.trigger = (bits >> 1) & 1;
    c.justifier.start = (bits >> 2) & 1;
    c.justifier.aimOffscreen = (bits >> 3) & 1;
    if (!(bits & 0xE)) continue;
    EXPECT_TRUE(Same(QvlParseCommandName(Name(c).c_str()), c)) << Name(c);
  }
}

TEST_F(CommandNames, RecordsThatNameNothing) {
  CommandRecord c = QvlMakeCommand(CmdJoypadButton);
  EXPECT_EQ(Name(c), "None");
  // The A bit (0x0080) is valid, but one bit outside the buttons makes the whole record nameless.
  c.joypad.buttons = 0x0081;  // a low bit set
  EXPECT_EQ(Name(c), "None");
  c = QvlMakeCommand(CmdEmulator);
  c.emulator.number = 64;
  EXPECT_EQ(Name(c), "None");
  c = QvlMakeCommand(CmdMulti);
  // No multi exists in this test, so the index points past the end of the list.
  c.multi = 3;
  EXPECT_EQ(Name(c), "None");
  c = QvlMakeCommand(CmdButtonToPseudoPointer);
  // Direction components run from -1 to 1; the valid y does not rescue the record.
  c.buttonToPointer.x = -2;
  c.buttonToPointer.y = 1;
  EXPECT_EQ(Name(c), "None");
  EXPECT_EQ(Name(QvlMakeCommand(CmdPortButton)),
            "BUG: Port should have handled this instead of calling QvlGetCommandName()");
  EXPECT_EQ(Name(QvlMakeCommand(0x42)), "BUG: Unknown command type");
}

}  // namespace
