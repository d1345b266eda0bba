// The arithmetic unit against reference arithmetic: every 8-bit operand pair
// in binary mode (carry and signed overflow by their definitions) and every
// valid BCD pair in decimal mode, and a spread of 16-bit values.
#include <gtest/gtest.h>

#include "tools/cputest/flat_machine.h"

namespace {

using Core8 = qvlcpu::Core<qvltest::FlatBinding, true, true, false, false>;
using Core16 = qvlcpu::Core<qvltest::FlatBinding, false, true, false, false>;

// Carry goes into its own unpacked field, not into bit 0 of P; of P's low byte only the decimal
// bit, 0x08, is ever set.
void Prepare(uint16_t a, int carry, bool decimal) {
  qvltest::Flat.reg.A.W = a;
  qvltest::Flat.reg.P.L = decimal ? 0x08 : 0x00;
  qvltest::Flat.exec.Carry = uint8_t(carry);
}

// Packs the lowest decimal digits into nibbles: 47 with two digits gives 7, then 4 << 4, so 0x47.
// Higher digits are dropped, and v must not be negative, as % would then yield negative digits.
int ToBcd(int v, int digits) {
  int r = 0;
  for (int i = 0; i < digits; i++, v /= 10) r |= (v % 10) << (4 * i);
  return r;
}

TEST(CpuArithmetic, Binary8AllOperands) {
  for (int a = 0; a < 256; a++) {
    for (int v = 0; v < 256; v++) {
      for (int c = 0; c < 2; c++) {
        int sa = int8_t(a), sv = int8_t(v);
        // The 0xAB in the high byte must come through an 8-bit add unchanged.
        Prepare(uint16_t(0xAB00 | a), c, false);
        Core8::QvlAddWithCarry8(uint8_t(v));
        int sum = a + v + c;
        ASSERT_EQ(qvltest::Flat.reg.A.W, 0xAB00 | (sum & 0xFF)) << a << "+" << v << "+" << c;
        ASSERT_EQ(qvltest::Flat.exec.Carry, sum > 0xFF ? 1 : 0);
        // Overflow is judged on the signed values: 0x7F + 0x01 is 128, which overflows, though the
        // unsigned sum 0x80 gives no carry.
        int ssum = sa + sv + c;
        ASSERT_EQ(qvltest::Flat.exec.Overflow, (ssum < -128 || ssum > 127) ? 1 : 0) << a << "+" << v;
        // Zero holds the result byte itself, so a value of 0 means the Z flag is set.
        ASSERT_EQ(qvltest::Flat.exec.Zero, sum & 0xFF);

        Prepare(uint16_t(a), c, false);
        Core8::QvlSubtractWithCarry8(uint8_t(v));
        // Carry is an inverted borrow: 1 takes nothing extra, 0 takes one more. 0 - 1 with carry 1
        // is -1, so A becomes 0xFF and carry 0.
        int diff = a - v - (1 - c);
        ASSERT_EQ(qvltest::Flat.reg.A.L, diff & 0xFF) << a << "-" << v << "-" << (1 - c);
        ASSERT_EQ(qvltest::Flat.exec.Carry, diff >= 0 ? 1 : 0);
        int sdiff = sa - sv - (1 - c);
        ASSERT_EQ(qvltest::Flat.exec.Overflow, (sdiff < -128 || sdiff > 127) ? 1 : 0) << a << "-" << v;
      }
    }
  }
}

TEST(CpuArithmetic, Decimal8AllValidDigits) {
  for (int a = 0; a < 100; a++) {
    for (int v = 0; v < 100; v++) {
      for (int c = 0; c < 2; c++) {
        Prepare(uint16_t(ToBcd(a, 2)), c, true);
        Core8::QvlAddWithCarry8(uint8_t(ToBcd(v, 2)));
        int sum = a + v + c;
        // The largest case, 99 + 99 + 1 = 199, leaves 0x99 with carry 1.
        ASSERT_EQ(qvltest::Flat.reg.A.L, ToBcd(sum % 100, 2)) << a << "+" << v << "+" << c;
        ASSERT_EQ(qvltest::Flat.exec.Carry, sum > 99 ? 1 : 0);
        ASSERT_EQ(qvltest::Flat.exec.Zero, ToBcd(sum % 100, 2));
        ASSERT_EQ(qvltest::Flat.exec.Negative, ToBcd(sum % 100, 2));

        Prepare(uint16_t(ToBcd(a, 2)), c, true);
        Core8::QvlSubtractWithCarry8(uint8_t(ToBcd(v, 2)));
        int diff = a - v - (1 - c);
        // The difference goes down to 0 - 99 - 1 = -100, so adding 100 before the remainder keeps
        // ToBcd's argument from being negative.
        ASSERT_EQ(qvltest::Flat.reg.A.L, ToBcd((diff + 100) % 100, 2)) << a << "-" << v << "-" << (1 - c);
        ASSERT_EQ(qvltest::Flat.exec.Carry, diff >= 0 ? 1 : 0);
      }
    }
  }
}

TEST(CpuArithmetic, Decimal16Spread) {
  // A fixed seed makes each run use the same operands, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % 10000);
  };
  const int edges[] = {0, 1, 9, 10, 99, 100, 999, 1000, 4999, 5000, 9998, 9999};
  for (int i = 0; i < 40000; i++) {
    // The first 144 rounds pair each of the 12 edge values with each other one and itself; i = 13
    // gives 1 and 1 with carry 1. Later rounds draw from the generator.
    int a = i < 144 ? edges[i / 12] : next();
    int v = i < 144 ? edges[i % 12] : next();
    int c = i & 1;
    Prepare(uint16_t(ToBcd(a, 4)), c, true);
    Core16::QvlAddWithCarry16(uint16_t(ToBcd(v, 4)));
    int sum = a + v + c;
    ASSERT_EQ(qvltest::Flat.reg.A.W, ToBcd(sum % 10000, 4)) << a << "+" << v << "+" << c;
    ASSERT_EQ(qvltest::Flat.exec.Carry, sum > 9999 ? 1 : 0);
    // With 16 bits Zero is reduced to 0 or 1; the low byte alone would make 0x0100 look like zero.
    ASSERT_EQ(qvltest::Flat.exec.Zero, sum % 10000 != 0 ? 1 : 0);

    Prepare(uint16_t(ToBcd(a, 4)), c, true);
    Core16::QvlSubtractWithCarry16(uint16_t(ToBcd(v, 4)));
    int diff = a - v - (1 - c);
    ASSERT_EQ(qvltest::Flat.reg.A.W, ToBcd((diff + 10000) % 10000, 4)) << a << "-" << v << "-" << (1 - c);
    ASSERT_EQ(qvltest::Flat.exec.Carry, diff >= 0 ? 1 : 0);
  }
}

