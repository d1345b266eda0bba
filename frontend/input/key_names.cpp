// Key names of the controls configuration: every key SDL names, by its key
// name ("q", "F10", "Keypad 1") or by its key-code constant with or without
// the "SDLK_" prefix ("SDLK_q", "SDLK_KP_1", "KP_1").
#include <SDL.h>

#include <cstring>

#include "frontend/input/host_input.h"

namespace {

// Translates a configured key name to an SDL key code by trying two vocabularies in turn. One list
// of key constants is expanded into a table of name and code pairs, which FromConstant searches.
// QvlKeyCodeFromName strips the optional prefix, asks that table first and falls back to SDL's own
// key names. A result of 0, SDL's unknown key, means that no key was found.
#define QVL_SDL_KEYS \
    K(RETURN) K(ESCAPE) K(BACKSPACE) K(TAB) K(SPACE) K(EXCLAIM) K(QUOTEDBL) K(HASH) K(PERCENT) K(DOLLAR) \
    K(AMPERSAND) K(QUOTE) K(LEFTPAREN) K(RIGHTPAREN) K(ASTERISK) K(PLUS) K(COMMA) K(MINUS) K(PERIOD) K(SLASH) \
    K(0) K(1) K(2) K(3) K(4) K(5) K(6) K(7) K(8) K(9) K(COLON) K(SEMICOLON) K(LESS) K(EQUALS) K(GREATER) \
    K(QUESTION) K(AT) K(LEFTBRACKET) K(BACKSLASH) K(RIGHTBRACKET) K(CARET) K(UNDERSCORE) K(BACKQUOTE) K(a) K(b) \
    K(c) K(d) K(e) K(f) K(g) K(h) K(i) K(j) K(k) K(l) K(m) K(n) K(o) K(p) K(q) K(r) K(s) K(t) K(u) K(v) K(w) \
    K(x) K(y) K(z) K(CAPSLOCK) K(F1) K(F2) K(F3) K(F4) K(F5) K(F6) K(F7) K(F8) K(F9) K(F10) K(F11) K(F12) \
    K(PRINTSCREEN) K(SCROLLLOCK) K(PAUSE) K(INSERT) K(HOME) K(PAGEUP) K(DELETE) K(END) K(PAGEDOWN) K(RIGHT) \
    K(LEFT) K(DOWN) K(UP) K(NUMLOCKCLEAR) K(KP_DIVIDE) K(KP_MULTIPLY) K(KP_MINUS) K(KP_PLUS) K(KP_ENTER) K(KP_1) \
    K(KP_2) K(KP_3) K(KP_4) K(KP_5) K(KP_6) K(KP_7) K(KP_8) K(KP_9) K(KP_0) K(KP_PERIOD) K(APPLICATION) K(POWER) \
    K(KP_EQUALS) K(F13) K(F14) K(F15) K(F16) K(F17) K(F18) K(F19) K(F20) K(F21) K(F22) K(F23) K(F24) K(EXECUTE) \
    K(HELP) K(MENU) K(SELECT) K(STOP) K(AGAIN) K(UNDO) K(CUT) K(COPY) K(PASTE) K(FIND) K(MUTE) K(VOLUMEUP) \
    K(VOLUMEDOWN) K(KP_COMMA) K(KP_EQUALSAS400) K(ALTERASE) K(SYSREQ) K(CANCEL) K(CLEAR) K(PRIOR) K(RETURN2) \
    K(SEPARATOR) K(OUT) K(OPER) K(CLEARAGAIN) K(CRSEL) K(EXSEL) K(KP_00) K(KP_000) K(THOUSANDSSEPARATOR) \
    K(DECIMALSEPARATOR) K(CURRENCYUNIT) K(CURRENCYSUBUNIT) K(KP_LEFTPAREN) K(KP_RIGHTPAREN) K(KP_LEFTBRACE) \
    K(KP_RIGHTBRACE) K(KP_TAB) K(KP_BACKSPACE) K(KP_A) K(KP_B) K(KP_C) K(KP_D) K(KP_E) K(KP_F) K(KP_XOR) \
    K(KP_POWER) K(KP_PERCENT) K(KP_LESS) K(KP_GREATER) K(KP_AMPERSAND) K(KP_DBLAMPERSAND) K(KP_VERTICALBAR) \
    K(KP_DBLVERTICALBAR) K(KP_COLON) K(KP_HASH) K(KP_SPACE) K(KP_AT) K(KP_EXCLAM) K(KP_MEMSTORE) K(KP_MEMRECALL) \
    K(KP_MEMCLEAR) K(KP_MEMADD) K(KP_MEMSUBTRACT) K(KP_MEMMULTIPLY) K(KP_MEMDIVIDE) K(KP_PLUSMINUS) K(KP_CLEAR) \
    K(KP_CLEARENTRY) K(KP_BINARY) K(KP_OCTAL) K(KP_DECIMAL) K(KP_HEXADECIMAL) K(LCTRL) K(LSHIFT) K(LALT) K(LGUI) \
    K(RCTRL) K(RSHIFT) K(RALT) K(RGUI) K(MODE) K(AUDIONEXT) K(AUDIOPREV) K(AUDIOSTOP) K(AUDIOPLAY) K(AUDIOMUTE) \
    K(MEDIASELECT) K(WWW) K(MAIL) K(CALCULATOR) K(COMPUTER) K(AC_SEARCH) K(AC_HOME) K(AC_BACK) K(AC_FORWARD) \
    K(AC_STOP) K(AC_REFRESH) K(AC_BOOKMARKS) K(BRIGHTNESSDOWN) K(BRIGHTNESSUP) K(DISPLAYSWITCH) \
    K(KBDILLUMTOGGLE) K(KBDILLUMDOWN) K(KBDILLUMUP) K(EJECT) K(SLEEP) K(APP1) K(APP2) K(AUDIOREWIND) \
    K(AUDIOFASTFORWARD) K(SOFTLEFT) K(SOFTRIGHT) K(CALL) K(ENDCALL)

// One table row; the name points to a string literal, so nothing has to be freed.
struct SKeyConstant {
  const char *name;  // without "SDLK_"
  SDL_Keycode code;
};

// Each list entry supplies both the text and the constant: K(KP_1) becomes {"KP_1", SDLK_KP_1}. A
// key added to the list must therefore be spelled exactly as SDL spells it after the prefix, or
// the build fails.
#define K(n) {#n, SDLK_##n},
const SKeyConstant kKeyConstants[] = {QVL_SDL_KEYS};
#undef K

// Linear search with exact case: "q" is found here, while "Q" is not and is left to SDL's lookup.
uint32_t FromConstant(const char *name) {
  for (const SKeyConstant &k : kKeyConstants)
    if (!strcmp(name, k.name)) return uint32_t(k.code);
  return 0;
}

}  // namespace

uint32_t QvlKeyCodeFromName(const char *name) {
  // A null or empty name means no key and must be caught before strncmp reads it.
  if (!name || !name[0]) return 0;
  const bool prefixed = !strncmp(name, "SDLK_", 5);
  // The 5 is the length of "SDLK_". The rest is used for both lookups, so "SDLK_F10" and "F10"
  // give the same code.
  const char *bare = prefixed ? name + 5 : name;
  // The prefix alone names no key.
  if (!bare[0]) return 0;
  // The constants come first because many, such as "KP_1", are not names SDL knows; its name for
  // that key is "Keypad 1".
  if (const uint32_t code = FromConstant(bare)) return code;
  // SDL's own names; single characters stand for themselves.
  return uint32_t(SDL_GetKeyFromName(bare));
}
