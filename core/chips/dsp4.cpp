// The DSP-4: command-word protocol, resume points of the long commands, the
// road, side-road and window projections, the sprite packer and the small
// commands.
#include "chips/dsp4.h"
#include <cstring>
#include "chips/dsp_access.h"

// One shared state serves the whole chip. DSP4Write gathers command and parameter bytes into it,
// RunCommand starts a handler once the requested number has arrived, and DSP4Read hands out the
// results. A long command returns after each request and is entered again later, so whatever it
// needs across that gap has to live here and not in locals.
SDSP4State DSP4State;

using namespace dspmath;

namespace {

SDSP4State &d = DSP4State;


// ---- Parameters and results --------------------------------------------------

uint32_t Byte() { return d.parameters[d.in_index++ & 511]; }
int16_t Word() {
  // Low byte first: 0x34, 0x12 gives 0x1234. The low byte is fetched in its own statement because
  // the operands of | have no fixed evaluation order and Byte() moves in_index.
  uint32_t lo = Byte();
  return int16_t(uint16_t(lo | Byte() << 8));
}
int32_t Long() {
  // Low word first. The uint16_t casts stop a negative low word from sign-extending over the high
  // half.
  uint32_t lo = uint16_t(Word());
  return int32_t(lo | uint32_t(uint16_t(Word())) << 16);
}
// Drops unread results. A handler calls this after taking its parameters and before its first Put,
// otherwise new results land behind the old ones.
void Clear() { d.out_count = d.out_index = 0; }
void PutByte(uint32_t v) { d.output[d.out_count++ & 511] = uint8_t(v); }
void PutWord(int32_t v) {
  PutByte(uint32_t(v) & 0xFF);
  PutByte((uint32_t(v) >> 8) & 0xFF);
}
// Asks for n more bytes, to be taken up at resume point `logic`.
void Ask(uint32_t n, uint8_t logic) {
  // The next bytes overwrite parameters from index 0, so a handler must have read all its current
  // words before it asks. Results already put stay available to the host.
  d.in_count = n;
  d.in_index = 0;
  d.Logic = logic;
}
void End() { d.waiting4command = 1; }

int16_t Reciprocal(int32_t n) {
  // 0x8000 / n with n held to 0..63; zero gives 0, so empty spans need no special case. For n = 1
  // the quotient 0x8000 does not fit a signed word and comes out as -0x8000, which callers have to
  // allow for.
  if (n < 0) n = 0;
  if (n > 63) n = 63;
  return n == 0 ? 0 : W(0x8000 / n);
}
// Step per line in 16.16 fixed point. From 10 to 14 over 4 lines: 4 * 8192 = 32768, doubled is
// 65536, or 1.0 per line. For k = 1 the sign is reversed, which RoadLines does not notice because
// it adds the step only after writing its single line.
int32_t Interpolate(int32_t a, int32_t b, int32_t k) { return Shl(Mul32(b - a, Reciprocal(k)), 1); }
// At least lo, then at most hi (hi wins when the two cross).
int16_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return W(v);
}

// ---- Sprites ---------------------------------------------------------------

void EmitSprite(bool draw, int16_t x, int16_t y, int16_t attribute, bool size, bool stop) {
  // Rows are 8 pixels high and wrap at 32: y = 20 is row 2, y = -4 is row 31. A large sprite also
  // loads the row below.
  int row1 = (y >> 3) & 0x1F, row2 = (row1 + 1) & 0x1F;
  if (y >= 0 && (y & 0x1FF) >= 0xEB) draw = false;
  // A large sprite costs 2 in both its rows and needs room for both units. With a limit of 33, a
  // row at 31 still takes one and a row at 32 does not.
  if (size) {
    if (d.OAM_Row[row1] + 1 >= d.OAM_RowMax || d.OAM_Row[row2] + 1 >= d.OAM_RowMax) draw = false;
  } else if (d.OAM_Row[row1] >= d.OAM_RowMax) {
    draw = false;
  }
  if (d.sprite_count >= 128) draw = false;
  if (draw) {
    if (size) {
      d.OAM_Row[row1] = W(d.OAM_Row[row1] + 2);
      d.OAM_Row[row2] = W(d.OAM_Row[row2] + 2);
    } else {
      d.OAM_Row[row1] = W(d.OAM_Row[row1] + 1);
    }
    // The word 1 announces a sprite, 0 says that none follows. A sprite takes 6 bytes with its
    // marker.
    PutWord(1);
    PutByte(uint32_t(x) & 0xFF);
    PutByte(uint32_t(y) & 0xFF);
    PutWord(attribute);
    d.sprite_count++;
    // Two bits per sprite, eight sprites per word: the low bit is set for an x outside 0..255, the
    // high bit for large size. The third sprite uses bits 4 and 5 of the first word.
    int16_t &attr = d.OAM_attr[d.OAM_index & 15];
    if (x < 0 || x > 255) attr = W(attr | (1 << d.OAM_bits));
    if (size) attr = W(attr | (1 << (d.OAM_bits + 1)));
    d.OAM_bits = W(d.OAM_bits + 2);
    if (d.OAM_bits >= 16) {
      d.OAM_bits = 0;
      d.OAM_index++;
    }
  } else if (stop) {
    // Reached only for a refused sprite. Command 0x000B needs this terminator, while
    // SpriteProjection passes stop = false and writes its own after up to two sprites.
    PutWord(0);
  }
}

