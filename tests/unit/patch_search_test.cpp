// The patch search of a loaded image: its order, the numbered IPS series,
// the patch directory, zip members, gzip patches and the reports.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "cart_fixtures.h"
#include "cart/cartridge.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "cart/patch.h"
#include "patch_encoders.h"
#include "settings.h"

#ifdef QVL_HAVE_MINIZIP
#include <zip.h>
#endif

using namespace patchenc;

namespace {

// Each test works on a generated 0x8000-byte image in the global Memory.ROM and on files in a
// temporary directory. The image isn't loaded from disk: SetImage sets its name alone, the test
// writes patches around that name, Search applies them in memory and Current gives the result.
class PatchSearch : public testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    // Memory is global, so buffers allocated for an earlier test are reused and must be cleared,
    // or bytes that test patched would remain.
    memset(Memory.ROM, 0, CMemory::MAX_ROM_SIZE + 0x200);
    EmulatorSettings.NoPatch = false;
    EmulatorSettings.IgnorePatchChecksum = false;
    EmulatorSettings.PatchKind = 0;
    original = Image(0x8000, 11);
    memcpy(Memory.ROM, original.data(), original.size());
    size = uint32_t(original.size());
    ASSERT_EQ(0, system(("mkdir -p '" + dir.File("patches") + "'").c_str()));
    snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.File("patches").c_str());
    SetImage("game.sfc");
  }
  void TearDown() override {
    FrontendBaseDirectory[0] = 0;
    EmulatorSettings.NoPatch = true;
  }
  // Sets the global file name and the path that Search passes together, so the two agree. It
  // creates no file; the zip tests write the archive there themselves.
  void SetImage(const std::string &name) {
    image = dir.File(name);
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "%s", image.c_str());
  }
  std::string Beside(const std::string &ext) const { return dir.File("game." + ext); }
  // Unlike in Beside, the ending brings its own dot. Both build on the stem "game", so names given
  // to SetImage must keep it.
  std::string InPatchDir(const std::string &ending) const { return dir.File("patches/game" + ending); }
  // Runs the search and returns what it printed.
  std::string Search(bool header = false) {
    cartfix::StdoutCapture out;
    Memory.ApplyRomPatches(image.c_str(), header, size);
    return out.Take();
  }
  Bytes Current() const { return Bytes(Memory.ROM, Memory.ROM + size); }
  static Bytes IpsFile(uint32_t offset, const Bytes &data) {
    return patchenc::Ips::File(patchenc::Ips().Record(offset, data).End());
  }

  cartfix::TempDir dir;
  std::string image;
  Bytes original;
  uint32_t size = 0;
};

}  // namespace

TEST_F(PatchSearch, NoPatchLooksForNothing) {
  cartfix::WriteFile(Beside("ips"), IpsFile(0x10, {1}));
  EmulatorSettings.NoPatch = true;
  // A stale value, to show that PatchKind is reset even when no search takes place.
  EmulatorSettings.PatchKind = 3;
  std::string out = Search();
  EXPECT_EQ(out, "");
  EXPECT_EQ(EmulatorSettings.PatchKind, 0);
  EXPECT_TRUE(Current() == original);
}

TEST_F(PatchSearch, BpsBesideTheImageWinsOverIps) {
  Bytes target(original);
  target[5] ^= 0xFF;
  cartfix::WriteFile(Beside("bps"), BpsEncode(original, target));
  cartfix::WriteFile(Beside("ips"), IpsFile(0x100, {1, 2, 3}));
  std::string out = Search();
  // The exact comparison also shows that the IPS file is not tried once the BPS patch has
  // succeeded.
  EXPECT_EQ(out, "Using BPS patch " + Beside("bps") + "!\n");
  EXPECT_EQ(EmulatorSettings.PatchKind, 2);
  EXPECT_TRUE(Current() == target);
}

