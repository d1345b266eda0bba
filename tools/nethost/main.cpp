// quorvel-nethost ROM --frames N [options]: hosts a network play session on
// the loopback address. This process runs the server on its own thread and
// its own emulation as player 1; each further player is a forked process
// running the same client. Every player plays N frames with scripted input
// and reports the checksum of its work RAM.
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cartridge.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "input/controls.h"
#include "input/framerecords.h"
#include "mem/memmap.h"
#include "netplay/client.h"
#include "netplay/server.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "settings.h"
#include "../hold_spec.h"

namespace {

struct Run {
  std::string rom;
  long frames = -1;
  int clients = 1;
  int port = 0;
  bool realtime = false;
  std::string sync = "freeze";
  std::vector<qvltest::HeldButtons> holds;
  std::string wramDir;
  bool timing = false;
  long timeoutSeconds = 120;  // without a frame
  const char *ports[2] = {nullptr, nullptr};  // as the emulator's -port1/-port2 spell them
};
Run Options;

bool ParseLong(const char *text, long &out) { return qvltest::ParseFrameNumber(text, out); }

uint16_t ScriptedWord(int player, long frame) {
  uint16_t word = 0;
  for (const qvltest::HeldButtons &h : Options.holds)
    if (h.pad == player && frame >= h.first && frame <= h.last) word |= h.mask;
  return word;
}

// The session clock: stands still until every player has joined and is
// ready, so all of them start from the same frame. Without --realtime it
// then moves a frame whenever the server would sleep, so the session runs
// as fast as the players can follow.
std::atomic<uint64_t> VirtualUs{1};
int ExpectedPlayers = 1;
uint64_t RealUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}
bool GateOpen() {
  static std::atomic<bool> open{false};
  if (!open.load() && NetPlayServerState.JoinedReady.load() >= ExpectedPlayers) {
    open.store(true);
    if (Options.timing) {
      printf("quorvel-nethost: all %d players joined, the session clock runs\n", ExpectedPlayers);
      fflush(stdout);
    }
  }
  return open.load();
}
uint64_t ClockNow() {
  static uint64_t start = 0;
  if (!GateOpen()) return 1;
  if (!Options.realtime) return VirtualUs.load();
  if (start == 0) start = RealUs();
  return RealUs() - start + 2;
}
void ClockSleep(uint64_t us) {
  if (!GateOpen()) return;  // the loop's own poll waits a millisecond a pass
  if (!Options.realtime) {
    VirtualUs += us;
    return;
  }
  struct timespec ts = {time_t(us / 1000000u), long(us % 1000000u) * 1000};
  nanosleep(&ts, nullptr);
}

// The front end's pacer hook during network play.
uint32_t LocalWords[8], NetWords[8];
}  // namespace

void QvlPaceFrame() {
  if (!EmulatorSettings.NetPlay || !NetPlayClientState.NetPlayConnected) return;
  SPpuInternalState &p = PpuInternalState;
  QvlNetPlayPaceStep(LocalWords[0], NetWords, p.SkippedFrames, p.RenderThisFrame);
}

namespace {

struct Result {
  int player = 0;
  long frames = 0;
  uint32_t crc = 0;
  bool ok = false;
};

// Joins the session on the loopback port and plays until the session's
// frame count passes N, as the front end's main loop does.
Result PlaySession(int port) {
  Result r;
  NetPlayClientState.NetPlayMaxSkip = 10;
  if (!QvlNetPlayConnect("127.0.0.1", port, Memory.RomName, Memory.RomCRC32)) {
    fprintf(stderr, "quorvel-nethost: failed to connect to port %d: %s\n", port, NetPlayClientState.ErrorText);
    return r;
  }
  r.player = NetPlayClientState.NetPlayPlayer;
  SNetPlayClientState &n = NetPlayClientState;
  // A player gives up when no frame comes for the time-out, however long
  // the session has run: a real-time session of many frames, or one that a
  // player joins by hand much later, is not a stalled one.
  const uint64_t timeoutMs = uint64_t(Options.timeoutSeconds) * 1000u;
  uint64_t deadline = netplay::MonotonicMs() + timeoutMs;
  for (;;) {
    QvlNetPlayServeHost();
    if (netplay::MonotonicMs() > deadline) {
      fprintf(stderr, "quorvel-nethost: player %d timed out at frame %u\n", r.player, n.NetPlayFrameCount);
      QvlNetPlayDisconnect();
      return r;
    }
    if (n.NetPlayWaiting && n.NetPlayConnected && !QvlNetPlayPollMessages(100)) continue;
    if (!n.NetPlayConnected) {
      fprintf(stderr, "quorvel-nethost: player %d lost the connection at frame %u\n", r.player, n.NetPlayFrameCount);
      return r;
    }
    if (n.NetPlayWaiting) {
      n.NetPlayFrameCount++;
      n.NetPlayWaiting = 0;
      QvlNetPlayAdvanceFrame();
    }
    if (n.NetPlayFrameCount > uint32_t(Options.frames)) break;
    LocalWords[0] = ScriptedWord(r.player, long(n.NetPlayFrameCount));
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, uint16_t(NetWords[j]));
    QvlRunFrame();
    r.frames++;
    deadline = netplay::MonotonicMs() + timeoutMs;
  }
  r.crc = uint32_t(crc32(0, Memory.WorkRAM, sizeof Memory.WorkRAM));
  r.ok = true;
  if (!Options.wramDir.empty()) {
    const std::string path = Options.wramDir + "/player" + std::to_string(r.player) + ".wram";
    // Whole or not at all: a reader never finds a torn file.
    if (!QvlWriteFileAtomically(path.c_str(), Memory.WorkRAM, sizeof Memory.WorkRAM)) r.ok = false;
  }
  QvlNetPlayDisconnect();
  return r;
}

