// Choosing and running the scaler of the current video mode.
#include "frame_scale.h"

#include <SDL.h>

#include "ppu/ppu.h"
#include "qvl_frontend.h"

// Picks a scaler and output size for a frame, runs it on the frame in GraphicsState, and paces
// frames. Set-up comes before scaling and release after it, with Mode320x240 unchanged between
// them so that the scaled output's calls pair up.
SFrameScale QvlChooseFrameScale(uint32_t width, uint32_t height) {
  const SDisplaySwitches &d = DisplaySwitches;
  SFrameScale f;
  f.Width = int32_t(width > uint32_t(QVL_MAX_FRAME_WIDTH) ? uint32_t(QVL_MAX_FRAME_WIDTH) : width);
  f.Height = int32_t(height > uint32_t(QVL_MAX_FRAME_HEIGHT) ? uint32_t(QVL_MAX_FRAME_HEIGHT) : height);
  const int32_t mode = d.VideoMode >= 1 && d.VideoMode <= QVL_VIDEO_MODE_SCALED_MAX ? d.VideoMode : 1;
  f.Scaler = QvlSelectScaler(mode, f.Width, f.Height, d.Blend != 0);
  f.Size = QvlScaledFrameSize(mode, f.Width, f.Height, d.Blend != 0);
  if (f.Size.width <= 0 || f.Size.height <= 0 || f.Size.width > QVL_MAX_SCALED_WIDTH ||
      f.Size.height > QVL_MAX_SCALED_HEIGHT)
    f.Scaler = nullptr;
  return f;
}

// The caller checks f.Scaler for null first, as it is called unconditionally here.
void QvlApplyFrameScale(const SFrameScale &f, uint16_t *dst, int32_t pitch) {
  f.Scaler(GraphicsState.MainColourBuffer, int32_t(GraphicsState.FrameStrideBytes), dst, pitch, f.Width, f.Height);
}

void QvlSetUpScaling() {
  QvlInitScalers();
  QvlInitScalerBuffers();
  if (!DisplaySwitches.Mode320x240) QvlInitScaledOutput();
}

void QvlReleaseScaling() {
  QvlReleaseScalers();
  if (!DisplaySwitches.Mode320x240) QvlReleaseScaledOutput();
}

void QvlHoldFrameFloor(uint32_t start, unsigned rate) {
  // Doubling before the division rounds to the nearest millisecond: rate 60 gives (33 + 1) / 2 =
  // 17. The rate must not be 0.
  const uint32_t floorMs = (2000u / rate + 1) / 2;
  const uint32_t elapsed = SDL_GetTicks() - start;
  if (elapsed < floorMs) SDL_Delay(floorMs - elapsed);
}
