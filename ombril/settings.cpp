// Reading and writing the settings file, and exporting the translation
// layer's settings as per-setting files and environment variables.
#include "ombril/settings.h"

#include "platform/gl4es.h"
#include "platform/paths.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Keeps the settings in one global record and moves them between a text file, small per-setting
// files, environment variables and the translation layer's configuration. Tables tie each key to a
// member of the record, so defaults, reading and writing are loops over the same rows. Loading
// sets the defaults first and lets the file override them; a missing file is created from those
// defaults. A start takes two calls of initialyzeENV_gl4es, the first loading and the second
// exporting, and shutdownENV_gl4es later rewrites the per-setting files and removes the variables.
OmbrilOptions options;
int16_t egldebug;

namespace {

using Field = int32_t OmbrilOptions::*;
using platform::Gl4esConfig;

// One row ties a key in the file to a member of options. Two keys may share a member, as inputrate
// and sound do: both lines are written from it, and on reading the later line in the file wins.
// Such rows need equal defaults, because SetDefaults lets the last one stand.
struct KeyLine {
  const char *key;
  const char *comment;  // nullptr: "# " and the key
  Field field;
  int32_t def;
};

#define F(name) &OmbrilOptions::name
// The lines both key sets share, in writer order.
const KeyLine kCommonLines[] = {
    {"bpp", "# Select Bpp", F(bpp), 1},
    {"fullscreen", "# enable Fullscreen", F(fullscreen), 0},
    {"joystick", "# enable joystick support", F(joystick), 0},
    {"lister", "# activated listmode screen requester", F(lister), 0},
    {"vsync", "# disable interleave", F(vsync), 0},
    {"inputrate", "# Sound inputrate", F(inputrate), 1},
    {"buffer", "# Sound buffer", F(buffer), 0},
    {"fps", "# show fps", F(fps), 0},
    {"player1joy", "# player1 joypad", F(player1joy), 0},
    {"player2joy", "# player2 joypad", F(player2joy), 0},
    {"nostereo", "# no stereo", F(nostereo), 0},
    {"pngminifying", "# PNG image minifying", F(pngminifying), 5},
    {"pngmagnification", "# PNG image magnification", F(pngmagnification), 1},
    {"jpegminifying", "# JPEG image minifying", F(jpegminifying), 5},
    {"jpegmagnification", "# JPEG image magnification", F(jpegmagnification), 1},
    {"bmpminifying", "# BMP image minifying", F(bmpminifying), 5},
    {"bmpmagnification", "# BMP image magnification", F(bmpmagnification), 1},
    {"tgaminifying", "# TGA image minifying", F(tgaminifying), 5},
    {"tgamagnification", "# TGA image magnification", F(tgamagnification), 1},
    {"pngbuffer", "# Enable PNG image buffer", F(pngbuffer), 1},
    {"jpegbuffer", "# Enable JPEG image buffer", F(jpegbuffer), 1},
    {"bmpbuffer", "# Enable BMP image buffer", F(bmpbuffer), 1},
    {"tgabuffer", "# Enable TGA image buffer", F(tgabuffer), 1},
    {"pngdebug", "# Enable PNG image debug", F(pngdebug), 0},
    {"jpegdebug", "# Enable JPEG image debug", F(jpegdebug), 0},
    {"bmpdebug", "# Enable BMP image debug", F(bmpdebug), 0},
    {"tgadebug", "# Enable TGA image debug", F(tgadebug), 0},
    {"egldebug", "# Enable EGL library debug", F(egldebug), 0},
    {"gludebug", "# Enable GLU library debug", F(gludebug), 0},
    {"keysdebug", "# Enable KEYS events debug", F(keysdebug), 0},
    {"benchmark", "# Enable BenchMark mode on EGL GLUes", F(benchmark), 0},
    {"sound", "# AHI inputrate option", F(inputrate), 1},
    {"soundbuffer", "# AHI soundbuffer option", F(buffer), 0},
    {"envyht", "# AHI patch ENVY24HT option", F(envyht), 0},
    {"nostereo", "# AHI nostereo option", F(nostereo), 0},
    {"audiodebug", "# AUDIO AHI debug option", F(audiodebug), 0},
    {"ahirequest", "# AHI request option", F(ahirequest), 0},
    {"j1buttonx", nullptr, F(j1buttonx), 2},
    {"j1buttona", nullptr, F(j1buttona), 0},
    {"j1buttonb", nullptr, F(j1buttonb), 1},
    {"j1buttony", nullptr, F(j1buttony), 3},
    {"j1buttonl", nullptr, F(j1buttonl), 5},
    {"j1buttonr", nullptr, F(j1buttonr), 6},
    {"j1buttonstart", nullptr, F(j1buttonstart), 4},
    {"j2buttonx", nullptr, F(j2buttonx), 2},
    {"j2buttona", nullptr, F(j2buttona), 0},
    {"j2buttonb", nullptr, F(j2buttonb), 1},
    {"j2buttony", nullptr, F(j2buttony), 3},
    {"j2buttonl", nullptr, F(j2buttonl), 5},
    {"j2buttonr", nullptr, F(j2buttonr), 6},
    {"j2buttonstart", nullptr, F(j2buttonstart), 4},
};

// The member's name is also the key's text, so renaming a member changes the file format and
// orphans the lines users already have.
#define L(name, def) {#name, nullptr, F(name), def}
// The translation layer's keys: its own key set's head, the library's head,
// the tail both share, and the translation layer's last key.
const KeyLine kLayerHead[] = {L(LIBGL_ALPHAHACK, 0), L(LIBGL_BLITFB0, 0), L(LIBGL_ES, 1), L(LIBGL_FB, 0),
                              L(LIBGL_BLITFULLSCREEN, 1)};
// LIBGL_FB defaults to 1 here and to 0 in the layer's set, so the set that creates the file
// decides its first value.
const KeyLine kLibraryHead[] = {L(LIBGL_ALPHAHACK, 0), L(LIBGL_COPY, 1), L(LIBGL_ES, 1), L(LIBGL_FB, 1),
                                L(LIBGL_FBOMAKECURRENT, 1)};
const KeyLine kSharedTail[] = {
    L(LIBGL_FORCENPOT, 1), L(LIBGL_FPS, 0), L(LIBGL_GL, 0), L(LIBGL_LOGSHADERERROR, 0),
    L(LIBGL_MIPMAP, 1), L(LIBGL_NODOWNSAMPLING, 1), L(LIBGL_NOLUMALPHA, 1), L(LIBGL_NOVAOCACHE, 1),
    L(LIBGL_RECYCLEFBO, 0), L(LIBGL_SILENTSTUB, 1), L(LIBGL_STACKTRACE, 1), L(LIBGL_TEXCOPY, 0),
    L(LIBGL_FBOFORCETEX, 1), L(LIBGL_VABGRA, 1), L(LIBGL_VSYNC, 0), L(LIBGL_BLENDCOLOR, 1),
    L(LIBGL_BLENDHACK, 0), L(LIBGL_NOBANNER, 1), L(LIBGL_NOHIGHP, 0), L(LIBGL_NOPSA, 1),
    L(LIBGL_USEVBO, 0),
};
const KeyLine kLayerLast[] = {L(LIBGL_NOARBPROGRAM, 0)};
#undef L

struct KeySet {
  const char *header;
  std::vector<KeyLine> lines;
};

template <size_t N>
void Append(std::vector<KeyLine> &v, const KeyLine (&a)[N]) {
  v.insert(v.end(), a, a + N);
}

const KeySet &LayerKeys() {
  // Built on the first call and kept, so the set is ready even when a static initialiser elsewhere
  // asks for it.
  static const KeySet set = [] {
    KeySet s{"# OMBRIL library GUI OPTIONS by Velmoor 2022", {}};
    Append(s.lines, kCommonLines);
    Append(s.lines, kLayerHead);
    Append(s.lines, kSharedTail);
    Append(s.lines, kLayerLast);
    return s;
  }();
  return set;
}

const KeySet &LibraryKeys() {
  static const KeySet set = [] {
    KeySet s{"# OMBRIL library GUI OPTIONS by Velmoor 2023", {}};
    Append(s.lines, kCommonLines);
    Append(s.lines, kLibraryHead);
    Append(s.lines, kSharedTail);
    return s;
  }();
  return set;
}

// How a translation-layer field becomes its exported value.
enum Kind { kSwitch, kES, kFB, kGL, kMipmap, kUseVBO };

// Describes how one member leaves the record: its file and variable name, its encoding and the
// switch it sets. A null config is allowed only with kFB, since the other kinds are written
// through that pointer.
struct Export {
  const char *key;
  Field field;
  Kind kind;
  int32_t Gl4esConfig::*config;  // FB sets two switches and has none here
};

#define E(name, kind, cfg) {#name, F(name), kind, &Gl4esConfig::cfg}
// In field order: the order of the start export and the exit removal.
const Export kExports[] = {
    E(LIBGL_ALPHAHACK, kSwitch, alphahack),
    E(LIBGL_ES, kES, es),
    {"LIBGL_FB", F(LIBGL_FB), kFB, nullptr},
    E(LIBGL_BLITFULLSCREEN, kSwitch, blitfullscreen),
    E(LIBGL_FORCENPOT, kSwitch, forcenpot),
    E(LIBGL_FPS, kSwitch, showfps),
    E(LIBGL_GL, kGL, gl),
    E(LIBGL_LOGSHADERERROR, kSwitch, logshadererror),
    E(LIBGL_MIPMAP, kMipmap, mipmap),
    E(LIBGL_NODOWNSAMPLING, kSwitch, nodownsampling),
    E(LIBGL_NOLUMALPHA, kSwitch, nolumalpha),
    E(LIBGL_NOVAOCACHE, kSwitch, novaocache),
    E(LIBGL_RECYCLEFBO, kSwitch, recyclefbo),
    E(LIBGL_SILENTSTUB, kSwitch, silentstub),
    E(LIBGL_STACKTRACE, kSwitch, stacktrace),
    E(LIBGL_TEXCOPY, kSwitch, texcopy),
    E(LIBGL_FBOFORCETEX, kSwitch, fboforcetex),
    E(LIBGL_VABGRA, kSwitch, vabgra),
    E(LIBGL_VSYNC, kSwitch, vsync),
    E(LIBGL_BLENDCOLOR, kSwitch, blendcolor),
    E(LIBGL_BLENDHACK, kSwitch, blendhack),
    E(LIBGL_NOBANNER, kSwitch, quiet),
    E(LIBGL_NOHIGHP, kSwitch, nohighp),
    E(LIBGL_NOPSA, kSwitch, nopsa),
    E(LIBGL_USEVBO, kUseVBO, usevbo),
    E(LIBGL_NOARBPROGRAM, kSwitch, noarbprogram),
    E(LIBGL_BLITFB0, kSwitch, blitfb0),
};
#undef E
#undef F

// The first-start export walks the keys in writer order instead.
const char *const kFirstStartOrder[] = {
    "LIBGL_ALPHAHACK", "LIBGL_BLITFB0", "LIBGL_ES", "LIBGL_FB", "LIBGL_BLITFULLSCREEN",
    "LIBGL_FORCENPOT", "LIBGL_FPS", "LIBGL_GL", "LIBGL_LOGSHADERERROR", "LIBGL_MIPMAP",
    "LIBGL_NODOWNSAMPLING", "LIBGL_NOLUMALPHA", "LIBGL_NOVAOCACHE", "LIBGL_RECYCLEFBO", "LIBGL_SILENTSTUB",
    "LIBGL_STACKTRACE", "LIBGL_TEXCOPY", "LIBGL_FBOFORCETEX", "LIBGL_VABGRA", "LIBGL_VSYNC",
    "LIBGL_BLENDCOLOR", "LIBGL_BLENDHACK", "LIBGL_NOBANNER", "LIBGL_NOHIGHP", "LIBGL_NOPSA",
    "LIBGL_USEVBO", "LIBGL_NOARBPROGRAM",
};

const Export &ExportOf(const char *key) {
  for (const Export &e : kExports)
    if (strcmp(e.key, key) == 0) return e;
  // Each name in kFirstStartOrder has a row in kExports, so the lookups made here don't get this
  // far. A misspelt new name would export LIBGL_ALPHAHACK a second time.
  return kExports[0];
}

// The value of a field as the per-setting file holds it, and as the start
// export's variable holds it (the two differ only for LIBGL_FB). False when
// the value is not exported at all.
bool Encode(Kind kind, int32_t v, int32_t *file, int32_t *start) {
  // Only 1 counts as on; 2 or -1 exports the same as 0, except for kUseVBO, which looks at the
  // number itself.
  bool on = v == 1;
  switch (kind) {
    case kSwitch: *file = *start = on ? 1 : 0; return true;
    case kES: *file = *start = on ? 2 : 1; return true;
    case kFB:
      *file = on ? 3 : 2;
      *start = on ? 2 : 1;
      return true;
    case kGL: *file = *start = on ? 21 : 20; return true;
    case kMipmap: *file = *start = on ? 3 : 1; return true;
    case kUseVBO:
      // 0, 1 and 2 become 1, 2 and 3. Anything else leaves both outputs unset, so callers must
      // skip the key, and its file and variable stay as they are.
      if (v < 0 || v > 2) return false;
      *file = *start = v + 1;
      return true;
  }
  return false;
}

const char kDirectory[] = "SYS:Prefs/Env-Archive/Ombril";

std::string SettingsFile() { return platform::HostPath(std::string(kDirectory) + "/ombril.cfg"); }
std::string SettingFile(const char *key) { return platform::HostPath(std::string(kDirectory) + "/" + key); }

// The directory and every missing one above it, private to writing by
// others (0755).
void MakeSettingsDirectory() {
  std::string path = platform::HostPath(kDirectory);
  // For /a/b this makes /a and then /a/b. Starting at 1 keeps a leading slash from giving an empty
  // name.
  for (size_t pos = 1; pos <= path.size(); pos++) {
    if (pos < path.size() && path[pos] != '/') continue;
    // The result is ignored because most parents exist already; a real failure shows when the
    // settings file is written.
    mkdir(path.substr(0, pos).c_str(), 0755);
  }
}

// A failed write leaves the old file; the first failure of one run is told
// on standard error, and the run goes on with the next file.
struct WriteRun {
  bool reported = false;
  void Write(const std::string &path, const std::string &text) {
    // Cleared first so that a failure which sets no errno isn't reported with the reason of an
    // older one.
    errno = 0;
    // The write comes first in the condition, so later files are still tried after a failure has
    // been reported.
    if (platform::WriteFileAtomically(path, text) || reported) return;
    // Copied at once, before other library calls can change it.
    int err = errno;
    fprintf(stderr, "Ombril: cannot write %s: %s; the bridge library's settings files are left as they were\n",
            path.c_str(), err ? strerror(err) : "write failed");
    reported = true;
  }
};

void WriteSettingFile(WriteRun &run, const char *key, int32_t content) {
  run.Write(SettingFile(key), std::to_string(content) + "\n");
}

void WriteKeySet(const KeySet &set) {
  std::string text = std::string(set.header) + "\n\n";
  char line[256];
  for (const KeyLine &k : set.lines) {
    // A setting takes two lines, such as "# show fps" and "fps 0"; a key without a comment is
    // named in its own comment line.
    text += k.comment ? std::string(k.comment) : std::string("# ") + k.key;
    text += "\n";
    snprintf(line, sizeof line, "%s %d\n", k.key, int(options.*k.field));
    text += line;
  }
  text += "\n";
  WriteRun run;
  // The text goes out in one piece, so a failure can't leave a file with only some of the keys.
  run.Write(SettingsFile(), text);
}

void SetDefaults(const KeySet &set) {
  // Members that the set doesn't name keep whatever value they had.
  for (const KeyLine &k : set.lines) options.*k.field = k.def;
}

// Splits a line into its key and its number; false when it has no word or
// no number after it (such a line sets nothing: taking the number of an
// earlier line would switch on what the user never wrote).
bool ScanLine(const char *line, char (&key)[128], int32_t *value) {
  const char *p = line;
  while (isspace((unsigned char)*p)) p++;
  if (!*p) return false;
  const char *word = p;
  while (*p && !isspace((unsigned char)*p)) p++;
  size_t n = size_t(p - word);
  // The key must leave room for its terminator, so 127 characters is the longest accepted.
  if (n >= sizeof key) return false;  // too long for any key
  memcpy(key, word, n);
  key[n] = 0;
  while (isspace((unsigned char)*p)) p++;
  char *end;
  // strtoll stops at its own limits and the next step narrows to 32 bits, so 99999999999 is stored
  // as 2147483647 rather than wrapping.
  long long v = strtoll(p, &end, 10);
  // "fps=1" ends here: the whole text is the key and no number follows. Text after a number is
  // ignored, so "fps 1 on" gives 1.
  if (end == p) return false;
  *value = int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  return true;
}

void ReadKeySet(FILE *f, const KeySet &set) {
  char line[256], key[128];
  int32_t value;
  // A line of more than 254 characters arrives in pieces, and each piece is scanned as a line of
  // its own.
  while (fgets(line, 255, f)) {
    // Most comment lines fail in ScanLine for lack of a number; the test for "#" catches those
    // like "# 5". Keys outside the set match no row below and are passed over.
    if (!ScanLine(line, key, &value) || strcmp(key, "#") == 0) continue;
    for (const KeyLine &k : set.lines)
      if (strcmp(key, k.key) == 0) {
        options.*k.field = value;
        break;
      }
  }
}

void DebugLine(const char *text) {
  // The flag is raised only after a load, so the first load of a run prints nothing here even if
  // the file turns debugging on.
  if (egldebug) puts(text);
}

}  // namespace

