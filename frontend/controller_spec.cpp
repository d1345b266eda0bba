// The "-port1"/"-port2" controller texts and the crosshair texts.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "qvl_frontend.h"

// Controller and crosshair texts are checked and turned into calls of QvlSetController and
// QvlSetControllerCrosshair. The two parsers share no state, and a text that is refused never
// reaches its setter. The controller parser reports this by returning 0, the crosshair parser by
// returning early.
int QvlParseControllerSpec(int port, const char *t) {
  auto digit = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
  if (!strcasecmp(t, "none")) {
    QvlSetController(port, 0, 0, 0, 0, 0);
  } else if (!strncasecmp(t, "pad", 3) && digit(t[3], '1', '8') && !t[4]) {
    // Numbers in the text count from 1 and ids from 0, so "pad3" passes 2. The test of t[4]
    // refuses longer texts such as "pad12".
    QvlSetController(port, 1, int8_t(t[3] - '1'), 0, 0, 0);
  } else if (!strncasecmp(t, "mouse", 5) && digit(t[5], '1', '2') && !t[6]) {
    QvlSetController(port, 2, int8_t(t[5] - '1'), 0, 0, 0);
  } else if (!strcasecmp(t, "superscope")) {
    QvlSetController(port, 3, 0, 0, 0, 0);
  } else if (!strcasecmp(t, "justifier")) {
    QvlSetController(port, 4, 0, 0, 0, 0);
  } else if (!strcasecmp(t, "two-justifiers")) {
    QvlSetController(port, 4, 1, 0, 0, 0);
  } else if (!strcasecmp(t, "macsrifle")) {
    QvlSetController(port, 6, 0, 0, 0, 0);
  } else if (!strncasecmp(t, "mp5:", 4) && strlen(t) == 8) {
    // "mp5:12nn" gives 0, 1, -1, -1. The "n" must be lower case, unlike the prefix.
    int8_t ids[4];
    for (int k = 0; k < 4; k++) {
      char c = t[4 + k];
      if (c == 'n')
        ids[k] = -1;
      else if (digit(c, '1', '8'))
        ids[k] = int8_t(c - '1');
      else
        return 0;
    }
    QvlSetController(port, 5, ids[0], ids[1], ids[2], ids[3]);
  } else {
    return 0;
  }
  return 1;
}

static bool IsWord(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

void QvlParseCrosshairSpec(int index, const char *text) {
  const char *p = text;
  // Stays -1 when the text gives colours but no image.
  int number = -1;
  if (*p == '"') {
    char name[1025];
    size_t n = 0;
    p++;
    // A quote after a backslash does not end the name, and the backslash is kept in it.
    while (*p && !(*p == '"' && p[-1] != '\\')) {
      if (n + 1 >= sizeof name) {
        fprintf(stderr, "Crosshair file name too long in '%s'.\n", text);
        return;
      }
      name[n++] = *p++;
    }
    name[n] = 0;
    if (*p == '"') p++;
    if (!QvlLoadCrosshairFile(31 - index, name)) return;
    number = 31 - index;
  } else if (isdigit(static_cast<unsigned char>(*p))) {
    number = *p++ - '0';
    // At most two digits are taken, so "7" and "31" both work.
    if (isdigit(static_cast<unsigned char>(*p))) number = number * 10 + (*p++ - '0');
    if (number > 31) {
      fprintf(stderr, "Invalid crosshair spec '%s'.\n", text);
      return;
    }
  }
  while (isspace(static_cast<unsigned char>(*p))) p++;
  if (!*p) {
    QvlSetControllerCrosshair(index, number, nullptr, nullptr);
    return;
  }
  const char *fg = p;
  while (IsWord(*p)) p++;
  if (*p != '/' || !IsWord(p[1])) {
    fprintf(stderr, "Invalid crosshair spec '%s.'\n", text);
    return;
  }
  p++;
  const char *bg = p;
  while (IsWord(*p)) p++;
  if (*p) {
    fprintf(stderr, "Invalid crosshair spec '%s'.\n", text);
    return;
  }
  // fg points into the text and is not terminated at the slash: for "white/black" it reads on
  // through "/black", while bg ends with the text.
  QvlSetControllerCrosshair(index, number, fg, bg);
}
