// The DSP-3 hex-map coprocessor: a step machine driven by 16-bit data words,
// with coordinate, cost-flood, tile and decoder commands.
#pragma once
#include <cstdint>

struct SDSP3State {
  uint16_t data_word;
  uint16_t status_word;
  uint16_t dump_index;
  int16_t map_width, map_height;
  int16_t move_x, move_y;
  uint16_t table_entries;
  uint16_t symbols_left;
  uint16_t symbol;
  uint16_t bits_in_word;
  uint16_t entry_index;
  uint16_t code_table[512];
  uint16_t field_bits_left;
  uint16_t field_value;
  uint16_t input_word;
  int16_t entry_command;
  uint8_t class_bits;
  uint16_t classes_left;
  uint16_t current_class;
  uint8_t class_widths[8];
  uint16_t class_starts[8];
  uint16_t reference_phase;
  uint8_t reference_bits;
  uint16_t point_x, point_y;
  uint8_t tile_bytes[8];
  uint8_t plane_bytes[8];
  uint16_t tile_fill, plane_drain;
  uint16_t tiles_left;
  int16_t origin_x, origin_y;
  int16_t ground[8192];
  int16_t move_cost[8192];
  int16_t path_cost[8192];
  int16_t cur_cell;
  int16_t direction;
  int16_t search_flag;
  int16_t walk_x, walk_y;
  int16_t ring_min, ring_max;
  int16_t reach_max, path_max;
  int16_t ring_radius, ring_steps, sides_left;
};
extern SDSP3State DSP3State;

// The routine that the next completed data word runs.
extern void (*DSP3Step)();

void DSP3Reset();
void DSP3Write(uint8_t byte, uint16_t address);
uint8_t DSP3Read(uint16_t address);
// Freeze states carry no DSP-3 block: after a load the chip starts over from
// its reset, as it does at power-on, instead of resuming a step of another run.
void DSP3PostLoadState();
