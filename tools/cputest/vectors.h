// Reader for single-instruction processor test vectors: an array of
// {"name", "initial", "final", "cycles"} records, read in one pass without
// building a tree (files can be tens of MB).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "flat_machine.h"
#include "tools/read_file.h"

namespace qvltest {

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
  // Moving to the end makes every later Peek and Take return false, so callers can go on without a
  // test after each call and their loops still stop. Later failures don't replace the first
  // message.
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
      // For \n in the text, the backslash is put back here and the n follows below, giving two
      // characters; \" gives just the quote, which is copied and so can't end the string. A
      // backslash as the very last byte is copied as it stands, and the string then counts as
      // unterminated.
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

  // An integer; null reads as -1, true and false as 1 and 0. Fractions are dropped.
  long long Number() {
    Space();
    // The length test comes first because memcmp must not read past end_.
    if (end_ - p_ >= 4 && memcmp(p_, "null", 4) == 0) {
      p_ += 4;
      return -1;
    }
    if (end_ - p_ >= 4 && memcmp(p_, "true", 4) == 0) {
      p_ += 4;
      return 1;
    }
    if (end_ - p_ >= 5 && memcmp(p_, "false", 5) == 0) {
      p_ += 5;
      return 0;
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
      // With v = 922337203685477580, a digit 7 still fits and gives the largest value; for 8 the
      // limit drops to 922337203685477579, so v is over it and the result is pinned. Once pinned,
      // v stays so for the remaining digits.
      v = v > (0x7FFFFFFFFFFFFFFFLL - digit) / 10 ? 0x7FFFFFFFFFFFFFFFLL : v * 10 + digit;
    }
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) {
      p_++;
      while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '-' || *p_ == '+' || *p_ == 'e' ||
                           *p_ == 'E'))
        p_++;
    }
    // v is at most the largest long long, so the negation can't overflow.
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
      // Nested values are walked by recursion, with the closing bracket chosen from the opening
      // one; in an object, each value's key and colon are read first.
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

inline void ReadState(Reader &in, State &s) {
  // main reuses one Case for all records, so old registers and RAM bytes are dropped here; a
  // register the state leaves out reads as 0.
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
          // The mask keeps the address within 24 bits, so RunCase can use it as an index into the
          // 16 MB map: $1000010 becomes $000010. The value keeps its low 8 bits, so 256 becomes 0.
          // After a failed read a zero pair may be added, but ReadCase then returns false and main
          // doesn't run the case.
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

inline bool ReadCase(Reader &in, Case &c) {
  c.name.clear();
  c.cycles = -1;
  in.Expect('{');
  if (in.Take('}')) return !in.failed();
  do {
    // Keys may come in any order. For cycles just the number of array elements matters: three
    // entries give 3, whatever they hold.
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

}  // namespace qvltest
