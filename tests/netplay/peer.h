// Loopback helpers for the network play tests: hand-written byte strings
// and bounded socket reads.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <thread>
#include <string>
#include <vector>

namespace nptest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}
inline Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A listening socket on 127.0.0.1 at a port the system picks.
inline int ListenLoopback(int &port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 8) != 0) return -1;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

inline int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
  return fd;
}

inline bool SendBytes(int fd, const Bytes &b) {
  size_t at = 0;
  while (at < b.size()) {
    const ssize_t w = send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
    if (w <= 0) return false;
    at += size_t(w);
  }
  return true;
}

// Exactly n bytes within ms milliseconds, or fewer when the peer stops.
inline Bytes ReadBytes(int fd, size_t n, int ms = 3000) {
  Bytes out;
  while (out.size() < n) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    uint8_t chunk[4096];
    const size_t want = n - out.size() < sizeof chunk ? n - out.size() : sizeof chunk;
    const ssize_t r = read(fd, chunk, want);
    if (r <= 0) break;
    out.insert(out.end(), chunk, chunk + r);
  }
  return out;
}

// True when the peer has closed (end of stream or reset) within ms.
inline bool PeerClosed(int fd, int ms = 3000) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  uint8_t byte;
  return read(fd, &byte, 1) <= 0;
}

// Accepts the client, sends the script, then collects what the client sends
// until it closes (or a quiet second and a half).
struct ScriptedServer {
  int listenFd = -1, port = 0;
  Bytes script, received;
  bool closeAfterScript;
  std::thread thread;

  explicit ScriptedServer(Bytes s, bool closeAfter = false) : script(std::move(s)), closeAfterScript(closeAfter) {
    listenFd = ListenLoopback(port);
    thread = std::thread([this] { Serve(); });
  }
  void Serve() {
    struct pollfd p = {listenFd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const int fd = accept(listenFd, nullptr, nullptr);
    if (fd < 0) return;
    SendBytes(fd, script);
    if (closeAfterScript) shutdown(fd, SHUT_WR);
    for (;;) {
      struct pollfd q = {fd, POLLIN, 0};
      uint8_t chunk[4096];
      if (poll(&q, 1, 1500) <= 0) break;
      const ssize_t r = read(fd, chunk, sizeof chunk);
      if (r <= 0) break;
      received.insert(received.end(), chunk, chunk + r);
    }
    close(fd);
  }
  Bytes Finish() {
    if (thread.joinable()) thread.join();
    if (listenFd >= 0) close(listenFd);
    listenFd = -1;
    return received;
  }
  ~ScriptedServer() { Finish(); }
};

}  // namespace nptest
