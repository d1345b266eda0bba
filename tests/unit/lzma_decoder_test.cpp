// LZMA decoding as the JMA reader uses it: property records, round trips
// against an independent encoder, window flushing and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../data/jma/lzma_fixture.h"
#include "cart/archive/lzma.h"

using namespace JMA;

namespace {

// Records every write so the block structure of the output can be checked.
class RecordingOut : public out_stream {
 public:
  bool overflow() override { return false; }
  uint32_t written() override { return uint32_t(data.size()); }
  int write(const void *p, uint32_t n, uint32_t *processed) override {
    writes.push_back(n);
    data.insert(data.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
    *processed = n;
    return 0;
  }
  std::vector<uint8_t> data;
  std::vector<uint32_t> writes;
};

std::vector<uint8_t> Record(uint8_t d, uint8_t a, uint8_t b, uint8_t c, uint8_t e) {
  return {d, a, b, c, e};
}

int Decode(const std::vector<uint8_t> &stream, uint32_t expected, std::vector<uint8_t> *out = nullptr) {
  buffer_in_stream in(stream.data(), uint32_t(stream.size()));
  RecordingOut o;
  int r = lzma_decode_code(in, o, expected);
  if (out) *out = o.data;
  return r;
}

// Range encoder for hand-made symbol sequences. Every bit below goes through
// a probability the decoder has not used yet, so all of them are coded at
// the starting probability of one half.
std::vector<uint8_t> EncodeFreshBits(const std::vector<int> &bits) {
  std::vector<uint8_t> out = {93, 0x00, 0x01, 0x00, 0x00};  // lc 3, lp 0, pb 2, 64 KiB
  uint64_t low = 0;
  uint32_t range = 0xFFFFFFFFu;
  uint8_t cache = 0;
  uint64_t cache_size = 1;
  auto shift_low = [&] {
    if (low < 0xFF000000u || low > 0xFFFFFFFFu) {
      uint8_t carry = uint8_t(low >> 32);
      uint8_t temp = cache;
      do {
        out.push_back(uint8_t(temp + carry));
        temp = 0xFF;
      } while (--cache_size != 0);
      cache = uint8_t(low >> 24);
    }
    cache_size++;
    low = (low & 0x00FFFFFF) << 8;
  };
  for (int b : bits) {
    uint32_t bound = (range >> 11) * 1024;
    if (b) {
      low += bound;
      range -= bound;
    } else {
      range = bound;
    }
    while (range < (1u << 24)) {
      range <<= 8;
      shift_low();
    }
  }
  for (int i = 0; i < 5; i++) shift_low();
  return out;
}

// Literal 'A' (0x41) as a plain literal: is-match 0, then its eight bits.
const std::vector<int> kLiteralA = {0, 0, 1, 0, 0, 0, 0, 0, 1};
// A match of length 2 (choice 0, low tree 000) whose slot bits follow.
std::vector<int> MatchWithSlot(std::vector<int> slot_bits) {
  std::vector<int> b = kLiteralA;
  b.insert(b.end(), {1, 0, 0, 0, 0, 0});
  b.insert(b.end(), slot_bits.begin(), slot_bits.end());
  return b;
}

#define REQUIRE_ENCODER() \
  if (!jmafix::HaveEncoder()) GTEST_SKIP() << "liblzma not available to build fixtures"

}  // namespace

TEST(LzmaProperties, RecordsAreCheckedAndDictionaryIsBigEndian) {
  struct Case {
    std::vector<uint8_t> record;
    int result;
    uint32_t lc, lp, pb, dict;
  } cases[] = {
      {Record(93, 0x00, 0x40, 0x00, 0x00), LZMA_RESULT_OK, 3, 0, 2, 0x400000},
      {Record(93, 0x00, 0x00, 0x40, 0x00), LZMA_RESULT_OK, 3, 0, 2, 0x4000},
      {Record(224, 0x00, 0x01, 0x00, 0x00), LZMA_RESULT_OK, 8, 4, 4, 0x10000},
      {Record(225, 0x00, 0x01, 0x00, 0x00), LZMA_RESULT_PROPERTIES, 0, 0, 0, 0},
      {Record(93, 0x10, 0x00, 0x00, 0x00), LZMA_RESULT_OK, 3, 0, 2, 0x10000000},
      {Record(93, 0x10, 0x00, 0x00, 0x01), LZMA_RESULT_PROPERTIES, 0, 0, 0, 0},
      {{93, 0x00, 0x40}, LZMA_RESULT_PROPERTIES, 0, 0, 0, 0},
      {{}, LZMA_RESULT_PROPERTIES, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "record byte " << (c.record.empty() ? -1 : c.record[0]));
    buffer_in_stream in(c.record.data(), uint32_t(c.record.size()));
    lzma_decoder d;
    ASSERT_EQ(d.read_properties(&in, 1000), c.result);
    if (c.result == LZMA_RESULT_OK) {
      EXPECT_EQ(d.lc, c.lc);
      EXPECT_EQ(d.lp, c.lp);
      EXPECT_EQ(d.pb, c.pb);
      EXPECT_EQ(d.dictionary_size, c.dict);
    }
  }
}

TEST(LzmaDecode, ZeroLengthNeedsOnlyTheRecord) {
  // Nothing to produce: the range-coder bytes, present or not, are never judged.
  EXPECT_EQ(Decode({93, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0), LZMA_RESULT_OK);
  EXPECT_EQ(Decode({93, 0, 1, 0, 0}, 0), LZMA_RESULT_OK);
  EXPECT_EQ(Decode({93, 0, 1, 0, 0, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0x55}, 0), LZMA_RESULT_OK);
}

TEST(LzmaDecode, ZeroInputDecodesToZeroLiteralsWithTheWidestCoders) {
  // Zero bytes always take the 0 branch: literals 0x00 through 4096 literal coders.
  std::vector<uint8_t> s = {224, 0, 1, 0, 0};
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(s, 5000, &out), LZMA_RESULT_OK);
  EXPECT_EQ(out, std::vector<uint8_t>(5000, 0));
}

TEST(LzmaDecode, MatchOrRepeatBeforeAnyOutputIsADataError) {
  // All-ones range-coder data decode as a (repeated) match as the first symbol.
  std::vector<uint8_t> s = {93, 0, 1, 0, 0, 0};
  s.insert(s.end(), 64, 0xFF);
  EXPECT_EQ(Decode(s, 10), LZMA_RESULT_DATA);
}

TEST(LzmaDecode, HandMadeSymbolsCheckDistancesAndSlots) {
  std::vector<uint8_t> out;
  // Distance 0 after one byte repeats it: the control case for the encoder.
  ASSERT_EQ(Decode(EncodeFreshBits(MatchWithSlot({0, 0, 0, 0, 0, 0})), 3, &out), LZMA_RESULT_OK);
  EXPECT_EQ(out, std::vector<uint8_t>({'A', 'A', 'A'}));
  // Distance 1 reaches before the first byte.
  EXPECT_EQ(Decode(EncodeFreshBits(MatchWithSlot({0, 0, 0, 0, 0, 1})), 3), LZMA_RESULT_DATA);
  // Slot 63 (the published end marker's slot) and slot 56 lie past the defined 56.
  EXPECT_EQ(Decode(EncodeFreshBits(MatchWithSlot({1, 1, 1, 1, 1, 1})), 3), LZMA_RESULT_DATA);
  EXPECT_EQ(Decode(EncodeFreshBits(MatchWithSlot({1, 1, 1, 0, 0, 0})), 3), LZMA_RESULT_DATA);
  // A short repeat (is-match 1, is-rep 1, rep-g0 0, rep0-long 0) before any byte.
  EXPECT_EQ(Decode(EncodeFreshBits({1, 1, 0, 0}), 3), LZMA_RESULT_DATA);
}

TEST(LzmaDecode, RoundTripsAcrossCoderParameters) {
  REQUIRE_ENCODER();
  struct Case {
    size_t size;
    uint32_t dict, lc, lp, pb;
  } cases[] = {
      {1, 1u << 16, 3, 0, 2},     {4096, 1u << 16, 0, 2, 0}, {70000, 1u << 12, 4, 0, 4},
      {70000, 1u << 20, 1, 3, 1}, {300000, 1u << 14, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " lc " << c.lc << " lp " << c.lp << " pb " << c.pb);
    std::vector<uint8_t> data = jmafix::Pattern(c.size, uint32_t(c.size));
    std::vector<uint8_t> s = jmafix::Compress(data, c.dict, c.lc, c.lp, c.pb);
    ASSERT_GE(s.size(), 10u);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(s, uint32_t(data.size()), &out), LZMA_RESULT_OK);
    EXPECT_EQ(out, data);
    // A prefix decodes to the prefix: decoding stops at the length asked for.
    ASSERT_EQ(Decode(s, uint32_t(data.size() / 2), &out), LZMA_RESULT_OK);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(out.size(), data.size() / 2);
  }
}

