// Network play wire format: the 7-byte header, opcodes, flags and limits,
// and socket reads and writes that always end within a time-out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace netplay {

constexpr uint8_t kProtocolVersion = 10;
constexpr int kDefaultPort = 6096;
constexpr uint8_t kClientMagic = 'C';
constexpr uint8_t kServerMagic = 'S';
constexpr size_t kHeaderSize = 7;

// Client to server.
enum : uint8_t {
  kClientHello = 0,
  kClientJoypad = 1,
  kClientPause = 3,
  kClientReady = 8,
  kClientRomLoaded = 9,
  kClientRomReceived = 10,
  kClientWaitingForRom = 11,
};
// Server to client.
enum : uint8_t {
  kServerHello = 0,
  kServerJoypad = 1,
  kServerReset = 2,
  kServerPause = 3,
  kServerLoadRom = 4,
  kServerRomImage = 5,
  kServerFreeze = 6,
  kServerSram = 7,
  kServerSwapJoypads = 12,
};

constexpr uint8_t kFlagPausedOrRom = 0x80;  // client PAUSE: paused; HELLO reply: ROM image follows
// HELLO reply: this player has another game than the session and is not let
// in; the server closes the connection after the reply. Clients that do not
// know the flag answer READY into the closed connection and are out as well.
constexpr uint8_t kFlagRefused = 0x40;
constexpr uint8_t kFlagSessionPaused = 0x20;
constexpr uint8_t kClientOpcodeMask = 0x3F;  // what the server reads of a client's opcode byte
constexpr uint8_t kServerOpcodeMask = 0x1F;  // what a client reads of the server's

// Within version 10, names are followed by more only where the total length
// says so; readers that take the name up to its zero byte skip it. A HELLO
// may carry the CRC32 of the client's game (4 bytes) after the name's zero
// byte, and a refused HELLO reply the CRC32 of the session's game.
constexpr size_t kGameCrcSize = 4;

// Limits (total lengths include the header).
constexpr uint32_t kMaxHelloReply = 256;
constexpr uint32_t kMinHelloReply = 14;
constexpr uint32_t kMaxClientHello = 65536;
constexpr uint32_t kMinClientHello = 12;
constexpr size_t kSessionRomNameChars = 29;
constexpr uint32_t kMaxRomImageSize = 0xBFFFFF;
constexpr uint32_t kMinRomImage = 13;   // flag, size, an empty name's zero byte
constexpr uint32_t kMaxRomFileName = 1024;  // with its zero byte
constexpr uint32_t kMinFreeze = 11;     // the frame count
constexpr uint32_t kMaxFreezeData = 32u << 20;  // far above any freeze file of ours
constexpr uint32_t kMinLoadRom = 8;     // the name's zero byte
constexpr uint32_t kMaxLoadRom = 7 + 1025;
constexpr uint32_t kMaxSram = 0x70000;
constexpr int kMaxJoypadWords = 4;      // what the count bits of a JOYPAD hold
constexpr int kMaxClients = 8;
constexpr int kRingSize = 120;

// Waits bounded: a peer that sends nothing for this long in the middle of a
// message, or takes no data, is taken as gone.
constexpr int kIoTimeoutMs = 5000;

struct Header {
  uint8_t magic;
  uint8_t sequence;
  uint8_t opcode;  // the whole opcode byte, flags included
  uint32_t number;
};

inline void Put32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline uint32_t Get32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void EncodeHeader(uint8_t *out, const Header &h) {
  out[0] = h.magic;
  out[1] = h.sequence;
  out[2] = h.opcode;
  Put32(out + 3, h.number);
}
inline Header DecodeHeader(const uint8_t *in) { return Header{in[0], in[1], in[2], Get32(in + 3)}; }

// The opcode byte of a server JOYPAD with n words (1 to 4).
inline uint8_t JoypadOpcode(int n, bool paused) {
  return uint8_t(kServerJoypad | ((n - 1) << 6) | (paused ? kFlagSessionPaused : 0));
}
inline int JoypadWordCount(uint8_t opcode) { return (opcode >> 6) + 1; }

// Writes all n bytes. Interrupted calls are repeated; a full socket is
// waited on with poll() for at most kIoTimeoutMs at a time. False on any
// other error, on a write of 0 bytes, or on a time-out.
bool WriteAll(int fd, const uint8_t *data, size_t n);
// Reads exactly n bytes, never more, in pieces of at most `piece` bytes.
// False at the end of the stream, on an error or when no byte comes for
// kIoTimeoutMs.
bool ReadAll(int fd, uint8_t *data, size_t n, size_t piece = 65536);
// Reads and drops n bytes.
bool Skip(int fd, size_t n);
// True when fd becomes readable within ms milliseconds (0: just a look).
bool WaitReadable(int fd, int ms);

// Reduces a file name sent by a peer to its last path element; false
// when nothing usable is left ("", "." or "..").
bool SafeBaseName(const char *name, char *out, size_t size);

// A game as the messages about a refused join name it: "NAME" and, when
// known, (CRC32 XXXXXXXX).
struct GameId {
  const char *name;
  bool haveCrc;
  uint32_t crc;
};
void FormatGame(char *out, size_t size, const GameId &game);
// Whether a player with `player` may join a session of `session` (the name
// compared on the session name's length, the CRC32 where both have one).
bool SameGame(const GameId &session, const GameId &player);

// Milliseconds of a monotonic clock, for bounded waits.
uint64_t MonotonicMs();

}  // namespace netplay
