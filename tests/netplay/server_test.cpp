// The network play server against clients whose bytes are written by hand:
// the welcome, the JOYPAD stream, pausing, slots, limits and the queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "mem/memmap.h"
#include "netplay/server.h"
#include "peer.h"
#include "settings.h"

using namespace nptest;

namespace {

// The session clock moves a frame whenever the server would sleep.
std::atomic<uint64_t> VirtualUs{1};
uint64_t VirtualNow() { return VirtualUs.load(); }
void VirtualSleep(uint64_t us) { VirtualUs += us; }

struct Message {
  uint8_t sequence = 0, opcode = 0;
  uint32_t number = 0;
  Bytes payload;
  bool ok = false;
};

// One server message; its length follows from the opcode as the format says.
Message ReadMessage(int fd) {
  Message m;
  const Bytes h = ReadBytes(fd, 7);
  if (h.size() != 7 || h[0] != 0x53) return m;
  m.sequence = h[1];
  m.opcode = h[2];
  m.number = (uint32_t(h[3]) << 24) | (uint32_t(h[4]) << 16) | (uint32_t(h[5]) << 8) | h[6];
  size_t length = 0;
  switch (m.opcode & 0x1F) {
    case 1: length = 4 * size_t((m.opcode >> 6) + 1); break;
    case 2: case 3: case 12: length = 0; break;
    default: length = m.number - 7; break;
  }
  m.payload = ReadBytes(fd, length);
  m.ok = m.payload.size() == length;
  return m;
}

struct RawClient {
  int fd = -1;
  uint8_t sequence = 0;
  explicit RawClient(int port) : fd(ConnectLoopback(port)) {}
  ~RawClient() {
    if (fd >= 0) close(fd);
  }
  bool Send(int opcode, uint32_t number, const Bytes &payload = {}) {
    return SendBytes(fd, B({0x43, sequence++, opcode, int(number >> 24), int((number >> 16) & 0xFF),
                            int((number >> 8) & 0xFF), int(number & 0xFF)}) + payload);
  }
  // HELLO with frame time 16667 and the ROM name (and its CRC32 after the
  // name's zero byte); returns the reply.
  Message Hello(const std::string &rom, const Bytes &crc = {}) {
    Send(0x00, uint32_t(12 + rom.size() + crc.size()), B({0x00, 0x00, 0x41, 0x1B}) + Text(rom) + B({0}) + crc);
    return ReadMessage(fd);
  }
  // Messages up to the next JOYPAD, answering RESET and FREEZE with READY.
  Message NextJoypad() {
    for (int i = 0; i < 200; i++) {
      Message m = ReadMessage(fd);
      if (!m.ok) return m;
      if ((m.opcode & 0x1F) == 1) return m;
      if ((m.opcode & 0x1F) == 2 || (m.opcode & 0x1F) == 6) Send(0x08, 7);
    }
    return Message{};
  }
};

// Reads the players' messages side by side (each answers RESET and FREEZE)
// until every one has had a JOYPAD that `wanted` accepts; their last ones.
template <typename Want>
std::vector<Message> JoypadsOfAll(const std::vector<RawClient *> &players, Want wanted) {
  std::vector<Message> last(players.size());
  std::vector<bool> done(players.size(), false);
  for (int round = 0; round < 2000; round++) {
    bool all = true;
    for (size_t i = 0; i < players.size(); i++) {
      if (done[i]) continue;
      all = false;
      struct pollfd p = {players[i]->fd, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      Message m = ReadMessage(players[i]->fd);
      if (!m.ok) return last;
      const uint8_t op = m.opcode & 0x1F;
      if (op == 2 || op == 6) players[i]->Send(0x08, 7);
      if (op == 1) {
        last[i] = m;
        done[i] = wanted(m);
      }
    }
    if (all) break;
  }
  return last;
}

bool LogHas(const std::string &text) {
  const auto log = NetPlayServerTexts().Log;
  return std::any_of(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

class NetPlayServer : public ::testing::Test {
 protected:
  int port = 0;
  SNetPlayServerClock saved = NetPlayServerClock;
  void SetUp() override {
    ASSERT_TRUE(Memory.ROM || Memory.AllocateBuffers());
    SNetPlayServerState &s = NetPlayServerState;
    s.LoopbackOnly = true;
    s.SyncByReset = true;  // no emulation to freeze here
    s.SendRomImage = false;
    s.FrameTimeUs.store(16667);
    NetPlayServerClock = {VirtualNow, VirtualSleep};
    ASSERT_TRUE(NetPlayServerStartThread(0)) << NetPlayServerTexts().Error;
    port = s.BoundPort.load();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    NetPlayServerStop();
    NetPlayServerClock = saved;
    NetPlayServerState.MessageTimeoutMs = 3000;
    NetPlayServerState.ReadyTimeoutMs = 8000;
  }
};

TEST_F(NetPlayServer, WelcomesAndStreamsControllerWords) {
  RawClient a(port);
  const Message reply = a.Hello("ABC");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.sequence, 0);
  EXPECT_EQ(reply.opcode, 0x00);
  EXPECT_EQ(reply.number, 17u);  // 14 + the name
  EXPECT_EQ(reply.payload, B({0x0A, 0x01, 0x00, 0x00, 0x00, 0x00}) + Text("ABC") + B({0}));

  a.Send(0x08, 7);
  a.Send(0x01, 0x80000080u);
  Message m;
  uint32_t lastFrame = 0;
  for (int i = 0; i < 100; i++) {
    m = a.NextJoypad();
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.opcode, 0x01);  // one word, not paused
    EXPECT_EQ(m.number, lastFrame + 1);  // one frame count per JOYPAD
    lastFrame = m.number;
    if (m.payload == B({0x80, 0x00, 0x00, 0x80})) break;
  }
  EXPECT_EQ(m.payload, B({0x80, 0x00, 0x00, 0x80}));

  // A gap in our numbers is reported with the host and both numbers.
  a.sequence = 5;
  a.Send(0x01, 0x80000000u);
  // Pausing stops the stream; the server reads 0x83 as opcode 3.
  a.Send(0x83, 7);
  while (ReadBytes(a.fd, 11, 300).size() == 11) {
  }
  EXPECT_TRUE(LogHas("SERVER: Client 1 has paused."));
  EXPECT_TRUE(LogHas("expected 3, got 5"));
  EXPECT_TRUE(ReadBytes(a.fd, 1, 300).empty());
  a.Send(0x03, 7);
  m = a.NextJoypad();
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.payload, B({0x80, 0x00, 0x00, 0x00}));
}

TEST_F(NetPlayServer, CarriesTheWordsOfTheHighestJoinedPlayer) {
  RawClient a(port), b(port), c(port);
  ASSERT_TRUE(a.Hello("ABC").ok);
  ASSERT_TRUE(b.Hello("ABC").ok);  // connected, never ready: not joined
  const Message reply = c.Hello("ABC");
  EXPECT_EQ(reply.payload, B({0x0A, 0x03, 0x00, 0x00, 0x00, 0x00}) + Text("ABC") + B({0}));
  a.Send(0x08, 7);
  a.Send(0x01, 0x80000011u);
  c.Send(0x08, 7);
  c.Send(0x01, 0x80000033u);
  const auto last = JoypadsOfAll({&a, &c}, [](const Message &m) {
    return m.payload.size() == 12 && m.payload[3] == 0x11 && m.payload[11] == 0x33;
  });
  for (const Message &m : last) {
    EXPECT_EQ(m.opcode, 0x81);  // three words
    EXPECT_EQ(m.payload, B({0x80, 0, 0, 0x11, 0, 0, 0, 0, 0x80, 0, 0, 0x33}));
  }
}

TEST_F(NetPlayServer, APlayerWithAnotherGameIsNotLetIn) {
  RawClient host(port);
  const Bytes crc = B({0x11, 0x22, 0x33, 0x44});
  const Message welcome = host.Hello("ABC", crc);
  ASSERT_TRUE(welcome.ok);
  EXPECT_EQ(welcome.opcode, 0x00);
  EXPECT_EQ(welcome.payload, B({0x0A, 0x01, 0x00, 0x00, 0x00, 0x00}) + Text("ABC") + B({0}));
  host.Send(0x08, 7);
  ASSERT_TRUE(host.NextJoypad().ok);
  struct Case {
    const char *rom;
    Bytes crc;
    bool in;
    const char *warning;
  } cases[] = {
      {"XYZ", crc, false, "plays \"XYZ\" (CRC32 11223344), not the session's game \"ABC\" (CRC32 11223344): not let in."},
      {"ABC", B({0x55, 0x66, 0x77, 0x88}), false,
       "plays \"ABC\" (CRC32 55667788), not the session's game \"ABC\" (CRC32 11223344): not let in."},
      {"XYZ", {}, false, "plays \"XYZ\", not the session's game \"ABC\" (CRC32 11223344): not let in."},
      {"ABC", {}, true, nullptr},  // a client that sends no CRC32: the name decides
      {"ABC", crc, true, nullptr},
  };
  for (const Case &k : cases) {
    RawClient player(port);
    const Message reply = player.Hello(k.rom, k.crc);
    ASSERT_TRUE(reply.ok) << k.rom;
    if (k.in) {
      EXPECT_EQ(reply.opcode, 0x00) << k.rom;
      EXPECT_EQ(reply.number, 17u);
      continue;
    }
    // The reply names the session's game; then the connection ends in order.
    EXPECT_EQ(reply.opcode, 0x40) << k.rom;
    EXPECT_EQ(reply.number, 21u);
    EXPECT_EQ(Bytes(reply.payload.begin() + 6, reply.payload.end()), Text("ABC") + B({0}) + crc);
    EXPECT_TRUE(PeerClosed(player.fd)) << k.rom;
    for (int i = 0; i < 200 && !LogHas(k.warning); i++) usleep(10000);
    EXPECT_TRUE(LogHas(std::string("SERVER: Player 2 on 'localhost' ") + k.warning)) << k.warning;
  }
  // Nor does a peer that skips the HELLO and says READY at once.
  RawClient sneak(port);
  sneak.Send(0x08, 7);
  sneak.Send(0x01, 0x80000040u);
  // The session went on; nobody else joined it (a join would bring a second
  // word and the sync's RESET).
  for (int i = 0; i < 50; i++) {
    const Message m = ReadMessage(host.fd);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.opcode, 0x01) << i;
  }
}

