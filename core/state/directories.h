// Directories made on first use, so a fresh installation can save.
#pragma once

// Makes path and every missing directory above it (as "mkdir -p" does);
// false when one cannot be made or a part is not a directory.
bool QvlMakeDirectory(const char *path);
// Makes the directory a file is about to be written into.
bool QvlMakeParentDirectory(const char *file);
