// The frame refresh driver: bands, mid-frame widening, forced blanking, frame
// counters, the message slot, battery auto-save and screenshots, and a frame
// without its buffers.
#include "ppu_fixture.h"
#include "core/frontend.h"
#include "core/headless/stub_log.h"
#include <unistd.h>
#include <cstdio>
#include <string>
#include "core/mem/memmap.h"

// Runs the frame refresh driver by hand, one line at a time, and checks what it draws, counts and
// hands to the frontend. Frame() begins a refresh, starts each line and ends the refresh, in that
// order; a callback can write registers between lines, and so can force the lines recorded so far
// to be drawn as a band. RenderFromLine shows how far drawing has got, Px() reads the finished
// pixels, and StubLog counts what reached the frontend. This state is global and outlives a test,
// so SetUp puts back the settings and counters the tests rely on.
class Refresh : public PpuBusTest {
 protected:
  void SetUp() override {
    PpuBusTest::SetUp();
    ASSERT_TRUE(QvlSetupGraphics());
    StubLog = SStubLog{};
    Memory.FramesPerSecond = 60;
    EmulatorSettings.MessageDisplayTime = 120;
    EmulatorSettings.MessagesInImage = false;
    EmulatorSettings.TakeScreenshot = false;
    EmulatorSettings.Paused = false;
    EmulatorSettings.AutoSaveDelay = 0;
    EmulatorSettings.Transparency = true;
    EmulatorSettings.MaxSpriteTilesPerLine = 34;
    CpuState.SramWritten = 0;
    CpuState.SramSaveCountdown = 0;
    GraphicsState.InfoMessage = nullptr;
    GraphicsState.InfoMessageFrames = 0;
  }
  // With a display time of 0, QvlSetInfoMessage stores nothing, so tests that run later in this
  // process raise no message.
  void TearDown() override { EmulatorSettings.MessageDisplayTime = 0; }

  // One frame as the line events drive it; atLine(line) runs before the
  // line is recorded, as a write in the H-blank before it would.
  void Frame(const std::function<void(int)> &atLine = nullptr) {
    CpuState.V_Counter = 1;
    QvlBeginFrameRefresh();
    for (int line = 0; line < PpuState.ScreenHeight; line++) {
      CpuState.V_Counter = line + 1;
      if (atLine) atLine(line);
      QvlStartRenderLine(uint32_t(line));
    }
    CpuState.V_Counter = PpuState.ScreenHeight + 1;
    QvlEndFrameRefresh();
  }
  // Rows are 512 pixels apart whatever the drawn width, so in a 256-wide frame x = 256 is the
  // untouched right half of the same row.
  static uint16_t Px(int x, int y) { return GraphicsState.MainColourBuffer[y * 512 + x]; }
};

TEST_F(Refresh, AFrameWithoutChangesIsDrawnInOneBandAtItsEnd) {
  uint32_t drawnBefore = 0;
  Frame([&](int line) {
    // Sampled before the last line is recorded: 223 lines are pending by then and none has been
    // drawn.
    if (line == 223) drawnBefore = PpuInternalState.RenderFromLine;
  });
  EXPECT_EQ(drawnBefore, 0u);
  EXPECT_EQ(PpuInternalState.RenderFromLine, 224u);
  EXPECT_EQ(StubLog.Presents, 1u);
  EXPECT_EQ(StubLog.LastWidth, 256u);
  EXPECT_EQ(StubLog.LastHeight, 224u);
}

TEST_F(Refresh, ForcedBlankingFillsTheBandBlack) {
  // A value that blanking would not write, so untouched pixels can be told from black ones.
  std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), 0x1234);
  ASSERT_EQ(PpuState.ForcedBlanking, 1);
  Frame();
  for (int y : {0, 100, 223}) {
    EXPECT_EQ(Px(0, y), 0);
    EXPECT_EQ(Px(255, y), 0);
    EXPECT_EQ(Px(256, y), 0x1234);  // only RenderedWidth pixels
  }
  EXPECT_EQ(Px(0, 224), 0x1234);
}

