// The indented markup of cheat files and the cheat database: a tree of named
// nodes with values and attributes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MarkupNode {
  std::string Name;     // empty when the line had no name characters (and in the root)
  std::string Value;
  bool HasValue = false;  // false: no value at all, unlike the empty value
  int32_t Level = 0;    // indentation; -1 the root, -2 an attribute
  std::vector<MarkupNode *> Children;  // attributes first, then child nodes; owned

  const char *ValueOrNull() const { return HasValue ? Value.c_str() : nullptr; }
};

// Parsing never recurses: a file of any nesting depth costs no stack.
MarkupNode *QvlMarkupParseFile(const char *path);
// The text is changed in place (line ends become terminators).
MarkupNode *QvlMarkupParseDocument(char *text);
MarkupNode *QvlMarkupParseNode(char **cursor);
void QvlMarkupParseValue(MarkupNode &node, char **cursor);
std::string QvlMarkupCopyTrimmed(const char *text, size_t length);
MarkupNode *QvlMarkupFindChild(const MarkupNode *node, const char *name);
void QvlMarkupRelease(MarkupNode *root);
// ASCII letters compared without regard to case.
bool QvlEqualsNoCase(const char *a, const char *b);
// The tree in markup notation on standard output (or into text).
void QvlMarkupPrintDocument(const MarkupNode *root);
void QvlMarkupPrintNode(const MarkupNode *node, int depth);
std::string QvlMarkupDocumentText(const MarkupNode *root);
