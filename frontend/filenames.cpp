// Directories and file names of everything that belongs to the loaded game.
// "PROGDIR:" stands for the program's own directory.
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mem/memmap.h"
#include "qvl_frontend.h"

// Builds the paths of files that go with the loaded ROM from a directory kind, the ROM's base name
// and an ending. A kind leads to a folder under the base directory, to the ROM's own folder or to
// the program's. Results are pointers to static buffers that later calls overwrite, so a caller
// copies what it wants to keep. QvlSetProgramDirectory has to run first, since the program
// directory is "." until then.
char FrontendBaseDirectory[1025] = "PROGDIR:";

static const char *const KindNames[14] = {"",     "",     "",      "",       "rom", "sram", "savestate",
                                          "screenshot", "spc", "cheat", "patch", "bios", "log", ""};

static char DirectoryBuffer[1025];
static char FilenameBuffer[1025];
static char SecondFilenameBuffer[1025];
static char UniqueBuffer[1025];
static char ProgramDir[1025] = ".";
static char ResolvedBuffer[1025];

// Prefers the kernel's link to the running executable and falls back on argv0. Cutting at the last
// slash turns /opt/q/prog into /opt/q, /prog into / and a bare prog into the current directory.
void QvlSetProgramDirectory(const char *argv0) {
  char exe[1025];
  // readlink writes no terminating zero, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path;
  if (n > 0) {
    exe[n] = 0;
    path = exe;
  } else if (argv0) {
    path = argv0;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!QvlCopyText(ProgramDir, sizeof ProgramDir, dir.c_str())) strcpy(ProgramDir, ".");
}

const char *QvlProgramDirectory() { return ProgramDir; }

// With /opt/q as program directory, PROGDIR:/roms gives /opt/q/roms, and the bare prefix gives
// /opt/q without a trailing slash. The result is null for a null path or one that would pass 1024
// characters.
const char *QvlResolveProgDir(const char *path) {
  if (!path) return nullptr;
  int n;
  if (strncmp(path, "PROGDIR:", 8) == 0) {
    const char *rest = path + 8;
    while (*rest == '/') rest++;
    n = snprintf(ResolvedBuffer, sizeof ResolvedBuffer, "%s%s%s", ProgramDir, *rest ? "/" : "", rest);
  } else {
    n = snprintf(ResolvedBuffer, sizeof ResolvedBuffer, "%s", path);
  }
  if (n < 0 || n >= int(sizeof ResolvedBuffer)) return nullptr;
  return ResolvedBuffer;
}

// A is joined to B with one "/" unless A is empty or already ends in one.
static void Join(char *out, size_t size, const char *a, const char *b) {
  size_t la = strlen(a);
  const char *sep = (la == 0 || a[la - 1] == '/') ? "" : "/";
  snprintf(out, size, "%s%s%s", a, sep, b);
}

static const char *BaseDir() {
  const char *b = FrontEndState.BaseDirectory ? FrontEndState.BaseDirectory : FrontendBaseDirectory;
  const char *r = QvlResolveProgDir(b);
  return r ? r : ".";
}

static void ComputeDirectory(int kind, char *out) {
  const size_t size = 1025;
  if (kind >= 4 && kind <= 12) {
    std::string base = BaseDir();
    Join(out, size, base.c_str(), KindNames[kind]);
    return;
  }
  switch (kind) {
    case DirBase: snprintf(out, size, "%s", BaseDir()); break;
    case DirProgram: snprintf(out, size, "%s", ProgramDir); break;
    case DirRomFile:
    case DirRomFolder: {
      // Both name the folder that holds the ROM, so files land beside it.
      snprintf(out, size, "%s", Memory.RomFileName);
      char *slash = strrchr(out, '/');
      // /game.sfc keeps its slash and gives /, while roms/game.sfc gives roms.
      if (slash)
        *(slash == out ? slash + 1 : slash) = 0;
      else
        snprintf(out, size, ".");
      break;
    }
    default: snprintf(out, size, "."); break;  // never the filesystem root
  }
}

