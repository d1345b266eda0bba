// Whole sessions of quorvel-nethost on the loopback address with hostile
// peers beside the players: the session must not wait for them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "nethost_run.h"
#include "peer.h"

#ifdef QVL_NETHOST
using namespace nptest;

namespace {

struct Session {
  int code = -1;
  double seconds = 0;
  std::string out;
};

// Three players, 600 frames; with hostile peers a HELLO that promises
// 65,536 bytes and sends 10, and one that dribbles a HELLO a byte at a time,
// started once the host says its port.
Session Play(bool hostile) {
  std::atomic<bool> over{false};
  std::thread peers;
  HostRun run = RunNethost({QVL_ROM_DIR "/input_ports.sfc", "--frames", "600", "--clients", "2"}, 150,
                           [&](const std::string &out) {
    const size_t at = out.find("port ");
    if (!hostile || peers.joinable() || at == std::string::npos || out.find('\n', at) == std::string::npos) return;
    const int port = atoi(out.c_str() + at + 5);
    peers = std::thread([port, &over] {
      const int promise = ConnectLoopback(port), dribble = ConnectLoopback(port);
      SendBytes(promise, B({0x43, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x41}));
      const Bytes hello = B({0x43, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}) + Bytes(100, 'x');
      for (size_t k = 0; k < hello.size() && !over.load(); k++) {
        if (!SendBytes(dribble, Bytes(1, hello[k]))) break;
        usleep(250000);
      }
      close(promise);
      close(dribble);
    });
  });
  over.store(true);
  if (peers.joinable()) peers.join();
  Session s;
  s.code = run.code;
  s.seconds = run.seconds;
  s.out = run.out;
  return s;
}

TEST(NetPlaySession, HostilePeersHoldUpNoOne) {
  // The same session without them is the measure; the machine may be busy,
  // so a slow pair is tried again (a peer the server waits for costs it
  // five seconds or more every time).
  Session plain, hostile;
  for (int attempt = 0; attempt < 3; attempt++) {
    plain = Play(false);
    hostile = Play(true);
    ASSERT_EQ(plain.code, 0) << plain.out;
    ASSERT_EQ(hostile.code, 0) << hostile.out;
    if (hostile.seconds <= plain.seconds + 1.0) break;
  }
  EXPECT_NE(hostile.out.find("all 3 players ended with the same work RAM"), std::string::npos) << hostile.out;
  EXPECT_LE(hostile.seconds, plain.seconds + 1.0) << "without the hostile peers " << plain.seconds << " s";
}

}  // namespace
#endif
