// Minimal front-end services for headless programs: messages go to standard
// output, every directory kind is the image's own directory (or a base
// directory set by the program), frames are never skipped or paced.
#include <cstdio>
#include <cstring>
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"
#include "headless/stub_log.h"

// Answers the core's requests for messages, file names and frame hooks without a display. File
// names come from Memory.RomFileName: QvlSplitPath takes it apart, QvlGetDirectory picks the base
// directory or the image's own, and QvlGetFilename joins that directory, the bare name and an
// ending. The present, field and auto-save hooks only record their calls in StubLog.
char MessageBuffer[1025];
char FrontendBaseDirectory[1025];

static char DirectoryBuffer[1025];
static char FilenameBuffer[1025];

// Copies at most size - 1 bytes and then terminates, so a length of 2000 into 1025 bytes keeps
// 1024. The size must be at least 1, since 0 would wrap.
static void CopyBounded(char *dst, size_t size, const char *src, size_t len) {
  if (len >= size) len = size - 1;
  memcpy(dst, src, len);
  dst[len] = 0;
}

void QvlShowMessage(int type, int number, const char *text) {
  (void)type;
  (void)number;
  printf("%s\n", text ? text : "");
}

// Each output buffer holds up to 1025 bytes (1024 characters).
void QvlSplitPath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  const size_t cap = 1025;
  drive[0] = dir[0] = fname[0] = ext[0] = 0;
  if (!path) return;
  // Splits at the last slash: "a/b.tar.gz" gives dir "a", fname "b.tar" and ext "gz". The drive
  // stays empty.
  const char *slash = strrchr(path, '/');
  const char *base = path;
  if (slash) {
    CopyBounded(dir, cap, path, size_t(slash - path));
    base = slash + 1;
  }
  // Searching from the base name keeps a dot in a directory from counting: "a.b/game" has no
  // extension.
  const char *dot = strrchr(base, '.');
  if (dot) {
    CopyBounded(fname, cap, base, size_t(dot - base));
    CopyBounded(ext, cap, dot + 1, strlen(dot + 1));
  } else {
    CopyBounded(fname, cap, base, strlen(base));
  }
}

void QvlMakePath(char *path, const char *drive, const char *dir, const char *fname, const char *ext) {
  (void)drive;
  // Separators are written only beside a part that is not empty, so no stray slash or dot appears.
  snprintf(path, 1025, "%s%s%s%s%s", dir ? dir : "", (dir && dir[0]) ? "/" : "", fname ? fname : "",
           (ext && ext[0]) ? "." : "", (ext && ext[0]) ? ext : "");
}

const char *QvlGetDirectory(int kind) {
  (void)kind;
  if (FrontendBaseDirectory[0]) {
    snprintf(DirectoryBuffer, sizeof DirectoryBuffer, "%s", FrontendBaseDirectory);
  } else {
    char drive[1025], dir[1025], fname[1025], ext[1025];
    QvlSplitPath(Memory.RomFileName, drive, dir, fname, ext);
    snprintf(DirectoryBuffer, sizeof DirectoryBuffer, "%s", dir[0] ? dir : ".");
  }
  return DirectoryBuffer;
}

const char *QvlGetFilename(const char *ending, int kind) {
  char drive[1025], dir[1025], fname[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, fname, ext);
  // The directory sits in its own static buffer, so it can be formatted into FilenameBuffer
  // without overlap.
  const char *d = QvlGetDirectory(kind);
  int n = snprintf(FilenameBuffer, sizeof FilenameBuffer, "%s/%s%s", d, fname, ending ? ending : "");
  if (n < 0 || n >= int(sizeof FilenameBuffer)) FilenameBuffer[0] = 0;  // refuse truncated names
  return FilenameBuffer;
}

const char *QvlGetSramFilename() { return QvlGetFilename(".srm", DirSram); }

bool QvlFreezeFilePath(const char *name, char *out, size_t size) {
  if (!name) return false;
  const char *slash = strrchr(name, '/');
  // Only the part after the last slash counts: "saves.d/one" gets ".frz", "one.bak" stays as it
  // is.
  const bool hasExt = strchr(slash ? slash + 1 : name, '.') != nullptr;
  int n = snprintf(out, size, "%s%s", name, hasExt ? "" : ".frz");
  // snprintf returns the length it needed, so a result equal to size has already lost its last
  // character to the terminator.
  if (n < 0 || size_t(n) >= size) {
    QvlShowMessage(MSG_ERROR, 24, "Snapshot file name too long.");
    return false;
  }
  return true;
}


int QvlBeginFrameHook() { return 1; }
int QvlInterlaceFieldHook(uint32_t width, uint32_t height) {
  (void)width, (void)height;
  StubLog.FieldHooks++;
  return 1;
}
void QvlPresentFrame(uint32_t width, uint32_t height) {
  StubLog.Presents++;
  StubLog.LastWidth = width;
  StubLog.LastHeight = height;
}
// Weak: a tool that paces or exchanges frames (the network host) brings its own.
__attribute__((weak)) void QvlPaceFrame() {}
bool QvlAutoSaveSram() {
  StubLog.AutoSaves++;
  // The call is counted even when a test asks for failure through FailAutoSave.
  return !StubLog.FailAutoSave;
}


const char *InfoText = "";
void QvlQueryExecInfoString() {}
