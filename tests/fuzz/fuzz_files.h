// Scratch files for the fuzz targets whose readers take a path: the input is
// written to a file in a private folder made once per run.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline const std::string &ScratchDir() {
  static std::string dir = [] {
    const char *t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/qvl-fuzz-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
      fprintf(stderr, "fuzz: cannot make a folder from %s\n", tmpl.c_str());
      abort();
    }
    return std::string(buf.data());
  }();
  return dir;
}

inline std::string ScratchPath(const std::string &name) { return ScratchDir() + "/" + name; }

inline void WriteBytes(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
    fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    abort();
  }
}

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::vector<uint8_t> v;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  fclose(f);
  return v;
}

// The input cut at its first NUL byte: the part before (a text file's
// contents) and the rest.
inline void SplitAtNul(const uint8_t *data, size_t size, std::string &first, std::string &rest) {
  size_t i = 0;
  while (i < size && data[i] != 0) i++;
  first.assign(reinterpret_cast<const char *>(data), i);
  rest.assign(i < size ? reinterpret_cast<const char *>(data) + i + 1 : "", i < size ? size - i - 1 : 0);
}

}  // namespace fuzz
