// Builds PDF objects from short PDF-syntax text for the font tests:
// integers, reals, names (with #xx escapes), booleans, null, (literal) strings, arrays,
// dictionaries and references ("12 0 R", unresolved). Callers free() what
// they get.
#ifndef TESTS_CORE_FONTTESTOBJECTS_H
#define TESTS_CORE_FONTTESTOBJECTS_H

#include <cctype>
#include <cstdlib>
#include <string>

#include "GString.h"
#include "Object.h"
#include "gmem.h"

namespace fonttest {

// Reads one PDF object by recursive descent. parse() chooses the kind of object from its first
// non-space character and calls itself for array elements and dictionary entries. All these calls
// share the cursor i, so each resumes where the last one stopped. parseObj() runs a temporary
// parser over one text and ignores what follows the first object.
class ObjParser {
public:
  explicit ObjParser(const std::string &text) : s(text) {}

  Object *parse(Object *obj) {
    skipSpace();
    // Empty or blank text gives a null object, so obj is set on this path too.
    if (i >= s.size()) {
      return obj->initNull();
    }
    char c = s[i];
    if (c == '[') {
      ++i;
      obj->initArray();
      for (skipSpace(); i < s.size() && s[i] != ']'; skipSpace()) {
        Object elem;
        parse(&elem);
        obj->arrayAdd(&elem);
      }
      ++i;
      return obj;
    }
    if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
      i += 2;
      obj->initDict();
      for (skipSpace(); i < s.size() && s[i] != '>'; skipSpace()) {
        Object key, val;
        parse(&key);
        parse(&val);
        // The dictionary gets its own copy of the key text, so freeing the key object on the next
        // line leaves the entry intact.
        obj->dictAdd(copyString(key.getName()), &val);
        key.free();
      }
      i += 2;
      return obj;
    }
    if (c == '/') {
      ++i;
      std::string n;
      while (i < s.size() && !isDelim(s[i])) {
        // An escape needs two characters after the #: "A#20B" becomes "A B".
        if (s[i] == '#' && i + 2 < s.size()) {
          n += (char)strtol(s.substr(i + 1, 2).c_str(), nullptr, 16);
          i += 3;
        } else {
          n += s[i++];
        }
      }
      return obj->initName(n.c_str());
    }
    if (c == '(') {
      size_t j = ++i;
      while (i < s.size() && s[i] != ')') {
        ++i;
      }
      std::string str = s.substr(j, i - j);
      ++i;
      return obj->initString(new GString(str.data(), (int)str.size()));
    }
    size_t j = i;
    while (i < s.size() && !isDelim(s[i])) {
      ++i;
    }
    std::string tok = s.substr(j, i - j);
    if (tok == "true" || tok == "false") {
      return obj->initBool(tok == "true");
    }
    if (tok == "null") {
      return obj->initNull();
    }
    // This comes before the look-ahead for a reference, so a number with a point can't begin one.
    if (tok.find('.') != std::string::npos) {
      return obj->initReal(atof(tok.c_str()));
    }
    // "num gen R"
    size_t save = i;
    skipSpace();
    size_t k = i;
    while (i < s.size() && isdigit((unsigned char)s[i])) {
      ++i;
    }
    if (i > k) {
      std::string gen = s.substr(k, i - k);
      skipSpace();
      if (i < s.size() && s[i] == 'R' && (i + 1 == s.size() || isDelim(s[i + 1]))) {
        ++i;
        return obj->initRef(atoi(tok.c_str()), atoi(gen.c_str()));
      }
    }
    // No R followed, so the cursor goes back to just after the first number. In "[1 2 3]" the 2
    // was read as a possible generation and must still become an element.
    i = save;
    return obj->initInt(atoi(tok.c_str()));
  }

private:
  // The cast matters because isspace() is undefined for negative char values.
  static bool isDelim(char c) {
    return isspace((unsigned char)c) || c == '/' || c == '[' || c == ']' || c == '<' ||
           c == '>' || c == '(' || c == ')';
  }
  void skipSpace() {
    while (i < s.size() && isspace((unsigned char)s[i])) {
      ++i;
    }
  }

  std::string s;
  size_t i = 0;
};

inline Object *parseObj(const std::string &text, Object *obj) {
  return ObjParser(text).parse(obj);
}

}  // namespace fonttest

#endif
