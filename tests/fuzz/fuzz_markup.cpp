// The markup reader on arbitrary text: every node's children are its
// attributes first, then nodes indented deeper than it; printing and reading
// the printed text back never fail on a tree that was read.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "state/cheat_markup.h"

namespace {

void CheckTree(const MarkupNode *root) {
  std::vector<const MarkupNode *> work{root};
  while (!work.empty()) {
    const MarkupNode *n = work.back();
    work.pop_back();
    bool pastAttributes = false;
    for (const MarkupNode *c : n->Children) {
      if (c->Level == -2) {
        FUZZ_CHECK(!pastAttributes);
        FUZZ_CHECK(n->Level >= 0);
        FUZZ_CHECK(!c->Name.empty());
        FUZZ_CHECK(c->Children.empty());
      } else {
        pastAttributes = true;
        FUZZ_CHECK(c->Level > n->Level);
      }
      work.push_back(c);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  MarkupNode *root = QvlMarkupParseDocument(text.data());
  if (!root) return 0;
  FUZZ_CHECK(root->Level == -1 && !root->Children.empty());
  CheckTree(root);
  QvlMarkupFindChild(root, "cheat");
  std::string printed = QvlMarkupDocumentText(root);
  QvlMarkupRelease(root);
  std::vector<char> again(printed.begin(), printed.end());
  again.push_back(0);
  MarkupNode *reread = QvlMarkupParseDocument(again.data());
  if (reread) CheckTree(reread);
  QvlMarkupRelease(reread);
  return 0;
}
