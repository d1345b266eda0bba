// The cheat file reader on arbitrary files: every group it adds holds valid
// codes, old binary records come in switched off, and what it read, once
// written, reads back as the same groups.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "state/cheat.h"

namespace {

std::string TempName(const char *what) {
  return "/tmp/quorvel-fuzz-cheat-" + std::to_string(getpid()) + "-" + what;
}

std::string Describe() {
  std::string s;
  for (const CheatGroup &g : CheatData.Groups) s += (g.Enabled ? "+" : "-") + QvlCheatGroupText(g) + "\n";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = TempName("in.cht"), out = TempName("out.cht");
  fuzz::QuietStdout quiet;  // the reader's reports
  CheatData.Switch = false;  // the list only: no memory is touched
  QvlDeleteAllCheatGroups();
  FILE *f = fopen(in.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  const bool read = QvlLoadCheatFile(in.c_str());
  FUZZ_CHECK(read || CheatData.Groups.empty());
  FUZZ_CHECK(!CheatData.Changed);
  MarkupNode *tree = QvlMarkupParseFile(in.c_str());
  const bool records = read && !QvlMarkupFindChild(tree, "cheat");
  QvlMarkupRelease(tree);
  for (const CheatGroup &g : CheatData.Groups) {
    FUZZ_CHECK(!g.Codes.empty());
    for (const CheatCode &c : g.Codes) FUZZ_CHECK(c.Address && c.Address <= 0xFFFFFF && !c.Applied == !g.Enabled);
    if (records) FUZZ_CHECK(!g.Enabled);
  }

  if (!CheatData.Groups.empty()) {
    const std::string before = "\n" + Describe();
    const size_t groups = CheatData.Groups.size();
    CheatData.Changed = true;
    remove(out.c_str());
    FUZZ_CHECK(QvlSaveCheatFile(out.c_str()));
    QvlDeleteAllCheatGroups();
    FUZZ_CHECK(QvlLoadCheatFile(out.c_str()));
    // Groups of one name and one code text are read once.
    FUZZ_CHECK(CheatData.Groups.size() <= groups);
    for (const CheatGroup &g : CheatData.Groups)
      FUZZ_CHECK(before.find("\n" + std::string(g.Enabled ? "+" : "-") + QvlCheatGroupText(g) + "\n") !=
                 std::string::npos);
  }
  QvlDeleteAllCheatGroups();
  remove(in.c_str());
  remove(out.c_str());
  return 0;
}
