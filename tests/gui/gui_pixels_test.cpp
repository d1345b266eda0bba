// The window's pictures under a virtual display with software OpenGL: one
// screenshot per page, checked in a few regions where the tree says its
// gadgets were drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "gui_fixture.h"

using namespace guitest;

namespace {
struct Rect {
  int x = -1, y = 0, w = 0, h = 0;
  bool Drawn() const { return x >= 0 && w > 0 && h > 0; }
};

Rect RectOf(const std::string &line) {
  Rect r;
  std::string s = Attr(line, "rect");
  if (!s.empty()) sscanf(s.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h);
  return r;
}

// Mean brightness (0-255) inside a rectangle.
double Brightness(const Picture &p, const Rect &r) {
  double sum = 0;
  int n = 0;
  for (int y = r.y; y < r.y + r.h && y < p.height; y++)
    for (int x = r.x; x < r.x + r.w && x < p.width; x++, n++) sum += (p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2]) / 3.0;
  return n ? sum / n : 0;
}

bool HaveDisplayTools() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Each run looks for a free display from its own number on, so runs side
// by side do not race for the same one.
std::string Runner(int offset) {
  return "LIBGL_ALWAYS_SOFTWARE=1 " QVL_XVFB_RUN " -a -n " + std::to_string(200 + (getpid() * 7 + offset * 50) % 3000) +
         " -s '-screen 0 1280x1024x24'";
}
// The full layout with one game, whose freeze slot 1 exists.
std::unique_ptr<Install> OneGame(const std::string &options, int runner) {
  auto in = std::make_unique<Install>("a", std::vector<std::string>{"NORMAL_WINSIZE"}, true);
  in->File("Roms-Universal/Game.SFC");
  in->File("savestate/Game001.frz");
  in->File("quorvel.cfg", "# GUI QUORVEL OPTIONS\nregion 1\n" + options);
  in->runner = Runner(runner);
  return in;
}
}  // namespace

TEST(GuiPixels, OneScreenshotPerPage) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  std::unique_ptr<Install> install = OneGame("player2joy 2\n", 0);
  Install &in = *install;
  int farRight = 0, farBottom = 0, firstWidth = 0, firstHeight = 0;
  for (int page = 0; page < 4; page++) {
    std::string shot = in.Path("page" + std::to_string(page) + ".png");
    Install::Result r = in.Run("tab " + std::to_string(page) + "\n", "--screenshot " + shot + " --dump-tree");
    ASSERT_EQ(r.code, 0) << r.out;
    Picture pic;
    ASSERT_TRUE(pic.Load(shot)) << r.out;
    // The full layout opens at its minimum size over all pages: the same on
    // every page, every drawn gadget inside it.
    if (page == 0) {
      firstWidth = pic.width;
      firstHeight = pic.height;
    }
    EXPECT_EQ(pic.width, firstWidth);
    EXPECT_EQ(pic.height, firstHeight);
    std::stringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      Rect d = RectOf(line);
      if (!d.Drawn()) continue;
      EXPECT_LE(d.x + d.w, pic.width) << line;
      EXPECT_LE(d.y + d.h, pic.height) << line;
      farRight = std::max(farRight, d.x + d.w);
      farBottom = std::max(farBottom, d.y + d.h);
    }
    std::map<int, std::string> g = Gadgets(r.out);
    // The header shows on every page: the logo in its own red.
    size_t logo = r.out.find("image=\"PROGDIR:Datas/quorvel-logo.png\"");
    ASSERT_NE(logo, std::string::npos);
    Rect lr = RectOf(r.out.substr(logo, r.out.find('\n', logo) - logo));
    ASSERT_TRUE(lr.Drawn()) << page;
    const unsigned char *c = pic.At(lr.x + lr.w / 2, lr.y + lr.h / 2);
    EXPECT_GT(c[0], 200);
    EXPECT_LT(c[1] + c[2], 60);
    // Its row is centred.
    EXPECT_NEAR(lr.x + lr.w / 2, pic.width / 2, 8) << page;
    EXPECT_TRUE(RectOf(g[38]).Drawn());
    // Only the shown page's gadgets are drawn.
    EXPECT_EQ(RectOf(g[141]).Drawn(), page == 0) << page;
    EXPECT_EQ(RectOf(g[31]).Drawn(), page == 1) << page;
    EXPECT_EQ(RectOf(g[115]).Drawn(), page == 2) << page;
    if (page == 0) {
      // Slot 1 has a freeze file: bright; slot 2 has none: dimmed.
      Rect s1 = RectOf(g[66]), s2 = RectOf(g[67]);
      const unsigned char *on = pic.At(s1.x + s1.w / 2, s1.y + s1.h / 2);
      const unsigned char *off = pic.At(s2.x + s2.w / 2, s2.y + s2.h / 2);
      EXPECT_GT(on[1], 200);
      EXPECT_LT(off[1], 120);
      EXPECT_NE(r.out.find("text=\" 1 roms availables\""), std::string::npos);
    }
    if (page == 1) {
      // A checked box carries its mark; an unchecked one is plain.
      Rect checked = RectOf(g[5]), unchecked = RectOf(g[11]);
      Rect box1{checked.x, checked.y, checked.h, checked.h}, box2{unchecked.x, unchecked.y, unchecked.h, unchecked.h};
      auto marks = [&pic](const Rect &r) {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; y++)
          for (int x = r.x; x < r.x + r.w; x++) n += pic.At(x, y)[2] > 200;
        return n;
      };
      EXPECT_GT(marks(box1), 10);
      EXPECT_EQ(marks(box2), 0);
    }
    if (page == 2) {
      // Player 2 holds a mouse: its key fields are drawn disabled.
      EXPECT_GT(Brightness(pic, RectOf(g[115])), Brightness(pic, RectOf(g[119])) + 5);
    }
    if (page == 3) {
      size_t about = r.out.find("label enabled=1");
      ASSERT_NE(about, std::string::npos);
      Rect ar = RectOf(r.out.substr(about, r.out.find('\n', about) - about));
      ASSERT_TRUE(ar.Drawn());
      EXPECT_GT(Brightness(pic, ar), Brightness(pic, Rect{ar.x, pic.height - 60, ar.w, 40}) + 3);
    }
  }
  // No room to spare: some page reaches the window's right and bottom edges.
  EXPECT_GE(farRight, firstWidth - 24);
  EXPECT_GE(farBottom, firstHeight - 24);
}

