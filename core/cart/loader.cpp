// Reading cartridge images: plain and gzip files, split sets, zip and JMA
// archives, copier headers, and the transforms that undo interleaving.
#include <sys/stat.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include "cart/cartridge.h"
#include "frontend.h"
#include "settings.h"
#include "cart/stream.h"
#ifdef QVL_HAVE_MINIZIP
#include <unzip.h>
#endif


// Turns a file name into a bare ROM image in memory. LoadRomFile clears the ROM area and calls
// ReadImageFiles, which picks a zip, JMA or plain reader by extension, joins the parts of a split
// set and strips each part's copier header through RemoveCopierHeader. Patches and layout
// detection then run on the joined bytes. CopierHeaderCount, NsrtRecord, RomFileName and the error
// text describe the latest read, so callers must use them before reading another image. The
// transforms at the end reorder blocks in place, mostly through a table handed to SwapBlocks.
static bool EqualsNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (tolower(uint8_t(*a)) != tolower(uint8_t(*b))) return false;
  return *a == *b;
}

// Copies the whole text or nothing: when src and its terminator do not fit, dst keeps its old
// content and the result is false.
bool QvlCopyText(char *dst, size_t size, const char *src) {
  size_t n = strlen(src);
  if (n >= size) return false;
  memcpy(dst, src, n + 1);
  return true;
}

// Steps a name to the next part of a split set, in place, so repeated calls walk through the set.
// A one-digit extension counts up, "game.1" to "game.2", and 9 ends the set. Otherwise a name such
// as "sf16071a" has its last letter raised, giving "sf16071b". False means that the name follows
// neither scheme.
bool QvlNextPartName(char *fname, char *ext) {
  if (ext[0] >= '0' && ext[0] <= '8' && ext[1] == 0) {
    ext[0]++;
    return true;
  }
  size_t len = strlen(fname);
  if ((len == 7 || len == 8) && tolower(uint8_t(fname[0])) == 's' && tolower(uint8_t(fname[1])) == 'f' &&
      isdigit(uint8_t(fname[3])) && isdigit(uint8_t(fname[4])) && isdigit(uint8_t(fname[5])) &&
      isdigit(uint8_t(fname[6])) && isalpha(uint8_t(fname[len - 1]))) {
    fname[len - 1]++;
    return true;
  }
  return false;
}

// A forced header on data shorter than a header is left alone; otherwise
// exactly size - 512 bytes move down.
uint32_t CMemory::RemoveCopierHeader(uint32_t size, uint8_t *data) {
  // Dumps come in multiples of 8 KB, so a remainder of 512 bytes marks a header: 0x80200 % 0x2000
  // is 0x200, and 0x80000 bytes remain. ForceHeader wins when both switches are set.
  bool present = EmulatorSettings.ForceHeader ||
                 ((size % 0x2000) == 0x200 && !EmulatorSettings.ForceNoHeader);
  if (!present || size < 512) return size;
  const uint8_t *h = data;
  // The record is kept only if its 8-bit sum matches the stored sum, the next byte is that sum's
  // complement and both halves of its first byte are in range. It must be copied before the
  // memmove below, which overwrites the header h points to.
  if (memcmp(h + 0x1E8, "NSRT", 4) == 0 && h[0x1EC] == 22) {
    uint8_t sum = 0;
    for (int i = 0x1D0; i < 0x1F0; i++) sum = uint8_t(sum + h[i]);
    uint8_t hi = h[0x1D0] >> 4, lo = h[0x1D0] & 0x0F;
    if (h[0x1EE] == sum && (h[0x1EF] + sum) == 255 && hi >= 1 && hi <= 3 && lo <= 13)
      memcpy(NsrtRecord, h + 0x1D0, 32);
  }
  memmove(data, data + 512, size - 512);
  CopierHeaderCount++;
  return size - 512;
}

