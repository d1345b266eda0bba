// Small test-side patch writers for the public IPS, UPS and BPS formats,
// with zlib's CRC-32, independent of the code that applies them.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace patchenc {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc(const Bytes &b) { return uint32_t(crc32(0L, b.data(), uInt(b.size()))); }

inline void PutLE32(Bytes &v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(x >> (8 * i)));
}
inline void PutBE(Bytes &v, uint32_t x, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) v.push_back(uint8_t(x >> (8 * i)));
}
inline void PutNumber(Bytes &v, uint64_t x) {
  for (;;) {
    uint8_t b = x & 0x7F;
    x >>= 7;
    if (x == 0) {
      v.push_back(0x80 | b);
      return;
    }
    v.push_back(b);
    x--;
  }
}

// IPS: records and an optional truncation size, without the leading "PATCH".
struct Ips {
  Bytes body;
  Ips &Record(uint32_t offset, const Bytes &data) {
    PutBE(body, offset, 3);
    PutBE(body, uint32_t(data.size()), 2);
    body.insert(body.end(), data.begin(), data.end());
    return *this;
  }
  Ips &Run(uint32_t offset, uint16_t count, uint8_t value) {
    PutBE(body, offset, 3);
    PutBE(body, 0, 2);
    PutBE(body, count, 2);
    body.push_back(value);
    return *this;
  }
  Bytes End() const {
    Bytes b(body);
    for (char c : {'E', 'O', 'F'}) b.push_back(uint8_t(c));
    return b;
  }
  Bytes EndTruncate(uint32_t size) const {
    Bytes b = End();
    PutBE(b, size, 3);
    return b;
  }
  static Bytes File(const Bytes &rest) {
    Bytes b(5 + rest.size());
    memcpy(b.data(), "PATCH", 5);
    std::copy(rest.begin(), rest.end(), b.begin() + 5);
    return b;
  }
};

// Adds the three CRCs (in, out, the patch so far) that end UPS and BPS files.
inline Bytes Finish(Bytes b, uint32_t in_crc, uint32_t out_crc) {
  PutLE32(b, in_crc);
  PutLE32(b, out_crc);
  PutLE32(b, Crc(b));
  return b;
}

// UPS over the longer of the two images, so the patch also runs in reverse.
inline Bytes Ups(const Bytes &source, const Bytes &target) {
  Bytes b = {'U', 'P', 'S', '1'};
  PutNumber(b, source.size());
  PutNumber(b, target.size());
  const size_t n = std::max(source.size(), target.size());
  auto x = [&](size_t i) {
    uint8_t s = i < source.size() ? source[i] : 0;
    uint8_t t = i < target.size() ? target[i] : 0;
    return uint8_t(s ^ t);
  };
  size_t last = 0;
  for (size_t i = 0; i < n;) {
    if (x(i) == 0) {
      i++;
      continue;
    }
    PutNumber(b, i - last);
    while (i < n && x(i) != 0) b.push_back(x(i++));
    b.push_back(0);
    i++;
    last = i;
  }
  return Finish(b, Crc(source), Crc(target));
}

// BPS actions written by hand or by the simple encoder below.
struct Bps {
  Bytes b = {'B', 'P', 'S', '1'};
  Bps(uint64_t source_size, uint64_t target_size, const std::string &meta = "") {
    PutNumber(b, source_size);
    PutNumber(b, target_size);
    PutNumber(b, meta.size());
    b.insert(b.end(), meta.begin(), meta.end());
  }
  Bps &SourceRead(uint64_t n) {
    PutNumber(b, ((n - 1) << 2) | 0);
    return *this;
  }
  Bps &TargetRead(const Bytes &data) {
    PutNumber(b, ((data.size() - 1) << 2) | 1);
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  Bps &Copy(int kind, uint64_t n, int64_t delta) {
    PutNumber(b, ((n - 1) << 2) | uint64_t(kind));
    PutNumber(b, (uint64_t(delta < 0 ? -delta : delta) << 1) | (delta < 0 ? 1 : 0));
    return *this;
  }
  Bps &SourceCopy(uint64_t n, int64_t delta) { return Copy(2, n, delta); }
  Bps &TargetCopy(uint64_t n, int64_t delta) { return Copy(3, n, delta); }
  Bytes End(uint32_t source_crc, uint32_t target_crc) const { return Finish(b, source_crc, target_crc); }
};

// Source reads where the bytes agree, target reads elsewhere.
inline Bytes BpsEncode(const Bytes &source, const Bytes &target) {
  Bps p(source.size(), target.size(), "<meta/>");
  size_t i = 0;
  while (i < target.size()) {
    size_t j = i;
    if (i < source.size() && source[i] == target[i]) {
      while (j < target.size() && j < source.size() && source[j] == target[j]) j++;
      p.SourceRead(j - i);
    } else {
      while (j < target.size() && !(j < source.size() && source[j] == target[j])) j++;
      p.TargetRead(Bytes(target.begin() + long(i), target.begin() + long(j)));
    }
    i = j;
  }
  return p.End(Crc(source), Crc(target));
}

inline Bytes Image(size_t n, uint32_t seed) {
  Bytes v(n);
  uint32_t x = seed * 747796405u + 1;
  for (size_t i = 0; i < n; i++) v[i] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  return v;
}

}  // namespace patchenc
