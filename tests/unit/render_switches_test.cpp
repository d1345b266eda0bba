// The user's picture switches (hidden layers, transparency, forced backdrop)
// and the sprite priority rotation.
#include "render_fixture.h"

namespace {

class RenderSwitches : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    HideAllSprites();
    W(0x2105, 0x01);
    W(0x210B, 0x01);
    W(0x2107, 0x60);
    SolidTile(0x1000 + 16, 4, 1);
    FillMap(0x6000, 0x0001);
    Colour(0, 0x0421);   // backdrop (1, 1, 1)
    Colour(1, 0x2108);   // BG1 (8, 8, 8)
    W(0x2132, 0xE2);     // fixed colour (2, 2, 2)
  }
};

TEST_F(RenderSwitches, HiddenLayersTransparencyAndForcedBackdrop) {
  W(0x212C, 0x01);
  W(0x2131, 0x21);  // add on BG1 and the backdrop
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(3, 1), Rgb(0x294A));  // (10, 10, 10)
  EmulatorSettings.Transparency = false;
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(3, 1), Rgb(0x2108));
  EmulatorSettings.HiddenLayers = 0x01;
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(3, 1), Rgb(0x0421));
  // The forced backdrop replaces colour 0, also where the colour window is black.
  EmulatorSettings.ForcedBackdropColour = 0xF81F;
  W(0x2130, 0xC0);
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(3, 1), 0xF81F);
  EmulatorSettings.Transparency = true;
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(3, 1), 0xF89F);  // 0xF81F + fixed (2, 2, 2): red and blue saturate
}

TEST_F(RenderSwitches, PriorityRotationChangesWhichSpriteIsDropped) {
  for (int p = 0; p < 8; p++) Colour(128 + 16 * p + 1, 0x7FFF);
  W(0x2101, 0x02);
  SolidTile(0x4000 + 16, 4, 1);
  // 33 sprites on one line: sprite 0 at x 0, sprites 1-32 at x 200.
  Sprite(0, 0, 50, 1, 0x30);
  for (int s = 1; s < 33; s++) Sprite(s, 200, 50, 1, 0x30);
  W(0x212C, 0x10);
  RenderFrame(nullptr, 60);
  EXPECT_EQ(Px(4, 52), 0xFFFF);  // sprite 0 comes first: drawn; sprite 32 is dropped
  // Rotation from sprite 1: sprite 0 is now last in the list and is dropped.
  W(0x2102, 0x02);
  W(0x2103, 0x80);
  RenderFrame(nullptr, 60);
  EXPECT_EQ(Px(4, 52), Rgb(0x0421));
}

}  // namespace
