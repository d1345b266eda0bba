// The network play client: joining, the controller ring, the handlers of the
// server's messages and the pacer's exchange.
#include "netplay/client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu/cpu.h"
#include "frontend.h"
#include "input/commands.h"
#include "input/mapping.h"
#include "input/ports.h"
#include "mem/memmap.h"
#include "netplay/host_link.h"
#include "settings.h"
#include "state/snapshot.h"

using namespace netplay;

// Joins a network game over TCP and keeps this player's console in step with the server's.
// NetPlayClientConnect exchanges HELLO messages and answers READY; after that
// NetPlayClientProcessMessages stores the server's pad words in a ring and passes resets, ROM
// images, states and S-RAM to their handlers. For a frame, QvlNetPlayPaceStep sends the local
// pads, takes the ring's current words and waits for the next ones. Messages that change the whole
// console are put aside while InFrame is set. The functions share the one NetPlayClientState, and
// a failed read or write ends the session through CloseConnection.
SNetPlayClientState NetPlayClientState = [] {
  SNetPlayClientState s{};
  // Zero is a valid descriptor, so "no socket" has to be -1; the tests for an open socket compare
  // with 0.
  s.Socket = -1;
  return s;
}();

namespace {

SNetPlayClientState &C = NetPlayClientState;

void SetText(char *text, const char *format, va_list args) {
  // The texts are cut at 199 characters and a terminating zero.
  vsnprintf(text, 200, format, args);
}

void Status(const char *format, ...) {
  if (EmulatorSettings.NetPlayServer) return;  // the server's own lines stand
  va_list a;
  va_start(a, format);
  SetText(C.StatusText, format, a);
  va_end(a);
}

void Error(const char *format, ...) {
  va_list a;
  va_start(a, format);
  SetText(C.ErrorText, format, a);
  va_end(a);
  QvlShowMessage(MSG_ERROR, 0, C.ErrorText);
}

void Warning(const char *format, ...) {
  va_list a;
  va_start(a, format);
  SetText(C.WarningText, format, a);
  va_end(a);
  QvlShowMessage(MSG_WARNING, 0, C.WarningText);
}

// May be called again when already closed. A message put aside is dropped too, since its body
// would have come from this socket. ReplacedRom and ReplacedSram stay set, so
// QvlNetPlayMaySaveGameFiles goes on saying no after the session.
void CloseConnection() {
  if (C.Socket >= 0) close(C.Socket);
  C.Socket = -1;
  C.NetPlayConnected = 0;
  C.HavePending = false;
  EmulatorSettings.NetPlay = false;
  HostClientActive.store(false);
}

// The number field depends on the opcode: the whole message length for HELLO, 7 for a bare header
// such as READY, the pad word itself for a joypad message.
bool Send(uint8_t opcode, uint32_t number, const uint8_t *payload = nullptr, size_t size = 0) {
  if (C.Socket < 0) return false;
  uint8_t header[kHeaderSize];
  EncodeHeader(header, Header{kClientMagic, C.SendSequence++, opcode, number});
  return WriteAll(C.Socket, header, sizeof header) && (size == 0 || WriteAll(C.Socket, payload, size));
}

bool Read(uint8_t *data, size_t n) {
  // Pieces of a fiftieth of the whole, at least 1024 bytes.
  size_t piece = n / 50;
  // A 4-byte count gives 0 and is raised to 1024; an image of 1048576 bytes is read in pieces of
  // 20971.
  if (piece < 1024) piece = 1024;
  return C.Socket >= 0 && ReadAll(C.Socket, data, n, piece);
}

// READY, ROM LOADED, ROM RECEIVED or WAITING FOR ROM.
bool SendReady(uint8_t opcode) {
  Status("Sending 'READY' to the server...");
  if (Send(opcode, 7)) return true;
  Error("Sending 'READY' message failed.");
  CloseConnection();
  return false;
}

bool Fail(const char *text) {
  // The text goes through "%s" because it can hold a ROM name sent by the server, whose percent
  // signs must not be taken as formats.
  Error("%s", text);
  CloseConnection();
  return false;
}

bool ReceiveRomName(uint32_t length) {
  Status("Receiving ROM name...");
  // Checked before 7 is subtracted, so a tiny length cannot wrap round; the upper bound also keeps
  // the terminating zero inside name.
  if (length < kMinLoadRom || length > kMaxLoadRom) return Fail("Error while receiving ROM name.");
  char name[kMaxLoadRom];
  if (!Read(reinterpret_cast<uint8_t *>(name), length - 7)) return Fail("Error while receiving ROM name.");
  name[length - 7] = 0;  // whatever the server sent, the text ends here
  Status("Opening LoadROM dialog...");
  return SendReady(kClientRomLoaded);
}

// The payload is a HiROM flag, a four-byte image size, the image and then the file name, which
// takes whatever is left. The caller sends the ROM RECEIVED answer.
bool ReceiveRomImage(uint32_t length) {
  Status("Receiving ROM information...");
  if (length < kMinRomImage) return Fail("Size error in ROM image data received from server.");
  const uint32_t payload = length - 7;
  uint8_t info[5];
  if (!Read(info, sizeof info)) return Fail("Error while receiving ROM information.");
  const uint32_t size = Get32(info + 1);
  // The sum is made in 64 bits so that it cannot wrap, and the last subtraction is reached only
  // when it cannot go below zero. At least one byte must be left for the name: a payload of 524300
  // with a size of 524288 leaves 7.
  if (size > kMaxRomImageSize || uint64_t(size) + 5 >= payload || payload - 5 - size > kMaxRomFileName)
    return Fail("Size error in ROM image data received from server.");
  // From here the cartridge is the server's, whatever happens next.
  C.ReplacedRom = true;
  Memory.CopierHeaderCount = 0;
  Memory.HiROM = info[0] ? 1 : 0;
  Memory.LoROM = !Memory.HiROM;
  Memory.RomSize = size;
  Status("Receiving ROM image...");
  if (!Read(Memory.ROM, size)) return Fail("Error while receiving ROM image from server.");
  Status("Receiving ROM filename...");
  const uint32_t nameLength = payload - 5 - size;
  char name[kMaxRomFileName + 1];
  if (!Read(reinterpret_cast<uint8_t *>(name), nameLength)) return Fail("Error while receiving ROM filename from server.");
  name[nameLength] = 0;
  // The name picks the battery, cheat and freeze files: only a bare name.
  char base[kMaxRomFileName + 1];
  if (!SafeBaseName(name, base, sizeof base)) return Fail("Error while receiving ROM filename from server.");
  memcpy(Memory.RomFileName, base, strlen(base) + 1);
  // Needs the mapping, size, image and file name set above. The ring is emptied last, as its words
  // belong to the game that was running before.
  Memory.InitRomAfterLoad();
  QvlReset();
  NetPlayClientResetJoypadRing();
  return true;
}

// What a player keeps of its own across the session's state: what is
// plugged into its ports (the multi-player adapters' pad numbers too) and
// its pads as its user holds them. Only the console comes from the host.
struct OwnControllers {
  int32_t configured[2], active[2];
  int8_t multiPlayer5[2][4];
  JoypadState pads[8];
};

// The counterpart of RestoreOwnControllers; take the copy before the state is loaded, since
// loading may overwrite these fields.
OwnControllers KeepOwnControllers() {
  OwnControllers own;
  memcpy(own.configured, ControllerPorts.Configured, sizeof own.configured);
  memcpy(own.active, ControllerPorts.Active, sizeof own.active);
  memcpy(own.multiPlayer5, ControllerPorts.MultiPlayer5, sizeof own.multiPlayer5);
  memcpy(own.pads, Joypads, sizeof own.pads);
  return own;
}

void RestoreOwnControllers(const OwnControllers &own) {
  memcpy(ControllerPorts.Configured, own.configured, sizeof own.configured);
  memcpy(ControllerPorts.Active, own.active, sizeof own.active);
  memcpy(ControllerPorts.MultiPlayer5, own.multiPlayer5, sizeof own.multiPlayer5);
  memcpy(Joypads, own.pads, sizeof own.pads);
}

bool ReceiveFreeze(uint32_t length) {
  Status("Receiving freeze file information...");
  // The first test guards the subtraction in the second, and the limit is checked before the
  // length is used to allocate memory.
  if (length < kMinFreeze || length - kMinFreeze > kMaxFreezeData)
    return Fail("Error while receiving freeze file information from server.");
  uint8_t count[4];
  if (!Read(count, sizeof count)) return Fail("Error while receiving freeze file information from server.");
  C.NetPlayFrameCount = Get32(count);
  Status("Receiving freeze file...");
  std::vector<uint8_t> data(length - kMinFreeze);
  if (!data.empty() && !Read(data.data(), data.size())) return Fail("Error while receiving freeze file from server.");
  C.StatusText[0] = 0;
  // Loaded from memory, as a file of that name would be loaded, but the
  // user is told what it is rather than the name of a temporary file.
  QvlAutoSaveOops(0);
  const OwnControllers own = KeepOwnControllers();
  const bool loaded = QvlUnfreezeFromBuffer(data.data(), uint32_t(data.size())) == FREEZE_OK;
  // Done before the result is looked at, so that a failed load also leaves the player's ports and
  // pads as they were.
  RestoreOwnControllers(own);
  // A state we could not load leaves this player out of step: it leaves
  // the session rather than claim to be ready.
  if (!loaded) return Fail("Unable to load freeze file just received.");
  QvlShowMessage(MSG_INFO, 24, "Loaded the network session's state");
  // Pad words received before this state belong to frames it has replaced.
  NetPlayClientResetJoypadRing();
  return SendReady(kClientReady);
}

bool ReceiveSram(uint32_t length) {
  if (length < 7 || length - 7 > kMaxSram) return Fail("Length error in S-RAM data received from server.");
  Status("Receiving S-RAM data...");
  const uint32_t payload = length - 7;
  // Only what the battery store holds; the rest is read and dropped.
  uint32_t keep = payload;
  if (!Memory.SRAM) keep = 0;
  // With 8192 bytes sent and a store of 2048, 2048 are kept and 6144 skipped. The skipped bytes
  // must still be read, or the next header would be taken from the middle of this data.
  if (keep > Memory.SramStorageSize) keep = Memory.SramStorageSize;
  // Set before reading, so a transfer that breaks off halfway counts as a replacement too.
  if (payload > 0) C.ReplacedSram = true;
  if ((keep > 0 && !Read(Memory.SRAM, keep)) || !Skip(C.Socket, payload - keep))
    return Fail("Error while receiving S-RAM data from server.");
  C.StatusText[0] = 0;
  return true;
}

// Messages that change the console as a whole.
bool ChangesConsole(uint8_t opcode) {
  // S-RAM, the ROM name, a pause and swapped joypads are not listed, so they are handled even in
  // the middle of a frame.
  return opcode == kServerReset || opcode == kServerRomImage || opcode == kServerFreeze;
}

}  // namespace

