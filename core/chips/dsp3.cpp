// The DSP-3: byte and word protocol, the step machine and its commands.
#include "chips/dsp3.h"
#include <cstring>
#include "chips/dsp_access.h"
#include "settings.h"
#include "state/freeze_format.h"

// Runs the chip as a chain of step functions: DSP3Step points at the step that handles the next
// completed transfer, and a step reads data_word, may leave an answer there and may choose its
// successor. DSP3Write and DSP3Read share that register and move single bytes or low-then-high
// pairs, depending on status_word. StepReset leads back to StepCommand, which maps a command byte
// to its first step. Map size and origin are stored by their own commands and have to be set
// before the cell and flood commands use them.
SDSP3State DSP3State;
// Not part of the state record, so clearing the record does not set it. It is null until StepReset
// has run, and a transfer before that would call through null.
void (*DSP3Step)();

namespace {

SDSP3State &d = DSP3State;

uint16_t Rom(uint32_t index) {
  static const uint16_t kDirections[16] = {0xFFFF, 0x0000, 0xFFFF, 0x0001, 0x0000, 0x0001, 0x0001, 0x0000,
                                           0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0xFFFF, 0x0001};
  index &= 1023;
  if (index == 0) return 0x8000;
  if (index >= 0x3B2 && index <= 0x3C1) return kDirections[index - 0x3B2];
  return 0;
}

inline uint16_t Lo(uint16_t w) { return w & 0xFF; }
inline uint16_t Hi(uint16_t w) { return w >> 8; }

// The cell index rule: 15 bits, sign-extended from bit 14.
int16_t CellIndex(int32_t x, int32_t y) {
  // Width 64 with x 5, y 2 gives 133. Width 255 with x 0, y 255 gives 0x7E01 after the mask and
  // -511 after sign extension, which CellOk turns away.
  uint32_t v = uint32_t(d.map_width * int32_t(y & 0xFF) + (x & 0xFF)) & 0x7FFF;
  return int16_t(v & 0x4000 ? v | 0x8000 : v);
}
// The arrays hold 8192 cells; an index outside them reads as an unreachable
// cell and is never written.
inline bool CellOk(int32_t c) { return c >= 0 && c < 8192; }
int16_t Get(const int16_t *a, int32_t c) { return CellOk(c) ? a[c] : 0xFF; }
void Set(int16_t *a, int32_t c, int16_t v) {
  if (CellOk(c)) a[c] = v;
}

void StepReset();
void StepCommand();

void HexStep(int32_t x, int32_t y, uint32_t dir) {
  int16_t dy = int16_t(Rom(0x3B2 + 2 * dir)), dx = int16_t(Rom(0x3B3 + 2 * dir));
  int32_t x8 = x & 0xFF, y8 = y & 0xFF;
  // Odd columns are offset against even ones, so a sideways step from an odd column adds a row.
  // Direction 2 (dy 0, dx 1) leads from (2,4) to (3,4), but from (3,4) to (4,5).
  if (x8 & 1) y8 += dx & 1;
  int32_t mx = dx + x8, my = dy + y8;
  if (mx < 0) mx += d.map_width;
  else if (mx >= d.map_width) mx -= d.map_width;
  if (my < 0) my += d.map_height;
  else if (my >= d.map_height) my -= d.map_height;
  d.move_x = int16_t(mx), d.move_y = int16_t(my);
}

// Selects an offset by m, where 0 and 7 mean no move. Unlike HexStep nothing wraps at the map
// edge, so callers test with Inside before using the result as a cell.
void NeighbourStep(int32_t x, int32_t y, uint32_t m) {
  static const uint16_t kDx[8] = {0x00, 0x00, 0x01, 0x01, 0x00, 0xFF, 0xFF, 0x00};
  static const uint16_t kDyEven[8] = {0x00, 0xFF, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00};
  static const uint16_t kDyOdd[8] = {0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0xFF, 0x00};
  m &= 7;
  int32_t x8 = x & 0xFF, y8 = y & 0xFF;
  int32_t dx = kDx[m], dy = (x8 & 1) ? kDyOdd[m] : kDyEven[m];
  if (x8 & 1) y8 += dx & 1;
  d.move_x = int16_t(dx + x8), d.move_y = int16_t(dy + y8);
}

void WalkFromOrigin(int32_t steps) {
  d.walk_x = d.origin_x, d.walk_y = d.origin_y;
  for (int32_t i = 0; i < steps; i++) {
    HexStep(d.walk_x, d.walk_y, uint32_t(d.direction));
    d.walk_x = d.move_x, d.walk_y = d.move_y;
  }
}

// ---- Short commands -----------------------------------------------------------

void StepCoordinate() {
  // entry_index counts transfers. Transfer 3 ends the command on 0xFFFF, 4 and 5 take x and y, and
  // the words 1, x and y are then left for the CPU; clearing the counter after 7 starts the next
  // round.
  switch (++d.entry_index) {
    case 3:
      if (d.data_word == 0xFFFF) StepReset();
      break;
    case 4: d.point_x = d.data_word; break;
    case 5:
      d.point_y = d.data_word;
      d.data_word = 1;
      break;
    case 6: d.data_word = d.point_x; break;
    case 7:
      d.data_word = d.point_y;
      d.entry_index = 0;
      break;
    default: break;
  }
}
void StepCellIndex() {
  d.data_word = uint16_t(CellIndex(Lo(d.data_word), Hi(d.data_word)));
  // Choosing StepReset as the next step instead of calling it leaves the result in data_word for
  // one more transfer; a direct call would overwrite it with 0x0080 before the CPU reads it.
  DSP3Step = StepReset;
}
void StepMapSize() {
  d.map_width = int16_t(Lo(d.data_word));
  d.map_height = int16_t(Hi(d.data_word));
  StepReset();
}
void StepHex3() {
  d.data_word = uint16_t(CellIndex(d.move_x, d.move_y));
  DSP3Step = StepReset;
}
void StepHex2() {
  int32_t x = Lo(d.data_word), y = Hi(d.data_word);
  if (x & 1) y += d.move_x & 1;
  int32_t mx = d.move_x + x, my = d.move_y + y;
  if (mx < 0) mx += d.map_width;
  else if (mx >= d.map_width) mx -= d.map_width;
  if (my < 0) my += d.map_height;
  else if (my >= d.map_height) my -= d.map_height;
  d.move_x = int16_t(mx), d.move_y = int16_t(my);
  uint16_t ux = uint16_t(d.move_x), uy = uint16_t(d.move_y);
  d.data_word = uint16_t(ux | (uy << 8) | ((uy >> 8) & 0xFF));
  DSP3Step = StepHex3;
}
void StepHex1() {
  uint32_t i = (2u * d.data_word + 0x3B2) & 1023;
  d.move_y = int16_t(Rom(i));
  d.move_x = int16_t(Rom(i + 1));
  d.status_word = 0x0080;
  DSP3Step = StepHex2;
}
void StepZero() {
  d.data_word = 0;
  DSP3Step = StepReset;
}
void StepEndWait() {
  if (d.data_word == 0xFFFF) StepReset();
}
void StepTile() {
  if (d.tile_fill < 8) {
    d.tile_bytes[d.tile_fill] = uint8_t(Lo(d.data_word));
    d.tile_bytes[d.tile_fill + 1] = uint8_t(Hi(d.data_word));
    d.tile_fill += 2;
    if (d.tile_fill == 8) {
      // Transposes 8 by 8 bits: bit j of input byte i becomes bit 7 - i of output byte j. A first
      // byte of 0x01 sets 0x80 in plane_bytes[0].
      for (int j = 0; j < 8; j++) {
        uint8_t p = 0;
        for (int i = 0; i < 8; i++)
          if (d.tile_bytes[i] & (1 << j)) p |= uint8_t(0x80 >> i);
        d.plane_bytes[j] = p;
      }
      d.plane_drain = 0;
      d.tiles_left--;
    }
  }
  // Also reached in the call that takes the fourth word, so the first result word is ready at
  // once.
  if (d.tile_fill == 8) {
    if (d.plane_drain == 8) {
      if (d.tiles_left == 0) StepReset();
      d.tile_fill = 0;
    } else {
      d.data_word = uint16_t(d.plane_bytes[d.plane_drain] | d.plane_bytes[d.plane_drain + 1] << 8);
      d.plane_drain += 2;
    }
  }
}
void StepTileCount() {
  d.tiles_left = d.data_word;
  d.tile_fill = 0;
  DSP3Step = StepTile;
}
void StepExchange() {
  d.entry_index++;
  if (d.entry_index >= 3) d.data_word = 0;
  if (d.entry_index >= 4) DSP3Step = StepReset;
}
void StepDump() {
  d.data_word = Rom(d.dump_index);
  if (++d.dump_index >= 1024) DSP3Step = StepReset;
}
void StepDumpStart() {
  d.data_word = Rom(0);
  d.dump_index = 1;
  DSP3Step = StepDump;
}
void StepOrigin() {
  d.origin_x = int16_t(Lo(d.data_word));
  d.origin_y = int16_t(Hi(d.data_word));
  d.reach_max = d.path_max = 0;
  int16_t c = CellIndex(d.origin_x, d.origin_y);
  d.data_word = uint16_t(c);
  Set(d.ground, c, 0);
  // 0xFF keeps FloodRelax from recomputing the origin, whose path cost of 0 is the seed for the
  // cells around it.
  Set(d.move_cost, c, 0xFF);
  Set(d.path_cost, c, 0);
  DSP3Step = StepReset;
}

// ---- Cost flood ------------------------------------------------------------

void FloodSelect();
void FloodPathSelect();
void FloodRelax();
void PathSend();

// 1a-1b of both exchange phases; `reached` is reach_max or path_max.
void RingStart(int16_t &reached) {
  d.ring_min = int16_t(Lo(d.data_word));
  if (d.ring_min == 0) d.ring_min = 1;
  d.ring_max = int16_t(Hi(d.data_word));
  // Rings covered by an earlier exchange are skipped: with reached at 3, the word 0x0501 asks for
  // 1 to 5 and yields 4 to 5, after which reached is 5.
  if (reached >= d.ring_min) d.ring_min = int16_t(reached + 1);
  if (d.ring_max > reached) reached = d.ring_max;
  d.ring_radius = d.ring_steps = d.ring_min;
  d.sides_left = 6;
  d.direction = 0;
  WalkFromOrigin(d.ring_min);
}
// 1c without its ending; false once every side is done.
bool RingNext() {
  // Within one direction the radius runs from ring_min to ring_max, and radius n accounts for n
  // cells; then direction moves on. Rings 1 to 2 make 6 * (1 + 2) = 18 exchanges.
  if (d.ring_steps == 0) {
    d.ring_radius++;
    d.ring_steps = d.ring_radius;
    WalkFromOrigin(d.ring_radius);
    if (d.ring_radius > d.ring_max) {
      d.direction++;
      d.sides_left--;
      d.ring_radius = d.ring_steps = d.ring_min;
      WalkFromOrigin(d.ring_min);
    }
  }
  if (d.sides_left == 0) return false;
  d.cur_cell = CellIndex(d.walk_x, d.walk_y);
  d.data_word = uint16_t(d.cur_cell);
  d.status_word = 0x0080;
  return true;
}
void WalkOn() {
  HexStep(d.walk_x, d.walk_y, uint32_t(d.direction));
  d.walk_x = d.move_x, d.walk_y = d.move_y;
  d.ring_steps--;
}

void FloodC3() {
  // Byte transfers replace only the low half of data_word, so the high half still belongs to the
  // cell index; Lo drops it.
  uint16_t cost = Lo(d.data_word);
  Set(d.move_cost, d.cur_cell, int16_t(cost));
  // Radius 1 cells take their own move cost as path cost unless bit 0 of ground is set; the others
  // start at 0xFF, not reached.
  bool first = d.ring_radius == 1 && !(Get(d.ground, d.cur_cell) & 1);
  Set(d.path_cost, d.cur_cell, int16_t(first ? cost : 0xFF));
  WalkOn();
  d.status_word = 0x0080;
  FloodSelect();
}
void FloodC2() {
  Set(d.ground, d.cur_cell, int16_t(Lo(d.data_word)));
  d.status_word = 0x0084;
  DSP3Step = FloodC3;
}
void FloodC1() {
  d.status_word = 0x0084;
  DSP3Step = FloodC2;
}
// The cell selection of both exchanges: the next cell's index goes out and
// `cell` takes the exchange on; after the last side 0xFFFF goes out and
// `done` follows.
void RingSelect(void (*cell)(), void (*done)()) {
  if (RingNext()) {
    DSP3Step = cell;
  } else {
    d.data_word = 0xFFFF;
    d.status_word = 0x0080;
    DSP3Step = done;
  }
}
void FloodSelect() { RingSelect(FloodC1, FloodRelax); }
void FloodStart() {
  RingStart(d.reach_max);
  FloodSelect();
}

bool Inside(int32_t x, int32_t y) { return y >= 0 && y < d.map_height && x >= 0 && x < d.map_width; }

void PathStart() {
  RingStart(d.path_max);
  FloodPathSelect();
}
// Updates path costs in place, so a cell visited later can build on one changed earlier in the
// same pass. It runs once the 0xFFFF end mark has been transferred and works with ring_max of the
// first exchange; the next word gives PathStart a ring range of its own.
void FloodRelax() {
  d.walk_x = d.origin_x, d.walk_y = d.origin_y;
  d.ring_radius = 1;
  d.search_flag = 0;
  while (d.ring_radius < d.ring_max) {
    d.walk_y--;
    d.sides_left = 6;
    d.direction = 5;
    for (; d.sides_left > 0; d.sides_left--) {
      for (d.ring_steps = d.ring_radius; d.ring_steps > 0; d.ring_steps--) {
        NeighbourStep(d.walk_x, d.walk_y, uint32_t(d.direction));
        d.walk_x = d.move_x, d.walk_y = d.move_y;
        if (!Inside(d.walk_x, d.walk_y)) continue;
        int16_t c = CellIndex(d.walk_x, d.walk_y);
        if (!(Get(d.move_cost, c) < 0x80 && Get(d.ground, c) < 0x40)) continue;
        int16_t best = 0xFF;
        for (uint32_t n = 6; n >= 1; n--) {
          NeighbourStep(d.walk_x, d.walk_y, n);
          if (!Inside(d.move_x, d.move_y)) continue;
          int16_t nb = CellIndex(d.move_x, d.move_y);
          int16_t pc = Get(d.path_cost, nb);
          if ((Get(d.ground, nb) < 0x80 || pc == 0) && pc < best) best = pc;
        }
        // With neighbours at 9 and 4 and a move cost of 3 the cell gets 7; if no neighbour
        // qualifies it stays as it was.
        if (best != 0xFF) Set(d.path_cost, c, int16_t(best + Get(d.move_cost, c)));
      }
      d.direction = int16_t(d.direction == 0 ? 6 : d.direction - 1);
    }
    d.ring_radius++;
  }
  DSP3Step = PathStart;
}
void PathSend() {
  d.data_word = uint16_t(Get(d.path_cost, d.cur_cell));
  WalkOn();
  d.status_word = 0x0084;
  DSP3Step = FloodPathSelect;
}
void FloodPathSelect() { RingSelect(PathSend, StepReset); }

// ---- Decoder ---------------------------------------------------------------

// Reads an n-bit field, most significant bit first, across input words;
// false when the word ran out (the field goes on with the next one).
bool Bits(uint32_t n, uint32_t &value) {
  // An unfinished field keeps its remaining count and partial value in the state, so n matters
  // only when a new field begins. A 3-bit field that meets 1 last bit returns false with 2 to go,
  // and the caller resumes by asking for the same field again.
  if (d.field_bits_left == 0) {
    d.field_bits_left = uint16_t(n);
    d.field_value = 0;
  }
  while (d.field_bits_left > 0) {
    if (d.bits_in_word == 0) return false;
    d.field_value = uint16_t((d.field_value << 1) | (d.input_word >> 15));
    d.input_word = uint16_t(d.input_word << 1);
    d.bits_in_word--;
    d.field_bits_left--;
  }
  value = d.field_value;
  return true;
}
void AskMore() { d.status_word = 0x00C0; }

void DecodeData();
void SymbolDone() {
  if (--d.symbols_left == 0) DSP3Step = StepReset;
}
void DecodeData() {
  if (d.bits_in_word == 0) {
    // Without the 0x40 request bit the last transfer was the CPU taking a symbol, so data_word
    // holds old output; a new word has to be requested before one is used as input.
    if (!(d.status_word & 0x40)) return AskMore();
    d.input_word = d.data_word;
    d.bits_in_word = uint16_t(d.bits_in_word + 16);
  }
  uint32_t v;
  if (d.reference_phase == 1) {
    if (!Bits(1, v)) return AskMore();
    d.reference_bits = v ? 12 : 8;
    d.reference_phase = 2;
  }
  if (d.reference_phase == 2) {
    if (!Bits(d.reference_bits, v)) return AskMore();
    d.reference_phase = 0;
    // This may already select StepReset, yet the value set below still goes out first. A symbol
    // with a reference field is counted here, once, and not when its first word is sent.
    SymbolDone();
    d.status_word = 0x0080;
    d.data_word = uint16_t(v);
    return;
  }
  if (d.current_class == 0xFFFF) {
    if (!Bits(d.class_bits, v)) return AskMore();
    d.current_class = uint16_t(v & 7);
  }
  if (!Bits(d.class_widths[d.current_class & 7], v)) return AskMore();
  d.symbol = d.code_table[(d.class_starts[d.current_class & 7] + v) & 511];
  d.current_class = 0xFFFF;
  if (d.symbol >= 256) {
    d.symbol = uint16_t(d.symbol + 0x7F02);
    d.reference_phase = 1;
  } else {
    SymbolDone();
  }
  d.status_word = 0x0080;
  d.data_word = d.symbol;
}
void DecodeClasses() {
  if (d.bits_in_word == 0) {
    d.input_word = d.data_word;
    d.bits_in_word = 16;
  }
  uint32_t v;
  if (d.classes_left == 0 && d.entry_index == 0) {
    if (!Bits(1, v)) return AskMore();
    d.class_bits = v ? 3 : 2;
    d.classes_left = v ? 8 : 4;
  }
  while (d.classes_left > 0) {
    if (!Bits(3, v)) return AskMore();
    uint32_t w = v + 1;
    d.class_widths[d.entry_index & 7] = uint8_t(w);
    d.class_starts[d.entry_index & 7] = d.symbol;
    d.entry_index++;
    // A class of width w owns 2^w table entries. Widths 2 and 3 start at 0 and 4 and the next
    // class at 12, so value 5 in the second class reads code_table[9].
    d.symbol = uint16_t(d.symbol + (1u << w));
    d.classes_left--;
  }
  d.current_class = 0xFFFF;
  d.reference_phase = 0;
  DSP3Step = DecodeData;
  if (d.bits_in_word) DecodeData();
}
void DecodeTable() {
  d.input_word = d.data_word;
  d.bits_in_word = uint16_t(d.bits_in_word + 16);
  uint32_t v;
  while (d.table_entries > 0) {
    // -1 means the 2-bit selector is still to be read; keeping it across calls lets an entry
    // continue after a refill.
    if (d.entry_command == -1) {
      if (!Bits(2, v)) return AskMore();
      d.entry_command = int16_t(v);
    }
    // From symbol 10, selector 1 gives 11, selector 2 with a 1 bit gives 13, and selector 3 with
    // the value 5 gives 19.
    switch (d.entry_command) {
      case 0:
        if (!Bits(9, v)) return AskMore();
        d.symbol = uint16_t(v);
        break;
      case 1: d.symbol++; break;
      case 2:
        if (!Bits(1, v)) return AskMore();
        d.symbol = uint16_t(d.symbol + 2 + v);
        break;
      default:
        if (!Bits(4, v)) return AskMore();
        d.symbol = uint16_t(d.symbol + 4 + v);
        break;
    }
    d.entry_command = -1;
    d.code_table[d.entry_index & 511] = d.symbol;
    d.entry_index++;
    d.table_entries--;
  }
  // DecodeClasses reuses entry_index as class number and symbol as running table offset, so both
  // must restart from 0.
  d.entry_index = 0;
  d.symbol = 0;
  d.classes_left = 0;
  DSP3Step = DecodeClasses;
  if (d.bits_in_word) DecodeClasses();
}
void DecodeSymbols() {
  d.symbols_left = d.data_word;
  d.bits_in_word = 0;
  d.field_bits_left = 0;
  d.symbol = 0;
  d.entry_index = 0;
  d.entry_command = -1;
  d.status_word = 0x00C0;
  DSP3Step = DecodeTable;
}
void DecodeStart() {
  d.table_entries = d.data_word;
  DSP3Step = DecodeSymbols;
}

// ---- Reset and command steps -----------------------------------------------

void StepReset() {
  // The high byte must be 0: a command arrives as one byte in the low half, while StepCommand
  // compares the full word.
  d.data_word = 0x0080;
  d.status_word = 0x0084;
  DSP3Step = StepCommand;
}

void StepCommand() {
  void (*first)() = nullptr;
  switch (d.data_word) {
    case 0x0002: first = StepCoordinate; break;
    case 0x0003: first = StepCellIndex; break;
    case 0x0006: first = StepMapSize; break;
    // Returns early to keep status_word at 0x0084, so the direction comes as a single byte; the
    // other commands switch to word transfers.
    case 0x0007: DSP3Step = StepHex1; return;
    case 0x000C:
    case 0x000F: first = StepZero; break;
    case 0x0010: first = StepEndWait; break;
    case 0x0018: first = StepTileCount; break;
    case 0x001C: first = StepExchange; break;
    case 0x001E: first = FloodStart; break;
    case 0x001F: first = StepDumpStart; break;
    case 0x0038: first = DecodeStart; break;
    case 0x003E: first = StepOrigin; break;
    default: return;
  }
  DSP3Step = first;
  d.status_word = 0x0080;
  d.entry_index = 0;
}

}  // namespace

