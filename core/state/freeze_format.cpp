// Freeze-state block framing, record encoding by descriptor table, and the
// block registry.
#include "state/freeze_format.h"
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>
#include "cart/stream.h"
#include "state/freeze_internal.h"

// Turns records and raw memories into named blocks in a stream and back. Each block is an 11-byte
// header, with three name characters and a length between colons, followed by its payload. Record
// payloads carry no field names: encoder and decoder walk the same table in order, so the table
// and the state version alone decide where a value lies. Integers are stored high byte first,
// whatever the host's order. RetiredValues receives fields the current version no longer has, for
// conversion code such as ConvertVersion6 to read.
RetiredFieldValues RetiredValues;

std::vector<FreezeBlock> &QvlFreezeBlocks() {
  static std::vector<FreezeBlock> blocks;
  return blocks;
}

// A block whose name is already registered is replaced where it stands, even if its order differs.
// A block without a name is always inserted.
void QvlRegisterFreezeBlock(const FreezeBlock &block) {
  std::vector<FreezeBlock> &blocks = QvlFreezeBlocks();
  if (block.name) {
    for (FreezeBlock &b : blocks)
      if (b.name && strcmp(b.name, block.name) == 0) {
        b = block;
        return;
      }
  }
  // Keep the list sorted by order; equal orders keep registration order.
  auto at = std::upper_bound(blocks.begin(), blocks.end(), block,
                             [](const FreezeBlock &a, const FreezeBlock &b) { return a.order < b.order; });
  blocks.insert(at, block);
}

static bool FieldInVersion(const StateFieldSpec &f, int version) {
  // The range is half open: debut 6 and retirement 7 means version 6 alone.
  return f.debuted_in <= version && version < f.retired_in;
}

// size counts elements for words and longs, bytes otherwise: 5 words take 10 bytes. Encoder and
// decoder both advance by this result, so it fixes the payload layout.
static uint32_t FieldBytes_(const StateFieldSpec &f) {
  if (f.size <= 0) return 0;
  uint32_t n = uint32_t(f.size);
  if (f.kind == FieldWords || f.kind == FieldWordsByPointer) return n * 2;
  if (f.kind == FieldLongs || f.kind == FieldLongsByPointer) return n * 4;
  if (f.kind > FieldPointerOffset || f.kind < 0) return 0;
  return n;
}

uint32_t QvlFreezePayloadLength(const StateFieldSpec *fields, int32_t count, int version) {
  uint32_t length = 0;
  for (int32_t i = 0; i < count; i++)
    if (FieldInVersion(fields[i], version)) length += FieldBytes_(fields[i]);
  return length;
}

static void PutBE(uint8_t *p, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; i--) {
    p[i] = uint8_t(v);
    v >>= 8;
  }
}

static uint64_t GetBE(const uint8_t *p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; i++) v = (v << 8) | p[i];
  return v;
}

// Native integers of 1, 2, 4 or 8 bytes in a record.
static uint64_t LoadNative(const uint8_t *p, int width) {
  switch (width) {
    case 1: return *p;
    case 2: { uint16_t v; memcpy(&v, p, 2); return v; }
    case 4: { uint32_t v; memcpy(&v, p, 4); return v; }
    case 8: { uint64_t v; memcpy(&v, p, 8); return v; }
  }
  // In a build without asserts an unsupported width, such as 3, reads as 0.
  assert(!"freeze table: integer width");
  return 0;
}

static void StoreNative(uint8_t *p, uint64_t v, int width) {
  switch (width) {
    case 1: *p = uint8_t(v); return;
    case 2: { uint16_t x = uint16_t(v); memcpy(p, &x, 2); return; }
    case 4: { uint32_t x = uint32_t(v); memcpy(p, &x, 4); return; }
    case 8: memcpy(p, &v, 8); return;
  }
  assert(!"freeze table: integer width");
}

static uint8_t *PointerAt(const uint8_t *record, int32_t offset) {
  uint8_t *p;
  memcpy(&p, record + offset, sizeof p);
  return p;
}

static void WriteHeader(CStream *stream, const char *name, uint32_t length) {
  char header[12];
  // Six digits hold up to 999999. Beyond that, dashes mark a binary length in bytes 6 to 9:
  // 1000000 is stored there as 00 0F 42 40.
  if (length > 999999) {
    snprintf(header, sizeof header, "%.3s:------:", name);
    PutBE(reinterpret_cast<uint8_t *>(header) + 6, length, 4);
  } else {
    snprintf(header, sizeof header, "%.3s:%06u:", name, unsigned(length));
  }
  stream->Write(header, 11);
}

