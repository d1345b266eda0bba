// Byte streams over zlib files, zip members, memory and nothing.
#include "cart/stream.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each piece of at most 1023 bytes is appended; the line is complete once a
// piece ends in a newline or stops short of filling the buffer (the zip and
// memory readers drop the newline, so a short piece is a finished line).
std::string CStream::ReadLineString(bool &eof) {
  std::string result;
  char buffer[1024];
  eof = false;
  for (;;) {
    // The end may come after some pieces were collected, so eof can be true together with text: a
    // caller has to use the text before it stops.
    if (!GetLine(buffer, sizeof buffer)) {
      eof = true;
      break;
    }
    size_t len = strlen(buffer);
    result.append(buffer, len);
    // A line of exactly 1023 characters fills the buffer without its newline, so one more round is
    // needed: it yields a lone newline from zlib, or an empty piece from the other readers, and
    // either ends the line.
    if (len > 0 && buffer[len - 1] == '\n') break;
    if (len < sizeof buffer - 1) {
      if (AtEnd()) eof = true;
      break;
    }
  }
  return result;
}

char *CStream::ReadLineAlloc() {
  bool eof;
  std::string line = ReadLineString(eof);
  // An empty line in the middle of a stream gives an empty string; null means that no text was
  // left. The result comes from strdup, so the caller releases it with free().
  if (line.empty() && eof) return nullptr;
  return strdup(line.c_str());
}

// Counts are returned as int32_t, so a larger request is cut to INT32_MAX and ends as a short
// count.
static int32_t ClampCount(uint32_t n) { return n > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(n); }

// A line from a stream's own byte getter: at most size - 1 bytes, the newline
// dropped, always terminated; null only when the stream ends before any byte.
template <class Stream>
static char *GetLineByChars(Stream &stream, char *buffer, int size) {
  if (size <= 0) return nullptr;
  int i = 0;
  // Leaves room for the terminator. A line longer than that is not lost: the rest stays in the
  // stream for the next call.
  while (i < size - 1) {
    int c = stream.GetChar();
    if (c < 0) {
      if (i == 0) return nullptr;
      break;
    }
    if (c == '\n') break;
    buffer[i++] = char(c);
  }
  buffer[i] = 0;
  return buffer;
}

// ---- CFileStream

int CFileStream::GetChar() { return gzgetc(Handle); }

char *CFileStream::GetLine(char *buffer, int size) {
  if (size <= 0) return nullptr;
  // gzgets keeps the newline, unlike GetLineByChars; ReadLineString copes with both.
  return gzgets(Handle, buffer, size);
}

int32_t CFileStream::Read(void *buffer, uint32_t size) {
  int n = gzread(Handle, buffer, unsigned(ClampCount(size)));
  // -1 reports a read error, while 0 is the end of the data; Write reports its errors as 0
  // instead.
  return n < 0 ? -1 : n;
}

int32_t CFileStream::Write(const void *buffer, uint32_t size) {
  int n = gzwrite(Handle, buffer, unsigned(ClampCount(size)));
  return n < 0 ? 0 : n;
}

int32_t CFileStream::Tell() { return int32_t(gztell(Handle)); }

// zlib cannot seek from the end, so the uncompressed size is counted by
// reading to the end; the position is then restored.
int32_t CFileStream::Size() {
  z_off_t pos = gztell(Handle);
  if (pos < 0) return -1;
  uint8_t chunk[4096];
  // Starts at the current position, since only the rest is read: at position 100 with 900 bytes
  // left, the size is 1000.
  int64_t total = pos;
  for (;;) {
    int n = gzread(Handle, chunk, sizeof chunk);
    if (n <= 0) {
      if (n < 0) total = -1;
      break;
    }
    total += n;
  }
  // Clears the end-of-file or error state left by the count before going back. In a compressed
  // file the seek back decompresses again from the start, so Size is costly on large files.
  gzclearerr(Handle);
  gzseek(Handle, pos, SEEK_SET);
  if (total < 0 || total > INT32_MAX) return -1;
  return int32_t(total);
}

int32_t CFileStream::Seek(int origin, int32_t offset) {
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  if (origin == 2) return -1;
  // Success gives the new position, not 0 as in the zip and memory streams, so callers should test
  // for a negative result.
  return int32_t(gzseek(Handle, offset, whence));
}

void CFileStream::Close() {
  // Ends the life of the object as well: it must come from new, as in QvlOpenFileStream, and not
  // be used afterwards.
  gzclose(Handle);
  delete this;
}

bool CFileStream::AtEnd() { return gzeof(Handle) != 0; }