void SpriteProjection() {
  // Step 0 takes the viewport and step 1 a raster and distance. Steps 2 and 3, or step 4 alone,
  // then place the object, and steps 5 and 6 alternate over its tiles until a zero or an unlisted
  // header leads back to step 1.
  switch (d.Logic) {
    case 0:
      d.viewport_cx = Word(), d.viewport_cy = Word();
      Word();
      d.viewport_left = Word(), d.viewport_right = Word(), d.viewport_top = Word(), d.viewport_bottom = Word();
      d.poly_bottom[0][0] = W(d.viewport_bottom - d.viewport_cy);
      // Starts above the usual rasters, so that the first raster below 256 sets sprite_clipy.
      d.poly_raster[0][0] = 0x100;
      return Ask(4, 1);
    case 1:
      d.raster = Word();
      // The clip line moves only when the raster gets smaller. With viewport_bottom 200 and
      // viewport_cy 100, poly_bottom is 100, and raster 80 gives 200 - (100 - 80) = 180.
      if (d.raster < d.poly_raster[0][0]) {
        d.sprite_clipy = W(d.viewport_bottom - (d.poly_bottom[0][0] - d.raster));
        d.poly_raster[0][0] = d.raster;
      }
      d.distance = Word();
      if (d.distance == -0x8000) return End();
      if (d.distance == 0) return Ask(4, 1);
      // The cast is needed because distance is signed and would never equal 0x9000. This value is
      // only a marker; step 2 replaces it with the real distance.
      if (uint16_t(d.distance) == 0x9000) return Ask(14, 2);
      return Ask(10, 4);
    case 2: {
      int32_t energy = uint16_t(Word());
      int16_t impactBack = Word(), carBack = Word(), impactLeft = Word(), carLeft = Word();
      d.distance = Word();
      int16_t carRight = Word();
      // energy is an unsigned fraction of 65536. At 0x8000, with impactLeft - carLeft = 40 and
      // carRight - carLeft = 50, the result is 50 - 20 = 30.
      int16_t wx = W(carRight - carLeft - Asr(Mul32(energy, impactLeft - carLeft), 16));
      int16_t wy = W(carBack - Asr(Mul32(carBack - impactBack, energy), 16));
      d.sprite_x = W(d.viewport_cx + Mul15(wx, d.distance));
      d.sprite_y = W(d.viewport_bottom - d.poly_bottom[0][0] + Mul15(wy, d.distance));
      Clear();
      // The host gets wx before it sends the next two words. DSP4Write takes writes made while
      // results are pending as skips, so these two bytes must be consumed first.
      PutWord(wx);
      return Ask(4, 3);
    }
    case 3:
      d.sprite_y = W(d.sprite_y + Word());
      d.sprite_size = 1;
      d.sprite_attr = Word();
      return Ask(2, 5);
    case 4: {
      d.poly_cx[0][0] = Word();
      d.poly_raster[0][1] = Word();
      // Here segments holds the height above the viewport bottom, not a line count.
      d.segments = W(d.poly_bottom[0][0] - d.raster);
      int16_t w2 = Word(), w3 = Word();
      d.sprite_x = W(d.viewport_cx - d.poly_cx[0][0] + Mul15(w2, d.distance));
      d.sprite_y = W(d.viewport_bottom - d.segments + Mul15(w3, d.distance));
      d.sprite_size = 1;
      d.sprite_attr = Word();
      return Ask(2, 5);
    }
    case 5: {
      d.raster = Word();
      if (d.raster == -0x8000) return End();
      if (d.raster == 0) {
        // Tiles begin large. The first zero word switches to small ones, the second closes the
        // object and returns to the distance step.
        if (d.sprite_size) {
          d.sprite_size = 0;
          return Ask(2, 5);
        }
        return Ask(4, 1);
      }
      // The header word stays in raster, since step 6 adds it to sprite_attr to form the tile's
      // attribute.
      uint32_t high = uint16_t(d.raster) >> 8;
      bool tile = high == 0x20 || high == 0x2E || high == 0x40 || high == 0x60 || high == 0xA0 || high == 0xC0 ||
                  high == 0xE0;
      return tile ? Ask(4, 6) : Ask(4, 1);
    }
    case 6: {
      int16_t dy = Word(), dx = Word();
      int32_t x = d.sprite_x + dx, y = d.sprite_y + dy;
      int16_t attribute = W(d.sprite_attr + d.raster);
      // Size less one, so tiles partly over the left or top edge still count as visible: with
      // viewport_left 0, a large tile is kept at x = -15 and dropped at -16.
      int32_t px = d.sprite_size ? 15 : 7;
      Clear();
      bool xIn = d.viewport_left - px <= x && x <= d.viewport_right;
      // A tile reaching down to the clip line gets an extra 0x00EE sprite at that line, put out
      // ahead of the tile itself. With sprite_clipy 180 and large tiles that is y = 165 to 180; a
      // tile at 181 yields neither sprite.
      if (d.sprite_clipy - px <= y && y <= d.sprite_clipy && xIn && d.viewport_top - px <= d.sprite_clipy &&
          d.sprite_clipy <= d.viewport_bottom)
        EmitSprite(true, W(x), d.sprite_clipy, 0x00EE, d.sprite_size, false);
      if (xIn && d.viewport_top - px <= y && y <= d.viewport_bottom && y <= d.sprite_clipy)
        EmitSprite(true, W(x), W(y), attribute, d.sprite_size, false);
      // Closes the list, so the answer is 2, 8 or 14 bytes depending on how many sprites
      // EmitSprite accepted.
      PutWord(0);
      return Ask(2, 5);
    }
    default: return End();
  }
}

