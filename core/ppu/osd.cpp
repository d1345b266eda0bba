// On-screen text and overlays drawn into the frame itself: messages, clock,
// renderer, frame rate, watched values, controller input, movie frame and
// crosshairs, with a built-in outlined 8 x 9 font.
#include <cstdio>
#include <cstring>
#include <ctime>
#include "byteorder.h"
#include "input/controls.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"
#include "state/snapshot.h"

// 224 glyphs for the bytes 0x20-0xFF in 14 groups of 16; each group is 9
// rows of 128 characters, glyph k in characters 8k-8k+7. '#' ink, '.' outline
// (black), ' ' transparent.
const char BuiltinFont[14][9][129] = {
    {  // 0x20-0x2F
        "           .      . .     . .     ...    .   .    ..       .       .      .                                                  .  ",
        "          .#.    .#.#.   .#.#.   .###.  .#. .#.  .##.     .#.     .#.    .#.     . . .     .                                .#. ",
        "          .#.    .#.#.  .#####. .#.#.    . .#.  .#..#.    .#.    .#.      .#.   .#.#.#.  ..#..           ....              .#.  ",
        "          .#.     . .    .#.#.   .###.    .#.    .##..     .     .#.      .#.    .###.  .#####.         .####.            .#.   ",
        "          .#.           .#####.   .#.#.  .#. .  .#..##.          .#.      .#.   .#.#.#.  ..#..     .     ....            .#.    ",
        "           .             .#.#.   .###.  .#. .#. .#..#.           .#.      .#.    . . .     .      .#.              .    .#.     ",
        "          .#.             . .     .#.    .   .   .##.#.           .#.    .#.                      .#.             .#.    .      ",
        "           .                       .              .. .             .      .                      .#.               .            ",
        "                                                                                                  .                             ",
    },
    {  // 0x30-0x3F
        "  .       .      ...     ...     .  .    ....     ..     ....     ..      ..                        .             .       ..    ",
        " .#.     .#.    .###.   .###.   .#..#.  .####.   .##.   .####.   .##.    .##.      .       .       .#.   ....    .#.     .##.   ",
        ".#.#.   .##.     ...#.   ...#.  .#..#.  .#...   .#..     ...#.  .#..#.  .#..#.    .#.     .#.     .#.   .####.    .#.   .#..#.  ",
        ".#.#.    .#.     .##.    .##.   .####.  .###.   .###.     .#.    .##.   .#..#.     .       .     .#.     ....      .#.   ..#.   ",
        ".#.#.    .#.    .#..      ..#.   ...#.   ...#.  .#..#.   .#.    .#..#.   .###.     .       .      .#.   .####.    .#.    .#.    ",
        ".#.#.    .#.    .#...    ...#.     .#.   ...#.  .#..#.   .#.    .#..#.    ..#.    .#.     .#.      .#.   ....    .#.      .     ",
        " .#.    .###.   .####.  .###.      .#.  .###.    .##.    .#.     .##.    .##.      .     .#.        .             .      .#.    ",
        "  .      ...     ....    ...        .    ...      ..      .       ..      ..              .                               .     ",
        "                                                                                                                                ",
    },
    {  // 0x40-0x4F
        "  ...     ..     ...      ..     ...     ....    ....     ...    .  .    ...       ..    .  .    .       .   .   .  .     ..    ",
        " .###.   .##.   .###.    .##.   .###.   .####.  .####.   .###.  .#..#.  .###.     .##.  .#..#.  .#.     .#. .#. .#..#.   .##.   ",
        ".#...#. .#..#.  .#..#.  .#..#.  .#..#.  .#...   .#...   .#...   .#..#.   .#.       .#.  .#.#.   .#.     .##.##. .##.#.  .#..#.  ",
        ".#.###. .#..#.  .###.   .#. .   .#..#.  .###.   .###.   .#.##.  .####.   .#.       .#.  .##.    .#.     .#.#.#. .#.##.  .#..#.  ",
        ".#.#.#. .####.  .#..#.  .#. .   .#..#.  .#..    .#..    .#..#.  .#..#.   .#.     . .#.  .#.#.   .#.     .#...#. .#..#.  .#..#.  ",
        ".#.##.  .#..#.  .#..#.  .#..#.  .#..#.  .#...   .#.     .#..#.  .#..#.   .#.    .#..#.  .#..#.  .#...   .#. .#. .#..#.  .#..#.  ",
        " .###.  .#..#.  .###.    .##.   .###.   .####.  .#.      .###.  .#..#.  .###.    .##.   .#..#.  .####.  .#. .#. .#..#.   .##.   ",
        "  ...    .  .    ...      ..     ...     ....    .        ...    .  .    ...      ..     .  .    ....    .   .   .  .     ..    ",
        "                                                                                                                                ",
    },
    {  // 0x50-0x5F
        " ...      ..     ...      ...    .....   .  .    .   .   .   .   .   .   .   .   ....     ..     .        ..       .            ",
        ".###.    .##.   .###.    .###.  .#####. .#..#.  .#. .#. .#. .#. .#. .#. .#. .#. .####.   .##.   .#.      .##.     .#.           ",
        ".#..#.  .#..#.  .#..#.  .#...    ..#..  .#..#.  .#. .#. .#...#.  .#.#.   .#.#.   ...#.   .#.     .#.      .#.    .#.#.          ",
        ".#..#.  .#..#.  .#..#.   .##.     .#.   .#..#.  .#. .#. .#.#.#.   .#.     .#.     .#.    .#.      .#.     .#.   .#. .#.         ",
        ".###.   .#..#.  .###.     ..#.    .#.   .#..#.   .#.#.  .#.#.#.   .#.     .#.    .#.     .#.       .#.    .#.    .   .          ",
        ".#..    .#.#.   .#.#.    ...#.    .#.   .#..#.   .#.#.  .##.##.  .#.#.    .#.   .#...    .#.        .#.   .#.                   ",
        ".#.      .#.#.  .#..#.  .###.     .#.    .##.     .#.   .#. .#. .#. .#.   .#.   .####.   .##.        .   .##.            .....  ",
        " .        . .    .  .    ...       .      ..       .     .   .   .   .     .     ....     ..              ..            .#####. ",
        "                                                                                                                         .....  ",
    },
    {  // 0x60-0x6F
        "  .              .                  .              .             .        .        .     .       ..                             ",
        " .#.      ..    .#.       ..       .#.    ..      .#.     ...   .#.      .#.      .#.   .#. .   .##.     .. .    ...      ..    ",
        "  .#.    .##.   .#..     .##.     ..#.   .##.    .#.#.   .###.  .#..     ..       ..    .#..#.   .#.    .##.#.  .###.    .##.   ",
        "   .      ..#.  .###.   .#..     .###.  .#..#.   .#..   .#..#.  .###.   .##.     .##.   .#.#.    .#.    .#.#.#. .#..#.  .#..#.  ",
        "         .###.  .#..#.  .#.     .#..#.  .####.  .###.   .#..#.  .#..#.   .#.      .#.   .##.     .#.    .#.#.#. .#..#.  .#..#.  ",
        "        .#..#.  .#..#.  .#..    .#..#.  .#...    .#.     .###.  .#..#.   .#.      .#.   .#.#.    .#.    .#.#.#. .#..#.  .#..#.  ",
        "         .###.  .###.    .##.    .###.   .##.    .#.      ..#.  .#..#.  .###.    ..#.   .#..#.  .###.   .#...#. .#..#.   .##.   ",
        "          ...    ...      ..      ...     ..      .      .##.    .  .    ...    .##.     .  .    ...     .   .   .  .     ..    ",
        "                                                          ..                     ..                                             ",
    },
    {  // 0x70-0x7F
        "                                  .                                                        .       .      .                     ",
        " ...      ...    . ..     ...    .#.     .  .    .   .   .   .   .  .    .  .    ....     .#.     .#.    .#.      . .           ",
        ".###.    .###.  .#.##.   .###.   .#.    .#..#.  .#. .#. .#. .#. .#..#.  .#..#.  .####.   .#.      .#.     .#.    .#.#.          ",
        ".#..#.  .#..#.  .##..   .#...   .###.   .#..#.  .#. .#. .#...#. .#..#.  .#..#.   ...#.  .##.      .#.     .##.  .#.#.           ",
        ".#..#.  .#..#.  .#.      .##.    .#.    .#..#.   .#.#.  .#.#.#.  .##.   .#..#.   .##.    .#.      .#.     .#.    . .            ",
        ".###.    .###.  .#.      ...#.   .#.    .#..#.   .#.#.  .#.#.#. .#..#.   .###.  .#...    .#.      .#.     .#.                   ",
        ".#..      ..#.  .#.     .###.     .#.    .###.    .#.    .#.#.  .#..#.    ..#.  .####.    .#.     .#.    .#.                    ",
        ".#.        .#.   .       ...       .      ...      .      . .    .  .    .##.    ....      .       .      .                     ",
        " .          .                                                             ..                                                    ",
    },
    {  // 0x80-0x8F
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
    },
    {  // 0x90-0x9F
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
    },
    {  // 0xA0-0xAF
        "                 ...                             .....                                                                          ",
        "                .###.                           .#####.                                                                         ",
        "                .#..       .              ..     ....#.  ....       .     .      ...       .      .      ...     ....    . . .  ",
        "         ...    .#.       .#.            .##.   .#####. .####.     .#.   .#..   .###.    ..#.    .#..   .###.   .####.  .#.#.#. ",
        "        .###.   .#.       .#.    .       .##.    ....#.  ..#.    ..#.   .####.   .#.    .####.  .####.   ..#.    ...#.  .#.#.#. ",
        "        .#.#.    .       ..#.   .#.       ..      ..#.   .#.    .###.    ...#.   .#..    .##.    .#.#.   ..#.    .###.   ...#.  ",
        "        .###.           .###.    .#.             .##.   .#.      ..#.     .#.   .####.  .#.#.    .#..   .####.  .####.   .##.   ",
        "         ...             ...      .               ..     .         .       .     ....    . .      .      ....    ....     ..    ",
        "                                                                                                                                ",
    },
    {  // 0xB0-0xBF
        "         .....       .     .                .      .       .      .       .               . .    ..               .      .   .  ",
        "        .#####.     .#.  ..#..   .....   ...#.   ..#..   ..#..   .#...   .#...   .....   .#.#.  .##. .   .....   .#...  .#. .#. ",
        " .....   ....#.    .#.  .#####. .#####. .#####. .#####. .#####.  .####.  .####. .#####. .#####.  .. .#. .#####. .#####. .#. .#. ",
        ".#####.   .##.    .##.  .#...#.  ..#..   ..##.   ..#.#.  ..#..  .#...#. .#..#.   ....#.  .#.#.  .##..#.  ....#.  .#..#.  .#..#. ",
        " .....    .#.    .#.#.   .  .#.   .#.    .#.#.    .#.#. .#####.  . .#.   . .#.      .#.   ..#.   .. .#.    .#.   .#.#.    . .#. ",
        "          .#.     ..#.    ..#.   ..#..  .#..#.   .#..#.  ..#..   ..#.     .#.    ....#.   .#.    ...#.   ..##.   .#...    ..#.  ",
        "         .#.       .#.   .##.   .#####.  ..##.  .#..#.    .#.   .##.     .#.    .#####.  .#.    .###.   .##..#.   .###.  .##.   ",
        "          .         .     ..     .....     ..    .  .      .     ..       .      .....    .      ...     ..  .     ...    ..    ",
        "                                                                                                                                ",
    },
    {  // 0xC0-0xCF
        "  .         ..   . . .    ...     .        .             .....     .         .           .                         .     .....  ",
        " .#...   ...##. .#.#.#.  .###.   .#.     ..#..    ...   .#####.  ..#..      .#.   . .   .#. ..   .....    .      ..#..  .#####. ",
        " .####. .###..  .#.#.#.  .....   .#.    .#####.  .###.   ....#. .#####.     .#.  .#.#.  .#..##. .#####.  .#.    .#####.  ....#. ",
        ".#...#.  ..#..   . ..#. .#####.  .##.    ..#..    ...    .#.#.   ...#.     .#.   .#.#.  .###..   ....#. .#.#.    ..#..   . .#.  ",
        ".##.#.  .#####.     .#.  ..#..   .#.#.    .#.    .....    .#.     .##.    .#.   .#. .#. .#..       .#.   . .#.  .#.#.#. .#.#.   ",
        " ..#.    ..#..    ..#.    .#.    .#..    .#.    .#####.  .#.#.   .#.#.   .#.    .#. .#. .#....   ..#.       .#. .#.#.#.  .#.    ",
        ".##.     .#.     .##.    .#.     .#.    .#.      .....  .#. .   .#..#.  .#.      .   .   .####. .##.         .   ..#..    .#.   ",
        " ..       .       ..      .       .      .               .       .  .    .                ....   ..                .       .    ",
        "                                                                                                                                ",
    },
    {  // 0xD0-0xDF
        " ....      .         .   .....    .              .....    ...    .   .     .     .               .....   .       . .      .     ",
        ".####.    .#.     . .#. .#####.  .#...   ....   .#####.  .###.  .#. .#.   .#.   .#.      .....  .#####. .#.  .  .#.#.    .#.    ",
        " ....     .#.    .#..#.  ..#..  .#####. .####.   ....#.  .....  .#. .#.   .#.   .#.     .#####. .#...#.  .#..#.  .#.#.  .#.#.   ",
        " .###.   .#. .    .##.  .#####.  .#..#.  ...#.   .####. .#####. .#. .#.   .#..  .#.  .  .#...#.  .  .#.   . .#.   . .    .#.    ",
        " .....   .#..#.   .#.    ..#..    .#..   ...#.   ....#.  ....#.  .  .#.  .##.#. .#. .#. .#. .#.    .#.      .#.           .     ",
        ".#####. .#####.  .#.#.    .#..    .#.   .#####. .#####.   ..#.     .#.   .#.#.  .#..#.  .#...#.  ..#.    ...#.                  ",
        " .....   .....  .#. .     .###.   .#.    .....   .....   .##.     .#.   .#..#.  .###.   .#####. .##.    .###.                   ",
        "                 .         ...     .                      ..       .     .  .    ...     .....   ..      ...                    ",
        "                                                                                                                                ",
    },
    {  // 0xE0-0xEF
        "    .     .                                                                                                                     ",
        "   .#.   .#.       .     .....                                                                                                  ",
        "  .##.   .##.     .#.   .#####.                                                                                                 ",
        " .###.   .###.   .###.   .###.                                                                                                  ",
        "  .##.   .##.   .#####.   .#.                                                                                                   ",
        "   .#.   .#.     .....     .                                                                                                    ",
        "    .     .                                                                                                                     ",
        "                                                                                                                                ",
        "                                                                                                                                ",
    },
    {  // 0xF0-0xFF
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
        "                                                                                                                                ",
    },
};