TEST_F(NetPlayServer, EightPlayersFitAndTheNinthIsRefused) {
  std::vector<std::unique_ptr<RawClient>> players;
  for (int i = 0; i < 8; i++) {
    players.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(players.back()->Hello("ABC").ok);
  }
  std::vector<RawClient *> all;
  for (auto &p : players) {
    p->Send(0x08, 7);
    all.push_back(p.get());
  }
  // Eight joined players: still at most four words a JOYPAD.
  for (const Message &m : JoypadsOfAll(all, [](const Message &) { return true; })) {
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.opcode, 0xC1);
    EXPECT_EQ(m.payload.size(), 16u);
  }
  RawClient ninth(port);
  EXPECT_TRUE(PeerClosed(ninth.fd));
  EXPECT_TRUE(LogHas("SERVER: Maximum number of NetPlay Clients have already connected."));
  EXPECT_TRUE(JoypadsOfAll({all[7]}, [](const Message &) { return true; })[0].ok);  // the others play on
}

TEST_F(NetPlayServer, RefusesOversizedHelloAndUnknownTasks) {
  RawClient a(port);
  a.Send(0x00, 70000, Bytes(70000 - 7, 'x'));
  EXPECT_TRUE(PeerClosed(a.fd));
  EXPECT_TRUE(LogHas("SERVER: Client HELLO message length error."));
  RawClient b(port);
  b.Send(0x00, 8);  // shorter than a frame time and a name
  EXPECT_TRUE(PeerClosed(b.fd));

  NetPlayServerQueueCommand(9);
  RawClient c(port);
  EXPECT_TRUE(c.Hello("ABC").ok);  // the loop goes on
  for (int i = 0; i < 1000 && !LogHas("SERVER: *** Unknown task ***"); i++) usleep(10000);
  EXPECT_TRUE(LogHas("SERVER: *** Unknown task ***"));
}

