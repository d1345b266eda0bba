// Reading configuration text: sections, continued lines, "#" comments
// ("##" for a literal one) and quoted values.
#include "config_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/stream.h"

// Configuration text is parsed into a map from section and key to a value and the place that
// defined it, and is then queried by "section::key" paths. ReadStream only adds or replaces
// entries, so several files can be read in turn and the last definition of a key wins. The getters
// go through Find, which notes each hit in Used, and Unused lists what is left. Callers therefore
// read first, query next and ask for the unused entries at the end.
static const char *const Blanks = " \f\n\r\t\v";

static std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(Blanks);
  // For a blank string b is npos, and substr would throw on it.
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(Blanks);
  return s.substr(b, e - b + 1);
}

void CConfigFile::ReadStream(CStream *stream, const char *source) {
  std::string section;
  int line = 0;
  bool eof = false;
  while (!eof) {
    std::string l = Trim(stream->ReadLineString(eof));
    int consumed = 1;
    if (l.empty() || l[0] == '#' || l[0] == ';') {
      line += consumed;
      continue;
    }
    if (l[0] == '[') {
      if (l.back() == ']')
        section = l.substr(1, l.size() - 2);
      else
        fprintf(stderr, "[%d]: Ignoring invalid section header\n", line);
      line += consumed;
      continue;
    }
    // The next line is trimmed and joined without a space, so "a = b\" followed by "  c" gives "a
    // = bc". The joined text may end in a backslash itself, hence the loop.
    while (!l.empty() && l.back() == '\\') {
      l.pop_back();
      std::string next = eof ? std::string() : stream->ReadLineString(eof);
      if (eof) {
        fprintf(stderr, "Unexpected EOF reading config file\n");
        return;
      }
      consumed++;
      l += Trim(next);
    }
    size_t eq = l.find('=');
    if (eq == std::string::npos) {
      fprintf(stderr, "[%d]: Ignoring invalid entry\n", line);
      line += consumed;
      continue;
    }
    std::string key = Trim(l.substr(0, eq));
    std::string raw = l.substr(eq + 1);
    size_t b = raw.find_first_not_of(Blanks);
    raw = b == std::string::npos ? "" : raw.substr(b);
    std::string value;
    for (size_t i = 0; i < raw.size(); i++) {
      // "##" yields one "#" and a single "#" ends the value, so "a##b #c" becomes "a#b". Quotes
      // are removed only later and do not protect a "#".
      if (raw[i] == '#') {
        if (i + 1 < raw.size() && raw[i + 1] == '#') {
          value += '#';
          i++;
          continue;
        }
        break;
      }
      value += raw[i];
    }
    size_t e = value.find_last_not_of(Blanks);
    value = e == std::string::npos ? "" : value.substr(0, e + 1);
    // Done after trimming, so quotes preserve blanks at either end of a value. A lone quote is
    // both front and back and gives an empty value.
    if (!value.empty() && value.front() == '"' && value.back() == '"')
      value = value.size() == 1 ? "" : value.substr(1, value.size() - 2);
    Items[{Trim(section), key}] = Entry{value, Place{source ? source : "", line + 1}};
    line += consumed;
  }
}

// The path is split at its first "::". The returned pointer refers into Items and holds only until
// the entry is replaced or cleared. Used is mutable so that const getters can record the hit.
const std::string *CConfigFile::Find(const char *path) const {
  std::string p = path, section, key;
  size_t sep = p.find("::");
  if (sep == std::string::npos) {
    section = "Uncategorized";
    key = p;
  } else {
    section = p.substr(0, sep);
    key = p.substr(sep + 2);
  }
  auto it = Items.find({Trim(section), Trim(key)});
  if (it == Items.end()) return nullptr;
  Used.insert(it->first);
  return &it->second.value;
}

// Same lookup as Find but without marking the entry, so asking for a place does not hide an
// unknown key.
bool CConfigFile::Locate(const char *path, Place &place) const {
  std::string p = path;
  size_t sep = p.find("::");
  std::string section = sep == std::string::npos ? "Uncategorized" : p.substr(0, sep);
  std::string key = sep == std::string::npos ? p : p.substr(sep + 2);
  auto it = Items.find({Trim(section), Trim(key)});
  if (it == Items.end()) return false;
  place = it->second.place;
  return true;
}

std::vector<std::pair<std::string, CConfigFile::Place>> CConfigFile::Unused() const {
  std::vector<std::pair<std::string, Place>> out;
  for (const auto &it : Items)
    if (!Used.count(it.first)) out.emplace_back(it.first.first + "::" + it.first.second, it.second.place);
  return out;
}

const char *CConfigFile::GetString(const char *path, const char *def) const {
  const std::string *v = Find(path);
  return v ? v->c_str() : def;
}

bool CConfigFile::HasValue(const char *path) const {
  const std::string *v = Find(path);
  // A key with an empty value counts as absent, so the number and boolean getters return their
  // default without setting bad. The entry is marked as used all the same.
  return v && !v->empty();
}

char *CConfigFile::GetStringCopy(const char *path, const char *def) const {
  const char *s = GetString(path, def);
  return s ? strdup(s) : nullptr;
}

char *CConfigFile::GetStringBuffer(const char *path, char *buffer, size_t size) const {
  if (!HasValue(path)) return nullptr;
  memset(buffer, 0, size);
  if (size == 0) return buffer;
  const std::string *v = Find(path);
  // At most size - 1 bytes are copied, so a zero from the memset remains as terminator. Size 0 has
  // to return earlier because size - 1 would wrap.
  size_t n = v->size() < size - 1 ? v->size() : size - 1;
  memcpy(buffer, v->data(), n);
  return buffer;
}

int CConfigFile::GetIntBase(const char *path, int def, int base, bool *bad) const {
  if (bad) *bad = false;
  if (!HasValue(path)) return def;
  if (base != 8 && base != 10 && base != 16) base = 0;
  const char *s = Find(path)->c_str();
  char *end;
  errno = 0;
  long long v = strtoll(s, &end, base);
  // The whole text must be a number, so "12x" is bad. A number outside int is clamped instead,
  // without setting bad: 3000000000 gives 2147483647.
  if (*end || end == s) {
    if (bad) *bad = true;
    return def;
  }
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return int(v);
}

int CConfigFile::GetInt(const char *path, int def, bool *bad) const { return GetIntBase(path, def, 10, bad); }

bool CConfigFile::GetBool(const char *path, bool def, bool *bad) const {
  if (bad) *bad = false;
  if (!HasValue(path)) return def;
  const char *s = Find(path)->c_str();
  for (const char *t : {"true", "1", "yes", "on"})
    if (strcasecmp(s, t) == 0) return true;
  for (const char *f : {"false", "0", "no", "off"})
    if (strcasecmp(s, f) == 0) return false;
  if (bad) *bad = true;
  return def;
}

std::vector<std::pair<std::string, std::string>> CConfigFile::GetSectionPairs(const char *section) const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto &it : Items)
    if (it.first.first == section) {
      out.emplace_back(it.first.second, it.second.value);
      Used.insert(it.first);
    }
  return out;
}
