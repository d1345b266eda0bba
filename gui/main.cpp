// QuorvelGUI: start-up checks, the event loop, starting the selected game,
// clean-up. Test hooks: --events FILE, --dump-tree, --screenshot FILE (the
// first and last also as QVL_GUI_EVENTS and QVL_GUI_SCREENSHOT).
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "button_anim.h"
#include "catalog_strings.h"
#include "gui.h"
#include "options/lastrom.h"
#include "platform/paths.h"
#include "platform/reaction_imgui.h"
#include "platform/requester.h"
#include "platform/tooltypes.h"

static volatile sig_atomic_t BreakSignal = 0;
static void OnBreak(int) { BreakSignal = 1; }

// One line of an event script; false on a line it does not know.
static bool ApplyScriptLine(const std::string &line, bool *dump, platform::ImguiDisplay *display) {
  char word[64] = "", rest[1024] = "";
  int a = 0, b = 0;
  if (sscanf(line.c_str(), "%63s", word) != 1 || word[0] == '#') return true;
  std::string w = word;
  const char *args = line.c_str() + line.find(word) + w.size();
  if (w == "gadget") {
    long long value = 0;
    int n = sscanf(args, "%d %lld", &a, &value);
    if (n == 1)
      MainWindow.UserClick(a);
    else if (n == 2)  // a number beyond 32 bits is typed as the nearest one that fits
      MainWindow.UserChoose(a, int(std::clamp<long long>(value, INT_MIN, INT_MAX)));
    else
      return false;
  } else if (w == "text") {
    if (sscanf(args, "%d %1023[^\n]", &a, rest) < 1) return false;
    MainWindow.UserText(a, rest);
  } else if (w == "doubleclick") {
    if (sscanf(args, "%d", &a) != 1) return false;
    MainWindow.UserDoubleClick(141, a);
  } else if (w == "rawkey") {
    if (sscanf(args, "%i", &a) != 1) return false;
    MainWindow.UserRawKey(uint16_t(a));
  } else if (w == "key") {
    if (sscanf(args, "%1023s", rest) != 1) return false;
    std::string k = rest;
    MainWindow.UserVanillaKey(k == "ESC" ? 0x1B : k == "RETURN" ? 0x0D : (unsigned char)k[0]);
  } else if (w == "tab") {
    if (sscanf(args, "%d", &a) != 1) return false;
    MainWindow.UserTab(MainWindow.root && MainWindow.root->children.size() > 1 ? MainWindow.root->children[1].get()
                                                                               : nullptr,
                       a);
  } else if (w == "close") {
    MainWindow.UserClose();
  } else if (w == "iconify") {
    MainWindow.UserIconify();
  } else if (w == "uniconify") {
    MainWindow.UserUniconify();
  } else if (w == "break") {
    BreakSignal = 1;
  } else if (w == "wait") {
    if (sscanf(args, "%d", &a) != 1) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(a));
    // Scripted runs animate on a clock of their own that only waits move.
    AdvanceButtonAnimClock(StartAnim, uint64_t(a > 0 ? a : 0) / 20);
  } else if (w == "click") {
    // Through the drawing layer: only with a display (--screenshot).
    if (sscanf(args, "%d %d", &a, &b) != 2 || !display) return false;
    display->Click(MainWindow, a, b);
  } else if (w == "press") {
    // A key through the drawing layer's event queue: only with a display.
    if (sscanf(args, "%1023s", rest) != 1 || !display) return false;
    return display->Press(MainWindow, rest);
  } else if (w == "dump") {
    *dump = true;
  } else {
    return false;
  }
  return true;
}

static bool RequesterInWindow(const std::string &title, const std::string &text, const std::string &button) {
  if (!MainWindow.open) return false;
  MainWindow.ShowRequest({title, text, button});
  return true;
}