void Usage(FILE *to) {
  fprintf(to,
          "usage: quorvel-nethost ROM --frames N [--clients K] [--port P] [--sync freeze|reset|rom]\n"
          "                       [--hold PLAYER:BUTTONS:FIRST-LAST]... [--wram-dir DIR] [--realtime] [--timing]\n"
          "                       [--timeout S] [--port1 SPEC] [--port2 SPEC]\n"
          "  --frames N     session frames every player plays (required)\n"
          "  --clients K    further players, each a process of its own (0-7, default 1)\n"
          "  --port P       loopback port to listen on (default 0: any free port)\n"
          "  --sync MODE    how joining players are brought in step (default freeze)\n"
          "  --hold ...     hold buttons of a player for session frames FIRST to LAST\n"
          "  --wram-dir DIR write each player's work RAM to DIR/playerN.wram\n"
          "  --realtime     run the session clock at the game's frame time\n"
          "  --timing       say when every player has joined, and at the end how late the\n"
          "                server sent the frames against its clock\n"
          "  --timeout S    a player gives up after S seconds without a frame (default 120)\n"
          "  --port1 SPEC, --port2 SPEC\n"
          "                 what every player has in the console's ports, as the emulator's\n"
          "                 -port1/-port2 take it (pad1-pad8, mp5:2345, none, ...; default\n"
          "                 pad1 and pad2)\n");
}

}  // namespace

