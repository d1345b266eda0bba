// The network play server loop, its message handlers and the command queue.
#include "netplay/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "mem/memmap.h"
#include "netplay/client.h"
#include "netplay/host_link.h"
#include "settings.h"

using namespace netplay;

SNetPlayServerState NetPlayServerState;

namespace {

// A clock that never jumps: the time of day, set back or forward, would
// stall the session or send a burst of frames to catch up.
uint64_t SessionClockUs() {
  struct timespec ts;
  while (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
  }
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// Splits the time as nanosleep() wants it: 1500000 us become 1 s and 500000000 ns. A sleep cut
// short by a signal does no harm, as the loop looks at the clock again on its next pass.
void SleepMicroseconds(uint64_t us) {
  struct timespec ts = {time_t(us / 1000000u), long(us % 1000000u) * 1000};
  nanosleep(&ts, nullptr);
}

}  // namespace

// The loop's frame schedule takes its time and its sleep from this pair, so replacing the
// functions changes the pacing. The peers' time-outs do not follow: they use MonotonicMs().
SNetPlayServerClock NetPlayServerClock = {SessionClockUs, SleepMicroseconds};

namespace {

// No lock guards this state. The slots, the ready flags and the frame count belong to the thread
// that runs the loop; the queueing functions meant for other threads read just the atomics Running
// and ClientCount and leave the rest to a command.
SNetPlayServerState &S = NetPlayServerState;

// Texts, shared with the host's main task.
std::mutex TextLock;
SNetPlayServerTexts Texts;

// field selects which of the texts is replaced. The text is formatted before the lock is taken and
// cut to 199 characters.
void SetText(std::string SNetPlayServerTexts::*field, bool log, const char *format, va_list args) {
  char text[200];
  vsnprintf(text, sizeof text, format, args);
  std::lock_guard<std::mutex> l(TextLock);
  Texts.*field = text;
  if (log) {
    // The log keeps the newest 256 lines; the oldest goes first.
    if (Texts.Log.size() >= 256) Texts.Log.erase(Texts.Log.begin());
    Texts.Log.push_back(text);
    fprintf(stderr, "%s%s", text, text[0] && text[strlen(text) - 1] == '\n' ? "" : "\n");
  }
}
void Status(const char *format, ...) {
  va_list a;
  va_start(a, format);
  SetText(&SNetPlayServerTexts::Status, false, format, a);
  va_end(a);
}
void Error(const char *format, ...) {
  va_list a;
  va_start(a, format);
  SetText(&SNetPlayServerTexts::Error, true, format, a);
  va_end(a);
}
void Warning(const char *format, ...) {
  va_list a;
  va_start(a, format);
  SetText(&SNetPlayServerTexts::Warning, true, format, a);
  va_end(a);
}

// The command queue: written by the host's main task, read by the loop.
enum : uint32_t {
  CmdSendRomImage = 0,
  CmdSyncAll = 1,
  CmdSyncClient = 2,
  CmdFreezeFile = 3,
  CmdLoadRom = 4,
  CmdReset = 5,
  CmdSramAll = 6,
  CmdSramClient = 7,
  // Ours: the host's swap and pause go through the loop too, so that only
  // the server thread writes to the clients' sockets.
  CmdSwapJoypads = 0x100,
  // For this command the client field of Command holds the new pause state, 1 or 0, and not a
  // slot.
  CmdPause = 0x101,
};
// One entry stays free to tell a full queue from an empty one, so 19 commands fit.
constexpr int kQueueSize = 20;
struct Command {
  uint32_t kind;
  int client;
  std::string name;
};
std::mutex QueueLock;
Command Queue[kQueueSize];
// Both are guarded by QueueLock. Equal values mean an empty queue.
uint32_t QueueRead, QueueWrite;

std::thread LoopThread;

void RecomputePaused() {
  int paused = 0, joinedReady = 0;
  for (const SNetPlayClientSlot &c : S.Clients) {
    if (!c.Joined) continue;
    if (!c.Ready || c.Paused) paused = 1;
    else joinedReady++;
  }
  S.Paused = paused;
  S.JoinedReady.store(joinedReady);
}

// A negative client means all slots. As a joined client without Ready pauses the session, this
// stops the JOYPAD messages until the client answers READY, and it starts the time allowed for
// that answer.
void ClearReady(int client) {
  for (int i = 0; i < kMaxClients; i++)
    if (client < 0 || i == client) {
      S.Clients[i].Ready = false;
      S.Clients[i].NotReadySinceMs = MonotonicMs();
    }
  RecomputePaused();
}

const char *HostName(const SNetPlayClientSlot &c) { return c.HostName.empty() ? "Unknown" : c.HostName.c_str(); }

void Disconnect(int i, bool report) {
  SNetPlayClientSlot &c = S.Clients[i];
  // Makes a second call for the same slot harmless: ClientCount goes down once per connection.
  // Callers up the stack may find the slot emptied after any send, so they must look at Connected
  // again.
  if (!c.Connected) return;
  c.Connected = c.Joined = c.Ready = c.Paused = c.Greeted = c.Refused = false;
  if (c.Socket >= 0) close(c.Socket);
  c.Socket = -1;
  // Has to come before HostName is cleared below.
  if (report) Warning("Player %d on '%s' has disconnected.", i + 1, HostName(c));
  c.RomName.clear();
  c.HostName.clear();
  c.Input.clear();
  c.Output.clear();
  c.OutputAt = 0;
  // Otherwise the last buttons held by the departed player would go on being sent while a higher
  // slot is still joined.
  S.Joypads[i] = 0;
  S.ClientCount--;
  // If this was the client the session waited for, the frames go on from here.
  RecomputePaused();
}

// Writes what the socket takes now of the client's waiting output; false
// when the client is gone.
bool Flush(int i) {
  SNetPlayClientSlot &c = S.Clients[i];
  while (c.OutputAt < c.Output.size()) {
    const ssize_t w = send(c.Socket, c.Output.data() + c.OutputAt, c.Output.size() - c.OutputAt, MSG_NOSIGNAL);
    if (w > 0) {
      c.OutputAt += size_t(w);
      // Any progress restarts the time-out for peers that take nothing, so a slow reader of a
      // large image stays connected.
      c.OutputSinceMs = MonotonicMs();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // The rest stays in Output; the loop then asks poll() for POLLOUT and calls Flush again when
    // there is room.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    Disconnect(i, true);
    return false;
  }
  c.Output.clear();
  c.OutputAt = 0;
  // Reached once the whole refusal has been handed to the socket. The false result tells the
  // caller that the slot is now empty.
  if (c.Refused) {
    // An orderly end after the reply, not a reset that could discard it
    // before the peer has read it.
    const struct linger off = {0, 0};
    setsockopt(c.Socket, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    Disconnect(i, false);
    return false;
  }
  // Its time to answer starts when what it must load has been sent.
  if (!c.Ready) c.NotReadySinceMs = MonotonicMs();
  return true;
}

// Queues a message behind the client's waiting output and sends what the
// socket takes: a peer that reads slowly or not at all holds up no one.
bool SendTo(int i, uint8_t opcode, uint32_t number, const uint8_t *payload = nullptr, size_t size = 0,
            const uint8_t *more = nullptr, size_t moreSize = 0) {
  // The sequence number is taken when the message is queued, and Output keeps the order, so the
  // peer sees consecutive numbers, with 0 following 255. False means that the client was not
  // connected or has been dropped during the send, so its slot must not be used further.
  SNetPlayClientSlot &c = S.Clients[i];
  if (!c.Connected) return false;
  uint8_t header[kHeaderSize];
  EncodeHeader(header, Header{kServerMagic, c.SendSequence++, opcode, number});
  // The time-out for a peer that takes nothing counts from the moment output starts to wait, not
  // from later messages added behind it.
  if (c.Output.empty()) c.OutputSinceMs = MonotonicMs();
  c.Output.insert(c.Output.end(), header, header + sizeof header);
  if (size) c.Output.insert(c.Output.end(), payload, payload + size);
  if (moreSize) c.Output.insert(c.Output.end(), more, more + moreSize);
  return Flush(i);
}

bool Push(uint32_t kind, int client, const char *name) {
  std::lock_guard<std::mutex> l(QueueLock);
  // With QueueWrite at 19 and QueueRead at 0, next is 0 and the queue is full; the command is
  // dropped and the caller gets false.
  const uint32_t next = (QueueWrite + 1) % kQueueSize;
  if (next == QueueRead) {
    // Takes TextLock while QueueLock is held. Code that holds TextLock must therefore not push a
    // command, or two threads could block each other.
    Warning("SERVER: Command queue full, command %u dropped.", unsigned(kind));
    return false;
  }
  Queue[QueueWrite] = Command{kind, client, name ? name : ""};
  QueueWrite = next;
  return true;
}

// Called outside the server thread, hence the atomic ClientCount. It counts connections, including
// those that have not joined yet.
bool Hosting() { return EmulatorSettings.NetPlay && EmulatorSettings.NetPlayServer && S.ClientCount.load() > 0; }

void SendRomImage(int i) {
  Status("Sending ROM image to player %d...", i + 1);
  const size_t nameLength = strnlen(Memory.RomFileName, kMaxRomFileName - 1);
  uint8_t info[5];
  info[0] = Memory.HiROM ? 1 : 0;
  Put32(info + 1, Memory.RomSize);
  std::vector<uint8_t> tail(Memory.ROM, Memory.ROM + Memory.RomSize);
  tail.insert(tail.end(), Memory.RomFileName, Memory.RomFileName + nameLength);
  tail.push_back(0);
  // The number is the total length: 7 header bytes, 1 for the HiROM flag, 4 for the size and 1 for
  // the name's zero byte make 13. A 524288-byte ROM named "a.smc" gives 524306.
  SendTo(i, kServerRomImage, uint32_t(13 + Memory.RomSize + nameLength), info, sizeof info, tail.data(), tail.size());
}

void SendFreezeData(int target, const std::vector<uint8_t> &data) {
  uint8_t count[4];
  // The state belongs to this frame count. The loop's thread is busy here, so no JOYPAD can
  // advance the count between two clients.
  Put32(count, S.FrameCount);
  for (int i = 0; i < kMaxClients; i++) {
    if (!S.Clients[i].Joined || (target >= 0 && i != target)) continue;
    // Clearing before sending keeps the session paused until this client has answered READY to the
    // new state.
    ClearReady(i);
    Status("SERVER: Sending freeze-file to player %d...", i + 1);
    // 11 is the 7-byte header and the 4-byte frame count.
    SendTo(i, kServerFreeze, uint32_t(11 + data.size()), count, sizeof count, data.data(), data.size());
  }
  Status("");
}

bool ReadWholeFile(const char *name, std::vector<uint8_t> &out) {
  FILE *f = fopen(name, "rb");
  if (!f) return false;
  out.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    out.insert(out.end(), chunk, chunk + n);
    // Stops soon after the limit instead of reading a huge file to its end. The result is then
    // false, with out holding a part of the file.
    if (out.size() > kMaxFreezeData) break;
  }
  const bool ok = !ferror(f) && out.size() <= kMaxFreezeData;
  fclose(f);
  return ok;
}

// A fresh freeze state of the host's emulation, to one client or all.
void SendFreeze(int target) {
  Status("SERVER: Freezing game...");
  std::vector<uint8_t> data;
  // HostRun blocks this thread, and with it the whole loop, until the state is made. It gives up
  // after 10 seconds if the main task has not taken the job.
  if (!HostRun(HostJob::Freeze, &data) || data.size() > kMaxFreezeData) {
    // The clients stay not ready: the session waits for the next sync.
    Error("SERVER: Unable to freeze the game for the clients.");
    return;
  }
  SendFreezeData(target, data);
}

void SendSram(int target) {
  std::vector<uint8_t> sram;
  if (!HostRun(HostJob::CopySram, &sram)) return;
  for (int i = 0; i < kMaxClients; i++) {
    if (!S.Clients[i].Joined || (target >= 0 && i != target)) continue;
    Status("SERVER: Sending S-RAM to player %d...", i + 1);
    SendTo(i, kServerSram, uint32_t(7 + sram.size()), sram.data(), sram.size());
  }
}

void SendToJoined(uint8_t opcode, uint32_t number) {
  for (int i = 0; i < kMaxClients; i++)
    if (S.Clients[i].Joined) SendTo(i, opcode, number);
}

// Brings a newly joined client level with the session. In reset mode it gets the battery RAM first
// and then everybody is reset; the queue keeps that order, so the RAM is there when the game
// restarts. Otherwise a freeze state is sent: to this client alone after it has loaded a ROM, else
// to all.
void QueueSyncOf(int i, bool afterRom) {
  if (S.SyncByReset) {
    Push(CmdSramClient, i, nullptr);
    Push(CmdReset, -1, nullptr);
  } else {
    Push(afterRom ? CmdSyncClient : CmdSyncAll, i, nullptr);
  }
}

// Runs on the loop's thread with QueueLock released, so a command may push further ones; they are
// carried out in the same CarryQueue call.
void Carry(const Command &c) {
  switch (c.kind) {
    case CmdSendRomImage:
      // Readiness goes first, before the slow work, so that no client counts as ready on the
      // strength of what it had before the new image.
      ClearReady(-1);
      // Returns after the host's main task has come to a point between two frames, or at once if
      // this process has no connected client of its own.
      HostRun(HostJob::Barrier, nullptr);
      for (int i = 0; i < kMaxClients; i++)
        if (S.Clients[i].Joined) SendRomImage(i);
      if (S.SyncByReset) {
        // Queued, not sent here, so that both follow the ROM images in each client's output.
        Push(CmdSramAll, -1, nullptr);
        Push(CmdReset, -1, nullptr);
      } else {
        SendFreeze(-1);
      }
      break;
    case CmdSyncAll:
      ClearReady(-1);
      SendFreeze(-1);
      break;
    case CmdSyncClient:
      if (c.client < 0 || c.client >= kMaxClients) break;
      ClearReady(c.client);
      SendFreeze(c.client);
      break;
    case CmdFreezeFile: {
      std::vector<uint8_t> data;
      if (S.ClientCount.load() > 0 && ReadWholeFile(c.name.c_str(), data)) {
        // Done after the file has been read: if it cannot be read or is too large, the clients
        // stay ready and the game goes on.
        ClearReady(-1);
        SendFreezeData(-1, data);
      }
      break;
    }
    case CmdLoadRom: {
      ClearReady(-1);
      // At most 1024 characters of the name are sent. The total length adds 8, for the header and
      // the name's zero byte: "game.smc" gives 16.
      const size_t length = strnlen(c.name.c_str(), kMaxLoadRom - 8);
      for (int i = 0; i < kMaxClients; i++) {
        if (!S.Clients[i].Joined) continue;
        Status("SERVER: sending ROM load request to player %d...", i + 1);
        SendTo(i, kServerLoadRom, uint32_t(8 + length), reinterpret_cast<const uint8_t *>(c.name.c_str()),
               length, reinterpret_cast<const uint8_t *>(""), 1);
      }
      break;
    }
    case CmdReset:
      ClearReady(-1);
      HostRun(HostJob::Barrier, nullptr);
      Status("SERVER: Sending RESET to all clients...");
      // RESET carries the current frame count. Every client was marked not ready above, so frames
      // resume once all joined ones have answered READY.
      SendToJoined(kServerReset, S.FrameCount);
      Status("");
      break;
    case CmdSramAll:
      ClearReady(-1);
      SendSram(-1);
      break;
    case CmdSramClient:
      if (c.client < 0 || c.client >= kMaxClients) break;
      ClearReady(c.client);
      SendSram(c.client);
      break;
    case CmdSwapJoypads:
      // The 7 is the message's length, a header alone. Readiness is kept: the swap travels in
      // order between two JOYPAD messages, so each client meets it at the same frame.
      SendToJoined(kServerSwapJoypads, 7);
      break;
    case CmdPause:
      // 0x23 is the PAUSE opcode 0x03 with kFlagSessionPaused, 0x20, added. This informs the
      // clients; S.Paused is not changed by it.
      SendToJoined(c.client ? 0x23 : 0x03, S.FrameCount);
      break;
    default:
      Error("SERVER: *** Unknown task ***\n");
      break;
  }
}

void CarryQueue() {
  for (;;) {
    Command c;
    {
      // The lock covers just the copy. Holding it during Carry would deadlock, as Carry pushes
      // commands and the mutex is not recursive.
      std::lock_guard<std::mutex> l(QueueLock);
      if (QueueRead == QueueWrite) return;
      c = Queue[QueueRead];
      Queue[QueueRead].name.clear();
      QueueRead = (QueueRead + 1) % kQueueSize;
    }
    Carry(c);
  }
}

bool SendJoypads() {
  // n is the highest joined slot plus one, not the number of players: with players 1 and 3 joined
  // it is 3, and word 2 is sent as 0 if that slot is empty.
  int n = 0;
  for (int i = 0; i < kMaxClients; i++)
    if (S.Clients[i].Joined) n = i + 1;
  // Without a joined player no frame is counted, so FrameCount stands still.
  if (n == 0) return false;
  S.FrameCount++;
  // The count bits hold at most four words: players 5 to 8 join and play
  // along, but their words are not carried.
  const int words = n < kMaxJoypadWords ? n : kMaxJoypadWords;
  uint8_t payload[4 * kMaxJoypadWords];
  // The words are collected before the first send. A client dropped while sending has its word set
  // to 0, but the others still get the same payload as those served before it.
  for (int i = 0; i < kMaxJoypadWords; i++) Put32(payload + 4 * i, i < words ? S.Joypads[i] : 0);
  const uint8_t opcode = JoypadOpcode(words, S.Paused != 0);
  for (int i = 0; i < kMaxClients; i++)
    if (S.Clients[i].Joined) SendTo(i, opcode, S.FrameCount, payload, size_t(4 * words));
  return true;
}

void Accept() {
  Status("SERVER: Attempting to accept client connection...");
  struct sockaddr_in peer {};
  socklen_t length = sizeof peer;
  const int fd = accept(S.ListenSocket, reinterpret_cast<struct sockaddr *>(&peer), &length);
  if (fd < 0) return;
  Status("Setting socket options...");
  // Lingering for 0 seconds makes close() reset the connection and discard unsent data, so it
  // cannot wait on a dead peer. Flush turns this off for a refused client.
  struct linger linger = {1, 0};
  if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &linger, sizeof linger) != 0) {
    Warning("Setting socket options failed.");
    close(fd);
    return;
  }
  const int one = 1;
  // Sends the small JOYPAD messages at once; otherwise TCP may hold them back to join them with
  // later data.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The lowest free slot is taken. Its index plus one is the player number told in the HELLO
  // reply, so a number is used again after its player has left.
  int slot = -1;
  for (int i = 0; i < kMaxClients && slot < 0; i++)
    if (!S.Clients[i].Connected) slot = i;
  if (slot < 0) {
    Warning("SERVER: Maximum number of NetPlay Clients have already connected.");
    close(fd);
    return;
  }
  // Reads never wait: a slow or hostile peer holds up no one else.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    Warning("Setting socket options failed.");
    close(fd);
    return;
  }
  SNetPlayClientSlot &c = S.Clients[slot];
  // A fresh slot drops sequence numbers and time stamps of the previous connection, which
  // Disconnect leaves in place.
  c = SNetPlayClientSlot{};
  c.Socket = fd;
  c.Connected = true;
  c.ConnectedMs = c.NotReadySinceMs = MonotonicMs();
  S.ClientCount++;
  if (peer.sin_family == AF_INET) {
    Status("SERVER: Looking up new client's hostname...");
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<struct sockaddr *>(&peer), length, host, sizeof host, nullptr, 0, 0) == 0)
      c.HostName = host;
    else
      c.HostName = "Unknown";
    Warning("SERVER: Player %d on %s has connected.", slot + 1, c.HostName.c_str());
  }
  Status("SERVER: Waiting for HELLO message from new client...");
}

