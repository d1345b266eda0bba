// Plain driver for the fuzz targets when libFuzzer is not used: runs every
// seed file once, then mutated and random inputs until a time or run limit.
// Built with AddressSanitizer and UBSan, a crash or report fails the run.
//
//   fuzz-<name> [--seconds S] [--runs N] [--seed X] [--max-len L] [seed files or directories]
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns the command line into a seed corpus and feeds it to the target's entry point, first as it
// stands, then as a stream of altered inputs. Each round starts from a copy of a seed or from
// fresh random bytes, passes it through Mutate and hands it over. Altered inputs never join the
// corpus, so it stays fixed once the arguments are read. All choices come from one Rng, so the
// order of its calls decides which inputs a given seed produces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// Xorshift generator. The state must not be zero, since shifts and xors of zero give zero forever.
struct Rng {
  uint64_t s;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Gives 0 to n - 1, and 0 for n = 0 without advancing the state.
  size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }
};

bool ReadFile(const std::string &path, Bytes &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return true;
}

void AddSeeds(const std::string &path, std::vector<Bytes> &corpus) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    fprintf(stderr, "fuzz: no such seed path %s\n", path.c_str());
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    DIR *d = opendir(path.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
      // Skipping dot names drops "." and "..", which would otherwise recurse without end; hidden
      // files go too.
      if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
    }
    closedir(d);
    // Recursing after closedir keeps just one directory handle open at a time, however deep the
    // tree.
    for (const std::string &n : names) AddSeeds(n, corpus);
  } else {
    Bytes b;
    if (ReadFile(path, b)) corpus.push_back(b);
  }
}

const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                 0x200, 0xC00000, 0xC00001, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};

void Mutate(Bytes &b, Rng &r, const std::vector<Bytes> &corpus, size_t max_len) {
  int steps = 1 + int(r.Below(6));
  for (int k = 0; k < steps; k++) {
    switch (r.Below(9)) {
      case 0:  // flip a bit
        if (!b.empty()) b[r.Below(b.size())] ^= uint8_t(1u << r.Below(8));
        break;
      case 1:  // random byte
        if (!b.empty()) b[r.Below(b.size())] = uint8_t(r.Next());
        break;
      case 2: {  // interesting 8/16/32-bit value, either byte order
        if (b.empty()) break;
        uint32_t v = kInteresting[r.Below(sizeof kInteresting / sizeof kInteresting[0])];
        // Width is 1, 2 or 4 bytes. For example, 0x100 at width 4 is written 00 00 01 00 when big
        // and 00 01 00 00 otherwise; bytes past the end are dropped.
        size_t width = size_t(1) << r.Below(3);
        size_t at = r.Below(b.size());
        bool big = r.Below(2) != 0;
        for (size_t i = 0; i < width && at + i < b.size(); i++)
          b[at + i] = uint8_t(v >> (8 * (big ? width - 1 - i : i)));
        break;
      }
      case 3: {  // insert random bytes
        size_t n = 1 + r.Below(16);
        // The extra 1 allows appending, and makes an empty input valid here.
        size_t at = r.Below(b.size() + 1);
        Bytes ins(n);
        for (uint8_t &x : ins) x = uint8_t(r.Next());
        b.insert(b.begin() + long(at), ins.begin(), ins.end());
        break;
      }
      case 4: {  // delete a range
        if (b.empty()) break;
        size_t at = r.Below(b.size());
        size_t n = 1 + r.Below(std::min<size_t>(32, b.size() - at));
        b.erase(b.begin() + long(at), b.begin() + long(at + n));
        break;
      }
      case 5: {  // duplicate a range
        if (b.empty()) break;
        size_t at = r.Below(b.size());
        size_t n = 1 + r.Below(std::min<size_t>(64, b.size() - at));
        // Copied out first, because vector insert must not take its source range from the vector
        // itself.
        Bytes piece(b.begin() + long(at), b.begin() + long(at + n));
        b.insert(b.begin() + long(r.Below(b.size() + 1)), piece.begin(), piece.end());
        break;
      }
      case 6: {  // splice in part of another input
        if (corpus.empty()) break;
        const Bytes &o = corpus[r.Below(corpus.size())];
        if (o.empty()) break;
        size_t from = r.Below(o.size());
        size_t n = 1 + r.Below(o.size() - from);
        size_t at = r.Below(b.size() + 1);
        b.insert(b.begin() + long(at), o.begin() + long(from), o.begin() + long(from + n));
        break;
      }
      case 7:  // truncate
        // The new length is always shorter than the old one and may be 0.
        if (!b.empty()) b.resize(r.Below(b.size()));
        break;
      default:  // repeat a byte run
        if (!b.empty()) {
          size_t at = r.Below(b.size());
          size_t n = std::min(b.size() - at, 1 + r.Below(64));
          memset(b.data() + at, b[at], n);
        }
        break;
    }
  }
  // Steps may grow the input past the limit; it is cut only here, after the last one.
  if (b.size() > max_len) b.resize(max_len);
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 3;
  uint64_t runs = 0;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  size_t max_len = 1 << 16;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = atof(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seed" && i + 1 < argc) {
      // Setting the low bit keeps the Rng state nonzero, so seeds 6 and 7 give the same run.
      seed = strtoull(argv[++i], nullptr, 0) | 1;
    } else if (a == "--max-len" && i + 1 < argc) {
      max_len = size_t(strtoull(argv[++i], nullptr, 10));
    } else {
      AddSeeds(a, corpus);
    }
  }

  uint64_t count = 0;
  for (const Bytes &b : corpus) {
    // Seeds go in unmodified and are not cut to max_len.
    LLVMFuzzerTestOneInput(b.data(), b.size());
    count++;
  }
  Rng r{seed};
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  Bytes input;
  // A nonzero run count replaces the time limit. Seeds count towards it: with --runs 100 and 40
  // seeds, 60 altered inputs follow.
  while ((runs == 0 || count < runs) && (runs != 0 || elapsed() < seconds)) {
    if (corpus.empty() || r.Below(8) == 0) {
      // Fresh inputs hold at most 512 bytes, or max_len if smaller.
      input.resize(r.Below(std::min<size_t>(max_len, 512) + 1));
      for (uint8_t &x : input) x = uint8_t(r.Next());
    } else {
      input = corpus[r.Below(corpus.size())];
    }
    Mutate(input, r, corpus, max_len);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    count++;
  }
  printf("fuzz: %llu inputs (%zu seeds) in %.1f s\n", (unsigned long long)count, corpus.size(), elapsed());
  return 0;
}
