// An installed options window in a temporary folder: data files, covers,
// ROM folders, stub emulator builds that log their arguments, and helpers
// to run the program on an event script and read its gadget tree.
#pragma once
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace guitest {

// Builds a throwaway folder with the files the options window needs, runs the program there
// through the shell, and takes its printed text apart for the tests. Install's constructor fills
// the folder by way of the small file helpers, and its destructor deletes it. In between, a test
// adds its own files, sets runner if a virtual display is wanted, and calls Run as often as it
// likes. Gadgets, Attr and Rows then read the output text, and Picture reads a screenshot file.
inline void MakeDirs(const std::string &path) {
  std::string p;
  std::stringstream s(path);
  for (std::string part; std::getline(s, part, '/');) {
    // The first part of an absolute path is empty, which gives the leading slash: "/tmp/a" makes
    // "/", "/tmp/" and "/tmp/a/" in turn. For folders that exist mkdir just fails, and the loop
    // goes on.
    p += part + "/";
    mkdir(p.c_str(), 0755);
  }
}

inline void WriteText(const std::string &path, const std::string &text) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // caller changes its mode or runs it. Earlier contents are replaced.
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; use Exists to
// tell them apart.
inline std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Writes a picture of one opaque colour, given as 0xRRGGBB: 0x4080C0 becomes the bytes 40, 80, C0
// and FF in each pixel. Tests can then recognise a picture in a screenshot by its colour.
inline void WritePng(const std::string &path, int w, int h, unsigned rgb) {
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = (unsigned char)(rgb >> 16);
    px[i + 1] = (unsigned char)(rgb >> 8);
    px[i + 2] = (unsigned char)rgb;
    px[i + 3] = 255;
  }
  // libpng's simplified API wants the structure zeroed and its version set before use.
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  im.width = png_uint_32(w);
  im.height = png_uint_32(h);
  im.format = PNG_FORMAT_RGBA;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  png_image_write_to_file(&im, path.c_str(), 0, px.data(), 0, nullptr);
}

// A mono 8-bit WAV of n samples at 8000 Hz, written byte by byte.
inline void WriteWav(const std::string &path, unsigned n) {
  std::string b;
  auto u32 = [&b](unsigned v) {
    for (int i = 0; i < 4; i++) b += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&b](unsigned v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
  };
  b += "RIFF";
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
  // data header, then the samples. For n = 80 that is 116.
  u32(36 + n);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  // Bytes per second equal the sample rate, as one mono 8-bit sample takes one byte. A change of
  // format must also adjust this and the block size below.
  u32(8000);
  u16(1);
  u16(8);
  b += "data";
  u32(n);
  // 8-bit WAV samples are unsigned, so 0x80 is the middle level, silence.
  b += std::string(n, char(0x80));
  WriteText(path, b);
}

inline void CopyFile(const std::string &from, const std::string &to) {
  WriteText(to, ReadText(from));
  // A file made by a stream has no execute permission, and the copies are programs to be started.
  chmod(to.c_str(), 0755);
}

// A stub emulator build: logs its arguments (one per line) to <name>.log in
// the current directory and exits with $QVL_STUB_EXIT (default 0).
inline void WriteStub(const std::string &path, const std::string &name) {
  // The log is emptied before the loop, so it holds the latest run only, and a start without
  // arguments still leaves an empty log.
  WriteText(path, "#!/bin/sh\n: > " + name + ".log\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + name +
                      ".log; done\nexit ${QVL_STUB_EXIT:-0}\n");
  chmod(path.c_str(), 0755);
}

// Owns its folder on disk: the destructor deletes it, so hold an Install in one place and do not
// copy it.
struct Install {
  std::string dir;
  std::string runner;  // put before the program (xvfb-run)

