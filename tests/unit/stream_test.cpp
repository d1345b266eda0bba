/*
 * Checks the stream classes over memory, a counting sink, plain and gzip files, and zip members
 * through the calls they share. The file tests build their input in a temporary directory, open
 * it, read it and finish with Close. Seek takes the origin first, 0 for the start and 2 for the
 * end, and the classes differ in which seeks they accept. Line reading differs too: memory streams
 * drop the newline and file streams keep it. The zip test is built only when minizip is available.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "cart_fixtures.h"
#include "cart/stream.h"
#ifdef QVL_HAVE_MINIZIP
#include <unzip.h>
#include <zip.h>
#endif

using cartfix::TempDir;

TEST(MemoryStream, ReadWriteSeekAndBounds) {
  uint8_t buf[10] = {};
  CMemoryStream s(buf, sizeof buf);
  EXPECT_EQ(s.Seek(0, 6), 0);
  EXPECT_EQ(s.Write("abcdefghij", 10), 4);  // only 4 bytes remain
  EXPECT_EQ(memcmp(buf + 6, "abcd", 4), 0);
  EXPECT_EQ(s.Seek(0, 10), 0);  // at the end is fine
  // A refused seek leaves the position alone, so Tell still gives 10.
  EXPECT_EQ(s.Seek(0, 11), -1);
  EXPECT_EQ(s.Tell(), 10);
  EXPECT_EQ(s.GetChar(), -1);
  // Four back from the end of 10 is offset 6, where the shortened write put its 'a'.
  EXPECT_EQ(s.Seek(2, -4), 0);
  EXPECT_EQ(s.GetChar(), 'a');
  EXPECT_EQ(s.Size(), 10);

  const uint8_t ro[3] = {1, 2, 3};
  // A stream over const memory accepts no bytes, and Write reports that as 0 rather than -1.
  CMemoryStream r(ro, 3);
  EXPECT_EQ(r.Write("x", 1), 0);
  uint8_t out[8];
  EXPECT_EQ(r.Read(out, 8), 3);
  EXPECT_EQ(r.Read(out, 8), 0);
}

TEST(MemoryStream, LineReadersKeepLinesApart) {
  const char text[] = "first\nsecond\n\nlast";
  // strlen leaves out the closing zero, so the data end right after "last", with no newline.
  CMemoryStream s(reinterpret_cast<const uint8_t *>(text), uint32_t(strlen(text)));
  char one[1];
  ASSERT_NE(s.GetLine(one, 1), nullptr);  // size 1: empty text, nothing consumed
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(s.Tell(), 0);
  bool eof = false;
  EXPECT_EQ(s.ReadLineString(eof), "first");
  EXPECT_FALSE(eof);
  EXPECT_EQ(s.ReadLineString(eof), "second");
  // An empty line and the end of the data both give empty text; only the eof flag tells them
  // apart.
  EXPECT_EQ(s.ReadLineString(eof), "");
  EXPECT_FALSE(eof);
  // The last line arrives together with eof set, so a loop must use the text before it acts on the
  // flag.
  EXPECT_EQ(s.ReadLineString(eof), "last");
  EXPECT_TRUE(eof);
  EXPECT_EQ(s.ReadLineAlloc(), nullptr);
}

TEST(NullStream, CountsWrites) {
  CNullStream s;
  EXPECT_EQ(s.Write("abc", 3), 3);
  EXPECT_EQ(s.Write("abcde", 5), 5);
  EXPECT_EQ(s.Size(), 8);
  EXPECT_EQ(s.Tell(), 0);
  // Seeking forward adds to the count, 8 + 2 = 10, while Tell stays at 0.
  EXPECT_EQ(s.Seek(2, 2), 0);
  EXPECT_EQ(s.Size(), 10);
  char b[4] = "x";
  // No line can be read, yet the buffer is emptied so that old text is not taken for input.
  EXPECT_EQ(s.GetLine(b, 4), nullptr);
  EXPECT_EQ(b[0], 0);
}

TEST(FileStream, SizeIsTheSizeAndLeavesThePosition) {
  TempDir dir;
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7);
  cartfix::WriteFile(dir.File("plain.bin"), data);
  // The same bytes gzip-compressed read back alike.
  gzFile g = gzopen(dir.File("packed.gz").c_str(), "wb");
  gzwrite(g, data.data(), unsigned(data.size()));
  gzclose(g);
  for (const char *name : {"plain.bin", "packed.gz"}) {
    CFileStream *s = QvlOpenFileStream(dir.File(name).c_str(), "rb");
    ASSERT_NE(s, nullptr);
    uint8_t buf[500];
    ASSERT_EQ(s->Read(buf, 500), 500);
    // For the gzip file this is the unpacked length. Finding it must not disturb the reader:
    // position 500 and the next byte are checked after it.
    EXPECT_EQ(s->Size(), 3000) << name;
    EXPECT_EQ(s->Tell(), 500);
    EXPECT_EQ(s->GetChar(), data[500]);
    EXPECT_EQ(s->Seek(2, 0), -1);
    s->Close();
  }
  EXPECT_EQ(QvlOpenFileStream(dir.File("missing").c_str(), "rb"), nullptr);
}

TEST(FileStream, LongLinesAndTheLastLine) {
  TempDir dir;
  // Long enough that a reader working through a small buffer has to join several pieces.
  std::string longLine(3000, 'x');
  std::string text = longLine + "\nshort\nend";
  cartfix::WriteFile(dir.File("t.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  CFileStream *s = QvlOpenFileStream(dir.File("t.txt").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  // Left without a value because ReadLineString sets it on each call.
  bool eof;
  EXPECT_EQ(s->ReadLineString(eof), longLine + "\n");
  EXPECT_FALSE(eof);
  EXPECT_EQ(s->ReadLineString(eof), "short\n");
  EXPECT_EQ(s->ReadLineString(eof), "end");
  EXPECT_TRUE(eof);
  EXPECT_EQ(s->ReadLineString(eof), "");
  EXPECT_TRUE(eof);
  EXPECT_EQ(s->ReadLineAlloc(), nullptr);
  s->Close();
}

// Writes a gzip file whose compressed data are damaged in the middle.
static void WriteDamagedGzip(const std::string &path) {
  std::vector<uint8_t> data(100000);
  uint32_t seed = 12345;
  // Pseudo-random bytes hardly compress, so the packed file stays near 100000 bytes and offsets
  // 5000 to 5199 fall inside the compressed data. The shift skips the low bits of the generator,
  // which repeat quickly.
  for (uint8_t &b : data) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  gzFile g = gzopen(path.c_str(), "wb");
  gzwrite(g, data.data(), unsigned(data.size()));
  gzclose(g);
  std::vector<uint8_t> packed = cartfix::ReadFile(path);
  for (size_t i = 5000; i < 5200 && i < packed.size(); i++) packed[i] = 0xAA;
  cartfix::WriteFile(path, packed);
}

TEST(FileStream, DamagedDataIsAnErrorNotACount) {
  TempDir dir;
  WriteDamagedGzip(dir.File("c.gz"));
  CFileStream *s = QvlOpenFileStream(dir.File("c.gz").c_str(), "rb");
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> out(200000);
  // The buffer is larger than the data, so the read has to reach the damage. The bytes unpacked
  // before it are not reported as a short count.
  EXPECT_EQ(s->Read(out.data(), uint32_t(out.size())), -1);
  s->Close();
}

#ifdef QVL_HAVE_MINIZIP
TEST(ZipStream, ReadsAcrossBuffersAndSeeksBack) {
  TempDir dir;
  std::vector<uint8_t> data(5000);
  // Mixing in the high byte makes neighbouring 256-byte blocks differ: offset 100 holds 100 but
  // offset 356 holds 101, so a byte from the wrong block is noticed.
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i ^ (i >> 8));
  zipFile z = zipOpen(dir.File("a.zip").c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  zipOpenNewFileInZip(z, "m.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
  zipCloseFileInZip(z);
  zipClose(z, nullptr);

  unzFile u = unzOpen(dir.File("a.zip").c_str());
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(unzLocateFile(u, "m.bin", 0), UNZ_OK);
  ASSERT_EQ(unzOpenCurrentFile(u), UNZ_OK);
  // The stream takes an archive handle whose member is already located and opened.
  CZipStream *s = new CZipStream(u);
  std::vector<uint8_t> out(1500);
  ASSERT_EQ(s->Read(out.data(), 1500), 1500);
  EXPECT_EQ(memcmp(out.data(), data.data(), 1500), 0);
  EXPECT_EQ(s->Size(), 5000);
  // Goes back behind the 1500 bytes already read.
  EXPECT_EQ(s->Seek(0, 100), 0);
  EXPECT_EQ(s->GetChar(), data[100]);
  EXPECT_EQ(s->Seek(0, 4999), 0);
  EXPECT_EQ(s->GetChar(), data[4999]);
  EXPECT_EQ(s->GetChar(), -1);
  // Past the end: no byte, and nothing read outside the buffer.
  EXPECT_EQ(s->Seek(0, 9000), 0);
  // The seek past the end succeeded, unlike on a memory stream, so the reads themselves must
  // report that nothing is there.
  EXPECT_EQ(s->GetChar(), -1);
  EXPECT_EQ(s->Read(out.data(), 10), 0);
  s->Close();
}
#endif
