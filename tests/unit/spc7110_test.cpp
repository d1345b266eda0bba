// The SPC7110: its decompressor round-trips a test-side arithmetic encoder of
// the same model in all three modes; the registers, data ports, arithmetic,
// windows and the clock follow their rules, small images included.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "cart_fixtures.h"
#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "settings.h"

namespace {

// The encoder keeps the interval's low end as a growing bit string: the
// decoder's value is always the code's window less that low end.
class Spc7110Encoder {
 public:
  // Encodes data so that the decoder's model, run backwards over the result, gives it back. Mode 0
  // takes bytes, while the other modes take one pixel per element, which must be below 4 in mode 1
  // and below 16 in mode 2. State carries over between symbols and is never reset here, so each
  // stream needs a new object.
  std::vector<uint8_t> Bytes(const std::vector<uint8_t> &data, int mode) {
    if (mode == 0) {
      for (uint8_t v : data)
        for (int b = 0; b < 8; b++) {
          // The mask grows with the bit's place in its nibble: 0, 1, 3, 7. At b = 2 it is 3, so k
          // is 3 plus the last two outcomes, giving 3 to 6. The low nibble repeats the scheme 15
          // higher, so contexts 0 to 29 are used.
          unsigned m = (1u << (b & 3)) - 1;
          int k = int(m + ((inverts_ ^ lps_) & m)) + (b > 3 ? 15 : 0);
          unsigned t = (v >> (7 - b)) & 1;
          // The prediction is the bit coded 16 bits earlier, which is the same bit position two
          // bytes back. The context's invert flag can turn it round.
          unsigned mpsValue = ((out_ >> 15) & 1) ^ inv_[k];
          Symbol(k, t ^ mpsValue);
          out_ = out_ * 2 + t;
        }
    } else {
      const int depth = mode == 1 ? 2 : 4, n = 1 << depth;
      for (int i = 0; i < 16; i++) order_[i] = uint8_t(i);
      for (uint8_t pixel : data) {
        unsigned a, b, c;
        // The newest pixel sits in the lowest bits. Mode 1 compares the pixels 2, 8 and 9 back,
        // mode 2 those 1, 8 and 9 back. With 8 pixels per row, 8 back is the pixel above.
        if (mode == 1) a = (out_ >> 2) & 3, b = (out_ >> 14) & 3, c = (out_ >> 16) & 3;
        else a = out_ & 15, b = (out_ >> 28) & 15, c = out1_ & 15;
        // Sorts the three neighbours by which of them agree: 0 all equal, 1 only a and b, 2 only b
        // and c, 3 only a and c, 4 all different.
        int r = a == b ? (b != c ? 1 : 0) : (b == c ? 2 : (a == c ? 3 : 4));
        // Only a moves forward in the lasting order. The moves of c, b and a below act on a copy,
        // so a ends first and the rank j is small for likely pixels. From 0,1,2,3 with a=2, b=1,
        // c=3 the copy becomes 2,1,3,0, and pixel 3 gets rank 2.
        Front(order_, n, uint8_t(a));
        uint8_t work[16];
        memcpy(work, order_, 16);
        Front(work, n, uint8_t(c));
        Front(work, n, uint8_t(b));
        Front(work, n, uint8_t(a));
        // The search has no bound of its own. It ends because the first n entries are a
        // permutation of 0 to n-1 and the pixel is below n.
        int j = 0;
        while (work[j] != pixel) j++;
        if (mode == 1) {
          unsigned iv = inv_[r];
          Symbol(r, ((j >> 1) & 1) ^ iv);
          // The rank's high bit uses contexts 0 to 4, and its low bit uses 5 to 14, picked by r
          // and the high bit. With r = 4 and rank 3 these are 4 and then 14.
          int k2 = 5 + 2 * r + ((j >> 1) & 1);
          Symbol(k2, (j & 1) ^ inv_[k2]);
          out_ = out_ * 4 + pixel;
        } else {
          int k = 0;
          for (int i = 0; i < 4; i++) {
            unsigned bit = (j >> (3 - i)) & 1;
            Symbol(k, bit ^ inv_[k]);
            // Walks a context tree, high bit first. The neighbour class r is added only on leaving
            // context 1, and no next context is needed after the fourth bit.
            if (i < 3) k = SPC7110Mode2NextContext[k][bit] + (k == 1 ? r : 0);
          }
          // out1_ must take the top pixel of out_ before the next line shifts it out, or the pixel
          // 9 back is lost.
          out1_ = out1_ * 16 + (out_ >> 28);
          out_ = out_ * 16 + pixel;
        }
      }
    }
    // Rounds the bits up to whole bytes and adds 8 zero bytes, since the decoder reads ahead of
    // the symbols it hands out. Bits are packed with the highest first.
    std::vector<uint8_t> bytes((low_.size() + 7) / 8 + 8, 0);
    for (size_t i = 0; i < low_.size(); i++) bytes[i / 8] = uint8_t(bytes[i / 8] | (low_[i] << (7 - i % 8)));
    return bytes;
  }

