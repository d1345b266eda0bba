// ROM patches and the patch search that runs after an image has been read.
#include "cart/patch.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "byteorder.h"
#include "cart/cartridge.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"
#include "cart/stream.h"

namespace {

// Changes a ROM image in memory with IPS, UPS or BPS patches and searches for those patches around
// the image file. ApplyRomPatches walks the candidates from BPS over UPS to IPS, with the MSU1
// lookup last, and stops at the first that applies. Each goes through ApplyStream to a stream
// form, which reads the patch into memory and hands it to the matching buffer form on Memory.ROM.
// The buffer forms check or build the result before they write, so the next candidate starts from
// unchanged bytes. They share Memory.ROM, the size passed by reference and PatchKind, which a
// success sets to 1 for IPS, 2 for BPS or 3 for UPS.
uint32_t Crc32(const uint8_t *data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most UINT_MAX bytes per call.
  while (length > 0) {
    uInt n = uInt(std::min<size_t>(length, 0x40000000));
    crc = crc32(crc, data, n);
    data += n;
    length -= n;
  }
  return uint32_t(crc);
}

// Bounded reader over a patch held in memory.
struct PatchReader {
  const uint8_t *data;
  size_t end;  // first byte not to read (the footer for UPS and BPS)
  // pos must stay <= end: Has subtracts without a test, so code that moves pos has to check the
  // room first.
  size_t pos;

  bool Has(size_t n) const { return n <= end - pos; }
  // Variable-length number of UPS and BPS; false when it runs past the end
  // or grows beyond what any offset or length of a 12 MB image could be.
  bool Number(uint64_t &value) {
    // Seven bits per byte, lowest first, with bit 7 set on the last byte. Each further byte also
    // adds its place value, so no number has two encodings: 0xFF is 127, and 0x00 0x80 gives 0 +
    // 128 = 128, where plain seven-bit groups would give 0.
    value = 0;
    uint64_t shift = 1;
    for (;;) {
      if (pos >= end) return false;
      uint8_t b = data[pos++];
      value += uint64_t(b & 0x7F) * shift;
      if (b & 0x80) break;
      shift <<= 7;
      value += shift;
      // Six continuation bytes bring shift to 2^42 and still pass; a seventh makes it 2^49 and
      // fails. A number thus has at most seven bytes, far from a 64-bit overflow.
      if (shift > (uint64_t(1) << 42)) return false;
    }
    return value < (uint64_t(1) << 48);
  }
};

// The room may include space for a copier header, but a result may not use it: a capacity of
// 0xC00200 still gives a limit of 0xC00000.
uint32_t ImageLimit(uint32_t capacity) { return std::min(capacity, QVL_PATCH_MAX_IMAGE); }

// One pass over the IPS records; with apply clear it only checks them, so
// that a patch either applies whole or leaves the image untouched.
bool WalkIPS(const uint8_t *patch, size_t length, int32_t headerOffset, uint8_t *image, uint32_t limit,
             uint32_t &size, bool apply) {
  // p never passes length, which keeps the unsigned length - p tests below from wrapping.
  size_t p = 0;
  // count follows the image size record by record in both passes, so the checking pass sees the
  // same sizes as the writing one.
  uint32_t count = size;
  for (;;) {
    if (length - p < 3) return false;
    uint32_t offset = (uint32_t(patch[p]) << 16) | (uint32_t(patch[p + 1]) << 8) | patch[p + 2];
    p += 3;
    // These three bytes spell EOF. A three-byte number after them is the length to cut the image
    // to, counted with the copier header: with headerOffset 512, a cut of 0x80200 leaves 0x80000
    // bytes. A cut can only shorten the image.
    if (offset == 0x454F46) {
      if (length - p >= 3) {
        uint32_t cut = (uint32_t(patch[p]) << 16) | (uint32_t(patch[p + 1]) << 8) | patch[p + 2];
        if (cut >= uint32_t(headerOffset) && cut - uint32_t(headerOffset) < count)
          count = cut - uint32_t(headerOffset);
      }
      if (apply) size = count;
      return true;
    }
    if (length - p < 2) return false;
    uint32_t n = qvl::LoadBE16(patch + p);
    p += 2;
    // Signed, because a record that starts inside the removed header gets a negative address.
    const int64_t address = int64_t(offset) - headerOffset;
    const uint8_t *data = nullptr;
    uint8_t value = 0;
    // A length of zero marks a run: a two-byte count and the byte to repeat. data stays null for
    // it, which selects memset below.
    if (n != 0) {
      if (length - p < n) return false;
      data = patch + p;
      p += n;
    } else {
      if (length - p < 3) return false;
      n = qvl::LoadBE16(patch + p);
      value = patch[p + 2];
      p += 3;
    }
    const int64_t record_end = address + n;
    // Tested in the checking pass too, so the writing pass cannot meet a record that ends past the
    // room.
    if (record_end > int64_t(limit)) return false;
    // Bytes before the image belong to the removed copier header: dropped.
    const int64_t start = std::max<int64_t>(address, 0);
    if (record_end <= start) continue;
    if (apply) {
      // Bytes between the old end and the record are not part of the old image.
      if (start > int64_t(count)) memset(image + count, 0, size_t(start - count));
      // Part of a record may lie in the header: with headerOffset 512, offset 0x1F0 and 0x20
      // bytes, address is -16, so 16 bytes are skipped and the other 16 land at image offsets 0 to
      // 15.
      uint32_t skip = uint32_t(start - address);
      if (data)
        memcpy(image + start, data + skip, size_t(record_end - start));
      else
        memset(image + start, value, size_t(record_end - start));
    }
    if (record_end > int64_t(count)) count = uint32_t(record_end);
  }
}

// The frame UPS and BPS share: the magic, at least minLength bytes, and the
// patch's own CRC in its last four bytes.
bool FramedPatchHolds(const uint8_t *patch, size_t length, const char *magic, size_t minLength) {
  // The length test comes first, so the footer reads stay inside the patch. The minimum is the
  // magic, one byte per number and three CRCs: 4 + 2 + 12 = 18 for UPS, 4 + 3 + 12 = 19 for BPS.
  // The patch's own CRC counts even when IgnorePatchChecksum is set.
  if (!patch || length < minLength || memcmp(patch, magic, 4) != 0) return false;
  return Crc32(patch, length - 4) == qvl::LoadLE32(patch + length - 4);
}

}  // namespace

