// The emulator's command line from the options, and starting it.
#include <cstdio>
#include <sstream>

#include "gui.h"
#include "platform/paths.h"
#include "platform/proc.h"

// Turns the window's gadgets and the stored options into the emulator's argument list and runs it.
// GatherCommandInputs reads the gadgets into a plain struct, BuildEmulatorCommand adds options
// taken through Opt and FieldValue, and StartEmulator checks the result and runs it. The command
// exists twice, as separate arguments to run and as one line to print and measure, and both must
// stay in step. The two tables here are indexed by the entry number of the rate and buffer
// choosers.
static const long SampleRates[10] = {48000, 44100, 35200, 32040, 31850, 30000, 22000, 16000, 11000, 8000};
static const long BufferSizes[12] = {210, 194, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32};

// A gadget that is absent reads as entry 0, and Checked treats it as off.
static int Choice(int id) {
  ra::Gadget *g = MainWindow.Find(id);
  return g ? g->value : 0;
}
static bool Checked(int id) {
  ra::Gadget *g = MainWindow.Find(id);
  return g && g->selected;
}

// The numbers are the gadget ids given in the window builder; a change of id there must be made
// here too.
EmulatorCommandInputs GatherCommandInputs() {
  EmulatorCommandInputs in;
  in.video = Choice(1);
  in.window = Choice(20);
  in.frameskip = Choice(4);
  in.superfx = Choice(80);
  in.turbo = Choice(84);
  in.memoryMap = Choice(79);
  in.standard = Choice(85);
  in.rate = Choice(22);
  in.buffer = Choice(23);
  in.player1 = Choice(91);
  in.player2 = Choice(93);
  in.rewinding = Checked(7);
  in.hack = Checked(6);
  in.interleave = Checked(5);
  in.skinfx = Checked(32);
  in.spriteLimit = Checked(37);
  in.vsync = Checked(11);
  in.nooverscan = Checked(29);
  in.emulated = Checked(30);
  in.msu1 = Checked(36);
  in.displayTime = Checked(12);
  in.displayRender = Checked(33);
  in.soundSync = Checked(17);
  in.noStereo = Checked(28);
  in.soundThread = Checked(82);
  in.fps = Checked(26);
  in.qwerty = Checked(27);
  return in;
}

