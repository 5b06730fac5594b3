// Builds PDF objects from short PDF-syntax text for the graphics-state
// tests: numbers, names, booleans, null, (literal) and <hex> strings,
// arrays and dictionaries. No references. makeStream gives a stream object
// over in-memory data. Callers free() the objects they get.
#ifndef TESTS_CORE_GFXTESTOBJECTS_H
#define TESTS_CORE_GFXTESTOBJECTS_H

#include <cctype>
#include <cstdlib>
#include <string>

#include "Object.h"
#include "gmem.h"
#include "support/MemStream.h"

namespace gfxtest {

// Recursive-descent reader over one string. The index i is shared by every nested call: each
// parse() leaves it just past the value it built, so the enclosing array or dictionary resumes
// from there.
class ObjText {
public:
  explicit ObjText(const std::string &s) : s(s) {}

  Object *parse(Object *obj) {
    skipSpace();
    // Blank text gives null, as does a dictionary key whose value is cut off by the end of the
    // text.
    if (i >= s.size()) {
      return obj->initNull();
    }
    char c = s[i];
    if (c == '[') {
      ++i;
      obj->initArray();
      for (;;) {
        skipSpace();
        // End of text closes the array as "]" does. The ++i may then carry i past s.size(), so
        // bounds tests must use >= or <, not equality.
        if (i >= s.size() || s[i] == ']') {
          ++i;
          return obj;
        }
        Object elem;
        parse(&elem);
        obj->arrayAdd(&elem);
      }
    }
    // Must be tested before the single "<" case, or a dictionary would be read as a hex string.
    if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
      i += 2;
      obj->initDict();
      for (;;) {
        skipSpace();
        if (i >= s.size() || s[i] == '>') {
          i += 2;
          return obj;
        }
        Object key, val;
        parse(&key);
        parse(&val);
        // The dictionary keeps the key string it is given, so it gets a copy that outlives
        // key.free().
        obj->dictAdd(copyString(key.getName()), &val);
        key.free();
      }
    }
    if (c == '<') {
      ++i;
      std::string bytes, digits;
      while (i < s.size() && s[i] != '>') {
        if (isxdigit((unsigned char)s[i])) {
          digits += s[i];
        }
        ++i;
      }
      ++i;
      // Two digits make one byte: "<48 69>" collects "4869" and yields "Hi".
      for (size_t k = 0; k + 1 < digits.size(); k += 2) {
        bytes += (char)strtol(digits.substr(k, 2).c_str(), nullptr, 16);
      }
      return obj->initString(new GString(bytes.data(), (int)bytes.size()));
    }
    if (c == '(') {
      ++i;
      std::string bytes;
      // Bytes are taken literally up to the first ")"; a backslash has no special meaning.
      while (i < s.size() && s[i] != ')') {
        bytes += s[i++];
      }
      ++i;
      return obj->initString(new GString(bytes.data(), (int)bytes.size()));
    }
    if (c == '/') {
      ++i;
      return obj->initName(word().c_str());
    }
    std::string w = word();
    if (w == "true" || w == "false") {
      return obj->initBool(w == "true");
    }
    if (w == "null") {
      return obj->initNull();
    }
    // The dot alone picks the type: "1.0" becomes a real, "1" an integer.
    if (w.find('.') != std::string::npos) {
      return obj->initReal(atof(w.c_str()));
    }
    return obj->initInt(atoi(w.c_str()));
  }

private:
  void skipSpace() {
    while (i < s.size() && isspace((unsigned char)s[i])) {
      ++i;
    }
  }
  std::string word() {
    size_t start = i;
    // Stopping at delimiters lets "/W/H" split into two names without a space.
    while (i < s.size() && !isspace((unsigned char)s[i]) && !strchr("[]<>()/", s[i])) {
      ++i;
    }
    return s.substr(start, i - start);
  }

  std::string s;
  size_t i = 0;
};

// The object written as text.
inline Object *parseObj(const std::string &text, Object *obj) {
  // Only the first value is read; text after it is ignored.
  return ObjText(text).parse(obj);
}

// A stream object with dictionary dictText over data.
inline Object *makeStream(const std::string &dictText, const std::string &data, Object *obj) {
  Object dict;
  parseObj(dictText, &dict);
  return obj->initStream(new MemStream(data, 0, &dict));
}

}  // namespace gfxtest

#endif
