// Device-style path names over the host's file system.
#include "paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace platform {

// Maps device-style names to host paths and finds files whose spelling differs only in case.
// HostPath replaces the prefix; FindPath builds on it and searches directories only when the exact
// path does not exist. Readable and DeleteFile go through that search, while WriteFileAtomically
// takes the name just as HostPath gives it. The program's directory is worked out once and then
// reused.
const std::string &ProgDir() {
  static std::string dir = [] {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string(".");
    // readlink writes no closing zero, which is why one byte of the buffer was held back.
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    // A program directly under the root keeps "/", since cutting at 0 would leave an empty path.
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : p.substr(0, slash);
  }();
  return dir;
}

std::string SysDir() {
  // An empty variable counts as unset, here and below.
  if (const char *root = getenv("OMBRIL_ROOT"); root && *root) return root;
  if (const char *xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/quorvel";
  const char *home = getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/quorvel";
}

static bool StartsNoCase(const std::string &s, const char *prefix, size_t *rest) {
  size_t n = strlen(prefix);
  if (s.size() < n) return false;
  // The casts are needed because tolower is not defined for the negative values that bytes above
  // 127 have where char is signed.
  for (size_t i = 0; i < n; i++)
    if (tolower((unsigned char)s[i]) != tolower((unsigned char)prefix[i])) return false;
  *rest = n;
  return true;
}

std::string HostPath(const std::string &name) {
  size_t rest;
  if (StartsNoCase(name, "PROGDIR:", &rest)) return JoinPath(ProgDir(), name.substr(rest));
  if (StartsNoCase(name, "SYS:", &rest)) return JoinPath(SysDir(), name.substr(rest));
  // Whatever follows the colon is dropped.
  if (StartsNoCase(name, "NIL:", &rest)) return "/dev/null";
  return name;
}

std::string JoinPath(const std::string &a, const std::string &b) {
  if (b.empty()) return a;
  if (a.empty() || b[0] == '/') return b;
  // No slash goes after a colon: "SYS:" and "x" give "SYS:x", which HostPath still understands.
  return a.back() == '/' || a.back() == ':' ? a + b : a + "/" + b;
}

bool SameNameNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
  return true;
}

std::string FindPath(const std::string &name) {
  std::string path = HostPath(name);
  if (access(path.c_str(), F_OK) == 0) return path;
  // Walk part by part, keeping what exists and looking up what does not.
  std::string done = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    // Doubled and trailing slashes give empty parts, which are skipped.
    if (part.empty()) continue;
    std::string exact = done + part;
    if (access(exact.c_str(), F_OK) != 0) {
      DIR *d = opendir(done.empty() ? "." : done.c_str());
      if (!d) return path;
      std::string found;
      // Where several entries differ only in case, the first one readdir delivers is taken.
      while (dirent *e = readdir(d))
        if (SameNameNoCase(e->d_name, part)) {
          found = e->d_name;
          break;
        }
      closedir(d);
      // One part without a match gives up the whole search and returns the path as spelt, not half
      // corrected.
      if (found.empty()) return path;
      exact = done + found;
    }
    // With "data/a.txt" on disk, "Data/a.txt" makes this "data/" and then "data/a.txt".
    done = end < path.size() ? exact + "/" : exact;
  }
  return done;
}

bool Readable(const std::string &name) {
  FILE *f = fopen(FindPath(name).c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

void DeleteFile(const std::string &name) { unlink(FindPath(name).c_str()); }

bool WriteFileAtomically(const std::string &name, const std::string &text) {
  // The temporary file lies beside the target, so the rename stays in one file system and replaces
  // the old file in one step.
  std::string path = HostPath(name), tmp = path + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fflush(f) == 0 && ok;
  // The call stands before && so that the stream is closed even after a failed write.
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
