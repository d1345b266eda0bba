// The network play server's reading of client messages: up to four clients,
// each given a stream of bytes (HELLO, READY, JOYPAD and the rest, whole,
// cut short or hostile), handled by the server's own loop. Every length is
// checked before it is used, the session's game name stays terminated, the
// count of clients matches the slots in use, and every client whose stream
// ends is let go.
// Input: flags (bits 0-1: clients - 1; bit 2: send the ROM image to later
// players; bit 3: bring players in step by reset), then per client two bytes
// of length and its bytes.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "cpu/cpu.h"
#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "fuzz_console.h"
#include "mem/memmap.h"
#include "netplay/server.h"
#include "settings.h"

namespace {

int Peers[netplay::kMaxClients] = {-1, -1, -1, -1, -1, -1, -1, -1};
int Passes = 0;

uint64_t Now() { return uint64_t(Passes) * 1000; }

// The loop sleeps only when nothing is ready: once every stream has been
// read (or after a bound), the run ends.
void Sleep(uint64_t) {
  SNetPlayServerState &s = NetPlayServerState;
  uint8_t drain[65536];
  for (int fd : Peers)
    if (fd >= 0)
      while (read(fd, drain, sizeof drain) > 0) {
      }
  bool any = false;
  for (const auto &c : s.Clients) any = any || c.Connected;
  if (!any || ++Passes > 50) s.Running.store(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  static bool ready = fuzz::BlankConsole();
  if (!ready || size < 1 || size > 200000) return 0;
  SNetPlayServerState &s = NetPlayServerState;
  const int clients = 1 + (data[0] & 3);
  for (int i = 0; i < netplay::kMaxClients; i++) {
    s.Clients[i] = SNetPlayClientSlot{};
    s.Clients[i].Socket = -1;
  }
  s.ClientCount.store(0);
  s.JoinedReady.store(0);
  s.ListenSocket = -1;
  s.FrameCount = 0;
  s.RomName[0] = 0;
  memset(s.Joypads, 0, sizeof s.Joypads);
  s.Paused = 0;
  s.SendRomImage = data[0] & 4;
  s.SyncByReset = data[0] & 8;
  s.NextFrameTime = 0;
  s.FrameTimeUs.store(1000);
  EmulatorSettings.NetPlay = true;
  EmulatorSettings.NetPlayServer = true;
  NetPlayServerClock = {Now, Sleep};
  Passes = 0;

  size_t at = 1;
  for (int i = 0; i < clients; i++) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
    const int room = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    size_t length = at + 2 <= size ? size_t(data[at]) << 8 | data[at + 1] : 0;
    at = at + 2 <= size ? at + 2 : size;
    if (length > size - at) length = size - at;
    size_t put = 0;
    while (put < length) {
      const ssize_t w = write(sv[1], data + at + put, length - put);
      if (w <= 0) break;
      put += size_t(w);
    }
    at += length;
    shutdown(sv[1], SHUT_WR);
    fcntl(sv[1], F_SETFL, fcntl(sv[1], F_GETFL) | O_NONBLOCK);
    fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    SNetPlayClientSlot &c = s.Clients[i];
    c.Socket = sv[0];
    c.Connected = true;
    c.HostName = "fuzz";
    c.ConnectedMs = c.NotReadySinceMs = netplay::MonotonicMs();
    Peers[i] = sv[1];
    s.ClientCount++;
  }

  s.Running.store(true);
  NetPlayServerLoop();

  int connected = 0;
  for (const auto &c : s.Clients) {
    connected += c.Connected;
    FUZZ_CHECK(c.Input.size() <= netplay::kMaxClientHello + 4096);
  }
  FUZZ_CHECK(connected == 0);
  FUZZ_CHECK(s.ClientCount.load() == connected);
  FUZZ_CHECK(memchr(s.RomName, 0, sizeof s.RomName) != nullptr);
  for (int &fd : Peers)
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  return 0;
}
