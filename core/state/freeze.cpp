// Whole freeze states: the writer, the checking reader that touches the
// machine only once everything was read, the file operations, the "oops"
// state and the memory-buffer operations of the rewind ring.
#include "state/freeze.h"
#include <unistd.h>
#include <zlib.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include "cart/stream.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/directories.h"
#include "state/freeze_internal.h"
#include "state/movie.h"
#include "state/snapshot.h"

// QvlReadFreezeState sets this once a state has passed its checks and before the pre_reset, reset
// and post_load steps, so code run by those can tell which version is being loaded. A refused
// state leaves it as it was.
int FreezeLoadVersion = FREEZE_VERSION;

namespace {

// The writer adds a colon, four digits and a line feed, which makes a header of 14 bytes: magic at
// 0-7, colon at 8, version digits at 9-12, line feed at 13.
const char kMagic[] = "#!qvlsnp";
// The movie input of a state may be long, but not without bound.
const uint32_t kMaxMovieBlock = 64u << 20;

// The freeze-state picture: 512 x 478 pixels of three 5-bit bytes.
struct FreezeScreenshot {
  uint16_t Width;
  uint16_t Height;
  uint8_t Interlaced;
  // Rows are packed at Width pixels, not at 512, so pixel (x, y) starts at (y * Width + x) * 3. In
  // a picture 256 wide, pixel (2, 1) starts at byte 774.
  uint8_t Data[512 * 478 * 3];
};
const StateFieldSpec ScreenshotFields[] = {
    QVL_INT(FreezeScreenshot, Width), QVL_INT(FreezeScreenshot, Height),
    QVL_INT(FreezeScreenshot, Interlaced), QVL_ARRAY(FreezeScreenshot, Data)};

// Gives the size of the raw movie input, which travels in a block of its own; the reader must know
// this value before it accepts that block.
struct MovieRecord {
  uint32_t MovieInputDataSize;
};
const StateFieldSpec MovieFields[] = {QVL_INT(MovieRecord, MovieInputDataSize)};

int32_t OopsTimer = -1;
// A separate flag is needed because each 32-bit value, -1 included, is also a possible clock
// value.
bool OopsTimerSet = false;

// Without a frame buffer the block is still written, with the current size and black pixels,
// because the new structure starts out zeroed.
void WriteScreenshotBlock(CStream *stream) {
  std::unique_ptr<FreezeScreenshot> shot(new FreezeScreenshot());
  uint32_t w = PpuInternalState.RenderedWidth, h = PpuInternalState.RenderedHeight;
  if (w > 512) w = 512;
  if (h > 478) h = 478;
  shot->Width = uint16_t(w);
  shot->Height = uint16_t(h);
  shot->Interlaced = PpuInternalState.Interlace;
  const uint16_t *src = GraphicsState.MainColourBuffer;
  if (src) {
    uint8_t *out = shot->Data;
    for (uint32_t y = 0; y < h; y++, src += GraphicsState.FrameStridePixels)
      for (uint32_t x = 0; x < w; x++) {
        // Red is in bits 11-15, green in 5-10 and blue in 0-4. The lowest green bit is dropped to
        // leave five: 0x07E0 is stored as 0, 31, 0.
        uint16_t p = src[x];
        *out++ = uint8_t(p >> 11);
        *out++ = uint8_t((p >> 6) & 0x1F);
        *out++ = uint8_t(p & 0x1F);
      }
  }
  WriteRecordBlock(stream, "SHO", shot.get(), ScreenshotFields, QVL_FIELD_COUNT(ScreenshotFields));
}

// Puts a stored picture into the frame buffer, halving what exceeds it.
void ApplyScreenshot(const FreezeScreenshot &shot) {
  uint32_t w = shot.Width > 512 ? 512 : shot.Width, h = shot.Height > 478 ? 478 : shot.Height;
  bool halveX = shot.Width > 512, halveY = shot.Height > 478 && shot.Height >= 240;
  PpuInternalState.RenderedWidth = w;
  PpuInternalState.RenderedHeight = h;
  PpuInternalState.Interlace = shot.Interlaced;
  uint16_t *dst = GraphicsState.MainColourBuffer;
  if (!dst) return;
  const uint32_t stride = GraphicsState.FrameStridePixels;
  const uint8_t *row = shot.Data;
  const uint8_t *end = shot.Data + sizeof shot.Data;
  for (uint32_t y = 0; y < h; y++) {
    if (halveY && 2 * y + 1 >= shot.Height) break;
    const uint8_t *s = row;
    for (uint32_t x = 0; x < w && s + 3 <= end; x++) {
      uint32_t r = s[0], g = s[1], b = s[2];
      if (halveX) {
        if (2 * x + 1 >= shot.Width || s + 6 > end) break;
        r = (r + s[3]) >> 1, g = (g + s[4]) >> 1, b = (b + s[5]) >> 1;
        s += 6;
      } else {
        s += 3;
      }
      // Green needs six bits again, so its top bit is repeated as the lowest: 31 gives 0x07E0,
      // while 15 gives 0x03C0.
      dst[y * stride + x] = uint16_t((r & 0x1F) << 11 | (g & 0x1F) << 6 | (g & 0x10) << 1 | (b & 0x1F));
    }
    row += size_t(shot.Width) * 3 * (halveY ? 2 : 1);
  }
  // Blanks the rows below the picture, or the end of a taller earlier frame would stay visible.
  // The buffer must hold 478 rows of the stride.
  for (uint32_t y = h; y < 478; y++) memset(dst + y * stride, 0, stride * 2);
}

// A block read while loading.
struct ReadCopy {
  // Null until the block has been read, which makes it both the test for a duplicate and the test
  // for an absent block.
  const FreezeBlock *block = nullptr;
  std::vector<uint8_t> data;
  // The length given in the file, before the payload was cut or padded to the size expected here.
  uint32_t stored = 0;
};

// Reads a payload of length bytes into out (at most capacity kept, the rest
// dropped in chunks); false on a short read.
bool ReadPayload(CStream *stream, uint32_t length, uint32_t capacity, std::vector<uint8_t> &out) {
  uint32_t keep = length < capacity ? length : capacity;
  // The result is capacity bytes long whatever the stored length, so callers can copy the full
  // size without a further test. With capacity 100, a payload of 60 ends in 40 zeros, and one of
  // 150 has its last 50 bytes skipped.
  out.assign(capacity, 0);
  // Grow as data arrives so a forged length cannot make us allocate it whole.
  uint32_t done = 0;
  while (done < keep) {
    uint32_t n = keep - done < 65536 ? keep - done : 65536;
    if (stream->Read(out.data() + done, n) != int32_t(n)) return false;
    done += n;
  }
  // Skipping the surplus leaves the stream at the next block header.
  return QvlSkipPayload(stream, length - keep);
}

// The buffer is never sized more than 65536 bytes ahead of the data read, so a large length in a
// short file fails early. A payload of 150000 bytes arrives as 65536, 65536 and 18928.
bool ReadPayloadGrowing(CStream *stream, uint32_t length, std::vector<uint8_t> &out) {
  out.clear();
  uint32_t done = 0;
  while (done < length) {
    uint32_t n = length - done < 65536 ? length - done : 65536;
    out.resize(done + n);
    if (stream->Read(out.data() + done, n) != int32_t(n)) return false;
    done += n;
  }
  return true;
}

// The stored pointers of a decoded record against their bounds.
bool PointersInBounds(const FreezeBlock &b, const uint8_t *record) {
  for (int32_t i = 0; i < b.pointer_bound_count; i++) {
    const StatePointerBound &bound = b.pointer_bounds[i];
    const StateFieldSpec *f = nullptr;
    for (int32_t k = 0; k < b.field_count; k++)
      if (b.fields[k].kind == FieldPointerOffset && b.fields[k].record_offset == bound.record_offset) f = &b.fields[k];
    // A bound without a matching pointer field in the table has nothing to be compared with and is
    // passed over.
    if (!f) continue;
    const uint8_t *p, *ref;
    // The record is a plain byte buffer, so both pointers are copied out; reading them through a
    // cast could hit an unaligned address.
    memcpy(&p, record + f->record_offset, sizeof p);
    memcpy(&ref, record + f->reference_offset, sizeof ref);
    if (!QvlFreezePointerInRange(p, ref, bound.size)) return false;
  }
  return true;
}

// The text header and the name block; name gets up to 1024 bytes and a
// terminator.
int ReadStateStart(CStream *stream, int *version, uint8_t name[1025]) {
  uint8_t header[14];
  if (stream->Read(header, 14) != 14 || memcmp(header, kMagic, 8) != 0) return FREEZE_WRONG_FORMAT;
  int v = 0;
  for (int i = 9; i < 13; i++) {
    if (!isdigit(header[i])) return FREEZE_WRONG_FORMAT;
    v = v * 10 + (header[i] - '0');
  }
  // Refuses states newer than this code writes as well as those older than the oldest supported
  // version, before the name block is read.
  if (v > FREEZE_VERSION || v < FREEZE_OLDEST_VERSION) return FREEZE_WRONG_VERSION;
  *version = v;
  int result = ReadBlock(stream, "NAM", name, 1024);
  // A name that fills all 1024 bytes may come without a terminator; the extra byte of the buffer
  // supplies one.
  name[1024] = 0;
  return result;
}

// Compares file names without their directories, so a game that was moved still matches, while a
// renamed one does not.
bool SameGame(const char *stored) {
  return strcmp(QvlStateBasename(stored), QvlStateBasename(Memory.RomFileName)) == 0;
}

}  // namespace

