// Pointer peripherals: mouse, Super Scope, Justifier and M.A.C.S. Rifle
// commands, the light guns' latch of the beam position, crosshair settings,
// the crosshair images and the crosshair files (text or 3-colour PNG).
#include "input/pointers.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#ifdef QVL_HAVE_PNG
#include <png.h>
#endif

#include "input/ports.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "state/snapshot.h"

namespace {

// 15 rows of 15: '#' foreground, '.' background, anything else untouched.
// Built-in images begin with '`', which also tells them from loaded ones.
const char kBuiltinImages[17][226] = {
    // 0
    "`              "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               ",
    // 1
    "`              "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "       #.      "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               ",
    // 2
    "`              "
    "               "
    "               "
    "               "
    "      .#.      "
    "      .#.      "
    "    ...#...    "
    "    #######    "
    "    ...#...    "
    "      .#.      "
    "      .#.      "
    "               "
    "               "
    "               "
    "               ",
    // 3
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    ".......#......."
    "###############"
    ".......#......."
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      ",
    // 4
    "`              "
    "               "
    "               "
    "   ...   ...   "
    "   .#.. ..#.   "
    "   ..#...#..   "
    "    ..#.#..    "
    "     ..#..     "
    "    ..#.#..    "
    "   ..#...#..   "
    "   .#.. ..#.   "
    "   ...   ...   "
    "               "
    "               "
    "               ",
    // 5
    "`..         ..#"
    ".#..       ..#."
    "..#..     ..#.."
    " ..#..   ..#.. "
    "  ..#.. ..#..  "
    "   ..#...#..   "
    "    ..#.#..    "
    "     ..#..     "
    "    ..#.#..    "
    "   ..#...#..   "
    "  ..#.. ..#..  "
    " ..#..   ..#.. "
    "..#..     ..#.."
    ".#..       ..#."
    "#..         ..#",
    // 6
    "`              "
    "               "
    "               "
    "               "
    "    #  .  #    "
    "     # . #     "
    "      #.#      "
    "    ...#...    "
    "      #.#      "
    "     # . #     "
    "    #  .  #    "
    "               "
    "               "
    "               "
    "               ",
    // 7
    "`      .      #"
    " #     .     # "
    "  #    .    #  "
    "   #   .   #   "
    "    #  .  #    "
    "     # . #     "
    "      #.#      "
    ".......#......."
    "      #.#      "
    "     # . #     "
    "    #  .  #    "
    "   #   .   #   "
    "  #    .    #  "
    " #     .     # "
    "#      .      #",
    // 8
    "`              "
    "       #       "
    "      # #      "
    "     # . #     "
    "    #  .  #    "
    "   #   .   #   "
    "  #    .    #  "
    " # ......... # "
    "  #    .    #  "
    "   #   .   #   "
    "    #  .  #    "
    "     # . #     "
    "      # #      "
    "       #       "
    "               ",
    // 9
    "`              "
    "     #####     "
    "   ##     ##   "
    "  ##   .   ##  "
    "  #    .    #  "
    " #     .     # "
    " #     .     # "
    " # ....#.... # "
    " #     .     # "
    " #     .     # "
    "  #    .    #  "
    "  ##   .   ##  "
    "   ##     ##   "
    "     #####     "
    "               ",
    // 10
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "    ...#...    "
    "    .#####.    "
    ".....#...#....."
    "######. .######"
    ".....#...#....."
    "    .#####.    "
    "    ...#...    "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      ",
    // 11
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      ...      "
    "......   ......"
    "#####.   .#####"
    "......   ......"
    "      ...      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      ",
    // 12
    "`..         ..#"
    ".#..       ..#."
    "..#..     ..#.."
    " ..#..   ..#.. "
    "  ..#.   .#..  "
    "   ...   ...   "
    "               "
    "               "
    "               "
    "   ...   ...   "
    "  ..#.   .#..  "
    " ..#..   ..#.. "
    "..#..     ..#.."
    ".#..       ..#."
    "#..         ..#",
    // 13
    "`..         ..#"
    ".#..       ..#."
    "..#..     ..#.."
    " ..#..   ..#.. "
    "  ..#.   .#..  "
    "   ... . ...   "
    "       .       "
    "     .. ..     "
    "       .       "
    "   ... . ...   "
    "  ..#.   .#..  "
    " ..#..   ..#.. "
    "..#..     ..#.."
    ".#..       ..#."
    "#..         ..#",
    // 14
    "`.....   ......"
    ".####.   .####."
    ".#....   ....#."
    ".#.         .#."
    ".#.         .#."
    "...   ...   ..."
    "     ..#..     "
    "     .###.     "
    "     ..#..     "
    "...   ...   ..."
    ".#.         .#."
    ".#.         .#."
    ".#....   ....#."
    ".####.   .####."
    "......   ......",
    // 15
    "`...... ......."
    ".#####. .#####."
    "....... ......."
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "....... ......."
    ".#####. .#####."
    "....... .......",
    // 16
    "`     .#.      "
    "      .#.      "
    "  .....#.....  "
    "  .#########.  "
    "  .#...#...#.  "
    "  .#. .#. .#.  "
    "...#...#...#..."
    "###############"
    "...#...#...#..."
    "  .#. .#. .#.  "
    "  .#...#...#.  "
    "  .#########.  "
    "  .....#.....  "
    "      .#.      "
    "      .#.      ",
};

// The first 17 slots hold the built-in images and the rest are null until a file is loaded. A
// loaded image is owned by its slot and is freed when another replaces it.
const char *CrosshairImages[32] = {
    kBuiltinImages[0],  kBuiltinImages[1],  kBuiltinImages[2],  kBuiltinImages[3],  kBuiltinImages[4],
    kBuiltinImages[5],  kBuiltinImages[6],  kBuiltinImages[7],  kBuiltinImages[8],  kBuiltinImages[9],
    kBuiltinImages[10], kBuiltinImages[11], kBuiltinImages[12], kBuiltinImages[13], kBuiltinImages[14],
    kBuiltinImages[15], kBuiltinImages[16]};

// The position in the table is the colour index stored in the settings; the translucent variant of
// a colour is 16 higher.
const char *const kColourNames[16] = {"Trans", "Black", "25Grey", "50Grey", "75Grey", "White", "Red", "Orange",
                                      "Yellow", "Green", "Cyan", "Sky", "Blue", "Violet", "MagicPink", "Purple"};
const char *const kTranslucentNames[16] = {"", "tBlack", "t25Grey", "t50Grey", "t75Grey", "tWhite", "tRed",
                                           "tOrange", "tYellow", "tGreen", "tCyan", "tSky", "tBlue", "tViolet",
                                           "tMagicPink", "tPurple"};

// Null marks an unknown crosshair number, which both public setting functions report before
// touching anything.
CrosshairSetting *Setting(int crosshair) {
  switch (crosshair) {
    case CrosshairMouse1: return &Mice[0].Crosshair;
    case CrosshairMouse2: return &Mice[1].Crosshair;
    case CrosshairSuperScope: return &SuperScope.Crosshair;
    case CrosshairJustifier1: return &Justifier.Crosshair[0];
    case CrosshairJustifier2: return &Justifier.Crosshair[1];
    case CrosshairMacsRifle: return &MacsRifle.Crosshair;
    default: return nullptr;
  }
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Colour index 0-31 of a name, or -1.
int ColourFromName(const char *name) {
  int base = 0;
  // The prefix is a lower-case t, so the capital T of Trans is not taken for it. For example, tRed
  // becomes 16 + 6 = 22.
  if (*name == 't') base = 16, name++;
  for (int i = 0; i < 16; i++) {
    const size_t n = strlen(kColourNames[i]);
    // The name must end where the table entry ends, but a separator may follow: "Red," matches and
    // "Redder" does not. This lets a caller point into a longer string.
    if (strncmp(name, kColourNames[i], n) == 0 && !IsAlnum(name[n])) {
      const int index = base + i;
      // A translucent form of Trans, index 16, is refused like an unknown name.
      return index == 16 ? -1 : index;
    }
  }
  return -1;
}

// Clamps the aim to the picture before setting the latches, as pointer positions are stored
// unclamped. With 224 lines, (0, 0) latches 40 and 1, and (300, 500) is clamped to (255, 223) and
// latches 295 and 224.
void GunLatch(int32_t x, int32_t y) {
  if (x < 0) x = 0;
  if (x > 255) x = 255;
  const int32_t maxY = int32_t(PpuState.ScreenHeight) - 1;
  if (y > maxY) y = maxY;
  // Tested after the upper limit, so the result is not negative even if the screen height is 0.
  if (y < 0) y = 0;
  PpuState.GunHLatch = uint16_t(x + 40);
  PpuState.GunVLatch = uint16_t(y + 1);
}

void Paint(const CrosshairSetting &c, int32_t x, int32_t y) {
  const char *image = QvlCrosshairImage(c.Image);
  if (!image) return;  // an image number with no image loaded draws nothing
  QvlPaintCrosshair(image, c.Foreground, c.Background, x, y);
}

// Explicit has one bit per part: 1 for the image, 2 for the foreground and 4 for the background. A
// part whose bit is set keeps its value.
void Default(CrosshairSetting &c, uint8_t image, uint8_t foreground, uint8_t background) {
  if (!(c.Explicit & 1)) c.Image = image;
  if (!(c.Explicit & 2)) c.Foreground = foreground;
  if (!(c.Explicit & 4)) c.Background = background;
}

}  // namespace

void QvlApplyPointerCommand(const CommandRecord &c, int32_t data1, int32_t data2) {
  const bool pressed = data1 != 0;
  switch (c.type) {
    case CmdMouseButton: {
      // One command may name both buttons. Only their bits change below, so the other status bits
      // survive a press and a release.
      const uint8_t bits = uint8_t((c.mouse.right ? 0x80 : 0) | (c.mouse.left ? 0x40 : 0));
      uint8_t &status = Mice[c.mouse.idx].Status;
      status = pressed ? uint8_t(status | bits) : uint8_t(status & ~bits);
      break;
    }
    case CmdSuperScopeButton: {
      SuperScopeState &s = SuperScope;
      // Held keeps what is down now, while Pending collects what a press has triggered. The fire,
      // cursor, pause and offscreen flags of one command are handled together as a mask.
      const uint8_t i = uint8_t((c.scope.fire ? ScopeFire : 0) | (c.scope.cursor ? ScopeCursor : 0) |
                                (c.scope.pause ? ScopePause : 0) | (c.scope.aimOffscreen ? ScopeOffscreen : 0));
      if (pressed) {
        s.Held |= i;
        if (c.scope.turbo) {
          // Turbo is a switch: each press flips it. Switching on makes a fire or cursor button
          // that is already held pending, and switching off withdraws both.
          s.Held ^= ScopeTurbo;
          if (s.Held & ScopeTurbo)
            s.Pending |= s.Held & (ScopeFire | ScopeCursor);
          else
            s.Pending &= uint8_t(~(ScopeFire | ScopeCursor));
        }
        // Runs after the turbo change, so a fire or cursor press made by the same command stays
        // pending even when turbo has just gone off.
        s.Pending |= i & (ScopeFire | ScopeCursor | ScopePause);
        // Latches at once instead of waiting for the end of the frame, but only with the scope on
        // the second port, aimed at the screen and no movie active.
        if (!QvlMovieActive() && (s.Pending & (ScopeFire | ScopeCursor)) &&
            ControllerPorts.Active[1] == PortSuperScope && !(s.Held & ScopeOffscreen))
          GunLatch(s.X, s.Y);
      } else {
        // The turbo bit is not part of the mask, so letting go of the button leaves turbo switched
        // on.
        s.Held &= uint8_t(~i);
        s.Pending &= uint8_t(~(i & ~ScopeOffscreen));
      }
      break;
    }
    case CmdJustifierButton: {
      const uint32_t gun = c.justifier.idx;
      // The gun counts as offscreen only while this button is down; the release brings it back.
      if (c.justifier.aimOffscreen) Justifier.Offscreen[gun] = pressed;
      // Both guns share one status byte, with the bits of the second gun one place lower: its
      // trigger is 0x40 instead of 0x80, and its start 0x10 instead of 0x20.
      const uint8_t bits = uint8_t(((c.justifier.trigger ? 0x80 : 0) | (c.justifier.start ? 0x20 : 0)) >> gun);
      Justifier.Status = pressed ? uint8_t(Justifier.Status | bits) : uint8_t(Justifier.Status & ~bits);
      break;
    }
    case CmdMacsRifleButton:
      MacsRifle.Trigger = pressed ? uint8_t(MacsRifle.Trigger | 1) : uint8_t(MacsRifle.Trigger & ~1);
      break;
    case CmdPointer: {
      // The same position goes to every peripheral the command names. It is kept as reported, and
      // GunLatch limits it where it is used.
      const int16_t x = int16_t(data1), y = int16_t(data2);
      if (c.pointer.mouse1) Mice[0].X = x, Mice[0].Y = y;
      if (c.pointer.mouse2) Mice[1].X = x, Mice[1].Y = y;
      if (c.pointer.superscope) SuperScope.X = x, SuperScope.Y = y;
      if (c.pointer.justifier1) Justifier.X[0] = x, Justifier.Y[0] = y;
      if (c.pointer.justifier2) Justifier.X[1] = x, Justifier.Y[1] = y;
      if (c.pointer.macsrifle) MacsRifle.X = x, MacsRifle.Y = y;
      break;
    }
    default:
      break;
  }
}

void QvlPointersEndOfFrame() {
  // Starts each frame from fixed values, so a gun that is offscreen or not firing does not keep
  // the position of an earlier frame.
  PpuState.GunHLatch = 0;
  PpuState.GunVLatch = 1000;
  // When the frame is not rendered only the painting is skipped; the latches are still set.
  const bool draw = PpuInternalState.RenderThisFrame != 0;
  for (int port = 0; port < 2; port++) {
    const int32_t code = ControllerPorts.Active[port];
    if (code == PortMouse1 || code == PortMouse2) {
      // The code picks the mouse, so either mouse can sit in either port and still uses its own
      // position and crosshair.
      const MouseState &m = Mice[code - PortMouse1];
      if (draw) Paint(m.Crosshair, m.X, m.Y);
    }
  }
  // Light guns are handled on the second port only, unlike the mice above.
  switch (ControllerPorts.Active[1]) {
    case PortSuperScope: {
      const SuperScopeState &s = SuperScope;
      // Aiming away from the screen skips both the latch and the crosshair.
      if (s.Held & ScopeOffscreen) break;
      // The scope latches only while fire or cursor is pending, yet its crosshair is drawn
      // whenever it points at the screen.
      if (s.Pending & (ScopeFire | ScopeCursor)) GunLatch(s.X, s.Y);
      if (draw) Paint(s.Crosshair, s.X, s.Y);
      break;
    }
    case PortOneJustifier: {
      const JustifierPairState &j = Justifier;
      // The select bit names the gun whose position is latched. With one Justifier, nothing is
      // latched while the bit selects the second gun.
      if (!(j.Status & JustifierSelect) && !j.Offscreen[0]) GunLatch(j.X[0], j.Y[0]);
      if (draw && !j.Offscreen[0]) Paint(j.Crosshair[0], j.X[0], j.Y[0]);
      break;
    }
    case PortTwoJustifiers: {
      const JustifierPairState &j = Justifier;
      // Only the selected gun sets the latches, while both crosshairs are drawn unless their gun
      // is offscreen.
      const int selected = (j.Status & JustifierSelect) ? 1 : 0;
      // Painted before the first gun, so the first gun's crosshair ends up on top where they
      // overlap.
      if (draw && !j.Offscreen[1]) Paint(j.Crosshair[1], j.X[1], j.Y[1]);
      if (!j.Offscreen[selected]) GunLatch(j.X[selected], j.Y[selected]);
      if (draw && !j.Offscreen[0]) Paint(j.Crosshair[0], j.X[0], j.Y[0]);
      break;
    }
    case PortMacsRifle:
      // The rifle latches every frame with its own offsets and without clamping: position (100,
      // 50) gives 176 and 92. Its crosshair is drawn at the plain position.
      PpuState.GunHLatch = uint16_t(MacsRifle.X + 76);
      PpuState.GunVLatch = uint16_t(MacsRifle.Y + 42);
      if (draw) Paint(MacsRifle.Crosshair, MacsRifle.X, MacsRifle.Y);
      break;
    default:
      break;
  }
}

void QvlSetDefaultCrosshairs() {
  // Image 0 has no foreground or background pixels, so a mouse shows no crosshair until another
  // image is chosen.
  Default(Mice[0].Crosshair, 0, 5, 1);
  Default(Mice[1].Crosshair, 0, 5, 1);
  Default(SuperScope.Crosshair, 2, 5, 1);
  // The two guns share an image and differ in colour: 12 is Blue and 14 is MagicPink.
  Default(Justifier.Crosshair[0], 4, 12, 1);
  Default(Justifier.Crosshair[1], 4, 14, 1);
  Default(MacsRifle.Crosshair, 2, 5, 1);
}

void QvlSetControllerCrosshair(int crosshair, int8_t image, const char *foreground, const char *background) {
  // An image of -1 means keep the current one, as a null colour name does below.
  if (image < -1 || image > 31) {
    fprintf(stderr, "QvlSetControllerCrosshair() called with invalid index\n");
    return;
  }
  CrosshairSetting *c = Setting(crosshair);
  if (!c) {
    fprintf(stderr, "QvlSetControllerCrosshair() called with an invalid controller ID %d\n", crosshair);
    return;
  }
  // Both names are resolved before anything is stored, so one bad colour leaves the whole setting
  // unchanged.
  int fg = -1, bg = -1;
  if (foreground && (fg = ColourFromName(foreground)) < 0) {
    fprintf(stderr, "QvlSetControllerCrosshair() called with invalid fgcolor\n");
    return;
  }
  if (background && (bg = ColourFromName(background)) < 0) {
    fprintf(stderr, "QvlSetControllerCrosshair() called with invalid bgcolor\n");
    return;
  }
  // Marks the part as explicit, which stops QvlSetDefaultCrosshairs from overwriting it later.
  if (image != -1) c->Image = uint8_t(image), c->Explicit |= 1;
  if (fg >= 0) c->Foreground = uint8_t(fg), c->Explicit |= 2;
  if (bg >= 0) c->Background = uint8_t(bg), c->Explicit |= 4;
}

void QvlGetControllerCrosshair(int crosshair, int8_t *image, const char **foreground, const char **background) {
  const CrosshairSetting *c = Setting(crosshair);
  if (!c) {
    fprintf(stderr, "QvlGetControllerCrosshair() called with an invalid controller ID %d\n", crosshair);
    return;
  }
  // Splits the index back into the two tables, the reverse of ColourFromName: 22 gives tRed. The
  // names are constants, so the caller must not free them.
  auto name = [](uint8_t colour) { return colour < 16 ? kColourNames[colour] : kTranslucentNames[colour - 16]; };
  // Each output may be null when the caller does not need it. On an invalid crosshair number the
  // outputs are left as they were.
  if (image) *image = int8_t(c->Image);
  if (foreground) *foreground = name(c->Foreground);
  if (background) *background = name(c->Background);
}

// Returns null for a number out of range or a slot with no image. The pointer to a loaded image is
// valid until another file replaces it in that slot.
const char *QvlCrosshairImage(int image) { return image >= 0 && image < 32 ? CrosshairImages[image] : nullptr; }

namespace {

#ifdef QVL_HAVE_PNG
// Reads a 15 x 15 palette PNG of three colours: transparent (alpha 0 in the
// transparency chunk), white foreground and black background.
bool ReadPngCrosshair(FILE *f, char *out) {
  // The null handlers select libpng's default error handling, which prints the message and jumps
  // to the setjmp point below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Set before the jump buffer, so they keep their values after a longjmp.
  static png_byte rows[15][16];
  volatile bool ok = false;
  // A libpng error in any later call lands here, and both structures are released before the
  // failure is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  // The caller has already read the 8 signature bytes, so libpng must be told not to expect them
  // again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 width, height;
  int depth, colourType, interlace;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  int transparent = -1, fg = -1, bg = -1;
  png_colorp palette = nullptr;
  int paletteCount = 0;
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  if (colourType != PNG_COLOR_TYPE_PALETTE) {
    fprintf(stderr, "QvlLoadCrosshairFile: Input PNG is not a palettized image!\n");
  } else if (width != 15 || height != 15) {
    fprintf(stderr, "QvlLoadCrosshairFile: Expecting a 15x15 PNG\n");
  } else if (!png_get_PLTE(png, info, &palette, &paletteCount) || paletteCount != 3 ||
             !png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) || alphaCount < 1 || alphaCount > 3) {
    fprintf(stderr, "QvlLoadCrosshairFile: Expecting a 3-color PNG with 1 trasnparent color\n");
  } else {
    // The transparency chunk holds one alpha per palette index (missing
    // entries are opaque): exactly one index is fully transparent.
    int transparentCount = 0;
    for (int i = 0; i < 3; i++) {
      const int a = i < alphaCount ? alpha[i] : 255;
      if (a == 0) transparent = i, transparentCount++;
    }
    for (int i = 0; i < 3; i++) {
      if (i == transparent) continue;
      const png_color &c = palette[i];
      // Each role is taken once. With two white entries and a transparent one, the second white
      // fills neither role, bg stays -1 and the image is rejected below.
      if (c.red == 255 && c.green == 255 && c.blue == 255 && fg < 0) fg = i;
      else if (c.red == 0 && c.green == 0 && c.blue == 0 && bg < 0) bg = i;
    }
    if (transparentCount != 1 || fg < 0 || bg < 0) {
      fprintf(stderr,
              "QvlLoadCrosshairFile: PNG must have 3 colors: white (fg), black (bg), and transparent.\n");
    } else {
      ok = true;
    }
  }
  if (ok) {
    if (depth == 16) png_set_strip_16(png);
    // Palette images may pack several pixels into a byte. Unpacking gives one index per byte,
    // which the loop over x relies on.
    if (depth < 8) png_set_packing(png);
    // Must follow the transformation settings, so that the row size checked next is the unpacked
    // one, 15 bytes here.
    png_read_update_info(png, info);
    // Guards the fixed row buffers: a longer row would be written past its end.
    if (png_get_rowbytes(png, info) > sizeof rows[0]) {
      ok = false;
    } else {
      png_bytep pointers[15];
      for (int y = 0; y < 15; y++) pointers[y] = rows[y];
      png_read_image(png, pointers);
      for (int y = 0; y < 15 && ok; y++)
        for (int x = 0; x < 15; x++) {
          // Rows hold palette indexes, not colours. Two-bit pixels can also hold a 3, which is
          // outside the three entries and makes the load fail.
          const int v = rows[y][x];
          if (v == transparent) {
            // Writes the same characters as the text format. A loaded image thus never begins with
            // the mark of the built-in ones.
            out[y * 15 + x] = ' ';
          } else if (v == fg) {
            out[y * 15 + x] = '#';
          } else if (v == bg) {
            out[y * 15 + x] = '.';
          } else {
            fprintf(stderr, "QvlLoadCrosshairFile: WTF? This was supposed to be a 3-color PNG!\n");
            // The break leaves only the inner loop; the cleared flag is what ends the outer one.
            ok = false;
            break;
          }
        }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}
#endif

bool ReadTextCrosshair(FILE *f, const uint8_t *first8, char *out) {
  // Holds 15 lines of 15 characters and a newline, 240 bytes. The first 8 were read by the caller
  // to look for the PNG signature, so they are copied in front.
  uint8_t file[240];
  memcpy(file, first8, 8);
  // A shorter file is refused, and bytes after the fifteenth line are not looked at.
  if (fread(file + 8, 1, sizeof file - 8, f) != sizeof file - 8) {
    fprintf(stderr, "QvlLoadCrosshairFile: File is too short! (note: PNG support is not available)\n");
    return false;
  }
  for (int y = 0; y < 15; y++) {
    const uint8_t *line = file + y * 16;
    // The newline must be the sixteenth byte, so lines ending in a carriage return and a newline
    // are refused.
    bool good = line[15] == '\n';
    for (int x = 0; x < 15 && good; x++) good = line[x] == ' ' || line[x] == '#' || line[x] == '.';
    if (!good) {
      fprintf(stderr, "QvlLoadCrosshairFile: Invalid file format! (note: PNG support is not available)\n");
      return false;
    }
    memcpy(out + y * 15, line, 15);
  }
  return true;
}

}  // namespace

bool QvlLoadCrosshairFile(int image, const char *filename) {
  // Slot 0 cannot be replaced, so the empty image stays available.
  if (image < 1 || image > 31) return false;
  // Room for 225 pixels and a final zero, which comes from the zero initialisation because the
  // readers do not write one.
  char *text = new (std::nothrow) char[226]();
  if (!text) {
    fprintf(stderr, "QvlLoadCrosshairFile: malloc error while reading %s: %s\n", filename, strerror(errno));
    return false;
  }
  // Binary mode keeps line endings and the PNG signature bytes unchanged.
  FILE *f = fopen(filename, "rb");
  if (!f) {
    fprintf(stderr, "QvlLoadCrosshairFile: Couldn't open %s: %s\n", filename, strerror(errno));
    delete[] text;
    return false;
  }
  uint8_t head[8];
  bool ok = false;
  // Both formats need these 8 bytes: they choose the reader, and the text reader takes them as the
  // start of its first line.
  if (fread(head, 1, 8, f) != 8) {
    fprintf(stderr, "QvlLoadCrosshairFile: File is too short!\n");
  } else {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
#ifdef QVL_HAVE_PNG
    if (!memcmp(head, kPngSignature, 8))
      ok = ReadPngCrosshair(f, text);
    else
#else
    (void)kPngSignature;
#endif
      // In a build without PNG support every file comes here, and a PNG is then refused as text.
      ok = ReadTextCrosshair(f, head, text);
  }
  fclose(f);
  if (!ok) {
    delete[] text;
    return false;
  }
  // The old image is touched only after a complete read, so a failed load leaves the slot as it
  // was.
  const char *old = CrosshairImages[image];
  // Built-in images lie in a constant array and must not be deleted; their first character tells
  // them apart.
  if (old && old[0] != '`') delete[] old;
  // The slot now owns the buffer, which was freed on the earlier failure paths.
  CrosshairImages[image] = text;
  return true;
}
