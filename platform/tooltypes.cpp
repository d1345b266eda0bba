// Reading the icon sidecar file.
#include "tooltypes.h"

#include "paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

static std::string NameOf(const std::string &entry) {
  size_t eq = entry.find('=');
  return eq == std::string::npos ? entry : entry.substr(0, eq);
}

bool ToolTypes::Load(const std::string &icon) {
  found = false;
  defaultTool.clear();
  entries.clear();
  FILE *f = fopen(FindPath(icon + ".info.txt").c_str(), "r");
  if (!f) return false;
  found = true;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    s = s.substr(start);
    if (s[0] == ';' || s[0] == '#') continue;
    if (SameNameNoCase(NameOf(s), "DEFAULTTOOL"))
      defaultTool = s.find('=') == std::string::npos ? "" : s.substr(s.find('=') + 1);
    else
      entries.push_back(s);
  }
  fclose(f);
  return true;
}

const std::string *ToolTypes::Find(const std::string &name) const {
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
  return end == v.c_str() ? def : n;
}

}  // namespace platform
