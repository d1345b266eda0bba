// Control mapping: the binding of control IDs to commands, the poll slots,
// the reports of the host, command execution and the input layer's work at
// the end of every frame (auto-repeat, pseudo-pointers, running multis).
#pragma once
#include <cstdint>

#include "input/commands.h"

enum : uint32_t {
  InvalidControlID = 0xFFFFFFFF,
  PseudoPointerBase = 0xFFFFFFF7,  // pseudo-pointers 0-7
  PseudoButtonBase = 0xFFFFFEF7,   // pseudo-buttons 0-255
};

enum { PollSlotCount = 15, PollSlotOther = 14 };

struct PseudoPointerState {
  int16_t X, Y;
  int16_t StepY;
  uint8_t AccelerateY;
  int16_t StepX;
  uint8_t AccelerateX;
  uint8_t Bound;
};
extern PseudoPointerState PseudoPointers[8];
extern uint8_t PseudoButtons[256];

bool QvlBindButton(uint32_t id, CommandRecord command, bool poll);
bool QvlBindPointer(uint32_t id, CommandRecord command, bool poll);
bool QvlBindAxis(uint32_t id, CommandRecord command, bool poll);
void QvlRemoveControl(uint32_t id);
CommandRecord QvlLookupBinding(uint32_t id);
void QvlUnmapAllControls();

void QvlReportButton(uint32_t id, bool pressed);
void QvlReportPointer(uint32_t id, int16_t x, int16_t y);
void QvlReportAxis(uint32_t id, int16_t value);
void QvlApplyCommand(CommandRecord command, int32_t data1, int32_t data2);
void QvlControlsEndOfFrame();
void QvlShowOnOff(const char *name, bool on);

// Polls one slot (0-14): asks the host for the state of its IDs.
void QvlPollSlot(int slot);
// Drops every running multi (resets and unmapping).
void QvlDiscardRunningMultis();
// True when the ID is in the slot (tests and the host's checks).
bool QvlIsPolled(int slot, uint32_t id);

// Host callbacks: the host answers for IDs bound with polling and receives
// the commands of the port types.
bool QvlQueryButton(uint32_t id, bool *pressed);
bool QvlQueryAxis(uint32_t id, int16_t *value);
bool QvlQueryPointer(uint32_t id, int16_t *x, int16_t *y);
void QvlForwardPortCommand(CommandRecord command, int32_t data1, int32_t data2);