const char *QvlGetDirectory(int kind) {
  ComputeDirectory(kind, DirectoryBuffer);
  return DirectoryBuffer;
}

static const char *RomBaseName(char *name) {
  char drive[1025], dir[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, name, ext);
  return name;
}

static const char *ComposeFilename(char *out, const char *ending, int kind) {
  char name[1025];
  RomBaseName(name);
  const char *dir = QvlGetDirectory(kind);
  std::string file = std::string(name) + (ending ? ending : "");
  // Roomier than the result, so that an overlong path is still overlong here and the copy refuses
  // it.
  char tmp[2100];
  Join(tmp, sizeof tmp, dir, file.c_str());
  if (!QvlCopyText(out, 1025, tmp)) out[0] = 0;  // a cut name would be another file
  return out;
}

const char *QvlGetFilename(const char *ending, int kind) { return ComposeFilename(FilenameBuffer, ending, kind); }
const char *QvlGetSecondFilename(const char *ending, int kind) {
  return ComposeFilename(SecondFilenameBuffer, ending, kind);
}
const char *QvlGetSramFilename() { return QvlGetFilename(".srm", DirSram); }

// Tries game.000.png, game.001.png and so on up to 999 for the ending .png. Nothing is created
// here, so a second call before the caller writes its file returns the same name. When the numbers
// run out or the path is too long, a message is shown and null returned.
const char *QvlGetUniqueFilename(const char *ending, int kind) {
  char name[1025];
  RomBaseName(name);
  std::string dir = QvlGetDirectory(kind);
  for (int i = 0; i < 1000; i++) {
    char file[1100];
    snprintf(file, sizeof file, "%s.%03d%s", name, i, ending ? ending : "");
    char tmp[2200];
    Join(tmp, sizeof tmp, dir.c_str(), file);
    if (!QvlCopyText(UniqueBuffer, sizeof UniqueBuffer, tmp)) break;
    struct stat st;
    if (stat(UniqueBuffer, &st) != 0) return UniqueBuffer;
  }
  std::string msg = std::string("No free file name left for ") + name + (ending ? ending : "") + " in " + dir;
  QvlShowMessage(MSG_ERROR, 0, msg.c_str());
  return nullptr;
}

// Every output buffer holds 1025 bytes; a path over 1024 characters is
// refused (all outputs empty).
void QvlSplitPath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  drive[0] = dir[0] = fname[0] = ext[0] = 0;
  if (!path || strlen(path) > 1024) return;
  const char *slash = strrchr(path, '/');
  const char *dot = strrchr(path, '.');
  // A dot in a folder name starts no extension: roms.old/game has the name game and an empty
  // extension.
  if (dot && slash && dot < slash) dot = nullptr;
  const char *name = path;
  if (slash) {
    memcpy(dir, path, size_t(slash - path));
    dir[slash - path] = 0;
    name = slash + 1;
  }
  if (dot) {
    memcpy(fname, name, size_t(dot - name));
    fname[dot - name] = 0;
    strcpy(ext, dot + 1);
  } else {
    strcpy(fname, name);
  }
}

// Reverses the split: roms, game and sfc give roms/game.sfc. An overlong result becomes an empty
// string.
void QvlMakePath(char *path, const char *drive, const char *dir, const char *fname, const char *ext) {
  (void)drive;
  int n = snprintf(path, 1025, "%s%s%s%s%s", dir ? dir : "", (dir && dir[0]) ? "/" : "", fname ? fname : "",
                   (ext && ext[0]) ? "." : "", (ext && ext[0]) ? ext : "");
  if (n < 0 || n > 1024) path[0] = 0;
}

// A backslash counts only when the path has no forward slash.
const char *QvlBasename(const char *path) {
  const char *p = strrchr(path, '/');
  if (p) return p + 1;
  p = strrchr(path, '\\');
  return p ? p + 1 : path;
}