// Colours in 5-6-5 RGB layout, picked by the low four bits of the index QvlPaintCrosshair gets.
// Entries 0 and 1 are both black, yet differ in use: index 0 means a transparent cell and never
// reaches the table, while index 1 paints solid black. Entry 0 is read only for index values such
// as 16, where the blend bit is set and the colour bits are zero.
const uint16_t CrosshairColours[16] = {0,      0,      0x4208, 0x8430, 0xBDF7, 0xFFFF, 0xF800, 0xFC20,
                                       0xFFE0, 0x07E0, 0x07FF, 0x05FF, 0x001F, 0xB81F, 0xF81F, 0xF810};

namespace {

// The first two must match the shape of BuiltinFont. The advance is one less than the width, so
// neighbouring glyphs share one column. That works because blank cells leave the frame alone: a
// glyph does not wipe out the last column of the one before it.
constexpr int kGlyphWidth = 8, kGlyphHeight = 9, kAdvance = 7;

// Asked for again with each glyph, so a changed setting shows from the next glyph drawn. The
// fallback 0xFFFF is white in the 5-6-5 frame.
uint16_t InkColour() {
  // The loader sets the colour; an unset one (0) would vanish in the outline.
  return EmulatorSettings.FontColour ? EmulatorSettings.FontColour : 0xFFFF;
}

int32_t RowLine(int row) {
  // Row 0 and negative rows land on the bottom row. There is no clamp at the other end: row 25 on
  // 224 lines gives -1, and DrawGlyph then drops the glyphs of that line.
  if (row < 1) row = 1;
  return int32_t(PpuInternalState.RenderedHeight) - kGlyphHeight * row;
}

// Draws one glyph with its top-left corner at (x, line) when it fits the frame.
void DrawGlyph(uint8_t code, int32_t x, int32_t line) {
  // Taken as signed numbers so that the comparisons with a negative x or line below hold. In
  // unsigned arithmetic a negative position would look like a huge one.
  const int32_t width = int32_t(PpuInternalState.RenderedWidth), height = int32_t(PpuInternalState.RenderedHeight);
  // A glyph is drawn whole or not at all, which is why the loops below write without testing each
  // pixel. The test on the code also keeps code - 0x20 from going negative as a table index. At
  // the upper end 0xFF gives group 13, column 120, the last cell block of the font.
  if (code < 0x20 || x < 0 || x + kGlyphWidth > width || line < 0 || line + kGlyphHeight > height) return;
  // Counted in 16-bit pixels, not bytes, since it is added to a uint16_t pointer.
  const uint32_t stride = GraphicsState.FrameStridePixels;
  uint16_t *p = GraphicsState.MainColourBuffer + uint32_t(line) * stride + uint32_t(x);
  const uint16_t ink = InkColour();
  // The high bits choose the group of 16 glyphs and the low four the place within it. For 'A'
  // (0x41) the offset is 0x21, which gives group 2 and column 8, the second glyph of the 0x40
  // group.
  const int group = (code - 0x20) >> 4, column = ((code - 0x20) & 15) * kGlyphWidth;
  for (int r = 0; r < kGlyphHeight; r++, p += stride) {
    const char *cells = &BuiltinFont[group][r][column];
    for (int c = 0; c < kGlyphWidth; c++) {
      // Any cell that is neither '#' nor '.' leaves the frame pixel as it was, so the picture
      // shows through around the outline.
      if (cells[c] == '#')
        p[c] = ink;
      else if (cells[c] == '.')
        p[c] = 0;
    }
  }
}

// Characters that fit on a line from x: each glyph is 8 wide and advances 7.
int32_t CharsFrom(int32_t x) {
  const int32_t width = int32_t(PpuInternalState.RenderedWidth);
  // Zero tells QvlDrawWrappedText to draw nothing. It also keeps the division below from seeing a
  // negative number. A caller that aligns to the right edge can get here with a negative x on a
  // narrow frame, and its text is then left out.
  if (x < 0 || x + kGlyphWidth > width) return 0;
  // The first glyph needs 8 pixels and each further one 7. With width 256 and x = 1 this is 247 /
  // 7 + 1 = 36, and the last glyph covers pixels 246 to 253.
  return (width - x - kGlyphWidth) / kAdvance + 1;
}

// Watched value: Size bytes little-endian from the watch copy; bytes outside
// the copy (an address below $7E0000 or past its end) read as 0.
void FormatWatch(char *line, size_t size, const SWatchEntry &e) {
  // Clamped to 0-4 because the value is gathered in 32 bits and the shift 8 * b must stay below
  // 32. The printed size further down is still the entry's own number, not this one.
  const int bytes = e.Size < 0 ? 0 : e.Size > 4 ? 4 : e.Size;
  uint32_t value = 0;
  for (int b = 0; b < bytes; b++) {
    // Unsigned arithmetic lets one comparison cover both ends: address 0x7DFFFF becomes
    // 0xFFFFFFFF, which is as far out of range as an address past the end of the copy. Each byte
    // is tested by itself, so a value that straddles the end keeps the bytes that lie inside.
    const uint32_t at = e.Address + uint32_t(b) - 0x7E0000u;
    if (at < sizeof WatchCopy) value |= uint32_t(WatchCopy[at]) << (8 * b);
  }
  // The description is copied and ended by hand, so that %s stops inside the array even when the
  // text fills it to the last byte. In that case the last character is lost.
  char name[sizeof e.Description];
  memcpy(name, e.Description, sizeof name - 1);
  name[sizeof name - 1] = 0;
  // Format 1 prints unsigned decimal, 3 prints hexadecimal and any other number prints signed
  // decimal. The letter after the size (u, x or s) shows which one was used.
  if (e.Format == 1) {
    snprintf(line, size, "%s,%du = %u", name, int(e.Size), unsigned(value));
  } else if (e.Format == 3) {
    snprintf(line, size, "%s,%dx = %X", name, int(e.Size), unsigned(value));
  } else {
    // Four bytes already fill the int32_t with their sign in place, so only the shorter sizes need
    // the extension below.
    int32_t v = int32_t(value);
    // Size 0 has to stay out, as 8 * bytes - 1 would be a negative shift count.
    if (bytes > 0 && bytes < 4) {
      // Flipping the sign bit and then subtracting its weight extends the sign. For one byte 0xFF:
      // 0xFF ^ 0x80 = 127, and 127 - 128 = -1. For 0x05: 0x85 = 133, and 133 - 128 = 5.
      const uint32_t sign = 1u << (8 * bytes - 1);
      v = int32_t(value ^ sign) - int32_t(sign);
    }
    snprintf(line, size, "%s,%ds = %d", name, int(e.Size), int(v));
  }
}

// The port comes in already numbered from 1, as it is to be shown, while id is the 0-based joypad
// number that QvlGetJoypadButtons takes and has 1 added only for display.
void DrawJoypadLine(int port, int id, int row) {
  // Positions 6-20 of the line, in display order: glyph and button bit.
  static const struct {
    // The four direction entries use font codes 0xE0-0xE3, which hold the arrow shapes. Where char
    // is signed they are negative here, but QvlDrawWrappedText reads the text as uint8_t and gets
    // the same codes back.
    char glyph;
    uint16_t bit;
  } kButtons[15] = {{char(0xE0), 0x0200}, {char(0xE2), 0x0800}, {char(0xE1), 0x0100}, {char(0xE3), 0x0400},
                    {'0', 0x0002},        {'A', 0x0080},        {'B', 0x8000},        {'Y', 0x4000},
                    {'X', 0x0040},        {'1', 0x0004},        {'L', 0x0020},        {'R', 0x0010},
                    {'2', 0x0008},        {'S', 0x1000},        {'s', 0x2000}};
  char line[64];
  // The run of spaces makes the string longer than the last button position, 20. The loop below
  // therefore overwrites characters inside the string, and the terminator stays behind them.
  snprintf(line, sizeof line, "#%d %d:                  ", port, id + 1);
  const uint16_t buttons = QvlGetJoypadButtons(id);
  // A button that is not held puts a space in its place, so each button keeps its column and the
  // line does not shift as buttons come and go.
  for (int i = 0; i < 15; i++) line[6 + i] = (buttons & kButtons[i].bit) ? kButtons[i].glyph : ' ';
  QvlDrawText(line, row, 1);
}

// Gives the letter when the bit is set and a space otherwise, which keeps the width of the
// formatted lines constant.
char Flag(const uint8_t byte, int bit, char c) { return (byte >> bit) & 1 ? c : ' '; }
// Coordinates are two little-endian bytes with a sign, so a position left of or above the screen
// reads as negative. The bytes FB FF give -5, which %03d prints as -05.
int Position(const uint8_t *p) { return int16_t(qvl::LoadLE16(p)); }

// The Super Scope line; the M.A.C.S. rifle shows the same with 0-based numbers.
bool DrawScopeLine(int port, int shownPort, int shownId, int row) {
  // Bytes 0-1 and 2-3 hold the two coordinates; the top four bits of byte 4 hold the flags. Byte 5
  // is not shown.
  uint8_t r[6];
  // With no data nothing is drawn, and the false result lets QvlDrawInputDisplay keep the row for
  // the next device.
  if (!QvlGetSuperscopeFrameData(port, r)) return false;
  char line[64];
  snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c%c%c", shownPort, shownId, Position(r), Position(r + 2),
           Flag(r[4], 7, 'F'), Flag(r[4], 6, 'C'), Flag(r[4], 5, 'T'), Flag(r[4], 4, 'P'));
  QvlDrawText(line, row, 1);
  return true;
}

}  // namespace

