// quorvel-cputest FILE.json...: runs single-instruction processor test
// vectors (an array of {"name", "initial", "final", "cycles"} records) on a
// flat 16 MB memory map and compares every register and listed RAM byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "flat_machine.h"

namespace {

// A small reader for the vector files: one pass over the text, no tree.
class Reader {
 public:
  Reader(const char *begin, const char *end) : p_(begin), end_(end) {}

  bool failed() const { return failed_; }
  const char *error() const { return error_; }
  size_t offset(const char *base) const { return size_t(p_ - base); }

  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) p_++;
  }
  bool Peek(char c) {
    Space();
    return p_ < end_ && *p_ == c;
  }
  bool Take(char c) {
    if (Peek(c)) {
      p_++;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail("unexpected character");
  }
  void Fail(const char *what) {
    if (!failed_) error_ = what;
    failed_ = true;
    p_ = end_;
  }

  // A string's text; escapes are kept as written except \" and \\.
  std::string String() {
    std::string out;
    Space();
    if (p_ >= end_ || *p_ != '"') {
      Fail("string expected");
      return out;
    }
    p_++;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\' && p_ + 1 < end_) {
        p_++;
        if (*p_ != '"' && *p_ != '\\') out.push_back('\\');
      }
      out.push_back(*p_++);
    }
    if (p_ >= end_) Fail("unterminated string");
    else p_++;
    return out;
  }

  // An integer; null reads as -1. Fractions are dropped.
  long long Number() {
    Space();
    if (end_ - p_ >= 4 && memcmp(p_, "null", 4) == 0) {
      p_ += 4;
      return -1;
    }
    bool negative = false;
    if (p_ < end_ && *p_ == '-') {
      negative = true;
      p_++;
    }
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') {
      Fail("number expected");
      return 0;
    }
    // Saturates rather than overflowing on absurdly long digit runs.
    long long v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      int digit = *p_++ - '0';
      v = v > (0x7FFFFFFFFFFFFFFFLL - digit) / 10 ? 0x7FFFFFFFFFFFFFFFLL : v * 10 + digit;
    }
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) {
      p_++;
      while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == 'e' ||
                           *p_ == 'E'))
        p_++;
    }
    return negative ? -v : v;
  }

  void SkipValue() {
    Space();
    if (p_ >= end_) {
      Fail("value expected");
      return;
    }
    char c = *p_;
    if (c == '"') {
      String();
    } else if (c == '[' || c == '{') {
      char close = c == '[' ? ']' : '}';
      p_++;
      if (Take(close)) return;
      do {
        if (close == '}') {
          String();
          Expect(':');
        }
        SkipValue();
      } while (!failed_ && Take(','));
      Expect(close);
    } else if (c == 't' || c == 'f' || c == 'n') {
      while (p_ < end_ && *p_ >= 'a' && *p_ <= 'z') p_++;
    } else {
      Number();
    }
  }

  // Counts the elements of an array without looking into them.
  size_t CountArray() {
    size_t n = 0;
    Expect('[');
    if (Take(']')) return 0;
    do {
      SkipValue();
      n++;
    } while (!failed_ && Take(','));
    Expect(']');
    return n;
  }

 private:
  const char *p_;
  const char *end_;
  bool failed_ = false;
  const char *error_ = "";
};

struct State {
  qvltest::FlatRegisters reg;
  std::vector<std::pair<uint32_t, uint8_t>> ram;
};

struct Case {
  std::string name;
  State initial, final;
  long long cycles = -1;
};

void ReadState(Reader &in, State &s) {
  s.reg = qvltest::FlatRegisters{};
  s.ram.clear();
  in.Expect('{');
  if (in.Take('}')) return;
  do {
    std::string key = in.String();
    in.Expect(':');
    uint32_t *field = nullptr;
    if (key == "pc") field = &s.reg.pc;
    else if (key == "s") field = &s.reg.s;
    else if (key == "p") field = &s.reg.p;
    else if (key == "a") field = &s.reg.a;
    else if (key == "x") field = &s.reg.x;
    else if (key == "y") field = &s.reg.y;
    else if (key == "dbr") field = &s.reg.dbr;
    else if (key == "d") field = &s.reg.d;
    else if (key == "pbr") field = &s.reg.pbr;
    else if (key == "e") field = &s.reg.e;
    if (field) {
      *field = uint32_t(in.Number());
    } else if (key == "ram") {
      in.Expect('[');
      if (!in.Take(']')) {
        do {
          in.Expect('[');
          long long addr = in.Number();
          in.Expect(',');
          long long value = in.Number();
          in.Expect(']');
          s.ram.emplace_back(uint32_t(addr) & 0xFFFFFF, uint8_t(value));
        } while (!in.failed() && in.Take(','));
        in.Expect(']');
      }
    } else {
      in.SkipValue();
    }
  } while (!in.failed() && in.Take(','));
  in.Expect('}');
}