extern "C" {

void write_cfg_egl(void) {
  DebugLine("-------- enter on write_cfg_egl --------");
  WriteKeySet(LayerKeys());
}

// Replaces the same file write_cfg_egl writes, so keys found only in the layer's set, such as
// LIBGL_BLITFB0, drop out and return to their defaults at the next layer load.
void write_lib_cfg_egl(void) { WriteKeySet(LibraryKeys()); }

void load_cfg_egl(void) {
  DebugLine("-------- enter on load_cfg_egl --------");
  // Comes before the file is opened, since the branch for a missing file writes and exports these
  // values.
  SetDefaults(LayerKeys());
  FILE *f = fopen(SettingsFile().c_str(), "r");
  if (!f) {
    // The directory has to exist before the settings file and the per-setting files can be written
    // into it.
    MakeSettingsDirectory();
    write_cfg_egl();
    // First start on this system: the variables exist before the layer
    // reads them.
    WriteRun run;
    for (const char *key : kFirstStartOrder) {
      const Export &e = ExportOf(key);
      int32_t file, start;
      if (!Encode(e.kind, options.*e.field, &file, &start)) continue;
      WriteSettingFile(run, e.key, file);
      setenv(e.key, std::to_string(file).c_str(), 1);
    }
    return;
  }
  ReadKeySet(f, LayerKeys());
  fclose(f);
}

void load_lib_cfg_egl(void) {
  SetDefaults(LibraryKeys());
  FILE *f = fopen(SettingsFile().c_str(), "r");
  if (!f) {
    MakeSettingsDirectory();
    write_lib_cfg_egl();
    // Unlike the layer's load, a first start here sets no variables and writes no per-setting
    // files.
    return;
  }
  ReadKeySet(f, LibraryKeys());
  fclose(f);
}

// Set by the loading call of initialyzeENV_gl4es and cleared by the exporting one, so its calls
// alternate between the two. Shutdown leaves it as it is.
static bool armed;

void initialyzeENV_gl4es(void) {
  // Runs on both calls, so an edit of the file between them still reaches the export, while values
  // changed only in memory are lost.
  load_cfg_egl();
  // This raises the flag but doesn't lower it: a later load with the option at 0 leaves debugging
  // on.
  if (options.egldebug == 1) egldebug = 1;
  if (!armed) {
    armed = true;
    if (egldebug) {
      puts("-------- enter on initialyzeENV_gl4es --------");
      printf("options.egldebug == %d\n", int(options.egldebug));
      for (const Export &e : kExports) printf("options.%s == %d\n", e.key, int(options.*e.field));
    }
    return;
  }
  platform::gl4es_messages = false;
  WriteRun run;
  for (const Export &e : kExports) {
    int32_t file, start;
    if (!Encode(e.kind, options.*e.field, &file, &start)) continue;
    WriteSettingFile(run, e.key, file);
    // The last argument replaces a value already in the environment, so the settings file wins
    // over what the user exported.
    setenv(e.key, std::to_string(start).c_str(), 1);
    // LIBGL_FB has no config pointer, so it must be caught before the other branch dereferences
    // one. usefb is set either way, and an option of 1 gives a start value of 2 and adds usefbo.
    if (e.kind == kFB) {
      platform::gl4es_config.usefb = 1;
      if (start == 2) platform::gl4es_config.usefbo = 1;
    } else {
      platform::gl4es_config.*e.config = start;
    }
  }
  armed = false;
  DebugLine("-------- initialyzeENV_gl4es is initialyzed now!! --------");
}

void shutdownENV_gl4es(void) {
  platform::gl4es_messages = false;
  DebugLine("-------- enter on shutdownENV_gl4es --------");
  // Reads the file again, so the per-setting files written below follow the file and not changes
  // held only in memory.
  load_cfg_egl();
  WriteRun run;
  for (const Export &e : kExports) {
    int32_t file, start;
    // A value that isn't exported is skipped here too, which leaves a variable of that name in
    // place.
    if (!Encode(e.kind, options.*e.field, &file, &start)) continue;
    WriteSettingFile(run, e.key, file);
    unsetenv(e.key);
  }
}

// The content becomes part of the function's name as well as the number written: a pair of
// LIBGL_ES and 2 would give write_libgl_file_LIBGL_ES_2. It therefore has to be a plain number,
// without a sign. These functions change neither options nor the environment, and each call
// reports its own failure.
#define OMBRIL_DEFINE_LIBGL_FILE(key, content) \
  void write_libgl_file_##key##_##content(void) { \
    WriteRun run;                                 \
    WriteSettingFile(run, #key, content);         \
  }
OMBRIL_LIBGL_FILES(OMBRIL_DEFINE_LIBGL_FILE)
#undef OMBRIL_DEFINE_LIBGL_FILE

}  // extern "C"
