// Ombril's 4 x 4 matrices: row-vector convention (translation in row 3),
// every transform multiplied on the left, M = T x M.
#include <cmath>
#include <cstring>

#include "ombril_es.h"

// Builds and combines 4 x 4 transforms using nothing but the arguments. Rotation and the
// projections build a factor and pass it to esMatrixMultiply with the current matrix on the right,
// so the transform added last acts first on a row vector; esScale and esTranslate get the same
// product by changing rows directly. esPerspective reduces its angle to the bounds of esFrustum.
// The look-at functions, the inverse and the transpose overwrite their result instead.
void esMatrixMultiply(ESMatrix *result, const ESMatrix *a, const ESMatrix *b) {
  // Collected in a temporary because the transforms pass their matrix as both b and result; direct
  // writes would destroy rows of b still needed.
  ESMatrix t;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      t.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    }
  }
  *result = t;
}

void esMatrixLoadIdentity(ESMatrix *m) {
  memset(m, 0, sizeof *m);
  m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

void esScale(ESMatrix *m, float sx, float sy, float sz) {
  for (int j = 0; j < 4; ++j) {
    // Row 3 is left alone, so an earlier translation is not scaled: after a move by 5, a scale by
    // 2 takes x = 1 to 1 * 2 + 5 = 7.
    m->m[0][j] *= sx;
    m->m[1][j] *= sy;
    m->m[2][j] *= sz;
  }
}

void esTranslate(ESMatrix *m, float tx, float ty, float tz) {
  // Only row 3 changes and only rows 0 to 2 are its factors, so no temporary is needed. The offset
  // follows the current axes: after a scale by 2, moving by 3 adds 6.
  for (int j = 0; j < 4; ++j) m->m[3][j] += tx * m->m[0][j] + ty * m->m[1][j] + tz * m->m[2][j];
}

void esRotate(ESMatrix *m, float angle, float x, float y, float z) {
  const float mag = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(angle * 0.0174533f), c = std::cos(angle * 0.0174533f);
  // Written as a negated test so that a NaN length returns as well as zero.
  if (!(mag > 0.0f)) return;
  x /= mag;
  y /= mag;
  z /= mag;
  // With angle 0, k is 0 and c is 1, which makes r the identity.
  const float k = 1.0f - c;
  ESMatrix r;
  memset(&r, 0, sizeof r);
  r.m[0][0] = k * x * x + c;
  r.m[0][1] = k * x * y - z * s;
  r.m[0][2] = k * z * x + y * s;
  r.m[1][0] = k * x * y + z * s;
  r.m[1][1] = k * y * y + c;
  r.m[1][2] = k * y * z - x * s;
  r.m[2][0] = k * z * x - y * s;
  r.m[2][1] = k * y * z + x * s;
  r.m[2][2] = k * z * z + c;
  r.m[3][3] = 1.0f;
  esMatrixMultiply(m, &r, m);
}

void esFrustum(ESMatrix *m, float left, float right, float bottom, float top, float nearZ, float farZ) {
  const float dx = right - left, dy = top - bottom, dz = farZ - nearZ;
  // Bad bounds leave the matrix as it was. Swapped sides are refused here, while esOrtho accepts
  // them.
  if (nearZ <= 0.0f || farZ <= 0.0f || dx <= 0.0f || dy <= 0.0f || dz <= 0.0f) return;
  ESMatrix f;
  memset(&f, 0, sizeof f);
  f.m[0][0] = 2.0f * nearZ / dx;
  f.m[1][1] = 2.0f * nearZ / dy;
  f.m[2][0] = (right + left) / dx;
  f.m[2][1] = (top + bottom) / dy;
  // With near 1 and far 3 this is -2 and the term in row 3 is -3: z = -1 gives -1 with w = 1, and
  // z = -3 gives 3 with w = 3, so depth runs from -1 to 1 after the division by w.
  f.m[2][2] = -(nearZ + farZ) / dz;
  f.m[2][3] = -1.0f;
  f.m[3][2] = -2.0f * nearZ * farZ / dz;
  esMatrixMultiply(m, &f, m);
}

void esPerspective(ESMatrix *m, float fovy, float aspect, float nearZ, float farZ) {
  // The factor is pi / 360, which halves the angle and turns degrees into radians: at 90 degrees
  // the tangent is 1 and h equals nearZ.
  const float h = std::tan(fovy * 0.00872665f) * nearZ;
  const float w = h * aspect;
  if (nearZ <= 0.0f || farZ <= 0.0f || 2.0f * w <= 0.0f || 2.0f * h <= 0.0f || farZ - nearZ <= 0.0f) return;
  esFrustum(m, -w, w, -h, h, nearZ, farZ);
}

void esOrtho(ESMatrix *m, float left, float right, float bottom, float top, float nearZ, float farZ) {
  const float dx = right - left, dy = top - bottom, dz = farZ - nearZ;
  // Only empty ranges are refused, so top may lie below bottom to make y run downwards.
  if (dx == 0.0f || dy == 0.0f || dz == 0.0f) return;
  ESMatrix o;
  esMatrixLoadIdentity(&o);
  o.m[0][0] = 2.0f / dx;
  // For left 0 and right 640 this is -1 and the scale is 2 / 640, so x = 0 lands on -1 and x = 640
  // on 1.
  o.m[3][0] = -(right + left) / dx;
  o.m[1][1] = 2.0f / dy;
  o.m[3][1] = -(top + bottom) / dy;
  o.m[2][2] = -2.0f / dz;
  o.m[3][2] = -(nearZ + farZ) / dz;
  esMatrixMultiply(m, &o, m);
}

namespace {
struct V3 {
  float x, y, z;
};
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged, which avoids a division by zero.
V3 NormalisedIfLong(V3 v) {
  const float l = std::sqrt(Dot(v, v));
  return l != 0.0f ? V3{v.x / l, v.y / l, v.z / l} : v;
}
}  // namespace

void esMatrixLookAt(ESMatrix *result, float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
                    float upX, float upY, float upZ) {
  const V3 eye{eyeX, eyeY, eyeZ};
  const V3 f = NormalisedIfLong({centerX - eyeX, centerY - eyeY, centerZ - eyeZ});
  // Up x forward points to the viewer's left, hence the minus signs in column 0 and the plus sign
  // at m[3][0].
  const V3 s = NormalisedIfLong(Cross({upX, upY, upZ}, f));
  const V3 u = NormalisedIfLong(Cross(f, s));
  memset(result, 0, sizeof *result);
  result->m[0][0] = -s.x, result->m[1][0] = -s.y, result->m[2][0] = -s.z;
  result->m[0][1] = u.x, result->m[1][1] = u.y, result->m[2][1] = u.z;
  result->m[0][2] = -f.x, result->m[1][2] = -f.y, result->m[2][2] = -f.z;
  result->m[3][0] = Dot(eye, s);
  result->m[3][1] = -Dot(eye, u);
  // With the eye at (0, 0, 5) looking at the origin, f is (0, 0, -1) and this is -5, so the origin
  // ends up 5 units in front of the viewer.
  result->m[3][2] = Dot(eye, f);
  result->m[3][3] = 1.0f;
}

void gluLookAt(ESMatrix *result, float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
               float upX, float upY, float upZ) {
  // Worked in double until the elements are stored. The eye and centre must differ and up must not
  // be parallel to the view, since both lengths are used as divisors directly.
  double f[3] = {double(centerX) - eyeX, double(centerY) - eyeY, double(centerZ) - eyeZ};
  double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double &v : f) v /= fl;
  const double up[3] = {upX, upY, upZ};
  double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double &v : s) v /= sl;
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  memset(result, 0, sizeof *result);
  for (int r = 0; r < 3; ++r) {
    result->m[r][0] = float(s[r]);
    result->m[r][1] = float(u[r]);
    result->m[r][2] = float(-f[r]);
  }
  result->m[3][3] = 1.0f;
  // Multiplied on the left, so points are first moved by -eye and then rotated.
  esTranslate(result, -eyeX, -eyeY, -eyeZ);
}

void esMatrixInvert3x3(ESMatrix *result, const ESMatrix *source) {
  const float(*a)[4] = source->m;
  float adj[3][3];
  adj[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  adj[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  adj[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  adj[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  adj[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  adj[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  adj[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  adj[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  adj[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  // Expands along row 0, reusing the first column of the adjugate.
  const float det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
  // A determinant of at most 1e-6 in size counts as singular; the adjugate is then returned
  // undivided and is not an inverse.
  const float scale = std::fabs(det) > 1e-6f ? 1.0f / det : 1.0f;
  ESMatrix t;
  memset(&t, 0, sizeof t);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t.m[i][j] = adj[i][j] * scale;
  }
  t.m[3][3] = 1.0f;
  *result = t;
}

void esMatrixTranspose(ESMatrix *result, const ESMatrix *source) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) result->m[i][j] = source->m[j][i];
  }
}