TEST_F(Refresh, SwitchingToHiresMidFrameWidensTheLinesDrawnBefore) {
  W(0x2100, 0x0F);
  W(0x2100, 0x0F);
  PpuState.ForcedBlanking = 0;
  W(0x2105, 0x01);
  Frame([&](int line) {
    if (line != 100) return;
    W(0x2105, 0x05);  // draws lines 0-99 at 256 wide first
    ASSERT_EQ(PpuInternalState.RenderFromLine, 100u);
    // Replaces the drawn band with a known pattern, never 0, after the mode write; finding it
    // doubled later shows that widening works on the stored pixels. For example x = 100, y = 57
    // holds 158, expected at columns 200 and 201.
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 256; x++) GraphicsState.MainColourBuffer[y * 512 + x] = uint16_t(x + 1 + y);
  });
  EXPECT_EQ(PpuInternalState.RenderedWidth, 512u);
  EXPECT_EQ(StubLog.LastWidth, 512u);
  for (int y : {0, 57, 99}) {
    for (int x : {0, 1, 100, 255}) {
      EXPECT_EQ(Px(2 * x, y), x + 1 + y) << x << "," << y;
      EXPECT_EQ(Px(2 * x + 1, y), x + 1 + y) << x << "," << y;
    }
  }
}

TEST_F(Refresh, FrameRateCountsTheFramesDrawnInEachSecond) {
  for (int f = 1; f <= 60; f++) {
    PpuInternalState.RenderThisFrame = f % 2;  // every other frame skipped
    QvlBeginFrameRefresh();
    if (f < 60) {
      // The rate is published only when the 60-frame window closes, so it stays 0 through frame
      // 59.
      ASSERT_EQ(PpuInternalState.DisplayedFrameRate, 0u) << f;
    }
  }
  // The odd frames from 1 to 59 were rendered, which makes 30.
  EXPECT_EQ(PpuInternalState.DisplayedFrameRate, 30u);
  EXPECT_EQ(PpuInternalState.FramesInRateWindow, 0u);
}

TEST_F(Refresh, MessageIsCopiedAndClearedAfterItsTime) {
  char text[32] = "Loaded game";
  QvlSetInfoMessage(text);
  strcpy(text, "overwritten");  // the caller's shared buffer changes
  ASSERT_NE(GraphicsState.InfoMessage, nullptr);
  EXPECT_STREQ(GraphicsState.InfoMessage, "Loaded game");
  // Makes 119 frame starts, leaving the message one short of its 120.
  for (int f = 1; f < 120; f++) QvlBeginFrameRefresh();
  EXPECT_NE(GraphicsState.InfoMessage, nullptr);
  QvlBeginFrameRefresh();  // the 120th frame start after it was set
  EXPECT_EQ(GraphicsState.InfoMessage, nullptr);

  std::string longText(1000, 'x');
  QvlSetInfoMessage(longText.c_str());
  // The stored copy is cut to fit, with the last place kept for the terminator.
  EXPECT_EQ(strlen(GraphicsState.InfoMessage), size_t(INFO_MESSAGE_MAX - 1));

  // Cleared by hand, so that the null checked below shows the call stored nothing.
  GraphicsState.InfoMessage = nullptr;
  EmulatorSettings.MessageDisplayTime = 0;
  QvlSetInfoMessage("ignored");
  EXPECT_EQ(GraphicsState.InfoMessage, nullptr);
}

TEST_F(Refresh, SkippedFrameStillReportsSpriteOverflow) {
  // After a reset all 128 sprites sit at the top left: far more than 32 a line.
  PpuState.FrameRangeTimeFlags = 0;
  PpuInternalState.RenderThisFrame = 0;
  Frame();
  EXPECT_EQ(StubLog.Presents, 0u);
  // The flag must be set both in the state and in what a program reads from $213E.
  EXPECT_TRUE(PpuState.FrameRangeTimeFlags & 0x40);
  EXPECT_TRUE(R(0x213E) & 0x40);
}

