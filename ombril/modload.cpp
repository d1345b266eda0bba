// The ProTracker module loader: an "M.K." image of 31 samples and 4 channels
// into a ModModule. Files are untrusted: every count and offset is checked
// against the data before use.
#include <cstdlib>
#include <cstring>

#include "ombril_mod.h"
#include "modtables.h"

namespace {
// Turns a module image held in memory into a ModModule, taking header, patterns and sample data in
// the order they lie there. A reader moves one position through the bytes and refuses a read that
// would pass the end, leaving its position where it was. ModParse compares each block with the
// bytes left before allocating it, and once the pattern table exists, a failure hands the
// half-built module to esFreeModule. That works because the module is zeroed at the start, so a
// block not yet allocated is a null pointer.
struct Reader {
  const uint8_t *p;
  size_t size, pos;
  bool Take(void *out, size_t n) {
    // pos stays at or below size, so this subtraction can't wrap, while pos + n could for a huge
    // n.
    if (n > size - pos) return false;
    memcpy(out, p + pos, n);
    pos += n;
    return true;
  }
  uint16_t Word() {  // big-endian, zero past the end (checked by the caller)
    uint8_t b[2] = {0, 0};
    Take(b, 2);
    return uint16_t((b[0] << 8) | b[1]);
  }
};

bool Fail(std::string *error, const char *text) {
  if (error) *error = text;
  return false;
}
}  // namespace

bool ModParse(const uint8_t *data, size_t size, ModModule *mod, std::string *error) {
  // Overwrites the pointers without freeing them, so a module that is already loaded has to go
  // through esFreeModule first.
  memset(mod, 0, sizeof *mod);
  static const char kSig[] = "Not a valid ProTracker [M.K.] mod with 31 samples and 4 channels";
  // Header: name, 31 sample headers, song length, one byte, 128 orders, tag.
  const size_t kHeader = 20 + 31 * 30 + 2 + 128 + 4;
  if (size < kHeader) return Fail(error, size < 1084 ? kSig : "fread() failed");
  if (memcmp(data + 1080, "M.K.", 4) != 0) return Fail(error, kSig);
  mod->channels = 4;
  mod->fileSize = uint32_t(size);
  Reader r{data, size, 0};
  r.Take(mod->name, 20);
  for (ModSample &s : mod->samples) {
    r.Take(s.name, 22);
    // Sizes are stored in 16-bit words: 0x0100 becomes 512 bytes.
    s.length = uint32_t(r.Word()) * 2;
    r.Take(&s.finetune, 1);
    r.Take(&s.volume, 1);
    s.loopStart = uint32_t(r.Word()) * 2;
    s.loopLength = uint32_t(r.Word()) * 2;
    // The loop lies within the sample's data.
    if (s.loopStart >= s.length) {
      s.loopStart = 0;
      s.loopLength = 0;
    } else if (s.loopLength > s.length - s.loopStart) {
      // A 1000-byte sample with a loop of 400 from 800 keeps a loop of 200.
      s.loopLength = s.length - s.loopStart;
    }
  }
  uint8_t skip;
  r.Take(&mod->songLength, 1);
  r.Take(&skip, 1);
  if (mod->songLength > 128) mod->songLength = 128;
  r.Take(mod->orders, 128);
  unsigned highest = 0;
  // All 128 orders count, even those past songLength, so each entry of orders names a pattern that
  // gets allocated.
  for (uint8_t o : mod->orders) highest = o > highest ? o : highest;
  mod->patternCount = uint16_t(highest + 1);
  r.pos += 4;  // the tag, checked above

  const size_t cells = size_t(64) * mod->channels;
  if (size_t(mod->patternCount) * cells * 4 > size - r.pos) return Fail(error, "fread() failed");
  mod->patterns = static_cast<ModCell **>(calloc(mod->patternCount, sizeof(ModCell *)));
  if (!mod->patterns) return Fail(error, "calloc() failed");
  for (unsigned p = 0; p < mod->patternCount; ++p) {
    ModCell *block = static_cast<ModCell *>(calloc(cells, sizeof(ModCell)));
    mod->patterns[p] = block;
    if (!block) {
      esFreeModule(mod);
      return Fail(error, "calloc() failed");
    }
    for (size_t i = 0; i < cells; ++i) {
      uint8_t b[4] = {0, 0, 0, 0};  // zero past the end (checked above)
      r.Take(b, 4);
      ModCell &c = block[i];
      // The bytes 11 AC 4C 20 (hex) give sample 0x14, period 0x1AC (428), effect 12 and parameter
      // 32.
      c.sample = uint8_t((b[0] & 0xF0) | (b[2] >> 4));
      if (c.sample > 31) c.sample = 31;  // the sample headers stop at 31
      c.period = uint16_t(((b[0] & 0x0F) << 8) | b[1]);
      c.effect = b[2] & 0x0F;
      c.param = b[3];
      // Only an exact match with finetune 0 makes a note; for other periods noteValid keeps the 0
      // from calloc.
      for (int n = 0; n < 36; ++n) {
        if (kModPeriods[0][n] == c.period) {
          c.noteValid = 1;
          c.noteIndex = uint8_t(n);
          break;
        }
      }
    }
  }
  for (ModSample &s : mod->samples) {
    if (s.length == 0) continue;
    if (s.length > size - r.pos) {
      esFreeModule(mod);
      return Fail(error, "fread() failed");
    }
    s.data = static_cast<int8_t *>(calloc(s.length, 1));
    if (!s.data) {
      esFreeModule(mod);
      return Fail(error, "calloc() failed");
    }
    r.Take(s.data, s.length);
  }
  // Bytes left over after the last sample reject the image, although everything in it was read.
  if (r.pos != size) {
    if (error) {
      char line[96];
      snprintf(line, sizeof line, "File size: <%7u>, read bytes <%7u>", unsigned(size), unsigned(r.pos));
      *error = std::string(line) + "\nEnd-of-file expected but not found";
    }
    esFreeModule(mod);
    return false;
  }
  mod->speed = 6;
  mod->orderPos = 0;
  mod->row = 0;
  mod->playing = 0;
  return true;
}

void esFreeModule(ModModule *mod) {
  if (!mod) return;
  if (mod->patterns) {
    // After a failed allocation the later entries are still null, which free accepts.
    for (unsigned p = 0; p < mod->patternCount; ++p) free(mod->patterns[p]);
    free(mod->patterns);
    mod->patterns = nullptr;
  }
  for (ModSample &s : mod->samples) {
    free(s.data);
    s.data = nullptr;
  }
}