TEST_F(PatchSearch, FailedPatchReportsAndTheSearchGoesOn) {
  Bytes target(original);
  target[9] = 0;
  Bytes bad = BpsEncode(original, target);
  bad[bad.size() - 1] ^= 1;
  cartfix::WriteFile(Beside("bps"), bad);
  // A UPS patch checks the image's CRC, so its success also shows that the failed BPS patch left
  // the image as it was.
  cartfix::WriteFile(Beside("ups"), Ups(original, target));
  std::string out = Search();
  EXPECT_EQ(out, "Using BPS patch " + Beside("bps") + " failed!\nUsing UPS patch " + Beside("ups") + "!\n");
  EXPECT_EQ(EmulatorSettings.PatchKind, 3);
  EXPECT_TRUE(Current() == target);
}

TEST_F(PatchSearch, NumberedIpsSeriesApplyInOrderFromZero) {
  struct Case {
    std::vector<std::string> files;  // applied in this order when the series starts at 0
    bool applies;
  } cases[] = {
      {{"000.ips", "001.ips"}, true},
      {{"001.ips"}, false},
      {{"ips0", "ips1", "ips2"}, true},
      {{"ip0", "ip1"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.files[0]);
    memcpy(Memory.ROM, original.data(), original.size());
    size = uint32_t(original.size());
    // Each file writes its index at 0x20 and a marker of its own further on.
    for (size_t i = 0; i < c.files.size(); i++) {
      // File 1 writes 0xA1 at 0x20 and 0xEE at 0x41: the byte at 0x20 tells which file came last,
      // the markers tell that none was left out.
      Bytes p = patchenc::Ips::File(
          patchenc::Ips().Record(0x20, {uint8_t(0xA0 + i)}).Record(uint32_t(0x40 + i), {0xEE}).End());
      cartfix::WriteFile(Beside(c.files[i]), p);
    }
    Search();
    if (c.applies) {
      EXPECT_EQ(EmulatorSettings.PatchKind, 1);
      EXPECT_EQ(Memory.ROM[0x20], 0xA0 + c.files.size() - 1);  // the last one wrote last
      for (size_t i = 0; i < c.files.size(); i++) EXPECT_EQ(Memory.ROM[0x40 + i], 0xEE);
    } else {
      // The case before left PatchKind at 1, so 0 here also depends on the search resetting it.
      EXPECT_EQ(EmulatorSettings.PatchKind, 0);
      EXPECT_TRUE(Current() == original);
    }
    // A leftover 000.ips would give the next case, which has just 001.ips, a series that starts at
    // 0.
    for (const std::string &f : c.files) std::remove(Beside(f).c_str());
  }
}

TEST_F(PatchSearch, CopierHeaderMovesIpsRecordsDown) {
  cartfix::WriteFile(Beside("ips"), IpsFile(0x300, {0x12, 0x34}));
  // The header flag takes 0x200 off the offset, so 0x300 becomes 0x100 and the byte at 0x300 keeps
  // its value.
  std::string out = Search(true);
  EXPECT_EQ(out, "Using IPS patch " + Beside("ips") + "!\n");
  EXPECT_EQ(Memory.ROM[0x100], 0x12);
  EXPECT_EQ(Memory.ROM[0x101], 0x34);
  EXPECT_EQ(Memory.ROM[0x300], original[0x300]);
}

TEST_F(PatchSearch, GzipCompressedPatchesAreRead) {
  Bytes p = IpsFile(0x44, {0x99});
  // The name keeps its plain .ips ending, so the compression must be recognised from the content.
  gzFile f = gzopen(Beside("ips").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(gzwrite(f, p.data(), unsigned(p.size())), int(p.size()));
  // Writes out buffered data and the gzip trailer; until then the file is incomplete.
  gzclose(f);
  Search();
  EXPECT_EQ(Memory.ROM[0x44], 0x99);
  EXPECT_EQ(EmulatorSettings.PatchKind, 1);
}

TEST_F(PatchSearch, PatchDirectoryIsSearchedAfterTheImageDirectory) {
  Bytes target(original);
  target[0x77] = 0x01;
  cartfix::WriteFile(InPatchDir(".ups"), Ups(original, target));
  cartfix::WriteFile(InPatchDir(".000.ips"), IpsFile(0x78, {0x02}));
  std::string out = Search();
  EXPECT_EQ(out, "Using UPS patch " + InPatchDir(".ups") + "!\n");
  EXPECT_TRUE(Current() == target);
  // With no UPS, the patch directory's IPS series.
  std::remove(InPatchDir(".ups").c_str());
  memcpy(Memory.ROM, original.data(), original.size());
  out = Search();
  EXPECT_EQ(out, "Using IPS patch " + InPatchDir(".000.ips") + "!\n");
  EXPECT_EQ(Memory.ROM[0x78], 0x02);
  // A non-IPS file stops a series.
  cartfix::WriteFile(InPatchDir(".000.ips"), Bytes({'N', 'O', 'P', 'E', '!'}));
  memcpy(Memory.ROM, original.data(), original.size());
  out = Search();
  // The file has five bytes, as many as the "PATCH" magic, so it is refused for its content and
  // not for being shorter than the magic.
  EXPECT_EQ(out, "Using IPS patch " + InPatchDir(".000.ips") + " failed!\n");
  EXPECT_EQ(EmulatorSettings.PatchKind, 0);
  EXPECT_TRUE(Current() == original);
}

#ifdef QVL_HAVE_MINIZIP
namespace {
// Members are stored in the order of the vector, which the tests rely on as the search order. A
// failed ASSERT leaves just this function, not the calling test.
void WriteZip(const std::string &path, const std::vector<std::pair<std::string, Bytes>> &members) {
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const auto &m : members) {
    zip_fileinfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(zipOpenNewFileInZip(z, m.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, m.second.data(), unsigned(m.second.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}
}  // namespace

TEST_F(PatchSearch, ZipMembersArePatchesToo) {
  SetImage("game.zip");
  Bytes target(original);
  target[0x10] = 0x5A;
  // The ending is matched without regard to case, and the member's stem need not be that of the
  // image.
  WriteZip(image, {{"game.sfc", original}, {"fix.BPS", BpsEncode(original, target)}});
  std::string out = Search();
  EXPECT_EQ(out, "Using patch fix.BPS in " + image + "!\n");
  EXPECT_EQ(EmulatorSettings.PatchKind, 2);
  EXPECT_TRUE(Current() == target);
}

TEST_F(PatchSearch, EveryIpsMemberOfAZipIsTriedInOrder) {
  SetImage("game.zip");
  // a.ips writes 1 and c.ips writes 3 to the same offset, so the final 3 proves the order, and the
  // failure of b.ips between them doesn't end the search.
  WriteZip(image, {{"game.sfc", original},
                   {"a.ips", IpsFile(0x30, {1})},
                   {"b.ips", Bytes({'P', 'A', 'T', 'C', 'H'})},  // no end marker: fails
                   {"c.ips", IpsFile(0x30, {3})},
                   {"ips", IpsFile(0x31, {4})}});  // name no longer than the ending
  std::string out = Search();
  EXPECT_EQ(out, "Using patch a.ips in " + image + "!\nUsing patch b.ips in " + image +
                     " failed!\nUsing patch c.ips in " + image + "!\n");
  EXPECT_EQ(Memory.ROM[0x30], 3);
  EXPECT_EQ(Memory.ROM[0x31], original[0x31]);
}

TEST_F(PatchSearch, ZipNumberedSeriesWarnsAboutExtraMembers) {
  SetImage("game.zip");
  // Two members claim number 0: the first in the archive is applied, so 0x30 holds 1 and not 2,
  // and the series still goes on to x.ips1.
  WriteZip(image, {{"game.sfc", original},
                   {"x.ips0", IpsFile(0x30, {1})},
                   {"y.ips0", IpsFile(0x30, {2})},
                   {"x.ips1", IpsFile(0x32, {3})}});
  std::string out = Search();
  EXPECT_NE(out.find("Using patch x.ips0 in " + image + "!\nWARNING: Ignoring extra .ips0 files!\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Using patch x.ips1 in " + image + "!\n"), std::string::npos) << out;
  EXPECT_EQ(Memory.ROM[0x30], 1);
  EXPECT_EQ(Memory.ROM[0x32], 3);
}
#endif