void DSP3Reset() {
  memset(&d, 0, sizeof d);
  StepReset();
}

void DSP3PostLoadState() { DSP3Reset(); }

void DSP3Write(uint8_t byte, uint16_t address) {
  if (address >= DSPChipLayout.boundary) return;
  if (d.status_word & 0x04) {
    d.data_word = uint16_t((d.data_word & 0xFF00) | byte);
    DSP3Step();
    return;
  }
  // Bit 0x10 marks that the low byte has been moved; it clears with the high byte, and only then
  // does the step run.
  d.status_word ^= 0x10;
  if (d.status_word & 0x10) {
    d.data_word = uint16_t((d.data_word & 0xFF00) | byte);
  } else {
    d.data_word = uint16_t((d.data_word & 0x00FF) | byte << 8);
    DSP3Step();
  }
}

uint8_t DSP3Read(uint16_t address) {
  if (address >= DSPChipLayout.boundary) return uint8_t(d.status_word);
  if (d.status_word & 0x04) {
    // Fetched before the step, which may replace data_word.
    uint8_t v = uint8_t(d.data_word);
    DSP3Step();
    return v;
  }
  d.status_word ^= 0x10;
  if (d.status_word & 0x10) return uint8_t(d.data_word);
  uint8_t v = uint8_t(d.data_word >> 8);
  DSP3Step();
  return v;
}

// Freeze states hold no DSP-3 block; a hook restarts the chip after a load.
static QvlFreezeBlockRegistrar DSP3LoadHook([] {
  FreezeBlock b{};
  b.order = OrderDP2 + 5;
  b.present = [] { return EmulatorSettings.DspVersion == 3; };
  b.post_load = [](int) { DSP3PostLoadState(); };
  return b;
}());