// The frame counter line: a movie's, or the network session's.
static bool FrameCounterShown() {
  // The text is tested only for the network session. An active movie counts as shown even while
  // its text is empty. QvlDrawInputDisplay and QvlDrawInfoLines both rely on this one test, so the
  // row kept free and the row written stay in agreement.
  return EmulatorSettings.DisplayFrameCount && (QvlMovieActive() || (EmulatorSettings.NetPlay && MovieStatusText[0]));
}

// One line per device from the bottom up, above the movie line when that shows.
void QvlDrawInputDisplay() {
  // Row 1 is the bottom line and belongs to the frame counter when there is one. From here row
  // always names the next free line, and it must move up only after a device has really used it.
  int row = FrameCounterShown() ? 2 : 1;
  char line[64];
  for (int port = 0; port < 2; port++) {
    // Zero matches none of the cases below, so a port whose kind is left untouched takes no line.
    int kind = 0;
    int8_t ids[4];
    QvlGetController(port, &kind, &ids[0], &ids[1], &ids[2], &ids[3]);
    const int shown = port + 1;
    switch (kind) {
      case 1:
        DrawJoypadLine(shown, ids[0], row++);
        break;
      // One port with up to four joypads. An id of -1 marks an empty place, which is skipped
      // without using up a row, so the lines stay packed together.
      case 5:
        for (int8_t id : ids)
          if (id != -1) DrawJoypadLine(shown, id, row++);
        break;
      case 2: {
        // Two 16-bit coordinates followed by one byte of buttons, with the left button in bit 6
        // and the right in bit 7.
        uint8_t r[5];
        // Leaves the switch before row++ is reached, so a mouse without data leaves no gap in the
        // display.
        if (!QvlGetMouseFrameData(port, r)) break;
        snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c", shown, ids[0] + 1, Position(r), Position(r + 2),
                 Flag(r[4], 6, 'L'), Flag(r[4], 7, 'R'));
        QvlDrawText(line, row++, 1);
        break;
      }
      // The helper draws but does not touch the row; it is advanced here only on success. The
      // numbers passed are counted from 1.
      case 3:
        if (DrawScopeLine(port, shown, ids[0] + 1, row)) row++;
        break;
      // Same layout as the case for kind 3, but the port and id go in as they are, without the 1
      // added.
      case 6:
        if (DrawScopeLine(port, port, ids[0], row)) row++;
        break;
      case 4: {
        // Two guns share this record, and their fields alternate. The first coordinates are at
        // bytes 0 and 2 and the second ones at 4 and 6, so the first gun reads 0 and 4 and the
        // second reads 2 and 6. In byte 8 the first gun has bits 7 and 5 and the second 6 and 4.
        // Bytes 9 and 10 each serve one gun as a whole-byte flag.
        uint8_t r[11];
        if (!QvlGetJustifierFrameData(port, r)) break;
        snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c%c / (%03d,%03d) %c%c%c", shown, ids[0] + 1,
                 Position(r), Position(r + 4), Flag(r[8], 7, 'T'), Flag(r[8], 5, 'S'), r[9] ? 'O' : ' ',
                 Position(r + 2), Position(r + 6), Flag(r[8], 6, 'T'), Flag(r[8], 4, 'S'), r[10] ? 'O' : ' ');
        QvlDrawText(line, row++, 1);
        break;
      }
      default:
        break;
    }
  }
}

