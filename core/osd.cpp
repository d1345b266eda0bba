// On-screen text and overlays drawn into the frame itself: messages, clock,
// frame rate and crosshairs, with a built-in outlined 8 x 9 font.
#include <cstdio>
#include <cstring>
#include <ctime>
#include "memmap.h"
#include "ppu.h"
#include "render.h"
#include "settings.h"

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

// Entries are 16-bit pixels with 5 bits red, 6 green and 5 blue, the layout that the blend masks
// in QvlPaintCrosshair depend on. Entries 0 and 1 are both black but are reached differently:
// index 0 means transparent and is skipped before the lookup, so entry 0 is used only through
// index 16, which blends black over the picture and halves its brightness.
const uint16_t CrosshairColours[16] = {0,      0,      0x4208, 0x8430, 0xBDF7, 0xFFFF, 0xF800, 0xFC20,
                                       0xFFE0, 0x07E0, 0x07FF, 0x05FF, 0x001F, 0xB81F, 0xF81F, 0xF810};

namespace {

// The advance is one less than the width, so the last column of a glyph is also the first column
// of the next one. The glyphs are drawn left to right and blank cells are skipped, so a glyph
// replaces pixels of its neighbour only where it has ink or outline itself.
constexpr int kGlyphWidth = 8, kGlyphHeight = 9, kAdvance = 7;

uint16_t InkColour() {
  // The loader sets the colour; an unset one (0) would vanish in the outline.
  return EmulatorSettings.FontColour ? EmulatorSettings.FontColour : 0xFFFF;
}

int32_t RowLine(int row) {
  if (row < 1) row = 1;
  return int32_t(PpuInternalState.RenderedHeight) - kGlyphHeight * row;
}

// Draws one glyph with its top-left corner at (x, line) when it fits the frame.
void DrawGlyph(uint8_t code, int32_t x, int32_t line) {
  // The sizes are made signed so that the bounds test below compares signed values; a negative x
  // or line would otherwise turn into a huge unsigned number.
  const int32_t width = int32_t(PpuInternalState.RenderedWidth), height = int32_t(PpuInternalState.RenderedHeight);
  // A glyph is drawn whole or not at all. With a width of 256 the last accepted x is 248, and with
  // a height of 224 the last accepted line is 215. Codes below 0x20 have no glyph and would give a
  // negative group index. The callers rely on this test and pass positions outside the frame
  // without checking them.
  if (code < 0x20 || x < 0 || x + kGlyphWidth > width || line < 0 || line + kGlyphHeight > height) return;
  const uint32_t stride = GraphicsState.FrameStridePixels;
  // The stride counts pixels, not bytes, as the buffer pointer is 16-bit. The casts to unsigned
  // hold only because negative positions have been turned away above.
  uint16_t *p = GraphicsState.MainColourBuffer + uint32_t(line) * stride + uint32_t(x);
  const uint16_t ink = InkColour();
  // The high part of the code picks the group and the low four bits the place in it. 'A' is 0x41,
  // so 0x21 remains after the subtraction: group 2, glyph 1, cells 8 to 15 of each row. The
  // largest code, 0xFF, gives group 13 and cells 120 to 127, the end of the table.
  const int group = (code - 0x20) >> 4, column = ((code - 0x20) & 15) * kGlyphWidth;
  for (int r = 0; r < kGlyphHeight; r++, p += stride) {
    const char *cells = &BuiltinFont[group][r][column];
    for (int c = 0; c < kGlyphWidth; c++) {
      // Ink and outline are the two cells that write; a blank cell leaves the picture showing
      // through, so text needs no background box.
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
  // Zero tells QvlDrawWrappedText that not even one glyph fits, and it then draws nothing. The
  // test also keeps the numerator below from going negative.
  if (x < 0 || x + kGlyphWidth > width) return 0;
  // The first glyph needs its full 8 pixels and each further one only 7. From x = 0 in a width of
  // 256 that is 248 / 7 + 1 = 36 characters, the last of them covering pixels 245 to 252.
  return (width - x - kGlyphWidth) / kAdvance + 1;
}

}  // namespace

// Draws a single line: the text ends at the first character that no longer fits or at the first
// byte below 0x20, and the rest is dropped.
void QvlDrawText(const char *text, int row, int x) { QvlDrawWrappedText(text, row, x, false); }

// Walks the text with a pen position and a count of characters on the line, leaving the pixels and
// the frame limits to DrawGlyph. The row gives the first line, and wrapped lines go down from
// there towards the bottom edge, so a message that may need several lines has to start at a higher
// row number.
void QvlDrawWrappedText(const char *text, int row, int x, bool wrap) {
  if (!text || !GraphicsState.MainColourBuffer) return;
  // The bytes are read as unsigned so that 0x80 to 0xFF reach the upper half of the font. Where
  // plain char is signed they would be negative and count as below 0x20.
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  const int32_t w = CharsFrom(x);
  // Leaves early for an empty text, for a start position with no room for a glyph, and for a text
  // whose first byte is below 0x20, which draws nothing even when wrapping is on.
  if (!s[0] || w == 0 || s[0] < 0x20) return;
  const int32_t height = int32_t(PpuInternalState.RenderedHeight);
  int32_t penX = x, line = RowLine(row), c = 0;
  for (; *s; s++) {
    if (c >= w || *s < 0x20) {
      if (!wrap) return;
      line += kGlyphHeight;
      // Moving back by a full line's advance returns the pen to its start once w characters have
      // been drawn. From x = 1 in a width of 256, w is 36: the pen has reached 1 + 252 = 253 and
      // goes back to 1, while the count goes from 36 to 0. Pen and count have to change together,
      // as the count alone decides when the next line begins.
      penX -= kAdvance * w;
      c -= w;
      if (line >= height) return;
      if (*s < 0x20) {
        c++;
        continue;
      }
    }
    // The pen and the count move on even when DrawGlyph refuses the position, so a row above the
    // top edge costs the loop its time but draws nothing.
    DrawGlyph(*s, penX, line);
    penX += kAdvance;
    c++;
  }
}

// Draws the enabled readouts and the pending message through QvlDrawText and QvlDrawWrappedText,
// which write to GraphicsState.MainColourBuffer with its own stride; the frame passed in is not
// touched. Only width is used, to place the texts at the right edge. It has to agree with
// PpuInternalState.RenderedWidth, because DrawGlyph clips against that value and drops
// right-aligned text that lies beyond it.
void QvlDrawInfoLines(uint16_t *frame, uint32_t stride, uint32_t width, uint32_t height, int flag) {
  (void)frame, (void)stride, (void)height, (void)flag;
  if (!GraphicsState.MainColourBuffer) return;
  const int w = int(width);
  char line[64];
  if (EmulatorSettings.DisplayTime) {
    const time_t now = time(nullptr);
    struct tm local;
    // localtime_r fills the caller's own struct and returns null when the time cannot be
    // converted; the clock is then left out of this frame.
    if (localtime_r(&now, &local)) {
      snprintf(line, sizeof line, "%02u:%02u", unsigned(local.tm_hour), unsigned(local.tm_min));
      QvlDrawText(line, 1, 0);
    }
  }
  if (EmulatorSettings.DisplayRenderer) {
    // The table is built anew on each call, so a changed renderer setting shows in the next frame.
    // The names share one position, so two flags set together would draw one name over the other.
    const struct {
      bool on;
      const char *name;
    } kinds[] = {{EmulatorSettings.RendererSoftware, "Render: Software"},
                 {EmulatorSettings.RendererOpenGL, "Render: OpenGL (MiniGL)"},
                 {EmulatorSettings.RendererCompositing, "Render: Compositing (Hardware)"},
                 {EmulatorSettings.RendererOmbril, "Render: Ombril (Ogles2)"}};
    for (const auto &k : kinds)
      if (k.on) QvlDrawText(k.name, 24, 0);
  }
  if (EmulatorSettings.DisplayFrameRate) {
    // The rate over the last whole wall-clock seconds, kept until the second changes.
    static time_t lastSecond = 0;
    // These values live between calls but are updated only while the display is switched on. After
    // it has been off for ten seconds, the first new rate is therefore the average over those ten
    // seconds.
    static uint32_t lastFrames = 0, rate = 0;
    const time_t now = time(nullptr);
    const uint32_t total = PpuInternalState.TotalFrames;
    // The first call only records where counting starts, so the readout shows 0 fps until the
    // second has changed.
    if (lastSecond == 0) {
      lastSecond = now;
      lastFrames = total;
    } else if (now != lastSecond && total > lastFrames) {
      // The division uses the seconds that really passed, not an assumed one: 120 new frames over
      // 2 seconds give 60. The condition above ensures that time has moved on and that the
      // unsigned frame difference cannot wrap. When no frame was added, the old rate stays and the
      // starting point is kept, so the next result covers the longer span.
      rate = uint32_t((total - lastFrames) / uint32_t(now - lastSecond));
      lastFrames = total;
      lastSecond = now;
    }
    int n = snprintf(line, sizeof line, "%u fps", unsigned(rate));
    // Right-aligns by the printed length. "60 fps" has 6 characters, so in a width of 256 it
    // starts at 255 - 42 = 213 and its last glyph at 248, ending exactly at the edge. The extra 1
    // is there because the last glyph takes 8 pixels while the others advance 7; without it that
    // glyph would not fit and would be dropped.
    QvlDrawText(line, 2, w - 1 - kAdvance * n);
    snprintf(line, sizeof line, "%02d/%02d", int(PpuInternalState.DisplayedFrameRate), int(Memory.FramesPerSecond));
    // 36 is the same formula for the five characters of a text such as "60/60": 1 + 5 * 7. There
    // is room for exactly five, so a sixth character would not be drawn.
    QvlDrawText(line, 1, w - 36);
  }
  // A null or empty message draws nothing. The others start at row 5 and wrap downwards, which
  // gives five lines before the bottom edge; a long message can reach the rows used by the clock
  // and the frame rate, and is drawn last, over them.
  if (GraphicsState.InfoMessage && GraphicsState.InfoMessage[0])
    QvlDrawWrappedText(GraphicsState.InfoMessage, 5, 1, true);
}

// Paints a 15 x 15 pattern with its middle cell, column 7 of row 7, on the point (x, y), given in
// undoubled picture coordinates. The pattern is read as 225 characters in a row with no separators
// between its rows, so a shorter string would be read past its end. In each colour index the low
// four bits select from CrosshairColours, bit 4 asks for blending, and 0 as a whole means
// transparent.
void QvlPaintCrosshair(const char *pattern, int foreground, int background, int x, int y) {
  if (!pattern || !GraphicsState.MainColourBuffer) return;
  const bool wide = PpuInternalState.DoubleWidth != 0, tall = PpuInternalState.DoubleHeight != 0;
  const int cw = wide ? 2 : 1, ch = tall ? 2 : 1;
  // In a doubled frame both the point and the seven cells before the middle are doubled. For x =
  // 100 the left edge is 186, and the middle cell, 14 pixels further on, covers pixels 200 and
  // 201, the two that show picture column 100.
  const int x0 = wide ? 2 * x - 14 : x - 7, y0 = tall ? 2 * y - 14 : y - 7;
  const int rightLimit = wide ? 512 : 256;
  // The limit comes from the picture's own height, doubled when the frame is, so a crosshair near
  // the bottom is cut at the last picture line.
  const int bottomLimit = (tall ? 2 : 1) * int(PpuState.ScreenHeight);
  const uint32_t stride = GraphicsState.FrameStridePixels;
  for (int r = 0; r < 15 * ch; r++) {
    const int line = y0 + r;
    // Lines above the frame are skipped because later ones may still be visible, while the first
    // line past the bottom ends the loop. The negative case has to be gone before the unsigned
    // cast below. The columns are treated in the same way, so a crosshair at the edge is drawn in
    // part, unlike a glyph.
    if (line < 0) continue;
    if (line >= bottomLimit) break;
    uint16_t *p = GraphicsState.MainColourBuffer + uint32_t(line) * stride;
    for (int c = 0; c < 15 * cw; c++) {
      const int px = x0 + c;
      if (px < 0) continue;
      if (px >= rightLimit) break;
      const char cell = pattern[(r / ch) * 15 + c / cw];
      // Characters other than '#' and '.' give index 0 and so leave the picture alone, as does a
      // foreground or background passed as 0.
      const int index = cell == '#' ? foreground : cell == '.' ? background : 0;
      if (index == 0) continue;  // transparent
      const uint16_t colour = CrosshairColours[index & 15];
      // Index 21 is 16 + 5, which is entry 5, white, mixed half and half with the picture; index 5
      // paints the same white solid.
      if (index & 16) {
        const uint16_t old = p[px];
        // Averages the three colour fields in one step. 0xF7DE clears the lowest bit of each field
        // so that the shift cannot push it into the field below, and the last term adds 1 back
        // where both pixels had that bit set. White over white gives 0x7BEF + 0x7BEF + 0x0821 =
        // 0xFFFF, still full white; without the last term it would darken to 0xF7DE. White over
        // black gives 0x7BEF, a middle grey.
        p[px] = uint16_t(((old & 0xF7DE) >> 1) + ((colour & 0xF7DE) >> 1) + (old & colour & 0x0821));
      } else {
        p[px] = colour;
      }
    }
  }
}
