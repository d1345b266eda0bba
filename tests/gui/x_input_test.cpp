// The window as a user meets it under a virtual display: covers in their
// place, number fields in their ranges, requesters that answer the first
// key or click, no display, and an idle window that draws nothing. Keys and
// clicks come from xdotool through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "gui_fixture.h"

using namespace guitest;

namespace {
bool Have(const char *tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

bool Magenta(const Picture &pic, int x, int y) {
  const unsigned char *p = pic.At(x, y);
  return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

struct Box {
  int x = -1, y = 0, w = 0, h = 0;
};
Box BoxOf(const std::string &line) {
  Box b;
  std::string s = Attr(line, "rect");
  if (!s.empty()) sscanf(s.c_str(), "%d,%d,%d,%d", &b.x, &b.y, &b.w, &b.h);
  return b;
}
std::string LineWith(const std::string &dump, const std::string &text) {
  size_t at = dump.find(text);
  if (at == std::string::npos) return "";
  size_t start = dump.rfind('\n', at) + 1;
  return dump.substr(start, dump.find('\n', at) - start);
}

std::string Display(int offset) {
  return " -a -n " + std::to_string(200 + (getpid() * 7 + offset * 50) % 3000) + " -s '-screen 0 1280x1024x24' ";
}
std::string Runner(int offset) { return "LIBGL_ALWAYS_SOFTWARE=1 " QVL_XVFB_RUN + Display(offset); }

// A user's session: the program started with the trace of its frames and
// requesters, its window waited for, then the steps of the script (with
// waitfor N TEXT: the N-th trace line holding TEXT, and the window in $win).
// Prints the session's own lines, then the program's output.
std::string RunSession(const Install &in, int offset, const std::string &args, const std::string &steps) {
  std::string script =
      "cd '" + in.dir + "' || exit 1\n"
      "waitfor() { i=0; while [ \"$(grep -c \"$2\" out.txt)\" -lt $1 ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); "
      "done; [ \"$(grep -c \"$2\" out.txt)\" -ge $1 ] || { echo \"session: no '$2' ($1)\"; kill $pid; cat out.txt; "
      "exit 1; }; }\n"
      "ended() { i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
      "wait $pid; echo \"session: exit $?\"; echo \"session: ran $(( ($(date +%s%N) - ts) / 1000000 )) ms\"; }\n"
      "ts=$(date +%s%N)\n"
      "QVL_GUI_TRACE=1 SDL_AUDIODRIVER=dummy ./QuorvelGUI " + args + " > out.txt 2>&1 &\n"
      "pid=$!\n"
      "win=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -1)\n"
      "[ -n \"$win\" ] || { echo 'session: no window'; cat out.txt; exit 1; }\n"
      "waitfor 1 'first frame presented'\n"
      "xdotool windowfocus --sync $win\n" +
      steps + "cat out.txt\n";
  WriteText(in.Path("session.sh"), script);
  std::string cmd = "cd '" + in.dir + "' && timeout 170 env " + Runner(offset) + " sh session.sh 2>&1";
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

int Count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}
}  // namespace

// A cover of any size is drawn inside the 316x224 picture area, scaled to
// fit with its shape kept: a large one no longer covers the count, the
// start button, the logos or the bottom buttons.
TEST(GuiXInput, CoversFitThePictureArea) {
  if (!Have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  Install in("a", {"NORMAL_WINSIZE"}, true);
  in.File("Roms-Universal/Game.SFC");
  in.runner = Runner(10);
  const std::string shot = in.Path("shot.png");
  struct Case {
    int w, h;
  } cases[] = {{512, 448}, {120, 600}, {60, 40}, {316, 224}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    WritePng(in.Path("Covers3D/Game.png"), c.w, c.h, 0xFF00FF);
    Install::Result r = in.Run("tab 0\n", "--screenshot " + shot + " --dump-tree");
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic;
    ASSERT_TRUE(pic.Load(shot));
    Box area = BoxOf(LineWith(r.out, "label=\"preview\""));
    ASSERT_GE(area.x, 0) << r.out;
    EXPECT_EQ(area.w, 316);
    EXPECT_EQ(area.h, 224);
    int x0 = pic.width, y0 = pic.height, x1 = -1, y1 = -1;
    for (int y = 0; y < pic.height; y++)
      for (int x = 0; x < pic.width; x++)
        if (Magenta(pic, x, y)) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << "the cover is not drawn";
    EXPECT_GE(x0, area.x);
    EXPECT_GE(y0, area.y);
    EXPECT_LE(x1, area.x + area.w);
    EXPECT_LE(y1, area.y + area.h);
    // Scaled to fit: it touches two opposite sides of the area and keeps its
    // shape; centred in the other direction.
    const double scale = std::min(316.0 / c.w, 224.0 / c.h);
    EXPECT_NEAR(x1 - x0 + 1, c.w * scale, 2.0);
    EXPECT_NEAR(y1 - y0 + 1, c.h * scale, 2.0);
    EXPECT_NEAR((x0 + x1) / 2.0, area.x + area.w / 2.0, 2.0);
    EXPECT_NEAR((y0 + y1) / 2.0, area.y + area.h / 2.0, 2.0);
    // What lies around it shows.
    std::map<int, std::string> g = Gadgets(r.out);
    for (const std::string &line : {g[39], g[157], g[159], LineWith(r.out, "label=\"count\""),
                                    LineWith(r.out, "image=\"PROGDIR:Datas/snes_logo.png\"")}) {
      Box b = BoxOf(line);
      ASSERT_GE(b.x, 0) << line;
      EXPECT_FALSE(Magenta(pic, b.x + b.w / 2, b.y + b.h / 2)) << line;
    }
  }
}

// The four number fields keep to their ranges, from the options file and
// typed, before they are shown and before they become the emulator's
// arguments; a number too large for 32 bits does not wrap.
TEST(GuiXInput, NumberFieldsKeepToTheirRanges) {
  Install in("n");
  in.File("Roms-Universal/Game.SFC");
  in.File("quorvel.cfg",
          "# GUI QUORVEL OPTIONS\nregion 1\nrenderer 2\nhackvideo 1\nheight -100\nwidth 100000\nrewinding 1\n"
          "rewindbuffer 999999999999\nrewindgranularity -5\n");
  Install::Result r = in.Run("dump\nrawkey 0x44\n");
  ASSERT_EQ(r.code, 0) << r.out;
  std::map<int, std::string> g = Gadgets(r.out);
  EXPECT_EQ(Attr(g[139], "value"), "640");
  EXPECT_EQ(Attr(g[140], "value"), "8192");
  EXPECT_EQ(Attr(g[8], "value"), "100");
  EXPECT_EQ(Attr(g[9], "value"), "2");
  std::string args = ReadText(in.Path("quorvel-sdlCOMP.log"));
  EXPECT_NE(args.find("-rewindbuffersize\n100\n-rewindgranularity\n2\n"), std::string::npos) << args;
  EXPECT_NE(args.find("-hackvideo\n-height\n640\n-width\n8192\n"), std::string::npos) << args;

  // Typed in a script: the nearest end of the range, kept in the file.
  r = in.Run("gadget 139 -5\ngadget 140 99999999999999\ngadget 8 -727379969\ngadget 9 4294967298\ngadget 157\n");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string cfg = ReadText(in.Path("quorvel.cfg"));
  for (const char *line : {"\nheight 640\n", "\nwidth 8192\n", "\nrewindbuffer 2\n", "\nrewindgranularity 100\n"})
    EXPECT_NE(cfg.find(line), std::string::npos) << line;

  // Typed into the window's field with X input: a script shows the page and
  // keeps the window drawing while xdotool clicks into the field, types
  // and clicks beside it; Return then starts the game.
  if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  in.runner = Runner(11);
  const std::string shot = in.Path("shot.png");
  r = in.Run("tab 1\n", "--screenshot " + shot + " --dump-tree");
  Picture pic;
  ASSERT_TRUE(pic.Load(shot)) << r.out;
  Box field = BoxOf(Gadgets(r.out)[8]);
  ASSERT_GE(field.x, 0) << r.out;
  std::string events = "tab 1\n";
  for (int i = 0; i < 900; i++) events += "wait 100\n";
  WriteText(in.Path("events.txt"), events);
  const std::string y = std::to_string(field.y + field.h / 2);
  std::string out = RunSession(in, 12, "--events events.txt --screenshot " + shot,
                               "xdotool mousemove --window $win " + std::to_string(field.x + 20) + " " + y +
                                   " click 1\nwaitfor 1 'editing a field'\n"
                                   "xdotool type --delay 30 999999999999\n"
                                   "xdotool mousemove --window $win " + std::to_string(pic.width - 4) + " " + y +
                                   " click 1\nwaitfor 1 'editing ended'\n"
                                   "xdotool key Return\nwaitfor 1 'rewindbuffersize'\n"
                                   "xdotool key Escape\nended\n");
  EXPECT_NE(out.find("-rewindbuffersize 100 "), std::string::npos) << out;
  EXPECT_NE(out.find("session: exit 0"), std::string::npos) << out;
}

// A requester answers the first key or click, and what answers it goes
// nowhere else: the Return that closes "Can't start Rom!!" starts no game,
// the Escape does not quit, a click on its button closes it too.
TEST(GuiXInput, RequesterAnswersTheFirstKeyOrClick) {
  if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  Install in("r", {"NORMAL_WINSIZE"}, true);
  in.File("Roms-Universal/Game.SFC");
  // The compositing build fails at once; each start is counted.
  in.File("quorvel-sdlCOMP", "#!/bin/sh\necho started >> starts.log\nexit 3\n");
  chmod(in.Path("quorvel-sdlCOMP").c_str(), 0755);
  in.File("runquorvel.arexx");
  std::string out = RunSession(in, 13, "",
                               "xdotool key Return\nwaitfor 1 'requester shown'\n"
                               "xdotool key Return\nwaitfor 1 'requester answered'\n"
                               "xdotool key Return\nwaitfor 2 'requester shown'\n"
                               "xdotool key Escape\nwaitfor 2 'requester answered'\n"
                               "xdotool key Return\nwaitfor 3 'requester shown'\n"
                               "set -- $(grep 'requester shown' out.txt | tail -1 | sed 's/.*button at //')\n"
                               "xdotool mousemove --window $win $1 $2 click 1\nwaitfor 3 'requester answered'\n"
                               "xdotool key Escape\nended\n");
  EXPECT_NE(out.find("session: exit 0"), std::string::npos) << out;
  EXPECT_EQ(Count(ReadText(in.Path("starts.log")), "started"), 3) << out;
  EXPECT_EQ(Count(out, "QuorvelGUI: Can't start Rom!! Game.SFC: the emulator ended with code 3. [OK]"), 3) << out;
  EXPECT_EQ(Count(out, "trace: requester answered"), 3) << out;
  // Only the last Escape quit, deleting the start-up script.
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx")));
}

// Without a display the window cannot be shown: a message and exit code 1,
// at once, instead of drawing for ever where no one sees it.
TEST(GuiXInput, NoDisplayEndsWithAMessage) {
  Install in("d");
  in.File("Roms-Universal/Game.SFC");
  std::string cmd = "cd '" + in.dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 60 ./QuorvelGUI 2>&1";
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_NE(out.find("No display to open the window on (DISPLAY is not set)"), std::string::npos) << out;
}

// An idle window draws nothing: over two idle seconds the compact layout
// presents only its first frames and takes next to no processor time; the
// full layout draws only the start button's frames (5 ticks each, 10 a
// second). Frames are counted, so a loaded machine can only draw fewer.
TEST(GuiXInput, AnIdleWindowDrawsOnlyWhatChanges) {
  if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full layout" : "compact layout");
    Install in("i", full ? std::vector<std::string>{"NORMAL_WINSIZE"} : std::vector<std::string>{}, full);
    for (int n = 0; n < 40; n++) in.File("Roms-Universal/Game" + std::to_string(n) + ".SFC");
    std::string out = RunSession(
        in, full ? 15 : 14, "",
        "t0=$(date +%s%N); c0=$(awk '{print $14 + $15}' /proc/$pid/stat)\nsleep 2\n"
        "c1=$(awk '{print $14 + $15}' /proc/$pid/stat); t1=$(date +%s%N)\n"
        "kill -INT $pid\nended\n"
        "echo \"session: idle $(( (t1 - t0) / 1000000 )) ms, cpu $(( (c1 - c0) * 1000 / $(getconf CLK_TCK) )) ms\"\n");
    ASSERT_NE(out.find("session: exit 0"), std::string::npos) << out;
    long frames = -1, idle = -1, cpu = -1;
    size_t at = out.find("trace: frames presented ");
    ASSERT_NE(at, std::string::npos) << out;
    frames = atol(out.c_str() + at + 24);
    at = out.find("session: idle ");
    ASSERT_NE(at, std::string::npos) << out;
    sscanf(out.c_str() + at, "session: idle %ld ms, cpu %ld ms", &idle, &cpu);
    if (full) {
      // Over the whole run, start-up included: 10 a second and a few more.
      long ran = -1;
      at = out.find("session: ran ");
      ASSERT_NE(at, std::string::npos) << out;
      ran = atol(out.c_str() + at + 13);
      EXPECT_LE(frames, 10 + 10 * (ran / 1000 + 1)) << out;
      EXPECT_GE(frames, 5) << out;
    } else {
      EXPECT_LE(frames, 8) << out;
      EXPECT_LE(cpu, idle / 4) << out;
    }
  }
}
