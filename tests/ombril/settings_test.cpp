// The bridge library's settings: the settings file against a golden copy,
// the reader's rules, the per-setting files, the environment at start and
// exit, the translation layer's configuration, and write failures.
#include "ombril/ombril.h"
#include "platform/gl4es.h"
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

const char *const kLayerKeys[] = {
    "LIBGL_ALPHAHACK", "LIBGL_ES",         "LIBGL_FB",         "LIBGL_BLITFULLSCREEN", "LIBGL_FORCENPOT",
    "LIBGL_FPS",       "LIBGL_GL",         "LIBGL_LOGSHADERERROR", "LIBGL_MIPMAP",     "LIBGL_NODOWNSAMPLING",
    "LIBGL_NOLUMALPHA", "LIBGL_NOVAOCACHE", "LIBGL_RECYCLEFBO", "LIBGL_SILENTSTUB",    "LIBGL_STACKTRACE",
    "LIBGL_TEXCOPY",   "LIBGL_FBOFORCETEX", "LIBGL_VABGRA",    "LIBGL_VSYNC",          "LIBGL_BLENDCOLOR",
    "LIBGL_BLENDHACK", "LIBGL_NOBANNER",   "LIBGL_NOHIGHP",    "LIBGL_NOPSA",          "LIBGL_USEVBO",
    "LIBGL_NOARBPROGRAM", "LIBGL_BLITFB0"};

