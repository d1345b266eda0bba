// The configuration file class: entries by section and key, read from text
// streams, with typed getters.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CStream;

class CConfigFile {
 public:
  void Clear() {
    Items.clear();
    Used.clear();
  }
  // source: the file's name, kept with each entry for messages.
  void ReadStream(CStream *stream, const char *source = "");
  const char *GetString(const char *path, const char *def) const;
  bool HasValue(const char *path) const;
  char *GetStringCopy(const char *path, const char *def) const;  // caller frees
  char *GetStringBuffer(const char *path, char *buffer, size_t size) const;
  int GetInt(const char *path, int def, bool *bad = nullptr) const;
  int GetIntBase(const char *path, int def, int base, bool *bad = nullptr) const;
  bool GetBool(const char *path, bool def, bool *bad = nullptr) const;
  std::vector<std::pair<std::string, std::string>> GetSectionPairs(const char *section) const;

  // Where the entry was last defined: its file and line (from 1).
  struct Place {
    std::string file;
    int line = 0;
  };
  bool Locate(const char *path, Place &place) const;
  // Every entry no getter has asked for, as "section::key" with its place.
  std::vector<std::pair<std::string, Place>> Unused() const;

 private:
  struct Entry {
    std::string value;
    Place place;
  };
  const std::string *Find(const char *path) const;
  std::map<std::pair<std::string, std::string>, Entry> Items;
  mutable std::set<std::pair<std::string, std::string>> Used;
};