static void EncodeRecord(uint8_t *out, const void *base, const StateFieldSpec *fields, int32_t count) {
  const uint8_t *rec = static_cast<const uint8_t *>(base);
  for (int32_t i = 0; i < count; i++) {
    const StateFieldSpec &f = fields[i];
    if (!FieldInVersion(f, FREEZE_VERSION)) continue;
    uint32_t n = FieldBytes_(f);
    // No member of the record backs this field, so zeros hold its place and later fields keep
    // their positions.
    if (f.record_offset < 0) {
      memset(out, 0, n);
      out += n;
      continue;
    }
    const uint8_t *src = rec + f.record_offset;
    if (f.kind >= FieldBytesByPointer && f.kind <= FieldLongsByPointer) src = PointerAt(rec, f.record_offset);
    switch (f.kind) {
      case FieldInteger: PutBE(out, LoadNative(src, f.size), f.size); break;
      case FieldBytes:
      case FieldBytesByPointer: memcpy(out, src, n); break;
      case FieldWords:
      case FieldWordsByPointer:
        for (int32_t e = 0; e < f.size; e++) PutBE(out + 2 * e, LoadNative(src + 2 * e, 2), 2);
        break;
      case FieldLongs:
      case FieldLongsByPointer:
        for (int32_t e = 0; e < f.size; e++) PutBE(out + 4 * e, LoadNative(src + 4 * e, 4), 4);
        break;
      // An address means nothing in another run, so the distance to a reference pointer in the
      // same record is saved.
      case FieldPointerOffset: {
        const uint8_t *p = PointerAt(rec, f.record_offset), *ref = PointerAt(rec, f.reference_offset);
        PutBE(out, uint64_t(int64_t(p - ref)), f.size);
        break;
      }
    }
    out += n;
  }
}

void WriteRecordBlock(CStream *stream, const char *name, const void *base, const StateFieldSpec *fields,
                      int32_t count) {
  uint32_t length = 0;
  for (int32_t i = 0; i < count; i++) {
    // EncodeRecord skips the same fields, so length still matches the bytes it writes into
    // payload.
    if (fields[i].debuted_in > FREEZE_VERSION) {
      fprintf(stderr, "%s[%p]: field has bad debuted_in value %d, > %d.\n", name,
              static_cast<const void *>(fields), fields[i].debuted_in, FREEZE_VERSION);
      continue;
    }
    if (fields[i].retired_in > FREEZE_VERSION) length += FieldBytes_(fields[i]);
  }
  std::vector<uint8_t> payload(length);
  EncodeRecord(payload.data(), base, fields, count);
  WriteHeader(stream, name, length);
  // An empty block is a bare header, which QvlReadBlockHeader will not accept on loading.
  if (length) stream->Write(payload.data(), length);
}

void WriteRawBlock(CStream *stream, const char *name, const uint8_t *data, uint32_t size) {
  WriteHeader(stream, name, size);
  if (size) stream->Write(data, size);
}

// Decodes a header's length; false when the header is not a block header.
static bool ParseHeader(const uint8_t *h, uint32_t *length) {
  if (h[3] != ':') return false;
  if (h[4] == '-') {
    *length = uint32_t(GetBE(h + 6, 4));
    return h[10] == ':';
  }
  uint32_t v = 0;
  int i = 4;
  for (; i < 10 && h[i] >= '0' && h[i] <= '9'; i++) v = v * 10 + uint32_t(h[i] - '0');
  // At least one digit is required. Fewer than six pass if a colon follows, and h[10] is the last
  // byte looked at.
  if (i == 4 || h[i] != ':') return false;
  *length = v;
  return true;
}

bool QvlReadBlockHeader(CStream *stream, char name[4], uint32_t *length) {
  uint8_t h[11];
  int32_t got = stream->Read(h, 11);
  if (got < 0) got = 0;
  bool ok = got == 11 && ParseHeader(h, length) && *length > 0;
  if (!ok) {
    // Steps back over just the bytes read, so the caller can try something else from the same
    // position.
    stream->Seek(1, -got);
    return false;
  }
  memcpy(name, h, 3);
  name[3] = 0;
  return true;
}