// Returns an empty list, with text cleared, when the renderer option is not 0 to 3. A null text is
// allowed when the printable line is not wanted.
std::vector<std::string> BuildEmulatorCommand(const EmulatorCommandInputs &in, const std::string &romPath,
                                              std::string *text) {
  static const char *const programs[4] = {"quorvel-sdl", "quorvel-sdl", "quorvel-sdlCOMP", "quorvel-sdlEGL"};
  int renderer = Opt("renderer");
  if (text) text->clear();
  if (renderer < 0 || renderer > 3) return {};
  std::vector<std::string> argv{programs[renderer]};
  std::string line = programs[renderer];
  // Each flag text may hold several words; each word is one argument.
  auto flag = [&](const std::string &f) {
    // A turbo value of 3 thus adds three arguments: -turbomode, -turboframeskipframe and 3. Paths
    // must not go through here, since one with a space would be split.
    line += " " + f;
    std::istringstream words(f);
    for (std::string w; words >> w;) argv.push_back(w);
  };
  auto number = [&](const char *f, long n) { flag(std::string(f) + " " + std::to_string(n)); };

  // Indexed by the video entry: 0 gives -v1 and 8 gives -vx. Entries 13 and 14 have separate flags
  // for full screen and window.
  static const char modes[] = "12345678xrtsg";
  if (in.video >= 0 && in.video <= 12) {
    if (in.window == 1) flag("-fullscreen");
    flag(std::string("-v") + modes[in.video]);
  } else if (in.video == 13) {
    flag(in.window == 1 ? "-v0" : "-vp");
  } else if (in.video == 14) {
    flag(in.window == 1 ? "-vf" : "-vb");
  }
  // Entry 0 is automatic and the numbers start one later, so entry 1 sends 0 and entry 7 sends 6.
  if (in.frameskip == 0)
    flag("-frameskip Auto");
  else if (in.frameskip >= 1 && in.frameskip <= 7)
    number("-frameskip", in.frameskip - 1);
  static const int overclock[7] = {0, 20, 40, 60, 80, 90, 100};
  // Entry 0 adds no flag; entry 5 sends 90, as the steps are uneven.
  if (in.superfx >= 1 && in.superfx <= 6) number("-overclocksuperfx", overclock[in.superfx]);
  if (in.rewinding) {
    flag("-rewinding");
    number("-rewindbuffersize", FieldValue("rewindbuffer"));
    number("-rewindgranularity", FieldValue("rewindgranularity"));
  }
  // "-height" is the window's horizontal size and "-width" its vertical one,
  // as the emulator reads them.
  if (in.hack) {
    flag("-hackvideo");
    number("-height", FieldValue("height"));
    number("-width", FieldValue("width"));
  }
  if (in.turbo >= 1 && in.turbo <= 10) number("-turbomode -turboframeskipframe", in.turbo);
  if (in.interleave) flag("-nointerleave");
  number("-overclockcpu", Opt("overclockcpu"));
  if (Opt("software") == 1) flag("-software");
  if (Opt("opengl") == 1) flag(Opt("filterhardware") == 1 ? "-opengl" : "-opengl -filterhardware");
  if (Opt("compositing") == 1) flag(Opt("filterhardware") == 1 ? "-compositing" : "-compositing -filterhardware");
  if (Opt("ombril") == 1) flag(Opt("filterhardware") == 1 ? "-ombril" : "-ombril -filterhardware");
  if (renderer == 3 && Opt("shaders") >= 0 && Opt("shaders") <= 4) number("-filtershader", Opt("shaders"));
  if ((Opt("skinfx") == 1 || Opt("nooverscan") == 1) && in.skinfx && Opt("skinfxchoice") >= 0 &&
      Opt("skinfxchoice") <= 8)
    number("-skinfx -skinnumber", Opt("skinfxchoice"));
  if (in.spriteLimit) flag("-disablespritelimit 128");
  // These three options turn vsync off whatever its checkbox says.
  if (Opt("rewinding") == 1 || Opt("emulated") == 1 || Opt("nooverscan") == 1)
    flag("-novsync");
  else
    flag(in.vsync ? "-vsync" : "-novsync");
  if (in.nooverscan) flag("-nooverscan");
  if (in.emulated) flag("-emulatedmachine");
  flag(in.msu1 ? "-msu1" : "-nomsu1");
  if (in.displayTime) flag("-displaytime");
  if (in.displayRender) flag("-displayrender");
  // Entry 1 of the memory-map chooser reads "Force Hi-ROM".
  if (in.memoryMap == 1) flag("-hirom");
  if (in.memoryMap == 2) flag("-lorom");
  if (in.standard == 1) flag("-pal");
  if (in.standard == 2) flag("-ntsc");
  // Entry 10 follows the ten rates and mutes, so no rate, buffer or interpolation is sent.
  // Otherwise rate entry 3 with buffer entry 2 sends 32040 and 176.
  if (in.rate == 10) {
    flag("-mute");
  } else if (in.rate >= 0 && in.rate <= 9) {
    long size = in.buffer >= 0 && in.buffer <= 11 ? BufferSizes[in.buffer] : BufferSizes[0];
    flag("-inputrate " + std::to_string(SampleRates[in.rate]) + " -buffersize " + std::to_string(size) +
         " -interpolationmethod " + std::to_string(Opt("interpol")));
  }
  if (in.soundSync) flag("-soundsync");
  if (in.noStereo) flag("-nostereo");
  if (in.soundThread) flag("-soundthread");
  if (in.fps) flag("-displayframerate");
  if (in.qwerty) flag("-qwerty");
  // The no-start-button flag only for a pad that has no start button.
  if (in.player1 == 1) {
    if (Opt("joynostartbuttonP1") == 1) flag("-joynostartbuttonp1");
    flag("-port1 pad1");
  }
  if (in.player2 == 1) {
    if (Opt("joynostartbuttonP2") == 1) flag("-joynostartbuttonp2");
    flag("-port2 pad2");
  }
  if (LoadSlotFlag == 1 && Opt("snapshot") >= 1 && Opt("snapshot") <= 9) {
    flag("-loadsnapshot");
    // Added directly so that a path with spaces stays one argument; the printed line puts it in
    // quotes instead.
    argv.push_back(platform::HostPath(SnapshotBasePath));
    line += " \"" + SnapshotBasePath + "\"";
  }
  static const char *const optical[4] = {"mouse1", "superscope", "justifier", "macsrifle"};
  // Entries 2 to 5 are shifted to indexes 0 to 3, so 3 picks superscope.
  if (in.player2 >= 2 && in.player2 <= 5) flag(std::string("-opticalgames -port2 ") + optical[in.player2 - 2]);
  // The ROM comes last. The argument holds what FindPath returns, the printed line the path as
  // given.
  argv.push_back(platform::FindPath(romPath));
  line += " \"" + romPath + "\"";
  if (text) *text = line;
  return argv;
}

// Returns -1 without running anything when no command could be built or it is too long; otherwise
// returns the result of RunSync.
int StartEmulator(const std::string &romPath) {
  std::string line;
  std::vector<std::string> argv = BuildEmulatorCommand(GatherCommandInputs(), romPath, &line);
  if (argv.empty()) {
    fprintf(stderr, "No emulator build for renderer %d\n", int(Opt("renderer")));
    return -1;
  }
  // The emulator's command line has a fixed room; a longer one is refused
  // rather than cut, which would start it with a wrong ROM or option.
  if (line.size() >= COMMAND_LIMIT) {
    fprintf(stderr, "The emulator's command line is longer than %d bytes; not started\n", COMMAND_LIMIT - 1);
    return -1;
  }
  printf("%s\n", line.c_str());
  // Flushed so that the command appears before the emulator runs.
  fflush(stdout);
  return platform::RunSync(argv);
}