// ---- Road projections ------------------------------------------------------

enum RoadKind { kRoad = 0x0001, kSideRoad = 0x0007, kSplit = 0x000D, kLitRoad = 0x000F, kLitSideRoad = 0x0010 };

// The two tests split the road kinds in different ways: this one picks the kinds that receive
// screen points directly, Lit those that exchange colours before their lines. 0x0010 is in both
// groups, 0x000D in neither.
bool SideRoadFamily(uint16_t c) { return c == kSideRoad || c == kLitSideRoad; }
bool Lit(uint16_t c) { return c == kLitRoad || c == kLitSideRoad; }

// Steps a to c: project, output the point and the segment count.
void RoadProject() {
  uint16_t c = d.command;
  int16_t wx = 0;
  // Side roads take their new point from the words sent for it, plus a delta already scaled by
  // distance. The other kinds project the running world position.
  if (SideRoadFamily(c)) {
    d.view_x2 = W(d.view_x2 + d.view_dx);
    d.view_y2 = W(d.view_y2 + d.view_dy);
    d.view_xofs2 = d.view_x2;
  } else {
    wx = W(Asr(Add32(d.world_x, d.world_xenv), 16));
    int32_t x2 = Mul15(wx, d.distance);
    if (c != kLitRoad) x2 += Mul15(d.view_turnoff_x, d.distance);
    d.view_x2 = d.view_xofs2 = W(x2);
    d.view_y2 = W(Mul15(W(Asr(d.world_y, 16)), d.distance));
  }
  d.view_yofs2 = W(Mul15(d.world_yofs, d.distance) + d.poly_bottom[0][0] - d.view_y2);
  Clear();
  // Side roads answer with 3 words, the others with 5; the host must read the matching number.
  if (!SideRoadFamily(c)) PutWord(wx);
  PutWord(d.view_x2);
  if (!SideRoadFamily(c)) PutWord(Asr(d.world_y, 16));
  PutWord(d.view_y2);

  // Screen y shrinks towards the horizon. These two kinds measure from the smallest y reached so
  // far, which hides dips: from raster 150, a point at 140 gives 10 lines, and a following point
  // at 145 gives none. The other kinds measure from the previous point.
  bool rasterBase = c == kRoad || c == kLitRoad;
  int16_t base = rasterBase ? d.poly_raster[0][0] : d.view_y1;
  d.segments = W(base - d.view_y2);
  if (d.view_y2 >= base) d.segments = 0;
  else if (rasterBase) d.poly_raster[0][0] = d.view_y2;
  // A point above poly_top is cut off there: view_y1 = 50, top 40 and a new y of 30 leave 10
  // lines. If the previous point was above the top as well, nothing is left.
  if (d.view_y2 < d.poly_top[0][0])
    d.segments = d.view_y1 >= d.poly_top[0][0] ? W(d.view_y1 - d.poly_top[0][0]) : 0;
  PutWord(d.segments);
}