bool QvlSkipPayload(CStream *stream, uint32_t length) {
  uint8_t scratch[4096];
  while (length) {
    uint32_t n = std::min<uint32_t>(length, sizeof scratch);
    // Reading instead of seeking reveals a truncated payload. On failure the stream stays where
    // reading stopped, and ReadBlock and SkipNamedBlock rewind it themselves.
    if (stream->Read(scratch, n) != int32_t(n)) return false;
    length -= n;
  }
  return true;
}

int ReadBlock(CStream *stream, const char *name, uint8_t *destination, uint32_t capacity) {
  int32_t start = stream->Tell();
  char found[4];
  uint32_t length = 0;
  if (!QvlReadBlockHeader(stream, found, &length)) return FREEZE_WRONG_FORMAT;
  if (memcmp(found, name, 3) != 0) {
    stream->Seek(1, -11);
    return FREEZE_WRONG_FORMAT;
  }
  // A payload longer than the destination is read as far as it fits: of 300 bytes for a capacity
  // of 256, the last 44 are skipped.
  uint32_t excess = length > capacity ? length - capacity : 0;
  length -= excess;
  // Cleared first, so a shorter payload leaves zeros in the tail rather than stale bytes.
  if (capacity) memset(destination, 0, capacity);
  if ((length && stream->Read(destination, length) != int32_t(length)) || !QvlSkipPayload(stream, excess)) {
    stream->Seek(0, start);
    return FREEZE_WRONG_FORMAT;
  }
  return FREEZE_OK;
}

bool PeekBlock(CStream *stream, const char *name, uint32_t *length) {
  uint8_t h[11];
  int32_t got = stream->Read(h, 11);
  if (got < 0) got = 0;
  stream->Seek(1, -got);
  uint32_t l = 0;
  bool parsed = got == 11 && ParseHeader(h, &l);
  // Set even when the name differs; 0 when no valid header was found.
  if (length) *length = l;
  return parsed && memcmp(h, name, 3) == 0 && l > 0;
}

void SkipNamedBlock(CStream *stream, const char *name) {
  uint32_t length;
  if (!PeekBlock(stream, name, &length)) return;
  int32_t start = stream->Tell();
  stream->Seek(1, 11);
  if (!QvlSkipPayload(stream, length)) stream->Seek(0, start);
}

void ApplyRecordCopy(void *base, const StateFieldSpec *fields, int32_t count, const uint8_t *copy,
                     uint32_t length, int version) {
  uint8_t *live = static_cast<uint8_t *>(base);
  const uint8_t *end = copy + length;
  for (int32_t i = 0; i < count; i++) {
    const StateFieldSpec &f = fields[i];
    if (!FieldInVersion(f, version)) continue;
    uint32_t n = FieldBytes_(f);
    // A payload that ends early leaves this field and all later ones at their present values.
    if (uint32_t(end - copy) < n) return;
    // Offsets of retired fields count from the start of RetiredValues, not of the live record.
    uint8_t *target = f.retired_in > FREEZE_VERSION ? live : reinterpret_cast<uint8_t *>(&RetiredValues);
    if (f.record_offset < 0 || f.kind > FieldPointerOffset) {
      copy += n;
      continue;
    }
    uint8_t *dst = target + f.record_offset;
    if (f.kind >= FieldBytesByPointer && f.kind <= FieldLongsByPointer) dst = PointerAt(target, f.record_offset);
    switch (f.kind) {
      case FieldInteger: StoreNative(dst, GetBE(copy, f.size), f.size); break;
      case FieldBytes:
      case FieldBytesByPointer: memcpy(dst, copy, n); break;
      case FieldWords:
      case FieldWordsByPointer:
        for (int32_t e = 0; e < f.size; e++) StoreNative(dst + 2 * e, GetBE(copy + 2 * e, 2), 2);
        break;
      case FieldLongs:
      case FieldLongsByPointer:
        for (int32_t e = 0; e < f.size; e++) StoreNative(dst + 4 * e, GetBE(copy + 4 * e, 4), 4);
        break;
      case FieldPointerOffset: {
        uint64_t raw = GetBE(copy, f.size);
        int shift = 64 - 8 * f.size;
        // With size 2, 0xFFFE is shifted up by 48 and back down, giving -2.
        int64_t diff = int64_t(raw << shift) >> shift;  // sign-extend
        // The distance is applied to the reference pointer's present value, so that pointer must
        // be valid before this field is decoded.
        uint8_t *ref = PointerAt(target, f.reference_offset);
        uint8_t *p = reinterpret_cast<uint8_t *>(uintptr_t(ref) + uintptr_t(diff));
        memcpy(dst, &p, sizeof p);
        break;
      }
    }
    copy += n;
  }
}