  // Everything the program requires, with the given tool types of its icon
  // (none: no icon).
  explicit Install(const std::string &name, const std::vector<std::string> &toolTypes = {}, bool withIcon = false) {
    char tmpl[] = "/tmp/quorvel-gui-XXXXXX";
    // mkdtemp replaces the X's in tmpl, which must therefore be a writable array. The named folder
    // lies one level below the unique one, so tests can choose its name freely and still run side
    // by side.
    dir = std::string(mkdtemp(tmpl)) + "/" + name;
    MakeDirs(dir);
    const char *pngs[] = {"bar", "connect", "joynintendo", "joynintendo1", "joynintendo2", "justifier",
                          "keyboard_snes", "macsrifle", "noconnect", "superscope", "Super_nes_mouse",
                          "Snes_cartbFr", "Snes_cartbFX", "Snes_cartbMsu1", "Snes_cartbOptical", "Snes_cartbU",
                          "snes_logo", "info", "donate_banner", "donate"};
    for (const char *p : pngs) WritePng(dir + "/Datas/" + p + ".png", 24, 16, 0x4080C0);
    WritePng(dir + "/Datas/sfc_Logo.png", 40, 20, 0x20C020);
    // The screenshot test looks for this red at the logo's centre, so the two must change
    // together.
    WritePng(dir + "/Datas/quorvel-logo.png", 160, 40, 0xFF0000);
    for (int n = 1; n <= 9; n++) WritePng(dir + "/Datas/disk" + std::to_string(n) + ".png", 20, 20, 0x00FF00);
    for (int n = 0; n <= 8; n++) WritePng(dir + "/Datas/skin" + std::to_string(n) + ".png", 40, 30, 0x0000FF);
    WritePng(dir + "/Datas/START_GAME", 200, 50, 0xFFFF00);
    WriteText(dir + "/Datas/START_GAME.info.txt", "FRAMES=8\nROWS=2\n");
    const char *wavs[] = {"coin", "dkpass", "mariopass", "mario_lets_go", "mario_yippeeee", "smw_1-up",
                          "smw_vesk_no_echo", "smw_cape_rise", "smw_coin", "smw_dragon_coin", "smw_egg_hatching",
                          "smw_feather_get", "smw_goal_iris-out", "smw_hit_while_flying", "smw_jump",
                          "smw_lemmy_wendy_correct", "smw_lost_a_life", "smw_message_block", "smw_pause",
                          "smw_pipe", "smw_power-up", "smw_save_menu", "smw_spin_jump", "smw_switch_timer_ending",
                          "smw_vine", "smw_yoshi_stomp", "smw_yoshi_tongue", "yoshipass", "smw_kick"};
    for (const char *w : wavs) WriteWav(dir + "/Datas/" + w + ".wav", 80);
    for (const char *c : {"availablecover3d", "availablecover3dMSU1", "availablecover3dOPTICAL",
                          "availablecover3dSUPERFX"})
      WritePng(dir + "/Covers3D/" + c + ".png", 60, 40, 0x808080);
    CopyFile(QVL_GUI_BIN, dir + "/QuorvelGUI");
    CopyFile(QVL_SDL_STUB, dir + "/quorvel-sdl");
    WriteStub(dir + "/quorvel-sdlCOMP", "quorvel-sdlCOMP");
    WriteStub(dir + "/quorvel-sdlEGL", "quorvel-sdlEGL");
    // Without withIcon the tool types given are ignored.
    if (withIcon) {
      std::string icon = "DEFAULTTOOL=QuorvelGUI\n";
      for (auto &t : toolTypes) icon += t + "\n";
      WriteText(dir + "/Start-Quorvel.info.txt", icon);
    }
  }
  ~Install() {
    // Cuts off the last part to reach the folder mkdtemp made: "/tmp/quorvel-gui-Ab12Cd/a" becomes
    // "/tmp/quorvel-gui-Ab12Cd". The name must hold no slash, or only an inner folder would go,
    // and no single quote, which would end the quoting.
    std::string cmd = "rm -rf '" + dir.substr(0, dir.rfind('/')) + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
  std::string Path(const std::string &rel) const { return dir + "/" + rel; }
  void File(const std::string &rel, const std::string &text = "x") const { WriteText(Path(rel), text); }

  struct Result {
    // Stays -1 when the command could not be started or did not exit normally.
    int code = -1;
    std::string out;
  };
  // Runs the program in its folder on an event script; env adds variables.
  Result Run(const std::string &events, const std::string &args = "--dump-tree", const std::string &env = "") const {
    WriteText(Path("events.txt"), events);
    // The shell splits env, runner and args at blanks, so values containing blanks need their own
    // quotes. Variables stand before the runner so that it and the program both inherit them. The
    // dummy driver lets SDL run without a sound device.
    std::string cmd = "cd '" + dir + "' && QVL_NO_REQUESTER_WINDOW=1 SDL_AUDIODRIVER=dummy " + env +
                      " " + runner + " ./QuorvelGUI --events events.txt " + args + " 2>&1";
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // The output is read to its end before pclose waits; otherwise a program with much to print
    // could block on a full pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
};

// The gadget lines of a tree dump by id.
inline std::map<int, std::string> Gadgets(const std::string &dump) {
  std::map<int, std::string> m;
  std::stringstream s(dump);
  for (std::string line; std::getline(s, line);) {
    size_t at = line.find(" id=");
    if (at == std::string::npos) continue;
    // Skips the four characters of " id=" and reads digits up to the first other character. If an
    // id occurs twice, the later line wins.
    m[atoi(line.c_str() + at + 4)] = line;
  }
  return m;
}

// An attribute of a dump line ("enabled", "value"); "" when absent.
inline std::string Attr(const std::string &line, const std::string &name) {
  // The blank and the equals sign keep a name from matching the tail of a longer one: "value" does
  // not match "maxvalue=".
  size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  at += name.size() + 2;
  // A quoted value runs to the next quote and may contain blanks; a bare one ends at the next
  // blank or the end of the line.
  if (line[at] == '"') {
    size_t end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  size_t end = line.find(' ', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The ROM list's rows as "name|type|tag".
inline std::vector<std::string> Rows(const std::string &dump) {
  std::vector<std::string> rows;
  std::stringstream s(dump);
  for (std::string line; std::getline(s, line);) {
    size_t at = line.find("row ");
    // Accepts "row " only as the first text after the indentation, so the same letters inside a
    // title do not count.
    if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
    std::vector<std::string> q;
    for (size_t i = line.find('"'); i != std::string::npos; i = line.find('"', i + 1)) {
      size_t end = line.find('"', i + 1);
      q.push_back(line.substr(i + 1, end - i - 1));
      // Moves to the closing quote, so that the loop's next search finds the following opening
      // one.
      i = end;
    }
    // A row has exactly four quoted strings; the first is left out of the result.
    if (q.size() == 4) rows.push_back(q[1] + "|" + q[2] + "|" + q[3]);
  }
  return rows;
}

// A screenshot read back as RGB bytes.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::string &file) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, file.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: three bytes per pixel
    // here.
    im.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(im));
    width = int(im.width);
    height = int(im.height);
    return png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr) != 0;
  }
  // Points at the red, green and blue bytes of a pixel, counted from the top left. In a picture
  // 100 wide, (2, 1) is at (100 + 2) * 3 = 306. Coordinates must lie inside the picture, and the
  // pointer must not be used after another Load.
  const unsigned char *At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

}  // namespace guitest
