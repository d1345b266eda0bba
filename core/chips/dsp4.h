// The DSP-4 road coprocessor: command words, resumable long commands (road,
// side-road, window and sprite projection), small commands, and its state
// record (the freeze block "DP4").
#pragma once
#include <cstdint>

struct SDSP4State {
  uint8_t waiting4command;
  uint8_t half_command;
  uint16_t command;
  uint32_t in_count;
  uint32_t in_index;
  uint32_t out_count;
  uint32_t out_index;
  uint8_t parameters[512];
  uint8_t output[512];
  uint8_t byte;
  uint16_t address;
  uint8_t Logic;
  int16_t lcv;
  int16_t distance;
  int16_t raster;
  int16_t segments;
  int32_t world_x, world_y;
  int32_t world_dx, world_dy;
  int16_t world_ddx, world_ddy;
  int32_t world_xenv;
  int16_t world_yofs;
  int16_t view_x1, view_y1;
  int16_t view_x2, view_y2;
  int16_t view_dx, view_dy;
  int16_t view_xofs1, view_yofs1;
  int16_t view_xofs2, view_yofs2;
  int16_t view_yofsenv;
  int16_t view_turnoff_x, view_turnoff_dx;
  int16_t viewport_cx, viewport_cy;
  int16_t viewport_left, viewport_right, viewport_top, viewport_bottom;
  int16_t sprite_x, sprite_y;
  int16_t sprite_attr;
  uint8_t sprite_size;
  int16_t sprite_clipy;
  int16_t sprite_count;
  int16_t poly_clipLf[2][2], poly_clipRt[2][2];
  int16_t poly_ptr[2][2];
  int16_t poly_raster[2][2];
  int16_t poly_top[2][2], poly_bottom[2][2];
  int16_t poly_cx[2][2];
  int16_t poly_start[2];
  int16_t poly_plane[2];
  int16_t OAM_attr[16];
  int16_t OAM_index, OAM_bits;
  int16_t OAM_RowMax;
  int16_t OAM_Row[32];
};
extern SDSP4State DSP4State;

void DSP4Reset();
void DSP4Write(uint8_t byte, uint16_t address);
uint8_t DSP4Read(uint16_t address);
// After a freeze state has been restored: positions and counts brought back
// inside the buffers and the sprite tables.
void DSP4PostLoadState();