// Step d: one HDMA entry per raster line between the two points.
void RoadLines() {
  if (!d.segments) return;
  int32_t dx = Interpolate(d.view_xofs1, d.view_xofs2, d.segments);
  int32_t dy = Interpolate(d.view_yofs1, d.view_yofs2, d.segments);
  int32_t x = Shl(W(d.poly_cx[0][0] + d.view_xofs1), 16);
  int32_t y = Shl(W(d.view_yofs1 + d.view_yofsenv + d.poly_cx[1][0] - d.viewport_bottom - d.world_yofs), 16);
  for (int32_t n = 0; n < d.segments; n++) {
    PutWord(d.poly_ptr[0][0]);
    // Adding 0x8000 rounds the 16.16 value to the nearest whole number instead of cutting it off.
    PutWord(Asr(Add32(y, 0x8000), 16));
    PutWord(Asr(Add32(x, 0x8000), 16));
    // Entries are 4 bytes apart and are filled downwards in memory, as the lines run from the near
    // point up the screen.
    d.poly_ptr[0][0] = W(d.poly_ptr[0][0] - 4);
    x = Add32(x, dx);
    y = Add32(y, dy);
  }
}

// Step e, then the request for the next distance.
void RoadAdvance() {
  uint16_t c = d.command;
  // The projected point becomes the start of the next span, so this must come after RoadLines,
  // which needs both ends.
  d.view_x1 = d.view_x2, d.view_y1 = d.view_y2;
  d.view_xofs1 = d.view_xofs2, d.view_yofs1 = d.view_yofs2;
  if (!SideRoadFamily(c)) {
    // The second differences count in 1/256, so 0x0100 adds 1.0 to a 16.16 speed. Speeds change
    // before positions, so the new speed already applies to this move.
    d.world_dx = Add32(d.world_dx, Shl(d.world_ddx, 8));
    d.world_dy = Add32(d.world_dy, Shl(d.world_ddy, 8));
    d.world_x = Add32(d.world_x, Add32(d.world_dx, d.world_xenv));
    d.world_y = Add32(d.world_y, d.world_dy);
    if (c != kSplit) d.view_turnoff_x = W(d.view_turnoff_x + d.view_turnoff_dx);
  }
  // Lit kinds resume at 2 because their step 1 is Lighting.
  Ask(2, Lit(c) ? 2 : 1);
}

void RoadStep() {
  RoadProject();
  // With lines to draw, a lit kind first runs four colour rounds. RoadLines and RoadAdvance then
  // follow from Lighting, so both ends of the span must stay untouched until then.
  if (Lit(d.command) && d.segments) {
    d.lcv = 0;
    return Ask(4, 1);
  }
  RoadLines();
  RoadAdvance();
}

void RoadStart() {
  uint16_t c = d.command;
  // The words read below must add up to CommandBytes for each kind. The lit kinds carry one extra
  // leading word, hence 46 against 44 bytes and 36 against 34.
  if (Lit(c)) Word();
  d.world_y = Long();
  d.poly_bottom[0][0] = Word(), d.poly_top[0][0] = Word(), d.poly_cx[1][0] = Word();
  d.viewport_bottom = Word();
  d.world_x = Long();
  d.poly_cx[0][0] = Word(), d.poly_ptr[0][0] = Word();
  d.world_yofs = Word();
  if (SideRoadFamily(c)) {
    d.distance = Word();
    d.view_y2 = Word();
    int16_t dyWord = Word();
    d.view_x2 = Word();
    int16_t dxWord = Word();
    d.view_yofsenv = Word();
    d.view_x1 = d.view_xofs1 = W(Asr(d.world_x, 16));
    d.view_y1 = W(Asr(d.world_y, 16));
    d.view_yofs1 = d.world_yofs;
    d.view_dy = W(Mul15(dyWord, d.distance));
    d.view_dx = W(Mul15(dxWord, d.distance));
  } else {
    d.world_dy = Long(), d.world_dx = Long();
    d.distance = Word();
    Word();
    // The split road sends this as one word in 1/256 units, the others as a full 16.16 value; that
    // is why its block is 2 bytes shorter.
    d.world_xenv = c == kSplit ? Shl(Word(), 8) : Long();
    d.world_ddy = Word(), d.world_ddx = Word();
    d.view_yofsenv = Word();
    d.view_y1 = W(Asr(d.world_y, 16));
    d.view_xofs1 = W(Asr(d.world_x, 16));
    d.view_yofs1 = d.world_yofs;
    // A split road keeps the turnoff left by an earlier road command, and RoadProject adds it in.
    // Clearing it here for that kind would move the split.
    if (c != kSplit) d.view_turnoff_x = d.view_turnoff_dx = 0;
    if (c == kLitRoad) d.view_x1 = W(Asr(Add32(d.world_x, d.world_xenv), 16));
    d.poly_raster[0][0] = d.poly_bottom[0][0];
  }
  RoadStep();
}

