// JMA archives built around liblzma streams: header and table checks, solid
// and chunked extraction, chunk CRCs and the loader's choice of member.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../data/jma/lzma_fixture.h"
#include "cart/archive/jma.h"
#include "cart/cartridge.h"

using jmafix::BuildArchive;
using jmafix::Member;
using jmafix::Options;

namespace {

// Fixture that turns archive bytes into real files, because the reader and the loader both take a
// path. Without the encoder every test here is skipped; TearDown still runs then and finds no
// paths to delete.
class JmaTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!jmafix::HaveEncoder()) GTEST_SKIP() << "liblzma not available to build fixtures";
  }
  std::string Write(const std::vector<uint8_t> &bytes, const char *name = "test.jma") {
    // Unique across the test processes that ctest runs side by side.
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "qvl_jma_" + std::to_string(getpid()) + "_" + t->name() + "_" +
                       std::to_string(counter_++) + "_" + name;
    // The path is noted before the file is written, so a partly written file is removed too. A
    // failed write is reported without stopping the test, and the path is still returned.
    written_.push_back(path);
    EXPECT_TRUE(jmafix::WriteFile(path, bytes));
    return path;
  }
  // The error code the reader's constructor throws, or -1 when it opens.
  int OpenError(const std::vector<uint8_t> &bytes) {
    std::string path = Write(bytes);
    try {
      // The reader lives only for this block, so the result covers what opening alone checks. Any
      // exception of another type escapes and fails the test.
      JMA::jma_reader r(path.c_str());
      return -1;
    } catch (JMA::jma_errors e) {
      return int(e);
    }
  }
  // Same convention as OpenError for an arbitrary call: the thrown code, or -1 when nothing is
  // thrown. Tests use it on a reader that is already open, which separates extraction errors from
  // opening errors.
  template <class F>
  int ErrorOf(F f) {
    try {
      f();
      return -1;
    } catch (JMA::jma_errors e) {
      return int(e);
    }
  }
  void TearDown() override {
    for (const std::string &p : written_) std::remove(p.c_str());
  }
  // Tells apart the files of one test, which mostly share the default name: successive OpenError
  // calls get 0, 1, 2 and so on in their paths.
  int counter_ = 0;
  std::vector<std::string> written_;
};

Member M(const std::string &name, size_t size, uint32_t seed, const std::string &comment = "") {
  Member m;
  m.name = name;
  m.comment = comment;
  m.data = jmafix::Pattern(size, seed);
  return m;
}

// Large members that compress well, so the fixtures stay quick to build.
Member Big(const std::string &name, size_t size, uint8_t seed) {
  Member m;
  m.name = name;
  m.data.assign(size, seed);
  // The step is just over 4096, so the marker rises by one each time: index 4099 gets 1 and 8198
  // gets 2, wrapping after 255. Data taken from a wrong offset therefore shows up despite the
  // constant fill.
  for (size_t i = 0; i < size; i += 4099) m.data[i] = uint8_t(i >> 12);
  // The last byte always differs from the fill (seed 1 gives 0x5B), so a copy that stops one byte
  // short is noticed. The size must be at least 1, or the index wraps.
  m.data[size - 1] = uint8_t(seed ^ 0x5A);
  return m;
}

// A chunk size of 0 stands for one solid stream; other values cut the joined member data into
// pieces of that many bytes.
Options Chunked(uint32_t chunk) {
  Options o;
  o.chunk_size = chunk;
  return o;
}

}  // namespace

TEST_F(JmaTest, HeaderChecks) {
  std::vector<Member> one = {M("game.sfc", 1000, 1)};
  Options bad_magic;
  // Changing the fifth byte requires the comparison to go beyond the leading letters.
  bad_magic.magic[4] = 'X';
  Options v2;
  v2.version = 2;
  Options v0;
  v0.version = 0;
  EXPECT_EQ(OpenError(BuildArchive(one, bad_magic)), JMA::JMA_BAD_FILE);
  EXPECT_EQ(OpenError(BuildArchive(one, v2)), JMA::JMA_UNSUPPORTED_VERSION);
  EXPECT_EQ(OpenError(BuildArchive(one, v0)), -1);
  // These are just the letters "JMA": a file that ends inside the header must count as a bad file,
  // not as one that cannot be opened.
  EXPECT_EQ(OpenError({0x4A, 0x4D, 0x41}), JMA::JMA_BAD_FILE);
  // Goes through ErrorOf because OpenError would create the file first.
  EXPECT_EQ(ErrorOf([&] { JMA::jma_reader r((testing::TempDir() + "no_such.jma").c_str()); }), JMA::JMA_NO_OPEN);
}

