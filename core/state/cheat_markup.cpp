// The markup reader and printer. Lines indented deeper than a node are its
// children; a stack of open nodes stands in for recursion, so a crafted file
// of any depth cannot exhaust the stack.
#include "state/cheat_markup.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Passes over lines of blanks only and comment lines; returns the start of
// the next line worth reading, or the end of the text.
char *SkipIgnorable(char *p) {
  for (;;) {
    char *q = p;
    while (IsBlank(*q)) q++;
    // In a CRLF file the carriage return ends the line, and the line feed left behind is passed
    // over here as an empty line.
    if (IsLineEnd(*q)) {
      p = q + 1;
      continue;
    }
    if (*q == 0) return q;
    if (q[0] == '/' && q[1] == '/') {
      while (*q && !IsLineEnd(*q)) q++;
      if (*q == 0) return q;
      p = q + 1;
      continue;
    }
    // The line start is returned, not the first non-blank character, because the callers still
    // have to measure the indentation.
    return p;
  }
}

// A tab counts as one column, the same as a space.
int32_t Indentation(const char *p) {
  int32_t n = 0;
  while (IsBlank(p[n])) n++;
  return n;
}

char *ReadName(MarkupNode &node, char *p) {
  char *start = p;
  while (IsNameChar(*p)) p++;
  node.Name.assign(start, size_t(p - start));
  return p;
}

// One node line without its children; null (cursor unmoved) at the end of
// the text or on a last line without a line end.
MarkupNode *ReadLine(char **cursor) {
  char *p = *cursor;
  if (*p == 0) return nullptr;
  char *end = p;
  while (*end && !IsLineEnd(*end)) end++;
  // The cursor stays where it was, so a caller must stop on null; trying again would meet the same
  // line. The terminator written below confines strlen and strchr in the value parser to this
  // line, which is why the text must be writable.
  if (*end == 0) return nullptr;
  *end = 0;

  MarkupNode *node = new MarkupNode;
  node->Level = Indentation(p);
  p = ReadName(*node, p + node->Level);
  QvlMarkupParseValue(*node, &p);
  // Attributes follow only after a space. A value introduced by a colon has taken the rest of the
  // line, so none can follow it, and a refused value leaves the cursor on '=', which ends the loop
  // too.
  while (*p == ' ') {
    while (IsBlank(*p)) p++;
    if (p[0] == '/' && p[1] == '/') break;
    MarkupNode *attribute = new MarkupNode;
    // Level -2 marks an attribute among the children; nodes read from lines have levels from 0 and
    // the document root has -1.
    attribute->Level = -2;
    p = ReadName(*attribute, p);
    if (attribute->Name.empty()) {
      delete attribute;
      break;
    }
    QvlMarkupParseValue(*attribute, &p);
    node->Children.push_back(attribute);
  }
  *cursor = end + 1;
  return node;
}

bool HasBlank(const std::string &s) { return s.find_first_of(" \t") != std::string::npos; }

void AppendHeader(std::string &out, const MarkupNode &node, int depth) {
  if (depth >= 0) out.append(size_t(2 * depth), ' ');
  out += node.Name;
  if (node.HasValue) out += HasBlank(node.Value) ? "=\"" + node.Value + "\"" : ": " + node.Value;
  for (const MarkupNode *a : node.Children) {
    // Attributes come first in Children, since ReadLine adds them before any nested line is
    // attached, so the first other child ends them.
    if (a->Level != -2) break;
    out += ' ';
    out += a->Name;
    if (a->HasValue) out += HasBlank(a->Value) ? "=\"" + a->Value + "\"" : "=" + a->Value;
  }
  if (depth >= 0) out += '\n';
}

// Depth -1 is for the document root: its header gets no indentation or line end, and its children
// print at depth 0.
void AppendTree(std::string &out, const MarkupNode *top, int depth) {
  struct Item {
    const MarkupNode *node;  // null: the empty line after a top-level node
    int depth;
  };
  std::vector<Item> work{{top, depth}};
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    if (!item.node) {
      out += '\n';
      continue;
    }
    AppendHeader(out, *item.node, item.depth);
    // Pushed before the children, so it is popped after the whole subtree has been written.
    if (item.depth == 0) work.push_back({nullptr, 0});
    const std::vector<MarkupNode *> &c = item.node->Children;
    // Pushed last to first, so that the stack gives the children back in file order.
    for (size_t i = c.size(); i-- > 0;)
      if (c[i]->Level != -2) work.push_back({c[i], item.depth + 1});
  }
}

}  // namespace

std::string QvlMarkupCopyTrimmed(const char *text, size_t length) {
  size_t start = 0;
  while (start < length && IsBlank(text[start])) start++;
  while (length > start && (IsBlank(text[length - 1]) || IsLineEnd(text[length - 1]))) length--;
  return std::string(text + start, length - start);
}