TEST(CpuArithmetic, Binary16Overflow) {
  struct {
    uint16_t a, v;
    // Carry going in; for the subtractions 1 means no borrow.
    int c;
    bool subtract;
    uint16_t result;
    int carry, overflow;
  } cases[] = {
      {0x7FFF, 0x0001, 0, false, 0x8000, 0, 1}, {0x8000, 0x8000, 0, false, 0x0000, 1, 1},
      {0xFFFF, 0x0000, 1, false, 0x0000, 1, 0}, {0x8000, 0x0001, 1, true, 0x7FFF, 1, 1},
      {0x0000, 0x0001, 1, true, 0xFFFF, 0, 0},  {0x7FFF, 0xFFFF, 1, true, 0x8000, 0, 1},
  };
  // 0x7FFF - 0xFFFF is 32767 + 1 as signed numbers, so it overflows to 0x8000, and as unsigned
  // numbers it borrows, so carry is 0.
  for (auto &c : cases) {
    Prepare(c.a, c.c, false);
    if (c.subtract) Core16::QvlSubtractWithCarry16(c.v);
    else Core16::QvlAddWithCarry16(c.v);
    EXPECT_EQ(qvltest::Flat.reg.A.W, c.result) << std::hex << c.a << (c.subtract ? "-" : "+") << c.v;
    EXPECT_EQ(qvltest::Flat.exec.Carry, c.carry) << std::hex << c.a << (c.subtract ? "-" : "+") << c.v;
    EXPECT_EQ(qvltest::Flat.exec.Overflow, c.overflow) << std::hex << c.a << (c.subtract ? "-" : "+") << c.v;
    // Negative holds the result's high byte, not a 0 or 1: 0x8000 gives 0x80.
    EXPECT_EQ(qvltest::Flat.exec.Negative, c.result >> 8);
  }
}

}  // namespace
