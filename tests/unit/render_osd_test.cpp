// On-screen text and crosshairs drawn into the frame.
#include <algorithm>
#include <string>
#include <vector>
#include "core/input/controls.h"
#include "core/frontend.h"
#include "core/state/snapshot.h"
#include "render_fixture.h"

namespace {

class RenderOsd : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    EmulatorSettings.FontColour = 0xFFFF;
    Frame(256, 224);
  }
  static void Frame(uint32_t w, uint32_t h) {
    PpuInternalState.RenderedWidth = w;
    PpuInternalState.RenderedHeight = h;
    PpuInternalState.DoubleWidth = w == 512;
    PpuInternalState.DoubleHeight = h > 239;
  }
  // True when any pixel of the 8x9 cell at (x, line) was written.
  static bool Touched(int x, int line) {
    for (int r = 0; r < 9; r++)
      for (int c = 0; c < 8; c++)
        if (Px(x + c, line + r) != kStale) return true;
    return false;
  }
};

TEST_F(RenderOsd, GlyphCellsDrawInkOutlineAndLeaveTheRest) {
  QvlDrawText("0", 1, 10);
  const int line = 224 - 9;
  const char *rows[9] = {"  .     ", " .#.    ", ".#.#.   ", ".#.#.   ", ".#.#.   ",
                         ".#.#.   ", " .#.    ", "  .     ", "        "};
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 8; c++) {
      const uint16_t want = rows[r][c] == '#' ? 0xFFFF : rows[r][c] == '.' ? 0 : kStale;
      ASSERT_EQ(Px(10 + c, line + r), want) << r << "," << c;
    }
}

TEST_F(RenderOsd, RowZeroDrawsLikeRowOne) {
  QvlDrawText("A", 0, 0);
  EXPECT_TRUE(Touched(0, 224 - 9));
}

TEST_F(RenderOsd, LongMessageWrapsAfterWhatFitsAtTheSameX) {
  const std::string text(40, 'W');
  QvlDrawWrappedText(text.c_str(), 5, 1, true);
  const int line = 224 - 45;
  EXPECT_TRUE(Touched(1 + 7 * 35, line));        // 36th character on the first row
  EXPECT_FALSE(Touched(1 + 7 * 35, line + 9));
  EXPECT_TRUE(Touched(1, line + 9));              // 37th at the start of the next row
  EXPECT_TRUE(Touched(1 + 7 * 3, line + 9));      // the 40th
  EXPECT_FALSE(Touched(1 + 7 * 4, line + 9));
}

TEST_F(RenderOsd, ControlByteContinuesOnTheNextRowShiftedLeft) {
  QvlDrawWrappedText("AAAAAAAAAA\nBB", 5, 100, true);
  // 10 glyphs from x 100; the rest continue one row lower, 7 x (w - 10)
  // pixels left of where the line stopped, w being what fits from x 100.
  const int w = (256 - 100 - 8) / 7 + 1;
  const int line = 224 - 45 + 9;
  const int x = 100 + 7 * 10 - 7 * w;
  EXPECT_TRUE(Touched(x, line));
  EXPECT_TRUE(Touched(x + 7, line));
}

TEST_F(RenderOsd, TextStopsAtTheRightEdgeOfAWideFrame) {
  Frame(512, 448);
  QvlDrawText("WWWWWWWWWW", 2, 490);
  const int line = 448 - 18;
  EXPECT_TRUE(Touched(490, line));
  EXPECT_TRUE(Touched(490 + 14, line));  // the third and last that fits
  // Nothing spills into the start of the next output lines.
  for (int r = 0; r < 10; r++)
    for (int c = 0; c < 16; c++) ASSERT_EQ(Px(c, line + r + 1), kStale) << r << "," << c;
  // A position with no room for a glyph draws nothing.
  std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), kStale);
  QvlDrawText("W", 2, 506);
  EXPECT_FALSE(Touched(504, line));
}

TEST_F(RenderOsd, InfoLinesShowTheMessageAndTheFrameRate) {
  GraphicsState.InfoMessage = "HELLO";
  EmulatorSettings.DisplayFrameRate = true;
  QvlDrawInfoLines(GraphicsState.MainColourBuffer, 512, 256, 224, 1);
  EmulatorSettings.DisplayFrameRate = false;
  GraphicsState.InfoMessage = nullptr;
  EXPECT_TRUE(Touched(1, 224 - 45));           // message at row 5, x 1
  EXPECT_TRUE(Touched(1 + 7 * 4, 224 - 45));
  EXPECT_FALSE(Touched(1 + 7 * 5, 224 - 45));
  EXPECT_TRUE(Touched(256 - 36, 224 - 9));     // "NN/NN" at row 1
  EXPECT_TRUE(Touched(256 - 1 - 7 * 5, 224 - 18));  // "0 fps" right-aligned at row 2
  EXPECT_FALSE(Touched(0, 224 - 9));           // no clock unless asked
}