 private:
  // Moves v to the front and shifts the entries before it back by one. Entries from n on stay
  // untouched, and v must be among the first n.
  static void Front(uint8_t *order, int n, uint8_t v) {
    int i = 0;
    while (i < n - 1 && order[i] != v) i++;
    for (; i > 0; i--) order[i] = order[i - 1];
    order[0] = v;
  }
  // Adds v at the tail of the bit string, with v itself carrying the remainder towards the front.
  // Adding 1 to 0,1,1 gives 1,0,0. The loop stops early once nothing is left to carry.
  void Add(unsigned v) {
    for (size_t i = low_.size(); v && i-- > 0;) {
      unsigned s = low_[i] + (v & 1);
      low_[i] = uint8_t(s & 1);
      v = (v >> 1) + (s >> 1);
    }
  }
  // Codes one symbol, where flag 1 means the prediction failed. span_ is the interval's width less
  // one. With a width of 256 and a probability of 80, a hit keeps the lower 176, while a miss adds
  // 176 to the low end and keeps 80.
  void Symbol(int k, unsigned flag) {
    const SSPC7110ProbabilityState &s = SPC7110ProbabilityTable[idx_[k]];
    unsigned iv = inv_[k];
    if (!flag) {
      span_ -= s.probability;
    } else {
      Add(span_ - s.probability + 1);
      span_ = s.probability - 1u;
    }
    bool renorm = false;
    // Doubling the width turns span into 2 * span + 1, and each doubling appends one bit to the
    // low end. A span of 79 becomes 159 in one step, while 0x7F is already wide enough.
    while (span_ < 0x7F) {
      renorm = true;
      span_ = span_ * 2 + 1;
      low_.push_back(0);
    }
    lps_ = lps_ * 2 + flag;
    // Stores the invert flag as it was before any toggle below. XOR with the miss history then
    // tells whether each bit differed from its reference bit, which is what mode 0 builds its
    // contexts from.
    inverts_ = inverts_ * 2 + iv;
    if (flag) {
      if (s.toggle) inv_[k] ^= 1;
      // A miss always changes the state, but a hit does so only when it caused a renormalisation.
      // The decoder must follow the same rule or the two models drift apart.
      idx_[k] = s.nextLps;
    } else if (renorm) {
      idx_[k] = s.nextMps;
    }
  }

