// Frames for the scaler tests: a source in a buffer exactly its size (so a
// read past the frame leaves the buffer), and a destination whose pixels
// outside the expected output keep a marker.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scalers.h"

namespace scaler_test {

struct Image {
  int32_t width = 0, height = 0, pitch = 0;  // pitch in pixels
  std::vector<uint16_t> px;
  Image() = default;
  Image(int32_t w, int32_t h, int32_t p, uint16_t fill) : width(w), height(h), pitch(p) {
    px.assign(size_t(p) * size_t(h > 0 ? h : 1), fill);
  }
  uint16_t &at(int32_t x, int32_t y) { return px[size_t(y) * pitch + x]; }
  uint16_t at(int32_t x, int32_t y) const { return px[size_t(y) * pitch + x]; }
  int32_t PitchBytes() const { return pitch * 2; }
};

// A w × h source with its lines packed back to back, from rows of text: each
// character picks a colour from the palette by its position in `keys`.
inline Image Source(int32_t w, int32_t h, uint16_t fill) { return Image(w, h, w, fill); }

inline Image FromRows(const std::vector<const char *> &rows, const char *keys,
                      const std::vector<uint16_t> &palette) {
  int32_t h = int32_t(rows.size()), w = int32_t(std::char_traits<char>::length(rows[0]));
  Image img(w, h, w, 0);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const char *k = std::char_traits<char>::find(keys, std::char_traits<char>::length(keys), rows[y][x]);
      img.at(x, y) = palette[size_t(k - keys)];
    }
  return img;
}

const uint16_t kMarker = 0xDEAD;

// Room for ow × oh output plus a margin of marker pixels right and below.
inline Image Dest(int32_t ow, int32_t oh) { return Image(ow + 3, oh + 2, ow + 3, kMarker); }

inline void Scale(QvlScaler s, const Image &src, Image &dst, int32_t w, int32_t h) {
  s(src.px.data(), src.PitchBytes(), dst.px.data(), dst.PitchBytes(), w, h);
}
inline void Scale(QvlScaler s, const Image &src, Image &dst) { Scale(s, src, dst, src.width, src.height); }

// Pixels outside the top-left ow × oh block that no longer hold the marker.
inline int WrittenOutside(const Image &dst, int32_t ow, int32_t oh) {
  int n = 0;
  for (int32_t y = 0; y < dst.height; y++)
    for (int32_t x = 0; x < dst.pitch; x++)
      if ((x >= ow || y >= oh) && dst.at(x, y) != kMarker) n++;
  return n;
}

inline int Written(const Image &dst) {
  int n = 0;
  for (uint16_t p : dst.px) n += p != kMarker;
  return n;
}

// Per-field helpers written from the pixel format, independent of the library.
inline int R(uint16_t p) { return p >> 11; }
inline int G(uint16_t p) { return (p >> 5) & 63; }
inline int B(uint16_t p) { return p & 31; }
inline uint16_t Rgb(int r, int g, int b) { return uint16_t((r << 11) | (g << 5) | b); }

}  // namespace scaler_test

namespace scaler_test {

// Per-field means written from the arithmetic, rounding down.
inline uint16_t Mean2(uint16_t a, uint16_t b) {
  return Rgb((R(a) + R(b)) / 2, (G(a) + G(b)) / 2, (B(a) + B(b)) / 2);
}
inline uint16_t Mean4(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return Rgb((R(a) + R(b) + R(c) + R(d)) / 4, (G(a) + G(b) + G(c) + G(d)) / 4, (B(a) + B(b) + B(c) + B(d)) / 4);
}

// A frame with no two equal neighbours in most places, and no 0x8000 pixel.
inline Image Gradient(int32_t w, int32_t h) {
  Image img = Source(w, h, 0);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) img.at(x, y) = Rgb(x & 31, y & 63, (x + y) & 31);
  return img;
}

// Deterministic noise over a few colours (flat runs and edges both occur).
inline Image Noise(int32_t w, int32_t h, uint32_t seed) {
  static const uint16_t colours[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x4208, 0x8410, 0x39E7};
  Image img = Source(w, h, 0);
  for (auto &p : img.px) {
    seed = seed * 1103515245u + 12345u;
    p = colours[(seed >> 16) & 7];
  }
  return img;
}

}  // namespace scaler_test