void ShapingWords() {
  d.world_ddy = Word(), d.world_ddx = Word(), d.view_yofsenv = Word();
  // The envelope sent at the start affects only the first point. RoadAdvance has already added it
  // to world_x, so keeping it would count it again.
  d.world_xenv = 0;
  RoadStep();
}
void NextPoints(bool withEnvelope) {
  d.view_y2 = Word();
  d.view_dy = W(Mul15(Word(), d.distance));
  d.view_x2 = Word();
  d.view_dx = W(Mul15(Word(), d.distance));
  // Read for both kinds because the word is part of the 10 bytes, but only the unlit side road
  // uses it.
  int16_t env = Word();
  if (withEnvelope) d.view_yofsenv = env;
  RoadStep();
}
void SideRoadWords(uint8_t back) {
  d.distance = Word(), d.view_turnoff_x = Word(), d.view_turnoff_dx = Word();
  // Moves the start of the coming span sideways by the projected turnoff, without drawing. The
  // host then sends another distance.
  int16_t t = W(Mul15(d.view_turnoff_x, d.distance));
  d.view_x1 = W(d.view_x1 + t);
  d.view_xofs1 = W(d.view_xofs1 + t);
  d.view_turnoff_x = W(d.view_turnoff_x + d.view_turnoff_dx);
  Ask(2, back);
}
void Lighting() {
  int16_t dist = Word(), colour = Word();
  // Three 5-bit channels, red lowest. Each is scaled by dist on its own, so that no channel
  // carries into its neighbour.
  int32_t r = colour & 0x1F, g = (colour >> 5) & 0x1F, b = (colour >> 10) & 0x1F;
  Clear();
  PutWord((Mul15(r, dist) & 0x1F) | ((Mul15(g, dist) & 0x1F) << 5) | ((Mul15(b, dist) & 0x1F) << 10));
  // Four rounds, each answering one colour. After the last, the line entries go into the same
  // output behind the fourth colour.
  if (++d.lcv < 4) return Ask(4, 1);
  RoadLines();
  RoadAdvance();
}

void Road() {
  uint16_t c = d.command;
  if (d.Logic == 0) return RoadStart();
  if (Lit(c) && d.Logic == 1) return Lighting();
  // Resume points after the distance step shift by one for lit kinds. For a plain road 2 takes
  // turnoff words and 3 shaping words; for a lit road these are 3 and 4.
  uint8_t distanceAt = Lit(c) ? 2 : 1;
  if (d.Logic == distanceAt) {
    d.distance = Word();
    if (d.distance == -0x8000) return End();
    if (SideRoadFamily(c)) return Ask(10, uint8_t(distanceAt + 1));
    if (c == kSplit) return Ask(6, 2);
    if (uint16_t(d.distance) == 0x8001) return Ask(6, uint8_t(distanceAt + 1));
    return Ask(6, uint8_t(distanceAt + 2));
  }
  if (SideRoadFamily(c)) return NextPoints(c == kSideRoad);
  if (c == kSplit) return ShapingWords();
  if (d.Logic == distanceAt + 1) return SideRoadWords(distanceAt);
  ShapingWords();
}

// ---- Window (polygon) projection -------------------------------------------

