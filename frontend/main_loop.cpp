// The emulator's start-up, main loop and exit path, shared by both builds.
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "apu/apu.h"
#include "apu/resampler.h"
#include "byteorder.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "input/controls.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "settings.h"
#include "state/snapshot.h"
#include "state/stream_logger.h"

#include <vector>

static bool Exiting;
static int ExitCode;  // what the exit path ends with once the game's files are saved

// Ctrl-C (SIGINT) and SIGTERM: set by the signal thread, acted on by the main
// loop between frames.
static std::atomic<bool> StopRequested;
static std::atomic<bool> MainLoopRunning;

[[noreturn]] static void FinalQuit(int code) {
  SDL_Quit();
  fflush(stdout);
  fflush(stderr);
  exit(code);
}

// The exit path's first half, which needs no display: false when the battery
// memory could not be saved.
static bool SaveGameFiles() {
  SEmulatorSettings &s = EmulatorSettings;
  QvlMovieShutdown();
  QvlLogStreamsClose();
  QvlMuteSound(true);
  if (s.NetPlay) QvlNetPlayDisconnect();
  // A game or battery RAM the network server sent is not the user's: it is
  // not saved over the user's files.
  bool saved = true;
  if (QvlNetPlayMaySaveGameFiles()) {
    saved = QvlSaveBatteryMemory();
    QvlAutoSaveOops(0);
    QvlSaveCheatFile(QvlGetFilename(".cht", DirCheat));
  }
  return saved;
}

void QvlExitWithCode(int code) {
  if (Exiting) FinalQuit(code);  // a failure inside the exit path itself
  Exiting = true;
  ExitCode = code;
  if (!SaveGameFiles() && code == 0) ExitCode = 1;
  QvlUnmapAllControls();
  QvlDeinitDisplay();
  Memory.FreeBuffers();
  QvlShutdownSound();
  QvlCloseSoundDevice();
  FinalQuit(ExitCode);
}

// SIGINT and SIGTERM are blocked in every thread (the threads that SDL, the
// GL driver and the sound start later inherit the mask) and taken by one
// thread that waits for them: no call in the window system's or the driver's
// code is cut short by them. Once the main loop runs they ask it to take the
// normal exit path; before that (nothing of the game to save yet) they end
// the program as they would by default. A signal the program was started
// with ignored (a background job's Ctrl-C) stays ignored.
static void TakeStopSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&set, sig);
  }
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      if (MainLoopRunning) {
        StopRequested = true;
        continue;
      }
      signal(sig, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      raise(sig);
    }
  }).detach();
}

// When the connection to the X server breaks (the server ended, the session
// closed, or it went down with the same Ctrl-C), Xlib calls this and then
// ends the program: the game's files are saved first, without touching the
// display. A stop that was asked for still ends with 0.
struct _XDisplay;
static int OnDisplayLost(_XDisplay *) {
  int code = ExitCode;
  if (!Exiting) {
    Exiting = true;
    // The signal may still wait for the signal thread, or be on its way
    // there: the same Ctrl-C that ended the server reaches us at about the
    // same moment, so it is given a short while.
    bool stop = false;
    for (int wait = 0; wait < 50 && !stop; wait++) {
      sigset_t pending;
      stop = StopRequested || (sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 ||
                                                             sigismember(&pending, SIGTERM) == 1));
      if (!stop) SDL_Delay(10);
    }
    code = stop ? 0 : 1;
    if (code) fprintf(stderr, "Lost the connection to the display.\n");
    if (!SaveGameFiles()) code = 1;
    QvlUnmapAllControls();
    QvlShutdownSound();
    QvlCloseSoundDevice();
  }
  fflush(stdout);
  fflush(stderr);
  exit(code);
}

// Only when SDL has loaded Xlib for its window.
static void WatchDisplayConnection() {
  void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using Handler = int (*)(_XDisplay *);
  using Setter = Handler (*)(Handler);
  void *sym = dlsym(x11, "XSetIOErrorHandler");
  if (!sym) return;
  Setter set;
  memcpy(&set, &sym, sizeof set);
  set(OnDisplayLost);
}

void QvlExit() { QvlExitWithCode(0); }