TEST_F(JmaTest, TableSizeMustLeaveRoomForTheHeader) {
  std::vector<uint8_t> a = BuildArchive({M("game.sfc", 100, 1)}, Options());
  const uint32_t file_size = uint32_t(a.size());
  // The table ends four bytes before the end of the file, so these sizes would start it at offset
  // 6, at offset 5 and far before the file. The last also catches 32-bit sums that wrap:
  // 0xFFFFFFFF + 4 is 3.
  for (uint32_t s : {file_size - 10, file_size - 9, 0xFFFFFFFFu}) {
    std::vector<uint8_t> b(a);
    b[a.size() - 4] = uint8_t(s >> 24);
    b[a.size() - 3] = uint8_t(s >> 16);
    b[a.size() - 2] = uint8_t(s >> 8);
    b[a.size() - 1] = uint8_t(s);
    EXPECT_EQ(OpenError(b), JMA::JMA_BAD_FILE) << s;
  }
}

TEST_F(JmaTest, MemberTablePlainOrCompressedAndListed) {
  std::vector<Member> members = {M("alpha.sfc", 3000, 1, "first one"), M("b", 10, 2)};
  // DOS date layout: years since 1980 from bit 9, month from bit 5, then the day, here 14 July
  // 2020.
  members[1].date = uint16_t(((2020 - 1980) << 9) | (7 << 5) | 14);
  // DOS time keeps seconds in units of two, so the 10 stored here must come back as 20.
  members[1].time = uint16_t((13 << 11) | (45 << 5) | 10);
  for (bool compressed : {false, true}) {
    // Padding after the entries must not show up as a third member; the list size below stays at 2
    // in all four combinations.
    for (size_t padding : {size_t(0), size_t(14)}) {
      SCOPED_TRACE(testing::Message() << "compressed " << compressed << " padding " << padding);
      Options o;
      o.compress_table = compressed;
      o.table_padding = padding;
      std::string path = Write(BuildArchive(members, o));
      JMA::jma_reader r(path.c_str());
      std::vector<JMA::jma_member_info> list = r.list_members();
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list[0].name, "alpha.sfc");
      EXPECT_EQ(list[0].comment, "first one");
      EXPECT_EQ(list[0].size, 3000u);
      EXPECT_EQ(list[1].name, "b");
      EXPECT_EQ(list[1].comment, "");
      // The stored stamp has no time zone and is expected back as local time, so the checks hold
      // in whatever zone the test runs. tm_year counts from 1900 and tm_mon from 0, hence 120 and
      // 6.
      std::tm *t = std::localtime(&list[1].time);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->tm_year, 120);
      EXPECT_EQ(t->tm_mon, 6);
      EXPECT_EQ(t->tm_mday, 14);
      EXPECT_EQ(t->tm_hour, 13);
      EXPECT_EQ(t->tm_min, 45);
      EXPECT_EQ(t->tm_sec, 20);
    }
  }
}