void Polygon() {
  if (d.Logic == 0) {
    // The first index is the polygon, the second its left or right edge. Right clips come before
    // left ones, and the unused words must still be read to keep the rest aligned.
    for (auto &v : d.poly_clipRt) v[0] = Word(), v[1] = Word();
    for (auto &v : d.poly_clipLf) v[0] = Word(), v[1] = Word();
    for (int i = 0; i < 8; i++) Word();
    for (auto &v : d.poly_cx) v[0] = Word(), v[1] = Word();
    for (auto &v : d.poly_ptr) v[0] = Word(), v[1] = Word();
    for (auto &v : d.poly_bottom) v[0] = Word(), v[1] = Word();
    for (auto &v : d.poly_top) v[0] = Word(), v[1] = Word();
    for (int i = 0; i < 4; i++) Word();
    d.distance = Word();
    int16_t x0 = Word(), y0 = Word(), x1 = Word(), y1 = Word(), e00 = Word(), e01 = Word();
    Word(), Word();
    d.poly_start[0] = x0, d.poly_start[1] = x1;
    d.poly_raster[0][0] = d.poly_raster[0][1] = y0;
    d.poly_raster[1][0] = d.poly_raster[1][1] = y1;
    d.poly_plane[0] = d.poly_plane[1] = d.distance;
    int16_t left = Clamp(d.poly_cx[0][0] - x0 + e00, d.poly_clipLf[0][0], d.poly_clipRt[0][0]);
    int16_t right = Clamp(d.poly_cx[0][1] - x0 + e01, d.poly_clipLf[0][1], d.poly_clipRt[0][1]);
    PutByte(uint32_t(left) & 0xFF);
    PutByte(uint32_t(right) & 0xFF);
    return Ask(2, 1);
  }
  if (d.Logic == 1) {
    d.distance = Word();
    if (d.distance == -0x8000) {
      Clear();
      PutWord(0);
      return End();
    }
    return Ask(16, 2);
  }
  int16_t vx[2], vy[2], e[2][2];
  vx[0] = Word(), vy[0] = Word(), vx[1] = Word(), vy[1] = Word();
  e[0][0] = Word(), e[0][1] = Word(), e[1][0] = Word(), e[1][1] = Word();
  Clear();
  for (int i = 0; i < 2; i++) {
    // Only a point above the highest line reached so far adds lines; otherwise the polygon reports
    // 0 and keeps its raster.
    int32_t segments = d.poly_raster[i][0] - vy[i];
    if (segments > 0) d.poly_raster[i][0] = d.poly_raster[i][1] = vy[i];
    else segments = 0;
    if (vy[i] < d.poly_top[i][0]) segments = 0;
    d.segments = W(segments);
    PutWord(d.segments);
    int p = i;
    if (segments) {
      // Either marker value makes polygon 0 follow polygon 1's centre and plane. This relies on
      // polygon 0 being handled first, while poly_start[1] and poly_plane[1] still hold the
      // previous point.
      if (e[i][0] == -0x3FFF || e[i][1] == 0x3FFF) p = 1;
      int32_t step[2], pos[2];
      for (int s = 0; s < 2; s++) {
        // far - near equals the edge's end position less its start position. With zero edge
        // offsets, a centre going from 100 to 104 over 4 lines gives -4, or a step of -1.0 per
        // line.
        int32_t near = vx[p] + Mul15(e[i][s], d.poly_plane[p]);
        int32_t far = d.poly_start[p] + Mul15(e[i][s], d.distance);
        step[s] = Shl(Mul32(far - near, Reciprocal(segments)), 1);
        // Undoes the negative Reciprocal(1). The subtraction is unsigned so that the lowest
        // int32_t value cannot overflow.
        if (segments == 1) step[s] = int32_t(0u - uint32_t(step[s]));
        pos[s] = Shl(W(d.poly_cx[i][s] - d.poly_start[p] + Mul15(e[i][s], d.poly_plane[p])), 16);
      }
      // Moves only when lines were drawn, so the next drawn span begins at the plane where the
      // last one ended.
      d.poly_plane[i] = d.distance;
      for (int32_t n = 0; n < segments; n++) {
        // Stepping comes before output, unlike in RoadLines: the first line is already one step
        // along and the last lies at the new point.
        pos[0] = Add32(pos[0], step[0]);
        pos[1] = Add32(pos[1], step[1]);
        int16_t xl = Clamp(Asr(pos[0], 16), d.poly_clipLf[i][0], d.poly_clipRt[i][0]);
        int16_t xr = Clamp(Asr(pos[1], 16), d.poly_clipLf[i][1], d.poly_clipRt[i][1]);
        PutWord(d.poly_ptr[i][0]);
        PutByte(uint32_t(xl) & 0xFF);
        PutByte(uint32_t(xr) & 0xFF);
        d.poly_ptr[i][0] = W(d.poly_ptr[i][0] - 4);
        d.poly_ptr[i][1] = W(d.poly_ptr[i][1] - 4);
      }
    }
    d.poly_start[i] = vx[p];
  }
  Ask(2, 1);
}

// ---- Small commands and dispatch -------------------------------------------

int32_t CommandBytes(uint16_t c) {
  // Bytes needed before the first run; they must match what the handler reads, or it would pick up
  // leftovers of earlier parameters. Zero runs the command as soon as its high byte arrives, and
  // -1 marks an unknown command.
  switch (c) {
    case 0x0000: return 4;
    case 0x0001: return 44;
    case 0x0003: case 0x0005: case 0x0006: case 0x000E: return 0;
    case 0x0007: return 34;
    case 0x0008: return 90;
    case 0x0009: return 14;
    case 0x000A: return 6;
    case 0x000B: return 6;
    case 0x000D: return 42;
    case 0x000F: return 46;
    case 0x0010: return 36;
    case 0x0011: return 8;
    default: return -1;
  }
}

// A signed 4-bit number times 0x30: 7 gives 0x0150, 8 stands for -8 and gives -0x0180, 15 gives
// -0x0030.
const int16_t kOffsets[16] = {0x0000, 0x0030, 0x0060, 0x0090, 0x00C0, 0x00F0, 0x0120, 0x0150,
                              -0x0180, -0x0150, -0x0120, -0x00F0, -0x00C0, -0x0090, -0x0060, -0x0030};

