// Software frame scalers: pure functions over 16-bit RGB 5-6-5 frames that
// enlarge an emulated frame for the drivers that scale in software.
#pragma once
#include <cstdint>

// Pixels are RGB 5-6-5 (red 15-11, green 10-5, blue 4-0) in host order, in and
// out. Pitches are in bytes (even); line y of a frame starts y × pitch bytes
// after its first pixel. A 2 × 2 scaler writes 2·width × 2·height pixels; a
// width or height below 1 writes nothing. Every scaler reads only pixels
// inside the width × height source frame and never writes to it.
typedef void (*QvlScaler)(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch,
                          int32_t width, int32_t height);

// Video modes 1..17 (the "-v" switches). 1..13 have a scaler; 14..17 are the
// four 320 × 240 modes, which set the driver's flags and have none.
enum {
  QVL_VIDEO_MODE_MIN = 1,
  QVL_VIDEO_MODE_SCALED_MAX = 13,  // last mode with a table entry
  QVL_VIDEO_MODE_MAX = 17,
  QVL_SCALER_COUNT = 13
};

// One line of the usage text's mode list: option "-v1" and name
// "Blocky (default)" print as "-v1" ... "Video mode: Blocky (default)".
struct QvlVideoModeInfo {
  int32_t mode;        // 1..17
  const char *option;  // "-v1" .. "-vf"
  const char *name;    // text after "Video mode: "
};
extern const QvlVideoModeInfo QvlVideoModes[QVL_VIDEO_MODE_MAX];  // in mode order

// The scaler of each video mode (index mode − 1), as the compositing build
// uses them. 9..11 (2xBR, 2xBR-lv1, DDT) return at once for height > 239 or
// width 512.
extern const QvlScaler ScalerTable[QVL_SCALER_COUNT];

// Largest frame the picture processor produces and largest scaled output.
enum {
  QVL_MAX_FRAME_WIDTH = 512,
  QVL_MAX_FRAME_HEIGHT = 478,
  QVL_MAX_SCALED_WIDTH = 512,
  QVL_MAX_SCALED_HEIGHT = 478
};

// Module set-up and release. QvlInitScalers creates the change history of
// Blocky, TV and Smooth (1 on success, 0 when it cannot be allocated: those
// scalers then write every pixel). QvlResetScalerHistory makes the next frame
// be written in full. The other hooks do nothing (set-up ones return 1); the
// drivers call QvlInitScalerBuffers after QvlInitScalers, and the last set-up
// and release pair only outside the 320 × 240 modes.
int QvlInitScalers();
void QvlReleaseScalers();
void QvlResetScalerHistory();
int QvlInitScalerBuffers();
int QvlInitScaledOutput();
void QvlReleaseScaledOutput();

// Selection rule, applied before each frame: the scaler for (video mode,
// frame width, frame height, blend flag of "-vb"/"-vf"), or nullptr when the
// mode has none (a 256-wide, ≤ 239-line frame in modes 14..17, or any mode out
// of 1..17); a driver then shows the frame with QvlScaleBlocky (mode 1). For
// modes 1..3 and width ≤ 256 it also resets the history when the size differs
// from the previous call's, and when the scaler differs from the last chosen.
//   w ≤ 256, h ≤ 239: ScalerTable[mode − 1]          → 2w × 2h
//   w ≤ 256, h > 239: QvlDoublePixels                → 2w × h
//   w > 256, h ≤ 239: QvlDoubleLines (mode 2: QvlScaleTVHiRes) → w × 2h
//   w > 256, h > 239: QvlBlendHiRes with blend, else QvlCopyFrame → w × h
QvlScaler QvlSelectScaler(int32_t videoMode, int32_t width, int32_t height, bool blend);

// Output size of what QvlSelectScaler picks for this input (no side
// effects); {0, 0} when it picks none or the input is empty.
struct QvlScaledSize {
  int32_t width;
  int32_t height;
};
QvlScaledSize QvlScaledFrameSize(int32_t videoMode, int32_t width, int32_t height, bool blend);

// 2 × 2 scalers of the table.
void QvlScaleBlocky(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleTV(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleSmooth(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleSuperEagle(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScale2xSaI(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleSuper2xSaI(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleEPX(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleHq2x(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScale2xBR(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScale2xBRLv1(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleDDT(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleScanlines(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);
void QvlScaleDotMatrix(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);

// Line copies for wide (512) or tall (interlaced) frames.
void QvlCopyFrame(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);     // w × h
void QvlDoubleLines(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);   // w × 2h
void QvlDoublePixels(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);  // 2w × h
void QvlBlendHiRes(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);    // w × h
void QvlScaleTVHiRes(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height);  // w × 2h

// One-time colour tables of hq2x and the 2xBR family (built by their first
// call; exposed for tests and for building before the first frame).
void QvlBuildHqYuvTable();
void QvlBuildLumaTable();
uint32_t QvlHqYuv(uint16_t pixel);     // Y << 16 | U << 8 | V
int32_t QvlXbrLuma(uint16_t pixel);    // 0 (black) .. 13388 (white)
