// The DSP-1 math coprocessor: command parser, arithmetic, projection and its
// state record (the freeze block "DP1" is built from these fields).
#pragma once
#include <array>
#include <cstdint>

// Keeps everything the chip remembers in one plain record with a single global instance, and
// declares the functions around it. Bytes go in through DSP1Write and come out through DSP1Read,
// while the record holds the command, the counts and the two buffers they index. The arithmetic
// functions take their inputs by value and hand floating pairs back through reference arguments.
// Because the freeze block is built from these fields, changing a field's width or an array's size
// also touches saved states.
struct SDSP1State {
  uint8_t waiting4command;
  uint8_t first_parameter;
  uint8_t command;
  uint32_t in_count;
  uint32_t in_index;
  uint32_t out_count;
  uint32_t out_index;
  uint8_t parameters[512];
  uint8_t output[512];

  int16_t CentreX, CentreY, VOffset, VPlane_C, VPlane_E, SinAas, CosAas, SinAzs, CosAzs, SinAZS, CosAZS, SecAZS_C1,
      SecAZS_E1, SecAZS_C2, SecAZS_E2, Nx, Ny, Nz, Gx, Gy, Gz, C_Les, E_Les, G_Les;
  int16_t matrixA[3][3];
  int16_t matrixB[3][3];
  int16_t matrixC[3][3];

  int16_t Op00Multiplicand, Op00Multiplier, Op00Result;
  int16_t Op20Multiplicand, Op20Multiplier, Op20Result;
  int16_t Op10Coefficient, Op10Exponent, Op10CoefficientR, Op10ExponentR;
  int16_t Op04Angle, Op04Radius, Op04Sin, Op04Cos;
  int16_t Op0CA, Op0CX1, Op0CY1, Op0CX2, Op0CY2;
  int16_t Op02FX, Op02FY, Op02FZ, Op02LFE, Op02LES, Op02AAS, Op02AZS, Op02VOF, Op02VVA, Op02CX, Op02CY;
  int16_t Op0AVS, Op0AA, Op0AB, Op0AC, Op0AD;
  int16_t Op06X, Op06Y, Op06Z, Op06H, Op06V, Op06M;
  int16_t Op01m, Op01Zr, Op01Xr, Op01Yr;
  int16_t Op11m, Op11Zr, Op11Xr, Op11Yr;
  int16_t Op21m, Op21Zr, Op21Xr, Op21Yr;
  int16_t Op0DX, Op0DY, Op0DZ, Op0DF, Op0DL, Op0DU;
  int16_t Op1DX, Op1DY, Op1DZ, Op1DF, Op1DL, Op1DU;
  int16_t Op2DX, Op2DY, Op2DZ, Op2DF, Op2DL, Op2DU;
  int16_t Op03F, Op03L, Op03U, Op03X, Op03Y, Op03Z;
  int16_t Op13F, Op13L, Op13U, Op13X, Op13Y, Op13Z;
  int16_t Op23F, Op23L, Op23U, Op23X, Op23Y, Op23Z;
  int16_t Op14Zr, Op14Xr, Op14Yr, Op14U, Op14F, Op14L, Op14Zrr, Op14Xrr, Op14Yrr;
  int16_t Op0EH, Op0EV, Op0EX, Op0EY;
  int16_t Op0BX, Op0BY, Op0BZ, Op0BS;
  int16_t Op1BX, Op1BY, Op1BZ, Op1BS;
  int16_t Op2BX, Op2BY, Op2BZ, Op2BS;
  int16_t Op28X, Op28Y, Op28Z, Op28R;
  int16_t Op1CX, Op1CY, Op1CZ, Op1CXBR, Op1CYBR, Op1CZBR, Op1CXAR, Op1CYAR, Op1CZAR, Op1CX1, Op1CY1, Op1CZ1;
  int16_t Op1CX2, Op1CY2, Op1CZ2;  // carried in the freeze block only
  int16_t Op0FRamsize, Op0FPass;
  int16_t Op2FUnknown, Op2FSize;
  int16_t Op08X, Op08Y, Op08Z, Op08Ll, Op08Lh;
  int16_t Op18X, Op18Y, Op18Z, Op18R, Op18D;
  int16_t Op38X, Op38Y, Op38Z, Op38R, Op38D;
};
extern SDSP1State DSP1State;

// The size is part of the type, so the definition has to be declared with 1024 words (2048 bytes)
// as well, and valid indexes run from 0 to 1023.
extern const std::array<uint16_t, 1024> DSP1DataRom;

void DSP1Reset();
void DSP1Write(uint8_t byte, uint16_t address);
uint8_t DSP1Read(uint16_t address);
// After a freeze state has been restored: counts brought back inside the
// buffers so no later access leaves them.
void DSP1PostLoadState();

// Arithmetic primitives (a floating pair is coefficient and exponent).
int16_t DSP1Sine(int16_t angle);
int16_t DSP1Cosine(int16_t angle);
// The inputs arrive by value, so a caller can pass the same two variables as input and as output.
void DSP1NormalizeWord(int16_t m, int16_t exponent, int16_t &coefficient, int16_t &newExponent);
// Takes a 32-bit value without an exponent of its own; the coefficient has only 16 bits, so low
// bits can be lost.
void DSP1NormalizeLong(int32_t value, int16_t &coefficient, int16_t &exponent);
int16_t DSP1Saturate(int16_t coefficient, int16_t exponent);
int16_t DSP1ScaleDown(int16_t coefficient, int16_t shift);
void DSP1Reciprocal(int16_t coefficient, int16_t exponent, int16_t &rCoefficient, int16_t &rExponent);