bool QvlApplyIPSBuffer(const uint8_t *patch, size_t length, int32_t headerOffset, uint8_t *image,
                       uint32_t capacity, uint32_t &size) {
  // A negative headerOffset would become a huge number in the unsigned cut arithmetic of WalkIPS.
  if (!image || (length && !patch) || headerOffset < 0) return false;
  const uint32_t limit = ImageLimit(capacity);
  if (size > capacity) return false;
  // The first walk counts on a copy and writes nothing. The second has the same bytes and the same
  // starting size, so it takes the same path and its result needs no test.
  uint32_t checked = size;
  if (!WalkIPS(patch, length, headerOffset, image, limit, checked, false)) return false;
  WalkIPS(patch, length, headerOffset, image, limit, size, true);
  EmulatorSettings.PatchKind = 1;
  return true;
}

bool QvlApplyUPSBuffer(const uint8_t *patch, size_t length, uint8_t *image, uint32_t capacity,
                       uint32_t &size) {
  if (!image || !FramedPatchHolds(patch, length, "UPS1", 18)) return false;
  const uint32_t limit = ImageLimit(capacity);
  if (size > capacity) return false;
  const bool check = !EmulatorSettings.IgnorePatchChecksum;
  // The footer holds three little-endian CRCs: input image, output image and the patch itself.
  const uint32_t in_crc = qvl::LoadLE32(patch + length - 12);
  const uint32_t out_crc = qvl::LoadLE32(patch + length - 8);

  PatchReader r{patch, length - 12, 4};
  uint64_t in_size, out_size;
  if (!r.Number(in_size) || !r.Number(out_size)) return false;

  // XOR undoes itself, so one patch works both ways: an image that matches the output CRC is
  // turned back into the input.
  bool reverse = false;
  if (check) {
    uint32_t crc = Crc32(image, size);
    if (crc == in_crc)
      reverse = false;
    else if (crc == out_crc)
      reverse = true;
    else
      return false;
  }
  // The size picks the target: with 0x80000 in and 0x100000 out, an image of 0x80000 bytes grows
  // and one of 0x100000 shrinks back. With the checks off, an image of neither size gets in_size.
  const uint64_t target = (size == in_size) ? out_size : in_size;
  if (target > limit) return false;

  try {
    // The result is built apart from the image, so a failure needs no undo. Bytes past the old end
    // start as 0, and XOR then stores the patch bytes as they are.
    std::vector<uint8_t> result(size_t(target), 0);
    if (!result.empty()) memcpy(result.data(), image, std::min<size_t>(size, size_t(target)));
    uint64_t out = 0;
    while (r.pos < r.end) {
      uint64_t skip;
      if (!r.Number(skip)) return false;
      // skip counts from the end of the block before. Skip 4 with bytes 0x11 0x22 0x00 changes
      // offsets 4 and 5; the closing zero takes a position as well, so the next skip counts from
      // 7.
      out += skip;
      if (out >= target) break;  // nothing further can land inside the target
      while (r.pos < r.end) {
        uint8_t b = patch[r.pos++];
        // Bytes past the target size restore the longer image when a patch
        // runs in reverse; here they have nothing to change.
        if (b != 0 && out < target) result[size_t(out)] ^= b;
        out++;
        if (b == 0) break;
      }
    }
    if (check && Crc32(result.data(), result.size()) != (reverse ? in_crc : out_crc)) {
      // Unverified: the image stays as it was and the patch counts as failed.
      fprintf(stderr, "WARNING: UPS patching appears to have failed.\nGame may not be playable.\n");
      return false;
    }
    if (!result.empty()) memcpy(image, result.data(), result.size());
    // Clears the rest of a longer old image, which would otherwise remain behind the new end.
    if (size > target) memset(image + target, 0, size_t(size - target));
  } catch (const std::bad_alloc &) {
    return false;
  }
  size = uint32_t(target);
  EmulatorSettings.PatchKind = 3;
  return true;
}

