// Socket reads and writes for both sides of network play, bounded in time.
#include "netplay/protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace netplay {

uint64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// The deadline is fixed once, so a signal that interrupts poll() does not lengthen the wait: with
// 5000 ms and an interruption after 2000, the next poll() gets 3000. A negative ms counts as 0,
// where poll() itself would wait without end.
static bool WaitFor(int fd, short events, int ms) {
  struct pollfd p = {fd, events, 0};
  const uint64_t end = MonotonicMs() + uint64_t(ms < 0 ? 0 : ms);
  for (;;) {
    const uint64_t now = MonotonicMs();
    const int left = now >= end ? 0 : int(end - now);
    const int r = poll(&p, 1, left);
    if (r > 0) return true;  // readable, writable, or an error the next call reports
    if (r == 0) return false;
    if (errno != EINTR) return false;
    if (left == 0) return false;
  }
}

bool WaitReadable(int fd, int ms) { return fd >= 0 && WaitFor(fd, POLLIN, ms); }

bool WriteAll(int fd, const uint8_t *data, size_t n) {
  while (n > 0) {
    // A peer that has gone is an error here, not a signal that ends the
    // whole program.
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    // send() refuses a descriptor that is not a socket, such as a pipe; write() serves those.
    if (w < 0 && errno == ENOTSOCK) w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The time-out starts anew after each piece taken, so a slow peer that keeps reading is not
      // cut off.
      if (!WaitFor(fd, POLLOUT, kIoTimeoutMs)) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool ReadAll(int fd, uint8_t *data, size_t n, size_t piece) {
  // A piece of 0 would make read() return 0, which below means the end of the stream.
  if (piece == 0) piece = 1;
  while (n > 0) {
    if (!WaitFor(fd, POLLIN, kIoTimeoutMs)) return false;
    const size_t want = n < piece ? n : piece;
    const ssize_t r = read(fd, data, want);
    if (r > 0) {
      data += r;
      n -= size_t(r);
      continue;
    }
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return false;  // end of stream or an error
  }
  return true;
}

bool Skip(int fd, size_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    const size_t part = n < sizeof scratch ? n : sizeof scratch;
    if (!ReadAll(fd, scratch, part)) return false;
    n -= part;
  }
  return true;
}

void FormatGame(char *out, size_t size, const GameId &game) {
  if (game.haveCrc)
    snprintf(out, size, "\"%s\" (CRC32 %08X)", game.name, unsigned(game.crc));
  else
    snprintf(out, size, "\"%s\"", game.name);
}

bool SameGame(const GameId &session, const GameId &player) {
  // The session's name may have been cut to this length, so characters beyond it cannot count
  // against a player.
  if (strncmp(session.name, player.name, kSessionRomNameChars) != 0) return false;
  return !session.haveCrc || !player.haveCrc || session.crc == player.crc;
}

bool SafeBaseName(const char *name, char *out, size_t size) {
  const char *base = name;
  for (const char *p = name; *p; p++)
    if (*p == '/' || *p == ':' || *p == '\\') base = p + 1;
  const size_t len = strlen(base);
  // A name that does not fit is refused, not cut, and out stays untouched. "C:\games\a.smc" gives
  // "a.smc", while "games/" leaves nothing and fails.
  if (len == 0 || len >= size || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return false;
  memcpy(out, base, len + 1);
  return true;
}

}  // namespace netplay