TEST(GuiPixels, ClicksGoThroughTheDrawingLayer) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  std::unique_ptr<Install> install = OneGame("", 1);
  Install &in = *install;
  std::string shot = in.Path("shot.png");
  std::map<int, std::string> general = Gadgets(in.Run("tab 0\n", "--screenshot " + shot + " --dump-tree").out);
  std::map<int, std::string> settings = Gadgets(in.Run("tab 1\n", "--screenshot " + shot + " --dump-tree").out);
  auto centre = [](const std::string &line) {
    Rect r = RectOf(line);
    return std::to_string(r.x + r.h / 2) + " " + std::to_string(r.y + r.h / 2);
  };
  // A checkbox on the settings page, an enabled and a disabled slot button.
  std::string events = "tab 1\nclick " + centre(settings[12]) + "\ntab 0\nclick " + centre(general[66]) +
                       "\nclick " + centre(general[67]) + "\n";
  std::map<int, std::string> after = Gadgets(in.Run(events, "--screenshot " + shot + " --dump-tree").out);
  EXPECT_EQ(Attr(after[12], "selected"), "1");
  EXPECT_EQ(Attr(after[66], "selected"), "1");
  EXPECT_EQ(Attr(after[67], "selected"), "0");
  // The Quit button ends the program and removes the start-up script.
  in.File("runquorvel.arexx");
  Rect quit = RectOf(general[159]);
  in.Run("click " + std::to_string(quit.x + quit.w / 2) + " " + std::to_string(quit.y + quit.h / 2) + "\n",
         "--screenshot " + shot);
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx")));
}

