// Whole-file reading shared by the test tools.
#pragma once
#include <cstdio>
#include <string>

namespace qvltest {

// Reads a whole file into out (replacing what it held); false when it cannot be read.
inline bool ReadWholeFile(const char *path, std::string &out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  out.clear();
  char chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace qvltest
