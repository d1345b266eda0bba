// The C4 graphics and arithmetic coprocessor: its 8 KB RAM at $6000-$7FFF
// holds parameters and results; each command runs whole inside the write of
// its command number.
#pragma once
#include <cstdint>

// Working values of the transforms and vector commands (not saved).
extern int16_t C4WireX, C4WireY, C4WireZ, C4WireX2, C4WireY2, C4WireDist, C4WireScale;
extern int16_t C4VecX, C4VecY, C4VecAngle, C4VecDist, C4VecLength;

// One full turn in 512 steps.
extern const int16_t *const C4SinTable;
extern const int16_t *const C4CosTable;

uint8_t C4Read(uint16_t address);
void C4Write(uint8_t value, uint16_t address);
uint8_t *C4GetBasePointer(uint16_t address);
uint8_t *C4GetMemPointer(uint16_t address);
void C4Reset();

void C4TransformWireFrame();
void C4TransformWireFrame2();
void C4CalcWireFrame();
void C4ComputeAngle();
void C4ComputeDistance();
void C4SetVectorLength();
