// quorvel-spctest FILE.json...: runs single-instruction vectors for the sound
// CPU over a flat 64 KB RAM (no I/O registers, no boot program) and compares
// registers, the listed RAM bytes and the cycle count.
#include <cstdio>
#include <cstring>
#include <string>
#include "apu/smp.h"
#include "json.h"
#include "tools/read_file.h"

namespace {

// Runs the cases of one parsed document on the global SoundCpu. It holds the document by
// reference, so the document must outlive it. After a failed case, diff says why.
struct Runner {
  const JsonDocument &doc;
  std::string diff;  // first difference of the current case

  // Accepts -1 for a missing node, so a Member result can be passed in unchecked. The range test
  // comes before the cast because converting an out-of-range double to an integer is undefined; a
  // fraction is cut off.
  bool Number(int32_t node, long &out) const {
    if (node < 0 || doc.Node(node).kind != JsonNode::Number) return false;
    double v = doc.Node(node).number;
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;  // also NaN
    out = long(v);
    return true;
  }

  // Applies (load) or checks (!load) one of "initial"/"final".
  bool State(int32_t state, bool load) {
    // A missing member arrives as -1 and must be caught before Node uses it as an index.
    if (state < 0 || doc.Node(state).kind != JsonNode::Object) {
      diff = load ? "no \"initial\" object" : "no \"final\" object";
      return false;
    }
    static const char *const regs[] = {"pc", "a", "x", "y", "sp", "psw"};
    CSoundCpu &c = SoundCpu;
    // The index ties each name in regs to its case in both switches below, so the three must keep
    // the same order.
    for (int i = 0; i < 6; i++) {
      long v;
      if (!Number(doc.Member(state, regs[i]), v)) {
        diff = std::string("missing \"") + regs[i] + "\"";
        return false;
      }
      if (load) {
        switch (i) {
          case 0: c.PC = uint16_t(v); break;
          case 1: c.A = uint8_t(v); break;
          case 2: c.X = uint8_t(v); break;
          case 3: c.Y = uint8_t(v); break;
          case 4: c.SP = uint8_t(v); break;
          case 5: c.SetPSW(uint8_t(v)); break;
        }
        continue;
      }
      long got = 0;
      switch (i) {
        case 0: got = c.PC; break;
        case 1: got = c.A; break;
        case 2: got = c.X; break;
        case 3: got = c.Y; break;
        case 4: got = c.SP; break;
        case 5: got = c.GetPSW(); break;
      }
      if (got != v) {
        char b[96];
        snprintf(b, sizeof b, "%s: expected $%02lX, got $%02lX", regs[i], v, got);
        diff = b;
        return false;
      }
    }
    int32_t ram = doc.Member(state, "ram");
    if (ram < 0 || doc.Node(ram).kind != JsonNode::Array) {
      diff = "missing \"ram\"";
      return false;
    }
    // Each entry is an [address, value] pair: [512, 171] loads $AB into $0200, or expects it
    // there. The address check keeps the access inside the 64 KB RAM.
    for (int32_t e = doc.Node(ram).firstChild; e >= 0; e = doc.Node(e).nextSibling) {
      int32_t a = doc.Node(e).kind == JsonNode::Array ? doc.Node(e).firstChild : -1;
      int32_t v = a >= 0 ? doc.Node(a).nextSibling : -1;
      long addr, value;
      if (!Number(a, addr) || !Number(v, value) || addr < 0 || addr > 0xFFFF) {
        diff = "bad \"ram\" entry";
        return false;
      }
      if (load) {
        // Values are cut to a byte on loading and on comparing, which is why the message below
        // masks the expected one with $FF.
        c.Ram[addr] = uint8_t(value);
      } else if (c.Ram[addr] != uint8_t(value)) {
        char b[96];
        snprintf(b, sizeof b, "ram[$%04lX]: expected $%02lX, got $%02X", addr, value & 0xFF, c.Ram[addr]);
        diff = b;
        return false;
      }
    }
    return true;
  }

  bool Case(int32_t test) {
    diff.clear();
    CSoundCpu &c = SoundCpu;
    // The CPU is global and keeps what the previous case wrote. Bytes that "initial" does not list
    // must read as 0, so RAM is cleared before the state is loaded.
    memset(c.Ram, 0, 0x10000);
    c.FlatMemory = 1;
    c.BootRomEnabled = 0;
    c.Step = 0;
    c.Clock = 0;
    if (!State(doc.Member(test, "initial"), true)) return false;
    int32_t cycles = doc.Member(test, "cycles");
    if (cycles < 0 || doc.Node(cycles).kind != JsonNode::Array) {
      diff = "missing \"cycles\"";
      return false;
    }
    long expected = 0;
    // Only the number of entries in "cycles" counts; their contents are not looked at. Three
    // entries mean the instruction must advance Clock by 3.
    for (int32_t e = doc.Node(cycles).firstChild; e >= 0; e = doc.Node(e).nextSibling) expected++;
    int32_t before = c.Clock;
    c.ExecuteInstruction();
    long taken = long(c.Clock - before);
    // Drops the DSP clocks still pending, so they do not carry over into the next case.
    SoundCoupling.DspClocksPending = 0;
    // State is compared before timing, so when both differ the message names the register or RAM
    // byte.
    if (!State(doc.Member(test, "final"), false)) return false;
    if (taken != expected) {
      diff = "cycles: expected " + std::to_string(expected) + ", got " + std::to_string(taken);
      return false;
    }
    return true;
  }
};

}  // namespace

// Exits with 2 without arguments, 1 if anything failed and 0 otherwise. A file that cannot be read
// or parsed, or whose root is not an array, counts as one failure, and the run goes on with the
// next file.
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: quorvel-spctest FILE.json...\n");
    return 2;
  }
  long passed = 0, failed = 0;
  for (int i = 1; i < argc; i++) {
    std::string text, error;
    JsonDocument doc;
    if (!qvltest::ReadWholeFile(argv[i], text)) {
      printf("%s: cannot read\n", argv[i]);
      failed++;
      continue;
    }
    if (!doc.Parse(std::move(text), error)) {
      printf("%s: %s\n", argv[i], error.c_str());
      failed++;
      continue;
    }
    int32_t root = doc.Root();
    if (doc.Node(root).kind != JsonNode::Array) {
      printf("%s: not an array of tests\n", argv[i]);
      failed++;
      continue;
    }
    Runner run{doc, {}};
    long filePassed = 0, fileFailed = 0, index = 0;
    // The index advances in the loop header, so it also counts passed cases, and an unnamed
    // failure is labelled with its zero-based place in the file, such as #3 for the fourth.
    for (int32_t t = doc.Node(root).firstChild; t >= 0; t = doc.Node(t).nextSibling, index++) {
      if (run.Case(t)) {
        filePassed++;
        continue;
      }
      fileFailed++;
      int32_t name = doc.Member(t, "name");
      std::string label = name >= 0 ? doc.Text(name) : "#" + std::to_string(index);
      printf("FAIL %s: %s\n", label.c_str(), run.diff.c_str());
    }
    printf("%s: %ld passed, %ld failed\n", argv[i], filePassed, fileFailed);
    passed += filePassed;
    failed += fileFailed;
  }
  printf("%ld passed, %ld failed\n", passed, failed);
  return failed ? 1 : 0;
}