#ifdef QVL_HAVE_MINIZIP
static bool EndsWithNoCase(const char *s, const char *tail) {
  size_t n = strlen(s), m = strlen(tail);
  return n >= m && EqualsNoCase(s + n - m, tail);
}

// Reads one opened member (at most room bytes) and closes it; false on a
// short read or a CRC error.
static bool ReadZipMember(unzFile file, uint8_t *dest, uint32_t size, uint32_t room, uint32_t &got) {
  uint32_t want = size < room ? size : room;
  int n = want ? unzReadCurrentFile(file, dest, want) : 0;
  int close = unzCloseCurrentFile(file);
  // The archive's CRC covers the complete member, so it counts only if the whole member was read.
  // A member cut at room is accepted without it.
  if (close == UNZ_CRCERROR && want == size) return false;
  // An empty read is a failure too, which covers both an empty member and a call with no room
  // left.
  if (n <= 0 || uint32_t(n) != want) return false;
  got = want;
  return true;
}

// Splits at the last dot, so "game.1" gives "game" and "1" for QvlNextPartName. Without a dot the
// whole name is the base and the extension is empty.
static void SplitMemberName(const char *name, char *base, size_t baseSize, char *ext, size_t extSize) {
  const char *dot = strrchr(name, '.');
  size_t blen = dot ? size_t(dot - name) : strlen(name);
  if (blen >= baseSize) blen = baseSize - 1;
  memcpy(base, name, blen);
  base[blen] = 0;
  snprintf(ext, extSize, "%s", dot ? dot + 1 : "");
}

