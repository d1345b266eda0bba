// Screenshots as PNG files.
#pragma once
#include <cstdint>

// Takes the current frame (width x height of the frame buffer).
bool QvlSaveScreenshot(uint32_t width, uint32_t height);
// The output size after the stretch setting.
void QvlScreenshotSize(uint32_t w, uint32_t h, uint32_t *outW, uint32_t *outH);
// Writes pixels (RGB 5-6-5, rows stride pixels apart) as name, through a
// temporary file; the old file stays on failure.
bool QvlWriteScreenshotFile(const char *name, const uint16_t *pixels, uint32_t stride, uint32_t w, uint32_t h);