// The header's length was checked when the header came; the payload is
// the rest of the message.
void Hello(int i, const uint8_t *body, size_t size) {
  SNetPlayClientSlot &c = S.Clients[i];
  Status("Got HELLO from client...");
  // HELLO has at least 12 bytes, 7 of them header, so the body holds at least 5 and the name at
  // offset 4 lies inside it. The added zero byte stops strlen() even if the peer sent none.
  std::vector<uint8_t> payload(body, body + size);
  payload.push_back(0);  // the name ends within the message
  const char *rom = reinterpret_cast<const char *>(payload.data() + 4);
  // Its game's CRC32 may follow the name.
  const size_t romEnd = 4 + strlen(rom) + 1;
  const GameId player = {rom, size >= romEnd + kGameCrcSize, size >= romEnd + kGameCrcSize ? Get32(body + romEnd) : 0};
  // The first player to say HELLO names the session's game (others may
  // have connected before it spoke).
  bool first = true;
  // Greeted is cleared on disconnect, so once all greeted players have left, the next HELLO names
  // the session's game anew.
  for (int k = 0; k < kMaxClients; k++)
    if (k != i && S.Clients[k].Connected && S.Clients[k].Greeted) first = false;
  if (first) {
    snprintf(S.RomName, sizeof S.RomName, "%s", rom);
    S.HaveRomCrc = player.haveCrc;
    S.RomCrc = player.crc;
  }
  // A player with another game would load the session's state into its
  // own cartridge; unless the session sends its game, it is not let in.
  const GameId session = {S.RomName, S.HaveRomCrc, S.RomCrc};
  const bool refused = !first && !S.SendRomImage && !SameGame(session, player);
  // Must be set before the reply is sent: Flush looks at it to close the connection when the reply
  // is out.
  c.Refused = refused;
  if (refused) {
    char theirs[64], ours[64];
    FormatGame(theirs, sizeof theirs, player);
    FormatGame(ours, sizeof ours, session);
    Warning("SERVER: Player %d on '%s' plays %s, not the session's game %s: not let in.", i + 1, HostName(c), theirs,
            ours);
  }
  c.Greeted = !refused;
  c.RomName = rom;
  c.SendSequence = 0;
  const size_t nameLength = strlen(S.RomName);
  uint8_t reply[7 + kSessionRomNameChars + 1 + kGameCrcSize];
  reply[0] = kProtocolVersion;
  reply[1] = uint8_t(i + 1);
  Put32(reply + 2, S.FrameCount);
  memcpy(reply + 6, S.RomName, nameLength + 1);
  // Version, player number, 4 bytes of frame count and the name's zero byte make 7. For "GAME" the
  // reply is 11 bytes, 18 with the header, and a refusal with a CRC32 has 22.
  size_t replySize = 7 + nameLength;
  uint8_t opcode = (S.SendRomImage && !first) ? kFlagPausedOrRom : 0;
  if (refused) {
    // The refused player learns which game the session plays.
    opcode = kFlagRefused;
    if (S.HaveRomCrc) Put32(reply + replySize, S.RomCrc), replySize += kGameCrcSize;
  }
  Status("SERVER: Sending welcome information to new client...");
  // For a refused player false is also the normal outcome, since Flush disconnects it after a
  // complete reply; hence no warning in that case.
  if (!SendTo(i, uint8_t(kServerHello | opcode), uint32_t(kHeaderSize + replySize), reply, replySize)) {
    if (!refused) Warning("SERVER: Failed to send welcome message to client.");
    return;
  }
  Status("SERVER: Waiting for a response from the client...");
}