const char *CFileStream::ReadError() {
  // The buffer is shared by all file streams, so a returned text holds only until the next call
  // that fills it.
  static char why[160];
  int code = Z_OK;
  const char *text = gzerror(Handle, &code);
  switch (code) {
    case Z_OK:
      return nullptr;
    case Z_BUF_ERROR:
      return "the compressed file ends early";
    case Z_ERRNO:
      snprintf(why, sizeof why, "it cannot be read (%s)", strerror(errno));
      return why;
    default: {
      // zlib puts the file's name in front of its text.
      const char *said = text ? strrchr(text, ':') : nullptr;
      // Drops the file name, the colon and one space: "a.gz: incorrect data check" becomes
      // "incorrect data check". Text without a colon is used whole.
      said = said ? said + 1 + (said[1] == ' ') : text;
      snprintf(why, sizeof why, "the compressed file is damaged (%s)", said && said[0] ? said : "bad data");
      return why;
    }
  }
}

CFileStream *QvlOpenFileStream(const char *name, const char *mode) {
  if (!name || !mode) return nullptr;
  // gzopen also reads files that are not compressed, so plain and gzip files take the same path.
  gzFile f = gzopen(name, mode);
  if (!f) return nullptr;
  return new CFileStream(f);
}

CFileStream *QvlOpenFileStreamFd(int descriptor, const char *mode) {
  if (!mode) return nullptr;
  // On success the stream owns the descriptor, and Close closes it.
  gzFile f = gzdopen(descriptor, mode);
  if (!f) return nullptr;
  return new CFileStream(f);
}

// ---- CZipStream

#ifdef QVL_HAVE_MINIZIP
CZipStream::CZipStream(unzFile archive) : Archive(archive), Head(0), Fill(0) {
  // The archive must already have a member open, since the reading position is taken from it.
  BufferPosition = uint32_t(unztell(archive));
  memset(&DirectoryPosition, 0, sizeof DirectoryPosition);
  // Remembers which member this is, so that Seek can open it again and read from its start.
  unzGetFilePos(archive, &DirectoryPosition);
}

// A failed read ends the data: the buffer then holds nothing valid.
void CZipStream::Refill() {
  // Taken before the read, so it is the uncompressed offset of Buffer[0]. Tell relies on that when
  // it adds Head.
  BufferPosition = uint32_t(unztell(Archive));
  int n = unzReadCurrentFile(Archive, Buffer, sizeof Buffer);
  Fill = n < 0 ? 0 : n;
  Head = 0;
}

int CZipStream::GetChar() {
  if (int32_t(Head) >= Fill) {
    Refill();
    if (Fill == 0) return -1;
  }
  return Buffer[Head++];
}

char *CZipStream::GetLine(char *buffer, int size) {
  return GetLineByChars(*this, buffer, size);
}

int32_t CZipStream::Read(void *buffer, uint32_t size) {
  uint8_t *out = static_cast<uint8_t *>(buffer);
  uint32_t want = uint32_t(ClampCount(size));
  uint32_t done = 0;
  while (done < want) {
    // Buffered bytes are used up before a refill, so reads of any size and GetChar can be mixed.
    if (int32_t(Head) >= Fill) {
      Refill();
      if (Fill == 0) break;
    }
    uint32_t avail = uint32_t(Fill) - Head;
    uint32_t n = want - done < avail ? want - done : avail;
    memcpy(out + done, Buffer + Head, n);
    Head += n;
    done += n;
  }
  return int32_t(done);
}

int32_t CZipStream::Write(const void *, uint32_t) { return 0; }

int32_t CZipStream::Tell() { return int32_t(BufferPosition + Head); }

