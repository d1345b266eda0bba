// Command records and their names: the packed command that the mapping table
// stores, the grammar of command names both ways, and the list of multis.
#pragma once
#include <cstdint>
#include <vector>

enum : uint8_t {
  CmdNone = 0,
  CmdJoypadButton = 1,
  CmdMouseButton = 2,
  CmdSuperScopeButton = 3,
  CmdJustifierButton = 4,
  CmdEmulator = 5,
  CmdMulti = 6,
  CmdMacsRifleButton = 7,
  CmdJoypadAxis = 8,
  CmdPointer = 9,
  CmdPortPointer = 0xF9,
  CmdPortAxis = 0xFA,
  CmdPortButton = 0xFB,
  CmdAxisToPseudoButtons = 0xFC,
  CmdAxisToPseudoPointer = 0xFD,
  CmdButtonToPseudoPointer = 0xFE,
  CmdInvalid = 0xFF,
};

// Step actions of multi elements.
enum : uint8_t { StepFollow = 0, StepPress = 1, StepRelease = 2, StepEnd = 3 };

struct CommandRecord {
  uint8_t type;
  uint8_t stepAction : 2;
  uint8_t lastState : 1;
  union {
    uint32_t raw;  // all variant bits; zero before any field is set
    struct {
      uint32_t pad : 3, toggle : 1, turbo : 1, sticky : 1, : 10, buttons : 16;
    } joypad;
    struct {
      uint32_t idx : 1, left : 1, right : 1;
    } mouse;
    struct {
      uint32_t fire : 1, cursor : 1, turbo : 1, pause : 1, aimOffscreen : 1;
    } scope;
    struct {
      uint32_t idx : 1, trigger : 1, start : 1, aimOffscreen : 1;
    } justifier;
    struct {
      uint32_t number : 16;
    } emulator;
    int32_t multi;
    struct {
      uint32_t trigger : 1;
    } macs;
    struct {
      uint32_t pad : 3, invert : 1, axis : 3, threshold : 8;
    } axis;
    struct {
      uint32_t mouse1 : 1, mouse2 : 1, superscope : 1, justifier1 : 1, justifier2 : 1, macsrifle : 1;
    } pointer;
    uint8_t port[4];
    struct {
      uint32_t threshold : 8, negative : 8, positive : 8;
    } axisToButtons;
    struct {
      uint32_t idx : 3, speed : 2, invert : 1, vertical : 1;
    } axisToPointer;
    struct {
      uint32_t idx : 3, speed : 2;
      int32_t y : 2, x : 2;
    } buttonToPointer;
  };
};

inline CommandRecord QvlMakeCommand(uint8_t type) {
  CommandRecord c;
  c.type = type;
  c.stepAction = 0;
  c.lastState = 0;
  c.raw = 0;
  return c;
}

// Classes of command types.
enum CommandClass { ClassNone, ClassButton, ClassPointer, ClassAxis, ClassUnknown };
CommandClass QvlCommandClass(uint8_t type);
const char *QvlCommandClassName(CommandClass c);

CommandRecord QvlParseCommandName(const char *name);
// A newly allocated text (free it with delete[]).
char *QvlGetCommandName(CommandRecord command);
const char *const *QvlGetCommandNameTable();
// The percentage in tenths (0-1000) after "T=", or -1; *cursor moves past it.
int QvlParseThreshold(const char **cursor);

enum { EmulatorCommandCount = 64 };

// The multis: each an array of elements ending in a record of type 0 and
// step action 3.
extern std::vector<CommandRecord *> MultiList;
void QvlFreeMultis();