int main(int argc, char **argv) {
  const char *eventsFile = nullptr, *screenshot = nullptr;
  bool dumpTree = false;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--events") && i + 1 < argc)
      eventsFile = argv[++i];
    else if (!strcmp(argv[i], "--screenshot") && i + 1 < argc)
      screenshot = argv[++i];
    else if (!strcmp(argv[i], "--dump-tree"))
      dumpTree = true;
    // Anything else is ignored: started from its icon (WBRun, the desktop)
    // the program gets the icon's name as its argument.
  }
  // Started through the launcher's chain there is no command line of ours;
  // the same hooks come from the environment.
  if (!eventsFile)
    if (const char *e = getenv("QVL_GUI_EVENTS"); e && *e) eventsFile = e;
  if (!screenshot)
    if (const char *e = getenv("QVL_GUI_SCREENSHOT"); e && *e) screenshot = e;
  HeadlessWindow = eventsFile && !screenshot;
  signal(SIGINT, OnBreak);

  // 1. The installation: every missing file is listed, one requester says so.
  bool missing = false;
  for (const char *f : RequiredFiles)
    if (!platform::Readable(f)) {
      fprintf(stderr, "Missing: %s\n", f);
      missing = true;
    }
  if (missing) {
    platform::ShowRequester("Alert!! Install Quorvel-GUI", "Please install correctly your Datas for QuorvelGUI", "Quit");
    return 1;
  }
  // 2. The catalog.
  Catalog.haveLocale = true;
  Catalog.catalog.Open("PROGDIR:Catalogs", "quorvelgui.catalog", "english");
  // 4. Tool types of the program's icon.
  platform::ToolTypes icon;
  if (icon.Load("PROGDIR:Start-Quorvel")) {
    FullLayout = icon.Has("NORMAL_WINSIZE");
    LargeLayout = icon.Has("MAX_WINSIZE");
    FadeTime = icon.Has("GUI_FADE_EFFECT") ? 500000 : 0;
  }
  // 6. The options.
  QvlUseWindowOptionDefaults(true);
  QvlReadGuiOptionsFile();
  // The reader writes the defaults when the file is missing; a folder that
  // takes no file is told to the user.
  if (!platform::Readable("quorvel.cfg"))
    platform::ShowRequester("QuorvelGUI", "ERROR saving 'quorvel.cfg' file.\nYour settings will not be kept.", "OK");
  if (FullLayout && !platform::Readable(PreviewFile)) PreviewFile = "Covers3D/availablecover3d.png";
  // 11-13. The window.
  bool built = FullLayout ? BuildFullWindow() : BuildCompactWindow();
  if (!built) return 1;
  // 8. The ROM list of the chosen category, after the build has put the
  // options the choosers show inside their ranges.
  FillRomList();
  ApplyInitialGadgetStates();
  platform::ImguiDisplay display;
  display.keepFrames = screenshot != nullptr;
  display.interactive = eventsFile == nullptr;
  if (!HeadlessWindow && !display.Open(MainWindow)) {
    fprintf(stderr, "Cannot open the window\n");
    DisposeWindow();
    return 1;
  }
  // Requesters show in the window, which then takes no other input until
  // they are answered.
  if (!HeadlessWindow) platform::SetRequesterHandler(RequesterInWindow);
  if (StartAnim) StartAnim->onFrame = platform::ImguiDisplay::Wake;
  MainWindow.Open();
  // 14. The remembered row and the count.
  ShowRomList();
  PlaySoundEffect(20);
  SelectRom(false);
  RefreshSlotButtons();

  // The event loop.
  std::vector<std::string> script;
  if (eventsFile) {
    std::ifstream in(eventsFile);
    if (!in) {
      fprintf(stderr, "Cannot read %s\n", eventsFile);
      return 2;
    }
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }
  UseManualButtonAnimClock(eventsFile != nullptr);
  AnimateStartButton(true);
  size_t next = 0;
  while (!QuitFlag) {
    bool dumpNow = false;
    if (eventsFile) {
      if (next >= script.size()) break;  // the script's end stops like a break signal
      // Inputs joined by ";" on one line queue up before any is handled.
      std::string line = script[next];
      for (size_t semi; (semi = line.find(';')) != std::string::npos; line = line.substr(semi + 1))
        if (!ApplyScriptLine(line.substr(0, semi), &dumpNow, HeadlessWindow ? nullptr : &display))
          fprintf(stderr, "events: unknown input: %s\n", line.substr(0, semi).c_str());
      if (!ApplyScriptLine(line, &dumpNow, HeadlessWindow ? nullptr : &display)) fprintf(stderr, "events: unknown line: %s\n", script[next].c_str());
      next++;
      ApplyButtonAnimFrame(StartAnim);
      if (!HeadlessWindow) display.Frame(MainWindow);
    } else {
      // Asleep until something happens: an input, or the start button's
      // next frame.
      display.Wait();
      ApplyButtonAnimFrame(StartAnim);
      display.Frame(MainWindow);
    }
    if (BreakSignal) QuitFlag = true;
    DrainInput();
    ApplyButtonAnimFrame(StartAnim);
    if (dumpNow) fputs(MainWindow.Dump().c_str(), stdout);
  }
  AnimateStartButton(false);
  if (screenshot) {
    MainWindow.Open();
    for (int i = 0; i < 4; i++) display.Frame(MainWindow);
    if (!display.Screenshot(screenshot)) fprintf(stderr, "Cannot write %s\n", screenshot);
  }
  if (dumpTree) fputs(MainWindow.Dump().c_str(), stdout);
  fflush(stdout);
  platform::SetRequesterHandler(nullptr);
  display.Close();
  DisposeWindow();
  PlaySoundEffect(0);
  return 0;
}