// One whole message of a client (header and, for HELLO, its payload).
void HandleMessage(int i, const Header &h, const uint8_t *body, size_t size) {
  // body points into this slot's Input, which Disconnect clears. Nothing may read it after a send,
  // because a failed send disconnects the client.
  SNetPlayClientSlot &c = S.Clients[i];
  if (h.sequence != c.ExpectedSequence)
    Warning("SERVER: Messages lost from '%s', expected %d, got %d\n", HostName(c), c.ExpectedSequence, h.sequence);
  // A gap is reported once and then accepted: expecting 5 and getting 7, the next message expected
  // is 8.
  c.ExpectedSequence = uint8_t(h.sequence + 1);
  if (c.Refused) return;  // its reply is on the way out, then it is closed
  // Nothing counts before the handshake: a peer that skips HELLO would join
  // with a game nobody checked (and is dropped as silent in time).
  if (!c.Greeted && (h.opcode & kClientOpcodeMask) != kClientHello) return;
  const int others = S.ClientCount.load() - 1;
  switch (h.opcode & kClientOpcodeMask) {
    case kClientHello:
      Hello(i, body, size);
      break;
    case kClientJoypad:
      // Just the newest word is kept. If none arrives before the next frame, the old one is sent
      // again.
      S.Joypads[i] = h.number;
      break;
    case kClientPause:
      c.Paused = (h.opcode & kFlagPausedOrRom) != 0;
      Warning(c.Paused ? "SERVER: Client %d has paused." : "SERVER: Client %d has resumed.", i + 1);
      RecomputePaused();
      break;
    case kClientReady:
      // The first READY joins the player; later ones end the wait begun by ClearReady. READY also
      // lifts the client's own pause.
      if (!c.Joined) {
        c.Joined = c.Ready = true;
        c.Paused = false;
        RecomputePaused();
        // A player who is alone has nobody to be brought level with, so no sync is queued.
        if (others > 0 && !S.SendRomImage) QueueSyncOf(i, false);
      } else {
        c.Paused = false;
        c.Ready = true;
        RecomputePaused();
      }
      break;
    case kClientRomLoaded:
    case kClientRomReceived:
      c.Joined = true;
      // Joined but not ready: the session waits while the queued sync brings this client the
      // current state.
      c.Ready = c.Paused = false;
      c.NotReadySinceMs = MonotonicMs();
      RecomputePaused();
      QueueSyncOf(i, true);
      break;
    case kClientWaitingForRom:
      c.Joined = true;
      c.Ready = c.Paused = false;
      c.NotReadySinceMs = MonotonicMs();
      RecomputePaused();
      // The client counts as joined from here on, so the session stays paused during the transfer.
      // Its ROM received message then leads to the case above, which queues the sync.
      SendRomImage(i);
      break;
    default:
      break;
  }
}

