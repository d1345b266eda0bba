// The markup tree, the cheat file in both formats, when it is written at
// exit, and the cheat database.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem/memmap.h"
#include "core/state/cheat.h"

namespace {

// A directory of the run's own, removed with the files the tests left.
struct TempDirectory {
  std::string dir;
  TempDirectory() {
    char name[] = "/tmp/quorvel-cheat-XXXXXX";
    if (mkdtemp(name)) dir = name;
  }
  ~TempDirectory() {
    for (const char *f : {"game.cht", "game.cht.tmp", "cheats.bml"}) remove((dir + "/" + f).c_str());
    rmdir(dir.c_str());
  }
};

std::string Path(const char *name) {
  static TempDirectory temp;
  return temp.dir + "/" + name;
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses a text (copied: the parser writes into it).
MarkupNode *Parse(const std::string &text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  return QvlMarkupParseDocument(buffer.data());
}

// A node as "name[=value]{children}" with attributes marked by "@".
std::string Shape(const MarkupNode *n) {
  std::string s = n->Level == -2 ? "@" : "";
  s += n->Name;
  if (n->HasValue) s += "=" + n->Value;
  if (n->Level >= 0) s += "/" + std::to_string(n->Level);
  if (!n->Children.empty()) {
    s += "{";
    for (size_t i = 0; i < n->Children.size(); i++) s += (i ? "," : "") + Shape(n->Children[i]);
    s += "}";
  }
  return s;
}

std::string ShapeOf(const std::string &text) {
  MarkupNode *root = Parse(text);
  if (!root) return "<null>";
  std::string s;
  for (size_t i = 0; i < root->Children.size(); i++) s += (i ? " " : "") + Shape(root->Children[i]);
  QvlMarkupRelease(root);
  return s;
}

TEST(Markup, LinesValuesAttributesAndComments) {
  const struct {
    const char *text;
    const char *shape;
  } table[] = {
      {"cheat\n  name: Big Jump\n  code: 7e0dbf=09\n  enable\n",
       "cheat/0{name=Big Jump/2,code=7e0dbf=09/2,enable/2}"},
      {"cheat name=\"Big Jump\" code=7e0dbf=09 enable\n", "cheat/0{@name=Big Jump,@code=7e0dbf=09,@enable}"},
      {"a\n\tb\n c\n", "a/0{b/1,c/1}"},
      {"a\n  b\n    c\n d\ne\n", "a/0{b/2{c/4},d/1} e/0"},
      {"a\r\n\r\n  b\r\n\r\nc\r\n", "a/0{b/2} c/0"},
      {"// note\ncheat // note\na/b\n", "cheat/0 a/0"},
      {"name=\"Big Jump\n", "name/0"},
      {"name=ab\"c\n", "name/0"},
      {"name=\nname:\nname=\"\"\n", "name=/0 name=/0 name=/0"},
      {"a\n  b\n  c", "a/0{b/2}"},  // a last line without a line end is not read
      {"cheat_1 x=1\n", "cheat/0"},
      {"v: a \"quoted\" value \t\nw=x\ty\n", "v=a \"quoted\" value/0 w=x\ty/0"},
      {"  indented\nnext\n", "indented/2 next/0"},
      {"a x y=1\n", "a/0{@x,@y=1}"},
      {"\n\n  \n// only comments\n", "<null>"},
      {"", "<null>"},
  };
  for (const auto &t : table) EXPECT_EQ(ShapeOf(t.text), t.shape) << t.text;

  MarkupNode *root = Parse("cheat name=x\n  code: 1\n");
  ASSERT_NE(root, nullptr);
  const MarkupNode *cheat = QvlMarkupFindChild(root, "CHEAT");
  ASSERT_NE(cheat, nullptr);
  EXPECT_STREQ(QvlMarkupFindChild(cheat, "Name")->ValueOrNull(), "x");
  EXPECT_STREQ(QvlMarkupFindChild(cheat, "code")->ValueOrNull(), "1");
  EXPECT_EQ(QvlMarkupFindChild(cheat, "enable"), nullptr);
  QvlMarkupRelease(root);
}

TEST(Markup, PrintedTreeReadsBackTheSame) {
  const std::string text = "cheat name=\"Big Jump\" code=7e0dbf=09 enable\n  note: two words\n    deep\nother: x\n";
  MarkupNode *root = Parse(text);
  ASSERT_NE(root, nullptr);
  const std::string printed = QvlMarkupDocumentText(root);
  EXPECT_EQ(printed,
            "cheat name=\"Big Jump\" code=7e0dbf=09 enable\n  note=\"two words\"\n    deep\n\nother: x\n\n");
  EXPECT_EQ(ShapeOf(printed), ShapeOf(text));
  QvlMarkupRelease(root);
}

// Nesting deeper than a small stack could hold in recursion: parsing,
// printing and releasing run on a thread with 64 KB of stack.
void *ParseDeepOnSmallStack(void *arg) {
  std::string &text = *static_cast<std::string *>(arg);
  MarkupNode *root = Parse(text);
  size_t depth = 0;
  for (const MarkupNode *n = root; n && !n->Children.empty(); n = n->Children.back()) depth++;
  const std::string printed = QvlMarkupDocumentText(root);
  QvlMarkupRelease(root);
  text = std::to_string(depth) + " " + std::to_string(printed.size());
  return nullptr;
}

TEST(Markup, DeepNestingNeedsNoStack) {
  const int depth = 3000;
  std::string text;
  for (int i = 0; i < depth; i++) text += std::string(size_t(i), ' ') + "n\n";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, ParseDeepOnSmallStack, &text), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(text.substr(0, text.find(' ')), std::to_string(depth));
}

class CheatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    CheatData.Switch = false;
    QvlDeleteAllCheatGroups();
    file = Path("game.cht");
    remove(file.c_str());
  }
  void TearDown() override { QvlDeleteAllCheatGroups(); }

  static std::string Groups() {
    std::string s;
    for (const CheatGroup &g : CheatData.Groups)
      s += "[" + g.Name + (g.Enabled ? "|on|" : "|off|") + QvlCheatGroupText(g) + "]";
    return s;
  }
  std::string file;
};

