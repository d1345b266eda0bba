// The usage text: printed whenever the command line cannot be accepted, and
// the program then ends with code 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvl_frontend.h"

// An option line: the option padded to 32 columns, then its description.
struct SUsageLine {
  // Null and "" differ: an empty string would still be padded to 32 blanks before the text, while
  // null prints Text from the first column.
  const char *Option;  // null: Text is printed as it stands
  // Must not be null, since PrintLines passes it to %s in both branches. An empty string makes a
  // blank separator line.
  const char *Text;
};

// Gives every usage line the same message type and number, so the whole text goes out through one
// message channel.
static void Show(const char *line) {
  // Standard output gets the whole line; the on-screen copy is cut.
  QvlShowMessage(MSG_INFO, 8, line);
}

// Prints the rows in array order, one message per row. The count has to come from the caller
// because the array arrives here as a pointer, which no longer carries its length.
static void PrintLines(const SUsageLine *lines, size_t count) {
  // Reused for each row. snprintf cuts a row at 511 characters; the longest rows in the tables
  // below stay under 200, so none is shortened.
  char buf[512];
  for (size_t i = 0; i < count; i++) {
    // %-32s pads but does not cut. "-vsync" has 6 characters and gets 26 blanks, so its text
    // starts in column 33; an option of 32 or more characters would run straight into its
    // description. Table strings are passed as arguments, not as the format, so a percent sign
    // such as the one in "-overclocksuperfx <%>" is copied literally.
    if (lines[i].Option)
      snprintf(buf, sizeof buf, "%-32s%s", lines[i].Option, lines[i].Text);
    else
      snprintf(buf, sizeof buf, "%s", lines[i].Text);
    // Called inside the loop because buf is overwritten by the next row.
    Show(buf);
  }
}