// A fresh SYS: per test; no translation-layer variable is set.
class OmbrilSettings : public ::testing::Test {
 protected:
  std::string root, dir, cfg;
  void SetUp() override {
    char tmpl[] = "/tmp/qvl-ombril-XXXXXX";
    root = mkdtemp(tmpl);
    setenv("OMBRIL_ROOT", root.c_str(), 1);
    dir = root + "/Prefs/Env-Archive/Ombril";
    cfg = dir + "/ombril.cfg";
    for (const char *k : kLayerKeys) unsetenv(k);
    egldebug = 0;
    SettleStartHook();
  }
  // The start hook's two-phase flag lives for the whole process, so a test
  // that left it after a first call would shift every later test's calls by
  // one. A call that exports was a second call: one or two calls on a
  // scratch settings file leave the flag as at program start.
  void SettleStartHook() {
    WriteSettings("");
    initialyzeENV_gl4es();
    if (!getenv("LIBGL_FB")) initialyzeENV_gl4es();
    for (const char *k : kLayerKeys) unsetenv(k);
    std::string cmd = "rm -rf '" + root + "/Prefs'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void TearDown() override {
    std::string cmd = "chmod -R u+w '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string Var(const char *key) {
    const char *v = getenv(key);
    return v ? v : "(unset)";
  }
  std::string Setting(const char *key) { return Exists(dir + "/" + key) ? ReadText(dir + "/" + key) : "(none)"; }
  // A settings file that is the golden defaults with some lines replaced.
  void WriteSettings(const std::string &extra) {
    mkdir((root + "/Prefs").c_str(), 0755);
    mkdir((root + "/Prefs/Env-Archive").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    WriteText(cfg, ReadText(QVL_TEST_DATA_DIR "/ombril/ombril.cfg") + extra);
  }
};

TEST_F(OmbrilSettings, FirstStartWritesTheDefaultsFileAndExports) {
  load_cfg_egl();
  EXPECT_EQ(ReadText(cfg), ReadText(QVL_TEST_DATA_DIR "/ombril/ombril.cfg"));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(options.bpp, 1);
  EXPECT_EQ(options.j2buttonstart, 4);
  // The first-start export, with its own value for LIBGL_FB.
  EXPECT_EQ(Var("LIBGL_FB"), "2");
  EXPECT_EQ(Setting("LIBGL_FB"), "2\n");
  EXPECT_EQ(Var("LIBGL_ES"), "2");
  EXPECT_EQ(Var("LIBGL_GL"), "20");
  EXPECT_EQ(Var("LIBGL_MIPMAP"), "3");
  EXPECT_EQ(Var("LIBGL_USEVBO"), "1");
  EXPECT_EQ(Var("LIBGL_NOBANNER"), "1");
  EXPECT_EQ(Setting("LIBGL_ALPHAHACK"), "0\n");
  for (const char *k : kLayerKeys) EXPECT_TRUE(Exists(dir + "/" + k)) << k;

  // The second hook call exports the start values: LIBGL_FB becomes 1 while
  // its file keeps 2.
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  EXPECT_EQ(Var("LIBGL_FB"), "1");
  EXPECT_EQ(Setting("LIBGL_FB"), "2\n");
}

TEST_F(OmbrilSettings, TheLibraryKeySet) {
  load_lib_cfg_egl();
  std::string text = ReadText(cfg);
  EXPECT_EQ(text.rfind("# OMBRIL library GUI OPTIONS by Velmoor 2023\n\n# Select Bpp\nbpp 1\n", 0), 0u);
  EXPECT_NE(text.find("# LIBGL_ALPHAHACK\nLIBGL_ALPHAHACK 0\n# LIBGL_COPY\nLIBGL_COPY 1\n# LIBGL_ES\nLIBGL_ES 1\n"
                      "# LIBGL_FB\nLIBGL_FB 1\n# LIBGL_FBOMAKECURRENT\nLIBGL_FBOMAKECURRENT 1\n"
                      "# LIBGL_FORCENPOT\nLIBGL_FORCENPOT 1\n"),
            std::string::npos);
  EXPECT_EQ(text.find("BLITFB0"), std::string::npos);
  EXPECT_EQ(text.find("NOARBPROGRAM"), std::string::npos);
  const std::string tail = "\n# LIBGL_USEVBO\nLIBGL_USEVBO 0\n\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + 77 * 2 + 1);
  EXPECT_FALSE(Exists(dir + "/LIBGL_FB")) << "no export from the library's reader";
  EXPECT_EQ(Var("LIBGL_FB"), "(unset)");

  // Read with the other key set, the keys it lacks keep their defaults.
  options.LIBGL_BLITFB0 = 9;
  load_cfg_egl();
  EXPECT_EQ(options.LIBGL_BLITFB0, 0);
  EXPECT_EQ(options.LIBGL_BLITFULLSCREEN, 1);
  EXPECT_EQ(options.LIBGL_FB, 1) << "the shared key is read";
  write_cfg_egl();
  options.LIBGL_COPY = 9;
  load_lib_cfg_egl();
  EXPECT_EQ(options.LIBGL_COPY, 1);
  EXPECT_EQ(options.LIBGL_FBOMAKECURRENT, 1);
}

TEST_F(OmbrilSettings, ReaderRules) {
  WriteSettings(std::string("BPP 7\n") +                       // another case: ignored
                "fullscreen9\n" +                              // run together: ignored
                "joystick 3\njoystick 4\n" +                   // the later line wins
                "sound 7\n" +                                  // the field of inputrate
                "fps 12\npngminifying\n" +                     // no number: skipped (the default is 5)
                "LIBGL_ES 2\nLIBGL_MIPMAP\nLIBGL_NOBANNER on\n" + // the same for the layer's keys (both 1)
                "vsync 5\n\n" +                                // an empty line
                "# vsync 6\n" +                                // a comment
                std::string(130, 'k') + " 99\n" +              // a word too long for any key
                "nostereo 42abc\n" +                           // the number before other characters
                "player1joy -2147483648\n" +
                std::string(300, ' ') + "player2joy 8\n");     // read in pieces of 254
  load_cfg_egl();
  EXPECT_EQ(options.bpp, 1);
  EXPECT_EQ(options.fullscreen, 0);
  EXPECT_EQ(options.joystick, 4);
  EXPECT_EQ(options.inputrate, 7);
  EXPECT_EQ(options.fps, 12);
  EXPECT_EQ(options.pngminifying, 5);
  EXPECT_EQ(options.LIBGL_ES, 2);
  EXPECT_EQ(options.LIBGL_MIPMAP, 1);
  EXPECT_EQ(options.LIBGL_NOBANNER, 1);
  EXPECT_EQ(options.vsync, 5);
  EXPECT_EQ(options.nostereo, 42);
  EXPECT_EQ(options.player1joy, INT32_MIN);
  EXPECT_EQ(options.player2joy, 8);

  write_cfg_egl();
  std::string text = ReadText(cfg);
  EXPECT_NE(text.find("# Sound inputrate\ninputrate 7\n"), std::string::npos);
  EXPECT_NE(text.find("# AHI inputrate option\nsound 7\n"), std::string::npos);
  EXPECT_NE(text.find("# no stereo\nnostereo 42\n"), std::string::npos);
  EXPECT_NE(text.find("# AHI nostereo option\nnostereo 42\n"), std::string::npos);
}

TEST_F(OmbrilSettings, StartExportFilesVariablesAndTheLayersConfiguration) {
  struct Case {
    const char *key;
    int value;
    const char *file, *var;
  } cases[] = {
      {"LIBGL_FB", 1, "3\n", "2"},     {"LIBGL_FB", 0, "2\n", "1"},     {"LIBGL_ES", 0, "1\n", "1"},
      {"LIBGL_ES", 1, "2\n", "2"},     {"LIBGL_ES", 2, "1\n", "1"},     {"LIBGL_ES", 7, "1\n", "1"},
      {"LIBGL_GL", 1, "21\n", "21"},   {"LIBGL_GL", 5, "20\n", "20"},   {"LIBGL_MIPMAP", 1, "3\n", "3"},
      {"LIBGL_MIPMAP", 0, "1\n", "1"}, {"LIBGL_USEVBO", 0, "1\n", "1"}, {"LIBGL_USEVBO", 1, "2\n", "2"},
      {"LIBGL_USEVBO", 2, "3\n", "3"}, {"LIBGL_USEVBO", 5, "(none)", "(unset)"},
      {"LIBGL_USEVBO", -1, "(none)", "(unset)"}, {"LIBGL_VSYNC", 1, "1\n", "1"},
      {"LIBGL_NOBANNER", 2, "0\n", "0"}, {"LIBGL_BLITFB0", 1, "1\n", "1"},
  };
  for (const Case &c : cases) {
    SetUp();
    WriteSettings(std::string(c.key) + " " + std::to_string(c.value) + "\n");
    platform::gl4es_config = platform::Gl4esDefaults();
    platform::gl4es_config.usevbo = 77;
    platform::gl4es_messages = true;
    initialyzeENV_gl4es();
    EXPECT_FALSE(Exists(dir + "/" + c.key)) << "the first call only loads";
    initialyzeENV_gl4es();
    EXPECT_EQ(Setting(c.key), c.file) << c.key << " " << c.value;
    EXPECT_EQ(Var(c.key), c.var) << c.key << " " << c.value;
    EXPECT_FALSE(platform::gl4es_messages);
    TearDown();
  }

  // The configuration the translation layer is left with.
  SetUp();
  WriteSettings("LIBGL_FB 1\nLIBGL_USEVBO 5\nLIBGL_GL 1\nLIBGL_NOBANNER 0\nLIBGL_SILENTSTUB 3\nLIBGL_VSYNC 1\n");
  platform::gl4es_config = platform::Gl4esDefaults();
  platform::gl4es_config.usevbo = 77;
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  EXPECT_EQ(platform::gl4es_config.usefb, 1);
  EXPECT_EQ(platform::gl4es_config.usefbo, 1);
  EXPECT_EQ(platform::gl4es_config.usevbo, 77) << "an out-of-range LIBGL_USEVBO leaves the layer's own value";
  EXPECT_EQ(platform::gl4es_config.gl, 21);
  EXPECT_EQ(platform::gl4es_config.quiet, 0);
  EXPECT_EQ(platform::gl4es_config.silentstub, 0);
  EXPECT_EQ(platform::gl4es_config.vsync, 1);
  EXPECT_EQ(platform::gl4es_config.es, 2);
  WriteSettings("LIBGL_FB 0\n");
  platform::gl4es_config.usefbo = 0;
  platform::gl4es_config.usefb = 0;
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  EXPECT_EQ(platform::gl4es_config.usefb, 1);
  EXPECT_EQ(platform::gl4es_config.usefbo, 0) << "left as it was";
}

TEST_F(OmbrilSettings, ThirdCallLoadsWithoutExporting) {
  WriteSettings("");
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  EXPECT_EQ(Var("LIBGL_FB"), "1");
  unsetenv("LIBGL_FB");
  WriteSettings("bpp 3\n");
  initialyzeENV_gl4es();
  EXPECT_EQ(options.bpp, 3);
  EXPECT_EQ(Var("LIBGL_FB"), "(unset)");
}

TEST_F(OmbrilSettings, ExitRemovesTheVariablesAndRewritesTheFiles) {
  WriteSettings("LIBGL_FB 1\nLIBGL_USEVBO 9\n");
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  for (const char *k : kLayerKeys) {
    if (std::string(k) != "LIBGL_USEVBO") {
      EXPECT_NE(Var(k), "(unset)") << k;
    }
  }
  // The files follow the settings file as it is at exit.
  WriteSettings("LIBGL_FB 0\nLIBGL_USEVBO 9\n");
  setenv("LIBGL_USEVBO", "kept", 1);
  shutdownENV_gl4es();
  for (const char *k : kLayerKeys) {
    if (std::string(k) != "LIBGL_USEVBO") {
      EXPECT_EQ(Var(k), "(unset)") << k;
    }
  }
  EXPECT_EQ(Var("LIBGL_USEVBO"), "kept") << "no command for an out-of-range LIBGL_USEVBO";
  EXPECT_EQ(Setting("LIBGL_FB"), "2\n");
  shutdownENV_gl4es();  // any number of times
  EXPECT_EQ(Var("LIBGL_FB"), "(unset)");

  // Deleted while running: the exit's read writes the defaults again, then
  // every variable goes.
  unlink(cfg.c_str());
  shutdownENV_gl4es();
  EXPECT_EQ(ReadText(cfg), ReadText(QVL_TEST_DATA_DIR "/ombril/ombril.cfg"));
  EXPECT_EQ(Var("LIBGL_FB"), "(unset)");
  EXPECT_EQ(Var("LIBGL_USEVBO"), "(unset)");
}

TEST_F(OmbrilSettings, PerSettingFileWriters) {
  WriteSettings("");
  struct Case {
    void (*write)(void);
    const char *key, *content;
  } cases[] = {{write_libgl_file_LIBGL_ALPHAHACK_1, "LIBGL_ALPHAHACK", "1\n"},
               {write_libgl_file_LIBGL_FB_3, "LIBGL_FB", "3\n"},
               {write_libgl_file_LIBGL_GL_20, "LIBGL_GL", "20\n"},
               {write_libgl_file_LIBGL_USEVBO_3, "LIBGL_USEVBO", "3\n"},
               {write_libgl_file_LIBGL_NOARBPROGRAM_0, "LIBGL_NOARBPROGRAM", "0\n"}};
  for (const Case &c : cases) {
    c.write();
    EXPECT_EQ(Setting(c.key), c.content);
    EXPECT_EQ(Var(c.key), "(unset)");
  }
}

TEST_F(OmbrilSettings, DebugTraces) {
  WriteSettings("egldebug 1\n");
  testing::internal::CaptureStdout();
  initialyzeENV_gl4es();
  std::string first = testing::internal::GetCapturedStdout();
  // The switch goes on after the first read, so that read is not traced.
  EXPECT_EQ(first.rfind("-------- enter on initialyzeENV_gl4es --------\n"
                        "options.egldebug == 1\noptions.LIBGL_ALPHAHACK == 0\noptions.LIBGL_ES == 1\n",
                        0),
            0u)
      << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1 + 28);
  EXPECT_NE(first.find("\noptions.LIBGL_BLITFB0 == 0\n"), std::string::npos);
  testing::internal::CaptureStdout();
  initialyzeENV_gl4es();
  shutdownENV_gl4es();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-------- enter on load_cfg_egl --------\n"
            "-------- initialyzeENV_gl4es is initialyzed now!! --------\n"
            "-------- enter on shutdownENV_gl4es --------\n"
            "-------- enter on load_cfg_egl --------\n");
}

