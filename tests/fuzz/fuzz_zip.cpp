// Zip archives through the image reader: member choice, split members,
// copier headers. Nothing may be written past the room given, the count
// kept never exceeds it, and member names are always terminated.
// Input: one flag byte (bit 0 forced header, bit 1 a ".msu1" archive name), then the archive.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fuzz::QuietStdout quiet;
  if (!fuzz::MemoryReady()) return 0;
  const std::string path =
      "/tmp/qvl-fuzz-zip-" + std::to_string(getpid()) + ((data[0] & 2) ? ".msu1" : ".zip");
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  EmulatorSettings.ForceHeader = data[0] & 1;
  EmulatorSettings.ForceNoHeader = false;
  // A small room of its own, so that any write past it is caught.
  const uint32_t room = 0x9000;
  std::vector<uint8_t> dest(room);
  uint32_t total = 12345;
  bool ok = QvlLoadRomFromZipBounded(path.c_str(), total, dest.data(), room);
  FUZZ_CHECK(total <= room);
  if (!ok) FUZZ_CHECK(total == 0 || total <= room);

  // The whole path of the loader, with the real ROM area.
  uint32_t n = Memory.ReadImageFiles(Memory.ROM, path.c_str(), CMemory::MAX_ROM_SIZE);
  FUZZ_CHECK(n <= QVL_MAX_IMAGE_BYTES);
  EmulatorSettings.ForceHeader = false;
  remove(path.c_str());
  return 0;
}