// Takes what the socket holds now and handles every message that is whole;
// the rest waits in the slot's buffer for the next pass.
void ProcessClient(int i) {
  SNetPlayClientSlot &c = S.Clients[i];
  uint8_t chunk[4096];
  // One read of at most 4096 bytes per pass, so a client that sends without pause cannot keep the
  // loop from the others.
  const ssize_t got = read(c.Socket, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // 0 means that the peer has closed its end.
  if (got <= 0) {
    Warning("SERVER: Failed to get message header from client.\n");
    Disconnect(i, true);
    return;
  }
  if (c.Input.empty()) c.InputSinceMs = MonotonicMs();
  c.Input.insert(c.Input.end(), chunk, chunk + got);
  size_t at = 0;
  // Connected is tested again each time, as handling a message can drop the client and empty
  // Input, after which at would point outside it.
  while (c.Connected && c.Input.size() - at >= kHeaderSize) {
    const Header h = DecodeHeader(c.Input.data() + at);
    // Without the magic byte there is no way to find the next message's start in the stream, so
    // the client is dropped.
    if (h.magic != kClientMagic) {
      Warning("SERVER: Bad header magic value received from client.\n");
      Disconnect(i, true);
      return;
    }
    size_t length = kHeaderSize;
    // HELLO is the one client message with a payload, and its number is the total length. In the
    // others the number has another meaning, such as the controller word in JOYPAD.
    if ((h.opcode & kClientOpcodeMask) == kClientHello) {
      if (h.number > kMaxClientHello || h.number < kMinClientHello) {
        Warning("SERVER: Client HELLO message length error.");
        Disconnect(i, true);
        return;
      }
      length = h.number;
    }
    if (c.Input.size() - at < length) break;
    HandleMessage(i, h, c.Input.data() + at + kHeaderSize, length - kHeaderSize);
    at += length;
  }
  if (!c.Connected) return;
  c.Input.erase(c.Input.begin(), c.Input.begin() + long(at));
  // The leftover bytes begin a new message, whose time starts now. Bytes that complete no message
  // do not renew it, so dribbling cannot put off the time-out.
  if (at > 0 && !c.Input.empty()) c.InputSinceMs = MonotonicMs();
}

// Drops the peers the session must not wait for any longer.
void DropStalled() {
  const uint64_t now = MonotonicMs();
  for (int i = 0; i < kMaxClients; i++) {
    SNetPlayClientSlot &c = S.Clients[i];
    if (!c.Connected) continue;
    const bool unfinished = !c.Input.empty() && now - c.InputSinceMs > uint64_t(S.MessageTimeoutMs);
    // Covers a peer that connected and then said nothing, or sent whole messages but no accepted
    // HELLO.
    const bool silent = !c.Greeted && c.Input.empty() && now - c.ConnectedMs > uint64_t(S.MessageTimeoutMs);
    const bool deaf = !c.Output.empty() && now - c.OutputSinceMs > uint64_t(S.MessageTimeoutMs);
    if (unfinished || silent) {
      Warning("SERVER: Player %d on '%s' sent no whole message for %d ms and was dropped.", i + 1, HostName(c),
              S.MessageTimeoutMs);
      Disconnect(i, false);
    } else if (deaf) {
      Warning("SERVER: Player %d on '%s' took nothing it was sent for %d ms and was dropped.", i + 1, HostName(c),
              S.MessageTimeoutMs);
      Disconnect(i, false);
    } else if (c.Joined && !c.Ready && c.Output.empty() && now - c.NotReadySinceMs > uint64_t(S.ReadyTimeoutMs)) {
      Warning("SERVER: Player %d on '%s' did not become ready within %d ms and was dropped.", i + 1, HostName(c),
              S.ReadyTimeoutMs);
      Disconnect(i, false);
    }
  }
}

void CloseAll() {
  for (int i = 0; i < kMaxClients; i++) {
    // Flush may already disconnect the client; the Disconnect below then returns at once.
    if (S.Clients[i].Connected) Flush(i);  // what fits now; the server is going
    Disconnect(i, false);
  }
  if (S.ListenSocket >= 0) close(S.ListenSocket);
  S.ListenSocket = -1;
}

}  // namespace

