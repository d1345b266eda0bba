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
#endif

}  // namespace
#endif