// Empties the ring. The read position stands one behind the write position, which
// QvlNetPlayAdvanceFrame takes as "nothing new"; until the first JOYPAD arrives, the slot being
// read holds zeros. That message fills slot 0, and the next advance moves on to it.
void NetPlayClientResetJoypadRing() {
  C.WritePosition = 0;
  C.ReadPosition = kRingSize - 1;
  memset(C.Joypads, 0, sizeof C.Joypads);
  memset(C.Frames, 0, sizeof C.Frames);
}

bool QvlNetPlayConnect(const char *server, int port, const char *romName, int64_t romCrc) {
  if (C.Socket >= 0) close(C.Socket);
  C.Socket = -1;
  C.SendSequence = C.ServerSequence = 0;
  C.NetPlayConnected = C.NetPlayPlayer = C.Paused = C.NetPlayWaiting = 0;
  C.HavePending = false;
  EmulatorSettings.NetPlay = false;
  snprintf(C.ServerName, sizeof C.ServerName, "%s", server ? server : "");
  snprintf(C.RomName, sizeof C.RomName, "%s", romName ? romName : "");
  // A negative romCrc means that none is known. The separate flag is needed because 0 is itself a
  // possible CRC.
  C.HaveRomCrc = romCrc >= 0;
  C.RomCrc = C.HaveRomCrc ? uint32_t(romCrc) : 0;
  C.Port = port;
  return NetPlayClientConnect();
}

