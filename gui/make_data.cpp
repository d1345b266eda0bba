// Writes the options window's data set into an installation folder: simple
// pictures and short sound effects of our own under the names the program
// asks for, the image strip of the start button and its tool types, the ROM
// folders with the demo game in one of them, the program icon's tool types
// and, when there is none yet, an options file that starts the compositing
// build; last the launcher's start-up script. Usage: quorvel-gui-data FOLDER DEMO_ROM
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui.h"
#include "options/gui_options.h"
#include "platform/paths.h"

namespace {
std::string Dir;

bool Commit(const std::string &tmp, const std::string &file) {
  if (rename(tmp.c_str(), file.c_str()) == 0) return true;
  fprintf(stderr, "quorvel-gui-data: cannot write %s\n", file.c_str());
  remove(tmp.c_str());
  return false;
}

bool WriteBytes(const std::string &file, const std::string &bytes) {
  std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << bytes;
    if (!out.flush()) return false;
  }
  return Commit(tmp, file);
}

uint32_t Hash(const std::string &s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A 5 by 7 pixel font for what our pictures have to say: the slot numbers
// and the program's name. Each row is five bits, the highest on the left.
struct Glyph {
  char c;
  unsigned char rows[7];
};
const Glyph Font[] = {
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}}, {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}}, {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
};

// Writes text in white with a dark shadow, centred in the box (x, y, w, h)
// of an RGBA picture of the given width, each font pixel scale by scale.
void Stamp(std::vector<unsigned char> &px, int width, int x, int y, int w, int h, const std::string &text, int scale) {
  int tw = (int(text.size()) * 6 - 1) * scale, th = 7 * scale;
  int x0 = x + (w - tw) / 2, y0 = y + (h - th) / 2;
  for (int shadow : {1, 0})
    for (size_t i = 0; i < text.size(); i++)
      for (const Glyph &g : Font) {
        if (g.c != text[i]) continue;
        for (int r = 0; r < 7; r++)
          for (int c = 0; c < 5; c++) {
            if (!(g.rows[r] & (0x10 >> c))) continue;
            for (int dy = 0; dy < scale; dy++)
              for (int dx = 0; dx < scale; dx++) {
                int px_ = x0 + (int(i) * 6 + c) * scale + dx + shadow, py = y0 + r * scale + dy + shadow;
                if (px_ < x || py < y || px_ >= x + w || py >= y + h) continue;
                unsigned char *p = &px[(size_t(py) * size_t(width) + size_t(px_)) * 4];
                p[0] = p[1] = p[2] = shadow ? 20 : 250;
              }
          }
      }
}

// A framed gradient in a colour of the name; `frames` cells (in two rows)
// of a strip tell themselves apart by a bar that moves. Text, when given,
// is written in the middle of the picture or of each cell.
bool WritePicture(const std::string &rel, int w, int h, int frames = 0, const std::string &text = "", int scale = 1) {
  uint32_t c = Hash(rel);
  int r0 = 60 + int(c & 0x7F), g0 = 60 + int((c >> 8) & 0x7F), b0 = 60 + int((c >> 16) & 0x7F);
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      double shade = 0.6 + 0.4 * double(y) / double(h > 1 ? h - 1 : 1);
      int r = r0, g = g0, b = b0;
      if (frames > 0) {
        // Frame f of the strip: a bright bar that moves one step per frame.
        int columns = frames / 2, fw = w / columns, fh = h / 2;
        int f = (y / fh) * columns + x / fw, lx = x % fw;
        bool bar = lx >= fw * f / frames && lx < fw * (f + 1) / frames + 4;
        r = bar ? 250 : 40;
        g = bar ? 210 : 90 + 10 * f;
        b = bar ? 60 : 160;
      }
      bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      p[0] = (unsigned char)(border ? 230 : std::lround(r * shade));
      p[1] = (unsigned char)(border ? 230 : std::lround(g * shade));
      p[2] = (unsigned char)(border ? 230 : std::lround(b * shade));
      p[3] = 255;
    }
  if (!text.empty()) {
    int columns = frames > 0 ? frames / 2 : 1, rows = frames > 0 ? 2 : 1;
    for (int cy = 0; cy < rows; cy++)
      for (int cx = 0; cx < columns; cx++)
        Stamp(px, w, cx * (w / columns), cy * (h / rows), w / columns, h / rows, text, scale);
  }
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  im.width = png_uint_32(w);
  im.height = png_uint_32(h);
  im.format = PNG_FORMAT_RGBA;
  std::string file = Dir + "/" + rel, tmp = file + ".tmp";
  if (!png_image_write_to_file(&im, tmp.c_str(), 0, px.data(), 0, nullptr)) {
    fprintf(stderr, "quorvel-gui-data: cannot write %s\n", file.c_str());
    return false;
  }
  return Commit(tmp, file);
}