TEST_F(Refresh, BatteryAutoSaveRetriesAfterAFailedSave) {
  EmulatorSettings.AutoSaveDelay = 1;
  CpuState.SramWritten = 1;
  QvlEndFrameRefresh();  // loads the countdown: 1 s of 60 frames
  EXPECT_EQ(CpuState.SramSaveCountdown, 60);
  StubLog.FailAutoSave = true;
  for (int f = 0; f < 60; f++) QvlEndFrameRefresh();
  EXPECT_EQ(StubLog.AutoSaves, 1u);
  EXPECT_EQ(CpuState.SramWritten, 1) << "a failed save keeps the data marked";

  StubLog.FailAutoSave = false;
  // One call reloads the countdown, because the mark survived the failure, and 60 more run it down
  // to the second attempt.
  for (int f = 0; f < 61; f++) QvlEndFrameRefresh();
  EXPECT_EQ(StubLog.AutoSaves, 2u);
  EXPECT_EQ(CpuState.SramWritten, 0);

  EmulatorSettings.AutoSaveDelay = 0;  // no auto-save: the mark is dropped
  CpuState.SramWritten = 1;
  QvlEndFrameRefresh();
  EXPECT_EQ(CpuState.SramWritten, 0);
  EXPECT_EQ(StubLog.AutoSaves, 2u);
}

TEST_F(Refresh, ScreenshotRequestIsClearedOnceTaken) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/qvl-refresh-shot-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir);
  snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s/shot.sfc", dir);
  const std::string first = std::string(dir) + "/shot.000.png", second = std::string(dir) + "/shot.001.png";
  EmulatorSettings.TakeScreenshot = true;
  Frame();
  EXPECT_EQ(access(first.c_str(), F_OK), 0);
  EXPECT_FALSE(EmulatorSettings.TakeScreenshot);
  Frame();
  // A second frame without a new request must not write the next numbered file.
  EXPECT_NE(access(second.c_str(), F_OK), 0);
  // The file goes first, since rmdir removes only an empty directory.
  unlink(first.c_str());
  rmdir(dir);
  FrontendBaseDirectory[0] = 0;
  Memory.RomFileName[0] = 0;
}

TEST_F(Refresh, ScreenModeRecomputedAfterALoadSetsTheInterlaceState) {
  // Stored straight into the register bytes, as a loaded state would leave them, so only the
  // recompute can apply the change.
  Memory.RegisterSpace[0x2133] = 0x01;
  QvlRecomputeScreenMode();
  QvlRecomputeScreenMode();  // a second load must not count up
  EXPECT_EQ(GraphicsState.InterlaceOutput, 1);
  EXPECT_EQ(PpuInternalState.RenderedHeight, 448u);
  EXPECT_EQ(GraphicsState.LineStride, 1024u);
  Memory.RegisterSpace[0x2133] = 0x00;
  QvlRecomputeScreenMode();
  EXPECT_EQ(GraphicsState.InterlaceOutput, 0);
  EXPECT_EQ(PpuInternalState.RenderedHeight, 224u);
}

TEST_F(Refresh, InterlacedHiresFramePresentsAfterItsSecondField) {
  W(0x2105, 0x05);
  W(0x2133, 0x01);
  Memory.RegisterSpace[0x213F] &= 0x7F;  // even field
  Frame();
  // The first field reaches the field hook but is not presented; the picture is complete at 2 *
  // 224 = 448 lines.
  EXPECT_EQ(StubLog.FieldHooks, 1u);
  EXPECT_EQ(StubLog.Presents, 0u);
  Memory.RegisterSpace[0x213F] |= 0x80;  // odd field
  Frame();
  EXPECT_EQ(StubLog.Presents, 1u);
  EXPECT_EQ(StubLog.LastWidth, 512u);
  EXPECT_EQ(StubLog.LastHeight, 448u);
}

TEST_F(Refresh, WithoutItsBuffersTheDriverDrawsNothing) {
  QvlReleaseGraphics();
  W(0x2100, 0x0F);
  Frame([&](int line) {
    // A mode change in mid-frame asks for a band to be drawn while there is nothing to draw into.
    if (line == 50) W(0x2105, 0x03);
  });
  // The line position still advances to the end of the frame, although no pixels were produced.
  EXPECT_EQ(PpuInternalState.RenderFromLine, 224u);
  EXPECT_EQ(StubLog.Presents, 0u);
  // Checks that setup works again after a release, and leaves the buffers in place for later
  // tests.
  EXPECT_TRUE(QvlSetupGraphics());
}
