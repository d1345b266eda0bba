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
