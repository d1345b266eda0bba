/*
 * Builds a missing path one prefix at a time, shortest first, because mkdir makes a single level;
 * the variant for files cuts off the last name and passes on the rest.
 */
#include "state/directories.h"
#include <sys/stat.h>
#include <cerrno>
#include <string>

bool QvlMakeDirectory(const char *path) {
  if (!path || !path[0]) return false;
  std::string p = path;
  for (size_t i = 1; i <= p.size(); i++) {
    if (i < p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // EEXIST counts as success, since another process may make the directory between stat and
    // mkdir.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool QvlMakeParentDirectory(const char *file) {
  if (!file) return false;
  std::string p = file;
  size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;  // the current or the root directory
  return QvlMakeDirectory(p.substr(0, slash).c_str());
}