void RunCommand() {
  // Small commands finish in one run, so waiting is the default. Long ones clear the flag and set
  // it again through End.
  d.waiting4command = 1;
  d.out_index = 0;
  d.in_index = 0;
  bool longCommand = true;
  switch (d.command) {
    case 0x0001:
    case 0x0007:
    case 0x000D:
    case 0x000F:
    case 0x0010: d.waiting4command = 0; Road(); break;
    case 0x0008: d.waiting4command = 0; Polygon(); break;
    case 0x0009: d.waiting4command = 0; SpriteProjection(); break;
    default: longCommand = false; break;
  }
  // Long commands clear and fill the output themselves; falling through would erase their results.
  if (longCommand) return;
  Clear();
  switch (d.command) {
    case 0x0000: {
      int16_t a = Word(), b = Word();
      // Doubling and halving in 32 bits changes a single product: -0x8000 * -0x8000 = 0x40000000
      // becomes 0xC0000000.
      int32_t p = Asr(Shl(Mul32(a, b), 1), 1);
      PutWord(p & 0xFFFF);
      PutWord(Asr(p, 16));
      break;
    }
    case 0x0003:
    case 0x000E:
      // Starts the row budgets afresh, but leaves the sprite count and attribute bits to command
      // 0x0005.
      d.OAM_RowMax = d.command == 0x0003 ? 33 : 16;
      memset(d.OAM_Row, 0, sizeof d.OAM_Row);
      break;
    case 0x0005:
      d.OAM_index = d.OAM_bits = 0;
      memset(d.OAM_attr, 0, sizeof d.OAM_attr);
      d.sprite_count = 0;
      break;
    case 0x0006:
      for (int16_t w : d.OAM_attr) PutWord(w);
      break;
    case 0x000A: {
      Word();
      uint16_t n = uint16_t(Word());
      Word();
      // The nibbles leave in the order 2, 3, 0, 1, counted from the lowest: n = 0x1234 yields
      // 0x60, 0x30, 0xC0, 0x90.
      PutWord(kOffsets[(n >> 8) & 0xF]);
      PutWord(kOffsets[(n >> 12) & 0xF]);
      PutWord(kOffsets[n & 0xF]);
      PutWord(kOffsets[(n >> 4) & 0xF]);
      break;
    }
    case 0x000B: {
      int16_t x = Word(), y = Word(), attribute = Word();
      EmitSprite(true, x, y, attribute, false, true);
      break;
    }
    case 0x0011: {
      int32_t a0 = Word(), a1 = Word(), a2 = Word(), a3 = Word();
      // Each value becomes the nibble (a * 341) >> 14, close to a division by 48, and a3 lands on
      // top. 100 gives 34100 >> 14 = 2, and -48 gives -1, stored as 0xF.
      PutWord((Asr(Mul32(a3, 341), 2) & 0xF000) | (Asr(Mul32(a2, 341), 6) & 0x0F00) |
              (Asr(Mul32(a1, 341), 10) & 0x00F0) | (Asr(Mul32(a0, 341), 14) & 0x000F));
      break;
    }
    default: break;
  }
}

}  // namespace

void DSP4Reset() {
  memset(&d, 0, sizeof d);
  // Without this the first byte would count as a parameter. OAM_RowMax stays 0, so sprites are
  // refused until command 0x0003 or 0x000E sets a limit.
  d.waiting4command = 1;
}

void DSP4Write(uint8_t byte, uint16_t address) {
  if (address >= DSPChipLayout.boundary) return;
  d.byte = byte;
  d.address = address;
  // While results are pending, a write only skips one result byte and its value is not used as
  // input.
  if (d.out_index < d.out_count) {
    d.out_index++;
    return;
  }
  if (d.waiting4command) {
    if (!d.half_command) {
      d.command = byte;
      d.half_command = 1;
      return;
    }
    d.command = uint16_t(d.command | byte << 8);
    d.in_index = 0;
    d.waiting4command = 0;
    d.half_command = 0;
    d.out_count = d.out_index = 0;
    d.Logic = 0;
    int32_t bytes = CommandBytes(d.command);
    // An unknown command is dropped and the next byte starts a new one.
    if (bytes < 0) {
      d.waiting4command = 1;
      return;
    }
    d.in_count = uint32_t(bytes);
  } else {
    d.parameters[d.in_index & 511] = byte;
    d.in_index++;
  }
  // Tests for equality, so in_index must not pass in_count.
  if (!d.waiting4command && d.in_index == d.in_count) RunCommand();
}

uint8_t DSP4Read(uint16_t address) {
  // Addresses from the boundary up return the constant 0x80 and do not consume a result byte.
  if (address >= DSPChipLayout.boundary) return 0x80;
  d.address = address;
  if (d.out_count == 0) {
    d.byte = 0xFF;
    return 0xFF;
  }
  d.byte = d.output[d.out_index & 511];
  // After the last byte the count drops to 0, so further reads give 0xFF and writes count as input
  // again.
  if (++d.out_index >= d.out_count) d.out_count = 0;
  return d.byte;
}

