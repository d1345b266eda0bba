// The 64 emulator commands that a key or button can run.
#pragma once
#include <cstdint>

// pressed: the report's state; fromServer: the network client applies a
// command that the server sent.
void QvlApplyEmulatorCommand(uint32_t number, bool pressed, bool fromServer);