// Single-line form: the text is cut at the right edge or at its first control character, whichever
// comes first.
void QvlDrawText(const char *text, int row, int x) { QvlDrawWrappedText(text, row, x, false); }

// Draws from pixel column x on the given row, counted from the bottom, and moves down a line when
// wrapping. Position and count are kept apart from the drawing, so a glyph that DrawGlyph rejects
// still takes up its place.
void QvlDrawWrappedText(const char *text, int row, int x, bool wrap) {
  if (!text || !GraphicsState.MainColourBuffer) return;
  // Read as unsigned so that the font codes from 0x80 up pass the tests against 0x20. As signed
  // characters they would be negative and count as control codes.
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  const int32_t w = CharsFrom(x);
  // An empty text, a start column with no room for one glyph, or a control character in first
  // place all end the call with nothing drawn, wrapping or not.
  if (!s[0] || w == 0 || s[0] < 0x20) return;
  const int32_t height = int32_t(PpuInternalState.RenderedHeight);
  // The start line may be negative for a high row on a low frame. Such a line is walked through
  // without being visible, and a wrapping text can still come into view further down.
  int32_t penX = x, line = RowLine(row), c = 0;
  for (; *s; s++) {
    // A full line is noticed only when another character follows, so a text that exactly fills the
    // line does not wrap.
    if (c >= w || *s < 0x20) {
      if (!wrap) return;
      line += kGlyphHeight;
      // After a full line c equals w, so this brings the pen back to x and the next statement
      // brings the count to 0. With x = 1 and w = 36 the pen stands at 253, and 253 - 252 = 1.
      penX -= kAdvance * w;
      c -= w;
      // RowLine places rows in steps of 9 from the bottom, so a wrapping text that starts at row 5
      // gets at most five lines before line equals height.
      if (line >= height) return;
      if (*s < 0x20) {
        c++;
        continue;
      }
    }
    DrawGlyph(*s, penX, line);
    penX += kAdvance;
    c++;
  }
}

