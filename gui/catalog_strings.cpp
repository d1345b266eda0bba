// Built-in texts and the label-list builders.
#include "catalog_strings.h"

#include <cstring>

// Looks up window texts by number and builds chooser label lists from them. The English table is
// packed once into a byte block, and each lookup walks that block to find the built-in text. When
// a locale is usable, the catalog is then asked for the same number with the built-in text as its
// fallback. Label lists store their own copies, so this shared catalog must be set up before they
// are built.
CatalogRef Catalog;

namespace {
struct Text {
  int number;
  const char *text;
};
// The order of entries does not matter to a lookup, and the first of two equal numbers would win.
// Number 0 is reserved for the end entry. Numbers used together by BuildLabelListFromCatalog must
// be consecutive. The escape "\x1b" stands in its own literal because a hex escape takes in every
// hex digit after it, so a following "c" or "b" would become part of the number.
const Text Texts[] = {
    {1, "No roms found."},
    {2, "Couldn't find required library/classes."},
    {3, "\x1b" "cFailed to load \x1b" "b'%s'\x1b" "n ROMs:\n%s."},
    {4, "Error launching quorvel executable!"},
    {5, "ERROR saving 'quorvel.cfg' file."},
    {6, "Warning, couldn't obtain color for pen '%s'."},
    {10, "About"},
    {11, "_1 General"},
    {12, "_2 Settings"},
    {13, "_3 AmigaInput"},
    {14, "ROM/Game"},
    {15, "Format"},
    {16, "Global Settings"},
    {17, "Window"},
    {18, "Fullscreen"},
    {19, "video mode: %s"},
    {20, "video mode: Blocky (default)"},
    {21, "frameskip: %ld"},
    {22, "frameskip: auto"},
    {23, "frameskip: none"},
    {24, "QuorvelGUI, the options window of the Quorvel emulator for AmigaOS 4"},
    {25, "First shown to the Amiga user group at its spring meeting"},
    {26, "Thanks to every tester of the Quorvel project"},
    {27, "Game / Preview"},
    {28, "Cover3D no available"},
    {29, "Graphics Options"},
    {30, "Disabl_e interleave"},
    {31, "_Memory map"},
    {32, "Force Hi-ROM"},
    {33, "Force Lo-ROM"},
    {34, "Overclock SuperF_X"},
    {35, "Vide_o"},
    {36, "Default"},
    {37, "Audio Options"},
    {38, "_AHI Playback"},
    {39, "Mute"},
    {40, " _Buffer length"},
    {41, "Synchroni_zed"},
    {42, "_No stereo"},
    {43, "Engine options"},
    {44, "Input Settings"},
    {45, "Video_Hack"},
    {46, " Frame(s) of TurboFrameS_kip"},
    {47, "No O_verscan"},
    {48, "Activate MS_U1"},
    {49, "Type"},
    {50, "ROM"},
    {51, "Miscellaneous Options"},
    {52, "Show _FPS"},
    {53, "_Display time"},
    {54, "Vs_ync on Quorvel"},
    {55, " Overclock _CPU Quorvel"},
    {56, "Player 1 Input Settings"},
    {57, "Player 2 Input Settings"},
    {58, "Keyboard"},
    {59, "Joypad"},
    {60, "Mouse"},
    {61, "Superscope"},
    {62, "Justifier"},
    {63, "Macsrifle"},
    {64, "Joypad has start-button"},
    {65, " Left:"},
    {66, " Right:"},
    {67, " Up:"},
    {68, " Down:"},
    {69, " A-button:"},
    {70, " B-button:"},
    {71, " X-button:"},
    {72, " Y-button:"},
    {73, " L-button:"},
    {74, " R-button:"},
    {75, " Select:"},
    {76, " Start:"},
    {77, "Save settings"},
    {78, "Default settings"},
    {79, "Rewinding Options"},
    {80, "Activate re_winding"},
    {81, "_Rewind buffer:"},
    {82, "Rewind _granularity:"},
    {83, "Sound _Interpolation Method"},
    {84, "Sound effects GUI"},
    {85, "Disable s_prite limit"},
    {86, "Emu_lated machine"},
    {87, "Sound _thread"},
    {88, "Quit"},
    {89, "SkinFX"},
    {90, "Type of render"},
    {91, "Software"},
    {92, "OpenGL (Hardware)"},
    {93, "Compositing  (Hardware)"},
    {94, "Ombril  (Hardware)"},
    {95, "Filters"},
    {96, "Linear"},
    {97, "Nearest"},
    {98, "Display type of render"},
    {99, "_OK"},
    {100, "All Roms"},
    {101, "Universal"},
    {102, "French"},
    {103, "SuperFX"},
    {104, "Optical"},
    {105, "MSU1"},
    {106, "About Quorvel and GUI"},
    {107, "QuorvelGUI - options window of Quorvel for AmigaOS 4 - by the Quorvel team 2020-2024"},
    {108, "QuorvelGUI, options window of the Quorvel emulator"},
    {109, "Shown to the Amiga user group at its spring meeting"},
    {110, "Thanks to all testers and supporters"},
    {111, "Shader CRT Low"},
    {112, "Shader CRT High"},
    {113, "Shader CRT Scanline Low"},
    {114, "Shader CRT Scanline High"},
    {115, "Shader CRT No Scanline"},
    {116, "Saved states"},
    {117, "Continue with the selected session"},
    {500, "(You can remap joypad buttons using B0..B9 choosers)"},
    {501, "No"},
    {502, "Off"},
    {503, "%ld frame(s)"},
    {504, "No"},
    {505, "min."},
    {506, "med."},
    {507, "max."},
    {508, "Off"},
    {509, "Linear"},
    {510, "Gaussian (SNES Hardware)"},
    {511, "Cubic"},
    {512, "Sinc"},
    {513, " %ld roms availables"},
    {514, " Load savestate"},
    {515, "None"},
    {516, "Graphics"},
    {517, "Audio"},
    {518, "Engine"},
    {519, "Miscellaneous"},
    {520, "Rewinding"},
    {521, "_Skins"},
    {522, "Shaders"},
    {523, "No"},
    {524, "_Qwerty"},
    {525, "You need 'URL:' (launch-handler) mounted!"},
};

// Packs each entry as a 6-byte header and its padded text. Entry 501, "No", has 2 characters and a
// zero, rounded up to 4, so it becomes 00 00 01 F5, 00 04, "N", "o", 00, 00. The rounded length
// must fit in 16 bits.
std::vector<unsigned char> MakeBlock() {
  std::vector<unsigned char> b;
  // Writes the high byte first by shifting, so the block is the same on any host byte order.
  auto head = [&b](int number, unsigned length) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((unsigned char)(uint32_t(number) >> shift));
    b.push_back((unsigned char)(length >> 8));
    b.push_back((unsigned char)length);
  };
  for (const Text &t : Texts) {
    unsigned length = unsigned(strlen(t.text)) + 1;
    // Adds one byte to an odd length only: "About" with its zero is 6 bytes and stays 6.
    length += length & 1;
    head(t.number, length);
    const char *p = t.text;
    // The pointer stops at the text's zero, so the padding byte is written without reading past
    // the literal.
    for (unsigned i = 0; i < length; i++) b.push_back(*p ? (unsigned char)*p++ : 0);
  }
  head(0, 0);
  return b;
}
}  // namespace