// The result points into path and lives only as long as it does. "/games/a.bin" gives "a.bin"; a
// path ending in a slash gives the empty string.
const char *QvlStateBasename(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Seconds, cut to the low 32 bits; callers should compare two readings by unsigned subtraction.
uint32_t QvlStateClock() { return uint32_t(uint64_t(time(nullptr))); }

// Writes to a temporary file beside the target and renames it only after each write and the close
// succeeded. The result of making the directory is not tested, because a missing directory makes
// the open fail.
bool QvlWriteFileSafely(const char *name, const uint8_t *data, size_t size, bool compress) {
  QvlMakeParentDirectory(name);
  std::string tmp = std::string(name) + ".tmp";
  bool ok;
  if (compress) {
    gzFile f = gzopen(tmp.c_str(), "wb");
    ok = f != nullptr;
    size_t done = 0;
    while (ok && done < size) {
      // gzwrite takes an unsigned length but returns an int, so a chunk is held to 2^30 bytes, a
      // count that fits both.
      unsigned n = size - done > (1u << 30) ? (1u << 30) : unsigned(size - done);
      ok = gzwrite(f, data + done, n) == int(n);
      done += n;
    }
    // Closing writes out what zlib still buffers, so the file is complete only if this succeeds
    // too.
    if (f && gzclose(f) != Z_OK) ok = false;
  } else {
    FILE *f = fopen(tmp.c_str(), "wb");
    ok = f && fwrite(data, 1, size, f) == size;
    if (f && fflush(f) != 0) ok = false;
    if (f && fclose(f) != 0) ok = false;
  }
  // The rename replaces the old file in one step; until then the previous save is still in place
  // under its name.
  if (ok && rename(tmp.c_str(), name) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// The output is a header, the name block, one block per present unit, then the optional picture
// and movie blocks. The size count and the real save both go through here, so the pre_save hooks
// run on each pass.
void QvlWriteFreezeState(CStream *stream) {
  QvlRegisterConsoleFreezeBlocks();
  char header[32];
  snprintf(header, sizeof header, "%s:%04d\n", kMagic, FREEZE_VERSION);
  stream->Write(header, 14);
  // The terminator is counted and stored with the name.
  uint32_t nameLength = uint32_t(strlen(Memory.RomFileName)) + 1;
  snprintf(header, sizeof header, "NAM:%06u:", unsigned(nameLength));
  stream->Write(header, 11);
  stream->Write(Memory.RomFileName, nameLength);

  for (const FreezeBlock &b : QvlFreezeBlocks()) {
    // Entries without a name hold no data to save; they exist for their hooks, which the reader
    // runs after a load.
    if (!b.name || (b.present && !b.present())) continue;
    if (b.pre_save) b.pre_save();
    if (b.fields) {
      WriteRecordBlock(stream, b.name, b.record, b.fields, b.field_count);
    } else if (b.raw) {
      uint8_t *data = b.raw();
      if (data) {
        WriteRawBlock(stream, b.name, data, b.raw_size);
      } else {  // a memory not allocated yet saves as zeros
        std::vector<uint8_t> zero(b.raw_size);
        WriteRawBlock(stream, b.name, zero.data(), b.raw_size);
      }
    }
  }
  if (EmulatorSettings.SnapshotScreenshots) WriteScreenshotBlock(stream);
  if (QvlMovieActive()) {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    QvlMovieWriteStateBlock(&data, &size);
    if (data) {
      MovieRecord m{size};
      // The size record has to precede the data, because the reader skips a "MID" block that no
      // "MOV" block came before.
      WriteRecordBlock(stream, "MOV", &m, MovieFields, 1);
      WriteRawBlock(stream, "MID", data, size);
      // The buffer is handed over by the movie code and has to be freed here.
      free(data);
    }
  }
}

// Works in two stages. The first reads all blocks into copies and checks them; an error return
// there comes before this function has changed a machine record. The second resets the machine and
// applies the copies, and it has no error return.
int QvlReadFreezeState(CStream *stream) {
  QvlRegisterConsoleFreezeBlocks();
  int version = 0;
  uint8_t name[1025];
  int result = ReadStateStart(stream, &version, name);
  if (result != FREEZE_OK) return result;

  std::vector<FreezeBlock> &blocks = QvlFreezeBlocks();
  // Runs parallel to the block table, index for index, and keeps pointers into it, so the table
  // must not grow or shrink until the load is done.
  std::vector<ReadCopy> copies(blocks.size());
  std::unique_ptr<FreezeScreenshot> shot;
  std::vector<uint8_t> movieData;
  bool haveMovieRecord = false, haveMovieData = false;
  uint32_t movieSize = 0;

  // Blocks come in any order; unknown ones and those of units this
  // cartridge lacks are skipped. A header that does not parse ends the state.
  char found[4];
  uint32_t length;
  while (QvlReadBlockHeader(stream, found, &length)) {
    if (strcmp(found, "SHO") == 0) {
      std::vector<uint8_t> payload;
      // The expected length depends on the version, since the field table is measured as that
      // version stored it.
      uint32_t cap = QvlFreezePayloadLength(ScreenshotFields, QVL_FIELD_COUNT(ScreenshotFields), version);
      if (!ReadPayload(stream, length, cap, payload)) return FREEZE_WRONG_FORMAT;
      shot.reset(new FreezeScreenshot());
      ApplyRecordCopy(shot.get(), ScreenshotFields, QVL_FIELD_COUNT(ScreenshotFields), payload.data(),
                      uint32_t(payload.size()), version);
      // A picture larger than its data is dropped, not drawn from past it.
      if (uint64_t(shot->Width) * shot->Height * 3 > sizeof shot->Data) shot.reset();
      continue;
    }
    if (strcmp(found, "MOV") == 0) {
      std::vector<uint8_t> payload;
      if (!ReadPayload(stream, length, 4, payload)) return FREEZE_WRONG_FORMAT;
      MovieRecord m{};
      ApplyRecordCopy(&m, MovieFields, 1, payload.data(), 4, version);
      movieSize = m.MovieInputDataSize;
      haveMovieRecord = true;
      continue;
    }
    if (strcmp(found, "MID") == 0) {
      // Data without a size record before it, or with a size of zero or above the limit, is
      // skipped. The load then fails only if a movie is active.
      if (!haveMovieRecord || movieSize > kMaxMovieBlock || movieSize == 0) {
        if (!QvlSkipPayload(stream, length)) return FREEZE_WRONG_FORMAT;
        continue;
      }
      uint32_t keep = length < movieSize ? length : movieSize;
      if (!ReadPayloadGrowing(stream, keep, movieData) || !QvlSkipPayload(stream, length - keep))
        return FREEZE_WRONG_FORMAT;
      // Data shorter than the recorded size is padded with zeros, so the movie code gets exactly
      // movieSize bytes.
      movieData.resize(movieSize, 0);
      haveMovieData = true;
      continue;
    }
    size_t index = 0;
    // Four bytes take in the terminator, so a longer table name cannot match by its first three
    // letters.
    for (; index < blocks.size(); index++)
      if (blocks[index].name && memcmp(blocks[index].name, found, 4) == 0) break;
    if (index == blocks.size() || (blocks[index].present && !blocks[index].present())) {
      if (!QvlSkipPayload(stream, length)) return FREEZE_WRONG_FORMAT;
      continue;
    }
    const FreezeBlock &b = blocks[index];
    // A block with a field table has a length that depends on the version; a raw memory has its
    // fixed size.
    uint32_t cap = b.fields ? QvlFreezePayloadLength(b.fields, b.field_count, version) : b.raw_size;
    ReadCopy &c = copies[index];
    if (c.block) return FREEZE_WRONG_FORMAT;  // the same block twice
    if (!ReadPayload(stream, length, cap, c.data)) return FREEZE_WRONG_FORMAT;
    c.block = &b;
    c.stored = length;
  }

  // Every present unit's block must be there, and every value must hold.
  for (size_t i = 0; i < blocks.size(); i++) {
    const FreezeBlock &b = blocks[i];
    if (!b.name || (b.present && !b.present())) continue;
    // A present unit without a block would keep its reset values beside loaded ones, so the state
    // is refused.
    if (!copies[i].block) return FREEZE_ABSENT;
    if (b.fields && (b.check || b.pointer_bound_count > 0)) {
      // The check works on a scratch copy that starts from the live record, so bytes the field
      // table does not set hold their live values, and the live record itself stays unchanged.
      std::vector<uint8_t> record(b.record_size);
      memcpy(record.data(), b.record, b.record_size);
      ApplyRecordCopy(record.data(), b.fields, b.field_count, copies[i].data.data(),
                      uint32_t(copies[i].data.size()), version);
      if (!PointersInBounds(b, record.data())) return FREEZE_WRONG_FORMAT;
      if (b.check && !b.check(record.data(), version)) return FREEZE_WRONG_FORMAT;
    } else if (b.check && !b.check(copies[i].data.data(), version)) {
      return FREEZE_WRONG_FORMAT;
    }
  }

  // The movie gets its data before the reset, so a state that does not fit the movie is refused
  // while the machine still runs on as before.
  if (QvlMovieActive()) {
    if (!haveMovieRecord || !haveMovieData) return FREEZE_NOT_MOVIE_STATE;
    result = QvlMovieApplyStateBlock(movieData.data(), uint32_t(movieData.size()));
    if (result != FREEZE_OK) return result;
  }

  // Another game's name only brings a warning; loading goes on, since the block checks have
  // already passed.
  if (!SameGame(reinterpret_cast<const char *>(name))) {
    static char warning[256];
    snprintf(warning, sizeof warning, "Snapshot is of another game: %.200s",
             QvlStateBasename(reinterpret_cast<const char *>(name)));
    QvlShowMessage(MSG_WARNING, 24, warning);
  }

  // From here on the state is known good: replace the machine.
  FreezeLoadVersion = version;
  for (size_t i = 0; i < blocks.size(); i++)
    if (copies[i].block && blocks[i].pre_reset) blocks[i].pre_reset();
  // The reset has to come before the copies are applied, or it would wipe out loaded values.
  QvlReset();
  for (size_t i = 0; i < blocks.size(); i++) {
    const FreezeBlock &b = blocks[i];
    ReadCopy &c = copies[i];
    if (!c.block) continue;
    if (b.fields) {
      ApplyRecordCopy(b.record, b.fields, b.field_count, c.data.data(), uint32_t(c.data.size()), version);
    } else if (b.raw) {
      // The copy is always padded or cut to raw_size, so the length the file really held is passed
      // on separately.
      if (strcmp(b.name, "SND") == 0) FreezeSoundLength = c.stored;
      uint8_t *dst = b.raw();
      if (dst) memcpy(dst, c.data.data(), b.raw_size);
    }
  }
  // The hooks run in a loop of their own, after the last copy, so a hook can rely on the loaded
  // values of other blocks.
  for (size_t i = 0; i < blocks.size(); i++) {
    const FreezeBlock &b = blocks[i];
    // An entry with a name runs its hook only if its block was loaded; one without a name has no
    // block and goes by present alone.
    bool run = b.name ? copies[i].block != nullptr : (!b.present || b.present());
    if (run && b.post_load) b.post_load(version);
  }
  if (haveMovieData && QvlMovieActive()) QvlMovieTextAfterLoad();
  // Comes after the hooks, so the picture size and interlace setting of the state are the last
  // ones written.
  if (shot) ApplyScreenshot(*shot);
  return FREEZE_OK;
}

// Reads only the start of the state and its first picture, without touching the machine. The other
// blocks are skipped unchecked, and the outputs are set only on success.
int QvlReadFreezeScreenshot(CStream *stream, std::vector<uint16_t> *image, uint32_t *width, uint32_t *height) {
  int version = 0;
  uint8_t name[1025];
  int result = ReadStateStart(stream, &version, name);
  if (result != FREEZE_OK) return result;
  char found[4];
  uint32_t length;
  while (QvlReadBlockHeader(stream, found, &length)) {
    if (strcmp(found, "SHO") != 0) {
      if (!QvlSkipPayload(stream, length)) return FREEZE_WRONG_FORMAT;
      continue;
    }
    std::vector<uint8_t> payload;
    uint32_t cap = QvlFreezePayloadLength(ScreenshotFields, QVL_FIELD_COUNT(ScreenshotFields), version);
    if (!ReadPayload(stream, length, cap, payload)) return FREEZE_WRONG_FORMAT;
    std::unique_ptr<FreezeScreenshot> shot(new FreezeScreenshot());
    ApplyRecordCopy(shot.get(), ScreenshotFields, QVL_FIELD_COUNT(ScreenshotFields), payload.data(),
                    uint32_t(payload.size()), version);
    uint32_t w = shot->Width > 512 ? 512 : shot->Width, h = shot->Height > 478 ? 478 : shot->Height;
    // Rows are Width pixels apart even where the result is cut to 512, so the full width counts in
    // the test that the last row lies within Data.
    if (uint64_t(shot->Width) * h * 3 > sizeof shot->Data) return FREEZE_WRONG_FORMAT;
    image->assign(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        // Steps by the stored width and takes the first w pixels of each row: a wider picture is
        // cropped here, not halved.
        const uint8_t *p = &shot->Data[(size_t(y) * shot->Width + x) * 3];
        uint32_t r = p[0] & 0x1F, g = p[1] & 0x1F, b = p[2] & 0x1F;
        (*image)[size_t(y) * w + x] = uint16_t(r << 11 | g << 6 | b | ((g << 1) & 0x20));
      }
    *width = w;
    *height = h;
    return FREEZE_OK;
  }
  return FREEZE_ABSENT;
}

bool QvlLoadFreezeScreenshot(const char *filename, std::vector<uint16_t> *image, uint32_t *width, uint32_t *height) {
  CFileStream *stream = QvlOpenFileStream(filename, "rb");
  if (!stream) {
    static char text[1100];
    snprintf(text, sizeof text, "Snapshot %s does not exist", QvlStateBasename(filename));
    QvlShowMessage(MSG_INFO, 24, text);
    return false;
  }
  int result = QvlReadFreezeScreenshot(stream, image, width, height);
  stream->Close();
  // Handled apart from the other errors, because QvlReportFreezeError would call a sound state
  // without a picture damaged.
  if (result == FREEZE_ABSENT) {
    static char text[1100];
    snprintf(text, sizeof text, "Snapshot %s holds no picture", QvlStateBasename(filename));
    QvlShowMessage(MSG_INFO, 24, text);
  } else if (result != FREEZE_OK) {
    QvlReportFreezeError(result, filename);
  }
  return result == FREEZE_OK;
}

// Whether the file begins as a freeze state does: a file that does and still
// cannot be read is damaged or cut short, not of another format.
static bool BeginsAsFreezeState(const char *name) {
  CFileStream *stream = name ? QvlOpenFileStream(name, "rb") : nullptr;
  if (!stream) return false;
  char magic[8];
  const bool ours = stream->Read(magic, 8) == 8 && memcmp(magic, kMagic, 8) == 0;
  stream->Close();
  return ours;
}

// Only the two codes that a cut file can produce make it look into the file again; other codes go
// straight to their message. The text is static, so the pointer given to QvlShowMessage stays
// valid after the return.
void QvlReportFreezeError(int code, const char *name) {
  static char text[256];
  if ((code == FREEZE_WRONG_FORMAT || code == FREEZE_ABSENT) && BeginsAsFreezeState(name)) {
    snprintf(text, sizeof text, "Snapshot %.200s is damaged or cut short", QvlStateBasename(name));
    QvlShowMessage(MSG_ERROR, 15, text);
    return;
  }
  switch (code) {
    case FREEZE_WRONG_FORMAT: QvlShowMessage(MSG_ERROR, 15, "File not in Quorvel snapshot format"); break;
    case FREEZE_WRONG_VERSION: QvlShowMessage(MSG_ERROR, 16, "Incompatible snapshot version"); break;
    case FREEZE_NOT_FROM_MOVIE: QvlShowMessage(MSG_ERROR, 28, "Snapshot not from this movie"); break;
    case FREEZE_NOT_MOVIE_STATE: QvlShowMessage(MSG_ERROR, 29, "Not a movie snapshot"); break;
    case FREEZE_INCONSISTENT_MOVIE: QvlShowMessage(MSG_ERROR, 30, "Snapshot inconsistent with movie"); break;
    default:
      snprintf(text, sizeof text, "ROM image \"%.200s\" for snapshot not found", QvlStateBasename(name));
      QvlShowMessage(MSG_ERROR, 17, text);
  }
}

// Runs the complete writer into a stream that only counts, so the size covers the picture and
// movie blocks as they are now. It holds only until the settings, the movie or the picture change.
uint32_t QvlFreezeStateSize() {
  CNullStream counter;
  QvlWriteFreezeState(&counter);
  return uint32_t(counter.Size());
}

namespace {
// A memory stream that remembers whether anything did not fit.
class CCountingBufferStream : public CMemoryStream {
 public:
  CCountingBufferStream(uint8_t *buffer, uint32_t size) : CMemoryStream(buffer, size) {}
  int32_t Write(const void *buffer, uint32_t size) override {
    int32_t n = CMemoryStream::Write(buffer, size);
    // A short write would otherwise go unnoticed, as the writer does not look at the results of
    // its writes. The flag stays set once raised.
    if (n != int32_t(size)) Overflowed = true;
    return n;
  }
  bool Overflowed = false;
};
}  // namespace

// Returns 1 for success and 0 for a buffer too small, not a FREEZE_ code. written may be null; it
// is also set when the state did not fit.
int QvlFreezeToBuffer(uint8_t *buffer, uint32_t size, uint32_t *written) {
  CCountingBufferStream stream(buffer, size);
  QvlWriteFreezeState(&stream);
  if (written) *written = uint32_t(stream.Tell());
  // A state larger than the buffer would be cut short: report it.
  return stream.Overflowed ? 0 : 1;
}

// Unlike its counterpart, returns a FREEZE_ code, where FREEZE_OK means success.
int QvlUnfreezeFromBuffer(const uint8_t *buffer, uint32_t size) {
  CMemoryStream stream(buffer, size);
  return QvlReadFreezeState(&stream);
}

// Writes the state into memory first so the file is replaced only by a
// complete, checked copy.
static bool SaveStateFile(const char *filename) {
  // Measures first, then writes into a buffer of exactly that size. Should the state grow between
  // the two passes, the overflow flag makes the save fail before a file is touched.
  uint32_t size = QvlFreezeStateSize();
  std::vector<uint8_t> data(size);
  if (!QvlFreezeToBuffer(data.data(), size)) return false;
  return QvlWriteFileSafely(filename, data.data(), size, true);
}

static void ShowSaved(const char *filename) {
  static char text[1100];
  snprintf(text, sizeof text, QvlMovieActive() ? "Movie snapshot %s" : "Saved %s", QvlStateBasename(filename));
  QvlShowMessage(MSG_INFO, 24, text);
}

bool QvlFreezeGame(const char *name) {
  char filename[1025];
  if (!QvlFreezeFilePath(name, filename, sizeof filename)) return false;
  if (!SaveStateFile(filename)) {
    static char text[1100];
    snprintf(text, sizeof text, "Failed to save snapshot %s", QvlStateBasename(filename));
    QvlShowMessage(MSG_ERROR, 24, text);
    return false;
  }
  // The player has just saved, so the wait for the next automatic state starts again.
  QvlAutoSaveOops(1);
  ShowSaved(filename);
  return true;
}

bool QvlUnfreezeGame(const char *name) {
  // The same name as the writer's: a slot name without extension is its ".frz".
  char filename[1025];
  if (!QvlFreezeFilePath(name, filename, sizeof filename)) return false;
  const char *base = QvlStateBasename(filename);
  const char *dot = strrchr(base, '.');
  const char *ext = dot ? dot + 1 : "";
  bool oops = strcmp(ext, "oops") == 0 || strcmp(ext, "oop") == 0;
  // Loading an "oops" state only restarts the timer; saving one at this point could replace the
  // very file about to be read. For other names the current game is saved first, while it still
  // exists.
  QvlAutoSaveOops(oops ? 1 : 0);
  CFileStream *stream = QvlOpenFileStream(filename, "rb");
  if (!stream) {
    static char text[1100];
    snprintf(text, sizeof text, "Snapshot %s does not exist", base);
    QvlShowMessage(MSG_INFO, 24, text);
    return false;
  }
  int result = QvlReadFreezeState(stream);
  // Closed before an error is reported, because the report opens the same file again.
  stream->Close();
  if (result == FREEZE_OK) {
    static char text[1100];
    const char *format = !QvlMovieActive() ? "Loaded %s" : QvlMovieIsReadOnly() ? "Movie rewind %s" : "Movie re-record %s";
    snprintf(text, sizeof text, format, base);
    QvlShowMessage(MSG_INFO, 24, text);
    return true;
  }
  QvlReportFreezeError(result, filename);
  return false;
}

// Tests only that the file exists, not that it can be read or holds a state.
bool QvlFreezeFileExists(const char *name) {
  char filename[1025];
  return QvlFreezeFilePath(name, filename, sizeof filename) && access(filename, F_OK) == 0;
}

// Saves the running game before a load replaces it, but only if more than 300 seconds passed since
// the timer was last set. The first call just starts the timer, and each later call sets it again.
void QvlAutoSaveOops(int onlyRestart) {
  uint32_t now = QvlStateClock();
  if (onlyRestart || EmulatorSettings.DontSaveOopsSnapshot || !OopsTimerSet) {
    OopsTimer = int32_t(now);
    OopsTimerSet = true;
    return;
  }
  // Modulo 2^32, so the distance holds across the signed 32-bit wrap.
  if (now - uint32_t(OopsTimer) <= 300) {
    // A call that comes too early also restarts the wait. Loads at 0, 200 and 400 seconds save
    // nothing, while the next one at 701 does, 301 after the last. A timer of 0xFFFFFFF0 and a
    // clock of 0x100 are 272 seconds apart.
    OopsTimer = int32_t(now);
    return;
  }
  // With no game loaded there is neither a name for the file nor anything to save.
  if (!Memory.RomFileName[0]) {
    OopsTimer = int32_t(now);
    return;
  }
  char drive[1025], dir[1025], fname[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, fname, ext);
  char name[1025];
  int n = snprintf(name, sizeof name, "%s/%s.oops", QvlGetDirectory(DirSnapshot), fname);
  // snprintf returns the length it needed, so a path that was cut short is noticed and not written
  // to.
  if (n < 0 || n >= int(sizeof name)) {
    OopsTimer = int32_t(now);
    return;
  }
  QvlShowMessage(MSG_INFO, 24, "Auto-saving 'oops' snapshot");
  if (SaveStateFile(name)) {
    ShowSaved(name);
  } else {
    static char text[1100];
    snprintf(text, sizeof text, "Failed to save snapshot %s", QvlStateBasename(name));
    QvlShowMessage(MSG_ERROR, 24, text);
  }
  // Reads the clock anew, so the time spent on saving does not count towards the next wait.
  OopsTimer = int32_t(QvlStateClock());
}

// For tests: the oops timer's value, or -1 when never set.
int64_t QvlOopsTimerForTest(int64_t set) {
  // Zero and above sets the timer to the low 32 bits, -2 marks it as not set, and other negative
  // values only read it.
  if (set >= 0) {
    OopsTimer = int32_t(uint32_t(set));
    OopsTimerSet = true;
  } else if (set == -2) {
    OopsTimerSet = false;
  }
  return OopsTimerSet ? int64_t(uint32_t(OopsTimer)) : -1;
}
