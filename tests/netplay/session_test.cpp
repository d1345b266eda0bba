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
// 65,536 bytes and sends 10, and one that dribbles a HELLO a byte at a time.
Session Play(bool hostile) {
  Session s;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return s;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    execl(QVL_NETHOST, QVL_NETHOST, QVL_ROM_DIR "/input_ports.sfc", "--frames", "600", "--clients", "2",
          static_cast<char *>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return s;
  }
  // Everything the host prints, bounded in time; the peers start once the
  // port is known.
  std::atomic<bool> over{false};
  std::thread peers;
  const auto deadline = start + std::chrono::seconds(150);
  for (;;) {
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    struct pollfd p = {pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    s.out.append(chunk, size_t(got));
    const size_t at = s.out.find("port ");
    if (hostile && !peers.joinable() && at != std::string::npos && s.out.find('\n', at) != std::string::npos) {
      const int port = atoi(s.out.c_str() + at + 5);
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
    }
  }
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  over.store(true);
  if (peers.joinable()) peers.join();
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
