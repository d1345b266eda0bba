// Device-style path names of the host: PROGDIR: (the program's directory),
// SYS: (a per-user directory), NIL: (the null device); joins and lookups
// that ignore the case of names, as the home platform's file system does.
#pragma once
#include <string>

namespace platform {

// The directory that holds the running program (no trailing slash).
const std::string &ProgDir();
// The per-user root: $OMBRIL_ROOT, else $XDG_CONFIG_HOME/quorvel, else
// ~/.config/quorvel.
std::string SysDir();
// Turns "PROGDIR:x", "SYS:x" and "NIL:" into host paths; other names pass.
std::string HostPath(const std::string &name);
// Joins two path parts with one slash (AddPart); an absolute second part
// replaces the first.
std::string JoinPath(const std::string &a, const std::string &b);
// HostPath, then each part that does not exist as spelt is looked up in its
// directory without regard to case. Returns the spelling found, or the
// HostPath form when nothing matches.
std::string FindPath(const std::string &name);
// True when FindPath's result can be opened for reading.
bool Readable(const std::string &name);
// Removes a file; a missing file is no error.
void DeleteFile(const std::string &name);
// Writes text to a file through a temporary file and a rename.
bool WriteFileAtomically(const std::string &name, const std::string &text);
// Folds ASCII letters for comparing names.
bool SameNameNoCase(const std::string &a, const std::string &b);

}  // namespace platform