// As wide as the option column in PrintLines, so that a continuation row lines up with the
// description above it. It is a macro because the compiler joins it with the literal that follows,
// which a variable would not allow. A change of the column width has to be made both here and in
// the %-32s format.
#define BLANK32 "                                "
// Plain text only: a row added here documents an option but does not make the program accept it. A
// row that starts with BLANK32 continues the one before it, as "interlace modes" does for
// "-nohires", so such pairs have to move together. The empty last row separates this block from
// the front-end options printed next.
static const SUsageLine CoreUsage[] = {
    {nullptr, ""},
    {nullptr, "Quorvel 1.63"},
    {nullptr, ""},
    {nullptr, "Warning: this engine was not designed to operate on the command line without"},
    {nullptr, "its graphical interface created by Velmoor 2024."},
    {nullptr, "If you do not use the GUI you risk having abnormal operations."},
    {nullptr, "For better operation and comfort please use its own GUI, thank you very much."},
    {nullptr, ""},
    {nullptr, "usage: quorvel [options] <ROM image filename>"},
    {nullptr, ""},
    {"-soundsync", "Synchronize sound as far as possible"},
    {"-playbackrate <Hz>", "Set sound playback rate"},
    {"-inputrate <Hz>", "Set sound input rate"},
    {"-reversestereo", "Reverse stereo sound output"},
    {"-nostereo", "Disable stereo sound output"},
    {"-eightbit", "Use 8bit sound instead of 16bit"},
    {"-mute", "Mute sound"},
    {"-interpolationmethod",
     "Sound Interpolation Method 0 = None, 1 = Linear, 2 = Gaussian (accurate), 3 = Cubic, 4 = Sinc, by Velmoor 2024"},
    {nullptr, ""},
    {"-displaytime", "Display the time by Velmoor 2024"},
    {"-displayrender", "Display type of GFX Render by Velmoor 2024"},
    {"-displayframerate", "Display the frame rate counter"},
    {"-displaykeypress", "Display input of all controllers and peripherals"},
    {"-nohires", "(Not recommended) Disable support for hi-res and"},
    {nullptr, BLANK32 "interlace modes"},
    {"-notransparency", "(Not recommended) Disable transparency effects"},
    {"-nowindows", "(Not recommended) Disable graphic window effects"},
    {nullptr, ""},
    {"-nomp5", "Disable emulation of the Multiplayer 5 adapter"},
    {"-nomouse", "Disable emulation of the SNES mouse"},
    {"-nosuperscope", "Disable emulation of the Superscope"},
    {"-nojustifier", "Disable emulation of the Konami Justifier"},
    {"-nomacsrifle", "Disable emulation of the M.A.C.S. Rifle"},
    {"-port# <control>", "Specify which controller to emulate in port 1/2"},
    {nullptr, "    Controllers: none              No controller"},
    {nullptr, "                 pad#              Joypad number 1-8"},
    {nullptr, "                 mouse#            Mouse number 1-2"},
    {nullptr, "                 superscope        Superscope (not useful with -port1)"},
    {nullptr, "                 justifier         Blue Justifier (not useful with -port1)"},
    {nullptr, "                 two-justifiers    Blue & Pink Justifiers"},
    {nullptr, "                 mp5:####          MP5 with the 4 named pads (1-8 or n)"},
    {nullptr, "                 macsrifle         M.A.C.S. Rifle"},
    {nullptr, ""},
    {"-hirom", "Force Hi-ROM memory map"},
    {"-lorom", "Force Lo-ROM memory map"},
    {"-ntsc", "Force NTSC timing (60 frames/sec)"},
    {"-pal", "Force PAL timing (50 frames/sec)"},
    {"-nointerleave", "Assume the ROM image is not in interleaved"},
    {nullptr, BLANK32 "format"},
    {"-interleaved", "Assume the ROM image is in interleaved format"},
    {"-interleaved2", "Assume the ROM image is in interleaved 2 format"},
    {"-interleavedgd24", "Assume the ROM image is in interleaved gd24"},
    {nullptr, BLANK32 "format"},
    {"-noheader", "Assume the ROM image doesn't have a header of a"},
    {nullptr, BLANK32 "copier"},
    {"-header", "Assume the ROM image has a header of a copier"},
    {"-msu1", "Use MSU1 audio files by Velmoor 2024 working now!!"},
    {"-nomsu1", "Disable MSU1 audio files by Velmoor 2024"},
    {"-bsxbootup", "Boot up BS games from BS-X"},
    {"-vsync", "Force Vsync on engine by Velmoor 2024"},
    {"-novsync", "Disable Vsync on engine by Velmoor 2024"},
    {"-opticalgames", "Disable pointer of mouse juste for optical games by Velmoor 2024"},
    {nullptr, ""},
    {"-overclocksuperfx <%>", "Set overclock for SuperFX GSU1 and GSU2 type by Velmoor 2024 in percent (default 80%)"},
    {"-overclockcpu", "Set overclock CPU of Snes Hardware 0=none, 1=min, 2=medium, 3=max by Velmoor 2024"},
    {"-nooverscan", "Disabled Overscan native mode for low machines by Velmoor 2024"},
    {"-software", "Activate software renderer on quorvel by Velmoor 2024"},
    {"-compositing", "Activate native compositing renderer for speedup quorvel on hardware machines by Velmoor 2024"},
    {"-opengl", "Activate native opengl renderer for speedup quorvel on hardware machines by Velmoor 2024"},
    {"-ombril",
     "Activate native ogles2 on Ombril renderer for speedup on compatible hardware quorvel by Velmoor 2024"},
    {"-skinfx", "Activate a SkinFX for skip blacks borders on quorvel by Velmoor 2024"},
    {"-turbomode", "enabled turbomode by Velmoor 2024"},
    {"-turboframeskipframe", "Set number of frameskip on turbomode by Velmoor 2024"},
    {"-rewinding", "Activate Rewinding cool option by Velmoor 2024"},
    {"-rewindbuffersize", "Rewind buffer size in MB - 0 disables rewind support by Velmoor 2024"},
    {"-rewindgranularity", "Rewind granularity - rewind takes a snapshot each x frames by Velmoor 2024"},
    {"-disablespritelimit", "Disable max sprite tiles rendered per line. Default = 34, Unlimited ~= 128 bu Velmoor 2024"},
    {"-nopatch", "Do not apply any available IPS/UPS patches"},
    {"-cheat", "Apply saved cheats"},
    {"-cheatcode <code>", "Supply a cheat code in Game Genie,"},
    {nullptr, BLANK32 "Pro-Action Replay, or Raw format (address=byte)"},
    {nullptr, ""},
    {"-net", "Enable netplay"},
    {"-port <num>", "Use port <num> for netplay (use with -net)"},
    {"-server <string>", "Use the specified server for netplay"},
    {nullptr, BLANK32 "(use with -net)"},
    {nullptr, ""},
    {"-hdmatiming <1-199>", "(Not recommended) Changes HDMA transfer timings"},
    {nullptr, BLANK32 "event comes"},
    {"-invalidvramaccess", "(Not recommended) Allow invalid VRAM access"},
    {nullptr, ""},
    {"-frameskip <num>", "Screen update frame skip rate"},
    // The option takes microseconds.
    {"-frametime <num>", "Microseconds per frame for frameskip auto-adjust"},
    {"-upanddown", "Override protection from pressing left+right or"},
    {nullptr, BLANK32 "up+down together"},
    {"-conf <filename>", "Use specified conf file (after standard files)"},
    {"-nostdconf", "Do not load the standard config files"},
    {nullptr, ""},
};

// Comes second in the full text, and first when QvlPrintFrontEndUsage is called by itself. It
// therefore starts without a blank row and relies on the one that ends CoreUsage; its own last row
// does the same for DisplayUsage.
static const SUsageLine FrontEndUsage[] = {
    {"-multi", "Enable multi cartridge system"},
    {"-carta <filename>", "ROM in slot A (use with -multi)"},
    {"-cartb <filename>", "ROM in slot B (use with -multi)"},
    {nullptr, ""},
    {"-buffersize", "Sound generating buffer size in millisecond"},
    {"-fragmentsize", "Sound playback buffer fragment size in bytes"},
    {nullptr, ""},
    {"-loadsnapshot", "Load snapshot file at start"},
    {"-playmovie <filename>", "Start emulator playing the .qmv file"},
    {"-recordmovie <filename>", "Start emulator recording the .qmv file"},
    {"-dumpstreams", "Save audio/video data to disk"},
    {"-dumpmaxframes <num>", "Stop emulator after saving specified number of"},
    {nullptr, BLANK32 "frames (use with -dumpstreams)"},
    {nullptr, ""},
};

