// The 2xSaI family: SuperEagle, 2xSaI and Super2xSaI. Each output 2 × 2 block
// comes from the 4 × 4 neighbourhood of its source pixel (one line above, two
// below, one column left, two right), read with the edges clamped to the frame.
#include "pixel_ops.h"
#include "scalers.h"

using namespace qvl_scalers;

namespace {

// The 4 × 4 neighbourhood, row by row from one line above the pixel:
//   I E F J
//   G A B K      A is the source pixel
//   H C D L
//   M N O P
struct Around {
  uint16_t I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

// Output block: top-left, top-right, bottom-left, bottom-right.
struct Block {
  uint16_t tl, tr, bl, br;
};

// Which of the colours a and b the pixels c and d side with: +1 when a is
// matched at most once, −1 when b is.
inline int Result(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  int x = 0, y = 0, r = 0;
  if (a == c)
    x++;
  else if (b == c)
    y++;
  if (a == d)
    x++;
  else if (b == d)
    y++;
  if (x <= 1) r++;
  if (y <= 1) r--;
  return r;
}

Block SaI(const Around &n) {
  const uint16_t A = n.A, B = n.B, C = n.C, D = n.D, E = n.E, F = n.F, G = n.G, H = n.H, I = n.I, J = n.J,
                 K = n.K, L = n.L, M = n.M, N = n.N, O = n.O;
  uint16_t product, product1, product2;
  if (A == D && B != C) {
    product = ((A == E && B == L) || (A == C && A == F && B != E && B == J)) ? A : Avg(A, B);
    product1 = ((A == G && C == O) || (A == B && A == H && G != C && C == M)) ? A : Avg(A, C);
    product2 = A;
  } else if (B == C && A != D) {
    product = ((B == F && A == H) || (B == E && B == D && A != F && A == I)) ? B : Avg(A, B);
    product1 = ((C == H && A == F) || (C == G && C == D && A != H && A == I)) ? C : Avg(A, C);
    product2 = B;
  } else if (A == D && B == C) {
    if (A == B) {
      product = product1 = product2 = A;
    } else {
      product1 = Avg(A, C);
      product = Avg(A, B);
      int r = Result(A, B, G, E) - Result(B, A, K, F) - Result(B, A, H, N) + Result(A, B, L, O);
      product2 = r > 0 ? A : r < 0 ? B : QAvg(A, B, C, D);
    }
  } else {
    product2 = QAvg(A, B, C, D);
    if (A == C && A == F && B != E && B == J)
      product = A;
    else if (B == E && B == D && A != F && A == I)
      product = B;
    else
      product = Avg(A, B);
    if (A == B && A == H && G != C && C == M)
      product1 = A;
    else if (C == G && C == D && A != H && A == I)
      product1 = C;
    else
      product1 = Avg(A, C);
  }
  return {A, product, product1, product2};
}

// Super2xSaI and SuperEagle in their own names:
//   b0 b1 b2 b3
//   c4 c5 c6 s2      c5 is the source pixel
//   c1 c2 c3 s1
//   a0 a1 a2 a3
Block Super2xSaI(const Around &n) {
  const uint16_t b0 = n.I, b1 = n.E, b2 = n.F, b3 = n.J, c4 = n.G, c5 = n.A, c6 = n.B, s2 = n.K, c1 = n.H,
                 c2 = n.C, c3 = n.D, s1 = n.L, a0 = n.M, a1 = n.N, a2 = n.O, a3 = n.P;
  uint16_t p1a, p1b, p2a, p2b;
  if (c2 == c6 && c5 != c3) {
    p2b = p1b = c2;
  } else if (c5 == c3 && c2 != c6) {
    p2b = p1b = c5;
  } else if (c5 == c3 && c2 == c6) {
    int r = Result(c6, c5, c1, a1) + Result(c6, c5, c4, b1) + Result(c6, c5, a2, s1) + Result(c6, c5, b2, s2);
    p2b = p1b = r > 0 ? c6 : r < 0 ? c5 : Avg(c5, c6);
  } else {
    if (c6 == c3 && c3 == a1 && c2 != a2 && c3 != a0)
      p2b = QAvg(c3, c3, c3, c2);
    else if (c5 == c2 && c2 == a2 && a1 != c3 && c2 != a3)
      p2b = QAvg(c2, c2, c2, c3);
    else
      p2b = Avg(c2, c3);
    if (c6 == c3 && c6 == b1 && c5 != b2 && c6 != b0)
      p1b = QAvg(c6, c6, c6, c5);
    else if (c5 == c2 && c5 == b2 && b1 != c6 && c5 != b3)
      p1b = QAvg(c6, c5, c5, c5);
    else
      p1b = Avg(c5, c6);
  }
  if (c5 == c3 && c2 != c6 && c4 == c5 && c5 != a2)
    p2a = Avg(c2, c5);
  else if (c5 == c1 && c6 == c5 && c4 != c2 && c5 != a0)
    p2a = Avg(c2, c5);
  else
    p2a = c2;
  if (c2 == c6 && c5 != c3 && c1 == c2 && c2 != b2)
    p1a = Avg(c2, c5);
  else if (c4 == c2 && c3 == c2 && c1 != c5 && c2 != b0)
    p1a = Avg(c2, c5);
  else
    p1a = c5;
  return {p1a, p1b, p2a, p2b};
}

Block SuperEagle(const Around &n) {
  const uint16_t b1 = n.E, b2 = n.F, c4 = n.G, c5 = n.A, c6 = n.B, s2 = n.K, c1 = n.H, c2 = n.C, c3 = n.D,
                 s1 = n.L, a1 = n.N, a2 = n.O;
  uint16_t p1a, p1b, p2a, p2b;
  if (c2 == c6 && c5 != c3) {
    p1b = p2a = c2;
    p1a = (c1 == c2 || c6 == b2) ? Avg(c2, Avg(c2, c5)) : Avg(c5, c6);
    p2b = (c6 == s2 || c2 == a1) ? Avg(c2, Avg(c2, c3)) : Avg(c2, c3);
  } else if (c5 == c3 && c2 != c6) {
    p2b = p1a = c5;
    p1b = (b1 == c5 || c3 == s1) ? Avg(c5, Avg(c5, c6)) : Avg(c5, c6);
    p2a = (c3 == a2 || c4 == c5) ? Avg(c5, Avg(c5, c2)) : Avg(c2, c3);
  } else if (c5 == c3 && c2 == c6) {
    int r = Result(c6, c5, c1, a1) + Result(c6, c5, c4, b1) + Result(c6, c5, a2, s1) + Result(c6, c5, b2, s2);
    if (r > 0) {
      p1b = p2a = c2;
      p1a = p2b = Avg(c5, c6);
    } else if (r < 0) {
      p2b = p1a = c5;
      p1b = p2a = Avg(c5, c6);
    } else {
      p2b = p1a = c5;
      p1b = p2a = c2;
    }
  } else {
    uint16_t diag = Avg(c2, c6), anti = Avg(c5, c3);
    p2b = QAvg(c3, c3, c3, diag);
    p1a = QAvg(c5, c5, c5, diag);
    p2a = QAvg(c2, c2, c2, anti);
    p1b = QAvg(c6, c6, c6, anti);
  }
  return {p1a, p1b, p2a, p2b};
}

template <Block (*RULE)(const Around &)>
void Scale(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width, int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  Frame f = {src, srcPitch / 2, width, height};
  int32_t ds = dstPitch / 2;
  for (int32_t y = 0; y < height; y++) {
    const uint16_t *r0 = f.Line(y - 1), *r1 = f.Line(y), *r2 = f.Line(y + 1), *r3 = f.Line(y + 2);
    uint16_t *d0 = dst + intptr_t(2 * y) * ds, *d1 = d0 + ds;
    for (int32_t x = 0; x < width; x++) {
      int32_t xl = Frame::Col(x - 1, width), x1 = Frame::Col(x + 1, width), x2 = Frame::Col(x + 2, width);
      Around n = {r0[xl], r0[x], r0[x1], r0[x2], r1[xl], r1[x], r1[x1], r1[x2],
                  r2[xl], r2[x], r2[x1], r2[x2], r3[xl], r3[x], r3[x1], r3[x2]};
      Block b = RULE(n);
      d0[2 * x] = b.tl;
      d0[2 * x + 1] = b.tr;
      d1[2 * x] = b.bl;
      d1[2 * x + 1] = b.br;
    }
  }
}

}  // namespace

void QvlScale2xSaI(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                   int32_t height) {
  Scale<SaI>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScaleSuper2xSaI(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                        int32_t height) {
  Scale<Super2xSaI>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScaleSuperEagle(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                        int32_t height) {
  Scale<SuperEagle>(src, srcPitch, dst, dstPitch, width, height);
}
