// The hires rows with colour math against the pair writer pixel by pixel:
// random tiles, depths and sub screens (with and without pixels of their
// own), every colour-math variant, flips, clipped rows and the line's ends.
#include <random>
#include <vector>
#include "core/ppu/tiledraw.h"
#include "render_fixture.h"

using namespace qvlrender;

namespace {

class RenderHiresMath : public RenderTest {};

template <int V>
void CompareRows(std::mt19937 &rng) {
  constexpr int32_t kStride = 512, kLines = 10;
  const size_t size = size_t(kStride) * (kLines + 2);
  auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
  std::vector<uint16_t> colour(size), sub(size), palette(256);
  std::vector<uint8_t> depth(size), subDepth(size);
  for (size_t i = 0; i < size; i++) {
    colour[i] = uint16_t(rng());
    sub[i] = uint16_t(rng());
    depth[i] = uint8_t(pick(4) ? pick(40) : 0);
  }
  for (auto &c : palette) c = uint16_t(rng());
  // Sub-screen lines: none of their own pixels, all, or some.
  for (int32_t y = 0; y < kLines + 2; y++) {
    const uint32_t kind = pick(3);
    for (int32_t x = 0; x < kStride; x++) {
      const bool present = kind == 1 || (kind == 2 && pick(2));
      subDepth[size_t(y * kStride + x)] = uint8_t(present ? 32 + pick(20) : pick(2));
    }
  }
  uint8_t entry[64];
  for (auto &p : entry) p = uint8_t(pick(3) ? pick(16) : 0);
  const uint32_t tile = pick(4) << 14;
  const uint32_t startRow = pick(8);
  const int32_t lineCount = 1 + int32_t(pick(8 - startRow));
  // The line's ends, odd and ordinary positions.
  static const uint32_t columns[] = {0, 2, 14, 250, 494, 495, 496, 498, 500, 510, 511};
  const uint32_t x0 = pick(2) ? columns[pick(sizeof columns / sizeof *columns)] : pick(512);
  const int32_t offset = kStride + int32_t(x0);
  int32_t first = 0, last = 8;
  if (pick(2)) {
    first = int32_t(pick(8));
    last = first + 1 + int32_t(pick(uint32_t(8 - first)));
  }
  const uint8_t beat = uint8_t(1 + pick(48)), write = uint8_t(1 + pick(48));

  PlotEnv e{};
  e.depth = depth.data();
  e.sub = sub.data();
  e.subDepth = subDepth.data();
  e.tile = palette.data();
  e.black = pick(4) == 0;
  e.draw = e.black ? BlackColourTable : palette.data();
  e.subTable = GraphicsState.ColourSubtractTable;
  e.fixed = rng() & 0xFFFF;

  std::vector<uint16_t> expectColour = colour;
  std::vector<uint8_t> expectDepth = depth;
  e.colour = expectColour.data();
  e.depth = expectDepth.data();
  int32_t step;
  const uint8_t *row = FirstRow<false>(entry, tile, startRow, step);
  for (int32_t l = 0; l < lineCount; l++, row += step)
    for (int32_t n = first; n < last; n++) {
      const uint8_t c = (tile & 0x4000) ? row[7 - n] : row[n];
      PixelWriterHires::Plot<V>(e, 0, c, offset + l * kStride + 2 * n, c, beat, write);
    }

  e.colour = colour.data();
  e.depth = depth.data();
  PlotTileRowsIn<PixelWriterHires, false, V>(e, beat, write, entry, tile, offset, startRow, lineCount, first, last);
  ASSERT_EQ(colour, expectColour) << "variant " << V << " column " << x0 << " pixels " << first << "-" << last;
  ASSERT_EQ(depth, expectDepth) << "variant " << V << " column " << x0;
}

template <int... Vs>
void CompareAll(std::mt19937 &rng, std::integer_sequence<int, Vs...>) {
  for (int trial = 0; trial < 300; trial++) (CompareRows<Vs>(rng), ...);
}

TEST_F(RenderHiresMath, RowsMatchThePairWriterPixelByPixel) {
  const uint32_t stride = GraphicsState.LineStride;
  GraphicsState.LineStride = 512;
  const uint8_t *clamp = BrightnessClampTable;
  std::mt19937 rng(37);
  CompareAll(rng, std::make_integer_sequence<int, COLOUR_MATH_VARIANTS>{});
  GraphicsState.LineStride = stride;
  BrightnessClampTable = clamp;
}

// Additions side by side: each five-bit field saturates on its own, bit 5
// of the operands plays no part and repeats bit 10 in the result; in words
// of four and of two colours.
template <class Word>
void CompareLanes(std::mt19937 &rng) {
  constexpr int n = sizeof(Word) / 2;
  static const int shifts[] = {0, 6, 11};
  for (int shift : shifts)
    for (uint32_t f = 0; f < 32; f++)
      for (uint32_t g = 0; g < 32; g++) {
        uint16_t a[n], b[n];
        for (int k = 0; k < n; k++) {
          const uint32_t keep = ~(31u << shift);
          a[k] = uint16_t((rng() & keep) | f << shift);
          b[k] = uint16_t((rng() & keep) | g << shift);
        }
        Word x, y;
        memcpy(&x, a, sizeof x);
        memcpy(&y, b, sizeof y);
        const Word r = ColourAddLanes(x, y);
        uint16_t got[n];
        memcpy(got, &r, sizeof r);
        for (int k = 0; k < n; k++) ASSERT_EQ(got[k], ColourAdd(a[k], b[k])) << a[k] << " + " << b[k];
      }
}

TEST(RenderColourLanes, AddsMatchColourAddForEveryFieldPair) {
  std::mt19937 rng(5);
  CompareLanes<uint64_t>(rng);
  CompareLanes<uint32_t>(rng);
}

}  // namespace
