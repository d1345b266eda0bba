// The window tree in its full and compact layouts.
#include <cstdio>
#include <cstring>

#include "button_anim.h"
#include "catalog_strings.h"
#include "gui.h"

// Builds the window's gadget tree and takes it down again. Build fills the shared label lists in
// L, makes a header, four tab pages and a bottom row, and hands the finished root to MainWindow;
// the full and compact layouts go through the same page functions with a flag. Gadgets are owned
// by unique_ptr and move into their parent as they are added, so later code reaches them by id or,
// for those with id 0, by label through FindDisplayItem. Building also writes to the options,
// since values out of range are corrected. DisposeWindow releases the tree and the animation.
ra::Window MainWindow;
ButtonAnim *StartAnim = nullptr;

namespace {
using ra::Gadget;
using GadgetPtr = std::unique_ptr<Gadget>;

const char *Cat(int n) { return GetCatalogString(Catalog, n); }

// A catalog format with its one argument, cut to the 255 characters of the
// work buffer the entries are formatted into.
std::string Format(const char *fmt, const std::string &arg, const char *mark) {
  // Only the first mark is replaced, and a catalog text without it is used as it is. The cut comes
  // after the replacement, so it counts the inserted text.
  std::string f = fmt;
  size_t at = f.find(mark);
  if (at != std::string::npos) f.replace(at, strlen(mark), arg);
  return f.substr(0, 255);
}
std::string Format(const char *fmt, const char *s) { return Format(fmt, std::string(s), "%s"); }
std::string Format(const char *fmt, long n) { return Format(fmt, std::to_string(n), "%ld"); }

GadgetPtr Column(const std::string &frame = "") {
  GadgetPtr g = ra::Make(ra::LAYOUT);
  g->frameTitle = frame;
  return g;
}
GadgetPtr Row(const std::string &frame = "", bool centred = false) {
  GadgetPtr g = ra::Make(ra::LAYOUT);
  g->horizontal = true;
  g->frameTitle = frame;
  g->centred = centred;
  return g;
}
// The options window's default of one option.
int32_t DefaultOf(const char *option) {
  // QvlSetGuiOptionDefaults overwrites the live options, so they are copied first and put back
  // once the one value has been read. Without the restore, one bad value would reset the user's
  // other settings.
  SGuiOptions kept = GuiOptions;
  QvlSetGuiOptionDefaults();
  int32_t d = Opt(option);
  GuiOptions = kept;
  return d;
}

// The entry number is the option's value, so reordering the labels changes what stored options
// mean. With four renderer entries, a stored 7 is replaced by the default before it is shown.
GadgetPtr Chooser(int id, const std::string &label, const LabelList &entries, const char *option,
                  const std::string &hint = "") {
  GadgetPtr g = ra::Make(ra::CHOOSER, id, label);
  g->labels = entries;
  // A value the chooser has no entry for (an edited or older file) falls
  // back to the default, in the options too, so what is shown is what runs.
  if (Opt(option) < 0 || Opt(option) >= int(entries.size())) Opt(option) = DefaultOf(option);
  g->value = Opt(option);
  g->hint = hint;
  return g;
}
GadgetPtr Check(int id, const std::string &label, const char *option, const std::string &hint) {
  GadgetPtr g = ra::Make(ra::CHECKBOX, id, label);
  // Any value but 0 shows as ticked.
  g->selected = Opt(option) != 0;
  g->hint = hint;
  return g;
}
GadgetPtr Integer(int id, const std::string &label, const char *option, const std::string &hint) {
  GadgetPtr g = ra::Make(ra::INTEGER, id, label);
  // What the field shows is what the emulator gets: a value outside its
  // range (an edited file) is brought into it, in the options too.
  g->value = FieldValue(option);
  for (const NumberField &f : NumberFields)
    if (f.id == id) {
      g->minValue = f.min;
      g->maxValue = f.max;
    }
  g->hint = hint;
  g->enabled = false;  // the options decide right after the build
  return g;
}
GadgetPtr KeyField(int id, const std::string &label, const char *option) {
  GadgetPtr g = ra::Make(ra::STRING, id, label);
  g->text = KeyOpt(option);
  g->maxChars = GUI_WINDOW_KEY_NAME_SIZE;
  g->hotkey = true;
  return g;
}
// Without an id the picture is read-only; with one, as for the slots and the donation picture, it
// stays active under that id.
GadgetPtr Picture(const std::string &file, int id = 0) {
  GadgetPtr g = ra::Make(ra::BUTTON, id);
  g->image.file = file;
  g->readOnly = id == 0;
  return g;
}
GadgetPtr Text(const std::string &text, bool bold = false) {
  GadgetPtr g = ra::Make(ra::BUTTON);
  g->text = text;
  g->readOnly = true;
  g->bold = bold;
  return g;
}
GadgetPtr Spacer() { return ra::Make(ra::SPACE); }

// The label lists, built once per run.
struct Lists {
  // An entry's position is the value of its option, and for several lists an index into the
  // command builder's tables, so the order here and there must agree.
  LabelList category, window, video, frameskip, memoryMap, standard, superfx, renderer, filter, shader, skin, rate,
      buffer, interpolation, turbo, cpu, player1, player2, joy1, joy2, tabs;
} L;

void BuildLists() {
  BuildLabelListFromCatalog(1, L.category, 100, 6);
  BuildLabelListFromCatalog(1, L.window, 17, 2);
  // Assigned, not appended, so a second build does not double the entries. This one and the 14
  // modes after it give the values 0 to 14 that BuildEmulatorCommand turns into -v flags.
  L.video = {Cat(20)};
  for (const char *m : {"TV", "Smooth", "SuperEagle", "2xSaI", "Super2xSaI", "EPX", "HQ2x", "2xBR", "2xBR-lv1", "DDT",
                        "Scanlines 25%", "Dot Matrix", "320x240", "320x240Blend"})
    L.video.push_back(Format(Cat(19), m));
  L.frameskip = {Cat(22), Cat(23)};
  for (long n = 1; n <= 6; n++) L.frameskip.push_back(Format(Cat(21), n));
  L.memoryMap = {Cat(36), Cat(32), Cat(33)};
  L.standard = {Cat(36), "PAL", "NTSC (60Hz)"};
  L.superfx = {Cat(501), "+20%", "+40%", "+60%", "+80%", "+90%", "+100%"};
  BuildLabelListFromCatalog(1, L.renderer, 91, 4);
  BuildLabelListFromCatalog(1, L.filter, 96, 2);
  BuildLabelListFromCatalog(1, L.shader, 111, 5);
  // Cleared first because push_back alone would add another nine entries at each build.
  L.skin.clear();
  for (int n = 0; n <= 8; n++) L.skin.push_back("SkinFX-" + std::to_string(n));
  static const char *const rates[] = {"48 kHz", "44 kHz", "35 kHz", "32 kHz (SNES)", "31 kHz (AOS4)", "30 kHz",
                                      "22 kHz", "16 kHz", "11 kHz", "8 kHz", nullptr};
  BuildLabelListFromStrings(1, L.rate, rates);
  // Becomes entry 10, after the ten rates, which BuildEmulatorCommand takes as mute.
  L.rate.push_back(Cat(39));
  // The null ends the list; the twelve entries match BufferSizes one for one.
  static const char *const buffers[] = {"210 ms", "194 ms", "176 ms", "160 ms", "144 ms", "128 ms",
                                        "112 ms", "96 ms",  "80 ms",  "64 ms",  "48 ms",  "32 ms", nullptr};
  BuildLabelListFromStrings(1, L.buffer, buffers);
  BuildLabelListFromCatalog(1, L.interpolation, 508, 5);
  L.turbo = {Cat(502)};
  for (long n = 1; n <= 10; n++) L.turbo.push_back(Format(Cat(503), n));
  BuildLabelListFromCatalog(1, L.cpu, 504, 4);
  BuildLabelListFromCatalog(1, L.player1, 58, 2);
  // Player 2 shares the first two entries with player 1 and has four more, the optical devices of
  // entries 2 to 5.
  BuildLabelListFromCatalog(1, L.player2, 58, 6);
  static const char *const buttons[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", nullptr};
  BuildLabelListFromStrings(1, L.joy1, buttons);
  BuildLabelListFromStrings(1, L.joy2, buttons);
  L.tabs = {Cat(11), Cat(12), Cat(13), Cat(10)};
}

// Stands above the tabs, so its controls stay in view whichever page is open. The two layouts
// differ here by one spacer.
GadgetPtr Header(bool full) {
  GadgetPtr col = Column(" ");
  GadgetPtr logoRow = Row("", true);
  logoRow->Add(Picture("PROGDIR:Datas/quorvel-logo.png"));
  col->Add(std::move(logoRow));
  GadgetPtr row = Row();
  if (!full) row->Add(Spacer());
  row->Add(Text(Cat(16), true));
  row->Add(Chooser(21, "", L.category, "region"));
  row->Add(Chooser(20, "", L.window, "fullscreen"));
  row->Add(Chooser(1, "", L.video, "effect"));
  row->Add(Chooser(4, "", L.frameskip, "frameskip"));
  row->Add(Check(38, Cat(84), "nosoundgui", "Disable sounds effects on GUI, Yes or No ??"));
  col->Add(std::move(row));
  return col;
}

// The compact layout leaves out the preview, the start button and the two logos, so code that
// updates these must accept that they cannot be found.
GadgetPtr GeneralPage(bool full) {
  GadgetPtr page = Column();
  GadgetPtr section = Column(Cat(27));
  GadgetPtr browser = Row();
  GadgetPtr list = ra::Make(ra::LISTBROWSER, 141);
  list->labels = {Cat(49), Cat(14), Cat(15), Cat(50)};
  // A copy, so filling RomList later changes nothing in the gadget until ShowRomList copies it
  // again.
  list->rows = RomList;
  list->minRows = full ? (LargeLayout ? 22 : 10) : 9;
  if (full) list->minWidth = 500;
  list->grows = true;  // a window at the screen's size (MAX_WINSIZE) gives it the room
  browser->Add(std::move(list));
  GadgetPtr side = Column();
  GadgetPtr slots = Row(Cat(116));
  for (int n = 1; n <= 9; n++) {
    // Slots 1 to 9 get ids 66 to 74. They are toggles whose pressed state comes from SlotSelected,
    // so a rebuild keeps the chosen slot.
    GadgetPtr slot = Picture("PROGDIR:Datas/disk" + std::to_string(n) + ".png", 65 + n);
    slot->toggle = true;
    slot->selected = SlotSelected[n - 1] != 0;
    slot->minWidth = slot->minHeight = 26;
    slots->Add(std::move(slot));
  }
  side->Add(std::move(slots));
  if (full) {
    GadgetPtr preview = Picture(PreviewFile);
    // The picture has no id, so this label is how FindDisplayItem finds it; renaming it breaks the
    // lookup.
    preview->label = "preview";
    preview->minWidth = 316;
    preview->minHeight = 224;
    side->Add(std::move(preview));
  } else {
    GadgetPtr bar = Row();
    bar->Add(Picture("PROGDIR:Datas/bar.png"));
    side->Add(std::move(bar));
  }
  GadgetPtr info = Row("", true);
  info->Add(Picture("PROGDIR:Datas/info.png"));
  // Holds the raw catalog text with its number mark until ShowRomList puts the count in.
  GadgetPtr count = Text(Cat(513));
  count->label = "count";
  count->font = "Bitstream Vera Sans Bold Oblique.font";
  count->fontSize = 15;
  info->Add(std::move(count));
  side->Add(std::move(info));
  browser->Add(std::move(side));
  section->Add(std::move(browser));
  if (full) {
    GadgetPtr start = Row("", true);
    GadgetPtr button = ra::Make(ra::BUTTON, 39);
    button->toggle = true;
    // The first two frames are copied as the normal and the selected picture. If there is no
    // animation, the button is still there under id 39, without pictures.
    if (StartAnim) {
      if (const ra::Image *f0 = GetButtonAnimFrame(StartAnim, 0)) button->image = *f0;
      if (const ra::Image *f1 = GetButtonAnimFrame(StartAnim, 1)) button->selectedImage = *f1;
    }
    start->Add(std::move(button));
    section->Add(std::move(start));
    GadgetPtr logos = Row("", true);
    logos->Add(Picture("PROGDIR:Datas/snes_logo.png"));
    logos->Add(Picture("PROGDIR:Datas/sfc_logo.png"));
    section->Add(std::move(logos));
  }
  GadgetPtr donate = Row("", true);
  GadgetPtr donation = Picture("PROGDIR:Datas/donate.png", 77);
  donation->hint = "Support the author's projects with a donation through PayPal: quorvel.gui@example.org";
  donate->Add(std::move(donation));
  section->Add(std::move(donate));
  page->Add(std::move(section));
  return page;
}

// Both layouts hold the same controls, so GatherCommandInputs finds its settings in either; the
// flag affects spacing, one caption and the skin picture.
GadgetPtr SettingsPage(bool full) {
  GadgetPtr page = Column();
  GadgetPtr g = Row(Cat(29), true);
  g->Add(Check(5, Cat(30), "nointerleave", "Disable interleave Quorvel Yes or No ??"));
  g->Add(Chooser(79, Cat(31), L.memoryMap, "hirom", "Force Hi-ROM memory map or Lo-ROM memory map ??"));
  g->Add(Chooser(85, Cat(35), L.standard, "ntsc", "Force NTSC (60Hz) or Force PAL (50Hz) ??"));
  g->Add(Spacer());
  g->Add(Check(11, Cat(54), "vsync", "Vsync on Quorvel Yes or No ??"));
  page->Add(std::move(g));
  // The variable is reused for one row after another. The move has left it empty, and a row must
  // be added to the page before the next assignment, which would otherwise destroy it.
  g = Row("", true);
  g->Add(Chooser(80, Cat(34), L.superfx, "superfxoverclock", "Overclocking SuperFX GSU-1 and GSU-2"));
  g->Add(Spacer());
  g->Add(Check(29, Cat(47), "nooverscan", "Disable overscan for low machine on 320x240, Yes or No ??"));
  g->Add(Spacer());
  g->Add(Check(30, Cat(86), "emulated", "Bests patchs GFX's for Emulated machine (QEMU, WinUAE), Yes or No ??"));
  g->Add(Spacer());
  g->Add(Check(33, Cat(98), "displayrender", "Display type of render on Quorvel screen Yes or No ??"));
  page->Add(std::move(g));
  g = Row("", true);
  g->Add(Chooser(31, Cat(90), L.renderer, "renderer",
                 "Activate a type of render, software, Opengl (MiniGL) and Compositing"));
  g->Add(Spacer());
  g->Add(Chooser(34, Cat(95), L.filter, "filterhardware", "Activate a filter Linear or Nearest for Hardware render ??"));
  g->Add(Spacer());
  g->Add(Chooser(35, Cat(522), L.shader, "shaders", "Choice your Shader effect for Ombril"));
  page->Add(std::move(g));
  g = Row();
  g->Add(Check(32, Cat(89), "skinfx", "Add SkinFX for skip a blacks borders, Yes or No ??"));
  g->Add(Chooser(65, full ? Cat(521) : "", L.skin, "skinfxchoice", "Choice your SkinFX please!"));
  if (full) {
    GadgetPtr skin = Picture("");
    skin->label = "skin";
    g->Add(std::move(skin));
  }
  for (int i = 0; i < 6; i++) g->Add(Spacer());
  page->Add(std::move(g));
  g = Row(Cat(37), full);
  g->Add(Chooser(22, Cat(38), L.rate, "inputrate", "Choose your inputrate for AHI please"));
  if (full) g->Add(Spacer());
  g->Add(Chooser(23, Cat(40), L.buffer, "buffer", "Choose your buffer size for AHI please"));
  if (full) g->Add(Spacer());
  g->Add(Check(17, Cat(41), "sync", "Synchronize sound as far as possible, Yes or No ??"));
  if (full) g->Add(Spacer());
  g->Add(Check(28, Cat(42), "nostereo", "Disable stereo sound output, Yes or No ??"));
  page->Add(std::move(g));
  g = Row("", true);
  g->Add(Chooser(81, Cat(83), L.interpolation, "interpol", "Sound Interpolation Method, your choice ?"));
  g->Add(Check(82, Cat(87), "soundthread", "Activate Threads for sound engine, Yes or No ??"));
  g->Add(Check(36, Cat(48), "msu1", "Activate MSU1 files, Yes or No ??"));
  page->Add(std::move(g));
  g = Row(Cat(43), true);
  g->Add(Check(6, Cat(45), "hackvideo", "Activate change original resolution on Quorvel Yes or No ??"));
  // "height" holds the window's horizontal size and "width" its vertical one.
  g->Add(Integer(139, "Width:", "height", "Window width in pixels (horizontal size, 640 to 8192) for VideoHack"));
  g->Add(Integer(140, "Height:", "width", "Window height in pixels (vertical size, 480 to 8192) for VideoHack"));
  g->Add(Chooser(84, Cat(46), L.turbo, "turboframeskipframes", "Choose your number of turboframeskip please"));
  g->Add(Check(37, Cat(85), "disablespritelimit", "Disable sprite limit (default limited to 34), Yes or No ??"));
  page->Add(std::move(g));
  g = Row(Cat(51));
  g->Add(Check(26, Cat(52), "fps", "Display the frame rate counter, Yes or No ??"));
  g->Add(Check(12, Cat(53), "displaytime", "Display Time on Quorvel screen Yes or No ??"));
  g->Add(Check(27, Cat(524), "qwerty", "Activated keyboard Qwerty ?"));
  g->Add(Chooser(10, Cat(55), L.cpu, "overclockcpu", "Overclock CPU to Quorvel your choice??"));
  page->Add(std::move(g));
  g = Row(Cat(79));
  g->Add(Check(7, Cat(80), "rewinding", "Activate cool option Rewinding on Quorvel Yes or No ??"));
  g->Add(Integer(8, Cat(81), "rewindbuffer", "Rewind buffer size in MB - 0 disables rewind support Quorvel"));
  g->Add(Integer(9, Cat(82), "rewindgranularity",
                 "Rewind granularity - rewind takes a snapshot each x framesQuorvel"));
  page->Add(std::move(g));
  return page;
}

// The player number, 0 or 1, picks the chooser's id, 91 or 93, its list and its option. The twelve
// field ids come from PlayerKeyIds, which DrainInput searches to find the option a changed field
// belongs to.
GadgetPtr PlayerGroup(int player) {
  GadgetPtr col = Column(Cat(56 + player));
  col->Add(Chooser(player ? 93 : 91, "", player ? L.player2 : L.player1, player ? "player2joy" : "player1joy"));
  for (int k = 0; k < 12; k++) col->Add(KeyField(PlayerKeyIds[player][k], Cat(65 + k), PlayerKeyOptions[player][k]));
  return col;
}

// Player 0 gets ids 95 to 102 and player 1 gets 105 to 112. The captions start at catalog entry
// 69, so the eight buttons carry the same names as the last eight key fields.
GadgetPtr JoystickGroup(int player, bool full) {
  std::string title = full ? "Joystick / Joypad " + std::to_string(player + 1) : "Joystick " + std::to_string(player + 1);
  GadgetPtr col = Column(title);
  // JoyButtonOption's result need only outlive the call, as Chooser keeps no pointer to the option
  // name.
  for (int b = 0; b < 8; b++)
    col->Add(Chooser((player ? 105 : 95) + b, Cat(69 + b), player ? L.joy2 : L.joy1, JoyButtonOption(player, b).c_str()));
  return col;
}

// The device pictures and the connection picture are in the full layout alone; the players'
// controls are in both.
GadgetPtr InputPage(bool full) {
  GadgetPtr page = Column();
  if (full) {
    GadgetPtr pictures = Row("", true);
    GadgetPtr p1 = Picture("");
    p1->label = "player1 device";
    GadgetPtr p2 = Picture("");
    p2->label = "player2 device";
    pictures->Add(std::move(p1));
    pictures->Add(std::move(p2));
    page->Add(std::move(pictures));
  }
  GadgetPtr row = Row("", true);
  row->Add(PlayerGroup(0));
  row->Add(JoystickGroup(0, full));
  if (full) {
    GadgetPtr status = Picture("PROGDIR:Datas/connect.png");
    status->label = "input status";
    status->disabledImage.file = "PROGDIR:Datas/noconnect.png";
    row->Add(std::move(status));
  }
  row->Add(PlayerGroup(1));
  row->Add(JoystickGroup(1, full));
  page->Add(std::move(row));
  return page;
}

GadgetPtr AboutPage(bool full) {
  GadgetPtr page = Column();
  if (full) {
    GadgetPtr banner = Row("", true);
    banner->Add(Picture("PROGDIR:Datas/donate_banner.png"));
    page->Add(std::move(banner));
  }
  GadgetPtr group = Column(Cat(106));
  // Two labels side by side, line for line: the headings and their texts.
  std::string left = " \n What is Quorvel? :\n";
  for (int i = 0; i < 11; i++) left += " \n";
  left += " Credits\n =======\n GUI Quorvel :\n Version :\n Annotation :\n";
  // The supporters line must be added on both sides or on neither, or the lines after it slip out
  // of step.
  if (full) left += " Supporters :\n";
  left += " Thanks to :\n \n \n";
  // The description in italics, the author in bold, the version underlined,
  // the annotation in italics, the rest plain.
  const std::string bold = "\033b", italic = "\033i", underlined = "\033u", plain = "\033n";
  std::string right = " \n" + italic;
  for (const char *line : {" Quorvel is an emulator of the Super Nintendo Entertainment System",
                           " (Super Famicom) for AmigaOS 4 on PowerPC machines.",
                           " It runs the console's processor, picture and sound units and",
                           " the coprocessors of many cartridges, with freeze states,",
                           " rewinding, movies, cheats and network play.",
                           " This window picks a game by category, sets every option",
                           " and starts the emulator build of the chosen renderer.",
                           " The project grew from the wish to play the console's",
                           " library on today's Amiga machines at full speed,",
                           " with the options of a modern emulator."})
    right += std::string(line) + "\n";
  right += plain;
  for (int i = 0; i < 4; i++) right += " \n";
  // Each style is ended with the plain code before the next begins, so that one does not carry
  // over into the other.
  right += bold + " the Quorvel team\n" + plain + underlined + " QuorvelGUI 1.0.8 (26.05.2024)\n" + plain + italic + " " +
           std::string(Cat(109)) + "\n" + plain;
  if (full) right += " everyone who sent a donation\n";
  right += " " + std::string(Cat(110)) + " for your support and your hard work for Amigaos4.\n \n";
  GadgetPtr labels = Row();
  GadgetPtr l = ra::Make(ra::LABEL);
  l->text = left;
  GadgetPtr r = ra::Make(ra::LABEL);
  r->text = right;
  labels->Add(std::move(l));
  labels->Add(std::move(r));
  labels->Add(Spacer());
  group->Add(std::move(labels));
  page->Add(std::move(group));
  return page;
}

// BuildLists and CreateButtonAnim come first because the pages copy from their results. Call
// DisposeWindow before building again, since a full build overwrites StartAnim without releasing
// it.
bool Build(bool full) {
  BuildLists();
  if (full) {
    if (PreviewFile.empty()) PreviewFile = "Covers3D/availablecover3d.png";
    StartAnim = CreateButtonAnim("Datas/START_GAME");
  }
  // A fresh Window drops the settings and any tree of the former one, so the fields needed are set
  // again below.
  MainWindow = ra::Window();
  MainWindow.title = MainWindow.screenTitle = Cat(107);
  MainWindow.iconifiedTitle = "Quorvel-GUI Iconified";
  MainWindow.width = full ? (LargeLayout ? -1 : 1) : 280;
  MainWindow.height = full ? (LargeLayout ? -1 : 1) : 160;
  MainWindow.fadeTime = FadeTime;
  MainWindow.hints = {{1, "Please select your filter effect"},
                      {4, "Please select your number of frameskip"},
                      {39, "Click here for running game selected"},
                      {141, "Select rom game please!!"}};
  GadgetPtr root = Column();
  root->Add(Header(full));
  GadgetPtr tabs = ra::Make(ra::CLICKTAB);
  tabs->labels = L.tabs;
  tabs->Add(GeneralPage(full));
  tabs->Add(SettingsPage(full));
  tabs->Add(InputPage(full));
  tabs->Add(AboutPage(full));
  root->Add(std::move(tabs));
  GadgetPtr bottom = Row();
  bottom->evenSize = true;
  bottom->Add(Spacer());
  bottom->Add(ra::Make(ra::BUTTON, 157, Cat(77)));
  bottom->Add(Spacer());
  bottom->Add(ra::Make(ra::BUTTON, 158, Cat(78)));
  bottom->Add(Spacer());
  bottom->Add(ra::Make(ra::BUTTON, 159, Cat(88)));
  bottom->Add(Spacer());
  root->Add(std::move(bottom));
  MainWindow.root = std::move(root);
  // Find searches the tree, so this waits until root is in place. These texts replace hints the
  // gadgets were given earlier, and an id the layout lacks, such as 39 in the compact one, is
  // skipped.
  for (auto &h : MainWindow.hints)
    if (ra::Gadget *g = MainWindow.Find(h.first)) g->hint = h.second;
  return true;
}
}  // namespace

bool BuildFullWindow() { return Build(true); }
bool BuildCompactWindow() { return Build(false); }

// Does nothing while StartAnim is null, as it is after DisposeWindow and until a full build.
void AnimateStartButton(bool on) {
  if (!StartAnim) return;
  if (!on) {
    SetButtonAnimAttr(BAA_Animate, StartAnim, 0);
    return;
  }
  SetButtonAnimAttr(BAA_Window, StartAnim, reinterpret_cast<intptr_t>(&MainWindow));
  // The gadget changes with each build, so its address is handed over anew, and before the
  // animation is switched on.
  SetButtonAnimAttr(BAA_Gadget, StartAnim, reinterpret_cast<intptr_t>(MainWindow.Find(39)));
  SetButtonAnimAttr(BAA_Animate, StartAnim, 1);
}

// Leaves root and StartAnim null, so FindDisplayItem then finds nothing and AnimateStartButton
// returns at once.
void DisposeWindow() {
  MainWindow.root.reset();
  MainWindow.open = false;
  DisposeButtonAnim(StartAnim);
  StartAnim = nullptr;
  for (LabelList *l : {&L.category, &L.window, &L.video, &L.frameskip, &L.memoryMap, &L.standard, &L.superfx,
                       &L.renderer, &L.filter, &L.shader, &L.skin, &L.rate, &L.buffer, &L.interpolation, &L.turbo,
                       &L.cpu, &L.player1, &L.player2, &L.joy1, &L.joy2})
    FreeLabelList(*l);
}

// Gadgets without an id that others update, found by their label.
static ra::Gadget *FindLabelled(ra::Gadget *g, const std::string &label) {
  if (!g) return nullptr;
  // Gadgets with an id are passed over, as their label is a caption that could equal one of these
  // names. The search takes the parent first, then its children in order, and the first match
  // wins.
  if (g->id == 0 && g->label == label) return g;
  for (auto &c : g->children)
    if (ra::Gadget *f = FindLabelled(c.get(), label)) return f;
  return nullptr;
}
// The pointer is good only while the present tree stands; look the item up again after a build.
ra::Gadget *FindDisplayItem(const char *label) { return FindLabelled(MainWindow.root.get(), label); }