void DSP4PostLoadState() {
  if (d.in_count > sizeof d.parameters) d.in_count = sizeof d.parameters;
  // A larger index would miss the equality test in DSP4Write, and the command would not run.
  if (d.in_index > d.in_count) d.in_index = d.in_count;
  d.OAM_index &= 15;
  // Keeps the bit position even and at most 14, as EmitSprite also uses the bit above it.
  d.OAM_bits = int16_t(d.OAM_bits & 14);
}

// ---- Freeze block "DP4" ------------------------------------------------------

namespace {

#define DP4_INT(F) QVL_INT(SDSP4State, F)
#define DP4_ARRAY(F) QVL_ARRAY(SDSP4State, F)
// The polygon pairs are stored polygon by polygon across the arrays.
const StateFieldSpec DSP4Fields[] = {
    DP4_INT(waiting4command), DP4_INT(half_command), DP4_INT(command), DP4_INT(in_count), DP4_INT(in_index),
    DP4_INT(out_count), DP4_INT(out_index), DP4_ARRAY(parameters), DP4_ARRAY(output), DP4_INT(byte),
    DP4_INT(address), DP4_INT(Logic), DP4_INT(lcv), DP4_INT(distance), DP4_INT(raster), DP4_INT(segments),
    DP4_INT(world_x), DP4_INT(world_y), DP4_INT(world_dx), DP4_INT(world_dy), DP4_INT(world_ddx),
    DP4_INT(world_ddy), DP4_INT(world_xenv), DP4_INT(world_yofs), DP4_INT(view_x1), DP4_INT(view_y1),
    DP4_INT(view_x2), DP4_INT(view_y2), DP4_INT(view_dx), DP4_INT(view_dy), DP4_INT(view_xofs1),
    DP4_INT(view_yofs1), DP4_INT(view_xofs2), DP4_INT(view_yofs2), DP4_INT(view_yofsenv), DP4_INT(view_turnoff_x),
    DP4_INT(view_turnoff_dx), DP4_INT(viewport_cx), DP4_INT(viewport_cy), DP4_INT(viewport_left),
    DP4_INT(viewport_right), DP4_INT(viewport_top), DP4_INT(viewport_bottom), DP4_INT(sprite_x), DP4_INT(sprite_y),
    DP4_INT(sprite_attr), DP4_INT(sprite_size), DP4_INT(sprite_clipy), DP4_INT(sprite_count),
    DP4_ARRAY(poly_clipLf[0]), DP4_ARRAY(poly_clipRt[0]), DP4_ARRAY(poly_ptr[0]), DP4_ARRAY(poly_raster[0]),
    DP4_ARRAY(poly_top[0]), DP4_ARRAY(poly_bottom[0]), DP4_ARRAY(poly_cx[0]), DP4_ARRAY(poly_clipLf[1]),
    DP4_ARRAY(poly_clipRt[1]), DP4_ARRAY(poly_ptr[1]), DP4_ARRAY(poly_raster[1]), DP4_ARRAY(poly_top[1]),
    DP4_ARRAY(poly_bottom[1]), DP4_ARRAY(poly_cx[1]), DP4_ARRAY(poly_start), DP4_ARRAY(poly_plane),
    DP4_ARRAY(OAM_attr), DP4_INT(OAM_index), DP4_INT(OAM_bits), DP4_INT(OAM_RowMax), DP4_ARRAY(OAM_Row),
};
#undef DP4_ARRAY
#undef DP4_INT
// Adding or removing a field changes the freeze layout; this stops the build until the count is
// changed on purpose.
static_assert(QVL_FIELD_COUNT(DSP4Fields) == 70, "the DP4 block has 70 fields");

// Buffer positions wrap on use; the sprite bookkeeping indexes its tables and
// selects bit positions, so it must be in range (16 words after 128 sprites).
bool DSP4Check(const void *copy, int) {
  // Works on a copy, so a refused block can be judged without touching the live state. An
  // OAM_index of 16 is a normal value after 128 sprites, which DSP4PostLoadState folds to 0.
  const SDSP4State &c = *static_cast<const SDSP4State *>(copy);
  return c.OAM_index >= 0 && c.OAM_index <= 16 && c.OAM_bits >= 0 && c.OAM_bits <= 14 && !(c.OAM_bits & 1) &&
         c.in_count <= sizeof c.parameters;
}

QvlFreezeBlockRegistrar DSP4Block(DSPFreezeBlock("DP4", OrderDP4, 4, &DSP4State, sizeof DSP4State, DSP4Fields,
                                                 QVL_FIELD_COUNT(DSP4Fields), DSP4Check,
                                                 [](int) { DSP4PostLoadState(); }));

}  // namespace