TEST_F(OmbrilSettings, AnUnwritableSettingsDirectoryIsReportedNotFatal) {
  // SYS: under a plain file: the directory cannot be made, even by root.
  WriteText(root + "/file", "x");
  setenv("OMBRIL_ROOT", (root + "/file").c_str(), 1);
  testing::internal::CaptureStderr();
  initialyzeENV_gl4es();
  initialyzeENV_gl4es();
  shutdownENV_gl4es();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Ombril: cannot write " + root + "/file/Prefs/Env-Archive/Ombril/ombril.cfg"),
            std::string::npos)
      << err;
  EXPECT_EQ(options.bpp, 1) << "the defaults hold";
  EXPECT_EQ(Var("LIBGL_FB"), "(unset)");

  if (geteuid() != 0) {
    // A read-only directory keeps its files and the variables still change.
    setenv("OMBRIL_ROOT", root.c_str(), 1);
    WriteSettings("LIBGL_FB 1\n");
    WriteText(dir + "/LIBGL_FB", "old\n");
    chmod(dir.c_str(), 0555);
    testing::internal::CaptureStderr();
    initialyzeENV_gl4es();
    initialyzeENV_gl4es();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Ombril: cannot write"), std::string::npos);
    EXPECT_EQ(Setting("LIBGL_FB"), "old\n");
    EXPECT_EQ(Var("LIBGL_FB"), "2");
  }
}

