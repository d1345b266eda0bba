// The front end's own state and entry points, shared by both emulator builds:
// start-up and exit, the command line, configuration, pacing, sound and the
// display driver interface that each build fills.
#pragma once
#include <cstdint>
#include <cstdio>

#include "frontend.h"

class CConfigFile;

enum {
  DirBase = 0,
  DirProgram = 1,
  DirRomFile = 2,
  DirRomFolder = 3,
  DirRoms = 4,
  DirSavestate = 6,
  DirScreenshot = 7,
  DirSpc = 8,
  DirLog = 12,
  DirEmpty = 13,
};

struct SFrontEndState {
  const char *BaseDirectory;
  const char *RomFilename;
  const char *SnapshotFilename;
  const char *PlayMovieFilename;
  const char *RecordMovieFilename;
  uint32_t LocalJoypads[8];
  uint32_t NetJoypads[8];
  uint64_t NextFrameTime;  // monotonic nanoseconds; 0 until the first frame
};
extern SFrontEndState FrontEndState;

extern int32_t SoundBufferSize;  // milliseconds
extern uint8_t UseSoundThread;
extern uint8_t EmulatedMachine;
extern int32_t JoyNoStartButtonP1, JoyNoStartButtonP2;
extern uint8_t EventLoopFullScreen;

// Display driver switches, set by the command line and the configuration.
struct SDisplaySwitches {
  int32_t VideoMode;  // 1..17
  uint8_t FullScreen;
  uint8_t Mode320x240;
  uint8_t FullScreen320x240;
  uint8_t Blend;
  uint8_t HideCursor;  // "-opticalgames"
  uint8_t Vsync;       // copy of the vsync setting taken at start-up
};
extern SDisplaySwitches DisplaySwitches;

// The display driver of the build (each program links exactly one).
int QvlInitDisplay(int argc, char **argv);
void QvlDeinitDisplay();
void QvlSetWindowTitle(const char *title);
const char *QvlParseDisplayConfig(CConfigFile &conf, int action);

// Start-up, main loop and exit.
[[noreturn]] void QvlMain(int argc, char **argv);
[[noreturn]] void QvlExit();
// The exit path with a failure code: everything is saved as on a normal exit.
[[noreturn]] void QvlExitWithCode(int code);

// Plugs in the controllers an NSRT header of the image asks for.
void QvlControllersFromNsrt();

// Messages and the console prompt.
extern char MessageText[109];
const char *QvlPrompt(const char *text);

// Directories and file names.
const char *QvlGetSecondFilename(const char *ending, int kind);
// Null (with a message) when all thousand numbered names exist.
const char *QvlGetUniqueFilename(const char *ending, int kind);
const char *QvlBasename(const char *path);
// The executable's directory, without a trailing "/".
const char *QvlProgramDirectory();
void QvlSetProgramDirectory(const char *argv0);
// Expands a leading "PROGDIR:" to the program's directory; result in a static
// buffer. Null when the result would not fit.
const char *QvlResolveProgDir(const char *path);

// Snapshot and movie names.
const char *QvlChooseFilename(const char *defName, const char *defDir, const char *defExt, const char *title);
const char *QvlComposeDefaultFilename(const char *defName, const char *defDir, const char *defExt);
const char *QvlChooseFreezeFile(int forLoading);
const char *QvlGetDefaultFreezeFile();
const char *QvlChooseMovieFile(int forPlayback);
// Resolves the file a freeze name stands for; false when it cannot be named.
bool QvlFreezeFilePath(const char *name, char *out, size_t size);

// Command line and usage.
const char *QvlParseCommandLine(int argc, char **argv);
void QvlParseFrontEndOption(char **argv, int &i, int argc);
void QvlParseDisplayOption(char **argv, int &i);
void QvlApplyCheatOptions(int argc, char **argv);
[[noreturn]] void QvlPrintUsage();
void QvlPrintFrontEndUsage();
void QvlPrintDisplayUsage();
int QvlParseControllerSpec(int port, const char *text);
void QvlParseCrosshairSpec(int index, const char *text);

// Configuration files.
void QvlReadConfiguration(char **argv, int argc);
void QvlReadFrontEndKeys(CConfigFile &conf);
void QvlSetSettingsDefaults();

// Frame pacing. The clock is replaceable so that tests can drive it.
struct SPaceClock {
  uint64_t (*Now)();            // monotonic nanoseconds
  void (*Sleep)(uint64_t ns);
};
extern SPaceClock PaceClock;
// Nanoseconds per frame: FrameTime, or the console's own rate when that is 0
// or less.
uint64_t QvlFramePeriodNs();

// Sound driver.
int QvlOpenSoundDevice();
void QvlCloseSoundDevice();
void QvlToggleSoundChannel(int32_t channel);
extern uint8_t NoSoundFlag;
// The device's parameters, worked out from the settings (for tests too).
struct SSoundDeviceRequest {
  int32_t Freq;
  uint16_t Format;
  uint8_t Channels;
  uint16_t Samples;
};
SSoundDeviceRequest QvlSoundDeviceRequest();
// Fills one device buffer as the audio callback does (format and channels of
// the open device); the mixer's result (0: silence, too little buffered).
int QvlFillSoundBuffer(uint8_t *stream, int len);
// The main ring's fill over the level the driver keeps; negative while no
// device plays.
double QvlSoundBufferLevel();
// The buffer time the device is opened with: a time too short for the ring
// to hold the driver's level and a frame is raised, with a message.
int32_t QvlFitSoundBufferTime(int32_t ms);

// Text helpers.
int QvlStrCaseEq(const char *a, const char *b);
// QvlCopyText (bounded copy, false when it does not fit) is the core's.
#include "cart/cartridge.h"

class CStream;
// Opens a freeze file by its name (see QvlFreezeFilePath); the stream is
// closed with QvlCloseFreezeFile.
bool QvlOpenFreezeFile(const char *name, bool forReading, CStream **stream);
void QvlCloseFreezeFile(CStream *stream);

// The controller layer: its core side and the host side (event loop,
// controls configuration, joysticks).
#include "frontend/input/host_input.h"
#include "input/controls.h"

// Network play: the client and, in a hosting process, the server.
#include "netplay/client.h"
#include "netplay/server.h"

// Saves battery memory (when the cartridge has any) into the sram directory;
// false, with a message, when that failed.
bool QvlSaveBatteryMemory();
// QvlMakeDirectory (and its parents, when missing) is the core's.
#include "state/directories.h"
