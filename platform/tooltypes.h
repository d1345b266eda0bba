// Tool types of a program's icon, kept beside it as "<program>.info.txt":
// a line "DEFAULTTOOL=..." and one tool type ("NAME" or "NAME=value") per
// line; lines starting with ";" or "#" are comments.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct ToolTypes {
  bool found = false;          // the sidecar file was read
  std::string error;           // why a found file was refused, else empty
  std::string defaultTool;
  std::vector<std::string> entries;

  // The longest line the reader takes, without its line end.
  static const size_t kMaxLine = 1023;

  // Reads "<icon>.info.txt" (icon may use device names); false when missing.
  // A line longer than kMaxLine refuses the whole file (false, with error
  // set and no entries): a cut line could make a command other than the one
  // written.
  bool Load(const std::string &icon);
  // The entry NAME or NAME=...; nullptr when absent. Names ignore case.
  const std::string *Find(const std::string &name) const;
  bool Has(const std::string &name) const { return Find(name) != nullptr; }
  // The value after "NAME=", "" for a bare NAME or a missing one.
  std::string Value(const std::string &name) const;
  // The value as a decimal number; def when missing or not a number.
  long Number(const std::string &name, long def) const;
};

}  // namespace platform