bool ReadCase(Reader &in, Case &c) {
  c.name.clear();
  c.cycles = -1;
  in.Expect('{');
  if (in.Take('}')) return !in.failed();
  do {
    std::string key = in.String();
    in.Expect(':');
    if (key == "name") c.name = in.String();
    else if (key == "initial") ReadState(in, c.initial);
    else if (key == "final") ReadState(in, c.final);
    else if (key == "cycles") c.cycles = (long long)in.CountArray();
    else in.SkipValue();
  } while (!in.failed() && in.Take(','));
  in.Expect('}');
  return !in.failed();
}

// Runs one case; returns an empty string when it passes, else the first difference.
std::string RunCase(const Case &c, bool forceModeTesting, uint64_t *cyclesTaken) {
  using qvltest::Flat;
  qvltest::FlatClearWritten();
  for (const auto &m : c.initial.ram) Flat.ram[m.first] = m.second;
  // Bytes listed only in the initial state are cleared again next time.
  for (const auto &m : c.initial.ram) Flat.written.push_back(m.first);
  qvltest::FlatLoad(c.initial.reg);
  Flat.cycles = 0;
  qvltest::FlatStep(forceModeTesting);
  *cyclesTaken = Flat.cycles;

  qvltest::FlatRegisters got = qvltest::FlatSave();
  const qvltest::FlatRegisters &want = c.final.reg;
  struct Field {
    const char *name;
    uint32_t got, want;
  } fields[] = {{"pc", got.pc, want.pc & 0xFFFF},   {"pbr", got.pbr, want.pbr & 0xFF},
                {"e", got.e, want.e & 1},           {"p", got.p, want.p & 0xFF},
                {"a", got.a, want.a & 0xFFFF},      {"x", got.x, want.x & 0xFFFF},
                {"y", got.y, want.y & 0xFFFF},      {"s", got.s, want.s & 0xFFFF},
                {"d", got.d, want.d & 0xFFFF},      {"dbr", got.dbr, want.dbr & 0xFF}};
  char buf[160];
  for (const Field &f : fields) {
    if (f.got != f.want) {
      snprintf(buf, sizeof buf, "%s = $%X, expected $%X", f.name, unsigned(f.got), unsigned(f.want));
      return buf;
    }
  }
  for (const auto &m : c.final.ram) {
    uint8_t v = Flat.ram[m.first];
    if (v != m.second) {
      snprintf(buf, sizeof buf, "ram[$%06X] = $%02X, expected $%02X", unsigned(m.first), v, m.second);
      return buf;
    }
  }
  return std::string();
}

bool ReadFile(const char *path, std::string &out) {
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

void Usage() {
  fprintf(stderr,
          "usage: quorvel-cputest [--mode-testing] [--list-cycles] FILE.json...\n"
          "  --mode-testing  run every instruction from the mode-testing table\n"
          "  --list-cycles   name the cases whose cycle count differs\n");
}

}  // namespace

int main(int argc, char **argv) {
  bool forceModeTesting = false, listCycles = false;
  std::vector<const char *> files;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--mode-testing") == 0) forceModeTesting = true;
    else if (strcmp(argv[i], "--list-cycles") == 0) listCycles = true;
    else if (argv[i][0] == '-' && argv[i][1]) {
      Usage();
      return 2;
    } else files.push_back(argv[i]);
  }
  if (files.empty()) {
    Usage();
    return 2;
  }

  qvltest::FlatInit();
  unsigned long long passed = 0, failed = 0, cycleDiffs = 0;
  bool unreadable = false;
  std::string text;
  Case c;
  for (const char *path : files) {
    if (!ReadFile(path, text)) {
      fprintf(stderr, "%s: cannot read file\n", path);
      unreadable = true;
      continue;
    }
    Reader in(text.data(), text.data() + text.size());
    unsigned long long filePassed = 0, fileFailed = 0, fileCycleDiffs = 0;
    in.Expect('[');
    if (!in.Take(']')) {
      do {
        if (!ReadCase(in, c)) break;
        uint64_t taken = 0;
        std::string diff = RunCase(c, forceModeTesting, &taken);
        if (diff.empty()) {
          filePassed++;
        } else {
          fileFailed++;
          printf("%s: %s: %s\n", path, c.name.c_str(), diff.c_str());
        }
        if (c.cycles >= 0 && taken != uint64_t(c.cycles)) {
          fileCycleDiffs++;
          if (listCycles)
            printf("%s: %s: %llu cycles, expected %lld\n", path, c.name.c_str(),
                   (unsigned long long)taken, c.cycles);
        }
      } while (!in.failed() && in.Take(','));
      in.Expect(']');
    }
    if (in.failed()) {
      fprintf(stderr, "%s: malformed test file near byte %zu: %s\n", path,
              in.offset(text.data()), in.error());
      unreadable = true;
    }
    printf("%s: %llu passed, %llu failed\n", path, filePassed, fileFailed);
    if (fileCycleDiffs)
      printf("%s: %llu cases with a different cycle count (not counted as failures)\n", path,
             fileCycleDiffs);
    passed += filePassed;
    failed += fileFailed;
    cycleDiffs += fileCycleDiffs;
  }
  printf("cycle counts: %llu of %llu cases differ\n", cycleDiffs, passed + failed);
  printf("%llu passed, %llu failed\n", passed, failed);
  return (failed || unreadable) ? 1 : 0;
}
