// zlib's file and checksum calls for the big-endian bench build, which has
// no zlib for its target: the gz* calls work on plain files only (as zlib
// reads a file that is not compressed, and writing without compression), and
// crc32 is the real CRC-32, so plain images load exactly as with zlib.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

namespace {

// zlib's gzgetc macro reads the leading fields: 'have' stays 0, so every
// read goes through the calls below.
struct PlainFile {
  gzFile_s head;
  FILE *file;
};

PlainFile *Plain(gzFile g) { return reinterpret_cast<PlainFile *>(g); }

// zlib's mode letters less those of compression: r, w or a, then b.
void StdioMode(const char *mode, char out[4]) {
  char kind = 'r';
  for (const char *m = mode; *m; m++)
    if (*m == 'r' || *m == 'w' || *m == 'a') kind = *m;
  out[0] = kind;
  out[1] = 'b';
  out[2] = 0;
}

gzFile Wrap(FILE *f) {
  if (!f) return nullptr;
  PlainFile *p = new (std::nothrow) PlainFile;
  if (!p) {
    fclose(f);
    return nullptr;
  }
  memset(&p->head, 0, sizeof p->head);
  p->file = f;
  return reinterpret_cast<gzFile>(p);
}

}  // namespace

extern "C" {

uLong ZEXPORT crc32(uLong crc, const Bytef *buf, uInt len) {
  if (!buf) return 0;
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  uint32_t c = uint32_t(crc) ^ 0xFFFFFFFFu;
  for (uInt i = 0; i < len; i++) c = table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

gzFile ZEXPORT gzopen(const char *path, const char *mode) {
  char m[4];
  StdioMode(mode, m);
  return Wrap(fopen(path, m));
}

gzFile ZEXPORT gzdopen(int fd, const char *mode) {
  char m[4];
  StdioMode(mode, m);
  return Wrap(fdopen(fd, m));
}

int ZEXPORT gzread(gzFile g, voidp buf, unsigned len) {
  size_t n = fread(buf, 1, len, Plain(g)->file);
  return n == 0 && ferror(Plain(g)->file) ? -1 : int(n);
}

int ZEXPORT gzwrite(gzFile g, voidpc buf, unsigned len) { return int(fwrite(buf, 1, len, Plain(g)->file)); }

int ZEXPORT(gzgetc)(gzFile g) { return fgetc(Plain(g)->file); }

char *ZEXPORT gzgets(gzFile g, char *buf, int len) { return fgets(buf, len, Plain(g)->file); }

z_off_t ZEXPORT gztell(gzFile g) { return z_off_t(ftell(Plain(g)->file)); }

z_off_t ZEXPORT gzseek(gzFile g, z_off_t offset, int whence) {
  if (fseek(Plain(g)->file, long(offset), whence) != 0) return -1;
  return z_off_t(ftell(Plain(g)->file));
}

void ZEXPORT gzclearerr(gzFile g) { clearerr(Plain(g)->file); }

int ZEXPORT gzeof(gzFile g) { return feof(Plain(g)->file) ? 1 : 0; }

// Plain files fail only as files do.
const char *ZEXPORT gzerror(gzFile g, int *errnum) {
  const bool failed = g && ferror(Plain(g)->file);
  if (errnum) *errnum = failed ? Z_ERRNO : Z_OK;
  return failed ? "read error" : "";
}

int ZEXPORT gzclose(gzFile g) {
  if (!g) return Z_STREAM_ERROR;
  int rc = fclose(Plain(g)->file);
  delete Plain(g);
  return rc == 0 ? Z_OK : Z_ERRNO;
}

}  // extern "C"
