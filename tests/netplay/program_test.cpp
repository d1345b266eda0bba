// The emulator program as a network play client against a scripted server:
// a server that goes away while the client waits ends the program, and
// battery RAM the server sent is not saved over the user's file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "peer.h"

#ifdef QVL_SDLCOMP
using namespace nptest;

namespace {

std::string ReadText(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(NetPlayProgram, LostServerEndsTheRunWithoutSavingItsBatteryRam) {
  char dir[] = "/tmp/qvl-netprog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string work = dir;
  mkdir((work + "/base").c_str(), 0755);
  mkdir((work + "/base/sram").c_str(), 0755);
  { std::ofstream(work + "/test.conf") << "[Unix]\nBaseDir = " << work << "/base/\n"; }
  const std::string user(2048, 'U');
  { std::ofstream(work + "/base/sram/fe_tone.srm", std::ios::binary) << user; }

  // Welcome as player 2, then 2 KB of battery RAM, then the server is gone.
  ScriptedServer server(B({0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x05}) +
                            Text("GAME") + B({0x00}) + B({0x53, 0x01, 0x07, 0x00, 0x00, 0x08, 0x07}) +
                            Bytes(2048, 0xAB),
                        true);
  const std::string port = std::to_string(server.port);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The program writes its options file into the current directory.
    if (chdir(work.c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!freopen((work + "/out.txt").c_str(), "w", stdout) || !freopen((work + "/err.txt").c_str(), "w", stderr))
      _exit(127);
    execl(QVL_SDLCOMP, QVL_SDLCOMP, "-mute", "-conf", (work + "/test.conf").c_str(), "-net", "-server", "127.0.0.1",
          "-port", port.c_str(), QVL_ROM_DIR "/fe_tone.sfc", static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; i++) {  // a busy machine starts it late: up to a minute
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "still waiting for a server that has gone";
  const Bytes sent = server.Finish();
  const std::string err = ReadText(work + "/err.txt");
  EXPECT_NE(err.find("Connected to server 127.0.0.1 on port " + port + " as player #2"), std::string::npos) << err;
  EXPECT_NE(err.find("Lost connection to server."), std::string::npos) << err;
  EXPECT_GE(sent.size(), 7u);  // at least the HELLO
  EXPECT_EQ(ReadText(work + "/base/sram/fe_tone.srm"), user);
  std::string cleanup = "rm -rf '" + work + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

#ifdef QVL_NETHOST
// Starts a program with its standard output and error in files; -1 on failure.
pid_t Start(const std::vector<std::string> &args, const std::string &out, const std::string &err,
            const std::string &dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The exit code, or -1 when it had to be killed after seconds.
int Finish(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 20; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(NetPlayProgram, JoiningARunningSessionSaysTheSessionsStateWasLoaded) {
  char dir[] = "/tmp/qvl-netjoin-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string work = dir;
  mkdir((work + "/base").c_str(), 0755);
  { std::ofstream(work + "/test.conf") << "[Unix]\nBaseDir = " << work << "/base/\n"; }
  const std::string rom = QVL_ROM_DIR "/input_ports.sfc";
  // The host plays alone at the game's pace; the emulator joins and is
  // brought in step with a freeze state of the running session.
  const pid_t host = Start({QVL_NETHOST, rom, "--frames", "600", "--clients", "0", "--realtime"},
                           work + "/host.txt", work + "/host-err.txt", work);
  ASSERT_GT(host, 0);
  std::string port;
  for (int i = 0; i < 1200 && port.empty(); i++) {
    const std::string text = ReadText(work + "/host.txt");
    const size_t at = text.find("port ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
      port = text.substr(at + 5, text.find('\n', at) - at - 5);
    else
      usleep(50000);
  }
  ASSERT_FALSE(port.empty()) << ReadText(work + "/host-err.txt");
  const pid_t emulator = Start({QVL_SDLCOMP, "-mute", "-conf", work + "/test.conf", "-net", "-server", "127.0.0.1",
                                "-port", port, rom},
                               work + "/out.txt", work + "/err.txt", work);
  ASSERT_GT(emulator, 0);
  Finish(emulator, 60);  // it ends when the session does
  EXPECT_EQ(Finish(host, 30), 0) << ReadText(work + "/host.txt");
  const std::string out = ReadText(work + "/out.txt");
  EXPECT_NE(out.find("Loaded the network session's state"), std::string::npos) << out << ReadText(work + "/err.txt");
  EXPECT_EQ(out.find("fztmp"), std::string::npos) << out;
  EXPECT_EQ(ReadText(work + "/host.txt").find("fztmp"), std::string::npos);
  std::string cleanup = "rm -rf '" + work + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

// Waits for the host's "listening ... port N" line; the port, or "".
std::string HostPort(const std::string &out) {
  for (int i = 0; i < 400; i++) {
    const std::string text = ReadText(out);
    const size_t at = text.find("port ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
      return text.substr(at + 5, text.find('\n', at) - at - 5);
    usleep(50000);
  }
  return "";
}

TEST(NetPlayProgram, APlayerWithAnotherGameIsNotLetIn) {
  char dir[] = "/tmp/qvl-netother-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string work = dir;
  mkdir((work + "/base").c_str(), 0755);
  { std::ofstream(work + "/test.conf") << "[Unix]\nBaseDir = " << work << "/base/\n"; }
  const pid_t host = Start({QVL_NETHOST, QVL_ROM_DIR "/input_ports.sfc", "--frames", "240", "--clients", "0",
                            "--realtime"},
                           work + "/host.txt", work + "/host-err.txt", work);
  ASSERT_GT(host, 0);
  const std::string port = HostPort(work + "/host.txt");
  ASSERT_FALSE(port.empty()) << ReadText(work + "/host-err.txt");
  const pid_t emulator = Start({QVL_SDLCOMP, "-mute", "-conf", work + "/test.conf", "-net", "-server", "127.0.0.1",
                                "-port", port, QVL_ROM_DIR "/demo.sfc"},
                               work + "/out.txt", work + "/err.txt", work);
  ASSERT_GT(emulator, 0);
  EXPECT_EQ(Finish(emulator, 60), 1);
  EXPECT_EQ(Finish(host, 30), 0) << ReadText(work + "/host.txt");  // the session goes on without it
  const std::string out = ReadText(work + "/out.txt"), err = ReadText(work + "/err.txt");
  EXPECT_NE(out.find("The session plays \"INPUT PORTS\" (CRC32 "), std::string::npos) << out;
  EXPECT_NE(out.find("not this player's game \"QUORVEL DEMO\" (CRC32 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Loaded the network session's state"), std::string::npos) << out;
  EXPECT_NE(err.find("Failed to connect to server 127.0.0.1 on port " + port), std::string::npos) << err;
  const std::string hostErr = ReadText(work + "/host-err.txt");
  EXPECT_NE(hostErr.find("plays \"QUORVEL DEMO\" (CRC32 "), std::string::npos) << hostErr;
  EXPECT_NE(hostErr.find("not the session's game \"INPUT PORTS\" (CRC32 "), std::string::npos) << hostErr;
  std::string cleanup = "rm -rf '" + work + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

Bytes ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The record of tests/roms/net_pads.s (its bytes 0 to 24): bytes `first`
// to `first + count - 1`.
Bytes Record(const Bytes &memory, size_t first, size_t count) {
  if (memory.size() < first + count) return Bytes();
  return Bytes(memory.begin() + long(first), memory.begin() + long(first + count));
}

TEST(NetPlayProgram, FourPlayersPlayThroughTheSessionsMultiPlayerAdapter) {
  char dir[] = "/tmp/qvl-netmp5-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string work = dir;
  const pid_t host = Start({QVL_NETHOST, QVL_ROM_DIR "/net_pads.sfc", "--frames", "120", "--clients", "3", "--port2",
                            "mp5:2345", "--hold", "1:A:1-120", "--hold", "2:B:1-120", "--hold", "3:X:1-120", "--hold",
                            "4:Y:1-120", "--wram-dir", work},
                           work + "/host.txt", work + "/host-err.txt", work);
  ASSERT_GT(host, 0);
  EXPECT_EQ(Finish(host, 120), 0) << ReadText(work + "/host.txt") << ReadText(work + "/host-err.txt");
  EXPECT_NE(ReadText(work + "/host.txt").find("all 4 players ended with the same work RAM"), std::string::npos);
  for (int player = 1; player <= 4; player++) {
    SCOPED_TRACE(player);
    const Bytes wram = ReadFile(work + "/player" + std::to_string(player) + ".wram");
    ASSERT_EQ(wram.size(), 0x20000u);
    // Player 1's A on pad 1, player 2's B on the adapter's first pad, player
    // 3's X on its second (automatic read); player 4's Y on its third (the
    // serial reads with the I/O line low); its fourth is there, untouched.
    EXPECT_EQ(Record(wram, 0, 8), B({0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x00}));
    EXPECT_EQ(Record(wram, 8, 1)[0] & 0x02, 0x02);
    EXPECT_EQ(Record(wram, 10, 15), B({0x00, 0x80, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0x40, 0xFF, 0x40, 0x00, 0xFF, 0x00,
                                       0x00, 0xFF}));
  }
  const pid_t bad = Start({QVL_NETHOST, QVL_ROM_DIR "/net_pads.sfc", "--frames", "1", "--port2", "mp5:23x5"},
                          work + "/bad.txt", work + "/bad-err.txt", work);
  EXPECT_EQ(Finish(bad, 30), 2);
  EXPECT_NE(ReadText(work + "/bad-err.txt").find("bad value for --port2: mp5:23x5"), std::string::npos);
  std::string cleanup = "rm -rf '" + work + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

TEST(NetPlayProgram, AJoiningEmulatorKeepsItsOwnControllers) {
  char dir[] = "/tmp/qvl-netown-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string work = dir;
  mkdir((work + "/base").c_str(), 0755);
  { std::ofstream(work + "/test.conf") << "[Unix]\nBaseDir = " << work << "/base/\n"; }
  // The host has pads 1 and 2 and holds X on pad 1 throughout; the emulator
  // has a multi-player-5 with pads 2 to 5 in port 2 and touches nothing.
  const pid_t host = Start({QVL_NETHOST, QVL_ROM_DIR "/net_pads.sfc", "--frames", "300", "--clients", "0",
                            "--realtime", "--hold", "1:X:1-300", "--wram-dir", work},
                           work + "/host.txt", work + "/host-err.txt", work);
  ASSERT_GT(host, 0);
  const std::string port = HostPort(work + "/host.txt");
  ASSERT_FALSE(port.empty()) << ReadText(work + "/host-err.txt");
  const pid_t emulator = Start({QVL_SDLCOMP, "-mute", "-conf", work + "/test.conf", "-port2", "mp5:2345", "-net",
                                "-server", "127.0.0.1", "-port", port, QVL_ROM_DIR "/net_pads.sfc"},
                               work + "/out.txt", work + "/err.txt", work);
  ASSERT_GT(emulator, 0);
  Finish(emulator, 60);  // it ends when the session does
  EXPECT_EQ(Finish(host, 30), 0) << ReadText(work + "/host.txt");
  const std::string out = ReadText(work + "/out.txt");
  ASSERT_NE(out.find("Loaded the network session's state"), std::string::npos) << out << ReadText(work + "/err.txt");
  // The session's pad 2 is the emulator's pad: the host's X did not come
  // along with the state.
  const Bytes host1 = ReadFile(work + "/player1.wram");
  EXPECT_EQ(Record(host1, 0, 4), B({0x40, 0x00, 0x00, 0x00}));
  // What the emulator's own console read last (its battery RAM, saved when
  // it ended): its adapter with four pads, none pressed, the host's X on pad 1.
  const Bytes own = ReadFile(work + "/base/sram/net_pads.srm");
  ASSERT_GE(own.size(), 25u) << out;
  EXPECT_EQ(Record(own, 0, 4), B({0x40, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Record(own, 8, 1)[0] & 0x02, 0x02);
  EXPECT_EQ(Record(own, 13, 12), B({0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF}));
  std::string cleanup = "rm -rf '" + work + "'";
  EXPECT_EQ(system(cleanup.c_str()), 0);
}
#endif

}  // namespace
#endif