// The start button draws the frame the animation shows: a strip of a red
// and a blue frame, seen before and after one frame's time.
TEST(GuiPixels, StartButtonDrawsTheAnimatedFrame) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  std::unique_ptr<Install> install = OneGame("", 2);
  Install &in = *install;
  std::vector<unsigned char> px(100 * 40 * 4);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 100; x++) {
      unsigned char *p = &px[size_t(y * 100 + x) * 4];
      p[0] = x < 50 ? 230 : 20;
      p[1] = 20;
      p[2] = x < 50 ? 20 : 230;
      p[3] = 255;
    }
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  im.width = 100;
  im.height = 40;
  im.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&im, in.Path("Datas/START_GAME").c_str(), 0, px.data(), 0, nullptr));
  in.File("Datas/START_GAME.info.txt", "FRAMES=2\nFRAMETICKS=5\n");
  std::string shot = in.Path("shot.png");
  for (int waited : {0, 1}) {
    std::map<int, std::string> g =
        Gadgets(in.Run(waited ? "wait 100\n" : "wait 0\n", "--screenshot " + shot + " --dump-tree").out);
    Picture pic;
    ASSERT_TRUE(pic.Load(shot));
    Rect r = RectOf(g[39]);
    ASSERT_TRUE(r.Drawn()) << g[39];
    const unsigned char *c = pic.At(r.x + r.w / 2, r.y + r.h / 2);
    if (waited)
      EXPECT_GT(c[2], c[0] + 100) << "blue frame 1 expected";
    else
      EXPECT_GT(c[0], c[2] + 100) << "red frame 0 expected";
  }
}

// The compact layout asks for 280 by 160; its minimum size wins where it is
// larger, so nothing is cut off. The count text names its font.
TEST(GuiPixels, CompactLayoutOpensAtItsMinimumSize) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  Install in("c");
  in.File("Roms-Universal/Game.SFC");
  in.runner = Runner(3);
  std::string shot = in.Path("shot.png");
  Install::Result r = in.Run("tab 2\n", "--screenshot " + shot + " --dump-tree");
  ASSERT_EQ(r.code, 0) << r.out;
  Picture pic;
  ASSERT_TRUE(pic.Load(shot));
  EXPECT_GE(pic.width, 280);
  EXPECT_GE(pic.height, 160);
  EXPECT_LT(pic.width, 1280);
  std::stringstream lines(r.out);
  int drawn = 0;
  for (std::string line; std::getline(lines, line);) {
    Rect d = RectOf(line);
    if (!d.Drawn()) continue;
    drawn++;
    EXPECT_LE(d.x + d.w, pic.width) << line;
    EXPECT_LE(d.y + d.h, pic.height) << line;
  }
  EXPECT_GT(drawn, 40);
  EXPECT_NE(r.out.find("label=\"count\" enabled=1 selected=0 text=\" 1 roms availables\" "
                       "font=\"Bitstream Vera Sans Bold Oblique.font\"/15"),
            std::string::npos);
}

// Escape while a chooser's list is open closes the list only; the next one
// quits as before (deleting the start-up script).
TEST(GuiPixels, EscapeInAnOpenListClosesOnlyTheList) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  std::unique_ptr<Install> install = OneGame("", 4);
  Install &in = *install;
  std::string shot = in.Path("shot.png");
  Rect c = RectOf(Gadgets(in.Run("tab 0\n", "--screenshot " + shot + " --dump-tree").out)[21]);
  ASSERT_TRUE(c.Drawn());
  std::string open = "click " + std::to_string(c.x + c.w / 2) + " " + std::to_string(c.y + c.h / 2) + "\n";
  in.File("runquorvel.arexx");
  Install::Result r = in.Run(open + "press Escape\ngadget 12 1\n", "--screenshot " + shot + " --dump-tree");
  EXPECT_EQ(r.code, 0) << r.out;
  std::map<int, std::string> g = Gadgets(r.out);
  EXPECT_EQ(Attr(g[12], "selected"), "1") << "the window went on after Escape";
  EXPECT_EQ(Attr(g[21], "value"), "1") << "the category stays";
  EXPECT_TRUE(Exists(in.Path("runquorvel.arexx")));
  in.Run(open + "press Escape\npress Escape\ngadget 12 1\n", "--screenshot " + shot);
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx"))) << "Escape with no list open quits";
}

namespace {
// Pixels brighter than a field's frame or the window (text, lines).
int InkIn(const Picture &p, const Rect &r) {
  int n = 0;
  for (int y = std::max(r.y, 0); y < r.y + r.h && y < p.height; y++)
    for (int x = std::max(r.x, 0); x < r.x + r.w && x < p.width; x++) n += p.At(x, y)[0] > 150 && p.At(x, y)[1] > 150;
  return n;
}
// The space between two gadgets drawn side by side.
Rect Between(const Rect &left, const Rect &right) { return Rect{left.x + left.w, right.y, right.x - left.x - left.w, right.h}; }
}  // namespace