const std::vector<unsigned char> &BuiltinStrings() {
  // Built on the first call and never changed afterwards, so pointers into it stay good while the
  // program runs.
  static const std::vector<unsigned char> block = MakeBlock();
  return block;
}

// The caller must not free the result. Without a locale it points straight into the built-in
// block.
const char *GetCatalogString(const CatalogRef &ref, int number) {
  const std::vector<unsigned char> &b = BuiltinStrings();
  const char *builtin = "";
  // The walk ends at the end entry (number 0) or the block's end, so a
  // number the table lacks cannot run past it.
  for (size_t at = 0; at + 6 <= b.size();) {
    // The bytes are joined as unsigned values, since shifting a high byte into the sign bit of a
    // signed int is best avoided.
    int32_t n = int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]);
    unsigned length = unsigned(b[at + 4]) << 8 | b[at + 5];
    if (n == 0) break;
    if (n == number) {
      builtin = reinterpret_cast<const char *>(&b[at + 6]);
      break;
    }
    // Skips header and padded text together: entry 501 takes 6 + 4 = 10 bytes.
    at += 6 + length;
  }
  if (!ref.haveLocale) return builtin;
  return ref.catalog.Get(number, builtin);
}

int BuildLabelListFromStrings(int initialise, LabelList &list, const char *const *texts) {
  if (initialise == 1) list.clear();
  // A null table counts as empty, so with initialise 1 it simply leaves an empty list.
  for (; texts && *texts; texts++) list.push_back(*texts);
  return 1;
}

// Takes count consecutive numbers: first 505 and count 3 give "min.", "med." and "max." when no
// translation applies. A count of 0 or less adds nothing. A number the table lacks still gets an
// entry, so later labels keep their positions.
int BuildLabelListFromCatalog(int initialise, LabelList &list, int first, int count) {
  if (initialise == 1) list.clear();
  for (int n = first; n < first + count; n++) list.push_back(GetCatalogString(Catalog, n));
  return 1;
}

// Leaves an empty list that can be filled again.
void FreeLabelList(LabelList &list) { list.clear(); }