// A short mono 16-bit chirp at 22050 Hz whose pitch comes from the name.
bool WriteSound(const std::string &rel) {
  const unsigned rate = 22050, samples = rate / 8;
  double f0 = 300 + double(Hash(rel) % 900);
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; i++) b += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&b](uint32_t v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
  };
  b += "RIFF";
  u32(36 + samples * 2);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  b += "data";
  u32(samples * 2);
  for (unsigned i = 0; i < samples; i++) {
    double t = double(i) / rate, fade = 1.0 - double(i) / samples;
    u16(uint16_t(int16_t(std::lround(9000 * fade * std::sin(2 * M_PI * f0 * (1 + 2 * t) * t)))));
  }
  return WriteBytes(Dir + "/" + rel, b);
}

// Picture sizes by name; what the window shows them as.
void PictureSize(const std::string &name, int *w, int *h) {
  struct Size {
    const char *prefix;
    int w, h;
  } sizes[] = {{"Covers3D/", 316, 224}, {"Datas/disk", 20, 20},       {"Datas/skin", 160, 120},
               {"Datas/Snes_cartb", 28, 18}, {"Datas/info", 24, 24},   {"Datas/bar", 316, 40},
               {"Datas/quorvel-logo", 320, 60}, {"Datas/donate_banner", 400, 60}, {"Datas/donate", 120, 36},
               {"Datas/connect", 48, 48},  {"Datas/noconnect", 48, 48}, {"Datas/snes_logo", 160, 50},
               {"Datas/sfc_", 160, 50}};
  for (const Size &s : sizes)
    if (name.compare(0, strlen(s.prefix), s.prefix) == 0) {
      *w = s.w;
      *h = s.h;
      return;
    }
  *w = 160;  // the input devices
  *h = 100;
}

bool EndsWith(const std::string &s, const char *end) {
  size_t n = strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: quorvel-gui-data FOLDER DEMO_ROM\n");
    return 2;
  }
  Dir = argv[1];
  bool ok = true;
  for (const char *sub : {"", "/Datas", "/Covers3D", "/Roms-Universal", "/Roms-French", "/Roms-SuperFX",
                          "/Roms-Optical", "/Roms-MSU1"})
    mkdir((Dir + sub).c_str(), 0755);
  for (const char *required : RequiredFiles) {
    std::string name = required;
    if (name.compare(0, 8, "PROGDIR:") == 0) name = name.substr(8);
    if (name == "Datas/START_GAME") {
      // Eight frames in two rows; the start button shows frames 0 and 1 and
      // animates through all of them.
      ok &= WritePicture(name, 4 * 96, 2 * 40, 8, "QUORVEL", 2);
      ok &= WriteBytes(Dir + "/" + name + ".info.txt", "FRAMES=8\nROWS=2\nFRAMETICKS=5\n");
    } else if (EndsWith(name, ".png")) {
      int w, h;
      PictureSize(name, &w, &h);
      // What the user reads on them: the slot numbers and the program's name.
      std::string text;
      int scale = 1;
      if (name.compare(0, 10, "Datas/disk") == 0) {
        text = name.substr(10, 1);
        scale = 2;
      } else if (name == "Datas/quorvel-logo.png") {
        text = "QUORVEL";
        scale = 6;
      }
      ok &= WritePicture(name, w, h, 0, text, scale);
    } else if (EndsWith(name, ".wav")) {
      ok &= WriteSound(name);
    }  // the emulator builds are the build's own programs
  }
  // Used but not tested at start-up: the donation button and one effect.
  ok &= WritePicture("Datas/donate.png", 120, 36);
  for (int effect = 1; effect <= 30; effect++)
    if (const char *f = SoundEffectFile(effect)) ok &= WriteSound(f);
  std::ifstream rom(argv[2], std::ios::binary);
  std::stringstream bytes;
  bytes << rom.rdbuf();
  if (!rom || bytes.str().empty()) {
    // Without the assembler there is no demo game; the folders stay empty.
    fprintf(stderr, "quorvel-gui-data: no demo game at %s\n", argv[2]);
  } else {
    ok &= WriteBytes(Dir + "/Roms-Universal/Quorvel Demo.sfc", bytes.str());
  }
  ok &= WriteBytes(Dir + "/Start-Quorvel.info.txt", "DEFAULTTOOL=QuorvelGUI\nNORMAL_WINSIZE\n");
  // A user's options stay; a new installation starts the compositing build.
  std::string cfg = Dir + "/quorvel.cfg";
  struct stat st;
  if (stat(cfg.c_str(), &st) != 0) {
    QvlUseWindowOptionDefaults(true);
    QvlSetGuiOptionDefaults();
    Opt("renderer") = 2;
    ok &= QvlWriteGuiOptionsFile(cfg.c_str());
  }
  // The launcher's default command runs the start-up script, which the
  // window deletes when it is closed; the build writes it as the window does.
  if (chdir(Dir.c_str()) != 0) {
    fprintf(stderr, "quorvel-gui-data: cannot enter %s\n", Dir.c_str());
    return 1;
  }
  WriteStartupScript();
  return ok && platform::Readable("runquorvel.arexx") ? 0 : 1;
}
