// The network play client against a scripted server whose bytes are written
// out by hand from the wire format, so that a fault in our encoder is not
// hidden by the same fault in our decoder.
#include <dirent.h>
#include <sys/ioctl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "cpu/cpu.h"
#include "input/controls.h"
#include "input/ports.h"
#include "mem/memmap.h"
#include "netplay/client.h"
#include "peer.h"
#include "settings.h"
#include "state/snapshot.h"

using namespace nptest;

namespace {

// HELLO reply: version 10, the player, frame count 5, session ROM "GAME".
Bytes Reply(int player = 2, int version = 0x0A, int sequence = 0, int opcode = 0x00) {
  // The length 0x12 is 18: 7 header bytes, version, player, 4 bytes of frame count, "GAME" and its
  // zero byte. The upper bits of opcode carry flags, which the tests below set as 0x80 and 0x40.
  return B({0x53, sequence, opcode, 0x00, 0x00, 0x00, 0x12, version, player, 0x00, 0x00, 0x00, 0x05}) +
         Text("GAME") + B({0x00});
}
// Drops the first byte, the magic, so that a case can put another in its place. The input must not
// be empty.
Bytes Tail(const Bytes &b) { return Bytes(b.begin() + 1, b.end()); }
// What the client sends to join with the ROM "NETTEST" at 16667 µs a frame.
const Bytes kHello = B({0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x41, 0x1B}) + Text("NETTEST") + B({0});
// A bare header whose length, 7, counts the header itself. Its sequence number 1 follows the
// HELLO's 0.
const Bytes kReady = B({0x43, 0x01, 0x08, 0x00, 0x00, 0x00, 0x07});

// The client's end closes first, so the peer sees the close at once.
struct LocalServer : ScriptedServer {
  using ScriptedServer::ScriptedServer;
  // This body runs before the base class's destructor, also when a failed ASSERT_ leaves the test
  // early.
  ~LocalServer() { QvlNetPlayDisconnect(); }
};


// The tests share the emulator's global state, so SetUp puts back what the client reads or
// reports, and TearDown ends a session that a test left open.
class NetPlayClient : public ::testing::Test {
 protected:
  // A console with a game, for the messages that reset it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Memory.AllocateBuffers());
    ASSERT_TRUE(Memory.LoadRomFile(QVL_ROM_DIR "/input_ports.sfc"));
    QvlReset();
  }
  void SetUp() override {
    // 16667 is 0x411B, the two bytes that kHello expects after the header's length and two zero
    // bytes.
    EmulatorSettings.FrameTime = 16667;
    EmulatorSettings.NetPlayServer = false;
    NetPlayClientState.ReplacedRom = NetPlayClientState.ReplacedSram = false;
    // Clearing the first byte empties each text, so a message from an earlier test cannot satisfy
    // a later comparison.
    NetPlayClientState.ErrorText[0] = NetPlayClientState.WarningText[0] = 0;
    NetPlayClientState.InFrame = false;
  }
  void TearDown() override { QvlNetPlayDisconnect(); }
  bool Join(LocalServer &server) { return QvlNetPlayConnect("127.0.0.1", server.port, "NETTEST"); }
  // The main loop's step once a poll has stored a JOYPAD.
  void NextFrame() {
    // The test reads a polled JOYPAD's words after this step. From the reply's frame count of 5,
    // three steps lead to the 8 checked in the first test.
    NetPlayClientState.NetPlayFrameCount++;
    QvlNetPlayAdvanceFrame();
  }
};