TEST_F(JmaTest, DamagedTablesAreRejected) {
  std::vector<uint8_t> entries = jmafix::TableEntries({M("a.sfc", 10, 1)}, 0);
  auto with_table = [&](const std::vector<uint8_t> &table) {
    std::vector<uint8_t> a = BuildArchive({}, Options());
    a.resize(a.size() - 4);  // drop the empty table's size
    a.insert(a.end(), table.begin(), table.end());
    jmafix::PutBE32(a, uint32_t(table.size()));
    return a;
  };
  // An empty name (a second entry starting with its terminator).
  std::vector<uint8_t> empty_name(entries);
  empty_name.push_back(0);
  empty_name.insert(empty_name.end(), 15, 0x11);
  // A name that runs to the end of the table without a terminator.
  std::vector<uint8_t> unterminated(entries);
  // With no zero byte left, the search for the terminator has to stop at the table's end.
  unterminated.insert(unterminated.end(), 20, 'x');
  // An entry whose fixed fields would run past the table.
  std::vector<uint8_t> cut(entries.begin(), entries.end() - 2);
  EXPECT_EQ(OpenError(with_table(empty_name)), JMA::JMA_BAD_FILE);
  EXPECT_EQ(OpenError(with_table(unterminated)), JMA::JMA_BAD_FILE);
  EXPECT_EQ(OpenError(with_table(cut)), JMA::JMA_BAD_FILE);
  // A compressed table announcing more than the reader accepts, and one that does not decode.
  std::vector<uint8_t> huge = {0};
  // A leading zero marks a compressed table, followed by its unpacked length and the stream. The
  // stream appended here is a good one, so the announced length alone must cause the refusal.
  jmafix::PutBE32(huge, 0xFFFFFFF0u);
  std::vector<uint8_t> c = jmafix::Compress(entries);
  huge.insert(huge.end(), c.begin(), c.end());
  EXPECT_EQ(OpenError(with_table(huge)), JMA::JMA_BAD_FILE);
  std::vector<uint8_t> broken = {0};
  // A modest length gets past the size limit, so the failure comes from the decoder and carries a
  // different code from the cases above.
  jmafix::PutBE32(broken, 40);
  broken.push_back(0xFF);  // property byte above 224
  broken.insert(broken.end(), 20, 0);
  EXPECT_EQ(OpenError(with_table(broken)), JMA::JMA_DECOMPRESS_FAILED);
  // Member sizes whose total does not fit 32 bits.
  std::vector<Member> two = {M("a", 1, 1), M("b", 1, 2)};
  std::vector<uint8_t> t = jmafix::TableEntries(two, 0);
  // Sets the top byte of the big-endian size, making it 0x80000001. With the same change to "b"
  // the total is 0x100000002, which would wrap to 2 in 32 bits and make a far too small buffer
  // look sufficient.
  t[3] = 0x80;       // size of "a" (after "a", its terminator and an empty comment)
  t[15 + 3] = 0x80;  // size of "b" in the second 15-byte entry
  EXPECT_EQ(OpenError(with_table(t)), JMA::JMA_BAD_FILE);
}

TEST_F(JmaTest, SolidAndChunkedExtractionGiveEveryMember) {
  std::vector<Member> members = {M("a.bin", 5000, 1), M("b.bin", 70001, 2), M("c.bin", 1, 3),
                                 M("d.bin", 9000, 4)};
  // The members total 84002 bytes. Chunks of 4096 make "b.bin" span many of them, 65536 puts one
  // boundary inside it, and 1000000 leaves everything in a single short chunk.
  for (uint32_t chunk : {0u, 4096u, 65536u, 1000000u}) {
    SCOPED_TRACE(testing::Message() << "chunk size " << chunk);
    std::string path = Write(BuildArchive(members, Chunked(chunk)));
    JMA::jma_reader r(path.c_str());
    for (const Member &m : members) {
      std::vector<uint8_t> dest(m.data.size() + 16, 0xCC);
      // One reader serves all the members in turn, so no extraction may depend on where the
      // previous one left the file.
      r.extract_member(m.name, dest.data());
      EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), dest.begin())) << m.name;
      EXPECT_EQ(dest[m.data.size()], 0xCC) << m.name;  // exactly the member's size written
    }
    std::vector<uint8_t> all(r.total_size());
    // The pointers follow table order and point into the caller's buffer, with members back to
    // back: offsets 0, 5000, 75001 and 75002.
    std::vector<uint8_t *> ptrs = r.extract_all(all.data());
    ASSERT_EQ(ptrs.size(), members.size());
    size_t off = 0;
    for (size_t i = 0; i < members.size(); i++) {
      EXPECT_EQ(ptrs[i], all.data() + off);
      EXPECT_EQ(0, memcmp(ptrs[i], members[i].data.data(), members[i].data.size()));
      off += members[i].data.size();
    }
  }
}

TEST_F(JmaTest, IncompressibleChunksLongerThanTheChunkSizeStillExtract) {
  Member noise;
  noise.name = "noise";
  noise.data.resize(20000);
  uint32_t x = 99;
  // Takes the top byte of a linear congruential generator, whose low bits repeat too soon. LZMA
  // cannot shrink such data, so a stored chunk grows past 4096 bytes and the reader cannot use the
  // chunk size as a limit on stored length.
  for (uint8_t &b : noise.data) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  std::vector<Member> members = {noise, M("tail", 3000, 5)};
  std::string path = Write(BuildArchive(members, Chunked(4096)));
  JMA::jma_reader r(path.c_str());
  std::vector<uint8_t> dest(20000);
  r.extract_member("noise", dest.data());
  EXPECT_EQ(dest, noise.data);
}

