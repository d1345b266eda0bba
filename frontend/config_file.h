// The configuration file class: entries by section and key, read from text
// streams, with typed getters.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

class CStream;

class CConfigFile {
 public:
  void Clear() { Items.clear(); }
  void ReadStream(CStream *stream);
  const char *GetString(const char *path, const char *def) const;
  bool HasValue(const char *path) const;
  char *GetStringCopy(const char *path, const char *def) const;  // caller frees
  char *GetStringBuffer(const char *path, char *buffer, size_t size) const;
  int GetInt(const char *path, int def, bool *bad = nullptr) const;
  int GetIntBase(const char *path, int def, int base, bool *bad = nullptr) const;
  bool GetBool(const char *path, bool def, bool *bad = nullptr) const;
  std::vector<std::pair<std::string, std::string>> GetSectionPairs(const char *section) const;

 private:
  const std::string *Find(const char *path) const;
  std::map<std::pair<std::string, std::string>, std::string> Items;
};