  // The first eight zero bits match the starting span of 0xFF, so an Add before any
  // renormalisation has digits to land in.
  std::vector<uint8_t> low_ = std::vector<uint8_t>(8, 0);
  unsigned span_ = 0xFF;
  uint8_t idx_[32] = {}, inv_[32] = {};
  uint32_t out_ = 0, out1_ = 0, lps_ = 0, inverts_ = 0;
  uint8_t order_[16];
};

// What the decoder hands out for rows of pixels (8 per row).
std::vector<uint8_t> Planar(const std::vector<uint8_t> &pixels, int mode) {
  // hold keeps planes 1 and 0 of mode 2 until eight rows are complete, because a tile's 16 bytes
  // of planes 3 and 2 come out first. Rows of an unfinished tile stay in hold and are not
  // returned.
  std::vector<uint8_t> out, hold;
  for (size_t row = 0; row + 8 <= pixels.size(); row += 8) {
    uint8_t p[4] = {0, 0, 0, 0};
    for (int x = 0; x < 8; x++)
      for (int q = 0; q < 4; q++) p[q] = uint8_t(p[q] << 1 | ((pixels[row + x] >> q) & 1));
    if (mode == 1) {
      out.push_back(p[1]);
      out.push_back(p[0]);
    } else {
      out.push_back(p[3]);
      out.push_back(p[2]);
      hold.push_back(p[1]);
      hold.push_back(p[0]);
      if (hold.size() == 16) {
        out.insert(out.end(), hold.begin(), hold.end());
        hold.clear();
      }
    }
  }
  return out;
}

// Gives each test a 2 MB image, whose data part starts at 0x100000, and a host clock that moves
// only when the test changes Now.
class SPC7110 : public cartfix::CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    Memory.RomSize = 0x200000;
    EmulatorSettings.HasSPC7110 = true;
    EmulatorSettings.HasSPC7110Clock = true;
    saved_ = QvlHostTimeSeconds;
    // The hook is a plain function pointer, so the lambda cannot capture anything and Now has to
    // be static.
    QvlHostTimeSeconds = [] { return Now; };
    Now = 500000;
    SPC7110Init();
  }
  void TearDown() override {
    QvlHostTimeSeconds = saved_;
    SPC7110Decompressor.Stop();
  }
  // The chip's write function takes the value first. This wrapper puts the address first, so the
  // tests read as register, value.
  static void W(uint16_t a, uint8_t v) { SPC7110WriteRegister(v, a); }
  static uint8_t R(uint16_t a) { return SPC7110ReadRegister(a); }
  // Puts bytes at data offset at.
  static void Put(uint32_t at, const std::vector<uint8_t> &bytes) {
    memcpy(Memory.ROM + 0x100000 + at, bytes.data(), bytes.size());
  }
  // Restarts the decoder at a data offset and pulls n bytes from it directly, without the
  // directory or the registers.
  static std::vector<uint8_t> Stream(uint32_t mode, uint32_t offset, size_t n) {
    SPC7110Decompressor.Initialize(mode, offset, 0);
    std::vector<uint8_t> out(n);
    for (uint8_t &b : out) b = SPC7110Decompressor.ReadByte();
    return out;
  }
  static void Pointer(uint32_t p) {
    W(0x4811, uint8_t(p));
    W(0x4812, uint8_t(p >> 8));
    W(0x4813, uint8_t(p >> 16));
  }

  static inline int64_t Now;
  int64_t (*saved_)();
};

TEST_F(SPC7110, DecompressorRoundTripsAllModes) {
  std::mt19937 rng(11);
  for (int mode = 0; mode < 3; mode++) {
    for (int pattern = 0; pattern < 3; pattern++) {
      const size_t n = 2048;
      std::vector<uint8_t> data(n);
      // Keeps values inside the mode's alphabet, which the encoder's rank search depends on. The
      // patterns are noise, runs of 24 equal values, and a mix that repeats, so both poor and good
      // predictions occur.
      const unsigned range = mode == 0 ? 256 : (mode == 1 ? 4 : 16);
      for (size_t i = 0; i < n; i++) {
        if (pattern == 0) data[i] = uint8_t(rng() % range);
        else if (pattern == 1) data[i] = uint8_t((i / 24) % range);
        else data[i] = uint8_t((i % 8 < 3 ? 1 : (i * 7) % 5) % range);
      }
      std::vector<uint8_t> packed = Spc7110Encoder().Bytes(data, mode);
      Put(0x1000, packed);
      std::vector<uint8_t> want = mode == 0 ? data : Planar(data, mode);
      EXPECT_EQ(Stream(uint32_t(mode), 0x1000, want.size()), want) << "mode " << mode << " pattern " << pattern;
    }
  }
}

