// The S-DD1: its decompressor round-trips a test-side encoder of the same
// scheme, hand vectors pin the layout, and the bank windows follow $4804-$4807.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cart_fixtures.h"
#include "chips/sdd1.h"
#include "ppu/ppu.h"
#include "settings.h"

namespace {

// The encoder mirrors the decoder's model. A run generator's code word sits in
// the stream where the decoder will read it, at the run's first bit; its
// value is known when the run ends, so the word is reserved and filled in.
class Sdd1Encoder {
 public:
  Sdd1Encoder(int type, int contextType) : type_(type) {
    static const uint16_t hi[4] = {0x1C0, 0x180, 0x0C0, 0x180}, lo[4] = {1, 1, 1, 3};
    high_ = hi[contextType];
    low_ = lo[contextType];
    header_ = uint8_t(type << 6 | contextType << 4);
  }

  std::vector<uint8_t> Encode(const std::vector<uint8_t> &data) {
    const size_t n = data.size();
    if (type_ == 3) {
      for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 8; k++) Bit(k, (data[i] >> k) & 1);
    } else {
      int plane = 0;
      for (size_t i = 0; i < n; i += 2) {
        if (i && (i & 15) == 0) {
          if (type_ == 1) plane = (plane + 2) & 7;
          else if (type_ == 2) plane ^= 2;
        }
        uint8_t even = data[i], odd = i + 1 < n ? data[i + 1] : 0;
        for (int k = 7; k >= 0; k--) {
          Bit(plane, (even >> k) & 1);
          Bit(plane + 1, (odd >> k) & 1);
        }
      }
    }
    for (Gen &g : gen_)
      if (g.active) words_[g.slot] = {0, 1};
    std::vector<uint8_t> out(1, header_);
    int bit = 3;
    for (const auto &w : words_) {
      for (int i = w.second - 1; i >= 0; i--) {
        if (bit < 0) {
          out.push_back(0);
          bit = 7;
        }
        out.back() = uint8_t(out.back() | (((w.first >> i) & 1) << bit));
        bit--;
      }
    }
    return out;
  }

 private:
  struct Gen {
    bool active = false;
    uint32_t mps = 0;
    size_t slot = 0;
  };
  static const uint8_t kCode[33], kNextMps[33], kNextLps[33];

  void Bit(int plane, unsigned bit) {
    uint16_t h = history_[plane];
    int c = 16 * (plane & 1) + ((h & high_) >> 5) + (h & low_);
    uint8_t s = state_[c];
    int n = kCode[s];
    unsigned sym = bit ^ mps_[c];
    Gen &g = gen_[n];
    if (!g.active) {
      g.active = true;
      g.mps = 0;
      g.slot = words_.size();
      words_.push_back({0, 0});
    }
    bool ended = false;
    if (sym == 0) {
      if (++g.mps == (1u << n)) {
        words_[g.slot] = {0, 1};
        ended = true;
      }
    } else {
      uint32_t rev = 0;
      for (int i = 0; i < n; i++) rev |= ((g.mps >> i) & 1) << (n - 1 - i);
      words_[g.slot] = {(1u << n) | (~rev & ((1u << n) - 1)), n + 1};
      ended = true;
    }
    if (ended) {
      g.active = false;
      if (sym) {
        if (s < 2) mps_[c] ^= 1;
        state_[c] = kNextLps[s];
      } else {
        state_[c] = kNextMps[s];
      }
    }
    history_[plane] = uint16_t((h << 1) | bit);
  }

  int type_;
  uint16_t high_, low_;
  uint8_t header_;
  uint8_t state_[32] = {};
  uint8_t mps_[32] = {};
  uint16_t history_[8] = {};
  Gen gen_[8];
  std::vector<std::pair<uint32_t, int>> words_;
};

const uint8_t Sdd1Encoder::kCode[33] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                        4, 4, 5, 5, 6, 6, 7, 7, 0, 1, 2, 3, 4, 5, 6, 7};
const uint8_t Sdd1Encoder::kNextMps[33] = {25, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                           18, 19, 20, 21, 22, 23, 24, 24, 26, 27, 28, 29, 30, 31, 32, 24};
const uint8_t Sdd1Encoder::kNextLps[33] = {25, 1,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 23, 1,  2,  4,  8,  12, 16, 18, 22};

