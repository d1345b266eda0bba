// The options window's shared state and the operations its parts call on
// each other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "options/gui_options.h"
#include "platform/reaction.h"

// --- program state -------------------------------------------------------
extern ra::Window MainWindow;      // the window object; gadgets by id
extern int FullLayout, LargeLayout;  // tool types NORMAL_WINSIZE, MAX_WINSIZE
extern uint32_t FadeTime;          // GUI_FADE_EFFECT: 500000, else 0
extern int32_t CurrentRomIndex;
extern bool QuitFlag;
extern int LoadSlotFlag;           // a slot button was used: "-loadsnapshot"
extern int SlotExists[9], SlotSelected[9];
extern std::string SnapshotBasePath;
extern std::string PortPicturePath[2];
extern std::string PreviewFile, SkinFile;
extern std::vector<ra::ListRow> RomList;
extern int LastStartResult;        // result of the last StartEmulator

// The options record is the shared options library's; this is a key's field.
int32_t &Opt(const char *key);
char *KeyOpt(const char *key);

// The window's number fields: the option each edits and the range its
// field takes. A value from the options file or typed keeps to that range.
struct NumberField {
  int id;
  const char *option;
  int32_t min, max;
};
enum { NUMBER_FIELD_COUNT = 4 };
extern const NumberField NumberFields[NUMBER_FIELD_COUNT];
// The option of a number field, brought into its field's range (and kept
// there in the options record).
int32_t FieldValue(const char *option);

// --- options window program ----------------------------------------------
void WriteStartupScript();
// Scans the folders of the option "region" into RomList, sorted by name, and
// reads the category's remembered row into CurrentRomIndex.
void FillRomList();
// Puts RomList into the window's list with the remembered row selected and
// the count text that goes with it.
void ShowRomList();

void SaveCurrentRomIndex(int32_t row);
void StartSelectedGame();
void MoveSelection(int direction);  // -1 up, +1 down
void JumpToLetter(int key);
// The ROM category table: folder, row tag, row picture, fallback cover.
struct RomCategory {
  const char *folder, *tag, *picture, *cover;
};
extern const RomCategory RomCategories[5];  // "region" 1..5

enum { RequiredFileCount = 76 };
extern const char *const RequiredFiles[RequiredFileCount];
// Handles every queued input of the window; the quit flag takes effect after.
void DrainInput();

// --- window --------------------------------------------------------------
struct ButtonAnim;
extern ButtonAnim *StartAnim;  // the full layout's start button frames
// Runs the start button's animation while the window is open (full layout).
void AnimateStartButton(bool on);
bool BuildFullWindow();
bool BuildCompactWindow();
void DisposeWindow();

// --- handlers --------------------------------------------------------------
void HandleGadget(int id, uint16_t code);
void ApplyInitialGadgetStates();
void RefreshSlotButtons();
// Player n's twelve key fields: their options and gadget ids, in the order
// left, right, up, down, A, B, X, Y, L, R, Select, Start.
extern const char *const PlayerKeyOptions[2][12];
extern const int PlayerKeyIds[2][12];
// The joystick-button options of player n (0, 1), A to Start; ids 95 + 10n on.
std::string JoyButtonOption(int player, int button);
// The first clash between player 1's and player 2's key names, or -1.
int FindKeyClash();
void SetEnabled(int id, bool on);
// Writes the options file; a failure is shown in a requester (false).
bool SaveOptions();

// --- browser -----------------------------------------------------------------
int ScanRomFolder(const char *folder);
void SelectRom(bool start);
std::string FreezeBaseName(const std::string &romName);
void SetPortPictures();

// --- emulator start ------------------------------------------------------
struct EmulatorCommandInputs {
  int video = 0, window = 0, frameskip = 1, superfx = 0, turbo = 0, memoryMap = 0, standard = 0, rate = 4,
      buffer = 0, player1 = 1, player2 = 1;
  bool rewinding = false, hack = false, interleave = false, skinfx = false, spriteLimit = false, vsync = false,
       nooverscan = false, emulated = false, msu1 = false, displayTime = false, displayRender = false,
       soundSync = false, noStereo = false, soundThread = false, fps = false, qwerty = false;
};
// Gathered from the window's gadgets.
EmulatorCommandInputs GatherCommandInputs();
// The argument vector for a ROM (program first); empty when "renderer" names
// no build. The command text the vector stands for, as a shell line with the
// paths in double quotes, goes to *text when given.
std::vector<std::string> BuildEmulatorCommand(const EmulatorCommandInputs &in, const std::string &romPath,
                                              std::string *text = nullptr);
enum { COMMAND_LIMIT = 2048 };
// Runs the build and waits; its exit code, or -1 when it was not started
// (also when the command would not fit in COMMAND_LIMIT bytes).
int StartEmulator(const std::string &romPath);

// --- sound effects ---------------------------------------------------------
void PlaySoundEffect(int effect);
const char *SoundEffectFile(int effect);

// --- test hooks ------------------------------------------------------------
extern bool HeadlessWindow;   // no display: the tree only

// Display items without an id (the preview, "skin", "player1 device",
// "player2 device", "input status", "count"), found by their label.
ra::Gadget *FindDisplayItem(const char *label);
void SetPicture(const char *item, const std::string &file);
