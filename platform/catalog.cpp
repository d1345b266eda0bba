// Loading a locale catalog.
#include "catalog.h"

#include "paths.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// Picks a language from the environment and loads the numbered texts for it. Open empties the
// table first, so after a failure Get hands back the caller's default. The first locale variable
// that is set decides: LC_ALL=C gives no language even when LANG names one.
std::string PreferredLanguage() {
  if (const char *l = getenv("QVL_LANGUAGE"); l && *l) return l;
  for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *v = getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return "";
    size_t cut = s.find_first_of("_.@");
    return cut == std::string::npos ? s : s.substr(0, cut);
  }
  return "";
}

bool Catalog::Open(const std::string &dir, const std::string &name, const std::string &builtinLanguage) {
  texts.clear();
  open = false;
  std::string lang = PreferredLanguage();
  // The first two letters count as well: with "english" built in, "en" needs no file.
  if (lang.empty() || SameNameNoCase(lang, builtinLanguage) || SameNameNoCase(lang, builtinLanguage.substr(0, 2)))
    return false;
  FILE *f = fopen(FindPath(JoinPath(JoinPath(dir, lang), name)).c_str(), "r");
  if (!f) return false;
  char line[2048];
  while (fgets(line, sizeof line, f)) {
    char *end;
    long n = strtol(line, &end, 10);
    // The number must come first with a space right after it; further spaces belong to the text.
    if (end == line || *end != ' ') continue;
    std::string text;
    for (const char *p = end + 1; *p && *p != '\n' && *p != '\r'; p++) {
      if (p[0] == '\\' && p[1] == 'n') {
        text += '\n';
        p++;
      } else if (p[0] == '\\' && p[1] == 'e') {
        text += '\x1b';
        p++;
      } else {
        text += *p;
      }
    }
    // A number given twice keeps its later text.
    texts[int(n)] = text;
  }
  fclose(f);
  open = true;
  return true;
}

const char *Catalog::Get(int number, const char *def) const {
  auto it = texts.find(number);
  return it == texts.end() ? def : it->second.c_str();
}

}  // namespace platform
