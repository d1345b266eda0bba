// Shared set-up of the front-end tests: settings at main's defaults, a
// scratch directory, and captured standard streams.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mem/memmap.h"
#include "qvl_frontend.h"
#include "settings.h"

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/qvl-fe-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~ScratchDir() { std::system(("rm -rf '" + Path + "'").c_str()); }
  std::string File(const std::string &name) const { return Path + "/" + name; }
  void Write(const std::string &name, const std::string &text) const { std::ofstream(File(name)) << text; }
  std::string Read(const std::string &name) const {
    std::ifstream f(File(name));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string Path;
};

// Settings as main leaves them before the configuration is read.
inline void ResetFrontEnd() {
  QvlSetSettingsDefaults();
  FrontEndState = SFrontEndState();
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "PROGDIR:");
  FrontEndState.BaseDirectory = FrontendBaseDirectory;
  DisplaySwitches = SDisplaySwitches{1, 0, 0, 0, 0, 0, 0};
  SoundBufferSize = 100;
  UseSoundThread = 0;
}

// argv from a list of words (program name first).
struct Args {
  explicit Args(std::vector<std::string> words) : Words(std::move(words)) {
    for (auto &w : Words) Ptrs.push_back(&w[0]);
    Ptrs.push_back(nullptr);
  }
  int argc() const { return int(Words.size()); }
  char **argv() { return Ptrs.data(); }
  std::vector<std::string> Words;
  std::vector<char *> Ptrs;
};
