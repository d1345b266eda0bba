// Linked only into the 32-bit PowerPC check: the C library's sine, cosine and
// arc tangent
// there change the rounding mode with an instruction that qemu's 32-bit
// PowerPC models reject. These stand-ins (range reduction plus series, exact
// to a few units in the last place) keep the check running.
#include <cmath>

namespace {
const double kPi = 3.14159265358979323846;

double SinSeries(double x) {  // |x| <= pi/4
  double x2 = x * x, term = x, sum = x;
  for (int n = 1; n < 12; n++) {
    term *= -x2 / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
double CosSeries(double x) {
  double x2 = x * x, term = 1, sum = 1;
  for (int n = 1; n < 12; n++) {
    term *= -x2 / double((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}
// sin (cosine = false) or cos of x.
double SinCos(double x, bool cosine) {
  if (!(x == x) || x - x != 0) return x - x;  // NaN or infinity
  double q = std::floor(x / (kPi / 2) + 0.5);
  double r = x - q * (kPi / 2);
  long quadrant = long(std::fmod(q, 4.0));
  if (quadrant < 0) quadrant += 4;
  if (cosine) quadrant = (quadrant + 1) & 3;
  switch (quadrant) {
    case 0: return SinSeries(r);
    case 1: return CosSeries(r);
    case 2: return -SinSeries(r);
    default: return -CosSeries(r);
  }
}
// atan of 0 <= t <= 1: above tan(pi/12) one step of
// atan(t) = pi/6 + atan((t sqrt3 - 1) / (sqrt3 + t)), then the series.
double AtanUnit(double t) {
  const double kSqrt3 = 1.73205080756887729353, kTanPi12 = 0.26794919243112270647;
  double base = 0;
  if (t > kTanPi12) {
    base = kPi / 6;
    t = (t * kSqrt3 - 1) / (kSqrt3 + t);
  }
  double t2 = t * t, power = t, sum = t;
  for (int n = 1; n < 16; n++) {
    power *= -t2;
    sum += power / double(2 * n + 1);
  }
  return base + sum;
}
double Atan2(double y, double x) {
  if (!(x == x) || !(y == y)) return x + y;
  if (y == 0 && x == 0) return std::signbit(x) ? std::copysign(kPi, y) : y;
  double ay = std::fabs(y), ax = std::fabs(x);
  double a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2 - AtanUnit(ax / ay);
  if (std::signbit(x)) a = kPi - a;
  return std::signbit(y) ? -a : a;
}
}  // namespace

extern "C" double __wrap_sin(double x) { return SinCos(x, false); }
extern "C" double __wrap_cos(double x) { return SinCos(x, true); }
extern "C" double __wrap_atan2(double y, double x) { return Atan2(y, x); }