// A start that cannot go on before anything of the game was loaded: nothing
// to save, so the exit path's save steps do not run.
[[noreturn]] static void FailBeforeGame(int code) {
  Memory.FreeBuffers();
  QvlShutdownSound();
  QvlCloseSoundDevice();
  FinalQuit(code);
}

// name in the "rom" directory, or false when that does not fit.
static bool NameInRomDirectory(const char *name, char *out) {
  char drive[1025], dir[1025], base[1025], ext[1025];
  QvlSplitPath(name, drive, dir, base, ext);
  int n = snprintf(out, 1025, "%s/%s%s%s", QvlGetDirectory(DirRoms), base, ext[0] ? "." : "", ext);
  if (n < 0 || n > 1023) {
    fprintf(stderr, "ROM file name too long: %.64s...\n", name);
    return false;
  }
  return true;
}

static bool LoadCartridge() {
  SEmulatorSettings &s = EmulatorSettings;
  if (s.MultiCart) {
    if (Memory.LoadMultiCartFiles(s.CartAName, s.CartBName)) return true;
    // A name that is not there is looked for in the "rom" directory; files
    // that are there and make no set say why, not that others are missing.
    char names[2][1025] = {"", ""};
    const char *given[2] = {s.CartAName, s.CartBName};
    bool moved = false;
    for (int k = 0; k < 2; k++) {
      if (!given[k][0]) continue;
      if (access(given[k], F_OK) == 0) {
        snprintf(names[k], sizeof names[k], "%s", given[k]);
      } else {
        if (!NameInRomDirectory(given[k], names[k])) return false;
        moved = true;
      }
    }
    return moved && Memory.LoadMultiCartFiles(names[0], names[1]);
  }
  const char *rom = FrontEndState.RomFilename;
  if (!rom || !rom[0]) return false;
  if (strlen(rom) > 1024) {
    fprintf(stderr, "ROM file name too long: %.64s...\n", rom);
    return false;
  }
  if (Memory.LoadRomFile(rom)) return true;
  if (access(rom, F_OK) == 0) return false;  // it is there and is no ROM: say why, not that another is missing
  char retry[1025];
  return NameInRomDirectory(rom, retry) && Memory.LoadRomFile(retry);
}

void QvlControllersFromNsrt() {
  const uint8_t *h = Memory.NsrtRecord;
  if (memcmp(h + 24, "NSRT", 4) != 0) return;
  SEmulatorSettings &s = EmulatorSettings;
  QvlSetController(0, 1, 0, 0, 0, 0);
  QvlSetController(1, 1, 1, 0, 0, 0);
  switch (h[29]) {
    case 0x01:
    case 0x08:
      s.MouseMaster = true;
      QvlSetController(1, 2, 1, 0, 0, 0);
      break;
    case 0x03:
    case 0x04:
      s.SuperScopeMaster = true;
      QvlSetController(1, 3, 0, 0, 0, 0);
      break;
    case 0x05:
      s.JustifierMaster = true;
      QvlSetController(1, 4, 1, 0, 0, 0);
      break;
    case 0x06:
      s.MultiPlayer5Master = true;
      QvlSetController(1, 5, 1, 2, 3, 4);
      break;
    case 0x10:
    case 0x20:
      s.MouseMaster = true;
      QvlSetController(0, 2, 0, 0, 0, 0);
      break;
    case 0x22:
      s.MouseMaster = true;
      QvlSetController(0, 2, 0, 0, 0, 0);
      QvlSetController(1, 2, 1, 0, 0, 0);
      break;
    case 0x66:
      s.MultiPlayer5Master = true;
      QvlSetController(0, 5, 0, 1, 2, 3);
      QvlSetController(1, 5, 4, 5, 6, 7);
      break;
    default: break;
  }
}

static void StartRequested() {
  SFrontEndState &f = FrontEndState;
  uint32_t flags = CpuState.Flags;
  int ok = -1;
  if (f.PlayMovieFilename && f.PlayMovieFilename[0])
    ok = QvlMovieOpen(f.PlayMovieFilename, true) == 1;
  else if (f.RecordMovieFilename && f.RecordMovieFilename[0])
    ok = QvlMovieCreate(f.RecordMovieFilename, 0xFF, 1, nullptr, 0) == 1;
  else if (f.SnapshotFilename && f.SnapshotFilename[0])
    ok = QvlUnfreezeGame(f.SnapshotFilename) ? 1 : 0;
  if (ok == 0) {
    fprintf(stderr, "Could not start the movie or snapshot given on the command line.\n");
    QvlExitWithCode(1);
  }
  if (ok == 1) CpuState.Flags |= flags & 3;
}