// Joins the chosen member and its following parts in dest, which must hold room bytes. After a
// failure in a later part, total still counts the earlier ones, so callers must go by the return
// value.
bool QvlLoadRomFromZipBounded(const char *zipname, uint32_t &total, uint8_t *dest, uint32_t room) {
  total = 0;
  unzFile file = unzOpen(zipname);
  if (!file) return false;

  char name[128];
  char chosen[128] = "";
  uint32_t chosenSize = 0, best = 0;
  // The member is found again by its directory position: a name longer than
  // the buffer is cut short and could not be located by name.
  unz_file_pos chosenPos = {0, 0};
  int port = unzGoToFirstFile(file);
  // Looks for the member to start from: the largest one, the first among equals, unless a name
  // ending in ".1" or beginning with "program.rom" turns up, which ends the search at once. A
  // split set has to start at its first part even if another part is larger.
  while (port == UNZ_OK) {
    unz_file_info info;
    name[0] = 0;
    if (unzGetCurrentFileInfo(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
      unzClose(file);
      return false;
    }
    // minizip writes no terminator when the name fills the buffer, so one is set here by hand.
    name[sizeof name - 1] = 0;
    if (info.size_filename < sizeof name - 1) name[info.size_filename] = 0;
    uint32_t size = uint32_t(info.uncompressed_size);
    // The test uses the archive's own value, not the 32-bit copy, which could have wrapped to a
    // small number. Larger members are passed over.
    if (info.uncompressed_size <= QVL_MAX_IMAGE_BYTES) {
      if (size > best) {
        best = size;
        memcpy(chosen, name, sizeof chosen);
        chosenSize = size;
        unzGetFilePos(file, &chosenPos);
      }
      size_t len = strlen(name);
      if ((len >= 3 && strcmp(name + len - 2, ".1") == 0) || strncasecmp(name, "program.rom", 11) == 0) {
        memcpy(chosen, name, sizeof chosen);
        chosenSize = size;
        unzGetFilePos(file, &chosenPos);
        break;
      }
    }
    port = unzGoToNextFile(file);
  }
  // UNZ_OK is what the early break leaves behind, and the end of the list is the normal finish.
  // Other codes mean that the directory could not be read.
  if (port != UNZ_OK && port != UNZ_END_OF_LIST_OF_FILE) {
    unzClose(file);
    return false;
  }
  if (chosenSize == 0) {
    unzClose(file);
    return false;
  }
  // An .msu1 archive must supply program.rom. Otherwise its largest member, whatever it holds,
  // would be loaded as the ROM.
  if (strlen(zipname) > 5 && EndsWithNoCase(zipname, ".msu1") && !EqualsNoCase(chosen, "program.rom")) {
    unzClose(file);
    return false;
  }

  char base[128], ext[128];
  SplitMemberName(chosen, base, sizeof base, ext, sizeof ext);
  unz_file_info info;
  // The scan may have moved past the chosen member, so the position is restored and info, which
  // the loop below relies on for the size, is filled again.
  if (unzGoToFilePos(file, &chosenPos) != UNZ_OK ||
      unzGetCurrentFileInfo(file, &info, chosen, sizeof chosen - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile(file) != UNZ_OK) {
    unzClose(file);
    return false;
  }
  uint8_t *ptr = dest;
  for (;;) {
    uint32_t left = room - uint32_t(ptr - dest);
    uint32_t got = 0;
    if (!ReadZipMember(file, ptr, uint32_t(info.uncompressed_size), left, got)) {
      unzClose(file);
      return false;
    }
    bool cut = got < uint32_t(info.uncompressed_size);
    // The length of a cut part says nothing about a header: a larger file cut at 0x80200 bytes
    // would seem to have one and lose 512 bytes of ROM. ForceHeader still applies.
    uint32_t k = cut && !EmulatorSettings.ForceHeader ? got : Memory.RemoveCopierHeader(got, ptr);
    ptr += k;
    total += k;
    // Stopping at a full buffer matters, because another pass would ask ReadZipMember for zero
    // bytes and its failure would discard the whole image.
    if (uint32_t(ptr - dest) > 0xC001FF || uint32_t(ptr - dest) >= room) break;
    if (!QvlNextPartName(base, ext)) break;
    char next[300];
    snprintf(next, sizeof next, "%s%s%s", base, ext[0] ? "." : "", ext);
    // A next part that cannot be found or opened ends the set normally, while one that opens but
    // reads badly fails the load.
    if (unzLocateFile(file, next, 0) != UNZ_OK ||
        unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(file) != UNZ_OK)
      break;
  }
  unzClose(file);
  return true;
}

// Here dest must have room for QVL_MAX_IMAGE_BYTES.
bool QvlLoadRomFromZip(const char *zipname, uint32_t &total, uint8_t *dest) {
  return QvlLoadRomFromZipBounded(zipname, total, dest, QVL_MAX_IMAGE_BYTES);
}
#else
// Built without minizip, each zip load fails, and ReadImageFiles reports it like a bad archive.
bool QvlLoadRomFromZipBounded(const char *, uint32_t &total, uint8_t *, uint32_t) {
  total = 0;
  return false;
}
bool QvlLoadRomFromZip(const char *, uint32_t &total, uint8_t *) {
  total = 0;
  return false;
}
#endif

static char RomLoadError[128];
const char *QvlRomLoadError() { return RomLoadError; }
static void SetRomLoadError(const char *why) { snprintf(RomLoadError, sizeof RomLoadError, "%s", why); }
// Keeps the first reason: a precise one from reading the file is not replaced by a later, more
// general verdict. ReadImageFiles empties the text at its start.
void QvlSetRomLoadReason(const char *why) {
  if (!RomLoadError[0]) SetRomLoadError(why);
}

// Whether the last read took its image out of a zip archive.
static bool ReadFromZip;

// Returns the joined size without headers, or 0 with a reason set. The result can exceed maxSize
// by up to 512 bytes if no header was removed, so a caller with a hard limit must clamp it.
uint32_t CMemory::ReadImageFiles(uint8_t *dest, const char *filename, uint32_t maxSize) {
  ReadFromZip = false;
  memset(NsrtRecord, 0, sizeof NsrtRecord);
  CopierHeaderCount = 0;
  uint32_t total = 0;
  SetRomLoadError("");
  if (!filename || strlen(filename) >= sizeof RomFileName) {
    SetRomLoadError("the file name is too long");
    return 0;
  }
  if (maxSize > MAX_ROM_SIZE) maxSize = MAX_ROM_SIZE;
  // The extra 512 bytes let a full-size image be read together with its header: with a limit of
  // 0x400000, a file of 0x400200 bytes is read whole and shrinks to 0x400000.
  const uint32_t room = maxSize + 0x200;

  char drive[1025], dir[1025], fname[1025], ext[1025], path[1025];
  QvlSplitPath(filename, drive, dir, fname, ext);
  QvlMakePath(path, drive, dir, fname, ext);

  if (EqualsNoCase(ext, "zip") || EqualsNoCase(ext, "msu1")) {
    if (!QvlLoadRomFromZipBounded(path, total, dest, room)) {
      QvlShowMessage(MSG_ERROR, 1, "Invalid Zip archive.");
      SetRomLoadError("not a Zip archive with a ROM image in it");
      return 0;
    }
    QvlCopyText(RomFileName, sizeof RomFileName, path);
    ReadFromZip = true;
  } else if (EqualsNoCase(ext, "jma")) {
    uint32_t size = QvlLoadRomFromJma(path, dest);
    if (size == 0 || size > QVL_MAX_IMAGE_BYTES) {
      QvlShowMessage(MSG_ERROR, 1, "Invalid JMA archive.");
      SetRomLoadError("not a JMA archive with a ROM image in it");
      return 0;
    }
    total = RemoveCopierHeader(size, dest);
    QvlCopyText(RomFileName, sizeof RomFileName, path);
  } else {
    struct stat st;
    if (stat(path, &st) != 0) {
      SetRomLoadError(strerror(errno));
      return 0;
    }
    if (S_ISDIR(st.st_mode)) {
      SetRomLoadError("it is a directory");
      return 0;
    }
    CFileStream *fp = QvlOpenFileStream(path, "rb");
    if (!fp) {
      SetRomLoadError(errno ? strerror(errno) : "it cannot be opened");
      return 0;
    }
    // Set before the loop changes path, so a split set is known by the name of its first part.
    QvlCopyText(RomFileName, sizeof RomFileName, path);
    uint8_t *ptr = dest;
    for (;;) {
      uint32_t left = room - uint32_t(ptr - dest);
      int32_t n = fp->Read(ptr, left);
      // A part cut at the room left is not its file's size: the size rule
      // for headers does not apply to it.
      bool cut = n >= 0 && uint32_t(n) == left && fp->GetChar() >= 0;
      // A compressed part that ends early or fails its check is no image,
      // whatever it gave before.
      if (const char *why = fp->ReadError()) {
        SetRomLoadError(why);
        fp->Close();
        return 0;
      }
      fp->Close();
      if (n < 0) n = 0;
      uint32_t k = cut && !EmulatorSettings.ForceHeader ? uint32_t(n) : RemoveCopierHeader(uint32_t(n), ptr);
      ptr += k;
      total += k;
      if (uint32_t(ptr - dest) >= room) break;
      if (!QvlNextPartName(fname, ext)) break;
      QvlMakePath(path, drive, dir, fname, ext);
      fp = QvlOpenFileStream(path, "rb");
      if (!fp) break;
    }
  }

  // Also reached by a file of exactly 512 bytes, which is taken for a header and leaves nothing.
  if (total == 0) {
    SetRomLoadError("the file is empty");
    return 0;
  }
  if (CopierHeaderCount == 0)
    QvlShowMessage(MSG_INFO, 2, "No ROM file header found.");
  else if (CopierHeaderCount == 1)
    QvlShowMessage(MSG_INFO, 2, "Found ROM file header (and ignored it).");
  else
    QvlShowMessage(MSG_INFO, 2, "Found multiple ROM file headers (and ignored them).");
  return total;
}

static const uint32_t kSmallestImage = 0x8000;

bool CMemory::LoadRomFile(const char *filename) {
  if (!filename || !filename[0] || !ROM) return false;
  QvlAutoSaveOops(0);
  // The old cheats give their bytes back while the old image is still mapped.
  QvlDeleteAllCheatGroups();
  // Each pass clears the ROM area and reads the file again, so the second detection starts from
  // the file's bytes and not from what the first one left there.
  for (int pass = 0; pass < 2; pass++) {
    memset(ROM, 0, MAX_ROM_SIZE);
    memset(&MultiCartInfo, 0, sizeof MultiCartInfo);
    uint32_t size = ReadImageFiles(ROM, filename, MAX_ROM_SIZE);
    if (size == 0) return false;
    // Less than one 32 KB bank cannot hold the cartridge header and vectors
    // that every layout reads.
    if (size < kSmallestImage) {
      if (ReadFromZip) {
        QvlShowMessage(MSG_ERROR, 1, "Invalid Zip archive.");
        SetRomLoadError("not a Zip archive with a ROM image in it");
      } else {
        char why[96];
        snprintf(why, sizeof why, "it is too small to be a ROM image (%u bytes)", unsigned(size));
        SetRomLoadError(why);
      }
      return false;
    }
    ApplyRomPatches(filename, CopierHeaderCount != 0, size);
    if (DetectRomLayout(size)) return true;
  }
  // A rejected guess forces the plain layout, so the second pass always
  // settles; this is only reached if detection changes that.
  return false;
}

// ---- Transforms

// table[i] names the block whose content should end up at position i.
static void SwapBlocks(uint8_t *base, uint16_t *table, uint32_t count, uint32_t blockSize, uint8_t *tmp,
                       bool searchFromSelf) {
  // Positions below i are final. With table {2, 0, 3, 1}, blocks A B C D become C B A D, then C A
  // B D, then C A D B. A block already in its place is either skipped or, with searchFromSelf,
  // copied onto itself, hence the memmove.
  for (uint32_t i = 0; i < count; i++) {
    for (uint32_t p = searchFromSelf ? i : i + 1; p < count; p++) {
      if (table[p] == i) {
        uint32_t j = table[i];
        memcpy(tmp, base + size_t(i) * blockSize, blockSize);
        memmove(base + size_t(i) * blockSize, base + size_t(j) * blockSize, blockSize);
        memcpy(base + size_t(j) * blockSize, tmp, blockSize);
        // The old content of position i now lies at j, so the entry that wanted it is pointed
        // there.
        table[p] = table[i];
        table[i] = uint16_t(i);
        break;
      }
    }
  }
}

// Takes a size in bytes and works on whole 64 KB banks; a remainder stays as it is. Each bank gets
// its lower 32 KB from the second half of the image and its upper 32 KB from the first, so a
// single bank just has its halves swapped. If memory runs out the image is left unchanged.
void QvlDeinterleave(uint32_t count, uint8_t *base) {
  EmulatorSettings.FontColour = 0x07E0;
  uint32_t n = count / 0x10000;
  if (n == 0) return;
  std::unique_ptr<uint16_t[]> table(new (std::nothrow) uint16_t[2 * n]);
  std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[0x8000]);
  if (!table || !tmp) return;
  for (uint32_t i = 0; i < n; i++) {
    table[2 * i] = uint16_t(n + i);
    table[2 * i + 1] = uint16_t(i);
  }
  SwapBlocks(base, table.get(), 2 * n, 0x8000, tmp.get(), false);
}

// The two map flags are exchanged even when the image is too small to reorder. For 3 MB or more,
// the three 512 KB blocks from 0x180000 are rotated, the first going last, before the first 3 MB
// are deinterleaved.
void QvlDeinterleaveGD24(uint32_t size, uint8_t *base) {
  uint8_t t = Memory.LoROM;
  Memory.LoROM = Memory.HiROM;
  Memory.HiROM = t;
  if (size < 0x300000) return;
  std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[0x80000]);
  if (!tmp) return;
  memcpy(tmp.get(), base + 0x180000, 0x80000);
  memmove(base + 0x180000, base + 0x200000, 0x80000);
  memmove(base + 0x200000, base + 0x280000, 0x80000);
  memcpy(base + 0x280000, tmp.get(), 0x80000);
  QvlDeinterleave(0x300000, base);
}

