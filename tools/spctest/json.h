// A small JSON reader for the step-test files: the whole text is parsed into
// one flat node array (no allocation per value), strings stay in the text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JsonNode {
  enum Kind : uint8_t { Null, False, True, Number, String, Array, Object };
  Kind kind;
  double number;
  uint32_t strBegin, strLen;  // String: raw bytes in the text (escapes kept); Object member: the key
  int32_t firstChild;         // Array/Object: first element, -1 if empty
  int32_t nextSibling;        // next element of the parent, -1 at the end
};

class JsonDocument {
 public:
  // Parses text; on failure returns false and sets error (with the offset).
  bool Parse(std::string text, std::string &error);
  const JsonNode &Node(int32_t i) const { return nodes_[size_t(i)]; }
  int32_t Root() const { return nodes_.empty() ? -1 : 0; }
  // Member of an object by key, -1 when missing.
  int32_t Member(int32_t object, const char *key) const;
  // The key of an object member (its text as written).
  std::string Key(int32_t member) const;
  // A string value with the simple escapes resolved.
  std::string Text(int32_t node) const;

 private:
  std::string text_;
  std::vector<JsonNode> nodes_;
  std::vector<uint32_t> keyBegin_, keyLen_;  // per node: the key when it is an object member
  size_t pos_ = 0;
  std::string error_;

  int32_t ParseValue(int depth);
  bool ParseString(uint32_t &begin, uint32_t &len);
  void SkipSpace();
  bool Fail(const char *what);
};
