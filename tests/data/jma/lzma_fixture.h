// Test-side fixture builders: LZMA streams from an independent encoder
// (liblzma) in the record layout JMA uses, and JMA archives around them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifdef QVL_HAVE_LIBLZMA
#include <lzma.h>
#endif

namespace jmafix {

// Builds JMA archives in memory for tests and can write them to disk. BuildArchive takes Members
// and Options and lays out the header, the compressed data, the file table and the table's size,
// in that order, with numbers most significant byte first. Compress supplies the LZMA streams; it
// returns an empty vector when liblzma is not built in, which HaveEncoder reports, or when
// encoding fails.
inline void PutBE32(std::vector<uint8_t> &v, uint32_t x) {
  v.push_back(uint8_t(x >> 24));
  v.push_back(uint8_t(x >> 16));
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
inline void PutBE16(std::vector<uint8_t> &v, uint16_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

inline bool HaveEncoder() {
#ifdef QVL_HAVE_LIBLZMA
  return true;
#else
  return false;
#endif
}

// A JMA-style stream: property byte, dictionary size most significant byte
// first, then the range-coder data (liblzma ends it with an end marker, which
// a decoder told the length never reaches).
inline std::vector<uint8_t> Compress(const std::vector<uint8_t> &data, uint32_t dict = 1u << 20,
                                     uint32_t lc = 3, uint32_t lp = 0, uint32_t pb = 2, uint32_t preset = 1) {
  std::vector<uint8_t> out;
#ifdef QVL_HAVE_LIBLZMA
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, preset);
  opt.dict_size = dict;
  opt.lc = lc;
  opt.lp = lp;
  opt.pb = pb;
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&strm, &opt) != LZMA_OK) return out;
  // Only a starting size: the loop below doubles the buffer whenever the encoder fills it.
  std::vector<uint8_t> alone(data.size() + data.size() / 2 + 4096);
  strm.next_in = data.data();
  strm.avail_in = data.size();
  strm.next_out = alone.data();
  strm.avail_out = alone.size();
  lzma_ret r;
  do {
    r = lzma_code(&strm, LZMA_FINISH);
    if (r == LZMA_OK && strm.avail_out == 0) {
      // avail_out is 0 here, so the old size is the number of bytes written. The resize may move
      // the buffer, so next_out must be set from the new address.
      size_t used = alone.size();
      alone.resize(used * 2);
      strm.next_out = alone.data() + used;
      strm.avail_out = alone.size() - used;
    }
  } while (r == LZMA_OK);
  size_t total = strm.total_out;
  lzma_end(&strm);
  // The header takes 1 + 4 + 8 = 13 bytes; shorter output holds no stream.
  if (r != LZMA_STREAM_END || total < 13) return out;
  // .lzma header: property byte, dictionary (little-endian), 8-byte size.
  out.push_back(alone[0]);
  // The byte order is turned round: 1 << 20 stands in the header as 00 00 10 00 and goes out as 00
  // 10 00 00.
  uint32_t d = uint32_t(alone[1]) | (uint32_t(alone[2]) << 8) | (uint32_t(alone[3]) << 16) |
               (uint32_t(alone[4]) << 24);
  PutBE32(out, d);
  out.insert(out.end(), alone.begin() + 13, alone.begin() + long(total));
#else
  (void)data; (void)dict; (void)lc; (void)lp; (void)pb; (void)preset;
#endif
  return out;
}

// Deterministic, moderately compressible data.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < n; i++) {
    // The generator also steps for text bytes, so the noise depends on position and seed alone. Of
    // 97 bytes the first 60 are text, with a letter normally held for three positions.
    x = x * 1103515245u + 12345;
    // Runs of text-like bytes mixed with noise give literals, matches and repeats.
    v[i] = (i % 97 < 60) ? uint8_t("QUORVEL-ROM-"[(i / 3) % 12]) : uint8_t(x >> 24);
  }
  return v;
}