// Kept apart from the front-end rows so that QvlPrintDisplayUsage can print it alone. Its empty
// last row and the empty first row of ClosingUsage together leave two blank lines before the
// closing text.
static const SUsageLine DisplayUsage[] = {
    {"-fullscreen", "fullscreen mode (without scaling)"},
    {nullptr, ""},
    {"-v1", "Video mode: Blocky (default)"},
    {"-v2", "Video mode: TV"},
    {"-v3", "Video mode: Smooth"},
    {"-v4", "Video mode: SuperEagle"},
    {"-v5", "Video mode: 2xSaI"},
    {"-v6", "Video mode: Super2xSaI"},
    {"-v7", "Video mode: EPX"},
    {"-v8", "Video mode: hq2x"},
    {"-vx", "Video mode: 2xBR"},
    {"-vr", "Video mode: 2xBR-lv1"},
    {"-vt", "Video mode: DDT"},
    {"-vs", "Video mode: Scanlines 25%"},
    {"-vg", "Video mode: Dot Matrix"},
    {"-vp", "Video mode: standard 320x240"},
    {"-v0", "Video mode: standard 320x240 Fullscreen"},
    {"-vb", "Video mode: blend 320x240"},
    {"-vf", "Video mode: blend 320x240 Fullscreen"},
    {nullptr, ""},
};

// The fixed hot keys and the default map (keys from the options file's
// defaults), as the README lists them.
static const SUsageLine ClosingUsage[] = {
    {nullptr, ""},
    {nullptr, "ROM image can be compressed with zip, gzip, JMA, or compress."},
    {nullptr, ""},
    {nullptr, "Keys while a game runs:"},
    {"  Escape", "Quit (battery memory is saved)"},
    {"  F1", "Reset"},
    {"  F2 / F3 / F4", "Turbo mode on/off, more / fewer frames skipped"},
    {"  F5 / F6", "Emulated frame time 1 ms longer / shorter"},
    {"  F7 / F8", "Load / save the game's freeze state"},
    {"  F9", "Screenshot"},
    {"  F12", "Rewind while held (with -rewindbuffersize)"},
    {"  P", "Pause on/off"},
    {"  1-9 / Left Shift+1-9", "Load / save quick slot 1-9"},
    {"  Left Alt+Return", "Full screen on/off"},
    {nullptr, ""},
    {nullptr, "Default controls (keys as the options file quorvel.cfg sets them):"},
    {"  Joypad 1", "Cursor keys, Return Start, Space Select,"},
    {nullptr, BLANK32 "D A, C B, S X, X Y, A L, Z R"},
    {"  Joypad 2", "H Left, K Right, U Up, J Down,"},
    {nullptr, BLANK32 "R A, T B, Y X, I Y, O L, M R"},
    {"  Joysticks 1 and 2", "Joypads 1 and 2: stick and first hat the D-pad,"},
    {nullptr, BLANK32 "buttons 0 B, 1 Y, 2 A, 3 X, 4 L, 6 R, 8 Select, 9 Start"},
    {"  Mouse", "Mouse, Super Scope, Justifier and M.A.C.S. Rifle"},
    {"  Home / End", "Super Scope pause / aim off screen"},
};

// Dividing the array's size by that of one row gives the row count, so added rows are counted
// without further edits. This works only on the array itself; on a pointer the result would be
// wrong.
void QvlPrintDisplayUsage() { PrintLines(DisplayUsage, sizeof DisplayUsage / sizeof *DisplayUsage); }

// Returns to its caller, as does QvlPrintDisplayUsage; of the three printing functions only
// QvlPrintUsage ends the program.
void QvlPrintFrontEndUsage() {
  PrintLines(FrontEndUsage, sizeof FrontEndUsage / sizeof *FrontEndUsage);
  // Display options are printed from here, so a caller of this function must not print them again.
  QvlPrintDisplayUsage();
}

// Builds the full text in four blocks: core options, front-end options, display options, then keys
// and controls. The second and third come from the one nested call. It does not return, so code
// after a call to it is not reached.
void QvlPrintUsage() {
  PrintLines(CoreUsage, sizeof CoreUsage / sizeof *CoreUsage);
  QvlPrintFrontEndUsage();
  // Comes after the option blocks because it describes ROM formats and keys rather than
  // command-line options.
  PrintLines(ClosingUsage, sizeof ClosingUsage / sizeof *ClosingUsage);
  // Pushes out buffered standard output before the process begins to shut down.
  fflush(stdout);
  // exit runs the atexit handlers and destroys static objects, but not the local objects of the
  // functions still on the call stack; a caller that relies on a local destructor for cleanup has
  // to finish that work before calling. The status is 1 on every path, so a script sees a failure
  // even if the text was all the user wanted.
  exit(1);
}