TEST_F(SPC7110, StreamsThroughTheRegisters) {
  std::vector<uint8_t> data(200);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * i);
  Put(0x2000, Spc7110Encoder().Bytes(data, 0));
  // Directory at $00:0100, entry 2: mode 0, offset $002000.
  Put(0x0108, {0x00, 0x00, 0x20, 0x00});
  // Entries are 4 bytes, so entry 2 lies at 0x100 + 2 * 4 = 0x108. Its first byte is the mode, and
  // the offset follows with the high byte first.
  W(0x4801, 0x00);
  W(0x4802, 0x01);
  W(0x4803, 0x00);
  W(0x4804, 0x02);
  W(0x4805, 40);
  W(0x4809, 0x10);
  W(0x480A, 0x00);
  W(0x4806, 0x00);
  EXPECT_EQ(R(0x480C), 0x80);
  EXPECT_EQ(R(0x480C), 0x00);
  EXPECT_EQ(R(0x4800), data[40]) << "the skip hands out the 41st byte first";
  // 41 bytes taken and 23 still held make 64 decoded so far.
  EXPECT_EQ(SPC7110Decompressor.decomp_buffer_length, 23u);
  EXPECT_EQ(R(0x4809), 0x0F);
  EXPECT_EQ(R(0x4800), data[41]);
}

TEST_F(SPC7110, DecompressorHandVectors) {
  // Mode 3: nothing, and the ring counters stay.
  SPC7110Decompressor.Initialize(3, 0, 0);
  EXPECT_EQ(SPC7110Decompressor.ReadByte(), 0);
  EXPECT_EQ(SPC7110Decompressor.decomp_buffer_rdoffset, 0u);
  // Mode 2: the first 32 bytes are one tile, planes 3/2 then planes 1/0.
  std::vector<uint8_t> pixels(64);
  // Pixel 0 sets all four planes and value 5 sets planes 2 and 0. Pixels 0, 3 and 6 are bits 7, 4
  // and 1, which makes 0x92.
  for (size_t i = 0; i < 64; i++) pixels[i] = uint8_t(i % 8 == 0 ? 0xF : (i % 3 == 0 ? 0x5 : 0x0));
  Put(0, Spc7110Encoder().Bytes(pixels, 2));
  std::vector<uint8_t> tile = Stream(2, 0, 32);
  // Row 0: pixel 0 is F, pixels 3 and 6 are 5.
  EXPECT_EQ(tile[0], 0x80) << "plane 3";
  EXPECT_EQ(tile[1], 0x92) << "plane 2";
  EXPECT_EQ(tile[16], 0x80) << "plane 1";
  EXPECT_EQ(tile[17], 0x92) << "plane 0";
  // A context in state 0: an LPS flips its invert and moves it to state 1.
  CSPC7110Decompressor &d = SPC7110Decompressor;
  Put(0x100, {0xFF, 0xFF, 0xFF, 0xFF});
  d.Initialize(0, 0x100, 0);
  d.ReadByte();
  EXPECT_TRUE(d.context[0].index != 0 || d.context[0].invert != 0);
}

TEST_F(SPC7110, DataRomSizeAndWrap) {
  Memory.RomSize = 0x300000;
  EXPECT_EQ(SPC7110DataRomSize(), 0x200000u);
  Memory.ROM[0x100005] = 0x77;
  // The data part is 0x200000 long here, so offset 0x200005 wraps to 5, which is ROM byte
  // 0x100005.
  EXPECT_EQ(SPC7110DataByte(0x200005), 0x77);
  W(0x4833, 2);
  EXPECT_EQ(SPC7110Registers.fx_offset, 0x100000u) << "unit 2 wraps to 0";
  Memory.RomSize = 0x600000;
  EXPECT_EQ(SPC7110DataRomSize(), 0x400000u);
}

