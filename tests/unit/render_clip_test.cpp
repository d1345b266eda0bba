// Window clipping: span lists of both screens from the window registers.
#include <string>
#include "render_fixture.h"

namespace {

class RenderClip : public RenderTest {
 protected:
  // Colour math on every layer, so that the spans carry their math flags.
  void SetUp() override {
    RenderTest::SetUp();
    W(0x2131, 0x3F);
  }
  // "left-right:flags ..." of one clip layer.
  static std::string Spans(const SClipLayer &c) {
    std::string s;
    for (int i = 0; i < c.Count; i++)
      s += (i ? " " : "") + std::to_string(c.Left[i]) + "-" + std::to_string(c.Right[i]) + ":" +
           std::to_string(c.SpanFlags[i]);
    return s;
  }
  static std::string Main(int l) { return Spans(PpuInternalState.MainClip.Layers[l]); }
  static std::string Sub(int l) { return Spans(PpuInternalState.SubClip.Layers[l]); }
  static void Compute() { QvlComputeClipWindows(); }
  static void Window1(int left, int right) {
    W(0x2126, uint8_t(left));
    W(0x2127, uint8_t(right));
  }
  static void Window2(int left, int right) {
    W(0x2128, uint8_t(left));
    W(0x2129, uint8_t(right));
  }
};

TEST_F(RenderClip, NoWindowGivesOneFullSpanEverywhere) {
  Compute();
  for (int l = 0; l < 6; l++) {
    EXPECT_EQ(Main(l), "0-256:3") << l;
    EXPECT_EQ(Sub(l), "0-256:1") << l;
  }
}

TEST_F(RenderClip, InsideWindowHidesLayerOnMaskedScreenOnly) {
  Window1(0, 255);
  W(0x2123, 0x02);  // BG1: window 1 enabled, inside
  W(0x212E, 0x01);
  Compute();
  EXPECT_EQ(Main(0), "");
  EXPECT_EQ(Sub(0), "0-256:1");
  W(0x212F, 0x01);
  Compute();
  EXPECT_EQ(Sub(0), "");
  EXPECT_EQ(Main(1), "0-256:3");
}

TEST_F(RenderClip, OnePixelWindowSplitsLineAndOutsideShowsIt) {
  Window1(40, 40);
  W(0x2123, 0x03);  // BG1: window 1, outside (inverted)
  W(0x212E, 0x01);
  Compute();
  EXPECT_EQ(Main(0), "40-41:3");
  Window1(41, 40);  // empty window, inverted: hidden everywhere
  Compute();
  EXPECT_EQ(Main(0), "");
}

TEST_F(RenderClip, OverlapLogicOfTwoWindows) {
  Window1(10, 29);  // 10-30
  Window2(20, 39);  // 20-40
  W(0x2123, 0x0A);  // BG1: both windows enabled, inside
  W(0x212E, 0x01);
  // Spans are where BG1 shows, i.e. where the combined window is clear.
  const struct {
    uint8_t logic;
    const char *spans;
  } cases[] = {
      {0, "0-10:3 40-256:3"},               // OR
      {1, "0-20:3 30-256:3"},               // AND
      {2, "0-10:3 20-30:3 40-256:3"},       // XOR: shown where both or neither
      {3, "10-20:3 30-40:3"},               // XNOR
  };
  for (const auto &c : cases) {
    W(0x212A, c.logic);
    Compute();
    EXPECT_EQ(Main(0), c.spans) << int(c.logic);
  }
}

TEST_F(RenderClip, ColourWindowBlackAndMathRegions) {
  Window1(100, 149);
  W(0x2125, 0x20);  // colour window: window 1 inside
  W(0x2130, 0x50);  // black outside the colour window, math prevented outside
  Compute();
  // Outside: black and no math (flags 0); inside: shown with math.
  EXPECT_EQ(Main(5), "0-100:0 100-150:3 150-256:0");
  EXPECT_EQ(Sub(5), "0-256:1");  // the sub screen takes no math of its own
  // Layers leave out regions that are both black and unmixed.
  EXPECT_EQ(Main(0), "100-150:3");
  W(0x2130, 0xF0);  // always black, math never
  Compute();
  EXPECT_EQ(Main(0), "");
  EXPECT_EQ(Main(5), "0-256:0");
}

// A layer that takes no part in colour math gets no math flag: its spans
// that differed in that flag alone are one.
TEST_F(RenderClip, MathFlagOnlyOnLayersThatTakeMath) {
  Window1(100, 149);
  W(0x2125, 0x20);  // colour window: window 1 inside
  W(0x2130, 0x10);  // math prevented outside the colour window
  W(0x2131, 0x21);  // math on BG1 and the backdrop
  Compute();
  EXPECT_EQ(Main(0), "0-100:1 100-150:3 150-256:1");
  EXPECT_EQ(Main(5), "0-100:1 100-150:3 150-256:1");
  for (int l = 1; l < 5; l++) EXPECT_EQ(Main(l), "0-256:1") << l;
  // A change of the math layers alone is taken up.
  W(0x2131, 0x02);
  Compute();
  EXPECT_EQ(Main(0), "0-256:1");
  EXPECT_EQ(Main(1), "0-100:1 100-150:3 150-256:1");
}

TEST_F(RenderClip, UserSwitchDropsLayerWindowsButKeepsColourWindow) {
  Window1(100, 149);
  W(0x2123, 0x02);
  W(0x2125, 0x20);
  W(0x212E, 0x01);
  W(0x2130, 0x80);  // black inside the colour window
  EmulatorSettings.DisableGraphicWindows = 1;
  Compute();
  EXPECT_EQ(Main(0), "0-100:3 100-150:2 150-256:3");
  EXPECT_EQ(Main(5), "0-100:3 100-150:2 150-256:3");
}

}  // namespace
