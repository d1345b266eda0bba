// Reading the icon sidecar file.
#include "tooltypes.h"

#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace platform {

// Reads the text file kept beside an icon into a default tool and a list of raw lines, then
// answers lookups from that list. Load clears earlier results first, so an object can be loaded
// again; Value and Number both go through Find, which compares the part of an entry before its
// first '='.
static std::string NameOf(const std::string &entry) {
  size_t eq = entry.find('=');
  return eq == std::string::npos ? entry : entry.substr(0, eq);
}

bool ToolTypes::Load(const std::string &icon) {
  found = false;
  error.clear();
  defaultTool.clear();
  entries.clear();
  std::string path = FindPath(icon + ".info.txt");
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return false;
  found = true;
  char *buf = nullptr;
  size_t cap = 0;
  ssize_t got;
  for (long number = 1; (got = getline(&buf, &cap, f)) >= 0; number++) {
    std::string s(buf, size_t(got));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // The line end comes off before the length test, so 1023 bytes followed by CR LF still pass.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.size() > kMaxLine) {
      error = path + ": line " + std::to_string(number) + " is longer than " + std::to_string(kMaxLine) + " bytes";
      // Lines before the long one may already have been stored, so a refusal has to undo them.
      defaultTool.clear();
      entries.clear();
      break;
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    s = s.substr(start);
    if (s[0] == ';' || s[0] == '#') continue;
    if (SameNameNoCase(NameOf(s), "DEFAULTTOOL"))
      defaultTool = s.find('=') == std::string::npos ? "" : s.substr(s.find('=') + 1);
    else
      entries.push_back(s);
  }
  free(buf);
  fclose(f);
  return error.empty();
}

const std::string *ToolTypes::Find(const std::string &name) const {
  // The first of several equal names wins here, while for DEFAULTTOOL the last line wins.
  for (const std::string &e : entries)
    if (SameNameNoCase(NameOf(e), name)) return &e;
  return nullptr;
}

std::string ToolTypes::Value(const std::string &name) const {
  const std::string *e = Find(name);
  if (!e) return "";
  size_t eq = e->find('=');
  return eq == std::string::npos ? "" : e->substr(eq + 1);
}

long ToolTypes::Number(const std::string &name, long def) const {
  std::string v = Value(name);
  if (v.empty()) return def;
  char *end;
  long n = strtol(v.c_str(), &end, 10);
  // Digits followed by other text count: "12abc" gives 12, "abc" gives def.
  return end == v.c_str() ? def : n;
}

}  // namespace platform
