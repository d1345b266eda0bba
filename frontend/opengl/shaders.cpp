// The CRT shaders: the same body with a different emulated resolution, scan
// hardness and shadow mask per variant, built from one template. Positions
// run 0..1 over the frame's own rectangle of the texture.
#include "shaders.h"

#include <cstdio>
#include <string>

// The fragment body takes its position from gl_FragCoord rather than from texCoord. Both varyings
// are still declared in the head that QvlFragmentShaderSource prints, and their types have to
// agree with the ones here.
const char *const QvlVertexShaderSource =
    "#version 110\n"
    "attribute vec3 gpu_Vertex;\n"
    "attribute vec2 gpu_TexCoord;\n"
    "attribute vec4 gpu_Color;\n"
    "uniform mat4 gpu_ModelViewProjectionMatrix;\n"
    "varying vec4 color;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "  color = gpu_Color;\n"
    "  texCoord = vec2(gpu_TexCoord);\n"
    "  gl_Position = gpu_ModelViewProjectionMatrix * vec4(gpu_Vertex, 1.0);\n"
    "}\n";

// Not a complete shader: res, HARD_SCAN, maskLight and maskDark come from the head put in front.
// main turns gl_FragCoord, which counts from the bottom, into a top-down 0..1 position and bends
// it with Warp: the corner (1, 1) lands near (1.008, 1.010) and turns black, while the middle of
// an edge stays put. Tri then sums three emulated lines in linear light, and ToSrgb comes last,
// after the mask. Fetch clamps to half a texel inside the frame, so that filtering cannot pull in
// texels from around it.
static const char *const FragmentBody =
    "uniform sampler2D source;\n"
    "uniform float trg_x;\n"
    "uniform float trg_y;\n"
    "uniform float trg_w;\n"
    "uniform float trg_h;\n"
    // The frame's rectangle inside the texture, in texels, and the texture's
    // size: the picture maps onto the frame alone, whatever lies around it.
    "uniform float src_x;\n"
    "uniform float src_y;\n"
    "uniform float src_w;\n"
    "uniform float src_h;\n"
    "uniform float tex_w;\n"
    "uniform float tex_h;\n"
    "float hardScan = -8.0;\n"
    "const float hardPix = -3.0;\n"
    "const vec2 warp = vec2(1.0 / 64.0, 1.0 / 48.0);\n"
    "float ToLinear1(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }\n"
    "vec3 ToLinear(vec3 c) { return vec3(ToLinear1(c.r), ToLinear1(c.g), ToLinear1(c.b)); }\n"
    "float ToSrgb1(float c) { return c < 0.0031308 ? c * 12.92 : 1.055 * pow(c, 0.41666) - 0.055; }\n"
    "vec3 ToSrgb(vec3 c) { return vec3(ToSrgb1(c.r), ToSrgb1(c.g), ToSrgb1(c.b)); }\n"
    "vec3 Fetch(vec2 pos, vec2 off) {\n"
    "  pos = (floor(pos * res + off) + vec2(0.5, 0.5)) / res;\n"
    "  vec2 size = vec2(src_w, src_h);\n"
    "  vec2 texel = vec2(src_x, src_y) + clamp(pos * size, vec2(0.5, 0.5), size - vec2(0.5, 0.5));\n"
    "  return ToLinear(1.2 * texture2D(source, texel / vec2(tex_w, tex_h), -16.0).rgb);\n"
    "}\n"
    "vec2 Dist(vec2 pos) { pos = pos * res; return -((pos - floor(pos)) - vec2(0.5)); }\n"
    "float Gaus(float pos, float scale) { return exp2(scale * pos * pos); }\n"
    "vec3 Horz3(vec2 pos, float off) {\n"
    "  vec3 b = Fetch(pos, vec2(-1.0, off)); vec3 c = Fetch(pos, vec2(0.0, off)); vec3 d = Fetch(pos, vec2(1.0, off));\n"
    "  float dst = Dist(pos).x;\n"
    "  float wb = Gaus(dst - 1.0, hardPix); float wc = Gaus(dst + 0.0, hardPix); float wd = Gaus(dst + 1.0, hardPix);\n"
    "  return (b * wb + c * wc + d * wd) / (wb + wc + wd);\n"
    "}\n"
    "vec3 Horz5(vec2 pos, float off) {\n"
    "  vec3 a = Fetch(pos, vec2(-2.0, off)); vec3 b = Fetch(pos, vec2(-1.0, off)); vec3 c = Fetch(pos, vec2(0.0, off));\n"
    "  vec3 d = Fetch(pos, vec2(1.0, off)); vec3 e = Fetch(pos, vec2(2.0, off));\n"
    "  float dst = Dist(pos).x;\n"
    "  float wa = Gaus(dst - 2.0, hardPix); float wb = Gaus(dst - 1.0, hardPix); float wc = Gaus(dst + 0.0, hardPix);\n"
    "  float wd = Gaus(dst + 1.0, hardPix); float we = Gaus(dst + 2.0, hardPix);\n"
    "  return (a * wa + b * wb + c * wc + d * wd + e * we) / (wa + wb + wc + wd + we);\n"
    "}\n"
    "float Scan(vec2 pos, float off) { float dst = Dist(pos).y; return Gaus(dst + off, hardScan); }\n"
    "vec3 Tri(vec2 pos) {\n"
    "  return Horz3(pos, -1.0) * Scan(pos, -1.0) + Horz5(pos, 0.0) * Scan(pos, 0.0) + Horz3(pos, 1.0) * Scan(pos, 1.0);\n"
    "}\n"
    "vec2 Warp(vec2 pos) {\n"
    "  pos = pos * 2.0 - 1.0;\n"
    "  pos *= vec2(1.0 + (pos.y * pos.y) * warp.x, 1.0 + (pos.x * pos.x) * warp.y);\n"
    "  return pos * 0.5 + 0.5;\n"
    "}\n"
    "vec3 Mask(vec2 pos) {\n"
    "  pos.x += pos.y * 3.0;\n"
    "  vec3 mask = vec3(maskDark, maskDark, maskDark);\n"
    "  pos.x = fract(pos.x / 6.0);\n"
    "  if (pos.x < 0.333) mask.r = maskLight; else if (pos.x < 0.666) mask.g = maskLight; else mask.b = maskLight;\n"
    "  return mask;\n"
    "}\n"
    "void main() {\n"
    "  hardScan = HARD_SCAN;\n"
    "  vec2 start = gl_FragCoord.xy - vec2(trg_x, trg_y);\n"
    "  start.y = trg_h - start.y;\n"
    "  vec2 pos = Warp(start / vec2(trg_w, trg_h));\n"
    // Outside the (bent) picture the screen stays black.
    "  if (pos.x < 0.0 || pos.x > 1.0 || pos.y < 0.0 || pos.y > 1.0) {\n"
    "    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    return;\n"
    "  }\n"
    "  gl_FragColor = vec4(ToSrgb(Tri(pos) * Mask(gl_FragCoord.xy)), 1.0);\n"
    "}\n";

