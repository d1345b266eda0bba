// The frame pacer on an injected clock: rates held, skip decisions, turbo.
#include "fe_fixture.h"
#include "ppu/ppu.h"

namespace {
uint64_t FakeNow;
uint64_t Slept;
uint64_t Now() { return FakeNow; }
void Sleep(uint64_t ns) {
  FakeNow += ns;
  Slept += ns;
}
}  // namespace

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrontEnd();
    saved = PaceClock;
    PaceClock = {Now, Sleep};
    FakeNow = 1000000000ull;
    Slept = 0;
    PpuInternalState.SkippedFrames = PpuInternalState.TurboSkipCount = 0;
  }
  void TearDown() override { PaceClock = saved; }
  // Runs n frames each costing cost ns of emulation; returns frames drawn.
  int Run(int n, uint64_t cost) {
    int drawn = 0;
    for (int i = 0; i < n; i++) {
      FakeNow += cost;
      QvlPaceFrame();
      drawn += PpuInternalState.RenderThisFrame;
    }
    return drawn;
  }
  SPaceClock saved;
};

TEST_F(Pacing, HoldsTheConsoleRates) {
  struct Case {
    bool pal;
    int32_t frameTime;
    double fps;
  };
  for (const Case &c : {Case{false, 0, 60.0988}, Case{true, 0, 50.007}, Case{false, -5, 60.0988},
                        Case{false, 16667, 59.9988}, Case{true, 20000, 50.0}}) {
    SetUp();
    EmulatorSettings.IsPAL = c.pal;
    EmulatorSettings.FrameTime = c.frameTime;
    Run(1, 0);
    uint64_t start = FakeNow;
    Run(6000, 2000000);
    double fps = 6000.0 / (double(FakeNow - start) / 1e9);
    EXPECT_NEAR(fps, c.fps, 0.002) << c.frameTime;
  }
}

TEST_F(Pacing, FrameSkipDecisions) {
  EmulatorSettings.FrameTime = 16667;
  EmulatorSettings.FrameSkip = 1;
  EXPECT_EQ(Run(40, 1000000), 40);
  EmulatorSettings.FrameSkip = 4;
  EXPECT_EQ(Run(40, 1000000), 10);
  // Automatic: every frame while deadlines hold, one in ten when behind.
  EmulatorSettings.FrameSkip = 200;
  EXPECT_EQ(Run(40, 1000000), 40);
  EXPECT_EQ(Run(100, 30000000), 10);
}

TEST_F(Pacing, LongStallDoesNotRace) {
  EmulatorSettings.FrameTime = 16667;
  EmulatorSettings.FrameSkip = 200;
  Run(10, 1000000);
  FakeNow += 1000000000ull;  // a one-second stall
  Run(1, 0);
  // The deadline moved to the present: the next frames wait again.
  Slept = 0;
  Run(20, 1000000);
  EXPECT_GT(Slept, 0u);
}

TEST_F(Pacing, TurboSoundSyncAndDumping) {
  EmulatorSettings.FrameTime = 16667;
  EmulatorSettings.TurboMode = 1;
  EmulatorSettings.TurboFrameSkip = 15;
  EXPECT_EQ(Run(150, 1000), 10);
  EXPECT_EQ(Slept, 0u);
  EmulatorSettings.FramesToSeek = 30;
  EXPECT_EQ(Run(29, 1000), 0);  // seeking draws nothing
  EmulatorSettings.TurboMode = 0;
  // Sound sync with the sound on still holds the frame rate, and draws all.
  EmulatorSettings.FramesToSeek = 0;
  EmulatorSettings.SoundSync = 1;
  EmulatorSettings.SoundMute = 0;
  EmulatorSettings.FrameSkip = 4;
  Slept = 0;
  EXPECT_EQ(Run(20, 1000000), 20);
  EXPECT_GT(Slept, 0u);
  EmulatorSettings.DumpStreams = true;
  Slept = 0;
  Run(20, 1000);
  EXPECT_EQ(Slept, 0u);
}
