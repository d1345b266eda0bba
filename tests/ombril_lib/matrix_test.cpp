// Ombril's matrices against worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "ombril_es.h"

namespace {
// Transforms are applied to a known matrix and single entries compared with values worked out by
// hand. Most tests start from Identity because the functions multiply onto the matrix they are
// given, so the result is then the transform itself. Entries are indexed row first, and
// translation sits in row 3.
ESMatrix Identity() {
  ESMatrix m;
  esMatrixLoadIdentity(&m);
  return m;
}

void ExpectSame(const ESMatrix &a, const ESMatrix &b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(a.m[i][j], b.m[i][j]) << i << "," << j;
  }
}
}  // namespace

TEST(OmbrilMatrix, PerspectiveWorkedValues) {
  ESMatrix m = Identity();
  esPerspective(&m, 60.0f, 1.0f, 1.0f, 10.0f);
  // The cotangent of half of 60 degrees is 1.7320508. With near 1 and far 10 the depth terms are
  // -(10 + 1) / 9 and -2 * 10 * 1 / 9.
  EXPECT_NEAR(m.m[0][0], 1.7320508f, 1e-5f);
  EXPECT_NEAR(m.m[1][1], 1.7320508f, 1e-5f);
  EXPECT_NEAR(m.m[2][2], -11.0f / 9.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m.m[2][3], -1.0f);
  EXPECT_NEAR(m.m[3][2], -20.0f / 9.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m.m[3][3], 0.0f);
  EXPECT_FLOAT_EQ(m.m[2][0], 0.0f);
  EXPECT_FLOAT_EQ(m.m[2][1], 0.0f);
}

TEST(OmbrilMatrix, FrustumOffCentreAndRefusedVolumes) {
  ESMatrix m = Identity();
  // Left -1 and right 3 give (3 - 1) / 4 = 0.5 for the offset and 2 * 1 / 4 = 0.5 for the scale;
  // depth gives -2 * 2 * 1 / 1 = -4.
  esFrustum(&m, -1, 3, -1, 1, 1, 2);
  EXPECT_FLOAT_EQ(m.m[2][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[2][1], 0.0f);
  EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[3][2], -4.0f);

  // Degenerate volumes leave the matrix as it was.
  const ESMatrix id = Identity();
  m = id;
  esFrustum(&m, -1, 1, -1, 1, 0, 2);
  ExpectSame(m, id);
  esOrtho(&m, -1, 1, -1, 1, 5, 5);
  ExpectSame(m, id);
  esPerspective(&m, 60, 1, 2, 1);
  ExpectSame(m, id);
}

TEST(OmbrilMatrix, RotateScaleTranslateOrtho) {
  ESMatrix m = Identity();
  // The axis has length 2, so a pure rotation comes out only if it is normalised first.
  esRotate(&m, 90.0f, 0.0f, 0.0f, 2.0f);
  EXPECT_NEAR(m.m[0][1], -1.0f, 1e-5f);
  EXPECT_NEAR(m.m[1][0], 1.0f, 1e-5f);
  EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
  const ESMatrix before = m;
  esRotate(&m, 45.0f, 0.0f, 0.0f, 0.0f);  // no axis: nothing
  ExpectSame(m, before);

  m = Identity();
  esTranslate(&m, 1, 2, 3);
  esScale(&m, 2, 3, 4);
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m.m[2][2], 4.0f);
  EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);  // row 3 is not scaled
  EXPECT_FLOAT_EQ(m.m[3][2], 3.0f);

  m = Identity();
  // For 0 to 4 the scale is 2 / 4 and the shift -(4 + 0) / 4 = -1.
  esOrtho(&m, 0, 4, 0, 2, -1, 1);
  EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][1], -1.0f);
  EXPECT_FLOAT_EQ(m.m[2][2], -1.0f);
}

TEST(OmbrilMatrix, MultiplyMayAliasAndTransposeInvert) {
  ESMatrix a = Identity();
  a.m[0][1] = 2.0f;
  a.m[1][0] = 3.0f;
  ESMatrix b = a;
  esMatrixMultiply(&b, &b, &a);  // b = a x a, built in a temporary
  // 1*1 + 2*3 = 7, which needs the old b: writing entries in place would spoil the later sums.
  EXPECT_FLOAT_EQ(b.m[0][0], 7.0f);
  EXPECT_FLOAT_EQ(b.m[0][1], 4.0f);
  EXPECT_FLOAT_EQ(b.m[1][0], 6.0f);

  ESMatrix t;
  esMatrixTranspose(&t, &a);
  EXPECT_FLOAT_EQ(t.m[0][1], 3.0f);
  EXPECT_FLOAT_EQ(t.m[1][0], 2.0f);

  ESMatrix inv, check;
  esMatrixInvert3x3(&inv, &a);
  esMatrixMultiply(&check, &inv, &a);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(check.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  }
  // A singular block gives its adjugate unscaled.
  ESMatrix s = Identity();
  // Row 1 is twice row 0, so the determinant is 4 + 8 - 12 = 0 and there is nothing to divide by.
  s.m[0][0] = 1, s.m[0][1] = 2, s.m[0][2] = 3;
  s.m[1][0] = 2, s.m[1][1] = 4, s.m[1][2] = 6;
  s.m[2][0] = 1, s.m[2][1] = 0, s.m[2][2] = 1;
  esMatrixInvert3x3(&inv, &s);
  EXPECT_FLOAT_EQ(inv.m[0][0], 4.0f);   // 4*1 - 6*0
  EXPECT_FLOAT_EQ(inv.m[0][1], -2.0f);  // 3*0 - 2*1
  EXPECT_FLOAT_EQ(inv.m[2][0], -4.0f);  // 2*0 - 4*1
  EXPECT_FLOAT_EQ(inv.m[3][3], 1.0f);
  EXPECT_FLOAT_EQ(inv.m[0][3], 0.0f);
}

TEST(OmbrilMatrix, LookAtForms) {
  // No identity is loaded here, since both calls set the matrix instead of multiplying onto it.
  ESMatrix a, b;
  esMatrixLookAt(&a, 0, 0, 5, 0, 0, 0, 0, 1, 0);
  gluLookAt(&b, 0, 0, 5, 0, 0, 0, 0, 1, 0);
  // Both look down -z from z = 5; the view puts the eye at the origin.
  EXPECT_FLOAT_EQ(b.m[3][2], -5.0f);
  EXPECT_FLOAT_EQ(b.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(b.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(b.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(a.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(a.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(a.m[3][2], -5.0f);  // eye . f with f = (0, 0, -1)
  EXPECT_FLOAT_EQ(a.m[3][3], 1.0f);
}
