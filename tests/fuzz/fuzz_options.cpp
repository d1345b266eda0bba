// The options file "quorvel.cfg" and the last-ROM files, as the options
// window and the emulator read them: whatever the file holds, every key name
// stays terminated, and what was read writes back and reads again the same.
#include <cstring>

#include "fuzz_common.h"
#include "fuzz_files.h"
#include "options/gui_options.h"
#include "options/lastrom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string cfg = fuzz::ScratchPath("quorvel.cfg");
  const std::string again = fuzz::ScratchPath("again.cfg");
  // The first byte picks the reader's side and the last-ROM category.
  QvlUseWindowOptionDefaults(data[0] & 1);
  fuzz::WriteBytes(cfg, data + 1, size - 1);

  QvlReadGuiOptionsFile(cfg.c_str());
  for (const auto &k : GuiOptions.Keys) FUZZ_CHECK(memchr(k, 0, sizeof k) != nullptr);
  const SGuiOptions read = GuiOptions;
  FUZZ_CHECK(QvlWriteGuiOptionsFile(again.c_str()));
  QvlReadGuiOptionsFile(again.c_str());
  FUZZ_CHECK(memcmp(read.Ints, GuiOptions.Ints, sizeof read.Ints) == 0);
  for (int i = 0; i < GUI_KEY_OPTIONS; i++) FUZZ_CHECK(strcmp(read.Keys[i], GuiOptions.Keys[i]) == 0);

  // The same bytes as a last-ROM file.
  const int category = (data[0] >> 1) % LASTROM_CATEGORIES;
  const std::string dir = fuzz::ScratchDir();
  fuzz::WriteBytes(dir + "/" + QvlLastRomFileName(category), data + 1, size - 1);
  const int32_t position = ReadLastRomFile(category, dir.c_str());
  FUZZ_CHECK(WriteLastRomFile(category, position, dir.c_str()));
  FUZZ_CHECK(ReadLastRomFile(category, dir.c_str()) == position);
  return 0;
}