TEST_F(RenderOsd, CrosshairSolidTranslucentAndWide) {
  std::string pattern(15 * 15, ' ');
  pattern[7 * 15 + 7] = '#';  // centre
  pattern[0] = '.';           // top-left corner
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 512; x++) GraphicsState.MainColourBuffer[y * 512 + x] = 0;
  QvlPaintCrosshair(pattern.c_str(), 5, 16 + 5, 100, 50);  // white, translucent white
  EXPECT_EQ(Px(100, 50), 0xFFFF);
  EXPECT_EQ(Px(93, 43), 0x7BEF);
  EXPECT_EQ(Px(101, 50), 0);
  Frame(512, 224);
  QvlPaintCrosshair(pattern.c_str(), 6, 0, 100, 50);  // red, background not drawn
  EXPECT_EQ(Px(200, 50), 0xF800);
  EXPECT_EQ(Px(201, 50), 0xF800);
  EXPECT_EQ(Px(93, 43), 0x7BEF);  // the earlier pixel: background index 0 draws nothing
}

// The information lines that read the controller, movie, watch-list and host
// services. Each case draws the lines and compares the frame, pixel for pixel,
// with the texts the lines should show drawn on a fresh frame.
class RenderInfoLines : public RenderOsd {
 protected:
  struct Text {
    std::string text;
    int row, x;
  };

  void SetUp() override {
    RenderOsd::SetUp();
    savedPorts = ControllerPorts;
    QvlUnmapAllControls();
    SEmulatorSettings &e = EmulatorSettings;
    e.MouseMaster = e.SuperScopeMaster = e.JustifierMaster = e.MultiPlayer5Master = e.MacsRifleMaster = true;
    SEmulatorSettings &s = EmulatorSettings;
    s.DisplayTime = s.DisplayRenderer = s.DisplayFrameRate = false;
    s.DisplayWatchedAddresses = s.DisplayInput = s.DisplayFrameCount = false;
    s.RendererSoftware = s.RendererOpenGL = s.RendererCompositing = s.RendererOmbril = false;
    GraphicsState.InfoMessage = nullptr;
  }
  void TearDown() override {
    QvlUnmapAllControls();
    ControllerPorts = savedPorts;
    memset(WatchList, 0, sizeof WatchList);
    memset(WatchCopy, 0, sizeof WatchCopy);
    MovieStandInActive = false;
    MovieStatusText[0] = 0;
    InfoText = "";
    SEmulatorSettings &s = EmulatorSettings;
    s.DisplayTime = s.DisplayRenderer = s.DisplayWatchedAddresses = s.DisplayInput = s.DisplayFrameCount = false;
    s.RendererSoftware = false;
  }

  static void Clear() { std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), kStale); }
  static void DrawInfoLines() {
    QvlDrawInfoLines(GraphicsState.MainColourBuffer, 1024, PpuInternalState.RenderedWidth,
                     PpuInternalState.RenderedHeight, 1);
  }

  static void ExpectFrameShows(const std::vector<Text> &want) {
    Clear();
    DrawInfoLines();
    const std::vector<uint16_t> got = GraphicsState.FrameStore;
    Clear();
    for (const Text &t : want) QvlDrawText(t.text.c_str(), t.row, t.x);
    const std::vector<uint16_t> &expected = GraphicsState.FrameStore;
    if (!want.empty()) {
      ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](uint16_t p) { return p != kStale; }));
    }
    const uint16_t *origin = GraphicsState.MainColourBuffer;
    for (size_t i = 0; i < got.size(); i++)
      if (got[i] != expected[i]) {
        const ptrdiff_t at = ptrdiff_t(i) - (origin - GraphicsState.FrameStore.data());
        FAIL() << "first difference at x " << at % 512 << ", line " << at / 512;
      }
  }

  // Plugs a device in (configured and active at once).
  static void Plug(int port, int kind, std::vector<int8_t> ids) {
    Configure(port, kind, ids);
    QvlApplyConfiguredPorts();
  }
  // Configured only: the console sees the change at the next latch.
  static void Configure(int port, int kind, std::vector<int8_t> ids) {
    ids.resize(4, -1);
    QvlSetController(port, kind, ids[0], ids[1], ids[2], ids[3]);
  }
  // Sets the frame record of the active device of a port.
  static void Record(int port, std::vector<uint8_t> bytes) {
    bytes.resize(11);
    QvlSetMouseFrameData(port, bytes.data(), false);
    QvlSetSuperscopeFrameData(port, bytes.data());
    QvlSetJustifierFrameData(port, bytes.data());
    QvlSetMacsRifleFrameData(port, bytes.data());
  }
  static void Watch(int i, const char *name, int size, int format, uint32_t address) {
    SWatchEntry &e = WatchList[i];
    e.On = true;
    e.Size = size;
    e.Format = format;
    e.Address = address;
    snprintf(e.Description, sizeof e.Description, "%s", name);
  }

  SControllerPorts savedPorts;
};