void QvlDeinterleaveType2(uint32_t romSize, uint8_t *base) {
  EmulatorSettings.FontColour = 0xFB86;
  uint32_t b = romSize / 0x10000;
  uint32_t c;
  // Rounds the bank count up to a power of two, so 24 banks are treated as 32. One bank or less
  // needs no work, and 128 is the size of the table below.
  if (b > 64) c = 128;
  else if (b <= 1) c = 0;
  else {
    c = 1;
    while (c < b) c <<= 1;
  }
  if (c == 0) return;
  // The treated banks must lie inside the ROM area.
  while (c > 1 && size_t(c) * 0x10000 > QVL_MAX_IMAGE_BYTES) c >>= 1;
  std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[0x10000]);
  if (!tmp) return;
  uint16_t table[128];
  // Swaps the two low bit pairs of the bank number within each group of 16: bank 1 takes the
  // content of bank 4 and bank 4 that of bank 1, while bank 5 stays.
  for (uint32_t i = 0; i < c; i++)
    table[i] = uint16_t((i & ~0xFu) | ((i & 3) << 2) | ((i >> 2) & 3));
  SwapBlocks(base, table, c, 0x10000, tmp.get(), false);
}

static void Deinterleave4MBWindow(uint8_t *base) {
  std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[0x8000]);
  if (!tmp) return;
  uint16_t table[128];
  for (uint32_t k = 0; k < 64; k++) {
    table[2 * k] = uint16_t(64 + k);
    table[2 * k + 1] = uint16_t(k);
  }
  SwapBlocks(base, table, 128, 0x8000, tmp.get(), true);
}

