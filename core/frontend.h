// What the core asks of the front end: messages, file names, frame hooks.
// The headless tools and tests link the minimal versions in core/headless/;
// the real front end provides the full behaviour.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  MSG_WARNING = 2,
  MSG_INFO = 3,
  MSG_ERROR = 4,
  MSG_FATAL = 5,
};

// Directory kinds used by the core.
enum {
  DirRom = 4,
  DirSram = 5,
  DirCheat = 9,
  DirPatch = 10,
  DirBios = 11,
};

// Shared text buffer for composing the ROM information line.
extern char MessageBuffer[1025];

void QvlShowMessage(int type, int number, const char *text);
void QvlSplitPath(const char *path, char *drive, char *dir, char *fname, char *ext);
void QvlMakePath(char *path, const char *drive, const char *dir, const char *fname, const char *ext);
// Results live in static 1025-byte buffers that the next call overwrites.
const char *QvlGetDirectory(int kind);
const char *QvlGetFilename(const char *ending, int kind);
const char *QvlGetSramFilename();
// The file a freeze name stands for (".frz" added when it has no extension);
// false, with a message, when it cannot be named.
bool QvlFreezeFilePath(const char *name, char *out, size_t size);

// The values the front end's start-up stores before any configuration is
// read (the rest of the settings record is zero).
void QvlSetStartupDefaults();

// Frame hooks.
int QvlBeginFrameHook();
// After the first field of an interlaced frame, in place of presenting.
int QvlInterlaceFieldHook(uint32_t width, uint32_t height);
// Shows the frame drawn in GraphicsState.MainColourBuffer.
void QvlPresentFrame(uint32_t width, uint32_t height);
void QvlPaceFrame();
// Saves battery RAM to its file; false when the save failed.
bool QvlAutoSaveSram();

// Where the directory kinds point; empty means the image's own directory.
// Tests point it at a directory of their own.
extern char FrontendBaseDirectory[1025];

// A short text about the host for the renderer line of the information
// display; QvlQueryExecInfoString refreshes it (it stays empty where the
// platform has none to give).
extern const char *InfoText;
void QvlQueryExecInfoString();

// Services of the emulator program that the input layer's commands use.
// The headless programs get stand-ins (core/headless/input_services_stub.cpp)
// that choose nothing and never exit.
[[noreturn]] void QvlExit();
// One line read after the text and ": "; null at the end of the input.
const char *QvlPrompt(const char *text);
// A freeze or movie file name asked on the console; null when none is given.
const char *QvlChooseFreezeFile(int forLoading);
const char *QvlChooseMovieFile(int forPlayback);
const char *QvlGetDefaultFreezeFile();
// Channel 0-7 flips one sound voice; 8 turns all on.
void QvlToggleSoundChannel(int channel);
// Network play: false when no connection takes the message.
bool QvlNetPlaySendPause(bool paused);
void QvlNetPlayServerSwapJoypads();
