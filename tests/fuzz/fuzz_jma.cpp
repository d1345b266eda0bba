// JMA archives: the loader's entry and the reader's listing and extraction.
// Nothing may be written past a destination of the size the reader asked
// for, and every failure must come back as a reader error or a 0 result.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cart/archive/jma.h"
#include "cart/cartridge.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = "/tmp/qvl-fuzz-jma-" + std::to_string(getpid()) + ".jma";
  static std::vector<uint8_t> rom(QVL_MAX_IMAGE_BYTES);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  uint32_t got = QvlLoadRomFromJma(path.c_str(), rom.data());
  FUZZ_CHECK(got <= QVL_MAX_IMAGE_BYTES);

  try {
    JMA::jma_reader reader(path.c_str());
    std::vector<JMA::jma_member_info> list = reader.list_members();
    for (size_t i = 0; i < list.size() && i < 8; i++) {
      if (list[i].size == 0 || list[i].size > (1u << 20)) continue;
      std::vector<uint8_t> dest(list[i].size);
      try {
        reader.extract_member_at(i, dest.data());
      } catch (JMA::jma_errors) {
      }
    }
    if (reader.total_size() <= (4u << 20)) {
      std::vector<uint8_t> all(reader.total_size());
      std::vector<uint8_t *> ptrs = reader.extract_all(all.data());
      FUZZ_CHECK(ptrs.size() == list.size());
    }
  } catch (JMA::jma_errors) {
  }
  std::remove(path.c_str());
  return 0;
}
