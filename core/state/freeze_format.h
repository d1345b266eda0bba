// Freeze-state blocks: the field descriptors that turn a record into a block
// payload, and the registry through which every unit adds its blocks.
//
// A unit with saved state registers one FreezeBlock per block, usually with a
// static QvlFreezeBlockRegistrar in the unit's main .cpp (a file the rest of
// the core references, so the linker keeps it and its registrar runs). The
// writer emits the registered blocks by `order`; the reader takes blocks in
// any order, skips unknown ones and those of absent units, and fails with 0
// when a present unit's block is missing.
//
//   // in core/chips/obc1.cpp
//   static const StateFieldSpec Obc1Fields[] = {
//       QVL_INT(SOBC1State, address), QVL_INT(SOBC1State, basePtr), QVL_INT(SOBC1State, shift)};
//   static bool Obc1Present() { return EmulatorSettings.HasOBC1; }
//   static bool Obc1Check(const void *copy, int) {
//     return static_cast<const SOBC1State *>(copy)->address < 0x2000;  // indexes the RAM
//   }
//   static QvlFreezeBlockRegistrar Obc1Block([] {
//     FreezeBlock b{};
//     b.name = "OBC", b.order = OrderOBC, b.present = Obc1Present, b.check = Obc1Check;
//     b.record = &OBC1State, b.record_size = sizeof OBC1State;
//     b.fields = Obc1Fields, b.field_count = QVL_FIELD_COUNT(Obc1Fields);
//     return b;
//   }());
//
// Record fields are read and written with the width of the record's own
// member; where the stored width differs, keep an image record of the stored
// widths and fill it in pre_save, apply it in post_load. raw_size is a
// constant (registrars run before main).
#pragma once
#include <cstddef>
#include <cstdint>

class CStream;

enum : int {
  FREEZE_VERSION = 12,
  // Older files are refused: no field of any table debuts before it.
  FREEZE_OLDEST_VERSION = 6,
  FREEZE_STILL_CURRENT = 9999,
};

// Result codes of the freeze-state and movie operations.
enum : int {
  FREEZE_OK = 1,
  FREEZE_ABSENT = 0,
  FREEZE_WRONG_FORMAT = -1,
  FREEZE_WRONG_VERSION = -2,
  FREEZE_FILE_NOT_FOUND = -3,
  FREEZE_NOT_FROM_MOVIE = -4,
  FREEZE_NOT_MOVIE_STATE = -5,
  FREEZE_INCONSISTENT_MOVIE = -6,
};

// Field encodings; multi-byte values are big-endian in the payload.
enum : int32_t {
  FieldInteger = 0,          // size bytes: 1, 2, 4 or 8
  FieldBytes = 1,            // size bytes as they stand
  FieldWords = 2,            // size 16-bit values
  FieldLongs = 3,            // size 32-bit values
  FieldBytesByPointer = 4,   // as 1-3, through a pointer in the record
  FieldWordsByPointer = 5,
  FieldLongsByPointer = 6,
  FieldPointerOffset = 7,    // size-byte signed difference to the pointer at reference_offset
};

struct StateFieldSpec {
  int32_t record_offset;     // -1: the field's bytes are skipped
  int32_t reference_offset;  // FieldPointerOffset only
  int32_t size;              // width (kinds 0, 7) or element count (1-6)
  int32_t kind;
  uint16_t debuted_in;
  uint16_t retired_in;       // FREEZE_STILL_CURRENT while current
  const char *name;
};

// Fields of retired versions whose values feed the conversion of old states.
struct RetiredFieldValues {
  uint8_t CPU_IRQActive;
};
extern RetiredFieldValues RetiredValues;

// Descriptor helpers. R is the record type, F a field of it; the _V forms
// give the first version holding the field.
#define QVL_MEMBER_SIZE(R, F) int32_t(sizeof(((R *)nullptr)->F))
#define QVL_ELEMENT_SIZE(R, F) sizeof(((R *)nullptr)->F[0])
#define QVL_ARRAY_KIND(R, F) \
  (QVL_ELEMENT_SIZE(R, F) == 1 ? FieldBytes : QVL_ELEMENT_SIZE(R, F) == 2 ? FieldWords : FieldLongs)
