// Internal to the freeze-state, rewind and movie code.
#pragma once
#include <cstdint>
#include "state/freeze_registry.h"

// The version of the state being loaded, for the rebuilding steps.
extern int FreezeLoadVersion;
// Length of the "SND" block as stored (old versions differ).
extern uint32_t FreezeSoundLength;
// Registers the console's own blocks (once).
void QvlRegisterConsoleFreezeBlocks();

// Directory kinds of the freeze states and screenshots.
enum { DirSnapshot = 6, DirScreenshot = 7 };

// The part of a path after the last '/'.
const char *QvlStateBasename(const char *path);
// Writes size bytes to name through a temporary file beside it, gzip-
// compressed when compress is set; the old file stays on any failure.
bool QvlWriteFileSafely(const char *name, const uint8_t *data, size_t size, bool compress);
// Seconds of the host clock, as an unsigned 32-bit count (differences are
// taken modulo 2^32, so they stay right across 2038).
uint32_t QvlStateClock();