TEST_F(CheatFile, MarkupRoundTrip) {
  QvlEnableCheatGroup(QvlAddCheatGroup("Big Jump", "7E0DBF=09 + 7E0DC0=05"));
  QvlAddCheatGroup("  Lives \n99 ", "7E0010/63");
  ASSERT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file),
            "cheat\n  name: Big Jump\n  code: 7e0dbf=09 + 7e0dc0=05\n  enable\n\n"
            "cheat\n  name: Lives  99\n  code: 7e0010=63\n\n");
  QvlDeleteAllCheatGroups();
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  EXPECT_EQ(Groups(), "[Big Jump|on|7e0dbf=09 + 7e0dc0=05][Lives  99|off|7e0010=63]");
  // Already in the list: reading again adds nothing.
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  EXPECT_EQ(CheatData.Groups.size(), 2u);
}

TEST_F(CheatFile, RecordsAreCheckedForDuplicatesAndValidCodes) {
  WriteBytes(file,
             "cheat\n  name: A\n  code: 7E0DBF=09\n"
             "cheat\n  name: A\n  code: 7e0dbf=09\n"               // the same: skipped
             "cheat\n  name: A\n  code: 7E0DC0=01\n  enable\n"     // same name, other code
             "cheat\n  name: B\n  code: garbage\n  enable\n"       // no valid code
             "cheat\n  name: C\n"                                  // no code
             "cheat code=7e0001=02 enable\n"                       // attributes, no name
             "other\n  code: 7e0002=03\n");
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  EXPECT_EQ(Groups(), "[A|off|7e0dbf=09][A|on|7e0dc0=01][|on|7e0001=02]");
}