TEST_F(NetPlayClient, JoinsAndFollowsTheJoypadStream) {
  // In a JOYPAD the top two bits of the opcode byte hold the number of words less one: 0x41 gives
  // 2, 0xC1 gives 4 and 0x01 gives 1. The last four header bytes hold the frame number here, not a
  // length.
  LocalServer server(Reply() +
                        // two words, frame 6
                        B({0x53, 0x01, 0x41, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x81, 0x00}) +
                        // four words, frame 7, sequence 5 where 2 is due
                        B({0x53, 0x05, 0xC1, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
                           0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04}) +
                        // the session pauses, then one word for frame 8 with the pause bit clear
                        B({0x53, 0x06, 0x23, 0x00, 0x00, 0x00, 0x07}) +
                        B({0x53, 0x07, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10}));
  ASSERT_TRUE(Join(server)) << NetPlayClientState.ErrorText;
  SNetPlayClientState &c = NetPlayClientState;
  EXPECT_EQ(c.NetPlayPlayer, 2);
  EXPECT_EQ(c.NetPlayFrameCount, 5u);
  EXPECT_TRUE(c.NetPlayWaiting);
  EXPECT_TRUE(EmulatorSettings.NetPlay);

  ASSERT_TRUE(QvlNetPlayPollMessages(2000));
  NextFrame();
  EXPECT_EQ(QvlNetPlayGetJoypad(0), 0x80u);
  EXPECT_EQ(QvlNetPlayGetJoypad(1), 0x8100u);
  // A controller for which no word was sent reads as 0, and so does index 8, which lies past the
  // eight controllers.
  EXPECT_EQ(QvlNetPlayGetJoypad(2), 0u);
  EXPECT_EQ(QvlNetPlayGetJoypad(8), 0u);

  ASSERT_TRUE(QvlNetPlayPollMessages(2000));
  NextFrame();
  EXPECT_STREQ(c.WarningText, "Unexpected message sequence number from server, expected 2, got 5\n");
  // The next number due follows the one received, 5 + 1, not the one expected. A single gap
  // therefore gives one warning and the messages after it match again.
  EXPECT_EQ(c.ServerSequence, 6);
  EXPECT_EQ(QvlNetPlayGetJoypad(3), 4u);
  EXPECT_EQ(QvlNetPlayGetJoypad(4), 0u);  // controllers 5 to 8 stay 0

  // One poll takes both the pause and the JOYPAD behind it, so the pause's warning is still there
  // although Paused is already false again.
  ASSERT_TRUE(QvlNetPlayPollMessages(2000));
  NextFrame();
  EXPECT_STREQ(c.WarningText, "CLIENT: Server has paused.");
  EXPECT_FALSE(c.Paused);  // the JOYPAD after it runs again
  EXPECT_EQ(QvlNetPlayGetJoypad(0), 0x10u);
  EXPECT_EQ(c.NetPlayFrameCount, 8u);

  // Bit 31 is set in each word sent, so 0x1234 travels as 80 00 12 34 and no buttons as 80 00 00
  // 00. The pause sets the top bit of opcode 3, which gives 0x83.
  EXPECT_TRUE(QvlNetPlaySendJoypad(0x1234));
  EXPECT_TRUE(QvlNetPlaySendJoypad(0));
  EXPECT_TRUE(QvlNetPlaySendPause(true));
  QvlNetPlayDisconnect();
  EXPECT_FALSE(QvlNetPlaySendPause(false));  // no connection: nothing is sent
  EXPECT_FALSE(EmulatorSettings.NetPlay);
  EXPECT_EQ(server.Finish(), kHello + kReady + B({0x43, 0x02, 0x01, 0x80, 0x00, 0x12, 0x34}) +
                                 B({0x43, 0x03, 0x01, 0x80, 0x00, 0x00, 0x00}) +
                                 B({0x43, 0x04, 0x83, 0x00, 0x00, 0x00, 0x07}));
}

TEST_F(NetPlayClient, AnnouncedRomImageIsAnsweredWithWaitingForRom) {
  // Bit 7 in the reply's opcode announces a ROM image. The client then answers with opcode 0x0B in
  // place of READY's 0x08, under the same sequence number 1.
  LocalServer server(Reply(1, 0x0A, 0, 0x80));
  ASSERT_TRUE(Join(server));
  QvlNetPlayDisconnect();
  EXPECT_EQ(server.Finish(), kHello + B({0x43, 0x01, 0x0B, 0x00, 0x00, 0x00, 0x07}));
}