// Expects the cursor on the character after a name, in a line ended by a zero. When there is no
// acceptable value, both the node and the cursor are left untouched.
void QvlMarkupParseValue(MarkupNode &node, char **cursor) {
  char *p = *cursor;
  if (*p == ':') {
    // The colon form takes everything up to the line's end, so quotes and "//" become part of the
    // value.
    node.Value = QvlMarkupCopyTrimmed(p + 1, strlen(p + 1));
    node.HasValue = true;
    *cursor = p + 1 + strlen(p + 1);
    return;
  }
  if (*p != '=') return;
  if (p[1] == '"') {
    char *close = strchr(p + 2, '"');
    if (!close) return;  // no closing quote on the line: no value
    node.Value.assign(p + 2, size_t(close - (p + 2)));
    node.HasValue = true;
    *cursor = close + 1;
    return;
  }
  // A bare '=' gives a value that is present but empty, which differs from having no value.
  if (p[1] == ' ' || p[1] == 0) {
    node.Value.clear();
    node.HasValue = true;
    *cursor = p + 1;
    return;
  }
  char *end = p + 1;
  while (*end && *end != ' ') end++;
  if (memchr(p + 1, '"', size_t(end - (p + 1)))) return;
  node.Value = QvlMarkupCopyTrimmed(p + 1, size_t(end - (p + 1)));
  node.HasValue = true;
  *cursor = end;
}

MarkupNode *QvlMarkupParseNode(char **cursor) {
  *cursor = SkipIgnorable(*cursor);
  MarkupNode *top = ReadLine(cursor);
  if (!top) return nullptr;
  // Holds the path from the top node to the latest line, with levels strictly rising. For
  // indentations 0, 2, 4, 2 the last line pops 4 and 2 and becomes a second child of the node at
  // 0.
  std::vector<MarkupNode *> open{top};
  for (;;) {
    *cursor = SkipIgnorable(*cursor);
    if (**cursor == 0) break;
    const int32_t level = Indentation(*cursor);
    while (!open.empty() && level <= open.back()->Level) open.pop_back();
    // The cursor still stands at that line's start, so the next call reads it as a new top node.
    if (open.empty()) break;  // the line belongs to an outer node
    MarkupNode *child = ReadLine(cursor);
    if (!child) break;
    open.back()->Children.push_back(child);
    open.push_back(child);
  }
  return top;
}

// Cuts the caller's text into lines in place, so the buffer is altered afterwards. The nodes keep
// their own copies, and the caller frees the tree with QvlMarkupRelease.
MarkupNode *QvlMarkupParseDocument(char *text) {
  if (!text) return nullptr;
  MarkupNode *root = new MarkupNode;
  root->Level = -1;
  char *p = text;
  try {
    while (MarkupNode *node = QvlMarkupParseNode(&p)) root->Children.push_back(node);
  } catch (const std::bad_alloc &) {
    QvlMarkupRelease(root);
    return nullptr;
  }
  // A text without a single node gives null rather than an empty root.
  if (root->Children.empty()) {
    delete root;
    return nullptr;
  }
  return root;
}

MarkupNode *QvlMarkupParseFile(const char *path) {
  if (!path || !path[0]) return nullptr;
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  // A file too large for memory is no markup the reader could use.
  try {
    std::vector<char> text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.insert(text.end(), chunk, chunk + n);
    fclose(f);
    // Adding the terminator below can still throw; the null keeps the handler from closing the
    // file twice.
    f = nullptr;
    text.push_back(0);
    return QvlMarkupParseDocument(text.data());
  } catch (const std::bad_alloc &) {
    if (f) fclose(f);
    return nullptr;
  }
}

// Folds ASCII letters only; other bytes must match exactly. Neither pointer may be null.
bool QvlEqualsNoCase(const char *a, const char *b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// Searches direct children only and returns the first match. Attributes are in the same list, so
// "enable" is found whether it stands on the node's line or on a nested one.
MarkupNode *QvlMarkupFindChild(const MarkupNode *node, const char *name) {
  if (!node || !name) return nullptr;
  for (MarkupNode *child : node->Children)
    if (QvlEqualsNoCase(child->Name.c_str(), name)) return child;
  return nullptr;
}

void QvlMarkupRelease(MarkupNode *root) {
  std::vector<MarkupNode *> work;
  if (root) work.push_back(root);
  while (!work.empty()) {
    MarkupNode *node = work.back();
    work.pop_back();
    // The child pointers must be copied out before the node that holds them is deleted.
    work.insert(work.end(), node->Children.begin(), node->Children.end());
    delete node;
  }
}

std::string QvlMarkupDocumentText(const MarkupNode *root) {
  std::string out;
  if (root) AppendTree(out, root, -1);
  return out;
}

void QvlMarkupPrintNode(const MarkupNode *node, int depth) {
  if (!node) return;
  std::string out;
  AppendTree(out, node, depth);
  fputs(out.c_str(), stdout);
}

void QvlMarkupPrintDocument(const MarkupNode *root) { QvlMarkupPrintNode(root, -1); }