TEST_F(NetPlayServer, StalledPeersAreDroppedWhileTheOthersPlayOn) {
  SNetPlayServerState &s = NetPlayServerState;
  s.MessageTimeoutMs = 1000;
  s.ReadyTimeoutMs = 1000;
  RawClient a(port);
  ASSERT_TRUE(a.Hello("ABC").ok);
  a.Send(0x08, 7);
  ASSERT_TRUE(a.NextJoypad().ok);

  // A HELLO that promises 65,536 bytes and sends 10, a peer that never
  // speaks, and one that sends a HELLO a byte at a time, too slowly, for as
  // long as the server keeps it (a byte every quarter second never leaves
  // the socket quiet for a whole timeout).
  RawClient promise(port), mute(port), dribble(port);
  promise.Send(0x00, 65536, B({0x00, 0x00, 0x41}));
  const Bytes slow = B({0x43, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}) + Bytes(256 - 7, 'x');
  // The JOYPADs go on meanwhile, one frame after the other.
  uint32_t frame = 0;
  bool dropped = false;
  for (size_t k = 0; k < 40 && !dropped; k++) {
    SendBytes(dribble.fd, Bytes(1, slow[k]));
    for (int i = 0; i < 5; i++) {
      const Message m = a.NextJoypad();
      ASSERT_TRUE(m.ok) << "the stream stopped at byte " << k;
      EXPECT_GT(m.number, frame);
      frame = m.number;
    }
    usleep(250000);
    dropped = PeerClosed(dribble.fd, 0);
  }
  EXPECT_TRUE(dropped) << "a peer that sends a byte every quarter second was kept for 40 of them";
  for (RawClient *peer : {&promise, &mute, &dribble}) EXPECT_TRUE(PeerClosed(peer->fd));
  EXPECT_TRUE(LogHas("SERVER: Player 2 on 'localhost' sent no whole message for 1000 ms and was dropped."));
  EXPECT_TRUE(LogHas("SERVER: Player 3 on 'localhost' sent no whole message for 1000 ms and was dropped."));
  EXPECT_TRUE(LogHas("SERVER: Player 4 on 'localhost' sent no whole message for 1000 ms and was dropped."));

  // A player that joins and never becomes ready holds the session up only
  // until it is dropped.
  RawClient late(port);
  ASSERT_TRUE(late.Hello("ABC").ok);
  late.Send(0x09, 7);  // the ROM is loaded; the server then waits for READY
  // Our player answers the sync's RESET and, once the late one is dropped,
  // plays on alone.
  bool reset = false;
  Message m;
  for (int i = 0; i < 100000 && !(reset && (m.opcode & 0x1F) == 1); i++) {
    m = ReadMessage(a.fd);
    ASSERT_TRUE(m.ok);
    if ((m.opcode & 0x1F) == 2) {
      reset = true;
      a.Send(0x08, 7);
    }
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(m.opcode, 0x01);  // one word, not paused
  while (ReadMessage(late.fd).ok) {
  }
  EXPECT_TRUE(PeerClosed(late.fd));
  EXPECT_TRUE(LogHas("SERVER: Player 2 on 'localhost' did not become ready within 1000 ms and was dropped."));
  EXPECT_FALSE(LogHas("SERVER: Player 1 on 'localhost' did not become ready"));

  // A player that asks for the ROM image (12 MB here) and reads none of it.
  const uint32_t romSize = Memory.RomSize;
  Memory.RomSize = CMemory::MAX_ROM_SIZE;
  const int deaf = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  struct sockaddr_in to {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(uint16_t(port));
  ASSERT_EQ(connect(deaf, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  SendBytes(deaf, B({0x43, 0, 0, 0, 0, 0, 15, 0x00, 0x00, 0x41, 0x1B, 'A', 'B', 'C', 0}));
  ASSERT_TRUE(ReadMessage(deaf).ok);
  SendBytes(deaf, B({0x43, 1, 0x0B, 0, 0, 0, 7}));
  for (int i = 0; i < 5000 && !LogHas("took nothing it was sent"); i++) {
    m = a.NextJoypad();
    ASSERT_TRUE(m.ok) << "the stream stopped while the server wrote to a peer that reads nothing";
  }
  EXPECT_TRUE(LogHas("SERVER: Player 2 on 'localhost' took nothing it was sent for 1000 ms and was dropped."));
  EXPECT_TRUE(a.NextJoypad().ok);
  close(deaf);
  Memory.RomSize = romSize;
}

}  // namespace

namespace {

TEST(NetPlayWire, WritingToAPeerThatLeftFailsWithoutASignal) {
  int port = 0;
  const int listener = ListenLoopback(port);
  ASSERT_GE(listener, 0);
  const int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  close(accept(listener, nullptr, nullptr));
  close(listener);
  // The first write draws the reset, a later one meets the closed pipe.
  bool failed = false;
  const uint8_t bytes[7] = {0x53, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 250 && !failed; i++) {
    failed = !netplay::WriteAll(fd, bytes, sizeof bytes);
    if (!failed) usleep(20000);
  }
  EXPECT_TRUE(failed);
  close(fd);
}

TEST(NetPlayServerStart, ReportsAPortInUse) {
  int port = 0;
  const int taken = ListenLoopback(port);
  ASSERT_GE(taken, 0);
  NetPlayServerState.LoopbackOnly = true;
  EXPECT_FALSE(NetPlayServerStart(port));
  EXPECT_FALSE(NetPlayServerStartThread(port));
  EXPECT_EQ(NetPlayServerTexts().Error, "NetPlay Server: Can't bind socket to port number.\nPort already in use?");
  EXPECT_FALSE(NetPlayServerState.Running.load());
  close(taken);
}

}  // namespace
