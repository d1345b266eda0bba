// ProTracker module loader on untrusted bytes: a module it accepts has every
// count and offset within its data, and the player stepped over it stays
// inside the orders, patterns and samples.
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "ombril_mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ModModule mod;
  std::string error;
  if (!ModParse(data, size, &mod, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(mod.patterns == nullptr);
    return 0;
  }
  FUZZ_CHECK(mod.songLength <= 128);
  FUZZ_CHECK(mod.patternCount >= 1 && mod.patternCount <= 256);
  for (const ModSample &s : mod.samples) {
    FUZZ_CHECK(s.loopLength == 0 || s.loopStart + s.loopLength <= s.length);
    FUZZ_CHECK((s.length == 0) == (s.data == nullptr));
  }
  for (unsigned p = 0; p < mod.patternCount; ++p) {
    for (int i = 0; i < 256; ++i) FUZZ_CHECK(mod.patterns[p][i].sample <= 31);
  }
  // No mixer: the channel primitives only update the channel records.
  mod.audio = nullptr;
  mod.playing = 1;
  esModTick = 6;
  for (int t = 0; t < 4000 && mod.playing; ++t) PlayMOD(&mod);
  esFreeModule(&mod);
  return 0;
}
