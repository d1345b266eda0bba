// The movie reader: a damaged movie file is refused or played within what
// it holds, never read or written past its buffers.
// Input: edits of a valid movie (fuzz_state_common.h), or a whole file when
// it starts with the magic.
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz_state_common.h"
#include "input/controls.h"
#include "state/freeze.h"
#include "state/movie.h"

namespace {
std::vector<uint8_t> Good;
std::vector<size_t> Marks;
std::string Path;

std::vector<uint8_t> ReadFile(const std::string &p) {
  std::vector<uint8_t> d;
  FILE *f = fopen(p.c_str(), "rb");
  if (!f) return d;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  fclose(f);
  return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::LoadDemoOnce();
  if (Good.empty()) {
    char dir[] = "/tmp/qvl-fuzz-movie-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir) != nullptr);
    Path = std::string(dir) + "/m.qmv";
    QvlSetController(0, 1, 0, -1, -1, -1);
    FUZZ_CHECK(QvlMovieCreateReplacing(Path.c_str(), 0x03, 1, nullptr, 0) == 1);
    for (int f = 0; f < 6; f++) {
      QvlSetJoypadButtons(0, uint16_t(f * 0x1110));
      QvlMovieUpdate(1);
    }
    QvlMovieRecordReset();
    QvlMovieUpdate(1);
    QvlMovieStop(1);
    Good = ReadFile(Path);
    FUZZ_CHECK(Good.size() > 94);
    Marks = {0, 16, 24, 28, 32, 64, Good.size() - 24};
  }
  std::vector<uint8_t> file = size >= 4 && memcmp(data, "QMV\x1a", 4) == 0 ? std::vector<uint8_t>(data, data + size)
                                                                            : fuzz::Edit(Good, Marks, data, size);
  FILE *f = fopen(Path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  if (QvlMovieOpen(Path.c_str(), (size & 1) != 0) == 1) {
    for (int i = 0; i < 10; i++) {
      QvlMovieUpdate(1);
      QvlMovieUpdate(0);
    }
    uint8_t *block = nullptr;
    uint32_t length = 0;
    QvlMovieWriteStateBlock(&block, &length);
    if (block) {
      FUZZ_CHECK(QvlMovieApplyStateBlock(block, length) == 1);
      free(block);
    }
    QvlMovieStop(1);
  }
  return 0;
}
