// The network play server: up to 8 clients, the session clock, the command
// queue of the host's front end and the three ways to bring a client in
// step. Its loop runs on a thread of its own beside the host's emulation.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/protocol.h"

struct SNetPlayClientSlot {
  uint8_t SendSequence, ExpectedSequence;
  bool Connected, Joined, Paused, Ready;
  bool Greeted;  // its HELLO was answered
  bool Refused;  // it has another game: closed once the reply is out
  int Socket;    // non-blocking
  std::string RomName, HostName;
  // What has come of a message that is not whole yet, and since when
  // (monotonic milliseconds); since when it is connected, and since the
  // server last waited on it to become ready.
  std::vector<uint8_t> Input;
  uint64_t InputSinceMs, ConnectedMs, NotReadySinceMs;
  // What the socket has not taken yet (from OutputAt on), and since when it
  // has taken nothing.
  std::vector<uint8_t> Output;
  size_t OutputAt;
  uint64_t OutputSinceMs;
};

// Touched by the server thread only, except where marked.
struct SNetPlayServerState {
  SNetPlayClientSlot Clients[netplay::kMaxClients];
  std::atomic<int> ClientCount{0};   // read by the host's queue operations
  std::atomic<int> JoinedReady{0};   // joined and ready clients, for the host's view
  int ListenSocket = -1;
  std::atomic<int> BoundPort{0};     // the port bound (a port of 0 asks for any)
  uint32_t FrameCount = 0;
  char RomName[netplay::kSessionRomNameChars + 1] = "";
  bool HaveRomCrc = false;  // the first HELLO carried its game's CRC32
  uint32_t RomCrc = 0;
  uint32_t Joypads[netplay::kMaxClients] = {};
  int Paused = 0;
  // The host's configuration, set before the server starts.
  bool SendRomImage = false;  // joining clients after the first get the ROM image
  bool SyncByReset = false;   // S-RAM and RESET instead of a freeze file
  bool LoopbackOnly = false;  // listen on 127.0.0.1 alone (tests, trying it by hand)
  std::atomic<int32_t> FrameTimeUs{16639};
  // A peer that leaves a message unfinished (or says no HELLO) or takes
  // nothing it is sent this long, or stays joined and not ready this long
  // after the server last sent it something, is dropped: the others play on.
  int MessageTimeoutMs = 3000;
  int ReadyTimeoutMs = 8000;
  uint64_t NextFrameTime = 0;  // microseconds of the server clock; 0: none yet
  // How late the JOYPADs went out against the clock's schedule, for the
  // host's view once the loop has ended (microseconds).
  uint64_t TicksSent = 0, TickLateSumUs = 0, TickLateMaxUs = 0;
  std::atomic<bool> Running{false};
};
extern SNetPlayServerState NetPlayServerState;

// The session clock, in microseconds; tests put a clock of their own here.
struct SNetPlayServerClock {
  uint64_t (*NowUs)();
  void (*SleepUs)(uint64_t us);
};
extern SNetPlayServerClock NetPlayServerClock;

// Sets up the listening socket on any local address at the port.
bool NetPlayServerOpen(int port);
void NetPlayServerLoop();
// Open, then the loop on the calling task until the server stops. False
// when the listening socket could not be set up (the error text says why).
bool NetPlayServerStart(int port);
// Open, then the loop on a thread of its own; or the loop alone on a socket
// opened already (a test forks its players in between).
bool NetPlayServerStartThread(int port);
bool NetPlayServerRunThread();
// Ends the loop (after the queue is drained) and waits for its thread.
void NetPlayServerStop();

// The host's commands; all but the reset return at once unless this process
// hosts a session with a client connected. False when the queue is full.
bool QvlNetPlayServerQueueSendRomImage();
bool QvlNetPlayServerQueueSync();
bool QvlNetPlayServerQueueFreezeFile(const char *name);
bool QvlNetPlayServerQueueLoadRom(const char *name);
bool QvlNetPlayServerQueueReset();
bool NetPlayServerQueueCommand(uint32_t kind, int client = -1, const char *name = nullptr);
void QvlNetPlayServerSwapJoypads();
bool NetPlayServerSendPause(bool paused);

// The server's last texts and a short log of its warnings and errors.
struct SNetPlayServerTexts {
  std::string Status, Error, Warning;
  std::vector<std::string> Log;
};
SNetPlayServerTexts NetPlayServerTexts();