static void NetworkSetup() {
  SEmulatorSettings &s = EmulatorSettings;
  const char *server = getenv("QVLSERVER");
  if (!s.NetPlayServerName[0] && server) snprintf(s.NetPlayServerName, sizeof s.NetPlayServerName, "%s", server);
  const char *port = getenv("QVLPORT");
  if (s.NetPlayPort < 0)
    s.NetPlayPort = -s.NetPlayPort;
  else if (port)
    s.NetPlayPort = atoi(port);
  if (!s.NetPlay) return;
  NetPlayClientState.NetPlayMaxSkip = 10;
  if (!QvlNetPlayConnect(s.NetPlayServerName, s.NetPlayPort, Memory.RomName, Memory.RomCRC32)) {
    fprintf(stderr, "Failed to connect to server %s on port %d.\n", s.NetPlayServerName, s.NetPlayPort);
    QvlExitWithCode(1);
  }
  fprintf(stderr, "Connected to server %s on port %d as player #%d playing %s.\n", s.NetPlayServerName,
          s.NetPlayPort, NetPlayClientState.NetPlayPlayer, Memory.RomName);
}

// -dumpstreams: after every frame its picture (RGB 5-6-5) and the sound
// made since the last one (16-bit stereo at the output rate), both
// little-endian, into the stream logger's files. With -dumpmaxframes the
// program ends once that many frames are written.
static void DumpFrame() {
  static std::vector<uint8_t> picture, sound;
  static std::vector<int16_t> mix(8192);
  const uint32_t width = PpuInternalState.RenderedWidth, height = PpuInternalState.RenderedHeight;
  if (GraphicsState.MainColourBuffer && width && width <= 512 && height && height <= 478) {
    picture.resize(size_t(width) * height * 2);
    for (uint32_t y = 0; y < height; y++) {
      const uint16_t *row = GraphicsState.MainColourBuffer + y * GraphicsState.FrameStridePixels;
      for (uint32_t x = 0; x < width; x++) qvl::StoreLE16(&picture[(size_t(y) * width + x) * 2], row[x]);
    }
  }
  int32_t n;
  while ((n = QvlMixAvailableSound(mix.data(), int32_t(mix.size()))) > 0) {
    sound.resize(size_t(n) * 2);
    for (int32_t i = 0; i < n; i++) qvl::StoreLE16(&sound[size_t(i) * 2], uint16_t(mix[size_t(i)]));
    QvlLogAudio(sound.data(), sound.size());
  }
  if (!picture.empty()) QvlLogVideoFrame(picture.data(), width, height, 2, width * 2);
  if (EmulatorSettings.DumpMaxFrames >= 1 && !QvlLogStreamsActive()) QvlExit();
}