TEST_F(SPC7110, ImagesWithoutDataRomStayDefined) {
  // The image ends where data ROM would begin, so the data size is zero and a plain modulo by it
  // would be a division by zero.
  Memory.RomSize = 0x100000;
  SPC7110Reset();
  Pointer(0x123456);
  W(0x4818, 0x00);
  EXPECT_EQ(R(0x4810), 0);
  W(0x4804, 7);
  W(0x4806, 1);
  EXPECT_EQ(R(0x4800), 0);
  W(0x4831, 5);
  EXPECT_EQ(SPC7110ReadBank(0xD12345), Memory.ROM[0x12345]);
  Memory.RomSize = 0x80000;
  SPC7110Decompressor.Initialize(0, 0, 100);
  EXPECT_EQ(SPC7110Decompressor.ReadByte(), SPC7110Decompressor.ReadByte() & 0xFF);
}

TEST_F(SPC7110, DirectoryBytesWrapPastTheImageEnd) {
  // D = 0x100000: an entry at its last two bytes continues at its start.
  Memory.ROM[0x1FFFFE] = 0x00;  // mode 0
  Memory.ROM[0x1FFFFF] = 0x00;
  Memory.ROM[0x100000] = 0x00;
  Memory.ROM[0x100001] = 0x40;
  W(0x4801, 0xFE);
  W(0x4802, 0xFF);
  W(0x4803, 0x0F);
  W(0x4804, 0x00);
  W(0x4806, 0x00);
  EXPECT_EQ(SPC7110Decompressor.decomp_mode, 0u);
  // The entry gives offset 0x40. The decoder has already taken two stream bytes when it starts,
  // hence the 2.
  EXPECT_EQ(SPC7110Decompressor.decomp_offset, 0x000040u + 2);
}

TEST_F(SPC7110, DataPorts) {
  // Each data byte equals the low byte of its own offset, so a value read from a port shows which
  // address was used.
  for (uint32_t i = 0; i < 0x400; i++) Memory.ROM[0x100000 + i] = uint8_t(i);
  // Offset mode, signed offset: pointer 0x10 + -1.
  Pointer(0x000010);
  W(0x4814, 0xFF);
  W(0x4815, 0xFF);
  W(0x4818, 0x0A);
  EXPECT_EQ(R(0x4810), 0x0F);
  // The offset steps after the read, from 0xFFFF to 0.
  EXPECT_EQ(R(0x4814) | R(0x4815) << 8, 0x0000);
  // Step 0x0100 on the pointer; 0xFFFF signed steps back.
  Pointer(0x000020);
  W(0x4816, 0x00);
  W(0x4817, 0x01);
  W(0x4818, 0x01);
  EXPECT_EQ(R(0x4810), 0x20);
  EXPECT_EQ(R(0x4810), 0x20);  // byte 0x120
  EXPECT_EQ(R(0x4812), 0x02);
  // The pointer stands at 0x220 after two steps of 0x100. The read returns 0x20 from there, and
  // the step of -1 leaves 0x21F.
  W(0x4816, 0xFF);
  W(0x4817, 0xFF);
  W(0x4818, 0x05);
  EXPECT_EQ(R(0x4810), 0x20);
  EXPECT_EQ(R(0x4811) | R(0x4812) << 8, 0x021F);
  // Port 2: moves the pointer by the offset, or doubles the offset.
  Pointer(0x000030);
  W(0x4814, 0x03);
  W(0x4815, 0x00);
  W(0x4818, 0x60);
  EXPECT_EQ(R(0x481A), 0x33);
  EXPECT_EQ(R(0x4811), 0x33);
  W(0x4818, 0x70);
  EXPECT_EQ(R(0x481A), 0x36);
  EXPECT_EQ(R(0x4814), 0x06);
  // Writing both offset bytes with adjustment 0x40 adds the offset once per write.
  Pointer(0x000100);
  W(0x4818, 0x42);
  W(0x4814, 0x10);
  W(0x4815, 0x00);
  EXPECT_EQ(R(0x4811) | R(0x4812) << 8, 0x0110);
  // Writing the high byte alone is enough to add the offset 0x10 again, which takes the pointer
  // from 0x110 to 0x120.
  W(0x4815, 0x00);
  EXPECT_EQ(R(0x4811) | R(0x4812) << 8, 0x0120);
}

