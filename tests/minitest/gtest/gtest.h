// A very small stand-in for the test framework's core macros, for targets
// where the framework itself cannot be had (the 32-bit PowerPC check). It
// covers TEST, the EXPECT_/ASSERT_ comparisons and a main that runs every
// test and returns non-zero on any failure.
#pragma once
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace minitest {

// One registered test. The names are kept as plain pointers, which works because TEST passes
// string literals that live as long as the program.
struct Case {
  const char *suite;
  const char *name;
  void (*fn)();
};

// The vector is built on the first call. Registrars in several source files run before main in no
// fixed order, and the first of them must already find it.
inline std::vector<Case> &Registry() {
  static std::vector<Case> cases;
  return cases;
}
// One flag serves whichever test is running: Failure sets it, and main clears it before the next
// test.
inline bool &CurrentFailed() {
  static bool failed = false;
  return failed;
}
// TEST defines a static object of this type, so the test is in the registry before main starts.
struct Registrar {
  Registrar(const char *suite, const char *name, void (*fn)()) { Registry().push_back({suite, name, fn}); }
};

template <typename T>
std::string Show(const T &v) {
  std::ostringstream os;
  // One-byte integers are shown as numbers, so a uint8_t of 65 prints 65 and not "A". Pointers
  // print as addresses, so a null or unterminated char pointer is not read as text.
  if constexpr (std::is_integral<T>::value && sizeof(T) == 1)
    os << int(v);
  else if constexpr (std::is_pointer<T>::value || std::is_null_pointer<T>::value)
    os << static_cast<const void *>(v);
  else
    os << v;
  return os.str();
}

// Collects a message streamed after a failed check; prints it when destroyed.
struct Failure {
  std::ostringstream os;
  Failure(const char *file, int line, const std::string &what) {
    // The flag is set at once, but the text is printed by the destructor at the end of the full
    // statement, after each << has added its part.
    CurrentFailed() = true;
    os << file << ":" << line << ": " << what;
  }
  ~Failure() { fprintf(stderr, "%s\n", os.str().c_str()); }
  template <typename T>
  Failure &operator<<(const T &v) {
    os << " " << v;
    return *this;
  }
};

// Assignment binds more loosely than <<, so the whole message is streamed first. The result is
// void, which lets the macro put "return" in front of it.
struct Voidify {
  void operator=(const Failure &) {}
};

// An empty result means the check passed. The operands arrive as arguments and so are evaluated
// once: EXPECT_EQ(x, 5u) with x at 4 gives "expected x == 5u (4 vs 5)".
template <typename A, typename B, typename Op>
std::string CheckOp(const char *op, const char *ta, const char *tb, const A &a, const B &b, Op cmp) {
  if (cmp(a, b)) return std::string();
  return std::string("expected ") + ta + " " + op + " " + tb + " (" + Show(a) + " vs " + Show(b) + ")";
}

}  // namespace minitest

// The switch wraps the if and else into one statement, so an else after an unbraced use in the
// caller cannot attach to the macro's if. The end is left open for a streamed message.
#define MT_CHECK_OP(a, b, op, on_fail)                                                            \
  switch (0)                                                                                      \
  case 0:                                                                                         \
  default:                                                                                        \
    if (const std::string mt_msg = minitest::CheckOp(                                             \
            #op, #a, #b, (a), (b), [](const auto &x, const auto &y) { return x op y; });          \
        mt_msg.empty())                                                                           \
      ;                                                                                           \
    else                                                                                          \
      on_fail minitest::Voidify() = minitest::Failure(__FILE__, __LINE__, mt_msg)

// The explicit bool conversion also takes types whose operator bool is explicit.
#define MT_CHECK_BOOL(c, want, on_fail)                                                           \
  switch (0)                                                                                      \
  case 0:                                                                                         \
  default:                                                                                        \
    if (bool(c) == (want))                                                                        \
      ;                                                                                           \
    else                                                                                          \
      on_fail minitest::Voidify() =                                                               \
          minitest::Failure(__FILE__, __LINE__, std::string("expected ") + #c + " to be " + #want)

#define MT_NONFATAL
#define EXPECT_EQ(a, b) MT_CHECK_OP(a, b, ==, MT_NONFATAL)
#define EXPECT_NE(a, b) MT_CHECK_OP(a, b, !=, MT_NONFATAL)
#define EXPECT_LT(a, b) MT_CHECK_OP(a, b, <, MT_NONFATAL)
#define EXPECT_LE(a, b) MT_CHECK_OP(a, b, <=, MT_NONFATAL)
#define EXPECT_GT(a, b) MT_CHECK_OP(a, b, >, MT_NONFATAL)
#define EXPECT_GE(a, b) MT_CHECK_OP(a, b, >=, MT_NONFATAL)
// A failed ASSERT_ returns from the function it stands in, so that function must return void.
#define ASSERT_EQ(a, b) MT_CHECK_OP(a, b, ==, return)
#define ASSERT_NE(a, b) MT_CHECK_OP(a, b, !=, return)
#define ASSERT_LT(a, b) MT_CHECK_OP(a, b, <, return)
#define ASSERT_LE(a, b) MT_CHECK_OP(a, b, <=, return)
#define ASSERT_GT(a, b) MT_CHECK_OP(a, b, >, return)
#define ASSERT_GE(a, b) MT_CHECK_OP(a, b, >=, return)
#define EXPECT_TRUE(c) MT_CHECK_BOOL(c, true, MT_NONFATAL)
#define EXPECT_FALSE(c) MT_CHECK_BOOL(c, false, MT_NONFATAL)
#define ASSERT_TRUE(c) MT_CHECK_BOOL(c, true, return)
#define ASSERT_FALSE(c) MT_CHECK_BOOL(c, false, return)

// The function is declared first so that the registrar can take its address. The last line is the
// header for the body that the caller writes.
#define TEST(suite, name)                                                                         \
  static void suite##_##name##_Test();                                                            \
  static minitest::Registrar suite##_##name##_reg(#suite, #name, suite##_##name##_Test);          \
  static void suite##_##name##_Test()