TEST_F(NetPlayClient, RefusesBadHelloReplies) {
  // The short reply's length of 13 covers the header, version, player and frame count, but not
  // even the zero byte of an empty name. Versions 9 and 11 lie on either side of 10, so the
  // version must match exactly.
  const struct {
    const char *what;
    Bytes reply;
    const char *error;
  } cases[] = {
      {"257 bytes", B({0x53, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}), "Error in 'HELLO' reply packet"},
      {"shorter than its fields", B({0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x0A, 0x01, 0, 0, 0, 0}),
       "Error in 'HELLO' reply packet"},
      {"sequence number 1", Reply(2, 0x0A, 1), "Error in 'HELLO' reply packet"},
      {"bad magic", B({0x43}) + Tail(Reply()), "Error in 'HELLO' reply packet"},
      {"player 9", Reply(9), "Error in 'HELLO' reply packet"},
      {"version 9", Reply(2, 9), "implements a different\nversion of the protocol"},
      {"version 11", Reply(2, 11), "implements a different\nversion of the protocol"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    LocalServer server(c.reply, true);
    EXPECT_FALSE(Join(server));
    EXPECT_FALSE(NetPlayClientState.NetPlayConnected);
    // A refused join must leave no trace: the socket is back at -1 and net play is off, so the
    // emulator can go on alone.
    EXPECT_EQ(NetPlayClientState.Socket, -1);
    EXPECT_FALSE(EmulatorSettings.NetPlay);
    EXPECT_NE(strstr(NetPlayClientState.ErrorText, c.error), nullptr) << NetPlayClientState.ErrorText;
  }
}

TEST_F(NetPlayClient, AJoinRefusedForAnotherGameNamesBothGames) {
  // The HELLO carries the game's CRC32 after its name; the refusal (bit 6)
  // the session's after its name, or none.
  const Bytes hello = B({0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x41, 0x1B}) + Text("NETTEST") +
                      B({0x00, 0x0A, 0x00, 0xB0, 0x9D});
  // The length tells whether a CRC32 follows the name. 0x16 is 22, the plain reply's 18 plus 4 CRC
  // bytes; the second reply has just 18, so its error text gives no CRC32 for the session.
  const struct {
    Bytes reply;
    const char *error;
  } cases[] = {
      {B({0x53, 0x00, 0x40, 0x00, 0x00, 0x00, 0x16, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x05}) + Text("GAME") +
           B({0x00, 0xDE, 0xAD, 0xBE, 0xEF}),
       "The session plays \"GAME\" (CRC32 DEADBEEF), not this player's game \"NETTEST\" (CRC32 0A00B09D): not let in."},
      {Reply(2, 0x0A, 0, 0x40),
       "The session plays \"GAME\", not this player's game \"NETTEST\" (CRC32 0A00B09D): not let in."},
  };
  for (const auto &c : cases) {
    LocalServer server(c.reply, true);
    // The fourth argument is the CRC32 that lengthens the HELLO from 0x13 to 0x17 bytes. Join
    // leaves it out, which is why kHello ends with the name's zero byte.
    EXPECT_FALSE(QvlNetPlayConnect("127.0.0.1", server.port, "NETTEST", 0x0A00B09D));
    EXPECT_FALSE(NetPlayClientState.NetPlayConnected);
    EXPECT_FALSE(EmulatorSettings.NetPlay);
    EXPECT_STREQ(NetPlayClientState.ErrorText, c.error);
    EXPECT_EQ(server.Finish(), hello);  // no READY
  }
}

TEST_F(NetPlayClient, RefusesMalformedMessages) {
  // Most lengths are chosen to sit just past a limit. A ROM IMAGE has 7 + 5 bytes before its data,
  // so 0x1C leaves 16 bytes for the ROM and none for the name, and 0x40D leaves 1025 for the name.
  // The cases "cut short" have a valid length but too few bytes behind it.
  const struct {
    const char *what;
    Bytes message;
    const char *error;  // null: closed without a message
  } cases[] = {
      {"ROM IMAGE shorter than its fields", B({0x53, 0x01, 0x05, 0x00, 0x00, 0x00, 0x0C}), "Size error in ROM image"},
      {"ROM IMAGE of 0xC00000 bytes", B({0x53, 0x01, 0x05, 0x00, 0xC0, 0x00, 0x0E, 0x00, 0x00, 0xC0, 0x00, 0x00}),
       "Size error in ROM image"},
      {"ROM IMAGE without room for the name", B({0x53, 0x01, 0x05, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x10}),
       "Size error in ROM image"},
      {"ROM file name of 1025 bytes", B({0x53, 0x01, 0x05, 0x00, 0x00, 0x04, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00}),
       "Size error in ROM image"},
      {"ROM file name \"..\"",
       B({0x53, 0x01, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x00, 0x04, 0xEA, 0xEA, 0xEA, 0xEA, '.', '.', 0}),
       "Error while receiving ROM filename"},
      {"FREEZE shorter than its frame count", B({0x53, 0x01, 0x06, 0x00, 0x00, 0x00, 0x0A}),
       "Error while receiving freeze file information"},
      {"FREEZE beyond any freeze file", B({0x53, 0x01, 0x06, 0x02, 0x00, 0x00, 0x0C}),
       "Error while receiving freeze file information"},
      {"LOAD ROM without the name's zero byte", B({0x53, 0x01, 0x04, 0x00, 0x00, 0x00, 0x07}),
       "Error while receiving ROM name."},
      {"LOAD ROM name of 1026 bytes", B({0x53, 0x01, 0x04, 0x00, 0x00, 0x04, 0x09}), "Error while receiving ROM name."},
      {"S-RAM of 0x70001 bytes", B({0x53, 0x01, 0x07, 0x00, 0x07, 0x00, 0x08}), "Length error in S-RAM data"},
      {"S-RAM shorter than a header", B({0x53, 0x01, 0x07, 0x00, 0x00, 0x00, 0x03}), "Length error in S-RAM data"},
      {"S-RAM cut short", B({0x53, 0x01, 0x07, 0x00, 0x00, 0x00, 0x17, 1, 2, 3}), "Error while receiving S-RAM data"},
      {"JOYPAD cut short", B({0x53, 0x01, 0x41, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01}),
       "Error while receiving 'JOYPAD' message."},
      {"client magic", B({0x43, 0x01, 0x01, 0x00, 0x00, 0x00, 0x06}), "Bad magic value from server"},
      {"opcode 13", B({0x53, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x07}), nullptr},
      {"opcode 8", B({0x53, 0x01, 0x08, 0x00, 0x00, 0x00, 0x07}), nullptr},
      {"header cut short", B({0x53, 0x01, 0x01}), nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    LocalServer server(Reply() + c.message, true);
    ASSERT_TRUE(Join(server));
    // The text is cleared after the join, so what is found below comes from the poll. The cases
    // with a null error rely on this, since they expect it to stay empty.
    NetPlayClientState.ErrorText[0] = 0;
    EXPECT_FALSE(QvlNetPlayPollMessages(3000));
    EXPECT_FALSE(NetPlayClientState.NetPlayConnected);
    EXPECT_FALSE(EmulatorSettings.NetPlay);
    if (c.error)
      EXPECT_NE(strstr(NetPlayClientState.ErrorText, c.error), nullptr) << NetPlayClientState.ErrorText;
    else
      EXPECT_STREQ(NetPlayClientState.ErrorText, "");
    EXPECT_EQ(server.Finish(), kHello + kReady);  // never READY or any answer
  }
}

TEST_F(NetPlayClient, TakesTheLargestBatteryRam) {
  // 0x70000 is the largest size taken; the test above has 0x70001 refused. With the 7 header bytes
  // the message length is 0x70007.
  Bytes sram(0x70000);
  // i * 7 alone repeats every 256 bytes. Adding i >> 12 shifts the pattern by one in each
  // 4096-byte block, so byte 0 is 0 and byte 0x1000 is 1, and a block copied to the wrong place
  // shows up.
  for (size_t i = 0; i < sram.size(); i++) sram[i] = uint8_t(i * 7 + (i >> 12));
  LocalServer server(Reply() + B({0x53, 0x01, 0x07, 0x00, 0x07, 0x00, 0x07}) + sram +
                        B({0x53, 0x02, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(Join(server));
  EXPECT_TRUE(QvlNetPlayMaySaveGameFiles());
  // The poll succeeds on the JOYPAD that follows the S-RAM, so by then the battery RAM has been
  // stored.
  ASSERT_TRUE(QvlNetPlayPollMessages(3000)) << NetPlayClientState.ErrorText;
  EXPECT_EQ(memcmp(Memory.SRAM, sram.data(), sram.size()), 0);
  EXPECT_FALSE(QvlNetPlayMaySaveGameFiles());  // not the user's battery file any more
}

// Lists the files in /tmp whose names start with these 13 characters. Comparing a list from before
// with one from after finds a file left behind, even if others were there already. If /tmp cannot
// be opened the list is empty.
std::vector<std::string> TemporaryFreezeFiles() {
  std::vector<std::string> names;
  if (DIR *d = opendir("/tmp")) {
    while (struct dirent *e = readdir(d))
      if (strncmp(e->d_name, "quorvel_fztmp", 13) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(NetPlayClient, FreezeThatCannotBeLoadedLeavesTheSession) {
  const auto before = TemporaryFreezeFiles();
  // The length 0x0F is 15: the header, a frame count of 9 and four bytes that are no freeze file.
  LocalServer server(Reply() + B({0x53, 0x01, 0x06, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x09, 0xDE, 0xAD,
                                     0xBE, 0xEF}));
  ASSERT_TRUE(Join(server));
  EXPECT_FALSE(QvlNetPlayPollMessages(3000));
  EXPECT_STREQ(NetPlayClientState.ErrorText, "Unable to load freeze file just received.");
  EXPECT_FALSE(NetPlayClientState.NetPlayConnected);
  // The frame count is taken from the message although loading the state then fails.
  EXPECT_EQ(NetPlayClientState.NetPlayFrameCount, 9u);
  EXPECT_EQ(server.Finish(), kHello + kReady);  // no READY for a state it does not have
  EXPECT_EQ(TemporaryFreezeFiles(), before);    // the temporary file is gone
}

TEST_F(NetPlayClient, TheSessionsStateLeavesThePlayerItsOwnControllers) {
  // The host: pads 1 and 2, the host's button held on pad 1, a mark in work
  // RAM.
  SEmulatorSettings &s = EmulatorSettings;
  s.MultiPlayer5Master = true;
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 1, 1, -1, -1, -1);
  QvlApplyConfiguredPorts();
  Joypads[0].Held = PadX;
  Memory.WorkRAM[0x1234] = 0xAB;
  // The buffer starts at the size QvlFreezeStateSize gives and is cut to the bytes really written,
  // because the message length below must match them.
  Bytes state(QvlFreezeStateSize());
  uint32_t size = 0;
  ASSERT_TRUE(QvlFreezeToBuffer(state.data(), uint32_t(state.size()), &size));
  state.resize(size);
  // 11 is the 7 header bytes plus the 4 bytes of frame count in front of the state.
  const uint32_t total = 11 + size;
  const Bytes freeze = B({0x53, 0x01, 0x06, int(total >> 24), int((total >> 16) & 0xFF), int((total >> 8) & 0xFF),
                          int(total & 0xFF), 0x00, 0x00, 0x00, 0x09}) +
                       state;

  // The player: a multi-player-5 with pads 2 to 5 in port 2, nothing held.
  auto own = [] {
    QvlSetController(1, 5, 1, 2, 3, 4);
    QvlApplyConfiguredPorts();
    for (JoypadState &j : Joypads) j = JoypadState{};
    Memory.WorkRAM[0x1234] = 0;
  };
  // This must come after the state is frozen. It wipes the mark in work RAM and the held button,
  // so finding the mark again proves that the host's state was loaded.
  own();
  LocalServer server(Reply() + freeze + B({0x53, 0x02, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(Join(server));
  ASSERT_TRUE(QvlNetPlayPollMessages(3000)) << NetPlayClientState.ErrorText;
  EXPECT_EQ(Memory.WorkRAM[0x1234], 0xAB);  // the console is the host's
  EXPECT_EQ(ControllerPorts.Configured[1], PortMultiPlayer5);
  EXPECT_EQ(ControllerPorts.Active[1], PortMultiPlayer5);
  // Slots 0 to 3 must still hold pads 1 to 4, as own set them, although the host's state had a
  // plain pad in this port.
  for (int i = 0; i < 4; i++) EXPECT_EQ(ControllerPorts.MultiPlayer5[1][i], i + 1) << i;
  EXPECT_EQ(Joypads[0].Held, 0);
  QvlNetPlayDisconnect();
  server.Finish();

  // The same state loaded as the user loads one takes its pads, as before.
  own();
  // Loading the same bytes directly does replace the pads and the held button. This shows that the
  // state contains them, and that it was the session's path that kept the player's own.
  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), FREEZE_OK);
  EXPECT_EQ(ControllerPorts.MultiPlayer5[1][0], -2);
  EXPECT_EQ(Joypads[0].Held, PadX);
  // The ports and pads are global, so the held button and the multi-player-5 are removed for the
  // tests that follow.
  Joypads[0].Held = 0;
  QvlSetController(1, 0, 0, 0, 0, 0);
  QvlApplyConfiguredPorts();
}

TEST_F(NetPlayClient, RomImageResetAndSwap) {
  std::ifstream file(QVL_ROM_DIR "/input_ports.sfc", std::ios::binary);
  const Bytes rom((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rom.size(), 0x20000u);
  const Bytes name = Text("../games/netgame.sfc") + B({0});
  // The length counts the header, 5 bytes of fields, the ROM and the name with its zero byte: 12 +
  // 0x20000 + 21 = 0x20021.
  const uint32_t total = uint32_t(7 + 5 + rom.size() + name.size());
  // Port 1 starts with pad 0 and port 2 with pad 1, so the swap can be seen below as 1 and 0.
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 1, 1, -1, -1, -1);
  QvlApplyConfiguredPorts();
  LocalServer server(
      Reply() +
      B({0x53, 0x01, 0x05, int(total >> 24), int((total >> 16) & 0xFF), int((total >> 8) & 0xFF), int(total & 0xFF),
         0x00, 0x00, 0x02, 0x00, 0x00}) +
      rom + name + B({0x53, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x07}) + B({0x53, 0x03, 0x02, 0x00, 0x00, 0x00, 0x2A}) +
      B({0x53, 0x04, 0x01, 0x00, 0x00, 0x00, 0x2B, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(Join(server));
  // One poll works through the ROM image, the swap and the reset, and returns on the JOYPAD behind
  // them.
  ASSERT_TRUE(QvlNetPlayPollMessages(3000)) << NetPlayClientState.ErrorText;
  EXPECT_STREQ(Memory.RomFileName, "netgame.sfc");  // only the bare name names our files
  EXPECT_STREQ(Memory.RomName, "INPUT PORTS");
  EXPECT_EQ(Memory.RomSize, 0x20000u);
  EXPECT_EQ(Memory.CopierHeaderCount, 0);
  EXPECT_EQ(memcmp(Memory.ROM, rom.data(), rom.size()), 0);
  EXPECT_FALSE(QvlNetPlayMaySaveGameFiles());
  EXPECT_EQ(ControllerPorts.Configured[0], 1);  // SWAP JOYPADS from the server
  EXPECT_EQ(ControllerPorts.Configured[1], 0);
  // The RESET's last four header bytes are 0x2A, which is 42. The JOYPAD for frame 43 has been
  // stored, but the count moves on only with NextFrame.
  EXPECT_EQ(NetPlayClientState.NetPlayFrameCount, 42u);  // from the RESET
  NextFrame();
  // The four messages came with sequence numbers 1 to 4, so there must be no warning about a gap.
  EXPECT_STREQ(NetPlayClientState.WarningText, "");
  QvlNetPlayDisconnect();
  EXPECT_EQ(server.Finish(), kHello + kReady + B({0x43, 0x02, 0x0A, 0x00, 0x00, 0x00, 0x07}) +
                                 B({0x43, 0x03, 0x08, 0x00, 0x00, 0x00, 0x07}));
}

// A RESET met by the pacer inside a frame waits for the main loop, so that
// every player resets between the same two frames.
TEST_F(NetPlayClient, ResetInsideAFrameWaitsForTheMainLoop) {
  LocalServer server(Reply() + B({0x53, 0x01, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00}) +
                        B({0x53, 0x02, 0x02, 0x00, 0x00, 0x00, 0x06}) +
                        B({0x53, 0x03, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x40}));
  ASSERT_TRUE(Join(server));
  ASSERT_TRUE(QvlNetPlayPollMessages(3000));
  NextFrame();
  // A mark that a reset overwrites: the checks below expect 0x12 while the reset waits and 0x55
  // once it has been done.
  Memory.WorkRAM[0] = 0x12;
  uint32_t words[8], skipped = 0;
  uint8_t render = 0;
  // Cleared by hand so that finding it set after the pacer's step shows that the step set it.
  NetPlayClientState.NetPlayWaiting = 0;
  // Wait until both further messages (RESET 7 bytes, JOYPAD 11) are there,
  // then run the pacer's exchange.
  int unread = 0;
  // FIONREAD reports the waiting bytes without taking them. Without this wait the pacer might run
  // before the RESET arrives, and the test would not meet the case it is for. The loop gives up
  // after about 10 seconds of sleeping.
  for (int i = 0; i < 10000 && unread < 18; i++) {
    if (ioctl(NetPlayClientState.Socket, FIONREAD, &unread) != 0) unread = 0;
    if (unread < 18) usleep(1000);
  }
  ASSERT_EQ(unread, 18);
  QvlNetPlayPaceStep(0, words, skipped, render);
  EXPECT_TRUE(NetPlayClientState.NetPlayWaiting);
  EXPECT_EQ(Memory.WorkRAM[0], 0x12);  // not reset inside the frame
  // The reset held back is carried out here, outside the frame, and the poll then takes the JOYPAD
  // that was behind it.
  ASSERT_TRUE(QvlNetPlayPollMessages(3000));
  EXPECT_EQ(Memory.WorkRAM[0], 0x55);  // reset between frames
  NextFrame();
  // The RESET carries frame 6, and the one step after it makes 7.
  EXPECT_EQ(NetPlayClientState.NetPlayFrameCount, 7u);
  EXPECT_EQ(QvlNetPlayGetJoypad(0), 0x40u);
  QvlNetPlayDisconnect();
  // The pacer's joypad message has sequence number 2 and the READY has 3, so READY goes out after
  // the reset is done and not when the pacer meets the message.
  EXPECT_EQ(server.Finish(), kHello + kReady + B({0x43, 0x02, 0x01, 0x80, 0x00, 0x00, 0x00}) +
                                 B({0x43, 0x03, 0x08, 0x00, 0x00, 0x00, 0x07}));
}

}  // namespace

// During a session the frame counter line counts the network frames, as the
// client or as the process that hosts the session.
TEST(NetPlayFrameCounter, LabelsTheSessionsFrames) {
  // The settings are global, so the whole struct is copied and put back at the end. The checks are
  // EXPECT_ ones, which go on after a failure, so the restore is still reached.
  const SEmulatorSettings saved = EmulatorSettings;
  EmulatorSettings.DisplayFrameCount = true;
  EmulatorSettings.NetPlay = true;
  EmulatorSettings.NetPlayServer = false;
  // The text shows the count plus one, so 41 reads as frame 42.
  NetPlayClientState.NetPlayFrameCount = 41;
  QvlUpdateFrameCounterText(0);
  EXPECT_STREQ(MovieStatusText, "Client frame: 42");
  EmulatorSettings.NetPlayServer = true;
  QvlUpdateFrameCounterText(0);
  EXPECT_STREQ(MovieStatusText, "Server frame: 42");
  NetPlayClientState.NetPlayFrameCount = 0;
  EmulatorSettings = saved;
}