TEST_F(SPC7110, ModeWriteNeedsAWholePointer) {
  W(0x4818, 0x0A);
  EXPECT_EQ(R(0x4818), 0x00);
  EXPECT_EQ(R(0x4810), 0);
}

TEST_F(SPC7110, MultiplyAndDivideAgainstWideOracles) {
  auto mul = [](uint16_t a, uint16_t b, bool sign) {
    // The sign mode goes first because a write to $482E clears the arithmetic registers and would
    // wipe operands already set.
    W(0x482E, sign ? 1 : 0);
    W(0x4820, uint8_t(a));
    W(0x4821, uint8_t(a >> 8));
    W(0x4824, uint8_t(b));
    W(0x4825, uint8_t(b >> 8));
    return uint32_t(R(0x4828) | R(0x4829) << 8 | R(0x482A) << 16 | uint32_t(R(0x482B)) << 24);
  };
  auto div = [](uint32_t a, uint16_t b, bool sign, uint16_t &rem) {
    W(0x482E, sign ? 1 : 0);
    W(0x4820, uint8_t(a));
    W(0x4821, uint8_t(a >> 8));
    W(0x4822, uint8_t(a >> 16));
    W(0x4823, uint8_t(a >> 24));
    W(0x4826, uint8_t(b));
    W(0x4827, uint8_t(b >> 8));
    rem = uint16_t(R(0x482C) | R(0x482D) << 8);
    EXPECT_EQ(R(0x482F), 0x80);
    return uint32_t(R(0x4828) | R(0x4829) << 8 | R(0x482A) << 16 | uint32_t(R(0x482B)) << 24);
  };
  EXPECT_EQ(mul(0xFFFF, 2, true), 0xFFFFFFFEu);
  EXPECT_EQ(mul(0xFFFF, 2, false), 0x0001FFFEu);
  uint16_t rem;
  // Division truncates towards zero, so -7 / 2 is -3 with remainder -1, read back as 0xFFFF.
  EXPECT_EQ(div(uint32_t(-7), 2, true, rem), uint32_t(-3));
  EXPECT_EQ(rem, 0xFFFF);
  EXPECT_EQ(div(0x12345678, 0, true, rem), 0u);
  EXPECT_EQ(rem, 0x5678);
  EXPECT_EQ(div(0x80000000u, 0xFFFF, true, rem), 0x80000000u) << "INT32_MIN / -1 wraps";
  EXPECT_EQ(rem, 0);
  std::mt19937 rng(2);
  for (int i = 0; i < 2000; i++) {
    uint16_t a = uint16_t(rng()), b = uint16_t(rng());
    EXPECT_EQ(mul(a, b, true), uint32_t(int64_t(int16_t(a)) * int16_t(b)));
    EXPECT_EQ(mul(a, b, false), uint32_t(uint64_t(a) * b));
    uint32_t n = rng();
    if (i < 50) n = i % 2 ? uint32_t(INT32_MIN) : uint32_t(INT32_MAX);
    // The reference division below cannot take zero, and that case has its own check above.
    // Working in 64 bits also keeps INT32_MIN / -1 from overflowing there.
    if (b == 0) continue;
    int64_t q = int64_t(int32_t(n)) / int16_t(b);
    EXPECT_EQ(div(n, b, true, rem), uint32_t(q));
    EXPECT_EQ(rem, uint16_t(int64_t(int32_t(n)) - q * int16_t(b)));
    EXPECT_EQ(div(n, b, false, rem), n / b);
    EXPECT_EQ(rem, n % b);
  }
  W(0x482E, 0x00);
  EXPECT_EQ(R(0x4828), 0) << "$482E clears the arithmetic registers";
}