bool QvlApplyBPSBuffer(const uint8_t *patch, size_t length, uint8_t *image, uint32_t capacity,
                       uint32_t &size) {
  if (!image || !FramedPatchHolds(patch, length, "BPS1", 19)) return false;
  const uint32_t limit = ImageLimit(capacity);
  if (size > capacity) return false;
  const bool check = !EmulatorSettings.IgnorePatchChecksum;
  // Unlike UPS, BPS has no reverse direction: the image has to be the source.
  if (check && Crc32(image, size) != qvl::LoadLE32(patch + length - 12)) return false;

  PatchReader r{patch, length - 12, 4};
  uint64_t source_size, target_size, meta_size;
  if (!r.Number(source_size) || !r.Number(target_size) || !r.Number(meta_size)) return false;
  // Clamped before the cast, so that with a 32-bit size_t an oversized metadata length fails here
  // instead of wrapping to a small one. The metadata itself is skipped.
  if (!r.Has(size_t(std::min<uint64_t>(meta_size, SIZE_MAX)))) return false;
  r.pos += size_t(meta_size);
  if (target_size > limit) return false;

  try {
    std::vector<uint8_t> target(size_t(target_size), 0);
    uint64_t out = 0;
    // Both offsets last from command to command: a copy moves its own by a signed delta, then by
    // the bytes it copied.
    int64_t source_offset = 0, target_offset = 0;
    // The image as a source: bytes past its end read as 0, as in the zeroed ROM area.
    auto source = [&](uint64_t i) -> uint8_t { return i < size ? image[i] : 0; };
    while (r.pos < r.end) {
      uint64_t a;
      if (!r.Number(a)) return false;
      // The low two bits are the command, the rest is the length less one: 0x0B is command 3 with
      // (11 >> 2) + 1 = 3 bytes.
      const uint64_t n = (a >> 2) + 1;
      // out never passes target_size, so the subtraction cannot wrap, and no command writes beyond
      // the target.
      if (n > target_size - out) return false;
      uint8_t *dst = target.data() + out;
      switch (a & 3) {
        case 0:  // source read
          for (uint64_t i = 0; i < n; i++) dst[i] = source(out + i);
          break;
        case 1:  // target read
          if (!r.Has(size_t(n))) return false;
          memcpy(dst, patch + r.pos, size_t(n));
          r.pos += size_t(n);
          break;
        case 2:    // source copy
        case 3: {  // target copy
          uint64_t d;
          if (!r.Number(d)) return false;
          int64_t delta = int64_t(d >> 1);
          int64_t &offset = (a & 3) == 2 ? source_offset : target_offset;
          // Bit 0 of d is the sign and the rest the distance: 4 moves ahead by 2, 5 moves back by
          // 2.
          offset += (d & 1) ? -delta : delta;
          if (offset < 0) return false;
          if ((a & 3) == 2) {
            // source() answers 0 past the image, so the bound here is the limit and not size.
            if (uint64_t(offset) + n > limit) return false;
            for (uint64_t i = 0; i < n; i++) dst[i] = source(uint64_t(offset) + i);
          } else {
            if (uint64_t(offset) + n > target_size) return false;
            // Ascending, one byte at a time: overlapping runs repeat earlier output.
            const uint8_t *src = target.data() + offset;
            // With out at 1 and offset at 0, three bytes copy target[0] to 1, 2 and 3; memmove
            // would copy the old contents instead.
            for (uint64_t i = 0; i < n; i++) dst[i] = src[i];
          }
          offset += int64_t(n);
          break;
        }
      }
      out += n;
    }
    if (check && Crc32(target.data(), target.size()) != qvl::LoadLE32(patch + length - 8)) {
      fprintf(stderr, "WARNING: BPS patching failed.\nROM has not been altered.\n");
      return false;
    }
    if (!target.empty()) memcpy(image, target.data(), target.size());
  } catch (const std::bad_alloc &) {
    return false;
  }
  size = uint32_t(target_size);
  EmulatorSettings.PatchKind = 2;
  return true;
}

