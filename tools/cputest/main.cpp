// quorvel-cputest FILE.json...: runs single-instruction processor test
// vectors (an array of {"name", "initial", "final", "cycles"} records) on a
// flat 16 MB memory map and compares every register and listed RAM byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vectors.h"

namespace {

using qvltest::Case;
using qvltest::Reader;

// Runs one case; returns an empty string when it passes, else the first difference.
std::string RunCase(const Case &c, bool forceModeTesting, uint64_t *cyclesTaken) {
  using qvltest::Flat;
  // The addresses noted for the previous case are cleared before the new bytes go in; in the other
  // order, an address that both cases list would lose its fresh value.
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
  // Expected values are cut to each register's width, since the reader keeps up to 32 bits: an
  // expected pbr of $1234 is compared as $34. The processor's own values go in uncut, so a stray
  // high bit there shows up as a difference.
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
      // A lone "-" has no second character and is taken as a file name; other unknown arguments
      // starting with "-" end the run here, before a test file is opened.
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
    if (!qvltest::ReadWholeFile(path, text)) {
      fprintf(stderr, "%s: cannot read file\n", path);
      unreadable = true;
      continue;
    }
    // The reader keeps bare pointers into text, so text must stay unchanged until this file is
    // done; the next pass refills it.
    Reader in(text.data(), text.data() + text.size());
    unsigned long long filePassed = 0, fileFailed = 0, fileCycleDiffs = 0;
    in.Expect('[');
    // An empty array is valid and adds no cases. After a failed Expect the reader sits at its end,
    // so Take is false, ReadCase fails and the loop ends at once.
    if (!in.Take(']')) {
      do {
        // A record that can't be read in full is neither run nor counted, but the cases before it
        // keep their results.
        if (!qvltest::ReadCase(in, c)) break;
        uint64_t taken = 0;
        std::string diff = RunCase(c, forceModeTesting, &taken);
        if (diff.empty()) {
          filePassed++;
        } else {
          fileFailed++;
          printf("%s: %s: %s\n", path, c.name.c_str(), diff.c_str());
        }
        // A negative count means there is no cycles array to compare with. That test must come
        // before the cast, which would turn -1 into a huge unsigned value.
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
  // Cycle differences alone still give 0; a failed case or a file that is unreadable or malformed
  // gives 1. Usage errors have already returned 2.
  return (failed || unreadable) ? 1 : 0;
}