TEST(LzmaDecode, LongOutputArrivesInSeveralBlocksThatJoinToTheWhole) {
  REQUIRE_ENCODER();
  // 5 MB with a 16 KiB dictionary: the window reserve (2 MiB) forces moves.
  std::vector<uint8_t> data = jmafix::Pattern(5u << 20, 7);
  std::vector<uint8_t> s = jmafix::Compress(data, 1u << 14);
  buffer_in_stream in(s.data(), uint32_t(s.size()));
  RecordingOut o;
  ASSERT_EQ(lzma_decode_code(in, o, uint32_t(data.size())), LZMA_RESULT_OK);
  EXPECT_GE(o.writes.size(), 3u);
  // Blocks of about the reserve: a move keeps up to 272 bytes of a match beyond the limit.
  for (size_t i = 0; i + 1 < o.writes.size(); i++) EXPECT_GE(o.writes[i], 0x200000u - 272);
  EXPECT_TRUE(o.data == data);
}

TEST(LzmaDecode, ShortOutputBufferKeepsWhatFitsAndFails) {
  REQUIRE_ENCODER();
  std::vector<uint8_t> data = jmafix::Pattern(10000, 3);
  std::vector<uint8_t> s = jmafix::Compress(data);
  std::vector<uint8_t> dest(4100, 0xEE);
  buffer_in_stream in(s.data(), uint32_t(s.size()));
  buffer_out_stream out(dest.data(), 4000);
  EXPECT_EQ(lzma_decode_code(in, out, uint32_t(data.size())), LZMA_RESULT_OUTPUT);
  EXPECT_TRUE(out.overflow());
  EXPECT_EQ(out.written(), 4000u);
  EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 4000, data.begin()));
  EXPECT_EQ(dest[4000], 0xEE);  // nothing past the capacity
}

