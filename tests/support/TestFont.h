// TestFont: a GfxFont built from the text of its dictionary, as font 7 0 R
// under the resource name F1 unless told otherwise, optionally with a
// /ToUnicode stream of the given data; deleted with its dictionary.
#ifndef TESTS_SUPPORT_TESTFONT_H
#define TESTS_SUPPORT_TESTFONT_H

#include <string>

#include "Dict.h"
#include "GfxFont.h"
#include "gmem.h"
#include "support/PdfObjects.h"

class TestFont {
public:
  explicit TestFont(const std::string &dictText, const char *tag = "F1", int refNum = 7,
                    const char *toUnicodeData = nullptr) {
    parseObj(dictText, &dict);
    if (toUnicodeData && dict.isDict()) {
      Object str;
      makeStream("<< >>", toUnicodeData, &str);
      dict.getDict()->add(copyString("ToUnicode"), &str);
    }
    Ref r = {refNum, 0};
    font = new GfxFont(tag, r, dict.getDict());
  }
  ~TestFont() {
    delete font;
    dict.free();
  }
  TestFont(const TestFont &) = delete;
  TestFont &operator=(const TestFont &) = delete;

  GfxFont *operator->() { return font; }
  GfxFont *get() { return font; }

private:
  Object dict;
  GfxFont *font;
};

// A font with dictText and, unless toUnicodeData is null, that /ToUnicode.
struct ToUnicodeFont : TestFont {
  ToUnicodeFont(const std::string &dictText, const char *toUnicodeData)
      : TestFont(dictText, "F0", 3, toUnicodeData) {}
};

#endif