struct Member {
  std::string name;
  std::string comment;
  std::vector<uint8_t> data;
  // MS-DOS packing: (2025 - 1980) << 9 | 1 << 5 | 1 is 0x5A21, and 12 << 11 is 0x6000 for the
  // time.
  uint16_t date = 0x5A21;  // 2025-01-01
  uint16_t time = 0x6000;  // 12:00:00
};

struct Options {
  uint8_t version = 1;
  uint32_t chunk_size = 0;       // 0 solid
  bool compress_table = false;
  size_t table_padding = 0;      // extra bytes after the last entry
  uint8_t magic[5] = {0x4A, 0x4D, 0x41, 0x00, 0x4E};
};

inline std::vector<uint8_t> TableEntries(const std::vector<Member> &members, size_t padding) {
  std::vector<uint8_t> t;
  for (const Member &m : members) {
    // The name and comment end with a zero byte and 12 fixed bytes follow, so "a.sfc" without a
    // comment takes 5 + 1 + 1 + 12 = 19 bytes.
    t.insert(t.end(), m.name.begin(), m.name.end());
    t.push_back(0);
    t.insert(t.end(), m.comment.begin(), m.comment.end());
    t.push_back(0);
    PutBE32(t, uint32_t(m.data.size()));
    PutBE32(t, 0);  // member CRC: listed, never checked
    PutBE16(t, m.date);
    PutBE16(t, m.time);
  }
  t.insert(t.end(), padding, 0x20);
  return t;
}

// Stored chunk k starts at ChunkOffsets()[k] of the returned archive.
inline std::vector<uint8_t> BuildArchive(const std::vector<Member> &members, const Options &o,
                                         std::vector<size_t> *chunk_offsets = nullptr) {
  std::vector<uint8_t> a(o.magic, o.magic + 5);
  a.push_back(o.version);
  PutBE32(a, o.chunk_size);
  std::vector<uint8_t> all;
  // Members are joined before the split, so a chunk may hold the end of one and the start of the
  // next.
  for (const Member &m : members) all.insert(all.end(), m.data.begin(), m.data.end());
  if (o.chunk_size == 0) {
    std::vector<uint8_t> c = Compress(all);
    PutBE32(a, uint32_t(c.size()));
    a.insert(a.end(), c.begin(), c.end());
  } else {
    for (size_t at = 0; at < all.size(); at += o.chunk_size) {
      // The last piece may be short: 2500 bytes in chunks of 1000 give 1000, 1000 and 500.
      size_t n = std::min<size_t>(o.chunk_size, all.size() - at);
      std::vector<uint8_t> piece(all.begin() + long(at), all.begin() + long(at + n));
      std::vector<uint8_t> c = Compress(piece);
      // Taken before the length is written, so the offset points at the chunk's length field and
      // not at its LZMA data. A solid archive records no offsets.
      if (chunk_offsets) chunk_offsets->push_back(a.size());
      PutBE32(a, uint32_t(c.size()));
      a.insert(a.end(), c.begin(), c.end());
      // CRC-32 over the compressed bytes, without the length field; it starts with all bits set
      // and is inverted when stored.
      uint32_t crc = 0xFFFFFFFFu;
      for (uint8_t b : c) {
        crc ^= b;
        for (int k = 0; k < 8; k++) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
      }
      PutBE32(a, ~crc);
    }
  }
  std::vector<uint8_t> entries = TableEntries(members, o.table_padding);
  std::vector<uint8_t> block;
  if (o.compress_table) {
    // A zero byte and the unpacked size lead a compressed table. A plain table starts with the
    // first member's name, so its first byte is not zero unless that name is empty.
    block.push_back(0);
    PutBE32(block, uint32_t(entries.size()));
    std::vector<uint8_t> c = Compress(entries, 1u << 16);
    block.insert(block.end(), c.begin(), c.end());
  } else {
    block = entries;
  }
  a.insert(a.end(), block.begin(), block.end());
  // The size as stored, including the zero byte and size field of a compressed table. It comes
  // last, so the table can be found from the archive's end.
  PutBE32(a, uint32_t(block.size()));
  return a;
}

inline bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its own result counts because buffered bytes may
  // fail to reach the disk only then.
  return fclose(f) == 0 && ok;
}

}  // namespace jmafix
