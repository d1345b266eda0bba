/*
 * Drives the image reader and the ROM transforms, and compares the resulting bytes in Memory.ROM
 * with data built here. The reader tests write plain, split, gzip or zip files into a temporary
 * directory, call ReadImageFiles through ReadImage or the full load through Load, then check the
 * size, the bytes, the printed messages and QvlRomLoadError. The transform tests skip files: they
 * number blocks of Memory.ROM, run one transform in place and work out which old block each place
 * must hold.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"
#ifdef QVL_HAVE_MINIZIP
#include <zip.h>
#endif

using namespace cartfix;

namespace {

class LoaderTest : public CartTest {
 protected:
  // Returns the number of image bytes left after copier headers are dropped, 0 meaning failure.
  // Output is captured even when the caller wants no messages.
  uint32_t ReadImage(const std::string &path, std::string *messages = nullptr) {
    StdoutCapture cap;
    uint32_t n = Memory.ReadImageFiles(Memory.ROM, path.c_str(), CMemory::MAX_ROM_SIZE);
    std::string out = cap.Take();
    if (messages) *messages = out;
    return n;
  }
  TempDir dir;
};

// Each byte is the top byte of a 32-bit product that wraps: element 0 is 0x00, element 1 is 0x9E,
// element 2 is 0x3C. A seed starts the same sequence further along, so two images with different
// seeds can be told apart by memcmp.
std::vector<uint8_t> Numbered(uint32_t size, uint32_t seed = 0) {
  std::vector<uint8_t> v(size);
  for (uint32_t i = 0; i < size; i++) v[i] = uint8_t((i + seed) * 2654435761u >> 24);
  return v;
}

}  // namespace

// A file whose size leaves 512 bytes over a multiple of 8 KB counts as headered: 0x100200 leaves
// 0x200, 0x100000 leaves nothing. The force settings override this, as with 0x2200, which would
// otherwise lose its first 512 bytes.
TEST_F(LoaderTest, CopierHeaderRule) {
  struct Case {
    uint32_t size;
    bool forceHeader, forceNoHeader;
    uint32_t kept;
    const char *message;
  } cases[] = {
      {0x100200, false, false, 0x100000, "Found ROM file header (and ignored it)."},
      {0x100000, false, false, 0x100000, "No ROM file header found."},
      {0x2200, false, true, 0x2200, "No ROM file header found."},
      // A forced header moves exactly size - 512 bytes, whatever the size.
      {0x10100, true, false, 0xFF00, "Found ROM file header (and ignored it)."},
      // Too short to hold a header: kept whole.
      {100, true, false, 100, "No ROM file header found."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // The area must be zero beforehand, because the last check of the loop reads the byte just
    // past the image.
    memset(Memory.ROM, 0, 0x110000);
    std::vector<uint8_t> file = Numbered(c.size);
    WriteFile(dir.File("img.sfc"), file);
    EmulatorSettings.ForceHeader = c.forceHeader;
    EmulatorSettings.ForceNoHeader = c.forceNoHeader;
    std::string msg;
    ASSERT_EQ(ReadImage(dir.File("img.sfc"), &msg), c.kept);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    uint32_t skip = c.size - c.kept;
    EXPECT_EQ(Memory.ROM[0], file[skip]);
    EXPECT_EQ(Memory.ROM[c.kept - 1], file[c.size - 1]);
    // The file is read whole and then moved down by 512 bytes, so the place after the image still
    // holds what was read there. Its index is size - 512, hence that byte of the file; with no
    // header nothing was written there and the zero remains.
    EXPECT_EQ(Memory.ROM[c.kept], skip ? file[c.size - 512] : 0) << "bytes past the image";
  }
}

// Writes a 32-byte record at 0x1D0 of the copier header, with its signature, version and two check
// bytes. The file must hold at least 512 bytes.
static void PutNsrt(std::vector<uint8_t> &file, uint8_t version) {
  uint8_t *h = file.data();
  memset(h + 0x1D0, 0, 32);
  h[0x1D0] = 0x21;
  memcpy(h + 0x1E8, "NSRT", 4);
  h[0x1EC] = version;
  uint8_t sum = 0;
  for (int i = 0x1D0; i < 0x1EE; i++) sum = uint8_t(sum + h[i]);
  // The check bytes take part in the sum: choose c with sum + c + (255 - c) ... = c.
  // s = sum + c + d with d = 255 - s; solve by search.
  for (int c = 0; c < 256; c++) {
    uint8_t s = uint8_t(sum + c + uint8_t(255 - c));
    (void)s;
  }
  // The pair must satisfy c = sum + c + d modulo 256 with c + d = 255, which makes c one less than
  // sum. For version 22 the bytes add up to 126 modulo 256, so c is 125 and d is 130, and 126 +
  // 125 + 130 = 381 is again 125.
  for (int c = 0; c < 256; c++) {
    for (int d = 0; d < 256; d++) {
      uint8_t s = uint8_t(sum + c + d);
      if (c == s && d + s == 255) {
        h[0x1EE] = uint8_t(c);
        h[0x1EF] = uint8_t(d);
        return;
      }
    }
  }
}

TEST_F(LoaderTest, NsrtRecordNeedsItsVersion) {
  // The order matters: version 22 leaves a record in memory, so the pass with 23 also shows that a
  // refused record clears the old one.
  for (uint8_t version : {22, 23}) {
    std::vector<uint8_t> file = Numbered(0x8200);
    PutNsrt(file, version);
    WriteFile(dir.File("n.sfc"), file);
    ASSERT_EQ(ReadImage(dir.File("n.sfc")), 0x8000u);
    uint8_t zero[32] = {};
    if (version == 22)
      EXPECT_EQ(memcmp(Memory.NsrtRecord, file.data() + 0x1D0, 32), 0);
    else
      EXPECT_EQ(memcmp(Memory.NsrtRecord, zero, 32), 0);
    EXPECT_EQ(Memory.CopierHeaderCount, 1);
  }
}

// Two naming schemes lead to a next part: a one-digit extension below 9, or an eight-character
// name of SF, five digits and a letter. The name and extension are changed in place, which is why
// the cases are copied into writable arrays.
TEST(LoaderNames, NextPartName) {
  struct Case {
    const char *fname, *ext, *nextName, *nextExt;
  } cases[] = {
      {"game", "1", "game", "2"},   {"game", "8", "game", "9"},   {"game", "9", nullptr, nullptr},
      {"game", "10", nullptr, nullptr}, {"SF32123A", "sfc", "SF32123B", "sfc"},
      {"sf32123a", "", "sf32123b", ""}, {"SF3212XA", "sfc", nullptr, nullptr},
      {"SF32123", "sfc", nullptr, nullptr}, {"game", "sfc", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    char f[64], e[64];
    strcpy(f, c.fname);
    strcpy(e, c.ext);
    bool more = QvlNextPartName(f, e);
    EXPECT_EQ(more, c.nextName != nullptr) << c.fname << "." << c.ext;
    if (more && c.nextName) {
      EXPECT_STREQ(f, c.nextName);
      EXPECT_STREQ(e, c.nextExt);
    }
  }
}

TEST_F(LoaderTest, SplitImageWithHeaderedParts) {
  std::vector<uint8_t> whole;
  for (int i = 1; i <= 3; i++) {
    // A seed per part makes the parts differ, so parts joined in the wrong order would fail the
    // comparison.
    std::vector<uint8_t> part = Numbered(0x8000, uint32_t(i) * 77);
    whole.insert(whole.end(), part.begin(), part.end());
    if (i < 3) part.insert(part.begin(), 512, 0xEE);  // parts 1 and 2 headered
    WriteFile(dir.File("game." + std::to_string(i)), part);
  }
  WriteFile(dir.File("game.5"), Numbered(0x8000));  // not reached: game.4 is missing
  std::string msg;
  // Headers are dropped part by part: 0x8200, 0x8200 and 0x8000 bytes give three times 32 KB.
  // Stripping only the first would shift everything after part 1.
  ASSERT_EQ(ReadImage(dir.File("game.1"), &msg), 0x18000u);
  EXPECT_NE(msg.find("Found multiple ROM file headers (and ignored them)."), std::string::npos);
  EXPECT_EQ(memcmp(Memory.ROM, whole.data(), whole.size()), 0);
  EXPECT_STREQ(Memory.RomFileName, dir.File("game.1").c_str());
}

TEST_F(LoaderTest, GzipImageAndDamagedGzip) {
  std::vector<uint8_t> data = Numbered(0x20000);
  gzFile g = gzopen(dir.File("g.sfc").c_str(), "wb");
  gzwrite(g, data.data(), unsigned(data.size()));
  gzclose(g);
  ASSERT_EQ(ReadImage(dir.File("g.sfc")), 0x20000u);
  EXPECT_EQ(memcmp(Memory.ROM, data.data(), data.size()), 0);

  // Damaged, cut short, or failing the check of its trailer: no image, and
  // the reason is kept for the message.
  const std::vector<uint8_t> good = ReadFile(dir.File("g.sfc"));
  std::vector<uint8_t> damaged = good, cut(good.begin(), good.begin() + long(good.size() * 2 / 3)), check = good;
  // The changed bytes start a third of the way in, well past the gzip header, so the file is still
  // recognised as gzip and fails only while unpacking.
  for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; i++) damaged[i] ^= 0x5A;
  check[check.size() - 8] ^= 0xFF;  // the CRC-32 of the data
  struct Case {
    const char *name;
    const std::vector<uint8_t> *bytes;
    const char *why;
  } cases[] = {{"bad.sfc", &damaged, "the compressed file is damaged ("},
               {"cut.sfc", &cut, "the compressed file ends early"},
               {"check.sfc", &check, "the compressed file is damaged (incorrect data check)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), *c.bytes);
    EXPECT_EQ(ReadImage(dir.File(c.name)), 0u);  // an error, never a huge count
    // rfind with position 0 tests for a prefix, since the text after the bracket comes from the
    // decompressor and depends on where it stumbles.
    EXPECT_EQ(std::string(QvlRomLoadError()).rfind(c.why, 0), 0u) << QvlRomLoadError();
    EXPECT_FALSE(Load(dir.File(c.name)));
  }
}

// Less than 32 KB of image (after a copier header) cannot hold the header
// and vectors that every layout reads: the load fails and says why.
TEST_F(LoaderTest, ImagesUnder32KBAreRefused) {
  struct Case {
    uint32_t size;
    bool loads;
    const char *why;
  } cases[] = {{0x7FFF, false, "it is too small to be a ROM image (32767 bytes)"},
               {0x6200, false, "it is too small to be a ROM image (24576 bytes)"},  // headered
               {0x8000, true, ""},
               {0x8200, true, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // A full image is built first and then cut, as the builder needs room for the header. 0x6200
    // shows that the limit applies after the copier header goes: 0x6200 - 0x200 is 24576 bytes.
    WriteFile(dir.File("small.sfc"), LoRomImage(c.size < 0x8000 ? 0x8000 : c.size));
    std::vector<uint8_t> file = ReadFile(dir.File("small.sfc"));
    file.resize(c.size);
    WriteFile(dir.File("small.sfc"), file);
    StdoutCapture quiet;
    EXPECT_EQ(Load(dir.File("small.sfc")), c.loads);
    quiet.Take();
    if (!c.loads) {
      EXPECT_STREQ(QvlRomLoadError(), c.why);
    }
  }
}

TEST_F(LoaderTest, OverlongPathIsRefused) {
  std::string longPath = dir.Path() + "/" + std::string(1100, 'a') + ".sfc";
  // The marker shows that a refused path leaves the name of the current image alone.
  strcpy(Memory.RomFileName, "kept");
  EXPECT_EQ(Memory.ReadImageFiles(Memory.ROM, longPath.c_str(), CMemory::MAX_ROM_SIZE), 0u);
  EXPECT_FALSE(Memory.LoadRomFile(longPath.c_str()));
  EXPECT_STREQ(Memory.RomFileName, "kept");
  EXPECT_FALSE(Memory.LoadRomFile(""));
  EXPECT_FALSE(Memory.LoadRomFile(nullptr));
}

#ifdef QVL_HAVE_MINIZIP
namespace {
struct Member {
  std::string name;
  std::vector<uint8_t> data;
};

// The ASSERT macros return from this function only, so a failed archive is reported but the
// calling test goes on. A member without data still gets its entry in the archive.
void WriteZip(const std::string &path, const std::vector<Member> &members) {
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const Member &m : members) {
    ASSERT_EQ(zipOpenNewFileInZip(z, m.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1),
              ZIP_OK);
    if (!m.data.empty()) zipWriteInFileInZip(z, m.data.data(), unsigned(m.data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}
}  // namespace

// The archives pin the order of choice. A member ending in .1 beats a larger one wherever it
// stands in the archive, a program name counts in capitals too, and text, audio and empty members
// are not taken. On success the file name kept is that of the archive, not of the member.
TEST_F(LoaderTest, ZipMemberChoice) {
  std::vector<uint8_t> text(2048, 'T'), big = Numbered(0x200000, 1), one = Numbered(0x100000, 2);
  struct Case {
    const char *archive;
    std::vector<Member> members;
    uint32_t expectSize;  // 0: the archive fails
    const std::vector<uint8_t> *expect;
  } cases[] = {
      {"text.zip", {{"readme.txt", text}, {"game.sfc", one}}, 0x100000, &one},
      {"dot1a.zip", {{"b.bin", big}, {"a.1", one}}, 0x100000, &one},
      {"dot1b.zip", {{"a.1", one}, {"b.bin", big}}, 0x100000, &one},
      {"long.zip", {{std::string(200, 'n') + ".bin", one}, {"x.txt", text}}, 0x100000, &one},
      {"audio.msu1", {{"track-1.pcm", big}, {"game.msu", text}}, 0, nullptr},
      {"caps.msu1", {{"track-1.pcm", big}, {"PROGRAM.ROM", one}}, 0x100000, &one},
      {"empty.zip", {{"nothing.bin", {}}}, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.archive);
    WriteZip(dir.File(c.archive), c.members);
    std::string msg;
    uint32_t n = ReadImage(dir.File(c.archive), &msg);
    EXPECT_EQ(n, c.expectSize);
    if (c.expect && n == c.expectSize) {
      EXPECT_EQ(memcmp(Memory.ROM, c.expect->data(), n), 0);
      EXPECT_STREQ(Memory.RomFileName, dir.File(c.archive).c_str());
    }
    if (!c.expectSize) {
      EXPECT_NE(msg.find("Invalid Zip archive."), std::string::npos);
    }
  }
}

// A zip whose only member is a text is no cartridge.
TEST_F(LoaderTest, ZipWithoutAnImageIsRefused) {
  WriteZip(dir.File("text.zip"), {{"readme.txt", std::vector<uint8_t>(2048, 'T')}});
  StdoutCapture cap;
  EXPECT_FALSE(Load(dir.File("text.zip")));
  EXPECT_NE(cap.Take().find("Invalid Zip archive."), std::string::npos);
  EXPECT_STREQ(QvlRomLoadError(), "not a Zip archive with a ROM image in it");
}

TEST_F(LoaderTest, ZipMembersStayInsideTheRomArea) {
  // One byte more than the reader keeps: never chosen.
  std::vector<uint8_t> tooBig(QVL_MAX_IMAGE_BYTES + 1, 0x11);
  WriteZip(dir.File("big.zip"), {{"huge.bin", tooBig}});
  EXPECT_EQ(ReadImage(dir.File("big.zip")), 0u);
  WriteZip(dir.File("mixed.zip"), {{"huge.bin", tooBig}, {"small.bin", Numbered(0x8000)}});
  EXPECT_EQ(ReadImage(dir.File("mixed.zip")), 0x8000u);

  // A split set inside a zip whose parts together pass the area: the second
  // part is cut at the room left, and being cut it is not taken as headered.
  std::vector<uint8_t> part1(0x800000, 0x22), part2(0x800000, 0x33);
  WriteZip(dir.File("set.zip"), {{"set.1", part1}, {"set.2", part2}, {"set.3", part2}});
  // Clearing removes the bytes of the earlier archives, so what is found afterwards came from this
  // set.
  memset(Memory.ROM, 0, QVL_MAX_IMAGE_BYTES);
  EXPECT_EQ(ReadImage(dir.File("set.zip")), QVL_MAX_IMAGE_BYTES);
  EXPECT_EQ(Memory.ROM[0x7FFFFF], 0x22);
  EXPECT_EQ(Memory.ROM[0x800000], 0x33);
  EXPECT_EQ(Memory.ROM[QVL_MAX_IMAGE_BYTES - 1], 0x33);
}
#endif

// ---- Transforms on pattern images

TEST_F(LoaderTest, HalvesTransform) {
  const uint32_t size = 0x40000 + 0x100;  // 4 banks and a tail that stays
  FillPattern(Memory.ROM, size);
  QvlDeinterleave(size, Memory.ROM);
  EXPECT_EQ(EmulatorSettings.FontColour, 0x07E0);
  // The transform turns an image stored as two runs of halves into whole banks. Of blocks 0 to 7,
  // bank 0 gets block 4 below and block 0 above, and bank 3 gets 7 and 3.
  for (uint32_t i = 0; i < 4; i++) {
    EXPECT_EQ(BlockIndexAt(Memory.ROM, i * 0x10000), 4 + i);
    EXPECT_EQ(BlockIndexAt(Memory.ROM, i * 0x10000 + 0x8000), i);
  }
  EXPECT_EQ(BlockIndexAt(Memory.ROM, 0x40000), 8u);
}

TEST_F(LoaderTest, HalvesTransformOnTheLargestImage) {
  // 192 banks: table entries beyond a byte must not wrap.
  const uint32_t size = CMemory::MAX_ROM_SIZE;
  // The 384 blocks need nine bits, so the low eight go into a block's first byte and the ninth
  // into its second. Block 383 is stored as 0x7F and 1; a table of bytes would bring block 127
  // there instead.
  for (uint32_t x = 0; x < size; x += 0x8000) {
    Memory.ROM[x] = uint8_t(x >> 15);
    Memory.ROM[x + 1] = uint8_t(x >> 23);
  }
  QvlDeinterleave(size, Memory.ROM);
  for (uint32_t i : {0u, 100u, 191u}) {
    uint32_t upper = 192 + i;
    EXPECT_EQ(Memory.ROM[i * 0x10000] | (Memory.ROM[i * 0x10000 + 1] & 1) << 8, upper) << i;
    EXPECT_EQ(Memory.ROM[i * 0x10000 + 0x8000], uint8_t(i)) << i;
  }
}

TEST_F(LoaderTest, BankGroupTransform) {
  const uint32_t size = 0x200000;  // 32 banks of 64 KB
  for (uint32_t x = 0; x < size; x += 0x10000) memset(Memory.ROM + x, int(x >> 16), 0x10000);
  QvlDeinterleaveType2(size, Memory.ROM);
  for (uint32_t i = 0; i < 32; i++) {
    // Within a group of 16 banks the two low pairs of bits change places. Bank 6 is 0110 and
    // receives old bank 9, 1001; bank 17 stays in its group and receives 20.
    uint32_t expect = (i & ~0xFu) | ((i & 3) << 2) | ((i >> 2) & 3);
    EXPECT_EQ(Memory.ROM[i * 0x10000 + 0x1234], expect) << i;
  }
  EXPECT_EQ(Memory.ROM[0x10000], 4);
  EXPECT_EQ(Memory.ROM[0x20000], 8);
  EXPECT_EQ(EmulatorSettings.FontColour, 0xFB86);
}

TEST_F(LoaderTest, GD24Transform) {
  const uint32_t size = 0x300000;
  for (uint32_t x = 0; x < size; x += 0x8000) Memory.ROM[x] = uint8_t(x >> 15);
  Memory.LoROM = 1;
  Memory.HiROM = 0;
  QvlDeinterleaveGD24(size, Memory.ROM);
  EXPECT_EQ(Memory.LoROM, 0);
  EXPECT_EQ(Memory.HiROM, 1);
  // Blocks 48-63 (0x180000) came from 64-79, 64-79 from 80-95, 80-95 from
  // 48-63; then each 64 KB bank i holds old blocks 48 + i and i.
  auto rotated = [](uint32_t block) -> uint32_t {
    if (block >= 48 && block < 64) return block + 16;
    if (block >= 64 && block < 80) return block + 16;
    if (block >= 80 && block < 96) return block - 32;
    return block;
  };
  for (uint32_t i = 0; i < 48; i++) {
    EXPECT_EQ(Memory.ROM[i * 0x10000], rotated(48 + i)) << i;
    EXPECT_EQ(Memory.ROM[i * 0x10000 + 0x8000], rotated(i)) << i;
  }
}

TEST_F(LoaderTest, RotationMovesTheLast4MBToTheFront) {
  const uint32_t size = 0x600000;
  for (uint32_t x = 0; x < size; x += 0x100000) memset(Memory.ROM + x, int(x >> 20), 0x100000);
  StdoutCapture cap;
  QvlRotateSwappedImage(size, Memory.ROM);
  EXPECT_NE(cap.Take().find("Fixing swapped ExHiROM..."), std::string::npos);
  const uint8_t expect[6] = {2, 3, 4, 5, 0, 1};
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(Memory.ROM[i * 0x100000 + 5], expect[i]);
  // Images of 4 MB or less have nothing to rotate.
  QvlRotateSwappedImage(0x400000, Memory.ROM);
  EXPECT_EQ(Memory.ROM[5], 2);
}

TEST_F(LoaderTest, FourMegabyteTransformNeedsALargeImage) {
  const uint32_t size = 0x500000;
  for (uint32_t x = 0; x < size; x += 0x8000) Memory.ROM[x] = uint8_t(x >> 15);
  QvlDeinterleave4MB(size, Memory.ROM, false);
  // First 1 MB: halves of 16 banks; then the window over the 4 MB after it.
  EXPECT_EQ(Memory.ROM[0], 16);
  EXPECT_EQ(Memory.ROM[0x8000], 0);
  EXPECT_EQ(Memory.ROM[0x100000], 32 + 64);
  EXPECT_EQ(Memory.ROM[0x108000], 32);
  EXPECT_EQ(Memory.HiROM, 1);
  EXPECT_EQ(Memory.LoROM, 0);
  // Too small for the transform: data untouched, flags still set.
  Memory.ROM[0] = 0xAB;
  QvlDeinterleave4MB(0x300000, Memory.ROM, true);
  EXPECT_EQ(Memory.ROM[0], 0xAB);
}