// What a user reads: each field's label just before the field it names, the
// bottom row's buttons across the window, the About page's styles.
TEST(GuiPixels, LabelsButtonsAndTextStyles) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  std::unique_ptr<Install> install = OneGame("", 5);
  Install &in = *install;
  std::string shot = in.Path("shot.png");
  Install::Result r = in.Run("tab 1\n", "--screenshot " + shot + " --dump-tree");
  Picture pic;
  ASSERT_TRUE(pic.Load(shot)) << r.out;
  std::map<int, std::string> g = Gadgets(r.out);
  // "Rewind granularity:" between the two rewind fields, "Width:" before the
  // first size field and "Height:" between the two.
  for (auto pair : {std::pair<int, int>{8, 9}, {6, 139}, {139, 140}}) {
    Rect gap = Between(RectOf(g[pair.first]), RectOf(g[pair.second]));
    EXPECT_GT(gap.w, 40) << "no label before field " << pair.second;
    EXPECT_GT(InkIn(pic, gap), 20) << pair.second;
  }
  EXPECT_EQ(Attr(g[139], "label"), "Width:");
  EXPECT_EQ(Attr(g[140], "label"), "Height:");
  Rect save = RectOf(g[157]), defaults = RectOf(g[158]), quit = RectOf(g[159]);
  EXPECT_NEAR(save.w, quit.w, 1);
  EXPECT_NEAR(defaults.w, quit.w, 1);
  EXPECT_LT(save.x, 40);
  EXPECT_GT(quit.x + quit.w, pic.width - 40);

  r = in.Run("tab 3\n", "--screenshot " + shot + " --dump-tree");
  ASSERT_TRUE(pic.Load(shot));
  EXPECT_NE(r.out.find("?i Quorvel is an emulator"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("?b the Quorvel team\\n?n?u QuorvelGUI 1.0.8 (26.05.2024)\\n?n?i "), std::string::npos);
  // The underline: one long bright line under the version, the 17th of 21
  // lines of the right-hand text; plain text has no run that long.
  std::stringstream lines(r.out);
  Rect text;
  for (std::string line; std::getline(lines, line);)
    if (line.find("label enabled=1") != std::string::npos && line.find("QuorvelGUI 1.0.8") != std::string::npos)
      text = RectOf(line);
  ASSERT_TRUE(text.Drawn());
  auto longestRun = [&](int y0, int y1) {
    int best = 0;
    for (int y = y0; y < y1; y++)
      for (int x = text.x, run = 0; x < text.x + text.w; x++) {
        run = pic.At(x, y)[0] > 150 ? run + 1 : 0;
        best = std::max(best, run);
      }
    return best;
  };
  int lineH = text.h / 21;
  EXPECT_GT(longestRun(text.y + 16 * lineH, text.y + 17 * lineH + 1), 100);
  EXPECT_LT(longestRun(text.y + 15 * lineH, text.y + 16 * lineH - 1), 40);
}

// With MAX_WINSIZE the window takes the screen and its content the window.
TEST(GuiPixels, MaxWinsizeStretchesTheContent) {
  if (!HaveDisplayTools()) GTEST_SKIP() << "xvfb-run is not installed";
  Install in("a", {"NORMAL_WINSIZE", "MAX_WINSIZE"}, true);
  in.File("Roms-Universal/Game.SFC");
  in.runner = Runner(6);
  std::string shot = in.Path("shot.png");
  Install::Result r = in.Run("tab 0\n", "--screenshot " + shot + " --dump-tree");
  Picture pic;
  ASSERT_TRUE(pic.Load(shot)) << r.out;
  EXPECT_EQ(pic.width, 1280);
  EXPECT_EQ(pic.height, 1024);
  std::map<int, std::string> g = Gadgets(r.out);
  Rect list = RectOf(g[141]), slot9 = RectOf(g[74]), quit = RectOf(g[159]);
  EXPECT_GT(slot9.x + slot9.w, pic.width - 60) << "the browser row spans the window";
  EXPECT_GT(list.h, 500) << "the list takes the height";
  EXPECT_GT(quit.y + quit.h, pic.height - 40);
  EXPECT_LE(quit.y + quit.h, pic.height);
}