TEST_F(RenderInfoLines, WatchedValuesInTheirFormatsFromRowSix) {
  const uint8_t bytes[][4] = {{0x34, 0x12}, {0xEF, 0xBE, 0xAD}, {0xFE}, {0x00, 0x00, 0x80},
                              {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x07}};
  const uint32_t offsets[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x20000};
  for (int i = 0; i < 7; i++) memcpy(&WatchCopy[offsets[i]], bytes[i], 4);
  Watch(0, "HP", 2, 1, 0x7E0010);
  Watch(1, "PTR", 3, 3, 0x7E0020);
  Watch(2, "DX", 1, 0, 0x7E0030);      // any format but 1 and 3 is signed
  Watch(3, "DY", 3, 2, 0x7E0040);
  Watch(4, "CASH", 4, 1, 0x7E0050);
  Watch(5, "ALL", 4, 7, 0x7E0060);
  Watch(6, "SAVE", 1, 1, 0x800000);     // the SRAM part of the copy
  Watch(8, "HIDDEN", 1, 1, 0x7E0010);  // after the first entry that is off
  EmulatorSettings.DisplayWatchedAddresses = true;
  ExpectFrameShows({{"HP,2u = 4660", 6, 1},
                    {"PTR,3x = ADBEEF", 7, 1},
                    {"DX,1s = -2", 8, 1},
                    {"DY,3s = -8388608", 9, 1},
                    {"CASH,4u = 4294967295", 10, 1},
                    {"ALL,4s = -1", 11, 1},
                    {"SAVE,1u = 7", 12, 1}});
  EmulatorSettings.DisplayWatchedAddresses = false;
  ExpectFrameShows({});
}

TEST_F(RenderInfoLines, WatchedBytesOutsideTheCopyReadAsZero) {
  WatchCopy[0] = 0x12;
  WatchCopy[sizeof WatchCopy - 1] = 0x34;
  Watch(0, "LOW", 2, 3, 0x7DFFFF);                      // one byte below the copy
  Watch(1, "END", 4, 3, 0x7E0000 + sizeof WatchCopy - 1);  // three bytes past its end
  Watch(2, "BANK0", 4, 1, 0x000010);
  EmulatorSettings.DisplayWatchedAddresses = true;
  ExpectFrameShows({{"LOW,2x = 1200", 6, 1}, {"END,4x = 34", 7, 1}, {"BANK0,4u = 0", 8, 1}});
}

TEST_F(RenderInfoLines, JoypadLinesShowPressedButtonsInOrder) {
  Plug(0, 1, {0});
  Plug(1, 1, {2});
  QvlSetJoypadButtons(0, 0x0200 | 0x0080 | 0x2000);  // left, A, Select
  QvlSetJoypadButtons(2, 0xFFFF);
  EmulatorSettings.DisplayInput = true;
  ExpectFrameShows({{"#1 1: \xE0    A        s  ", 1, 1}, {"#2 3: \xE0\xE2\xE1\xE3" "0ABYX1LR2Ss  ", 2, 1}});
  // Each button alone lands in its own column.
  const struct {
    uint16_t bit;
    int column;
    char glyph;
  } kButtons[] = {{0x0200, 6, '\xE0'}, {0x0800, 7, '\xE2'}, {0x0100, 8, '\xE1'}, {0x0400, 9, '\xE3'},
                  {0x0002, 10, '0'},   {0x0080, 11, 'A'},   {0x8000, 12, 'B'},   {0x4000, 13, 'Y'},
                  {0x0040, 14, 'X'},   {0x0004, 15, '1'},   {0x0020, 16, 'L'},   {0x0010, 17, 'R'},
                  {0x0008, 18, '2'},   {0x1000, 19, 'S'},   {0x2000, 20, 's'}};
  Plug(1, 0, {});
  for (const auto &b : kButtons) {
    SCOPED_TRACE(b.column);
    QvlSetJoypadButtons(0, b.bit);
    std::string line = "#1 1:                  ";
    line[b.column] = b.glyph;
    ExpectFrameShows({{line, 1, 1}});
  }
}

