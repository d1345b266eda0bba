// IPS, UPS and BPS application on memory images: the formats' main paths,
// their checks, and that a failing patch leaves the image untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "cart/patch.h"
#include "patch_encoders.h"
#include "settings.h"

using namespace patchenc;

namespace {

// An image in a room of `room` bytes; bytes past the image hold a marker.
struct Rom {
  // The length of room is the capacity given to the apply functions and stays fixed, while size
  // follows the image as a patch grows or shrinks it.
  Bytes room;
  uint32_t size;
  Rom(const Bytes &image, size_t room_size) : room(room_size, 0), size(uint32_t(image.size())) {
    std::copy(image.begin(), image.end(), room.begin());
  }
  Bytes Image() const { return Bytes(room.begin(), room.begin() + size); }
  uint32_t Capacity() const { return uint32_t(room.size()); }
};

// The helpers Ips, Ups and Bps hide the encoders of the same names inside the tests, so a test
// calls Ups(r, p) to apply a patch and patchenc::Ups(source, target) to build one.
class PatchTest : public testing::Test {
 protected:
  void SetUp() override {
    EmulatorSettings.IgnorePatchChecksum = false;
    EmulatorSettings.PatchKind = 0;
  }
  void TearDown() override { EmulatorSettings.IgnorePatchChecksum = false; }
  // The body starts after the "PATCH" magic; header is the number of bytes, 0 or 512 here, by
  // which record offsets exceed image offsets.
  bool Ips(Rom &r, const Bytes &body, int32_t header = 0) {
    return QvlApplyIPSBuffer(body.data(), body.size(), header, r.room.data(), r.Capacity(), r.size);
  }
  bool Ups(Rom &r, const Bytes &p) { return QvlApplyUPSBuffer(p.data(), p.size(), r.room.data(), r.Capacity(), r.size); }
  bool Bps(Rom &r, const Bytes &p) { return QvlApplyBPSBuffer(p.data(), p.size(), r.room.data(), r.Capacity(), r.size); }
  // Applies and expects a failure that changes nothing.
  template <class F>
  void ExpectRejected(Rom &r, F apply) {
    // Copies the whole room rather than Image(), so a stray write between the image's end and the
    // capacity shows as well.
    Bytes before = r.room;
    uint32_t size = r.size;
    EXPECT_FALSE(apply(r));
    EXPECT_EQ(r.size, size);
    EXPECT_TRUE(r.room == before);
    // Holds just when no patch has succeeded before in the same test, so a successful application
    // has to come after the rejections.
    EXPECT_EQ(EmulatorSettings.PatchKind, 0);
  }
};

constexpr uint32_t kMax = 0xC00000;

}  // namespace

TEST_F(PatchTest, IpsRecordsRunsAndGrowth) {
  Rom r(Bytes(0x10000, 0x11), 0x20000);
  // The last record starts 0x10 bytes past the 0x10000-byte image, so the image grows to 0x10010 +
  // 2 = 0x10012.
  Bytes body = patchenc::Ips().Record(0x100, {'a', 'b', 'c'}).Run(0x200, 10, 0x55).Record(0x10010, {9, 8}).End();
  ASSERT_TRUE(Ips(r, body));
  EXPECT_EQ(EmulatorSettings.PatchKind, 1);
  EXPECT_EQ(r.size, 0x10012u);
  EXPECT_EQ(0, memcmp(&r.room[0x100], "abc", 3));
  EXPECT_EQ(r.room[0xFF], 0x11);
  for (int i = 0; i < 10; i++) EXPECT_EQ(r.room[0x200 + i], 0x55);
  EXPECT_EQ(r.room[0x20A], 0x11);
  EXPECT_EQ(r.room[0x10010], 9);
  EXPECT_EQ(r.room[0x10011], 8);
}

TEST_F(PatchTest, IpsWithCopierHeaderWritesLowerAndDropsHeaderBytes) {
  Rom r(Bytes(0x1000, 0), 0x2000);
  // The first record covers file offsets 0x1F8-0x207: only 0x200 on reach the image.
  Bytes data(16);
  for (int i = 0; i < 16; i++) data[size_t(i)] = uint8_t(0xA0 + i);
  // With 512 taken off, 0x1F8 becomes -8, so the first 8 data bytes are dropped and 0xA8 lands at
  // 0; 0x400 becomes 0x200, and the run at 0x10-0x13 lies wholly in the header and vanishes.
  Bytes body = patchenc::Ips().Record(0x1F8, data).Record(0x400, {7}).Run(0x10, 4, 0xEE).End();
  ASSERT_TRUE(Ips(r, body, 512));
  for (int i = 0; i < 8; i++) EXPECT_EQ(r.room[size_t(i)], 0xA8 + i);
  EXPECT_EQ(r.room[0x200], 7);
  EXPECT_EQ(r.room[0x400], 0);
  EXPECT_EQ(r.size, 0x1000u);
}