TEST(LzmaDecode, TruncatedStreamIsPaddedWithZeros) {
  REQUIRE_ENCODER();
  std::vector<uint8_t> data = jmafix::Pattern(50000, 5);
  std::vector<uint8_t> s = jmafix::Compress(data);
  for (size_t keep : {size_t(5), size_t(11), s.size() / 3, s.size() - 20}) {
    std::vector<uint8_t> cut(s.begin(), s.begin() + long(keep));
    std::vector<uint8_t> out;
    int r = Decode(cut, uint32_t(data.size()), &out);
    EXPECT_TRUE(r == LZMA_RESULT_OK || r == LZMA_RESULT_DATA) << r;
    if (r == LZMA_RESULT_OK) {
      EXPECT_EQ(out.size(), data.size());
    }
  }
}

TEST(LzmaDecode, BoolEntryPointsAgreeWithTheLength) {
  REQUIRE_ENCODER();
  std::vector<uint8_t> data = jmafix::Pattern(20000, 9);
  std::vector<uint8_t> s = jmafix::Compress(data);
  std::vector<uint8_t> dest(data.size());
  EXPECT_TRUE(lzma_decode_buffer(s.data(), uint32_t(s.size()), dest.data(), uint32_t(dest.size())));
  EXPECT_EQ(dest, data);
  // A text sink counts what it got.
  std::string text;
  text_out_stream t(text);
  buffer_in_stream in(s.data(), uint32_t(s.size()));
  EXPECT_TRUE(lzma_decode(in, uint32_t(s.size()), t, 1234));
  EXPECT_EQ(text.size(), 1234u);
  EXPECT_EQ(0, memcmp(text.data(), data.data(), 1234));
}