// Draws the status displays in a fixed order, each under its own setting. What comes later lies
// over what came earlier where they share pixels, and the message comes last.
void QvlDrawInfoLines(uint16_t *frame, uint32_t stride, uint32_t width, uint32_t height, int flag) {
  // Everything is drawn through the frame-buffer fields; the arguments only
  // mirror them.
  (void)frame, (void)stride, (void)width, (void)height, (void)flag;
  // Returning here also leaves the frame-rate counters below untouched, as they are only brought
  // up to date while drawing.
  if (!GraphicsState.MainColourBuffer) return;
  const int w = int(PpuInternalState.RenderedWidth);
  // One buffer serves all the displays in turn, each drawn before the next is formatted. snprintf
  // cuts longer text to 63 characters.
  char line[64];
  if (EmulatorSettings.DisplayTime) {
    const time_t now = time(nullptr);
    struct tm local;
    // If the local time can't be worked out the result is null, and the clock is left out rather
    // than printed from an unset structure.
    if (localtime_r(&now, &local)) {
      snprintf(line, sizeof line, "%02u:%02u", unsigned(local.tm_hour), unsigned(local.tm_min));
      QvlDrawText(line, 1, 0);
    }
  }
  if (EmulatorSettings.DisplayRenderer) {
    // Not static, so the flags are read from the settings again on each call.
    const struct {
      bool on;
      const char *name;
    } kinds[] = {{EmulatorSettings.RendererSoftware, "Render: Software"},
                 {EmulatorSettings.RendererOpenGL, "Render: OpenGL (MiniGL)"},
                 {EmulatorSettings.RendererCompositing, "Render: Compositing (Hardware)"},
                 {EmulatorSettings.RendererOmbril, "Render: Ombril (Ogles2)"}};
    // Comes before InfoText is tested and printed below, and runs even when the clock keeps that
    // text off the screen.
    QvlQueryExecInfoString();
    for (const auto &k : kinds)
      if (k.on) QvlDrawText(k.name, 24, 0);
    // The clock and this text both use row 1, and the clock takes precedence.
    if (!EmulatorSettings.DisplayTime && InfoText) {
      // Passed as an argument to %s, so a percent sign inside the text is printed as it stands and
      // not taken as a format.
      snprintf(line, sizeof line, "%s", InfoText);
      // Starting 246 pixels from the right edge leaves room for (246 - 8) / 7 + 1 = 35 characters
      // at any frame width. Longer text is cut there, and a frame narrower than 246 shows none of
      // it.
      QvlDrawText(line, 1, w - 246);
    }
  }
  if (EmulatorSettings.DisplayFrameRate) {
    // The rate over the last whole wall-clock seconds, kept until the second changes.
    static time_t lastSecond = 0;
    // These keep their values between calls: the frame total at the last update and the rate shown
    // until the next one. A lastSecond of 0 means that no measurement has begun.
    static uint32_t lastFrames = 0, rate = 0;
    const time_t now = time(nullptr);
    const uint32_t total = PpuInternalState.TotalFrames;
    // The first call only sets the starting point, so the display reads 0 fps until a later second
    // has brought new frames.
    if (lastSecond == 0) {
      lastSecond = now;
      // The second condition keeps the unsigned difference from wrapping when the total has not
      // gone past the stored one. In that case the old rate stays on screen.
      lastFrames = total;
    } else if (now != lastSecond && total > lastFrames) {
      // Dividing by the seconds that have passed evens out calls that come far apart: 120 frames
      // over 2 seconds give 60. The divisor is not zero because the second has changed.
      rate = uint32_t((total - lastFrames) / uint32_t(now - lastSecond));
      lastFrames = total;
      lastSecond = now;
    }
    // snprintf returns the number of characters, which the next line needs for placing the text.
    int n = snprintf(line, sizeof line, "%u fps", unsigned(rate));
    // n glyphs take 7n + 1 pixels. "60 fps" has 6 characters, so on a frame 256 wide it starts at
    // 213; the last glyph starts at 248 and ends exactly at the right edge.
    QvlDrawText(line, 2, w - 1 - kAdvance * n);
    snprintf(line, sizeof line, "%02d/%02d", int(PpuInternalState.DisplayedFrameRate), int(Memory.FramesPerSecond));
    // Five characters such as 60/60 take 5 * 7 + 1 = 36 pixels, so the text ends at the right
    // edge. A longer string is cut after its fifth character.
    QvlDrawText(line, 1, w - 36);
  }
  if (EmulatorSettings.DisplayWatchedAddresses) {
    // The list ends at the first entry that is off, so entries after a gap are not shown. The
    // index is tested before the entry is read.
    for (int i = 0; i < 16 && WatchList[i].On; i++) {
      FormatWatch(line, sizeof line, WatchList[i]);
      // Rows count from the bottom, so the first entry is the lowest one and the list grows
      // upwards from row 6 to at most row 21.
      QvlDrawText(line, 6 + i, 1);
    }
  }
  if (EmulatorSettings.DisplayInput) QvlDrawInputDisplay();
  // Has to use the same test as QvlDrawInputDisplay, which has left row 1 free for this text.
  if (FrameCounterShown()) QvlDrawText(MovieStatusText, 1, 1);
  if (GraphicsState.InfoMessage && GraphicsState.InfoMessage[0])
    QvlDrawWrappedText(GraphicsState.InfoMessage, 5, 1, true);
}

