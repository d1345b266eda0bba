// Internal to the freeze-state code: the registered blocks and header helpers.
#pragma once
#include <cstdint>
#include <vector>
#include "state/freeze_format.h"

// Sorted by order.
std::vector<FreezeBlock> &QvlFreezeBlocks();
// Reads an 11-byte block header; on failure the stream is put back.
bool QvlReadBlockHeader(CStream *stream, char name[4], uint32_t *length);
// Drops length bytes in small chunks; false on a short read.
bool QvlSkipPayload(CStream *stream, uint32_t length);