TEST_F(PatchTest, IpsRecordsMayEndExactlyAtTheLimit) {
  Rom r(Bytes(0x100000, 0), kMax);
  ASSERT_TRUE(Ips(r, patchenc::Ips().Record(kMax - 2, {1, 2}).End()));
  EXPECT_EQ(r.size, kMax);
  EXPECT_EQ(r.room[kMax - 1], 2);
  Rom h(Bytes(0x100000, 0), kMax + 0x200);
  // The header moves the limit in file offsets up as well: kMax + 0x200 - 4 becomes kMax - 4, and
  // 4 bytes end exactly at kMax.
  ASSERT_TRUE(Ips(h, patchenc::Ips().Run(kMax + 0x200 - 4, 4, 3).End(), 512));
  EXPECT_EQ(h.size, kMax);
}

TEST_F(PatchTest, IpsFailuresLeaveTheImageAsItWas) {
  // The room is 0x200 bytes larger than kMax, so a write at kMax still fits in memory and it is
  // the size limit that must refuse it.
  Rom r(Bytes(0x100000, 0x22), kMax + 0x200);
  // A valid record without an end marker. Several cases begin with it and fail later on, which
  // shows that bytes from an earlier record don't remain.
  const Bytes good = patchenc::Ips().Record(0x10, {1, 2, 3}).body;
  // The limit cases end one byte too far: kMax - 2 + 3, kMax - 1 + 2 and, less the 512-byte
  // header, kMax - 1 + 2. In the cut run, length 0 announces a run and count 3 follows, but the
  // value byte is absent.
  struct Case {
    const char *what;
    Bytes body;
    int32_t header;
  } cases[] = {
      {"record one byte past the limit", patchenc::Ips{good}.Record(kMax - 2, {1, 2, 3}).End(), 0},
      {"run one byte past the limit", patchenc::Ips{good}.Run(kMax - 1, 2, 9).End(), 0},
      {"past the limit with a header", patchenc::Ips{good}.Record(kMax + 0x200 - 1, {1, 2}).End(), 512},
      {"no end marker", good, 0},
      {"data cut short", Bytes(good.begin(), good.end() - 1), 0},
      {"run cut short", Bytes({0, 0, 5, 0, 0, 0, 3}), 0},
      {"empty", Bytes(), 0},
      {"offset cut short", Bytes({0, 1}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRejected(r, [&](Rom &rom) { return Ips(rom, c.body, c.header); });
  }
}

TEST_F(PatchTest, IpsTruncationOnlyShrinks) {
  // The cut is the size stored after the end marker, counted with the header: 0x080200 - 0x200
  // gives 0x080000. 0x180000 exceeds the 0x100000-byte image and leaves its size alone.
  struct Case {
    uint32_t cut;
    int32_t header;
    uint32_t size;
  } cases[] = {
      {0x080000, 0, 0x080000},   {0x180000, 0, 0x100000}, {0x080200, 512, 0x080000},
      {0x000100, 512, 0x100000},  // below the header: no size
  };
  for (const Case &c : cases) {
    Rom r(Bytes(0x100000, 1), 0x200000);
    ASSERT_TRUE(Ips(r, patchenc::Ips().EndTruncate(c.cut), c.header));
    EXPECT_EQ(r.size, c.size) << std::hex << c.cut;
  }
  // One or two bytes after the end marker are no size.
  Rom r(Bytes(0x1000, 1), 0x2000);
  Bytes b = patchenc::Ips().End();
  b.push_back(0);
  b.push_back(0);
  ASSERT_TRUE(Ips(r, b));
  EXPECT_EQ(r.size, 0x1000u);
}

TEST_F(PatchTest, UpsAppliesForwardAndBackward) {
  struct Case {
    size_t from, to;
  } cases[] = {{0x8000, 0x8000}, {0x8000, 0x10000}, {0x10000, 0x6000}, {1, 0x300}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Bytes source = Image(c.from, 1);
    Bytes target = Image(c.to, 2);
    std::copy(source.begin(), source.begin() + long(std::min(c.from, c.to) / 2), target.begin());
    Bytes p = patchenc::Ups(source, target);
    Rom r(source, 0x20000);
    ASSERT_TRUE(Ups(r, p));
    EXPECT_EQ(EmulatorSettings.PatchKind, 3);
    EXPECT_TRUE(r.Image() == target);
    // Bytes past a shrunk image are cleared.
    if (c.to < c.from) {
      // Past the target's end the encoder XORs each source byte with 0, so the patch holds the
      // byte itself and applying it leaves 0.
      EXPECT_TRUE(std::all_of(r.room.begin() + long(c.to), r.room.begin() + long(c.from), [](uint8_t v) { return v == 0; }));
    }
    EmulatorSettings.PatchKind = 0;
    ASSERT_TRUE(Ups(r, p));  // the patched image matches the output CRC: reverse
    EXPECT_TRUE(r.Image() == source);
  }
}

TEST_F(PatchTest, UpsChecks) {
  Bytes source = Image(0x4000, 3), target = Image(0x4000, 4);
  Bytes p = patchenc::Ups(source, target);
  Rom r(source, 0x8000);

  ASSERT_GT(p.size(), 12u);
  Bytes bad_patch_crc(p);
  bad_patch_crc[p.size() - 1] ^= 1;
  Bytes wrong_output(p);  // a hunk byte changed and the patch CRC made to match again
  // Index 8 follows the 4-byte magic and two sizes of two bytes each (0x4000 needs two). It begins
  // the first skip count, where flipping 0x40 moves the hunks by 64 bytes.
  wrong_output[8] ^= 0x40;
  wrong_output.resize(wrong_output.size() - 4);
  PutLE32(wrong_output, Crc(wrong_output));
  Bytes huge = {'U', 'P', 'S', '1'};  // output one byte beyond the limit
  PutNumber(huge, source.size());
  PutNumber(huge, kMax + 1);
  huge = Finish(huge, Crc(source), 0);
  for (const Bytes *b : {&bad_patch_crc, &wrong_output, &huge}) {
    ExpectRejected(r, [&](Rom &rom) { return Ups(rom, *b); });
  }
  // One byte less than the smallest UPS file: 4 for the magic, 1 for each size and 12 for the CRCs
  // make 18.
  ExpectRejected(r, [&](Rom &rom) { return Ups(rom, Bytes(p.begin(), p.begin() + 17)); });
  Bytes not_ups(p);
  not_ups[3] = '2';
  ExpectRejected(r, [&](Rom &rom) { return Ups(rom, not_ups); });
  // Another dump matches neither CRC.
  Rom other(Image(0x4000, 5), 0x8000);
  ExpectRejected(other, [&](Rom &rom) { return Ups(rom, p); });
  // Unless the image checks are off; the patch's own CRC still counts.
  EmulatorSettings.IgnorePatchChecksum = true;
  ExpectRejected(other, [&](Rom &rom) { return Ups(rom, bad_patch_crc); });
  ASSERT_TRUE(Ups(other, p));
  EXPECT_EQ(EmulatorSettings.PatchKind, 3);
}

TEST_F(PatchTest, BpsRoundTripAndCopyActions) {
  Bytes source = Image(0x6000, 6);
  Bytes target(source.begin(), source.begin() + 0x5000);
  for (size_t i = 0x1000; i < 0x1100; i++) target[i] ^= 0x5A;
  target.insert(target.end(), 0x2345, 0x77);
  Rom r(source, 0x10000);
  ASSERT_TRUE(Bps(r, BpsEncode(source, target)));
  EXPECT_EQ(EmulatorSettings.PatchKind, 2);
  EXPECT_TRUE(r.Image() == target);

  // Source copies move back and forth; an overlapping target copy repeats output.
  Bytes src = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // Source and target copies keep separate offsets: after the target copy, the last source copy
  // goes on from 4, and -4 leads to 0. The target copy reads 5-9 while it writes 7-11, so it needs
  // bytes it has just written and must go one byte at a time, in ascending order.
  Bytes want = {'7', '8', '9', '2', '3', 'x', 'y', 'x', 'y', 'x', 'y', 'x', '0'};
  Bytes p = patchenc::Bps(src.size(), want.size())
                .SourceCopy(3, 7)    // "789", source offset 7 -> 10
                .SourceCopy(2, -8)   // "23", 10 - 8 = 2 -> 4
                .TargetRead({'x', 'y'})
                .TargetCopy(5, 5)    // from target offset 5: x y x y x
                .SourceCopy(1, -4)   // "0"
                .End(Crc(src), Crc(want));
  Rom s(src, 64);
  ASSERT_TRUE(Bps(s, p));
  EXPECT_TRUE(s.Image() == want);
}

TEST_F(PatchTest, BpsChecksAndBounds) {
  Bytes source = Image(0x2000, 7);
  Bytes target = Image(0x2000, 8);
  Bytes good = BpsEncode(source, target);
  Rom r(source, 0x4000);
  const uint32_t sc = Crc(source);

  Bytes wrong_target = patchenc::Bps(0x2000, 0x2000).SourceRead(0x2000).End(sc, Crc(target));
  Bytes bad_crc(good);
  bad_crc[good.size() - 5] ^= 1;  // the target CRC; the patch CRC no longer matches
  // Claims 100 bytes of data where only 5 remain before the footer.
  Bytes short_read = patchenc::Bps(0x2000, 200).b;
  // An action number holds the length minus 1 above a two-bit kind: 99 stands for 100 bytes, kind
  // 1 for a target read.
  PutNumber(short_read, (99u << 2) | 1);
  short_read.insert(short_read.end(), 5, 1);
  short_read = Finish(short_read, sc, 0);
  // Claims 127 bytes of metadata where there are 3.
  Bytes long_meta = patchenc::Bps(0x2000, 0, "mmm").b;
  // Index 7 is the metadata length: 4 bytes of magic, two for 0x2000 and one for the target size 0
  // come first. It goes from 0x83 (3) to 0xFF (127).
  long_meta[7] = 0xFF;
  long_meta = Finish(long_meta, sc, 0);
  // SourceCopy(4, kMax - 3) would end at kMax + 1, and TargetCopy(4, 1) starts at offset 1, before
  // any output exists. The minimum of 19 bytes is 4 for the magic, 3 one-byte numbers and 12 for
  // the CRCs.
  struct Case {
    const char *what;
    Bytes patch;
  } cases[] = {
      {"target CRC differs", wrong_target},
      {"patch CRC differs", bad_crc},
      {"shorter than 19 bytes", Bytes(good.begin(), good.begin() + 18)},
      {"writes past the target", patchenc::Bps(0x2000, 0x10).SourceRead(0x11).End(sc, 0)},
      {"target size 0 with actions", patchenc::Bps(0x2000, 0).SourceRead(1).End(sc, 0)},
      {"source offset below 0", patchenc::Bps(0x2000, 4).SourceCopy(4, -1).End(sc, 0)},
      {"source copy past the limit", patchenc::Bps(0x2000, 4).SourceCopy(4, kMax - 3).End(sc, 0)},
      {"target copy past the target", patchenc::Bps(0x2000, 4).TargetCopy(4, 1).End(sc, 0)},
      {"target read past the patch", short_read},
      {"target larger than the limit", patchenc::Bps(0x2000, kMax + 1).End(sc, 0)},
      {"metadata past the patch", long_meta},
  };

  testing::internal::CaptureStderr();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRejected(r, [&](Rom &rom) { return Bps(rom, c.patch); });
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: BPS patching failed.\nROM has not been altered.\n"), std::string::npos);

  // Another dump: rejected by its CRC, applied with the checks off.
  Rom other(Image(0x2000, 9), 0x4000);
  ExpectRejected(other, [&](Rom &rom) { return Bps(rom, good); });
  EmulatorSettings.IgnorePatchChecksum = true;
  ASSERT_TRUE(Bps(other, good));
  EXPECT_EQ(EmulatorSettings.PatchKind, 2);
  EXPECT_EQ(other.size, target.size());
}

TEST_F(PatchTest, BpsSourceBytesPastTheImageReadAsZero) {
  Bytes src = {1, 2, 3, 4};
  Bytes want = {1, 2, 3, 4, 0, 0, 0, 0};
  EmulatorSettings.IgnorePatchChecksum = false;
  Rom r(src, 64);
  r.room.assign(64, 0xEE);  // stale bytes past the image must not leak in
  std::copy(src.begin(), src.end(), r.room.begin());
  // SourceRead(8) runs 4 bytes past the 4-byte source; with the checks on, the target CRC matches
  // if those bytes read as 0.
  ASSERT_TRUE(Bps(r, patchenc::Bps(4, 8).SourceRead(8).End(Crc(src), Crc(want))));
  EXPECT_TRUE(r.Image() == want);
}
