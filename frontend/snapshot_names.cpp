// Snapshot and movie file names: the console choosers, the default names and
// the resolution of a freeze name to its file.
#include <cstdio>
#include <cstring>

#include "apu/apu.h"
#include "cart/stream.h"
#include "mem/memmap.h"
#include "qvl_frontend.h"

// Turns a typed answer or a ROM-based default into a path, and a freeze name into an open stream.
// The choosers and the default-name call share ComposeAnswer, which fills missing parts from
// defaults and writes into one of these two static buffers, so a returned pointer keeps its text
// only until the next call that uses the same buffer. Opening a freeze file takes another route,
// resolving the name into a buffer of its caller.
static char ChooserBuffer[1025];
static char DefaultNameBuffer[1025];

// Directory and extension fall back separately: "a" with "/s" and "frz" gives "/s/a.frz", while an
// answer with its own directory keeps it. The drive part is dropped.
static const char *ComposeAnswer(char *out, const char *answer, const char *defName, const char *defDir,
                                 const char *defExt) {
  char line[1025];
  while (*answer == ' ' || *answer == '\t' || *answer == '\n' || *answer == '\r') answer++;
  // An answer of blanks or a bare Enter is empty by now and selects the default name.
  if (!*answer) answer = defName ? defName : "";
  snprintf(line, sizeof line, "%s", answer);
  char *nl = strrchr(line, '\n');
  if (nl) *nl = 0;
  char drive[1025], dir[1025], name[1025], ext[1025];
  QvlSplitPath(line, drive, dir, name, ext);
  const char *d = dir[0] ? dir : (defDir ? defDir : "");
  const char *e = ext[0] ? ext : (defExt ? defExt : "");
  int n = snprintf(out, 1025, "%s%s%s%s%s", d, d[0] ? "/" : "", name, e[0] ? "." : "", e);
  // A count above 1024 means out holds a cut path, so null is returned instead of a wrong name.
  if (n < 0 || n > 1024) {
    QvlShowMessage(MSG_ERROR, 0, "File name too long.");
    return nullptr;
  }
  return out;
}

const char *QvlChooseFilename(const char *defName, const char *defDir, const char *defExt, const char *title) {
  printf("\n%s (default: %s): ", title, defName ? defName : "");
  fflush(stdout);
  // Room for 1024 characters, the newline and the terminator. End of input returns null, unlike an
  // empty line, which takes the default.
  char line[1026];
  if (!fgets(line, sizeof line, stdin)) return nullptr;
  return ComposeAnswer(ChooserBuffer, line, defName, defDir, defExt);
}

const char *QvlComposeDefaultFilename(const char *defName, const char *defDir, const char *defExt) {
  return ComposeAnswer(DefaultNameBuffer, defName ? defName : "", defName, defDir, defExt);
}

static void RomBase(char *name) {
  char drive[1025], dir[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, name, ext);
}

// The ROM's base name with ext ("Hero.frz") and the directory of kind.
struct SDefaultName {
  // Held by value, so the strings live in the caller's frame until ComposeAnswer has copied them.
  char Name[1040], Dir[1025];
};
static SDefaultName DefaultName(const char *ext, int kind) {
  SDefaultName d;
  char base[1025];
  RomBase(base);
  snprintf(d.Name, sizeof d.Name, "%s.%s", base, ext);
  snprintf(d.Dir, sizeof d.Dir, "%s", QvlGetDirectory(kind));
  return d;
}

const char *QvlChooseFreezeFile(int forLoading) {
  char title[64];
  snprintf(title, sizeof title, "%s snapshot filename", forLoading ? "Select load" : "Choose save");
  // Muted while fgets blocks; the single exit below unmutes after a null result too.
  QvlMuteSound(true);
  SDefaultName d = DefaultName("frz", DirSavestate);
  const char *r = QvlChooseFilename(d.Name, d.Dir, "frz", title);
  QvlMuteSound(false);
  return r;
}

const char *QvlGetDefaultFreezeFile() {
  QvlMuteSound(true);
  SDefaultName d = DefaultName("frz", DirSavestate);
  const char *r = QvlComposeDefaultFilename(d.Name, d.Dir, "frz");
  QvlMuteSound(false);
  return r;
}

const char *QvlChooseMovieFile(int forPlayback) {
  char title[64];
  snprintf(title, sizeof title, "Choose movie %s filename", forPlayback ? "playback" : "record");
  QvlMuteSound(true);
  SDefaultName d = DefaultName("qmv", DirProgram);
  const char *r = QvlChooseFilename(d.Name, d.Dir, "qmv", title);
  QvlMuteSound(false);
  return r;
}

// A name with a directory part is used where it points; a bare name lies in
// the savestate directory. Without an extension ".frz" is added.
bool QvlFreezeFilePath(const char *name, char *out, size_t size) {
  // Checked before the split, whose parts go into 1025-byte arrays.
  if (!name || strlen(name) > 1024) {
    QvlShowMessage(MSG_ERROR, 24, "Snapshot file name too long.");
    return false;
  }
  char drive[1025], dir[1025], base[1025], ext[1025];
  QvlSplitPath(name, drive, dir, base, ext);
  int n;
  // The slash test decides the directory; the split serves only to see whether an extension
  // exists.
  if (strchr(name, '/'))
    n = snprintf(out, size, "%s%s", name, ext[0] ? "" : ".frz");
  else
    n = snprintf(out, size, "%s/%s%s", QvlGetDirectory(DirSavestate), name, ext[0] ? "" : ".frz");
  if (n < 0 || size_t(n) >= size) {
    QvlShowMessage(MSG_ERROR, 24, "Snapshot file name too long.");
    return false;
  }
  return true;
}

bool QvlOpenFreezeFile(const char *name, bool forReading, CStream **stream) {
  *stream = nullptr;
  char path[1025];
  if (!QvlFreezeFilePath(name, path, sizeof path)) return false;
  *stream = QvlOpenFileStream(path, forReading ? "rb" : "wb");
  return *stream != nullptr;
}

void QvlCloseFreezeFile(CStream *stream) {
  if (stream) stream->Close();
}
