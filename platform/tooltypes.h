// Tool types of a program's icon, kept beside it as "<program>.info.txt":
// a line "DEFAULTTOOL=..." and one tool type ("NAME" or "NAME=value") per
// line; lines starting with ";" or "#" are comments.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct ToolTypes {
  bool found = false;          // the sidecar file was read
  std::string defaultTool;
  std::vector<std::string> entries;

  // Reads "<icon>.info.txt" (icon may use device names); false when missing.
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
