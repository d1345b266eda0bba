/*
 * Turns a JSON text into a flat array of nodes linked by index, then answers lookups on it. Parse
 * runs a recursive descent: ParseValue appends a node before it reads that value's children, so
 * the root is node 0 and a parent precedes its descendants. Strings and keys are stored as offsets
 * into the kept text, which Member, Key and Text read later. The parsing methods share one read
 * position, and each leaves it just past what it consumed when it succeeds.
 */
#include "json.h"
#include <cstdlib>
#include <cstring>

namespace {
const int kMaxDepth = 64;
}

// Keeps the first message only, so the offset reported is where parsing first went wrong. The
// constant false lets callers fail and return in one statement.
bool JsonDocument::Fail(const char *what) {
  if (error_.empty()) error_ = std::string(what) + " at offset " + std::to_string(pos_);
  return false;
}

void JsonDocument::SkipSpace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
    pos_++;
  }
}

bool JsonDocument::ParseString(uint32_t &begin, uint32_t &len) {
  // pos_ is at the opening quote.
  size_t start = ++pos_;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '"') {
      begin = uint32_t(start);
      len = uint32_t(pos_ - start);
      pos_++;
      return true;
    }
    // Steps over the escaped character too, so \" does not end the string. The escape itself stays
    // in the text until Text resolves it.
    if (c == '\\') {
      pos_ += 2;
      continue;
    }
    if (uint8_t(c) < 0x20) return Fail("control character in string");
    pos_++;
  }
  return Fail("unterminated string");
}

// Returns the index of the new node, or -1 after a failure. The depth limit bounds the recursion,
// and with it the stack, on deeply nested input.
int32_t JsonDocument::ParseValue(int depth) {
  if (depth > kMaxDepth) return Fail("nesting too deep"), -1;
  SkipSpace();
  if (pos_ >= text_.size()) return Fail("unexpected end"), -1;
  int32_t index = int32_t(nodes_.size());
  // The two key arrays grow in step with the nodes, so one index fits all three. Root and array
  // elements keep a key of length 0.
  nodes_.push_back(JsonNode{JsonNode::Null, 0, 0, 0, -1, -1});
  keyBegin_.push_back(0);
  keyLen_.push_back(0);
  char c = text_[pos_];
  if (c == '[' || c == '{') {
    bool object = c == '{';
    // Nodes are reached by index here because parsing a child can grow the vector and would leave
    // a reference dangling.
    nodes_[size_t(index)].kind = object ? JsonNode::Object : JsonNode::Array;
    pos_++;
    SkipSpace();
    char close = object ? '}' : ']';
    if (pos_ < text_.size() && text_[pos_] == close) {
      pos_++;
      return index;
    }
    int32_t last = -1;
    for (;;) {
      uint32_t kb = 0, kl = 0;
      if (object) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected key"), -1;
        if (!ParseString(kb, kl)) return -1;
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'"), -1;
        pos_++;
      }
      int32_t child = ParseValue(depth + 1);
      if (child < 0) return -1;
      // The key was read before its value had a node, so it is attached once the child's index is
      // known.
      keyBegin_[size_t(child)] = kb;
      keyLen_[size_t(child)] = kl;
      // For [7,8] the array is node 0, its firstChild is 1, and node 1's nextSibling is 2.
      if (last < 0) nodes_[size_t(index)].firstChild = child;
      else nodes_[size_t(last)].nextSibling = child;
      last = child;
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("unexpected end"), -1;
      if (text_[pos_] == ',') {
        pos_++;
        continue;
      }
      if (text_[pos_] == close) {
        pos_++;
        return index;
      }
      return Fail(object ? "expected ',' or '}'" : "expected ',' or ']'"), -1;
    }
  }
  if (c == '"') {
    uint32_t b = 0, l = 0;
    if (!ParseString(b, l)) return -1;
    JsonNode &n = nodes_[size_t(index)];
    n.kind = JsonNode::String;
    n.strBegin = b;
    n.strLen = l;
    return index;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    const char *start = text_.c_str() + pos_;
    char *end = nullptr;
    // Integers (all of the step tests' numbers) without strtod's cost.
    const char *p = start;
    bool neg = *p == '-';
    if (neg) p++;
    int64_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 18) v = v * 10 + (*p++ - '0'), digits++;
    double value;
    // Eighteen digits stay below 10^18 and fit int64_t. A 19th digit, a fraction or an exponent
    // sends the whole number to strtod.
    if (digits > 0 && *p != '.' && *p != 'e' && *p != 'E' && !(*p >= '0' && *p <= '9')) {
      value = double(neg ? -v : v);
      end = const_cast<char *>(p);
    } else {
      value = strtod(start, &end);
      if (end == start) return Fail("bad number"), -1;
    }
    nodes_[size_t(index)].kind = JsonNode::Number;
    nodes_[size_t(index)].number = value;
    pos_ += size_t(end - start);
    return index;
  }
  static const struct {
    const char *word;
    JsonNode::Kind kind;
  } words[] = {{"null", JsonNode::Null}, {"true", JsonNode::True}, {"false", JsonNode::False}};
  for (const auto &w : words) {
    size_t n = strlen(w.word);
    if (text_.compare(pos_, n, w.word) == 0) {
      nodes_[size_t(index)].kind = w.kind;
      pos_ += n;
      return index;
    }
  }
  return Fail("unexpected character"), -1;
}

bool JsonDocument::Parse(std::string text, std::string &error) {
  text_ = std::move(text);
  nodes_.clear();
  keyBegin_.clear();
  keyLen_.clear();
  nodes_.reserve(text_.size() / 16 + 16);
  pos_ = 0;
  error_.clear();
  bool ok = ParseValue(0) >= 0;
  // Only white space may follow the root value, so "[1] 2" is refused.
  if (ok) {
    SkipSpace();
    if (pos_ != text_.size()) ok = Fail("trailing characters");
  }
  error = error_;
  return ok;
}

int32_t JsonDocument::Member(int32_t object, const char *key) const {
  if (object < 0 || nodes_[size_t(object)].kind != JsonNode::Object) return -1;
  size_t len = strlen(key);
  // A linear walk in text order: with duplicate keys the first one wins. Keys are compared as
  // written, escapes unresolved.
  for (int32_t c = nodes_[size_t(object)].firstChild; c >= 0; c = nodes_[size_t(c)].nextSibling) {
    if (keyLen_[size_t(c)] == len && text_.compare(keyBegin_[size_t(c)], len, key) == 0) return c;
  }
  return -1;
}

std::string JsonDocument::Key(int32_t member) const {
  return text_.substr(keyBegin_[size_t(member)], keyLen_[size_t(member)]);
}

std::string JsonDocument::Text(int32_t node) const {
  const JsonNode &n = nodes_[size_t(node)];
  if (n.kind != JsonNode::String) return std::string();
  std::string out;
  out.reserve(n.strLen);
  for (uint32_t i = 0; i < n.strLen; i++) {
    char c = text_[n.strBegin + i];
    if (c == '\\' && i + 1 < n.strLen) {
      char e = text_[n.strBegin + ++i];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': out += '?'; i += 4; break;  // names are plain text; no need for code points
        default: out += e; break;
      }
    } else {
      out += c;
    }
  }
  return out;
}