struct SShaderVariant {
  // ResX and ResY set the emulated grid, not the source size. HardScan is the exponent of the
  // line's falloff: halfway between two lines each one weighs 2^(-12 * 0.25) = 0.125 at -12 but
  // about 0.84 at -1, so values nearer 0 fill the dark gaps. With MaskDark equal to MaskLight the
  // mask shows no stripes and only scales the brightness.
  float ResX, ResY, HardScan, MaskLight, MaskDark;  // MaskDark < 0: same as MaskLight
};
// The position in the table is the shader number. The count of 5 is repeated in the sources array
// and in the range check of QvlFragmentShaderSource, so a new variant changes all three.
static const SShaderVariant Variants[5] = {
    {256, 144, -12.0f, 1.5f, 0.5f}, {566, 452, -3.0f, 1.2f, 0.5f}, {256, 144, -12.0f, 1.2f, -1},
    {512, 288, -12.0f, 1.2f, -1},   {512, 440, -1.0f, 0.4f, -1}};

// Builds a variant's text on its first request and keeps it. The string is not changed afterwards,
// so the returned pointer stays valid while the program runs, and the caller must not free it.
const char *QvlFragmentShaderSource(int number) {
  static std::string sources[5];
  // Has to come before the indexing below: -1 or 5 gives variant 0.
  if (number < 0 || number > 4) number = 0;
  std::string &s = sources[number];
  // Empty means not built yet; a finished text starts with the version line and so cannot be
  // empty.
  if (s.empty()) {
    const SShaderVariant &v = Variants[number];
    // snprintf would cut a longer head short without an error; the present one takes roughly 220
    // characters, so check the size when adding lines.
    char head[400];
    // The version directive must stay first in the GLSL text. Number 1 gives res = vec2(566.0,
    // 452.0), HARD_SCAN -3.0, maskLight 1.20 and maskDark 0.50; number 2 has -1 as its dark value
    // and prints 1.20 for both.
    snprintf(head, sizeof head,
             "#version 110\n#ifdef GL_ES\nprecision highp float;\n#endif\n"
             "varying vec4 color;\nvarying vec2 texCoord;\n"
             "const vec2 res = vec2(%.1f, %.1f);\n#define HARD_SCAN %.1f\n"
             "const float maskLight = %.2f;\nconst float maskDark = %.2f;\n",
             double(v.ResX), double(v.ResY), double(v.HardScan), double(v.MaskLight),
             double(v.MaskDark < 0 ? v.MaskLight : v.MaskDark));
    s = std::string(head) + FragmentBody;
  }
  return s.c_str();
}