TEST_F(JmaTest, ChunkedMemberReadsOnlyItsOwnChunks) {
  // Chunks of 4096: "b" spans chunks 1-2 (it starts inside chunk 1), "c" sits in the short last chunk.
  std::vector<Member> members = {M("a", 5000, 1), M("b", 5000, 2), M("c", 300, 3)};
  std::vector<size_t> offsets;
  std::vector<uint8_t> a = BuildArchive(members, Chunked(4096), &offsets);
  ASSERT_EQ(offsets.size(), 3u);
  std::vector<uint8_t> damaged(a);
  // The offset points at the chunk's four-byte stored length; skipping it leaves the length
  // intact, so only the contents are wrong.
  damaged[offsets[0] + 4 + 7] ^= 0x10;  // one bit inside the stored bytes of chunk 0
  std::string path = Write(damaged);
  JMA::jma_reader r(path.c_str());
  std::vector<uint8_t> dest(5000);
  // "b" covers bytes 5000 to 9999 of the joined data: it starts 904 bytes into chunk 1 and takes
  // 3192 bytes there and 1808 from chunk 2. Success shows that chunk 0 was not checked on the way.
  r.extract_member("b", dest.data());
  EXPECT_EQ(dest, members[1].data);
  dest.assign(300, 0);
  r.extract_member("c", dest.data());
  EXPECT_TRUE(std::equal(dest.begin(), dest.end(), members[2].data.begin()));
  // The damaged chunk fails its CRC before any decoding.
  EXPECT_EQ(ErrorOf([&] { r.extract_member("a", dest.data()); }), JMA::JMA_BAD_FILE);
  std::vector<uint8_t> all(r.total_size());
  // Extracting everything includes chunk 0, so one bad chunk fails the whole call.
  EXPECT_EQ(ErrorOf([&] { r.extract_all(all.data()); }), JMA::JMA_BAD_FILE);
}

TEST_F(JmaTest, StoredChunkLengthBeyondTheFileIsRejected) {
  std::vector<size_t> offsets;
  std::vector<uint8_t> a = BuildArchive({M("a", 5000, 1), M("b", 10, 2)}, Chunked(4096), &offsets);
  // This is the top byte of a big-endian length, which becomes about 2 GB. Chunk 1 starts at byte
  // 4096 and holds the end of "a" as well as all of "b".
  a[offsets[1]] = 0x7F;  // L of chunk 1
  std::string path = Write(a);
  JMA::jma_reader r(path.c_str());
  std::vector<uint8_t> dest(5000);
  EXPECT_EQ(ErrorOf([&] { r.extract_member("b", dest.data()); }), JMA::JMA_BAD_FILE);
  // Chunk 0 is still good here; the error comes when "a" continues into chunk 1.
  EXPECT_EQ(ErrorOf([&] { r.extract_member("a", dest.data()); }), JMA::JMA_BAD_FILE);
}

TEST_F(JmaTest, MissingOrEmptyMembersAreNotFound) {
  std::string path = Write(BuildArchive({M("a", 100, 1), M("empty", 0, 2)}, Options()));
  JMA::jma_reader r(path.c_str());
  std::vector<uint8_t> dest(100);
  EXPECT_EQ(ErrorOf([&] { r.extract_member("zzz", dest.data()); }), JMA::JMA_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { r.extract_member("empty", dest.data()); }), JMA::JMA_FILE_NOT_FOUND);
  // Names are matched with regard to case.
  EXPECT_EQ(ErrorOf([&] { r.extract_member("A", dest.data()); }), JMA::JMA_FILE_NOT_FOUND);
  // An archive without members opens normally; only the lookup fails.
  std::string none = Write(BuildArchive({}, Options()));
  JMA::jma_reader e(none.c_str());
  EXPECT_EQ(ErrorOf([&] { e.extract_member("a", dest.data()); }), JMA::JMA_FILE_NOT_FOUND);
}