void QvlMain(int argc, char **argv) {
  SEmulatorSettings &s = EmulatorSettings;
  SFrontEndState &f = FrontEndState;
  TakeStopSignals();
  QvlSetProgramDirectory(argv[0]);
  if (argc < 2) QvlPrintUsage();
  QvlLoadGuiOptions();
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "PROGDIR:");
  f.BaseDirectory = FrontendBaseDirectory;
  QvlSetSettingsDefaults();
  CpuState.Flags = 0;
  QvlReadConfiguration(argv, argc);
  f.RomFilename = QvlParseCommandLine(argc, argv);
  DisplaySwitches.Vsync = s.Vsync;
  // While the streams are dumped the frames run unpaced and the sound goes
  // to the file: the device would only take part of it.
  NoSoundFlag = s.SoundMute == 1 || s.DumpStreams;
  QvlDeleteAllCheatGroups();
  QvlSetDefaultControls();
  if (!Memory.AllocateBuffers() || !QvlClearSoundBuffers()) {
    fprintf(stderr, "Quorvel: Memory allocation failure - not enough RAM/virtual memory available.\nExiting...\n");
    FailBeforeGame(1);
  }
  SoundBufferSize = QvlFitSoundBufferTime(SoundBufferSize);
  QvlSetupSound(SoundBufferSize);
  QvlMuteSound(true);
  QvlReportControllers();
  uint32_t flags = CpuState.Flags;
  if (!LoadCartridge()) {
    const char *rom = s.MultiCart ? s.CartAName : FrontEndState.RomFilename;
    const char *why = QvlRomLoadError();
    fprintf(stderr, "Can't start ROM \"%s\": %s.\n", rom ? rom : "", why[0] ? why : "it is not a ROM image");
    FailBeforeGame(1);
  }
  QvlDeleteAllCheatGroups();
  QvlEnableCheats();
  QvlControllersFromNsrt();
  Memory.LoadSRAMFile(QvlGetSramFilename());
  if (s.ApplyCheats) QvlLoadCheatFile(QvlGetFilename(".cht", DirCheat));
  QvlApplyCheatOptions(argc, argv);
  CpuState.Flags = flags;
  QvlOpenJoysticks();
  if (!QvlInitDisplay(argc, argv)) {
    fprintf(stderr, "Could not set up the graphics.\n");
    QvlExitWithCode(1);
  }
  WatchDisplayConnection();
  QvlMapControls();
  if (s.RewindBufferSize) {
    if (s.RewindBufferSize > 1024) s.RewindBufferSize = 1024;
    RewindBuffer.Init(uint64_t(s.RewindBufferSize) << 20);
  }
  NetworkSetup();
  if (NetPlayServerState.SendRomImage)
    QvlNetPlayServerQueueSendRomImage();
  else
    QvlNetPlayServerQueueLoadRom(Memory.RomName);
  StartRequested();
  snprintf(MessageBuffer, sizeof MessageBuffer, "\"%s\" %s: %s port by Velmoor 2024, Core supported MSU1",
           Memory.RomName, "Quorvel", "1.63");
  QvlSetWindowTitle(MessageBuffer);
  QvlMuteSound(false);
  if (s.DumpStreams) {
    QvlLogStreamsOpen();
    if (!QvlLogStreamsActive()) QvlExitWithCode(1);
  }

  const bool net = s.NetPlay;
  SNetPlayClientState &n = NetPlayClientState;
  MainLoopRunning = true;
  for (;;) {
    if (StopRequested) {
      printf("Quit Quorvel Events. Bye.\n");
      QvlExit();
    }
    if (net) {
      QvlNetPlayServeHost();
      // A connection that drops while waiting ends the wait.
      if (n.NetPlayWaiting && n.NetPlayConnected && !QvlNetPlayPollMessages(100)) {
        QvlProcessEvents();
        continue;
      }
      for (int j = 0; j < 8; j++) {
        f.LocalJoypads[j] = QvlGetJoypadButtons(j);
        QvlSetJoypadButtons(j, uint16_t(f.NetJoypads[j]));
      }
      if (!n.NetPlayConnected) {
        fprintf(stderr, "Lost connection to server.\n");
        QvlExitWithCode(1);
      }
      if (n.NetPlayWaiting) {
        n.NetPlayFrameCount++;
        n.NetPlayWaiting = 0;
        QvlNetPlayAdvanceFrame();
      }
    }
    const bool running = !s.Paused || s.FramesToSeek != 0;
    if (running && s.RewindBufferSize && !s.NetPlay) {
      if (s.Rewinding) {
        s.Rewinding = RewindBuffer.Pop() == FREEZE_OK;  // a failed load ends the rewind
      } else {
        const uint32_t granularity = s.RewindGranularity ? s.RewindGranularity : 1;
        if (PpuInternalState.TotalFrames % granularity == 0) RewindBuffer.Push();
      }
    }
    if (running) {
      QvlRunFrame();
      if (s.DumpStreams) DumpFrame();
    }
    if (net)
      for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, uint16_t(f.LocalJoypads[j]));
    if (s.Paused) {
      QvlMuteSound(true);
      if (s.Paused && s.FramesToSeek == 0) {
        QvlProcessEvents();
        PaceClock.Sleep(100000000ull);
      }
    }
    QvlProcessEvents();
    if (!s.Paused) QvlMuteSound(false);
  }
}