bool NetPlayServerOpen(int port) {
  // Set here and not in the loop, so that a stop requested before the loop's first pass is not
  // overwritten and still ends it.
  S.Running.store(true);
  for (int i = 0; i < kMaxClients; i++) {
    S.Clients[i] = SNetPlayClientSlot{};
    S.Clients[i].Socket = -1;
    S.Joypads[i] = 0;
  }
  S.ClientCount.store(0);
  S.JoinedReady.store(0);
  S.FrameCount = 0;
  // 0 tells the loop to start its schedule from the current time.
  S.NextFrameTime = 0;
  S.TicksSent = S.TickLateSumUs = S.TickLateMaxUs = 0;
  S.Paused = 0;
  {
    std::lock_guard<std::mutex> l(QueueLock);
    // Commands left from an earlier session must not reach the new clients.
    QueueRead = QueueWrite = 0;
  }
  S.ListenSocket = socket(AF_INET, SOCK_STREAM, 0);
  if (S.ListenSocket < 0) {
    Error("NetPlay Server: Can't create listening socket.");
    S.Running.store(false);
    return false;
  }
  const int one = 1;
  // Lets the port be bound again while connections of an earlier session are still in TIME_WAIT.
  setsockopt(S.ListenSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(S.LoopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
  address.sin_port = htons(uint16_t(port));
  if (bind(S.ListenSocket, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0) {
    Error("NetPlay Server: Can't bind socket to port number.\nPort already in use?");
    CloseAll();
    S.Running.store(false);
    return false;
  }
  if (listen(S.ListenSocket, 8) != 0) {
    Error("NetPlay Server: Can't get new socket to listen.");
    CloseAll();
    S.Running.store(false);
    return false;
  }
  socklen_t length = sizeof address;
  // With port 0 the system picks a free one; this finds out which, for BoundPort.
  getsockname(S.ListenSocket, reinterpret_cast<struct sockaddr *>(&address), &length);
  S.BoundPort.store(ntohs(address.sin_port));
  return true;
}

void NetPlayServerLoop() {
  while (S.Running.load()) {
    struct pollfd fds[1 + kMaxClients];
    int slotOf[1 + kMaxClients];
    int n = 0;
    fds[n] = {S.ListenSocket, POLLIN, 0};
    // slotOf leads from a poll() entry back to its client slot, with -1 for the listening socket.
    slotOf[n++] = -1;
    for (int i = 0; i < kMaxClients; i++)
      if (S.Clients[i].Connected) {
        // POLLOUT is asked for just while output waits. An idle socket is nearly always writable,
        // and poll() would return at once on every pass.
        fds[n] = {S.Clients[i].Socket, short(POLLIN | (S.Clients[i].Output.empty() ? 0 : POLLOUT)), 0};
        slotOf[n++] = i;
      }
    const int r = poll(fds, nfds_t(n), 1);
    DropStalled();
    bool input = false;
    for (int k = 0; r > 0 && k < n; k++) {
      const int i = slotOf[k];
      // Since poll(), DropStalled may have emptied the slot and Accept may have given it to a new
      // connection; the events then belong to the old socket.
      if (i >= 0 && (!S.Clients[i].Connected || S.Clients[i].Socket != fds[k].fd)) continue;
      if (i >= 0 && (fds[k].revents & POLLOUT) && !Flush(i)) continue;
      // Hang-ups and errors go to ProcessClient too, where read() reports them and the slot is
      // freed.
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      input = true;
      if (i < 0)
        Accept();
      else
        ProcessClient(i);
    }
    // The clock is looked at on every pass: a stream of input (connections
    // made and refused, peers dribbling bytes) must not hold the frames
    // back. Only a pass without input may sleep until the next frame.
    bool due = false;
    uint64_t scheduled = 0;
    const uint64_t now = NetPlayServerClock.NowUs();
    if (S.NextFrameTime == 0) S.NextFrameTime = now + 1;
    if (now >= S.NextFrameTime) {
      due = true;
      scheduled = S.NextFrameTime;
      const int32_t frame = S.FrameTimeUs.load();
      // Adds to the scheduled time, not to now, so delays do not pile up: a frame due at 100000
      // and sent at 105000 is followed by one due at 116639. Passes that fall behind catch up one
      // frame each. The schedule also advances during a pause, so paused frames are not made up
      // afterwards.
      S.NextFrameTime += uint64_t(frame > 0 ? frame : 16639);
    } else if (!input) {
      const uint64_t wait = S.NextFrameTime - now;
      // A longer wait is cut to 0.2 seconds, so that Running and the sockets are looked at even
      // with a very long frame time.
      NetPlayServerClock.SleepUs(wait < 200000 ? wait : 200000);
    }
    // Comes before the JOYPAD: a command that clears readiness holds back this very frame.
    CarryQueue();
    if (!S.Running.load()) break;
    if (due && !S.Paused && SendJoypads()) {
      // Read after the sends, so the lateness includes the time spent on them.
      const uint64_t sent = NetPlayServerClock.NowUs();
      const uint64_t late = sent > scheduled ? sent - scheduled : 0;
      S.TicksSent++;
      S.TickLateSumUs += late;
      if (late > S.TickLateMaxUs) S.TickLateMaxUs = late;
    }
  }
  // Commands queued before the stop are still carried out, and CloseAll then makes a last attempt
  // to send their messages.
  CarryQueue();
  CloseAll();
}

// Runs the loop on the calling thread and returns after Running has been cleared;
// NetPlayServerStartThread is the form that returns at once.
bool NetPlayServerStart(int port) {
  if (!NetPlayServerOpen(port)) return false;
  NetPlayServerLoop();
  return true;
}

bool NetPlayServerRunThread() {
  // A thread that has finished stays joinable until it is joined, so NetPlayServerStop must be
  // called before a new one can start.
  if (LoopThread.joinable() || S.ListenSocket < 0) return false;
  LoopThread = std::thread(NetPlayServerLoop);
  return true;
}

bool NetPlayServerStartThread(int port) {
  // Tested before NetPlayServerOpen, which would reset the slots and the queue under a loop that
  // is still running.
  if (LoopThread.joinable()) return false;
  return NetPlayServerOpen(port) && NetPlayServerRunThread();
}

void NetPlayServerStop() {
  S.Running.store(false);
  // A thread cannot join itself: called from the loop's own thread, this merely clears the flag
  // and the loop ends by itself.
  if (LoopThread.joinable() && LoopThread.get_id() != std::this_thread::get_id()) LoopThread.join();
}

// kind is not checked here; an unknown value is reported when Carry meets it. True means queued,
// not carried out.
bool NetPlayServerQueueCommand(uint32_t kind, int client, const char *name) { return Push(kind, client, name); }

bool QvlNetPlayServerQueueSendRomImage() { return Hosting() && Push(CmdSendRomImage, -1, nullptr); }
bool QvlNetPlayServerQueueSync() { return Hosting() && Push(CmdSyncAll, -1, nullptr); }
bool QvlNetPlayServerQueueFreezeFile(const char *name) { return Hosting() && name && Push(CmdFreezeFile, -1, name); }
bool QvlNetPlayServerQueueLoadRom(const char *name) { return Hosting() && name && Push(CmdLoadRom, -1, name); }
bool QvlNetPlayServerQueueReset() { return Push(CmdReset, -1, nullptr); }

void QvlNetPlayServerSwapJoypads() {
  if (S.Running.load()) Push(CmdSwapJoypads, -1, nullptr);
}

bool NetPlayServerSendPause(bool paused) { return S.Running.load() && Push(CmdPause, paused ? 1 : 0, nullptr); }

// Returns a copy made under the lock, so the caller can read it while the server thread goes on
// writing texts.
SNetPlayServerTexts NetPlayServerTexts() {
  std::lock_guard<std::mutex> l(TextLock);
  return Texts;
}
