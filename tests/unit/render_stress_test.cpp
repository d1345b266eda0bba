// Random register states and mid-frame writes: every frame stays inside the
// buffers (run it under the sanitizer build to see a stray access) and
// keeps the drawn width and height within the frame.
#include <random>
#include "render_fixture.h"

namespace {

class RenderStress : public RenderTest {};

TEST_F(RenderStress, RandomStatesDrawInsideTheFrame) {
  std::mt19937 rng(20261231);
  auto byte = [&] { return uint8_t(rng() & 0xFF); };
  for (int round = 0; round < 60; round++) {
    SetUp();
    for (uint32_t a = 0; a < 0x10000; a++) Memory.VRAM[a] = byte();
    QvlInvalidateTileCaches();
    W(0x2121, 0);
    for (int i = 0; i < 512; i++) W(0x2122, byte());
    W(0x2102, 0);
    W(0x2103, 0);
    for (int i = 0; i < 544; i++) W(0x2104, byte());
    for (uint16_t r = 0x2101; r <= 0x2133; r++)
      if (r < 0x2115 || r > 0x2119) W(r, byte());  // not the VRAM ports
    W(0x2133, byte() & 0x4F);
    // Fields as a loaded freeze state may hold them, unchecked.
    if (round % 3 == 2) {
      for (SPpuObj &o : PpuState.OBJ) {
        o.HPos = int16_t(rng());
        o.VPos = uint16_t(rng());
        o.Name = uint16_t(rng());
        o.Priority = byte();
        o.Palette = byte();
        o.Size = byte();
      }
      PpuState.FirstSprite = byte();
      PpuState.OBJSizeSelect = byte();
      PpuState.Mosaic = byte();
      PpuState.MosaicStart = byte();
      PpuState.Mode7Repeat = byte();
      for (SPpuBg &b : PpuState.BG) {
        b.SCBase = uint16_t(rng());
        b.NameBase = uint16_t(rng());
        b.SCSize = uint16_t(rng());
      }
      for (int l = 0; l < 6; l++) PpuState.ClipWindowOverlapLogic[l] = byte();
      PpuInternalState.ObjListsDirty = 1;
    }
    EmulatorSettings.MaxSpriteTilesPerLine = (round & 1) ? 34 : 128;
    RenderFrame([&](int) {
      const uint16_t r = uint16_t(0x2105 + rng() % 0x2F);
      if (r < 0x2115 || r > 0x2119) W(r, byte());
    });
    ASSERT_LE(PpuInternalState.RenderedWidth, 512u);
    ASSERT_LE(PpuInternalState.RenderedHeight, 478u);
  }
}

}  // namespace