// Paints a pattern of 15 x 15 characters, stored row after row without separators, with its middle
// cell at (x, y). The position is given in undoubled pixels. '#' takes the foreground index and
// '.' the background one.
void QvlPaintCrosshair(const char *pattern, int foreground, int background, int x, int y) {
  if (!pattern || !GraphicsState.MainColourBuffer) return;
  const bool wide = PpuInternalState.DoubleWidth != 0, tall = PpuInternalState.DoubleHeight != 0;
  // In a doubled direction each cell covers two pixels, so the crosshair keeps its size relative
  // to the picture.
  const int cw = wide ? 2 : 1, ch = tall ? 2 : 1;
  // Cell 7 is the middle of 15, hence the offset of 7 cells. For x = 100 in a doubled frame x0 is
  // 186, and the middle cell covers pixels 200 and 201, the same place as pixel 100 undoubled.
  const int x0 = wide ? 2 * x - 14 : x - 7, y0 = tall ? 2 * y - 14 : y - 7;
  const int rightLimit = wide ? 512 : 256;
  // The bottom limit grows with the doubling just as the right one does, since both are compared
  // with positions in the frame itself.
  const int bottomLimit = (tall ? 2 : 1) * int(PpuState.ScreenHeight);
  const uint32_t stride = GraphicsState.FrameStridePixels;
  for (int r = 0; r < 15 * ch; r++) {
    const int line = y0 + r;
    // Rows above the frame are skipped because later ones may still be inside. Past the bottom no
    // later row can be, so the loop ends. The columns below follow the same pattern.
    if (line < 0) continue;
    if (line >= bottomLimit) break;
    uint16_t *p = GraphicsState.MainColourBuffer + uint32_t(line) * stride;
    for (int c = 0; c < 15 * cw; c++) {
      const int px = x0 + c;
      if (px < 0) continue;
      if (px >= rightLimit) break;
      // The divisions undo the doubling: with both directions doubled, r = 29 and c = 29 give 14 *
      // 15 + 14 = 224, the last character of the pattern.
      const char cell = pattern[(r / ch) * 15 + c / cw];
      // Any character other than '#' and '.' counts as transparent, and so does a foreground or
      // background passed as 0.
      const int index = cell == '#' ? foreground : cell == '.' ? background : 0;
      if (index == 0) continue;  // transparent
      const uint16_t colour = CrosshairColours[index & 15];
      // Bit 4 of the index asks for an even mix with the picture, and the low four bits still
      // choose the colour. Index 22 therefore mixes in the same red that index 6 paints solid.
      if (index & 16) {
        const uint16_t old = p[px];
        // Averages the three channels at once. The mask 0xF7DE clears the lowest bit of each
        // channel, so that the shift does not push it into the neighbouring one. The last term
        // adds 1 back where both lowest bits were set. For 0xFFFF with 0xFFFF: 0x7BEF + 0x7BEF +
        // 0x0821 = 0xFFFF, so white stays white.
        p[px] = uint16_t(((old & 0xF7DE) >> 1) + ((colour & 0xF7DE) >> 1) + (old & colour & 0x0821));
      } else {
        p[px] = colour;
      }
    }
  }
}
