// A picture-processor fixture for renderer tests: scenes are written through
// the register ports (VRAM, colour memory, OAM, mode registers) and a frame is
// drawn by the refresh driver as the line events would drive it.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>
#include "core/cpu/cpu.h"
#include "core/mem/memmap.h"
#include "core/ppu/ppu.h"
#include "core/ppu/render.h"
#include "core/settings.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.RegisterSpace) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    ASSERT_TRUE(QvlSetupGraphics());
    CpuState.V_Counter = 0;
    CpuState.InDMAorHDMA = 0;
    CpuState.InWRAMDMAorHDMA = 0;
    QvlResetPPUState();
    memset(Memory.VRAM, 0, 0x10000);
    QvlInvalidateTileCaches();
    EmulatorSettings.Transparency = true;
    EmulatorSettings.DisableGraphicWindows = 0;
    EmulatorSettings.MaxSpriteTilesPerLine = 34;
    EmulatorSettings.HiddenLayers = 0;
    EmulatorSettings.ForcedBackdropColour = 0;
    GraphicsState.InterlaceOutput = 0;
    // Every pixel of the frame starts out as a marker no draw produces.
    std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), kStale);
  }

  static constexpr uint16_t kStale = 0x1234;

  static void W(uint16_t address, uint8_t value) { QvlWritePPURegister(value, address); }

  // BGR 5-5-5 as the frame holds it (RGB 5-6-5, green's top bit repeated).
  static uint16_t Rgb(uint16_t bgr) {
    const uint16_t r = bgr & 31, g = (bgr >> 5) & 31, b = (bgr >> 10) & 31;
    return uint16_t(r << 11 | g << 6 | b | (g & 0x10) << 1);
  }

  static void Colour(int index, uint16_t bgr) {
    W(0x2121, uint8_t(index));
    W(0x2122, uint8_t(bgr));
    W(0x2122, uint8_t(bgr >> 8));
  }

  static void VramWords(uint16_t wordAddress, const std::vector<uint16_t> &words) {
    W(0x2115, 0x80);
    W(0x2116, uint8_t(wordAddress));
    W(0x2117, uint8_t(wordAddress >> 8));
    for (uint16_t w : words) {
      W(0x2118, uint8_t(w));
      W(0x2119, uint8_t(w >> 8));
    }
  }
  static void VramWord(uint16_t wordAddress, uint16_t w) { VramWords(wordAddress, {w}); }

  // A tile of one colour number at bpp 2, 4 or 8, as bit planes.
  static void SolidTile(uint16_t wordAddress, int bpp, uint8_t colour) {
    std::vector<uint16_t> w(bpp * 4, 0);
    for (int plane = 0; plane < bpp; plane++)
      if (colour & (1 << plane))
        for (int r = 0; r < 8; r++) w[(plane / 2) * 8 + r] |= uint16_t(0xFF << ((plane & 1) * 8));
    VramWords(wordAddress, w);
  }
  // A tile given as 8 rows of 8 colour numbers.
  static void PixelTile(uint16_t wordAddress, int bpp, const uint8_t pixels[64]) {
    std::vector<uint16_t> w(bpp * 4, 0);
    for (int r = 0; r < 8; r++)
      for (int x = 0; x < 8; x++)
        for (int plane = 0; plane < bpp; plane++)
          if (pixels[8 * r + x] & (1 << plane)) w[(plane / 2) * 8 + r] |= uint16_t((0x80 >> x) << ((plane & 1) * 8));
    VramWords(wordAddress, w);
  }
  // Fills a 32x32 tile-map screen with one entry.
  static void FillMap(uint16_t wordAddress, uint16_t entry, int count = 1024) {
    VramWords(wordAddress, std::vector<uint16_t>(count, entry));
  }

  // Sprite s: X (9 bits), Y, tile, attribute byte (vhoopppN), large flag.
  static void Sprite(int s, int x, int y, int tile, uint8_t attr, bool large = false) {
    W(0x2102, uint8_t(s * 2));
    W(0x2103, 0);
    W(0x2104, uint8_t(x));
    W(0x2104, uint8_t(y));
    W(0x2104, uint8_t(tile));
    W(0x2104, attr);
    // High table: read-modify-write the sprite's two bits.
    const int k = s >> 2, shift = (s & 3) * 2;
    uint8_t hi = PpuState.OAMData[512 + k];
    hi = uint8_t((hi & ~(3 << shift)) | (((x >> 8) & 1) << shift) | ((large ? 2 : 0) << shift));
    W(0x2102, uint8_t(k >> 1));
    W(0x2103, 1);
    if (k & 1) {
      W(0x2104, PpuState.OAMData[512 + (k & ~1)]);
      W(0x2104, hi);
    } else {
      W(0x2104, hi);
      W(0x2104, PpuState.OAMData[512 + k + 1]);
    }
  }
  // Moves every sprite off the visible lines.
  static void HideAllSprites() {
    for (int s = 0; s < 128; s++) Sprite(s, 0, 240, 0, 0);
  }

  // Two patterned layers (or a Mode 7 plane) on the main screen, a palette,
  // twelve sprites and a fixed colour: the scene of the tests that compare
  // lines drawn together with a band per line.
  static void PatternedScene(uint8_t mode, uint8_t mosaic) {
    W(0x2105, mode);
    W(0x2106, mosaic);
    W(0x2107, 0x10);  // BG1 map at word $1000
    W(0x2108, 0x14);  // BG2 map at word $1400
    W(0x210B, 0x00);  // tiles at word 0
    W(0x2101, 0x00);  // sprite tiles at word 0
    if (mode == 7) {
      W(0x211B, 0x00);
      W(0x211B, 0x01);
      W(0x211E, 0x00);
      W(0x211E, 0x01);
      std::vector<uint16_t> words(0x4000);
      for (size_t i = 0; i < words.size(); i++) words[i] = uint16_t(((i * 7 + i / 128) & 0xFF) << 8 | (i & 3));
      VramWords(0, words);
    } else {
      uint8_t pixels[64];
      for (int k = 0; k < 64; k++) pixels[k] = uint8_t((k * 5 + k / 8) % 7 == 0 ? 0 : (k * 11 + 3) & 0xFF);
      PixelTile(64, 8, pixels);  // tile 1 at 8 bpp, tiles 2-3 at 4 bpp, 4-7 at 2 bpp
      std::vector<uint16_t> map(1024);
      for (int k = 0; k < 1024; k++)
        map[k] = uint16_t((k % 4 == 3 ? 0 : 1 + (mode == 3 ? 0 : k % 7)) | ((k % 8) << 10) |
                          (k % 3 == 0 ? 0x4000 : 0) | (k % 5 == 0 ? 0x2000 : 0));
      VramWords(0x1000, map);
      for (int k = 0; k < 1024; k++) map[k] = uint16_t(map[(k * 13) & 1023] ^ 0x8000);
      VramWords(0x1400, map);
    }
    for (int i = 0; i < 256; i++) Colour(i, uint16_t((i * 1237 + 5) & 0x7FFF));
    HideAllSprites();
    for (int n = 0; n < 12; n++) Sprite(n, 10 + 21 * n, 5 + 17 * n, 2 + (n & 1), uint8_t(0x30 | (n % 8) << 1), n & 1);
    W(0x2132, 0xE0);
    W(0x2132, 0x25);
    W(0x212C, 0x13);
  }

  // Draws one frame. perLine(line) runs before each line is recorded, as an
  // H-blank register write would (it may flush pending lines).
  void RenderFrame(const std::function<void(int)> &perLine = nullptr, int lines = 224, int brightness = 15) {
    W(0x2100, 0x80);  // forced blanking on, then off: the reset state leaves it set
    W(0x2100, uint8_t(brightness));
    PpuInternalState.RenderThisFrame = 1;
    CpuState.V_Counter = 1;
    QvlBeginFrameRefresh();
    for (int line = 0; line < lines; line++) {
      CpuState.V_Counter = line + 1;
      if (perLine) perLine(line);
      QvlStartRenderLine(uint32_t(line));
    }
    CpuState.V_Counter = lines + 1;
    if (PpuInternalState.RecordedToLine != PpuInternalState.RenderFromLine) QvlRenderPendingLines();
  }

  static uint16_t Px(int x, int y) { return GraphicsState.MainColourBuffer[y * 512 + x]; }
  static uint16_t SubPx(int x, int y) { return GraphicsState.SubColourBuffer[y * 512 + x]; }
};
