// The scaling step both display drivers share: the video mode's scaler for
// a frame (Blocky for modes without one) and its output size.
#pragma once
#include <cstdint>

#include "scalers/scalers.h"

struct SFrameScale {
  QvlScaler Scaler;     // null: nothing to draw
  int32_t Width, Height;  // the frame, clipped to the largest one
  QvlScaledSize Size;   // what the scaler writes
};
SFrameScale QvlChooseFrameScale(uint32_t width, uint32_t height);
// Scales the frame of GraphicsState into dst (pitch in bytes).
void QvlApplyFrameScale(const SFrameScale &f, uint16_t *dst, int32_t pitch);

// The scaler module's set-up and release around a driver's life (the last
// pair only outside the 320 × 240 modes).
void QvlSetUpScaling();
void QvlReleaseScaling();
// Sleeps until 1000 / rate milliseconds (rounded) have passed since start
// (SDL ticks): the PAL frame-time floor of the drivers.
void QvlHoldFrameFloor(uint32_t start, unsigned rate);
