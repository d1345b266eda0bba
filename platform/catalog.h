// Locale catalogs: translated texts by number. A catalog is a text file
// "<dir>/<language>/<name>" with lines "NUMBER text" ("\n" in a text is a
// line break, "\e" the escape character); other lines are ignored.
#pragma once
#include <map>
#include <string>

namespace platform {

// The user's preferred language: $QVL_LANGUAGE, else the language part of
// $LC_ALL, $LC_MESSAGES or $LANG ("fr_FR.UTF-8" gives "fr"); "" for none.
std::string PreferredLanguage();

struct Catalog {
  std::map<int, std::string> texts;
  bool open = false;

  // Opens "<dir>/<language>/<name>" for the preferred language, unless that
  // is the built-in language. False when there is none.
  bool Open(const std::string &dir, const std::string &name, const std::string &builtinLanguage);
  // The translation of number, or def.
  const char *Get(int number, const char *def) const;
};

}  // namespace platform