bool NetPlayClientConnect() {
  Status("Looking up server's hostname...");
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(C.Port));
  // A dotted address is used as it stands; anything else goes to the resolver, of whose answers
  // the first is taken.
  if (inet_pton(AF_INET, C.ServerName, &address.sin_addr) != 1) {
    struct addrinfo hints {}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(C.ServerName, nullptr, &hints, &found) != 0 || !found) {
      Error("Unable to look up server's IP address from hostname.\n\nUnknown hostname or may be your nameserver isn't set\nup correctly?");
      return false;
    }
    address.sin_addr = reinterpret_cast<struct sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  Status("Creating network socket...");
  C.Socket = socket(AF_INET, SOCK_STREAM, 0);
  if (C.Socket < 0) {
    Error("Creating network socket failed.");
    return false;
  }
  Status("Trying to connect to Quorvel server...");
  // A connect that waits at most the I/O time-out.
  const int flags = fcntl(C.Socket, F_GETFL);
  fcntl(C.Socket, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(C.Socket, reinterpret_cast<struct sockaddr *>(&address), sizeof address);
  int err = rc == 0 ? 0 : errno;
  // The connect is still under way. The socket turns writable when it ends, well or badly, so
  // SO_ERROR has to be asked which it was.
  if (rc != 0 && err == EINPROGRESS) {
    struct pollfd p = {C.Socket, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, kIoTimeoutMs);
    while (r < 0 && errno == EINTR);
    socklen_t len = sizeof err;
    if (r <= 0)
      err = ETIMEDOUT;
    else if (getsockopt(C.Socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
      err = errno;
  }
  // Back to the flags from before the connect, whether it succeeded or not.
  fcntl(C.Socket, F_SETFL, flags);
  if (err != 0) {
    if (err == ECONNREFUSED)
      Error("Connection to remote server socket refused:\n\nIs there actually a Quorvel NetPlay server running\non the remote machine on this port?");
    else
      Error("Connection to server failed with error number %d", err);
    CloseConnection();
    return false;
  }
  const int one = 1;
  // Joypad messages are tiny and wanted at once; without this, TCP may hold them back to gather
  // more data.
  setsockopt(C.Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  C.NetPlayConnected = 1;
  Status("Sending 'HELLO' message...");
  const size_t nameLength = strlen(C.RomName);
  // Four bytes of frame time, the ROM name and its terminating zero, then the CRC if known. A name
  // of 8 characters makes 13 bytes, and the CRC starts at offset 13.
  std::vector<uint8_t> hello(5 + nameLength);
  Put32(hello.data(), uint32_t(EmulatorSettings.FrameTime));
  memcpy(hello.data() + 4, C.RomName, nameLength + 1);
  if (C.HaveRomCrc) {
    hello.resize(hello.size() + kGameCrcSize);
    Put32(hello.data() + 5 + nameLength, C.RomCrc);
  }
  C.SendSequence = 0;
  if (!Send(kClientHello, uint32_t(kHeaderSize + hello.size()), hello.data(), hello.size())) {
    Error("Sending 'HELLO' message failed.");
    CloseConnection();
    return false;
  }

  Status("Waiting for 'HELLO' reply from server...");
  uint8_t raw[kMaxHelloReply];
  const char *bad = "Error in 'HELLO' reply packet received from server.";
  if (!Read(raw, kHeaderSize)) return Fail(bad);
  const Header h = DecodeHeader(raw);
  // The length is held between both limits before it is used, so the rest of the reply fits in
  // raw. The reply carries sequence 0, which is why ServerSequence goes on from 1 below.
  if (h.magic != kServerMagic || h.sequence != 0 || (h.opcode & kServerOpcodeMask) != kServerHello ||
      h.number > kMaxHelloReply || h.number < kMinHelloReply)
    return Fail(bad);
  uint8_t *body = raw + kHeaderSize;
  if (!Read(body, h.number - kHeaderSize)) return Fail(bad);
  if (body[0] != kProtocolVersion)
    return Fail("The Quorvel NetPlay server implements a different\nversion of the protocol. Disconnecting.");
  if (body[1] < 1 || body[1] > kMaxClients) return Fail(bad);
  const size_t payload = h.number - kHeaderSize;
  const char *session = reinterpret_cast<const char *>(body + 6);
  // The name may come without a terminating zero, so the search stops at the end of the reply.
  const size_t sessionLength = strnlen(session, payload - 6);
  if (h.opcode & kFlagRefused) {
    // Another game than the session's: the server says which and closes.
    char ours[1100], theirs[64];
    char name[kMaxHelloReply];
    memcpy(name, session, sessionLength);
    name[sessionLength] = 0;
    // The CRC follows the name's zero and is used only if the reply is long enough. After a name
    // of 10 characters it starts at offset 17 of the body.
    const bool haveCrc = payload >= 6 + sessionLength + 1 + kGameCrcSize;
    FormatGame(theirs, sizeof theirs, GameId{name, haveCrc, haveCrc ? Get32(body + 6 + sessionLength + 1) : 0});
    FormatGame(ours, sizeof ours, GameId{C.RomName, C.HaveRomCrc, C.RomCrc});
    char text[sizeof ours + sizeof theirs + 64];
    // The session's game comes first and takes at most 63 characters, so the cut in SetText falls
    // on this player's own name.
    snprintf(text, sizeof text, "The session plays %s, not this player's game %s: not let in.", theirs, ours);
    return Fail(text);
  }
  C.NetPlayPlayer = body[1];
  C.NetPlayFrameCount = Get32(body + 2);
  raw[h.number - 1] = 0;  // the session's ROM name ends within the reply
  C.NetPlayWaiting = 1;
  EmulatorSettings.NetPlay = true;
  NetPlayClientResetJoypadRing();
  C.ServerSequence = 1;
  if (EmulatorSettings.NetPlayServer) {
    HostOpen();
    HostClientActive.store(true);
  }
  return SendReady((h.opcode & kFlagPausedOrRom) ? kClientWaitingForRom : kClientReady);
}

// Returns true once one JOYPAD is stored, leaving later ones in the socket. False means that
// nothing more is there, a message was put aside or the connection was closed; callers look at
// NetPlayConnected to tell. The first pass does not check for data, so call it when some is
// waiting or a message is pending.
bool NetPlayClientProcessMessages() {
  for (bool first = true;; first = false) {
    // Messages that are there already; the caller goes on waiting for the
    // JOYPAD within its own time-out.
    if (!first && !C.HavePending && !WaitReadable(C.Socket, 0)) return false;
    Header h;
    if (C.HavePending) {
      // This header had its magic and sequence checked when it was first read, so neither is
      // checked or counted again.
      h = DecodeHeader(C.Pending);
      C.HavePending = false;
    } else {
      uint8_t raw[kHeaderSize];
      if (!Read(raw, sizeof raw)) {
        CloseConnection();
        return false;
      }
      h = DecodeHeader(raw);
      if (h.magic != kServerMagic) return Fail("Bad magic value from server while waiting for heart-beat message\n");
      if (h.sequence != C.ServerSequence)
        Warning("Unexpected message sequence number from server, expected %d, got %d\n", C.ServerSequence, h.sequence);
      // Follows the number received, not the one expected, so one gap gives one warning. After 255
      // comes 0.
      C.ServerSequence = uint8_t(h.sequence + 1);
    }
    const uint8_t opcode = h.opcode & kServerOpcodeMask;
    if (C.InFrame && ChangesConsole(opcode)) {
      // Only the header is kept; the body still lies unread in the socket. Nothing else may be
      // read from it until this message is handled.
      EncodeHeader(C.Pending, h);
      C.HavePending = true;
      return false;
    }
    switch (opcode) {
      case kServerJoypad: {
        const int n = JoypadWordCount(h.opcode);
        uint8_t words[4 * kMaxJoypadWords];
        if (!Read(words, size_t(4 * n))) return Fail("Error while receiving 'JOYPAD' message.");
        uint32_t *entry = C.Joypads[C.WritePosition];
        // Slots beyond the words sent are cleared, or they would show an earlier lap of the ring.
        // With five words, entries 5 to 7 become 0.
        for (int i = 0; i < 8; i++) entry[i] = i < n ? Get32(words + 4 * i) : 0;
        // For a JOYPAD the number is a frame number, not a length; QvlNetPlayAdvanceFrame compares
        // it with the local count.
        C.Frames[C.WritePosition] = h.number;
        C.Paused = (h.opcode & kFlagSessionPaused) != 0;
        C.WritePosition = (C.WritePosition + 1) % kRingSize;
        return true;
      }
      case kServerReset:
        QvlReset();
        // The frame count restarts from the server's number before READY tells it that this player
        // can go on.
        C.NetPlayFrameCount = h.number;
        NetPlayClientResetJoypadRing();
        if (!SendReady(kClientReady)) return false;
        break;
      case kServerPause:
        C.Paused = (h.opcode & kFlagSessionPaused) != 0;
        Warning(C.Paused ? "CLIENT: Server has paused." : "CLIENT: Server has resumed.");
        break;
      case kServerLoadRom:
        if (!ReceiveRomName(h.number)) return false;
        break;
      case kServerRomImage:
        if (!ReceiveRomImage(h.number) || !SendReady(kClientRomReceived)) return false;
        break;
      case kServerFreeze:
        if (!ReceiveFreeze(h.number)) return false;
        break;
      case kServerSram:
        if (!ReceiveSram(h.number)) return false;
        break;
      case kServerSwapJoypads:
        QvlApplyCommand(QvlParseCommandName("SwapJoypads"), 1, 1);
        break;
      default:
        // The length of an unknown message's body cannot be told, so there is no way to find the
        // next header.
        CloseConnection();
        return false;
    }
  }
}

// A message put aside counts as data, although the socket itself may be silent. Nothing is read
// here.
bool QvlNetPlayWaitForData(int milliseconds) {
  if (C.HavePending) return true;
  return C.NetPlayConnected && WaitReadable(C.Socket, milliseconds);
}

// Waits for a JOYPAD up to the given time and handles other messages on the way. Returns false
// when time runs out, the connection ends, or work turns up that must wait for the end of the
// frame.
bool QvlNetPlayPollMessages(int milliseconds) {
  if (!C.NetPlayConnected || C.Socket < 0) return false;
  const uint64_t end = MonotonicMs() + uint64_t(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    if (!C.InFrame) HostServe();
    if (C.HavePending) {
      if (C.InFrame) return false;
      if (NetPlayClientProcessMessages()) return true;
      if (!C.NetPlayConnected) return false;
      continue;
    }
    const uint64_t now = MonotonicMs();
    // The time left is worked out anew on each turn, so other messages do not lengthen the wait.
    // At 0 the socket is still polled once.
    const int left = now >= end ? 0 : int(end - now);
    struct pollfd p[2] = {{C.Socket, POLLIN, 0}, {HostWakeFd(), POLLIN, 0}};
    // Without a wake descriptor only the socket is watched.
    const int r = poll(p, p[1].fd >= 0 ? 2 : 1, left);
    if (r < 0 && errno != EINTR) return false;
    // A hang-up or error is also passed on to the reader, whose failed read then closes the
    // connection.
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (NetPlayClientProcessMessages()) return true;
      if (!C.NetPlayConnected) return false;
      continue;
    }
    if (r > 0 && p[1].fd >= 0 && (p[1].revents & POLLIN)) {
      if (C.InFrame) return false;  // the server's job waits for the end of the frame
      continue;
    }
    if (left == 0) return false;
  }
}

uint32_t QvlNetPlayGetJoypad(int controller) {
  if (!EmulatorSettings.NetPlay || controller < 0 || controller > 7) return 0;
  return C.Joypads[C.ReadPosition][controller];
}

void QvlNetPlayAdvanceFrame() {
  const uint32_t next = (C.ReadPosition + 1) % kRingSize;
  // No newer words have come, so the position stays and the last ones are read again.
  if (next == C.WritePosition) return;
  C.ReadPosition = next;
  // The caller must have counted the frame already: going from 41 to 42, the slot reached should
  // be marked 42.
  if (C.NetPlayFrameCount != C.Frames[next]) Warning("This Quorvel session may be out of sync with the server.");
}

bool QvlNetPlaySendJoypad(uint32_t word) {
  if (!C.NetPlayConnected) return false;
  // The pads travel in the low 16 bits of the number field, with the top bit set: 0x1234 is sent
  // as 0x80001234.
  if (Send(kClientJoypad, 0x80000000u | (word & 0xFFFF))) return true;
  return Fail("Error while sending joypad data server.");
}

bool QvlNetPlaySendPause(bool paused) {
  if (!C.NetPlayConnected) return false;
  if (Send(uint8_t(kClientPause | (paused ? kFlagPausedOrRom : 0)), 7)) return true;
  return Fail("Sending 'PAUSE' message failed.");
}

void QvlNetPlayDisconnect() { CloseConnection(); }

// One frame's exchange. The words handed out are those at the current read position, taken before
// new messages are read; what arrives now serves a later frame.
void QvlNetPlayPaceStep(uint32_t localWord, uint32_t words[8], uint32_t &skipped, uint8_t &render) {
  SNetPlayClientState &n = NetPlayClientState;
  // From here until it is cleared, a reset, ROM image or state is put aside, so the console does
  // not change under the running frame.
  n.InFrame = true;
  QvlNetPlaySendJoypad(localWord);
  for (int i = 0; i < 8; i++) words[i] = QvlNetPlayGetJoypad(i);
  if (QvlNetPlayWaitForData(0)) {
    n.NetPlayWaiting = !QvlNetPlayPollMessages(200);
    // Data already waiting means this player is behind, so drawing is skipped to catch up. With
    // NetPlayMaxSkip at 2, two frames go undrawn, then one is drawn and the count starts again.
    if (skipped >= n.NetPlayMaxSkip) {
      render = 1;
      skipped = 0;
    } else {
      skipped++;
      render = 0;
    }
  } else {
    n.NetPlayWaiting = !QvlNetPlayPollMessages(100);
    skipped = 0;
    render = 1;
  }
  n.InFrame = false;
  // Without a JOYPAD neither the frame count nor the read position moves, which keeps the two in
  // step.
  if (!n.NetPlayWaiting) {
    n.NetPlayFrameCount++;
    QvlNetPlayAdvanceFrame();
  }
}

void QvlNetPlayServeHost() { HostServe(); }

// Once the server's ROM or any S-RAM data has begun to arrive, the game in memory is no longer the
// player's own, and saving could overwrite the player's files with the session's data.
bool QvlNetPlayMaySaveGameFiles() { return !C.ReplacedRom && !C.ReplacedSram; }

uint32_t QvlNetPlayFrameNumber() { return NetPlayClientState.NetPlayFrameCount; }
