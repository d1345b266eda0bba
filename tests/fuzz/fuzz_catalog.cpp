// Locale catalogs: any catalog file opens or is refused without a crash, and
// every text it gives back is one of its own lines' texts, terminated.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "fuzz_common.h"
#include "fuzz_files.h"
#include "platform/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    setenv("QVL_LANGUAGE", "fr", 1);
    mkdir(fuzz::ScratchPath("fr").c_str(), 0700);
    return true;
  }();
  (void)ready;
  fuzz::WriteBytes(fuzz::ScratchPath("fr/quorvel.catalog"), data, size);
  platform::Catalog c;
  if (!c.Open(fuzz::ScratchDir(), "quorvel.catalog", "english")) return 0;
  for (const auto &t : c.texts) {
    const char *got = c.Get(t.first, "default");
    FUZZ_CHECK(got != nullptr);
    FUZZ_CHECK(strlen(got) == t.second.size());
    FUZZ_CHECK(t.second.size() <= size);
  }
  FUZZ_CHECK(strcmp(c.Get(-123456789, "none"), "none") == 0 || c.texts.count(-123456789));
  return 0;
}