std::vector<uint8_t> Decode(const std::vector<uint8_t> &in, size_t n) {
  std::vector<uint8_t> out(n + 1, 0xEE);
  SDD1DecompressBounded(out.data(), in.data(), in.size(), int(n == 0x10000 ? 0 : n));
  EXPECT_EQ(out[n], 0xEE) << "wrote past the count";
  out.resize(n);
  return out;
}

TEST(SDD1Decompressor, RoundTripsRandomAndStructuredData) {
  std::mt19937 rng(3);
  for (int type = 0; type < 4; type++) {
    for (int ctx = 0; ctx < 4; ctx++) {
      for (size_t n : {size_t(1), size_t(15), size_t(33), size_t(257), size_t(4096)}) {
        std::vector<uint8_t> flat(n), noise(n), tiles(n);
        for (size_t i = 0; i < n; i++) {
          flat[i] = (i / 64) & 1 ? 0xFF : 0x00;
          noise[i] = uint8_t(rng());
          tiles[i] = uint8_t((i % 16) < 8 ? 0x0F << (i % 3) : 0x81 * (i & 1));
        }
        for (const auto *data : {&flat, &noise, &tiles}) {
          std::vector<uint8_t> packed = Sdd1Encoder(type, ctx).Encode(*data);
          EXPECT_EQ(Decode(packed, n), *data) << "type " << type << " ctx " << ctx << " n " << n;
        }
      }
    }
  }
}

TEST(SDD1Decompressor, CountZeroIsWholeBank) {
  std::vector<uint8_t> data(0x10000);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 13 >> 4);
  std::vector<uint8_t> packed = Sdd1Encoder(2, 1).Encode(data);
  EXPECT_EQ(Decode(packed, 0x10000), data);
}

TEST(SDD1Decompressor, HandVectors) {
  // All-MPS runs with MPS 0: zero bytes; input past the end reads as 0.
  EXPECT_EQ(Decode({0x00}, 40), std::vector<uint8_t>(40, 0));
  // The first code word 1 of generator 0: an LPS at once, so the first bit of
  // plane 0 is 1; the rest of the stream is MPS runs.
  std::vector<uint8_t> out = Decode({0x08, 0x00, 0x00}, 2);
  EXPECT_EQ(out[0] & 0x80, 0x80);
  EXPECT_EQ(out[1], 0x00);
  // With 8 planes, the seventeenth byte is the first from planes 2/3; with
  // four, the thirty-third is from planes 0/1 again: encoding planes' bits
  // only where the layout puts them must decode to the same bytes.
  std::vector<uint8_t> data(48, 0);
  data[16] = 0xA5;
  data[32] = 0x3C;
  EXPECT_EQ(Decode(Sdd1Encoder(1, 0).Encode(data), 48), data);
  EXPECT_EQ(Decode(Sdd1Encoder(2, 0).Encode(data), 48), data);
  // An odd count ends after the even plane's byte.
  std::vector<uint8_t> odd = {0x12, 0x34, 0x56};
  EXPECT_EQ(Decode(Sdd1Encoder(0, 3).Encode(odd), 3), odd);
}

class SDD1Chip : public cartfix::CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    Memory.RomSize = 0x400000;
    EmulatorSettings.HasSDD1 = true;
  }
  void TearDown() override { EmulatorSettings.HasSDD1 = false; }
};

TEST_F(SDD1Chip, BankWindowsFollowTheRegisters) {
  SDD1Reset();
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xD00], 0xD00000), Memory.ROM + 0x100000);
  QvlWriteCPURegister(0x0B, 0x4805);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xD00], 0xD00000), Memory.ROM + 0x300000);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xDFF], 0xDFF123), Memory.ROM + 0x3FF123);
  EXPECT_EQ(QvlReadCPURegister(0x4805), 0x0B);
  SDD1SetBankMap(1, 0);
  SDD1PostLoadState();
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xD00], 0xD00000), Memory.ROM + 0x300000);
  SDD1Reset();
  EXPECT_EQ(Memory.RegisterSpace[0x4805], 1);
  QvlWriteCPURegister(0x06, 0x4806);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xE00], 0xE00000), Memory.ROM + 0x200000) << "unit 6 of 4 mirrors";
}

TEST_F(SDD1Chip, DmaInputStopsAtTheEndOfItsMemory) {
  uint8_t *last = Memory.RomStorage.data() + Memory.RomStorage.size() - 1;
  *last = 0x08;
  std::vector<uint8_t> a(64), b(64);
  SDD1Decompress(a.data(), last, 64);
  SDD1DecompressBounded(b.data(), last, 1, 64);
  EXPECT_EQ(a, b);
  *last = 0;
}

}  // namespace
