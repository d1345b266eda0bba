// Linked only into the 32-bit PowerPC check: the C library's sine and cosine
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
}  // namespace

extern "C" double __wrap_sin(double x) { return SinCos(x, false); }
extern "C" double __wrap_cos(double x) { return SinCos(x, true); }