int32_t CZipStream::Size() {
  unz_file_info info;
  if (unzGetCurrentFileInfo(Archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return -1;
  return info.uncompressed_size > uint32_t(INT32_MAX) ? -1 : int32_t(info.uncompressed_size);
}

int32_t CZipStream::Seek(int origin, int32_t offset) {
  int64_t target;
  if (origin == 0) target = offset;
  else if (origin == 1) target = int64_t(offset) + Tell();
  else if (origin == 2) target = int64_t(offset) + Size();
  else target = 0;
  if (target < 0) target = 0;
  // A target inside the buffer only moves Head; that is the one cheap seek.
  if (target >= BufferPosition && target < int64_t(BufferPosition) + Fill) {
    Head = uint32_t(target - BufferPosition);
    return 0;
  }
  // Other targets, ahead or behind, are reached by opening the member again and decompressing from
  // its start.
  unzCloseCurrentFile(Archive);
  unzGoToFilePos(Archive, &DirectoryPosition);
  unzOpenCurrentFile(Archive);
  // Counts refills of 1024 bytes, so it must match the size of Buffer. For target 2500 it makes
  // 2500 / 1024 + 1 = 3 refills; the third starts at 2048, and Head becomes 2500 % 1024 = 452.
  int64_t blocks = target / 1024 + 1;
  for (int64_t i = 0; i < blocks; i++) {
    Refill();
    if (Fill == 0) break;
  }
  // Past the end nothing valid is buffered: keep head at the fill.
  uint32_t want = uint32_t(target % 1024);
  Head = int32_t(want) <= Fill ? want : uint32_t(Fill);
  return 0;
}

void CZipStream::Close() {
  unzCloseCurrentFile(Archive);
  // Takes the archive along with the member, so this is only for a stream that was handed the
  // archive for good.
  unzClose(Archive);
  delete this;
}

// Both tests are needed: minizip may have delivered its last byte while some still wait in Buffer.
bool CZipStream::AtEnd() { return int32_t(Head) >= Fill && unzeof(Archive) != 0; }
#endif

// ---- CMemoryStream

CMemoryStream::CMemoryStream(uint8_t *buffer, uint32_t size)
    : Buffer(buffer), BufferSize(size), Remaining(size), Current(buffer), ReadOnly(0) {}

// The const is cast away to share the fields with the writable form; ReadOnly makes Write refuse,
// so the bytes stay unchanged.
CMemoryStream::CMemoryStream(const uint8_t *buffer, uint32_t size)
    : Buffer(const_cast<uint8_t *>(buffer)), BufferSize(size), Remaining(size),
      Current(const_cast<uint8_t *>(buffer)), ReadOnly(1) {}

int CMemoryStream::GetChar() {
  if (Remaining == 0) return -1;
  Remaining--;
  // Current and Remaining move together, so that Current is always Buffer + (BufferSize -
  // Remaining). Bytes come back as 0 to 255, which keeps -1 free for the end.
  return *Current++;
}

char *CMemoryStream::GetLine(char *buffer, int size) {
  return GetLineByChars(*this, buffer, size);
}

int32_t CMemoryStream::Read(void *buffer, uint32_t size) {
  uint32_t n = size < Remaining ? size : Remaining;
  n = uint32_t(ClampCount(n));
  if (n) memcpy(buffer, Current, n);
  Current += n;
  Remaining -= n;
  return int32_t(n);
}

int32_t CMemoryStream::Write(const void *buffer, uint32_t size) {
  if (ReadOnly) return 0;
  // The buffer never grows: a write past its end is cut short, and a full buffer takes 0 bytes.
  uint32_t n = size < Remaining ? size : Remaining;
  n = uint32_t(ClampCount(n));
  if (n) memcpy(Current, buffer, n);
  Current += n;
  Remaining -= n;
  return int32_t(n);
}

int32_t CMemoryStream::Tell() { return int32_t(BufferSize - Remaining); }
int32_t CMemoryStream::Size() { return int32_t(BufferSize); }

int32_t CMemoryStream::Seek(int origin, int32_t offset) {
  int64_t target;
  if (origin == 0) target = offset;
  else if (origin == 1) target = int64_t(offset) + Tell();
  else if (origin == 2) target = int64_t(offset) + BufferSize;
  else target = 0;
  // A target equal to BufferSize is allowed and means the end. A refused seek leaves the position
  // as it was.
  if (target < 0 || target > int64_t(BufferSize)) return -1;
  Current = Buffer + target;
  Remaining = BufferSize - uint32_t(target);
  return 0;
}

void CMemoryStream::Close() {
  // The stream owns its buffer here, which therefore must come from new[], in the read-only form
  // too.
  delete[] Buffer;
  delete this;
}

bool CMemoryStream::AtEnd() { return Remaining == 0; }

// ---- CNullStream

int CNullStream::GetChar() { return 0; }
char *CNullStream::GetLine(char *buffer, int size) {
  // Leaves an empty string even though the result is null.
  if (size > 0) buffer[0] = 0;
  return nullptr;
}
int32_t CNullStream::Read(void *, uint32_t) { return 0; }
int32_t CNullStream::Write(const void *, uint32_t size) {
  int32_t n = ClampCount(size);
  // Bytes are counted and dropped, so a writer can be run once on this stream to learn from Size
  // how much it produces.
  Count += n;
  return n;
}
int32_t CNullStream::Tell() { return 0; }
int32_t CNullStream::Size() { return Count; }
int32_t CNullStream::Seek(int origin, int32_t offset) {
  if (origin == 0) Count = offset;
  else if (origin == 1) Count = offset + Tell();
  else if (origin == 2) Count = offset + Count;
  else Count = 0;
  return 0;
}
void CNullStream::Close() { delete this; }
bool CNullStream::AtEnd() { return true; }
