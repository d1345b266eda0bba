// The controller ports as the console's program sees them: our test ROM
// (tests/roms/input_ports.s) reads the automatic-read registers and 32 serial
// bits of each port every frame; a table of devices, held inputs and frames
// checks the exact bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "input/controls.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The record of the frame just run: 26 bytes, as the ROM documents them.
Bytes LatestRecord() {
  const uint16_t count = uint16_t(Memory.WorkRAM[0x10] | (Memory.WorkRAM[0x11] << 8));
  if (count == 0) return {};
  const uint8_t *r = Memory.WorkRAM + 0x100 + 32 * ((count - 1) & 63);
  return Bytes(r, r + 26);
}

std::string Hex(const Bytes &b) {
  std::string s;
  char t[4];
  for (uint8_t v : b) snprintf(t, sizeof t, "%02X ", v), s += t;
  return s;
}

// Runs the ROM: before[i] sets the input for frame i + 1, records[i] is what
// the ROM saw in that frame.
std::vector<Bytes> RunFrames(const std::vector<std::function<void()>> &before) {
  std::vector<Bytes> records;
  if (!before.empty()) before[0]();
  RomRun run = RunRom(RomPath("input_ports"), int(before.size()), [&](int frame) {
    records.push_back(LatestRecord());
    if (size_t(frame) < before.size()) before[size_t(frame)]();
  });
  EXPECT_TRUE(run.loaded);
  return records;
}

// One frame of a case: the input set before it and the record expected.
struct Step {
  std::function<void()> input;
  Bytes record;
};

struct Case {
  const char *name;
  std::function<void()> plug;  // ports and peripherals, before the first frame
  std::vector<Step> steps;
};

CommandRecord Command(const char *name) {
  CommandRecord c = QvlParseCommandName(name);
  EXPECT_NE(c.type, CmdInvalid) << name;
  return c;
}
void Press(const char *name, bool pressed = true) { QvlApplyCommand(Command(name), pressed ? 1 : 0, 0); }
void Aim(const char *name, int x, int y) { QvlApplyCommand(Command(name), x, y); }
void Ports(int kind1, std::vector<int8_t> ids1, int kind2, std::vector<int8_t> ids2) {
  ids1.resize(4, -1);
  ids2.resize(4, -1);
  QvlSetController(0, kind1, ids1[0], ids1[1], ids1[2], ids1[3]);
  QvlSetController(1, kind2, ids2[0], ids2[1], ids2[2], ids2[3]);
}

// Bytes 0-7 automatic read, 8-9 latched reads, then the four serial streams.
Bytes Rec(Bytes automatic, uint8_t latched1, uint8_t latched2, Bytes p1b0, Bytes p1b1, Bytes p2b0, Bytes p2b1) {
  Bytes r = automatic;
  r.push_back(latched1);
  r.push_back(latched2);
  for (const Bytes *b : {&p1b0, &p1b1, &p2b0, &p2b1}) r.insert(r.end(), b->begin(), b->end());
  return r;
}

// Serial bytes: reads with the latch held return the bus's last byte ($40,
// the high byte of $4016/$4017) in bits 7-2, with bits 4-2 set on port 2.
const uint8_t kBus1 = 0x40, kBus2 = 0x5C;
const Bytes kZero4 = {0, 0, 0, 0}, kNoPad = {0, 0, 0, 0};

class InputPortsRom : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    SEmulatorSettings &e = EmulatorSettings;
    e.MouseMaster = e.SuperScopeMaster = e.JustifierMaster = e.MultiPlayer5Master = e.MacsRifleMaster = true;
    QvlUnmapAllControls();
  }
  void TearDown() override {
    QvlUnmapAllControls();
    Ports(1, {0}, 0, {});
    QvlApplyConfiguredPorts();
  }
};

TEST_P(InputPortsRom, RecordsMatchEveryFrame) {
  const Case &c = GetParam();
  std::vector<std::function<void()>> before = {c.plug};  // frame 1 records nothing yet
  for (const Step &s : c.steps) before.push_back(s.input);
  const std::vector<Bytes> got = RunFrames(before);
  ASSERT_EQ(got.size(), c.steps.size() + 1);
  for (size_t i = 0; i < c.steps.size(); i++)
    EXPECT_EQ(Hex(got[i + 1]), Hex(c.steps[i].record)) << c.name << ", frame " << i + 2;
}

const auto kNothing = [] {};