TEST_F(OmbrilSettings, TheTranslationLayersStartAndClose) {
  WriteSettings("LIBGL_NOBANNER 0\nLIBGL_NOPSA 1\nLIBGL_MIPMAP 0\n");
  std::string psa = platform::HostPath("PROGDIR:.gl4es.psa");
  WriteText(psa, "shaders");
  setenv("LIBGL_DEEPBIND", "3", 1);
  testing::internal::CaptureStdout();
  platform::Gl4esInitialize();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("LIBGL: "), std::string::npos) << "LIBGL_NOBANNER 0 lets the layer speak";
  EXPECT_FALSE(Exists(psa)) << "LIBGL_NOPSA deletes the precompiled shader archive";
  EXPECT_EQ(platform::gl4es_config.deepbind, 3);
  EXPECT_EQ(platform::gl4es_config.mipmap, 1);
  EXPECT_FALSE(platform::gl4es_messages);
  EXPECT_EQ(Var("LIBGL_MIPMAP"), "1");
  platform::Gl4esInitialize();  // once per process
  platform::Gl4esClose();
  EXPECT_EQ(Var("LIBGL_MIPMAP"), "(unset)");
  EXPECT_EQ(Setting("LIBGL_MIPMAP"), "1\n");
}

// The OpenGL build runs the step around its main: even a start that ends in
// the usage text leaves the settings files behind.
TEST_F(OmbrilSettings, TheOpenGLBuildRunsTheStepAtStartAndExit) {
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(QVL_SDLEGL_BIN, QVL_SDLEGL_BIN, (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the usage exit";
  EXPECT_EQ(ReadText(cfg), ReadText(QVL_TEST_DATA_DIR "/ombril/ombril.cfg"));
  EXPECT_EQ(Setting("LIBGL_FB"), "2\n");
  EXPECT_EQ(Setting("LIBGL_USEVBO"), "1\n");
}

}  // namespace
