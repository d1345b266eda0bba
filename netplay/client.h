// The network play client: joins a server, exchanges controller words every
// frame through a ring of 120 frames and handles the server's other
// messages. Runs on the main task only.
#pragma once
#include <cstdint>

#include "netplay/protocol.h"

struct SNetPlayClientState {
  uint8_t SendSequence;
  uint8_t ServerSequence;  // expected on the next server message
  uint8_t NetPlayConnected;
  uint8_t NetPlayPlayer;  // 1 to 8
  uint8_t Paused;         // the session's pause flag
  uint8_t NetPlayWaiting; // no JOYPAD yet for the coming frame
  int Socket;             // -1 when there is none
  char ServerName[128];
  char RomName[1025];
  bool HaveRomCrc;  // the HELLO carries the game's CRC32
  uint32_t RomCrc;
  int Port;
  uint32_t WritePosition, ReadPosition;
  uint32_t Joypads[netplay::kRingSize][8];
  uint32_t Frames[netplay::kRingSize];
  uint32_t NetPlayFrameCount;
  uint32_t NetPlayMaxSkip;
  char StatusText[200], ErrorText[200], WarningText[200];

  // Inside a frame (the pacer's exchange) the console must not be reset or
  // replaced: such a message waits here until the main loop polls between
  // frames, so every player applies it at the same point of the frame.
  bool InFrame;
  bool HavePending;
  uint8_t Pending[netplay::kHeaderSize];
  // The server replaced the game or its battery RAM: the exit path must not
  // save them over the user's own files.
  bool ReplacedRom, ReplacedSram;
};
extern SNetPlayClientState NetPlayClientState;

// romCrc: the CRC32 of the game, for the server to tell it from another
// game of the same name (negative: not sent).
bool QvlNetPlayConnect(const char *server, int port, const char *romName, int64_t romCrc = -1);
bool NetPlayClientConnect();
bool QvlNetPlayPollMessages(int milliseconds);
bool NetPlayClientProcessMessages();
bool QvlNetPlayWaitForData(int milliseconds);
uint32_t QvlNetPlayGetJoypad(int controller);
void QvlNetPlayAdvanceFrame();
bool QvlNetPlaySendJoypad(uint32_t word);
bool QvlNetPlaySendPause(bool paused);
void QvlNetPlayDisconnect();
void NetPlayClientResetJoypadRing();

// The pacer's exchange at the end of a frame: sends the local word, fetches
// the network words into words[8], waits for the next JOYPAD and decides
// whether the next frame is drawn (skipped counts the frames skipped in a
// row). Marks the time as inside a frame.
void QvlNetPlayPaceStep(uint32_t localWord, uint32_t words[8], uint32_t &skipped, uint8_t &render);
// The main loop, between frames: the hosting process's main task does the
// server's waiting jobs here.
void QvlNetPlayServeHost();
// True when the exit path may save battery RAM, cheats and the oops state.
bool QvlNetPlayMaySaveGameFiles();