INSTANTIATE_TEST_SUITE_P(
    Devices, InputPortsRom,
    ::testing::Values(
        Case{"joypad",
             [] { Ports(1, {0}, 0, {}); },
             {{[] { QvlSetJoypadButtons(0, PadB | PadRight); },
               Rec({0x00, 0x81, 0, 0, 0, 0, 0, 0}, kBus1 | 1, kBus2, {0x81, 0x00, 0xFF, 0xFF}, kZero4, kZero4,
                   kZero4)},
              {[] { QvlSetJoypadButtons(0, PadA | PadX | PadL | PadR); },
               Rec({0xF0, 0x00, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0xF0, 0xFF, 0xFF}, kZero4, kZero4, kZero4)},
              {[] { QvlSetJoypadButtons(0, 0); },
               Rec({0, 0, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4, kZero4, kZero4)}}},
        Case{"two joypads, the second one in port 2",
             [] { Ports(1, {2}, 1, {5}); },
             {{[] {
                 QvlSetJoypadButtons(2, PadStart | PadSelect);
                 QvlSetJoypadButtons(5, PadUp | PadY);
               },
               Rec({0x00, 0x30, 0x00, 0x48, 0, 0, 0, 0}, kBus1, kBus2, {0x30, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x48, 0x00, 0xFF, 0xFF}, kZero4)}}},
        Case{"multi-player-5 in port 2: pads 1-2 with the I/O line high, 3-4 with it low",
             [] { Ports(1, {0}, 5, {1, 2, 3, 4}); },
             {{[] {
                 QvlSetJoypadButtons(1, PadB);
                 QvlSetJoypadButtons(2, PadY);
                 QvlSetJoypadButtons(3, PadStart);
                 QvlSetJoypadButtons(4, PadA);
               },
               Rec({0, 0, 0x00, 0x80, 0, 0, 0x00, 0x40}, kBus1, kBus2 | 2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x80, 0x00, 0x10, 0x00}, {0x40, 0x00, 0x00, 0x80})},
              // An empty socket reads 0 in both halves.
              {[] { Ports(1, {0}, 5, {1, -1, 3, -1}); },
               Rec({0, 0, 0x00, 0x80, 0, 0, 0x00, 0x00}, kBus1, kBus2 | 2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x80, 0x00, 0x10, 0x00}, kZero4)}}},
        // The mouse is polled at the automatic read and again at the
        // program's latch: the serial bytes show the second step. Its speed
        // advances with every read while the latch is held.
        Case{"mouse",
             [] { Ports(2, {0}, 0, {}); },
             {{[] {
                 Mice[0].X = 300;
                 Mice[0].Y = -5;
                 Press("Mouse1 L");
               },
               Rec({0x41, 0, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x51, 0x00, 0x7F}, kZero4, kZero4, kZero4)},
              {kNothing,
               Rec({0x51, 0, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x61, 0x00, 0x00}, kZero4, kZero4, kZero4)},
              {[] {
                 // 200 to the left: 127 at the first poll, 73 at the second,
                 // which the fast speed (2, until the held read) reports as 21.
                 Mice[0].X = 100;
                 Mice[0].Y = 40;
                 Press("Mouse1 L", false);
                 Press("Mouse1 R");
               },
               Rec({0xA1, 0, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x81, 0x00, 0x80 | 21}, kZero4, kZero4, kZero4)},
              {[] { Mice[0].Y = 400; },
               Rec({0x81, 0, 0, 0, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x91, 0x7F, 0x00}, kZero4, kZero4, kZero4)}}},
        // The scope's report moves on at each latch: the automatic read sees
        // the fire, the program's own latch one frame later sees nothing
        // until turbo keeps it firing.
        Case{"Super Scope",
             [] {
               Ports(1, {0}, 3, {});
               Aim("Pointer Superscope", 100, 50);
             },
             {{[] { Press("Superscope Fire"); },
               Rec({0, 0, 0xFF, 0x80, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x00, 0xFF, 0xFF, 0xFF}, kZero4)},
              {[] { Press("Superscope ToggleTurbo"); },
               Rec({0, 0, 0xFF, 0xA0, 0, 0, 0, 0}, kBus1, kBus2 | 1, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0xA0, 0xFF, 0xFF, 0xFF}, kZero4)},
              {[] {
                 Press("Superscope Fire", false);
                 Press("Superscope ToggleTurbo", false);  // turbo stays on until pressed again
               },
               Rec({0, 0, 0xFF, 0x20, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x20, 0xFF, 0xFF, 0xFF}, kZero4)}}},
        // Identification 0x0E, 0x55, then the status: the select bit flips
        // at every latch, twice a frame here.
        Case{"one Justifier",
             [] { Ports(1, {0}, 4, {0}); },
             {{[] { Press("Justifier1 Trigger"); },
               Rec({0, 0, 0x0E, 0x00, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x00, 0x0E, 0x55, 0x80}, kZero4)},
              {[] {
                 Press("Justifier1 Trigger", false);
                 Press("Justifier1 Start");
               },
               Rec({0, 0, 0x0E, 0x00, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x00, 0x0E, 0x55, 0x20}, kZero4)}}},
        Case{"two Justifiers show the whole status",
             [] { Ports(1, {0}, 4, {1}); },
             {{[] {
                 Press("Justifier2 Trigger+Start");
               },
               Rec({0, 0, 0x0E, 0x00, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0x00, 0x0E, 0x55, 0x50}, kZero4)}}},
        Case{"M.A.C.S. Rifle",
             [] { Ports(1, {0}, 6, {}); },
             {{[] { Press("MacsRifle Trigger"); },
               Rec({0, 0, 0xFF, 0x01, 0, 0, 0, 0}, kBus1, kBus2 | 1, {0x00, 0x00, 0xFF, 0xFF}, kZero4,
                   {0xFF, 0xFF, 0xFF, 0xFF}, kZero4)},
              {[] { Press("MacsRifle Trigger", false); },
               Rec({0, 0, 0xFF, 0x00, 0, 0, 0, 0}, kBus1, kBus2, {0x00, 0x00, 0xFF, 0xFF}, kZero4, kZero4,
                   kZero4)}}},
        // A change of port reaches the console at the next latch.
        Case{"port change",
             [] { Ports(1, {0}, 0, {}); },
             {{[] {
                 QvlSetJoypadButtons(0, PadB);
                 QvlSetJoypadButtons(1, PadA);
                 Ports(1, {1}, 1, {0});
               },
               Rec({0x80, 0x00, 0x00, 0x80, 0, 0, 0, 0}, kBus1, kBus2 | 1, {0x00, 0x80, 0xFF, 0xFF}, kZero4,
                   {0x80, 0x00, 0xFF, 0xFF}, kZero4)}}}),
    [](const ::testing::TestParamInfo<Case> &info) { return "case" + std::to_string(info.index); });

}  // namespace
