// Hostile traffic against a server on 127.0.0.1: a bounded number of
// connections at once, each of one kind, each made again when the server
// drops it, until a stop flag, a time limit or a cap on connections ends it.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace nptest {

enum class Hostility {
  RandomBytes,  // 64 random bytes every few milliseconds
  HalfOpen,     // connects and says nothing
  SlowSender,   // a HELLO of 200 bytes, one byte every 100 ms
  HugeLength,   // a HELLO header announcing 65,536 or 4 GB, then a few bytes
};
constexpr int kHostilityKinds = 4;

struct HostileReport {
  long connections = 0;  // connections made
  long dropped = 0;      // connections the server ended
};

// Runs on the calling thread; connection k is of kind k mod 4.
inline HostileReport RunHostileTraffic(int port, int count, int seconds, const std::atomic<bool> &stop,
                                       long maxConnections = 20000) {
  using Clock = std::chrono::steady_clock;
  struct Peer {
    int fd = -1;
    Hostility kind = Hostility::HalfOpen;
    size_t sent = 0;
    Clock::time_point next;
    bool huge = false;
  };
  HostileReport report;
  std::mt19937 noise(12345);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<Peer> peers(size_t(count > 0 ? count : 0));
  for (size_t k = 0; k < peers.size(); k++) {
    peers[k].kind = Hostility(k % kHostilityKinds);
    peers[k].next = Clock::now();
  }
  struct sockaddr_in to {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(uint16_t(port));
  auto closePeer = [&](Peer &p, bool byServer) {
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (byServer) report.dropped++;
    p.next = Clock::now();
  };
  auto hello = [](uint32_t length) {
    return std::vector<uint8_t>{0x43, 0x00, 0x00, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                                uint8_t(length), 0x00, 0x00, 0x41, 0x1B};
  };
  while (!stop.load() && Clock::now() < end) {
    const auto now = Clock::now();
    std::vector<struct pollfd> fds;
    std::vector<size_t> of;
    for (size_t k = 0; k < peers.size(); k++) {
      Peer &p = peers[k];
      if (p.fd < 0 && now >= p.next && report.connections < maxConnections) {
        p.fd = socket(AF_INET, SOCK_STREAM, 0);
        if (p.fd < 0) continue;
        fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
        if (connect(p.fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
          closePeer(p, false);
          continue;
        }
        report.connections++;
        p.sent = 0;
        p.huge = !p.huge;
        p.next = now;
      }
      if (p.fd < 0) continue;
      // What it sends when its time has come (a full socket drops it: that
      // is the server not reading, which is its right).
      if (now >= p.next) {
        std::vector<uint8_t> bytes;
        switch (p.kind) {
          case Hostility::RandomBytes:
            for (int i = 0; i < 64; i++) bytes.push_back(uint8_t(noise()));
            p.next = now + std::chrono::milliseconds(3);
            break;
          case Hostility::HalfOpen:
            p.next = end;
            break;
          case Hostility::SlowSender: {
            const std::vector<uint8_t> h = hello(200);
            bytes.push_back(p.sent < h.size() ? h[p.sent] : 'x');
            p.next = now + std::chrono::milliseconds(100);
            break;
          }
          case Hostility::HugeLength:
            if (p.sent == 0) bytes = hello(p.huge ? 0xFFFFFFF0u : 65536u);
            p.next = end;
            break;
        }
        if (!bytes.empty()) {
          const ssize_t w = send(p.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
          if (w > 0) p.sent += size_t(w);
          else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) closePeer(p, true);
        }
      }
      if (p.fd >= 0) {
        fds.push_back({p.fd, POLLIN, 0});
        of.push_back(k);
      }
    }
    if (fds.empty()) {
      usleep(1000);
      continue;
    }
    if (poll(fds.data(), nfds_t(fds.size()), 1) <= 0) continue;
    for (size_t i = 0; i < fds.size(); i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      uint8_t drain[4096];
      const ssize_t r = read(fds[i].fd, drain, sizeof drain);
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closePeer(peers[of[i]], true);
    }
  }
  for (Peer &p : peers)
    if (p.fd >= 0) close(p.fd);
  return report;
}

}  // namespace nptest