TEST_F(SPC7110, BatteryRamReadMapping) {
  W(0x4830, 0x80);
  EXPECT_EQ(Memory.ReadMap[0x006], MapEntry(BlockHiRomSram));
  EXPECT_EQ(Memory.ReadMap[0x307], MapEntry(BlockHiRomSram));
  W(0x4830, 0x00);
  EXPECT_EQ(Memory.ReadMap[0x006], MapEntry(BlockReadOnlySram));
}

// ---- the clock ----

void SetDigits(int yy, int month, int day, int hour, int minute, int second, int weekday) {
  const int f[6] = {second, minute, hour, day, month, yy};
  for (int i = 0; i < 6; i++) {
    // Each field is stored with its units digit first: 56 seconds become 6 in digit 0 and 5 in
    // digit 1.
    RTCData.Digits[2 * i] = uint8_t(f[i] % 10);
    RTCData.Digits[2 * i + 1] = uint8_t(f[i] / 10);
  }
  RTCData.Digits[12] = uint8_t(weekday);
}
int Field(int i) { return RTCData.Digits[2 * i + 1] * 10 + RTCData.Digits[2 * i]; }

TEST_F(SPC7110, ClockReadAndWriteProtocol) {
  SetDigits(95, 7, 14, 12, 34, 56, 5);
  // With no host time passed, the clock has nothing to advance and the digits stay as set.
  RTCData.LastTime = Now;
  W(0x4840, 0x01);
  EXPECT_EQ(R(0x4842), 0x80);
  EXPECT_EQ(R(0x4842), 0x00);
  W(0x4841, 0x0C);
  W(0x4841, 0x00);
  for (int i = 0; i < 13; i++) EXPECT_EQ(R(0x4841), RTCData.Digits[i]) << i;
  EXPECT_EQ(R(0x4841), 0) << "cell 13";
  R(0x4841);
  R(0x4841);
  EXPECT_EQ(SPC7110Registers.rtc_index, 0u) << "wraps from 15 to 0";
  W(0x4841, 0x03);
  EXPECT_EQ(SPC7110Registers.rtc_state, 2u) << "a command only when waiting for one";
  // Write mode: 13 digits, then disabling advances by the time since.
  W(0x4840, 0x00);
  W(0x4840, 0x01);
  W(0x4841, 0x03);
  W(0x4841, 0x00);
  const uint8_t digits[13] = {0, 0, 0, 3, 3, 2, 8, 2, 2, 0, 0, 0, 1};  // 2000-02-28 23:30:00
  for (uint8_t v : digits) W(0x4841, v);
  // 23:30 plus 45 minutes is 00:15 the next day, so the minute, hour, day and weekday all have to
  // carry.
  Now += 45 * 60;
  W(0x4840, 0x00);
  EXPECT_EQ(Field(3), 29) << "2000 is a leap year";
  EXPECT_EQ(Field(4), 2);
  EXPECT_EQ(Field(2), 0);
  EXPECT_EQ(Field(1), 15);
  EXPECT_EQ(RTCData.Digits[12], 2);
  EXPECT_EQ(RTCData.LastTime, Now);
}

TEST_F(SPC7110, ClockControlCells) {
  SetDigits(90, 2, 28, 23, 59, 45, 0);
  RTCData.LastTime = Now;
  W(0x4840, 0x01);
  W(0x4841, 0x03);
  W(0x4841, 0x0D);
  W(0x4841, 0x08);  // index 13, bit 3: seconds to 0, rounding 45 up a minute
  EXPECT_EQ(Field(0), 0);
  Now += 1;
  SPC7110UpdateClock(0);
  // The pending minute turns 23:59 into 00:00, which carries on into the day and the month.
  EXPECT_EQ(Field(1), 0) << "the next update adds one minute more";
  EXPECT_EQ(Field(4), 3) << "1990 is no leap year";
  EXPECT_EQ(Field(3), 1);
  // Stop bit in cell 15: no advance, the host time still taken.
  SPC7110Registers.rtc_control[2] = 0x02;
  int minute = Field(1);
  Now += 600;
  SPC7110UpdateClock(0);
  EXPECT_EQ(Field(1), minute);
  // Taking the host time while stopped means the 600 seconds are dropped, not caught up when the
  // clock runs again.
  EXPECT_EQ(RTCData.LastTime, Now);
  // Invalid month digits skip the advance.
  SPC7110Registers.rtc_control[2] = 0;
  RTCData.Digits[8] = 9;
  RTCData.Digits[9] = 9;
  Now += 600;
  SPC7110UpdateClock(0);
  EXPECT_EQ(Field(1), minute);
}

