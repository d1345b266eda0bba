// A window's picture against the emulated frame it shows, for frames of
// bands of pure colours. The OpenGL build's CRT shader blurs, darkens between
// scan lines and bends the edges, so each window row (or column) is judged by
// which colour channels it lights, averaged over the middle half of the
// picture, and the lines next to a band edge are left out.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The channels (bit 2 red, 1 green, 0 blue) that n pixels summing to r, g, b
// light; 0 for black.
inline int LitChannels(uint64_t r, uint64_t g, uint64_t b, uint64_t n) {
  const uint64_t top = std::max(r, std::max(g, b));
  if (top < 24 * n) return 0;
  return (r * 2 > top ? 4 : 0) | (g * 2 > top ? 2 : 0) | (b * 2 > top ? 1 : 0);
}
inline int LitChannels(uint32_t argb) { return LitChannels((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 1); }

struct SPicturePlace {
  double x, y, w, h;
};

// Where a picture of shape w × h must lie in a W × H window: over all of it,
// or (keepShape) as large as it fits with its shape kept, centred.
inline SPicturePlace ExpectedPicturePlace(int W, int H, double w, double h, bool keepShape) {
  if (!keepShape) return {0, 0, double(W), double(H)};
  const double a = w / h;
  if (double(W) / w < double(H) / h) return {0, (H - W / a) / 2, double(W), W / a};
  return {(W - a * H) / 2, 0, a * H, double(H)};
}

// Rows (rows true) or columns of the window (0xAARRGGBB pixels, top line
// first) whose lit channels differ from those of the frame line that lands
// there; lines gives the lit channels of each frame row (or column). Lines
// within tol pixels of a band edge or of the picture's edge are not judged;
// outside the picture the window must be black.
inline int BadPictureLines(int W, int H, const uint32_t *pixels, const SPicturePlace &p, bool rows,
                           const std::vector<int> &lines, double tol) {
  const int along = rows ? H : W;
  const double start = rows ? p.y : p.x, size = rows ? p.h : p.w;
  const double acrossStart = rows ? p.x : p.y, acrossSize = rows ? p.w : p.h;
  const double n = double(lines.size());
  int bad = 0;
  for (int i = 0; i < along; i++) {
    const double c = i + 0.5;
    uint64_t r = 0, g = 0, b = 0, count = 0;
    for (int j = int(acrossStart + acrossSize / 4); j < int(acrossStart + acrossSize * 3 / 4); j++) {
      const uint32_t px = rows ? pixels[size_t(i) * size_t(W) + size_t(j)] : pixels[size_t(j) * size_t(W) + size_t(i)];
      r += (px >> 16) & 0xFF, g += (px >> 8) & 0xFF, b += px & 0xFF, count++;
    }
    const int seen = LitChannels(r, g, b, count);
    if (c < start - tol || c > start + size + tol) {
      bad += seen != 0;
      continue;
    }
    if (c < start + tol || c > start + size - tol) continue;
    const double line = (c - start) * n / size;
    bool nearEdge = false;
    for (size_t k = 1; k < lines.size() && !nearEdge; k++)
      nearEdge = lines[k] != lines[k - 1] && std::abs(line - double(k)) * size / n < tol;
    if (nearEdge) continue;
    bad += seen != lines[std::min(size_t(line), lines.size() - 1)];
  }
  return bad;
}