int main(int argc, char **argv) {
  Run &o = Options;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    long v;
    if (a == "--help") {
      Usage(stdout);
      return 0;
    } else if (a == "--frames" && hasValue && ParseLong(argv[i + 1], v)) {
      o.frames = v, i++;
    } else if (a == "--clients" && hasValue && ParseLong(argv[i + 1], v) && v <= 7) {
      o.clients = int(v), i++;
    } else if (a == "--port" && hasValue && ParseLong(argv[i + 1], v) && v <= 65535) {
      o.port = int(v), i++;
    } else if (a == "--sync" && hasValue &&
               (!strcmp(argv[i + 1], "freeze") || !strcmp(argv[i + 1], "reset") || !strcmp(argv[i + 1], "rom"))) {
      o.sync = argv[++i];
    } else if (a == "--hold" && hasValue) {
      qvltest::HeldButtons h;
      if (!qvltest::ParseHold(argv[i + 1], h)) {
        fprintf(stderr, "quorvel-nethost: bad --hold value %s\n", argv[i + 1]);
        return 2;
      }
      o.holds.push_back(h), i++;
    } else if (a == "--wram-dir" && hasValue) {
      o.wramDir = argv[++i];
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--timeout" && hasValue && ParseLong(argv[i + 1], v) && v >= 1 && v <= 86400) {
      o.timeoutSeconds = v, i++;
    } else if ((a == "--port1" || a == "--port2" || a == "-port1" || a == "-port2") && hasValue) {
      o.ports[a.back() == '1' ? 0 : 1] = argv[++i];
    } else if (a == "--timing") {
      o.timing = true;
    } else if (a[0] != '-' && o.rom.empty()) {
      o.rom = a;
    } else {
      fprintf(stderr, "quorvel-nethost: bad option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (o.rom.empty() || o.frames < 0) {
    Usage(stderr);
    return 2;
  }

  if (!Memory.AllocateBuffers() || !QvlSetupGraphics()) {
    fprintf(stderr, "quorvel-nethost: cannot allocate the emulator's memory\n");
    return 1;
  }
  if (!Memory.LoadRomFile(o.rom.c_str())) {
    fprintf(stderr, "quorvel-nethost: cannot load ROM image %s\n", o.rom.c_str());
    return 1;
  }
  QvlReset();
  // Joypads 1 and 2 in the two ports unless the session says otherwise; the
  // further players are forked with the same ports.
  EmulatorSettings.MultiPlayer5Master = EmulatorSettings.MouseMaster = EmulatorSettings.SuperScopeMaster =
      EmulatorSettings.JustifierMaster = EmulatorSettings.MacsRifleMaster = true;
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 1, 1, -1, -1, -1);
  for (int port = 0; port < 2; port++)
    if (o.ports[port] && !QvlParseControllerSpec(port, o.ports[port])) {
      fprintf(stderr, "quorvel-nethost: bad value for --port%d: %s\n", port + 1, o.ports[port]);
      return 2;
    }
  if (o.ports[0] || o.ports[1])
    QvlReportControllers();  // checks them too, as the emulator does
  QvlApplyConfiguredPorts();
  if (EmulatorSettings.FrameTime <= 0) EmulatorSettings.FrameTime = EmulatorSettings.IsPAL ? 20000 : 16667;

  SNetPlayServerState &s = NetPlayServerState;
  s.LoopbackOnly = true;
  s.SyncByReset = o.sync == "reset";
  s.SendRomImage = o.sync == "rom";
  s.FrameTimeUs.store(EmulatorSettings.FrameTime);
  ExpectedPlayers = 1 + o.clients;
  NetPlayServerClock = {ClockNow, ClockSleep};
  if (!NetPlayServerOpen(o.port)) {
    fprintf(stderr, "quorvel-nethost: %s\n", NetPlayServerTexts().Error.c_str());
    return 1;
  }
  const int port = s.BoundPort.load();
  printf("quorvel-nethost: listening on 127.0.0.1 port %d\n", port);
  fflush(stdout);

  // The other players, forked before any thread exists.
  std::vector<pid_t> children;
  std::vector<int> reports;
  for (int k = 0; k < o.clients; k++) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(fds[0]);
      close(s.ListenSocket);
      EmulatorSettings.NetPlayServer = false;
      const Result r = PlaySession(port);
      char line[64];
      const int len = snprintf(line, sizeof line, "%d %ld %08x %d\n", r.player, r.frames, unsigned(r.crc), r.ok);
      if (write(fds[1], line, size_t(len)) != len) _exit(1);
      _exit(r.ok ? 0 : 1);
    }
    close(fds[1]);
    children.push_back(pid);
    reports.push_back(fds[0]);
  }

  EmulatorSettings.NetPlayServer = true;
  if (!NetPlayServerRunThread()) return 1;
  std::vector<Result> results;
  results.push_back(PlaySession(port));

  // Each report, bounded in time.
  const uint64_t deadline = netplay::MonotonicMs() + 120000;
  for (int fd : reports) {
    Result r;
    std::string text;
    char buffer[64];
    while (text.find('\n') == std::string::npos) {
      const uint64_t now = netplay::MonotonicMs();
      struct pollfd p = {fd, POLLIN, 0};
      if (now >= deadline || poll(&p, 1, int(deadline - now)) <= 0) break;
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, size_t(got));
    }
    unsigned crc = 0;
    int ok = 0;
    if (sscanf(text.c_str(), "%d %ld %x %d", &r.player, &r.frames, &crc, &ok) == 4) {
      r.crc = crc;
      r.ok = ok != 0;
    }
    close(fd);
    results.push_back(r);
  }
  NetPlayServerStop();
  for (pid_t pid : children) {
    int status;
    for (int tries = 0; tries < 100 && waitpid(pid, &status, WNOHANG) == 0; tries++) usleep(50000);
  }

  bool ok = true, same = true;
  for (const Result &r : results) {
    if (!r.ok) {
      printf("player %d: failed after %ld frames\n", r.player, r.frames);
      ok = false;
      continue;
    }
    printf("player %d: %ld frames, work RAM crc32 %08x\n", r.player, r.frames, unsigned(r.crc));
    if (r.crc != results[0].crc) same = false;
  }
  if (o.timing) {
    const uint64_t ticks = s.TicksSent;
    printf("server: %llu frames sent, late by %.2f ms on average, at most %.2f ms\n",
           static_cast<unsigned long long>(ticks), ticks ? double(s.TickLateSumUs) / double(ticks) / 1000.0 : 0.0,
           double(s.TickLateMaxUs) / 1000.0);
  }
  if (ok && same)
    printf("all %zu players ended with the same work RAM\n", results.size());
  else if (ok)
    printf("work RAM differs between players\n");
  fflush(stdout);
  Memory.FreeBuffers();
  return ok && same ? 0 : 1;
}