std::string Record(uint8_t flags, uint8_t value, uint32_t address, const char *name) {
  std::string r(28, '\0');
  r[0] = char(flags);
  r[1] = char(value);
  r[2] = char(address), r[3] = char(address >> 8), r[4] = char(address >> 16);
  memcpy(&r[8], name, strlen(name) < 20 ? strlen(name) : 20);
  return r;
}

// The older fixed-size records: only whole records with text names, and
// never switched on by themselves.
TEST_F(CheatFile, OldRecordFormat) {
  WriteBytes(file, Record(0x00, 0x09, 0x7E0DBF, "Big Jump") + Record(0x04, 0x05, 0x7E0DC0, "Twenty characters!!!") +
                       Record(0x00, 0x01, 0x000000, "Nowhere"));
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  EXPECT_EQ(Groups(), "[Big Jump|off|7e0dbf=09][Twenty characters!!!|off|7e0dc0=05]");
  QvlDeleteAllCheatGroups();

  const std::vector<std::string> refused = {
      Record(0, 0x09, 0x7E0DBF, "Big Jump") + "xx",      // a trailing partial record
      Record(0, 0x09, 0x7E0DBF, "Big\x01Jump"),          // a name that is no text
      "not a cheat file\n",                              // text without cheat records
  };
  for (const std::string &bytes : refused) {
    WriteBytes(file, bytes);
    EXPECT_FALSE(QvlLoadCheatFile(file.c_str()));
    EXPECT_TRUE(CheatData.Groups.empty());
    EXPECT_FALSE(CheatData.FileLoaded);
  }
  EXPECT_FALSE(QvlLoadCheatFile(Path("no-such.cht").c_str()));
}

// A damaged or foreign file is not read, and so not written over either.
TEST_F(CheatFile, DamagedFileIsKept) {
  std::string damaged;
  for (int i = 0; i < 56; i++) damaged += char(i * 37 + 3);
  WriteBytes(file, damaged);
  EXPECT_FALSE(QvlLoadCheatFile(file.c_str()));
  ASSERT_GE(QvlAddCheatGroup("Unknown", "7E0DBF=09"), 0);
  EXPECT_FALSE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), damaged);
}

// A file past 16 MB is not read at all (a whole read of one of 1 GB took
// twice that in memory), says so, and is not written over.
TEST_F(CheatFile, OversizedFileIsRefusedAndKept) {
  const std::string head = "cheat\n  name: Kept\n  code: 7e0dbf=09\n\n";
  for (long long size : {16ll << 20, (16ll << 20) + 1, 17ll << 20}) {
    SCOPED_TRACE(size);
    WriteBytes(file, head);
    ASSERT_EQ(truncate(file.c_str(), off_t(size)), 0);  // sparse: zeros after the record
    QvlDeleteAllCheatGroups();
    testing::internal::CaptureStdout();
    const bool loaded = QvlLoadCheatFile(file.c_str());
    const bool loadedAsRecords = QvlLoadCheatRecordFile(file.c_str()) == 1;
    const std::string said = testing::internal::GetCapturedStdout();
    if (size == 16ll << 20) {  // at the bound: read as always
      EXPECT_TRUE(loaded);
      EXPECT_EQ(said.find("larger than 16 MB"), std::string::npos);
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(loadedAsRecords);
    EXPECT_NE(said.find("Cheat file " + file + " is larger than 16 MB, so it is not read; it is left as it is."),
              std::string::npos)
        << said;
    EXPECT_TRUE(CheatData.Groups.empty());
    ASSERT_GE(QvlAddCheatGroup("Unknown", "7E0010=01"), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QvlSaveCheatFile(file.c_str()));
    testing::internal::GetCapturedStdout();
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(ReadBytes(file).substr(0, head.size()), head);
  }
  remove(file.c_str());
}

TEST_F(CheatFile, ExitSaveWritesOnlyWhatWasLoadedOrChanged) {
  const std::string kept = "cheat\n  name: Kept\n  code: 7e0dbf=09\n  enable\n\n";
  WriteBytes(file, kept);
  // A run that never read the file (no cheat option) leaves it alone,
  // with no cheats and with new ones alike.
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), kept);
  QvlAddCheatGroup("Unknown", "7E0010=01");
  EXPECT_FALSE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), kept);

  // Read, then changed: written; emptied: removed.
  QvlDeleteAllCheatGroups();
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), kept);
  QvlAddCheatGroup("Unknown", "7E0010=01");
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), kept + "cheat\n  name: Unknown\n  code: 7e0010=01\n\n");
  QvlDeleteCheatGroup(1);
  QvlDeleteCheatGroup(0);
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), "<missing>");

  // No file yet: new cheats make one.
  QvlAddCheatGroup("New", "7E0020=02");
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), "cheat\n  name: New\n  code: 7e0020=02\n\n");
}

