// The options window's texts by catalog number: a translation from the
// catalog "quorvelgui.catalog" where there is one, else the built-in English.
#pragma once
#include <string>
#include <vector>

#include "platform/catalog.h"

struct CatalogRef {
  bool haveLocale = false;   // the locale layer is usable
  platform::Catalog catalog; // open when a translation was found
};
extern CatalogRef Catalog;

// The block of built-in texts: per entry a 32-bit big-endian number, a
// 16-bit big-endian length (text bytes with the zero, rounded up to even)
// and the text; it ends with an entry of number 0 and length 0.
const std::vector<unsigned char> &BuiltinStrings();
// The text of number; "" for a number the table lacks.
const char *GetCatalogString(const CatalogRef &ref, int number);

// A chooser's label list: the entries' texts in order.
using LabelList = std::vector<std::string>;
// initialise 1 empties the list first; any other value appends. texts ends
// with a null pointer. Returns 1 (every text got an entry).
int BuildLabelListFromStrings(int initialise, LabelList &list, const char *const *texts);
int BuildLabelListFromCatalog(int initialise, LabelList &list, int first, int count);
void FreeLabelList(LabelList &list);
