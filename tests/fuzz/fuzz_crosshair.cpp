// Crosshair files, text or PNG: an accepted file gives a 15x15 picture of
// only ' ', '#' and '.', and a refused one leaves the image as it was.
// Input: the image number (1-31), then the file.
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "fuzz_files.h"
#include "input/pointers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    QvlSetDefaultCrosshairs();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const int image = 1 + data[0] % 31;
  const std::string path = fuzz::ScratchPath("crosshair");
  fuzz::WriteBytes(path, data + 1, size - 1);
  const char *before = QvlCrosshairImage(image);
  const std::string old = before ? before : "";
  const bool ok = QvlLoadCrosshairFile(image, path.c_str());
  const char *after = QvlCrosshairImage(image);
  if (!ok) {
    FUZZ_CHECK(old == (after ? after : ""));
    return 0;
  }
  FUZZ_CHECK(after != nullptr);
  FUZZ_CHECK(strlen(after) == 225);
  for (int i = 0; i < 225; i++) FUZZ_CHECK(after[i] == ' ' || after[i] == '#' || after[i] == '.');
  return 0;
}