TEST_F(SPC7110, ClockAgainstGmtime) {
  std::mt19937 rng(8);
  for (int i = 0; i < 300; i++) {
    const int64_t start = 631152000 + int64_t(rng() % 2000000000u);  // from 1990
    // Up to about 578 days, enough to cross month ends, year ends and leap days in one update.
    // Only the difference in Now counts, so it need not match the start date.
    const uint32_t diff = 1 + rng() % 50000000;
    time_t ts = time_t(start);
    tm a;
    gmtime_r(&ts, &a);
    SetDigits(a.tm_year % 100, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec, a.tm_wday);
    RTCData.LastTime = Now;
    Now += diff;
    SPC7110UpdateClock(0);
    ts = time_t(start + diff);
    tm b;
    gmtime_r(&ts, &b);
    if (b.tm_year + 1900 >= 2090) continue;  // outside the two-digit years
    EXPECT_EQ(Field(5), b.tm_year % 100);
    EXPECT_EQ(Field(4), b.tm_mon + 1);
    EXPECT_EQ(Field(3), b.tm_mday);
    EXPECT_EQ(Field(2) * 3600 + Field(1) * 60 + Field(0), b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec);
    EXPECT_EQ(RTCData.Digits[12], b.tm_wday);
  }
}

TEST_F(SPC7110, SnapshotRoundTripContinuesTheStream) {
  std::vector<uint8_t> pixels(512);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t((i * 5 / 7) & 3);
  Put(0x3000, Spc7110Encoder().Bytes(pixels, 1));
  std::vector<uint8_t> want = Planar(pixels, 1);
  SPC7110Decompressor.Initialize(1, 0x3000, 0);
  for (int i = 0; i < 50; i++) ASSERT_EQ(SPC7110Decompressor.ReadByte(), want[size_t(i)]);
  Pointer(0x123456);
  SPC7110PreSaveState();
  // Copied because the test goes on to read and reset before loading. The 30 extra reads move the
  // decoder away from byte 50, so only a real restore can continue there.
  SSPC7110SnapshotState saved = SPC7110SnapshotState;
  for (int i = 0; i < 30; i++) SPC7110Decompressor.ReadByte();
  SPC7110Reset();
  SPC7110SnapshotState = saved;
  SPC7110PostLoadState();
  for (int i = 50; i < 120; i++) EXPECT_EQ(SPC7110Decompressor.ReadByte(), want[size_t(i)]) << i;
  EXPECT_EQ(R(0x4813), 0x12);
  // Values from a file stay inside the ring and the tables.
  SPC7110SnapshotState.decomp_buffer_rdoffset = 1000;
  SPC7110SnapshotState.decomp_buffer_length = 500;
  SPC7110SnapshotState.context[3].index = 200;
  SPC7110PostLoadState();
  EXPECT_LT(SPC7110Decompressor.decomp_buffer_rdoffset, 64u);
  EXPECT_LE(SPC7110Decompressor.decomp_buffer_length, 64u);
  EXPECT_LE(SPC7110Decompressor.context[3].index, 52);
  // More than three times round the 64-byte ring, so a bad position or table index would get used.
  for (int i = 0; i < 200; i++) SPC7110Decompressor.ReadByte();
}

}  // namespace
