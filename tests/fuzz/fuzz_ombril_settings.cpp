// The bridge library's settings file, with both key sets: whatever the file
// holds, the settings read from it write back and read again the same.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "fuzz_files.h"
#include "../../ombril/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string file = [] {
    setenv("OMBRIL_ROOT", fuzz::ScratchDir().c_str(), 1);
    // The first load writes the defaults, and so the folders.
    load_cfg_egl();
    return fuzz::ScratchPath("Prefs/Env-Archive/Ombril/ombril.cfg");
  }();
  if (size < 1) return 0;
  const bool library = data[0] & 1;
  fuzz::WriteBytes(file, data + 1, size - 1);
  if (library) load_lib_cfg_egl();
  else load_cfg_egl();
  const OmbrilOptions read = options;
  if (library) write_lib_cfg_egl();
  else write_cfg_egl();
  // Reading sets every field of its key set (defaults first); the others
  // keep what they hold.
  if (library) load_lib_cfg_egl();
  else load_cfg_egl();
  FUZZ_CHECK(memcmp(&read, &options, sizeof options) == 0);
  return 0;
}