void QvlDeinterleave4MB(uint32_t romSize, uint8_t *base, bool headerHigh) {
  EmulatorSettings.FontColour = 0x07E0;
  if (romSize > 0x400000 && romSize <= CMemory::MAX_ROM_SIZE) {
    uint32_t rest = romSize - 0x400000;
    // The 4 MB window and the rest are separate interleaved pieces. The flag tells which comes
    // first: a 6 MB image has its 2 MB rest at 0x400000 if set, or at the start if not.
    if (headerHigh) {
      Deinterleave4MBWindow(base);
      QvlDeinterleave(rest, base + 0x400000);
    } else {
      QvlDeinterleave(rest, base);
      Deinterleave4MBWindow(base + rest);
    }
    EmulatorSettings.FontColour = 0x07E0;
  }
  Memory.LoROM = 0;
  Memory.HiROM = 1;
}

void QvlRotateSwappedImage(uint32_t romSize, uint8_t *base) {
  if (romSize <= 0x400000 || romSize > CMemory::MAX_ROM_SIZE) return;
  uint32_t m = romSize - 0x400000;
  std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[m]);
  if (!tmp) return;
  QvlShowMessage(MSG_INFO, 5, "Fixing swapped ExHiROM...");
  // Moves the first m bytes behind the 4 MB that follow them. For 6 MB, the first 2 MB are saved,
  // 4 MB slide down over them, and the saved part lands at 0x400000. The slide overlaps itself, so
  // it needs memmove.
  memcpy(tmp.get(), base, m);
  memmove(base, base + m, 0x400000);
  memcpy(base + 0x400000, tmp.get(), m);
}
