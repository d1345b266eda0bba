// The network play client's reading of server messages: the input is the
// byte stream from the server after the welcome. Every length is checked
// before it is used: no read past a buffer, the ring and the ROM stay in
// bounds, and a received file name never leaves the bare name.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "fuzz_common.h"
#include "fuzz_console.h"
#include "cpu/cpu.h"
#include "mem/memmap.h"
#include "netplay/client.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = fuzz::BlankConsole();
  if (!ready || size > 60000) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  // The whole stream is there at once, then the server's end closes its
  // sending side, so every read ends at once.
  int room = 1 << 18;
  setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  size_t at = 0;
  while (at < size) {
    const ssize_t w = write(sv[1], data + at, size - at);
    if (w <= 0) break;
    at += size_t(w);
  }
  shutdown(sv[1], SHUT_WR);

  SNetPlayClientState &c = NetPlayClientState;
  c.Socket = sv[0];
  c.NetPlayConnected = 1;
  c.ServerSequence = 1;
  c.SendSequence = 1;
  c.HavePending = false;
  c.InFrame = false;
  EmulatorSettings.NetPlay = true;
  EmulatorSettings.NetPlayServer = false;
  NetPlayClientResetJoypadRing();
  for (int round = 0; round < 10000 && c.NetPlayConnected; round++) {
    NetPlayClientProcessMessages();
    FUZZ_CHECK(c.WritePosition < 120 && c.ReadPosition < 120);
    // The client's answers go nowhere; keep its way open.
    uint8_t drain[4096];
    while (recv(sv[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
  }
  FUZZ_CHECK(Memory.RomSize <= CMemory::MAX_ROM_SIZE);
  FUZZ_CHECK(memchr(Memory.RomFileName, 0, sizeof Memory.RomFileName) != nullptr);
  FUZZ_CHECK(strchr(Memory.RomFileName, '/') == nullptr);
  QvlNetPlayDisconnect();
  close(sv[1]);
  return 0;
}
