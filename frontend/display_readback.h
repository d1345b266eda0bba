// Reading the picture back from a display driver's window, for the tests and
// the presentation benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "scalers/scalers.h"

struct SReadBack {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, top line first
};
// Draws the last frame again and reads the window's pixels.
bool QvlReadBackWindow(SReadBack &out);
// Size of the frame the driver last drew into its texture or surface.
QvlScaledSize QvlShownFrameSize();
// The scaled frame as the driver handed it to the GPU or renderer (its RGB
// 5-6-5 pixels widened to 0xFFRRGGBB), the drawn area only.
bool QvlReadBackImage(SReadBack &out);

inline uint32_t QvlRgb565ToArgb(uint16_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