TEST_F(RenderInfoLines, MultiPlayerAdapterShowsOneLinePerConnectedPad) {
  Plug(0, 0, {});
  Plug(1, 5, {1, -1, 3, -1});
  QvlSetJoypadButtons(3, 0x8000);
  EmulatorSettings.DisplayInput = true;
  ExpectFrameShows({{"#2 2:                  ", 1, 1}, {"#2 4:       B          ", 2, 1}});
}

TEST_F(RenderInfoLines, PointerDeviceLinesFromTheirFrameRecords) {
  EmulatorSettings.DisplayInput = true;
  // Mouse: x 100, y -3, left button.
  Plug(0, 2, {0});
  Record(0, {100, 0, 0xFD, 0xFF, 0x40});
  // Super Scope: x 12, y 200, fire and turbo.
  Plug(1, 3, {1});
  Record(1, {12, 0, 200, 0, 0xA0, 0});
  ExpectFrameShows({{"#1 1: (100,-03) L ", 1, 1}, {"#2 2: (012,200) F T ", 2, 1}});
  // Justifiers: gun 1 at (10,30) with trigger and off screen, gun 2 at
  // (20,40) with start. The M.A.C.S. rifle's line comes from a Super Scope
  // record, which a port holding the rifle never has: it takes no row.
  Plug(0, 4, {1});
  Record(0, {10, 0, 20, 0, 30, 0, 40, 0, 0x80 | 0x10, 1, 0});
  Plug(1, 6, {1});
  Record(1, {0x2C, 0x01, 5, 0, 0x50, 0});
  ExpectFrameShows({{"#1 2: (010,030) T O / (020,040)  S ", 1, 1}});
  Record(0, {10, 0, 20, 0, 30, 0, 40, 0, 0x20 | 0x40, 0, 1});
  ExpectFrameShows({{"#1 2: (010,030)  S  / (020,040) T O", 1, 1}});
}

TEST_F(RenderInfoLines, MissingRecordTakesNoRowButAJoypadAlwaysDoes) {
  EmulatorSettings.DisplayInput = true;
  Plug(0, 1, {0});
  Plug(1, 1, {1});
  Configure(0, 2, {0});  // a mouse the console does not see yet: no record
  ExpectFrameShows({{"#2 2:                  ", 1, 1}});
  Plug(0, 1, {0});
  Configure(1, 3, {1});  // likewise a Super Scope
  ExpectFrameShows({{"#1 1:                  ", 1, 1}});
  EmulatorSettings.DisplayInput = false;
  ExpectFrameShows({});
}

TEST_F(RenderInfoLines, MovieLineAtRowOneLiftsTheInputLines) {
  snprintf(MovieStatusText, sizeof MovieStatusText, "Playing frame: %d / %d", 12, 3600);
  Plug(0, 1, {0});
  Plug(1, 0, {});
  EmulatorSettings.DisplayInput = true;
  EmulatorSettings.DisplayFrameCount = true;
  ExpectFrameShows({{"#1 1:                  ", 1, 1}});  // no movie open
  MovieStandInActive = true;
  ExpectFrameShows({{"#1 1:                  ", 2, 1}, {"Playing frame: 12 / 3600", 1, 1}});
  EmulatorSettings.DisplayFrameCount = false;
  ExpectFrameShows({{"#1 1:                  ", 1, 1}});
}

TEST_F(RenderInfoLines, RendererLineWithTheHostText) {
  Frame(512, 448);
  InfoText = "Host: test machine";
  EmulatorSettings.RendererSoftware = true;
  ExpectFrameShows({});  // the renderer line is off
  EmulatorSettings.DisplayRenderer = true;
  ExpectFrameShows({{"Render: Software", 24, 0}, {"Host: test machine", 1, 512 - 246}});
  // With the clock on, the host text gives way to it.
  EmulatorSettings.DisplayTime = true;
  Clear();
  DrawInfoLines();
  EXPECT_TRUE(Touched(0, 448 - 9));
  for (int r = 0; r < 9; r++)
    for (int x = 40; x < 512; x++) ASSERT_EQ(Px(x, 448 - 9 + r), kStale) << x << "," << r;
}

}  // namespace