TEST_F(JmaTest, DamagedSolidStreamIsADecodingFailure) {
  std::vector<uint8_t> a = BuildArchive({M("a", 100, 1), M("b", 100, 2)}, Options());
  a[14] = 0xFF;  // the stream's property byte
  std::string path = Write(a);
  // Opening must succeed despite the damage, since it reads the header and table but does not
  // decode member data.
  JMA::jma_reader r(path.c_str());
  std::vector<uint8_t> dest(100);
  EXPECT_EQ(ErrorOf([&] { r.extract_member("b", dest.data()); }), JMA::JMA_DECOMPRESS_FAILED);
  // The loader reports the same failure as 0 bytes instead of letting the exception out. The
  // temporary buffer lives until the call has returned.
  EXPECT_EQ(QvlLoadRomFromJma(path.c_str(), std::vector<uint8_t>(QVL_MAX_IMAGE_BYTES).data()), 0u);
}

TEST(JmaErrorText, NamesEveryCode) {
  EXPECT_STREQ(JMA::jma_error_text(3), "Invalid/Corrupt JMA");
  EXPECT_STREQ(JMA::jma_error_text(7), "File not found in JMA");
  EXPECT_STREQ(JMA::jma_error_text(8), "Unknown error");
}

TEST(JmaCrc, MatchesTheZipCheckValue) {
  const uint8_t text[] = "123456789";
  EXPECT_EQ(JMA::crc32(text, 9), 0xCBF43926u);
  // Passing the checksum of "1234" as the start value for "56789" must give the same result as one
  // pass, so data can be checked in pieces.
  EXPECT_EQ(JMA::crc32(text + 4, 5, JMA::crc32(text, 4)), 0xCBF43926u);
}

// The loader's entry: the largest member that fits the ROM area.
TEST_F(JmaTest, LoaderPicksTheLargestMemberThatFits) {
  const uint32_t room = QVL_MAX_IMAGE_BYTES;
  // The 64 bytes past the ROM area are a guard that shows any write beyond it.
  std::vector<uint8_t> dest(room + 64, 0xCC);
  auto load = [&](const std::vector<Member> &members, const Options &o) {
    // Refilled before each load, so bytes left by an earlier one cannot satisfy a comparison.
    std::fill(dest.begin(), dest.end(), 0xCC);
    return QvlLoadRomFromJma(Write(BuildArchive(members, o)).c_str(), dest.data());
  };
  auto guard_intact = [&] {
    return std::all_of(dest.begin() + room, dest.end(), [](uint8_t b) { return b == 0xCC; });
  };

  // The limit is inclusive: a member of exactly the room is taken, while one a single byte larger
  // is passed over although it is the largest.
  std::vector<Member> sizes = {Big("small", 0x400000, 1), Big("fits", room, 2), Big("big", room + 1, 3)};
  for (uint32_t chunk : {0u, 0x100000u}) {
    EXPECT_EQ(load(sizes, Chunked(chunk)), room);
    EXPECT_TRUE(std::equal(sizes[1].data.begin(), sizes[1].data.end(), dest.begin()));
    EXPECT_TRUE(guard_intact());
  }
  // Ties keep the first; a lone member goes straight to the destination.
  std::vector<Member> ties = {M("x", 3000, 4), M("y", 3000, 5)};
  // Both members have this size, so only the content check that follows tells which one was
  // loaded.
  EXPECT_EQ(load(ties, Options()), 3000u);
  EXPECT_TRUE(std::equal(ties[0].data.begin(), ties[0].data.end(), dest.begin()));
  EXPECT_EQ(load({M("only", 7000, 6)}, Options()), 7000u);
  // Nothing usable loads nothing.
  EXPECT_EQ(load({Big("big", room + 1, 7), M("empty", 0, 8)}, Options()), 0u);
  EXPECT_EQ(QvlLoadRomFromJma((testing::TempDir() + "missing.jma").c_str(), dest.data()), 0u);
  // A duplicate name never brings in the larger member of that name.
  std::vector<Member> dup = {Big("rom", room + 100, 9), M("rom", 5000, 10)};
  for (uint32_t chunk : {0u, 0x100000u}) {
    EXPECT_EQ(load(dup, Chunked(chunk)), 5000u);
    EXPECT_TRUE(std::equal(dup[1].data.begin(), dup[1].data.end(), dest.begin()));
    EXPECT_TRUE(guard_intact());
  }
}