bool QvlReadWholeStream(CStream *stream, std::vector<uint8_t> &out) {
  out.clear();
  if (!stream) return false;
  try {
    uint8_t chunk[65536];
    for (;;) {
      int32_t n = stream->Read(chunk, sizeof chunk);
      if (n < 0) return false;
      if (n == 0) break;
      // Tested before the insert, so out never exceeds the maximum. After a false return out may
      // hold a partial patch and is not to be used.
      if (out.size() + size_t(n) > QVL_PATCH_MAX_FILE) return false;
      out.insert(out.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc &) {
    out.clear();
    return false;
  }
  return true;
}

// The ROM area has room for an image and a copier header.
static const uint32_t kRomRoom = CMemory::MAX_ROM_SIZE + 0x200;

bool QvlApplyIPSPatch(CStream *stream, int32_t headerOffset, uint32_t &romSize) {
  std::vector<uint8_t> patch;
  if (!Memory.ROM || !QvlReadWholeStream(stream, patch)) return false;
  return QvlApplyIPSBuffer(patch.data(), patch.size(), headerOffset, Memory.ROM, kRomRoom, romSize);
}

bool QvlApplyUPSPatch(CStream *stream, uint32_t &romSize) {
  std::vector<uint8_t> patch;
  if (!Memory.ROM || !QvlReadWholeStream(stream, patch)) return false;
  return QvlApplyUPSBuffer(patch.data(), patch.size(), Memory.ROM, kRomRoom, romSize);
}

bool QvlApplyBPSPatch(CStream *stream, uint32_t &romSize) {
  std::vector<uint8_t> patch;
  if (!Memory.ROM || !QvlReadWholeStream(stream, patch)) return false;
  return QvlApplyBPSBuffer(patch.data(), patch.size(), Memory.ROM, kRomRoom, romSize);
}

// ---- the search --------------------------------------------------------------

namespace {

// The values index kUsing in TryFile, so both must keep the same order; PatchKind uses other
// numbers.
enum PatchFormat { FORMAT_IPS, FORMAT_UPS, FORMAT_BPS };

// Applies an open stream of the given format and reports the outcome.
bool ApplyStream(CStream *stream, PatchFormat format, int32_t headerOffset, uint32_t &size) {
  bool ok = false;
  if (format == FORMAT_BPS) {
    ok = QvlApplyBPSPatch(stream, size);
  } else if (format == FORMAT_UPS) {
    ok = QvlApplyUPSPatch(stream, size);
  } else {
    // WalkIPS starts after the magic, so it is consumed here. UPS and BPS need the stream at its
    // start, because FramedPatchHolds checks their magic.
    char magic[5];
    ok = stream->Read(magic, 5) == 5 && memcmp(magic, "PATCH", 5) == 0 &&
         QvlApplyIPSPatch(stream, headerOffset, size);
  }
  // Ends the line that the caller began with the patch's name.
  printf("%s", ok ? "!\n" : " failed!\n");
  fflush(stdout);
  return ok;
}

// A patch file (plain or gzip); a missing file is silent.
bool TryFile(const char *path, PatchFormat format, int32_t headerOffset, uint32_t &size) {
  if (!path || !path[0]) return false;
  CFileStream *stream = QvlOpenFileStream(path, "rb");
  if (!stream) return false;
  static const char *const kUsing[] = {"Using IPS patch %s", "Using UPS patch %s", "Using BPS patch %s"};
  printf(kUsing[format], path);
  bool ok = ApplyStream(stream, format, headerOffset, size);
  // Close also deletes the stream, so the pointer is dead afterwards.
  stream->Close();
  return ok;
}

// A numbered series; true when any of it applied.
bool TrySeries(const char *drive, const char *dir, const char *name, const char *pattern, int last,
               int32_t headerOffset, uint32_t &size) {
  bool any = false;
  char ext[64], path[1025];
  // A negative last sets no upper number; the first file that is missing or fails ends the series.
  // Patches add up, each working on the image and size left by the one before.
  for (int i = 0; last < 0 || i <= last; i++) {
    snprintf(ext, sizeof ext, pattern, i);
    QvlMakePath(path, drive, dir, name, ext);
    if (!TryFile(path, FORMAT_IPS, headerOffset, size)) break;
    any = true;
  }
  return any;
}

bool TryPatchDirSeries(const char *pattern, int last, int32_t headerOffset, uint32_t &size) {
  bool any = false;
  char ending[64], path[1025];
  for (int i = 0; last < 0 || i <= last; i++) {
    snprintf(ending, sizeof ending, pattern, i);
    // The path is formed from an ending, so these patterns bring their own dot, unlike those of
    // TrySeries.
    snprintf(path, sizeof path, "%s", QvlGetFilename(ending, DirPatch));
    if (!TryFile(path, FORMAT_IPS, headerOffset, size)) break;
    any = true;
  }
  return any;
}

bool TryPatchDir(const char *ending, PatchFormat format, int32_t headerOffset, uint32_t &size) {
  char path[1025];
  snprintf(path, sizeof path, "%s", QvlGetFilename(ending, DirPatch));
  return TryFile(path, format, headerOffset, size);
}

#ifdef QVL_HAVE_MINIZIP
// Applies the current (open) member of the archive.
bool ApplyZipMember(unzFile file, const char *archive, PatchFormat format, int32_t headerOffset,
                    uint32_t &size) {
  printf(" in %s", archive);
  bool ok;
  {
    // Lives on the stack and must not get a Close() call, which would close the whole archive and
    // delete the object. Only the member is closed, once the stream is gone.
    CZipStream stream(file);
    ok = ApplyStream(&stream, format, headerOffset, size);
  }
  unzCloseCurrentFile(file);
  return ok;
}

bool TryZipFirst(unzFile file, const char *archive, const char *ending, PatchFormat format, uint32_t &size) {
  // Only the first matching member gets a try; if it fails, later ones are not looked at. The
  // header offset is 0 because ApplyStream uses it for IPS alone.
  if (QvlFindZipPatch(file, ending, 1, true) != 0) return false;
  return ApplyZipMember(file, archive, format, 0, size);
}

// Zip members: every ".ips" member in archive order, else the numbered series.
bool TryZipIPS(unzFile file, const char *archive, int32_t headerOffset, uint32_t &size) {
  bool any = false;
  int restart = 1;
  // A closed member is still the archive's current one, so restart 0 continues after it. A member
  // that fails does not stop the loop.
  while (QvlFindZipPatch(file, "ips", restart, true) == 0) {
    restart = 0;
    if (ApplyZipMember(file, archive, FORMAT_IPS, headerOffset, size)) any = true;
  }
  if (any) return true;
  struct Series {
    const char *pattern;
    int last;
  } const series[] = {{"%03d.ips", 999}, {"ips%d", -1}, {"ip%d", 9}};
  for (const Series &s : series) {
    bool applied = false;
    char ending[64];
    for (int i = 0; s.last < 0 || i <= s.last; i++) {
      snprintf(ending, sizeof ending, s.pattern, i);
      // Each number is searched from the first member, since the archive may hold them in any
      // order. For i = 0, "ips%d" asks for a name that ends in ".ips0".
      if (QvlFindZipPatch(file, ending, 1, true) != 0) break;
      bool ok = ApplyZipMember(file, archive, FORMAT_IPS, headerOffset, size);
      // A second member with the same ending is opened just to learn that it exists, so it is
      // closed at once.
      if (ok && QvlFindZipPatch(file, ending, 0, false) == 0) {
        unzCloseCurrentFile(file);
        printf("WARNING: Ignoring extra .%s files!\n", ending);
      }
      if (!ok) break;
      applied = true;
    }
    if (applied) return true;
  }
  return false;
}
#endif

}  // namespace

#ifdef QVL_HAVE_MINIZIP
int QvlFindZipPatch(unzFile file, const char *ending, int restart, bool report) {
  if (!file || !ending) return -1;
  const size_t elen = strlen(ending);
  int err = restart ? unzGoToFirstFile(file) : unzGoToNextFile(file);
  while (err == UNZ_OK) {
    char name[132];
    unz_file_info info;
    // minizip leaves a name that fills the buffer without a terminator, hence the spare byte.
    // Longer names are cut at 131 bytes, and the test below then sees the cut end.
    if (unzGetCurrentFileInfo(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK) {
      name[sizeof name - 1] = 0;
      size_t nlen = strlen(name);
      // The length test keeps the index of the dot inside the name, and opening comes last so that
      // only a match is opened. The caller has to close that member.
      if (nlen > elen && name[nlen - elen - 1] == '.' && strcasecmp(name + nlen - elen, ending) == 0 &&
          unzOpenCurrentFile(file) == UNZ_OK) {
        if (report) printf("Using patch %s", name);
        return 0;
      }
    }
    err = unzGoToNextFile(file);
  }
  return -1;
}
#endif

void CMemory::ApplyRomPatches(const char *romFileName, bool header, uint32_t &size) {
  // Reset before the early return, so 0 remains when no patch applies.
  EmulatorSettings.PatchKind = 0;
  if (EmulatorSettings.NoPatch || !romFileName || !ROM) return;
  const int32_t offset = header ? 512 : 0;

  char drive[1025], dir[1025], name[1025], ext[1025], path[1025];
  QvlSplitPath(romFileName, drive, dir, name, ext);
  const bool is_zip = strcasecmp(ext, "zip") == 0 || strcasecmp(ext, ".zip") == 0;

#ifdef QVL_HAVE_MINIZIP
  unzFile zip = is_zip ? unzOpen(romFileName) : nullptr;
  // Closes the archive on every return below. When unzOpen fails, zip is null and the zip steps
  // are skipped.
  struct Closer {
    unzFile &f;
    ~Closer() {
      if (f) unzClose(f);
    }
  } closer{zip};
#else
  (void)is_zip;
#endif

  // Each format is looked for beside the image, then in its archive, then in the patch directory.
  // A success returns at once; a missing or failing patch falls through to the next place.
  QvlMakePath(path, drive, dir, name, "bps");
  if (TryFile(path, FORMAT_BPS, offset, size)) return;
#ifdef QVL_HAVE_MINIZIP
  if (zip && TryZipFirst(zip, romFileName, "bps", FORMAT_BPS, size)) return;
#endif
  if (TryPatchDir(".bps", FORMAT_BPS, offset, size)) return;

  QvlMakePath(path, drive, dir, name, "ups");
  if (TryFile(path, FORMAT_UPS, offset, size)) return;
#ifdef QVL_HAVE_MINIZIP
  if (zip && TryZipFirst(zip, romFileName, "ups", FORMAT_UPS, size)) return;
#endif
  if (TryPatchDir(".ups", FORMAT_UPS, offset, size)) return;

  QvlMakePath(path, drive, dir, name, "ips");
  if (TryFile(path, FORMAT_IPS, offset, size)) return;

  // Numbered series start at 0 and are tried only when the plain name did not apply.
  if (TrySeries(drive, dir, name, "%03d.ips", 999, offset, size)) return;
  if (TrySeries(drive, dir, name, "ips%d", -1, offset, size)) return;
  if (TrySeries(drive, dir, name, "ip%d", 9, offset, size)) return;

#ifdef QVL_HAVE_MINIZIP
  if (zip && TryZipIPS(zip, romFileName, offset, size)) return;
#endif

  if (TryPatchDir(".ips", FORMAT_IPS, offset, size)) return;
  if (TryPatchDirSeries(".%03d.ips", 999, offset, size)) return;
  if (TryPatchDirSeries(".ips%d", -1, offset, size)) return;
  if (TryPatchDirSeries(".ip%d", 9, offset, size)) return;

  // The last candidate, left out when the image name itself ends in msu1. Its outcome is not
  // needed, as nothing follows.
  if (strcasecmp(ext, "msu1") != 0 && strcasecmp(ext, ".msu1") != 0) {
    CStream *stream = MSU1OpenFile("patch.bps", true);
    if (stream) {
      printf("Using BPS patch %s.msu1", name);
      ApplyStream(stream, FORMAT_BPS, offset, size);
      stream->Close();
    }
  }
}
