// WBRun: starts a program as the desktop would on a double click of its
// icon: a project icon's DEFAULTTOOL runs with the icon as its argument, a
// tool runs itself, and WBRun returns without waiting for either.
#include "platform/async_proc.h"
#include "platform/paths.h"
#include "platform/tooltypes.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: WBRun <icon> [<argument> ...]\n");
    return 20;
  }
  std::string icon = argv[1];
  platform::ToolTypes tt;
  if (!tt.Load(icon) && !tt.error.empty()) {
    fprintf(stderr, "WBRun: %s\n", tt.error.c_str());
    return 20;
  }
  std::string path = platform::FindPath(icon);
  platform::StartSpec spec;
  if (!tt.defaultTool.empty()) {
    // A project: its tool, named without a path, lies beside the icon (or
    // on PATH), and gets the project as its argument.
    size_t slash = path.rfind('/');
    std::string iconDir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    spec.argv.push_back(platform::ResolveProgramIn(iconDir, tt.defaultTool));
    spec.argv.push_back(icon);
  } else if (access(path.c_str(), X_OK) == 0) {
    // A tool: the program itself.
    spec.argv.push_back(path.find('/') == std::string::npos ? "./" + path : path);
  } else {
    fprintf(stderr, tt.found ? "WBRun: icon %s has no DEFAULTTOOL\n" : "WBRun: no icon %s.info.txt\n", icon.c_str());
    return 20;
  }
  for (int i = 2; i < argc; i++) spec.argv.push_back(argv[i]);
  spec.in = platform::OpenNil(false);
  int err = 0;
  bool started = platform::StartAsync(spec, nullptr, nullptr, &err) > 0;
  if (!started) fprintf(stderr, "WBRun: cannot start %s: %s\n", tt.defaultTool.c_str(), strerror(err));
  return started ? 0 : 20;
}