#define QVL_INT_V(R, F, V) \
  StateFieldSpec{int32_t(offsetof(R, F)), 0, QVL_MEMBER_SIZE(R, F), FieldInteger, V, FREEZE_STILL_CURRENT, #F}
#define QVL_INT(R, F) QVL_INT_V(R, F, 6)
#define QVL_ARRAY_V(R, F, V)                                                                  \
  StateFieldSpec{int32_t(offsetof(R, F)), 0, int32_t(sizeof(((R *)nullptr)->F) / QVL_ELEMENT_SIZE(R, F)), \
                 QVL_ARRAY_KIND(R, F), V, FREEZE_STILL_CURRENT, #F}
#define QVL_ARRAY(R, F) QVL_ARRAY_V(R, F, 6)
// A pointer stored as a 4-byte difference to the pointer field REF.
#define QVL_POINTER(R, F, REF) \
  StateFieldSpec{int32_t(offsetof(R, F)), int32_t(offsetof(R, REF)), 4, FieldPointerOffset, 6, FREEZE_STILL_CURRENT, #F}
// A field only older versions hold: its bytes are skipped.
#define QVL_SKIPPED(NAME, SIZE, FROM, UNTIL) StateFieldSpec{-1, 0, SIZE, FieldInteger, FROM, UNTIL, NAME}
// A field only older versions hold whose value lands in RetiredValues.
#define QVL_RETIRED(F, FROM, UNTIL)                                                                      \
  StateFieldSpec{int32_t(offsetof(RetiredFieldValues, F)), 0, QVL_MEMBER_SIZE(RetiredFieldValues, F), \
                 FieldInteger, FROM, UNTIL, #F}
#define QVL_FIELD_COUNT(TABLE) int32_t(sizeof(TABLE) / sizeof((TABLE)[0]))

// Writing order of the blocks; the gaps leave room for hook-only entries.
enum FreezeOrder : int32_t {
  OrderCPU = 10, OrderREG = 20, OrderPPU = 30, OrderDMA = 40, OrderVRA = 50, OrderRAM = 60,
  OrderSRA = 70, OrderFIL = 80, OrderSND = 90, OrderCTL = 100, OrderTIM = 110,
  OrderSFX = 120, OrderSA1 = 130, OrderSAR = 140, OrderSDD1 = 145, OrderDP1 = 150,
  OrderDP2 = 160, OrderDP4 = 170, OrderCX4 = 180, OrderST0 = 190, OrderOBC = 200,
  OrderOBM = 210, OrderS71 = 220, OrderSRT = 230, OrderCLK = 240, OrderBSX = 250,
  OrderMSU = 260, OrderSHO = 270, OrderMOV = 280,
};

// The pointer field at record_offset must lie in [reference, reference +
// size), reference being the pointer its descriptor is stored against.
struct StatePointerBound {
  int32_t record_offset;
  uint32_t size;
};

// One block of a freeze state. Record blocks give record, record_size and
// the descriptor table; raw blocks give raw (and raw_size bytes of it).
// A block without a name carries no data, only hooks.
struct FreezeBlock {
  const char *name;  // three letters
  int32_t order;     // FreezeOrder
  void *record;
  uint32_t record_size;
  const StateFieldSpec *fields;
  int32_t field_count;
  uint8_t *(*raw)();  // the raw block's memory
  uint32_t raw_size;
  // Written, and required when loading, while this is true; null: always.
  bool (*present)();
  // Before writing: build the record as the image to save.
  void (*pre_save)();
  // While loading, before anything changes: a record block's payload decoded
  // onto a copy of the live record (pointers rebuilt against the live
  // references), or a raw block's bytes. Every index, count, position and
  // pointer must be checked here; false refuses the whole state (-1).
  bool (*check)(const void *copy, int version);
  // After every block was read and checked, before the machine resets.
  void (*pre_reset)();
  // After every block was applied, in block order; only for blocks that were
  // read (hook-only entries: whenever present() holds).
  void (*post_load)(int version);
  // Where the stored pointers (FieldPointerOffset) may point: the reader
  // refuses a state whose pointer leaves its range. Pointers not listed
  // here are the check hook's to verify.
  const StatePointerBound *pointer_bounds;
  int32_t pointer_bound_count;
};

// Adds a block; a second block of the same name replaces the first.
void QvlRegisterFreezeBlock(const FreezeBlock &block);

struct QvlFreezeBlockRegistrar {
  explicit QvlFreezeBlockRegistrar(const FreezeBlock &block) { QvlRegisterFreezeBlock(block); }
};

// True when p lies inside [base, base + size); for the check hooks of
// records with stored pointers.
inline bool QvlFreezePointerInRange(const void *p, const void *base, size_t size) {
  const uintptr_t q = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
  return q >= b && q - b < size;
}

// Payload length of a record block in version v.
uint32_t QvlFreezePayloadLength(const StateFieldSpec *fields, int32_t count, int version);

// Block-level operations (stream positioned at a block header).
void WriteRecordBlock(CStream *stream, const char *name, const void *base, const StateFieldSpec *fields,
                      int32_t count);
void WriteRawBlock(CStream *stream, const char *name, const uint8_t *data, uint32_t size);
int ReadBlock(CStream *stream, const char *name, uint8_t *destination, uint32_t capacity);
bool PeekBlock(CStream *stream, const char *name, uint32_t *length);
void SkipNamedBlock(CStream *stream, const char *name);
// Decodes a payload (length bytes, version v) into the record at base.
void ApplyRecordCopy(void *base, const StateFieldSpec *fields, int32_t count, const uint8_t *copy,
                     uint32_t length, int version);
