// Freeze-state blocks of the coprocessors: a record block or a raw block,
// written and required while the chip is present.
#pragma once
#include "state/freeze_format.h"

inline FreezeBlock QvlChipRecordBlock(const char *name, int32_t order, void *record, uint32_t size,
                                      const StateFieldSpec *fields, int32_t count, bool (*present)()) {
  FreezeBlock b{};
  b.name = name;
  b.order = order;
  b.record = record;
  b.record_size = size;
  b.fields = fields;
  b.field_count = count;
  b.present = present;
  return b;
}

inline FreezeBlock QvlChipRawBlock(const char *name, int32_t order, uint8_t *(*raw)(), uint32_t size,
                                   bool (*present)()) {
  FreezeBlock b{};
  b.name = name;
  b.order = order;
  b.raw = raw;
  b.raw_size = size;
  b.present = present;
  return b;
}
