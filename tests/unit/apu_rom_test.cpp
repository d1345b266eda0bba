// A 65816 test ROM that uploads a sound program through the boot program's
// port protocol and reads its results back: main CPU, bus and sound unit
// together.
#include <gtest/gtest.h>
#include "apu/apu.h"
#include "apu/smp.h"
#include "rom_harness.h"

TEST(ApuRom, UploadThroughTheBootProgramAndReadResults) {
  RomRun run = RunRom(RomPath("apu_upload"), 40);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[0x0000], 42);
  EXPECT_EQ(run.wram[0x0001], 0xC3);
  EXPECT_EQ(SoundCpu.Ram[0x0300], 0x8F);  // the program's first byte where it was sent
  EXPECT_EQ(SoundCpu.BootRomEnabled, 0);  // the program unmapped the boot program
}

// SLEEP halts the sound CPU for good, PC past the opcode.
TEST(ApuRom, SleepHaltsWithPcPastTheOpcode) {
  RomRun run = RunRom(RomPath("apu_sleep"), 40);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_TRUE(SoundCpu.Halted());
  EXPECT_EQ(SoundCpu.PC, 0x0304);
}

// The test register: the measuring loop's counts under twelve wait-state
// settings, dropped RAM writes, the P-flag rule, the timer gate; bit 2
// taking RAM off the bus while code runs from the ports and the boot
// program; the freeze of speed setting 2.
TEST(ApuRom, TestRegisterSpeedsTimerGateRamWritesBit2AndFreeze) {
  RomRun run = RunRom(RomPath("apu_test_register"), 120);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[0x40], 0x30);  // the bus's operand byte, not RAM's $77
  EXPECT_EQ(SoundCpu.TestRegister, 0x8A);
  EXPECT_EQ(SoundCpu.ReadPort(0), 0x5A);  // frozen before it could send $EE
}

// Timer 1 stopped and restarted through $F1 and gated through $F0, timed
// against itself.
TEST(ApuRom, TimerStopRestartAndGate) {
  RomRun run = RunRom(RomPath("apu_timer_restart"), 60);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[2 * 6], 0);  // nothing counted behind the closed gate
  EXPECT_EQ(run.wram[2 * 9], 1);  // closing it in the stage's high half counted
}

// The echo delay changed while echo runs (to 0 and back, between lengths)
// and the echo page's latch, seen in the echo bytes written to sound RAM.
TEST(ApuRom, EchoDelayAndPageChangesWhileEchoRuns) {
  RomRun run = RunRom(RomPath("apu_echo_length"), 90);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
}

// The main CPU's waits on the sound ports in several loop shapes end once the
// answer is there; the counted wait ran out once. (Whether the polling
// shortcut ends each on the right turn is the with-and-without comparison's.)
TEST(ApuRom, PortWaitsInSeveralLoopShapes) {
  RomRun run = RunRom(RomPath("apu_port_wait"), 60);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_NE(run.wram[0x80], 0) << "the short answer came before the count ran out";
  EXPECT_EQ(run.wram[0x81], 0) << "the long one did not";
  EXPECT_EQ(SoundCpu.ReadPort(0), 0x44);
}

// A voice through play, end without loop, silent looping, a stop at pitch 0
// (the whole DSP silent and still) and a second key-on: ENVX, OUTX and ENDX
// as the sound CPU reads them at each stage.
TEST(ApuRom, VoiceEndsRunsOnSilentStopsAndPlaysAgain) {
  RomRun run = RunRom(RomPath("apu_voice_quiet"), 90);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[2 * 1], 0x37);   // OUTX while it plays
  EXPECT_EQ(run.wram[2 * 12], 0x37);  // and again after the second key-on
}
