// The session clock of quorvel-nethost in real time: with 100 hostile
// connections of every kind beside four players the server sends its frames
// as on time as without them (measured by the server's own count of how late
// it sent each frame, not by the wall clock), and a session that runs longer
// than a player's time-out is not taken for a stalled one.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hostile.h"
#include "nethost_run.h"

#ifdef QVL_NETHOST
using namespace nptest;

namespace {

constexpr int kFrames = 360;  // six seconds
constexpr double kFrameMs = 16.667;

struct Timed {
  int code = -1;
  std::string out;
  long ticks = 0;
  double meanLateMs = -1, maxLateMs = -1;
  HostileReport hostile;
};

// A session of the host and `clients` further players; with hostile peers,
// they start once every player has joined and stop when the session ends.
Timed Play(bool hostile, int frames = kFrames, int clients = 3, const char *timeout = "120") {
  Timed t;
  std::atomic<bool> over{false};
  std::thread peers;
  HostRun run = RunNethost({QVL_ROM_DIR "/input_ports.sfc", "--frames", std::to_string(frames), "--clients",
                            std::to_string(clients), "--realtime", "--timing", "--timeout", timeout},
                           150, [&](const std::string &out) {
    if (!hostile || peers.joinable() || out.find("the session clock runs\n") == std::string::npos) return;
    const int port = atoi(out.c_str() + out.find("port ") + 5);
    peers = std::thread([port, &over, &t] { t.hostile = RunHostileTraffic(port, 100, 60, over, 500000); });
  });
  over.store(true);
  if (peers.joinable()) peers.join();
  t.code = run.code;
  t.out = run.out;
  const size_t at = t.out.find("server: ");
  if (at != std::string::npos)
    sscanf(t.out.c_str() + at, "server: %ld frames sent, late by %lf ms on average, at most %lf ms", &t.ticks,
           &t.meanLateMs, &t.maxLateMs);
  return t;
}

TEST(NetPlayTiming, MixedHostileTrafficDoesNotSlowTheSession) {
  // The same session without them is the measure; a busy machine gets a
  // second try. Frames held back by the traffic pile up as lateness: the
  // fault this catches made them late by hundreds of milliseconds on
  // average and by seconds at worst.
  Timed plain, stormy;
  for (int attempt = 0; attempt < 2; attempt++) {
    plain = Play(false);
    stormy = Play(true);
    ASSERT_EQ(plain.code, 0) << plain.out;
    ASSERT_EQ(stormy.code, 0) << stormy.out;
    if (stormy.meanLateMs <= plain.meanLateMs + kFrameMs / 4 &&
        stormy.maxLateMs <= plain.maxLateMs + kFrames * kFrameMs / 10)
      break;
  }
  EXPECT_NE(stormy.out.find("all 4 players ended with the same work RAM"), std::string::npos) << stormy.out;
  // Every frame went out (a few more while the last players leave).
  EXPECT_GE(stormy.ticks, kFrames) << stormy.out;
  EXPECT_GE(plain.meanLateMs, 0) << plain.out;
  // The traffic was there all along: refused, dropped and made again.
  EXPECT_GT(stormy.hostile.connections, 200) << stormy.hostile.connections;
  EXPECT_GT(stormy.hostile.dropped, 200) << stormy.hostile.dropped;
  EXPECT_LE(stormy.meanLateMs, plain.meanLateMs + kFrameMs / 4) << stormy.out << "without it:\n" << plain.out;
  // At most a tenth of the session's length, at any frame.
  EXPECT_LE(stormy.maxLateMs, plain.maxLateMs + kFrames * kFrameMs / 10) << stormy.out << "without it:\n"
                                                                          << plain.out;
}

TEST(NetPlayTiming, ASessionLongerThanTheTimeOutIsPlayedToItsEnd) {
  // Four seconds of frames, two seconds of time-out: a player gives up
  // only when no frame comes for that long.
  const Timed t = Play(false, 240, 1, "2");
  EXPECT_EQ(t.code, 0) << t.out;
  EXPECT_NE(t.out.find("player 1: 240 frames"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("player 2: 240 frames"), std::string::npos) << t.out;
}

}  // namespace
#endif
