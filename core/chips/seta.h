// The Seta coprocessors: the ST010 (racing maths over the shared battery
// RAM), and the command handshakes of the ST011 and ST018.
#pragma once
#include <cstdint>

// The routine pair behind the ST010/ST011 window; identification chooses it.
struct SSetaDSPAccess {
  void (*Write)(uint32_t address, uint8_t value);
  uint8_t (*Read)(uint32_t address);
};
extern SSetaDSPAccess SetaDSPAccess;

uint8_t SetaDSPRead(uint32_t address);
void SetaDSPWrite(uint8_t value, uint32_t address);
// Chooses the routine pair and starts the ST011 and ST018 handshakes afresh
// (called for every identified Seta cartridge).
void SetaInit(uint8_t kind);
// The ST011 and ST018 states are not in a freeze state: after a load both
// handshakes start afresh, as with a new cartridge.
void SetaPostLoadState();

struct SST010State {
  uint8_t input_params[16];
  uint8_t output_params[16];
  uint8_t op_reg;
  uint8_t execute;
  uint8_t control_enable;
};
extern SST010State ST010State;

extern const uint8_t (*const ST010ArcTanTable)[32];
extern const int16_t *const ST010SinTable;
extern const int16_t ST010ScaleTable[176];

uint8_t ST010Read(uint32_t address);
void ST010Write(uint32_t address, uint8_t value);
// The heading calculation of operation 1, on its own.
void ST010Heading(int16_t x0, int16_t y0, int16_t *x1, int16_t *y1, uint16_t *quadrant, uint16_t *angle);

struct SST011State {
  bool waiting;
  uint8_t command;
  uint32_t in_count;
  uint32_t in_index;
  uint8_t parameters[128];
};
extern SST011State ST011State;

uint8_t ST011Read(uint32_t address);
void ST011Write(uint32_t address, uint8_t value);
void ST011Reset();

struct SST018State {
  bool waiting;
  uint8_t status;
  uint8_t part;
  uint8_t pass;
  uint32_t command;
  uint32_t in_count;
  uint32_t in_index;
  uint8_t parameters[512];
  uint32_t out_count;
  uint32_t out_index;
  uint8_t output[512];
};
extern SST018State ST018State;

uint8_t ST018Read(uint32_t address);
void ST018Write(uint8_t value, uint32_t address);
void ST018Reset();