TEST_F(CheatFile, FailedWriteKeepsTheOldFile) {
  const std::string kept = "cheat\n  name: Kept\n  code: 7e0dbf=09\n\n";
  WriteBytes(file, kept);
  ASSERT_TRUE(QvlLoadCheatFile(file.c_str()));
  QvlAddCheatGroup("More", "7E0010=01");
  const std::string blocker = file + ".tmp";  // the temporary file cannot be made
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  EXPECT_FALSE(QvlSaveCheatFile(file.c_str()));
  EXPECT_EQ(ReadBytes(file), kept);
  rmdir(blocker.c_str());
  EXPECT_TRUE(QvlSaveCheatFile(file.c_str()));
  EXPECT_NE(ReadBytes(file), kept);
}

TEST(CheatSha256, KnownDigests) {
  const struct {
    std::string text;
    const char *digest;
  } table[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto &t : table) {
    uint8_t d[32];
    QvlSha256(reinterpret_cast<const uint8_t *>(t.text.data()), t.text.size(), d);
    char hex[65];
    for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", d[i]);
    EXPECT_STREQ(hex, t.digest) << t.text;
  }
}

TEST_F(CheatFile, DatabaseFindsTheCartridgeByDigest) {
  const uint32_t size = Memory.RomSize;
  const std::vector<uint8_t> image(Memory.ROM, Memory.ROM + 0x8000);
  Memory.RomSize = 0x8000;
  memset(Memory.ROM, 0x5A, Memory.RomSize);
  uint8_t d[32];
  QvlRomSha256(d);
  std::string upper;
  for (uint8_t b : d) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", b);
    upper += hex;
  }
  const std::string db = Path("cheats.bml");
  WriteBytes(db,
             "cartridge\n  cheat\n    name: no digest\n    code: 7e0000=01\n"
             "cartridge sha256\n  cheat\n    name: empty digest\n    code: 7e0000=02\n"
             "cartridge sha256=" + std::string(64, '0') + "\n  cheat\n    name: other\n    code: 7e0000=03\n"
             "cartridge\n  sha256: " + upper + "\n  cheat\n    name: first\n    code: 7e0000=04\n    enable\n"
             "  cheat\n    name: second\n    code: 7e0001=05\n"
             "cartridge sha256=" + upper + "\n  cheat\n    name: later\n    code: 7e0000=06\n");
  EXPECT_EQ(QvlLoadCheatDatabase(db.c_str()), 0);
  EXPECT_EQ(Groups(), "[first|on|7e0000=04][second|off|7e0001=05]");
  memset(Memory.ROM, 0xA5, Memory.RomSize);
  EXPECT_EQ(QvlLoadCheatDatabase(db.c_str()), -2);
  EXPECT_EQ(QvlLoadCheatDatabase(Path("no-such.bml").c_str()), -1);
  memcpy(Memory.ROM, image.data(), image.size());
  Memory.RomSize = size;
}

}  // namespace
