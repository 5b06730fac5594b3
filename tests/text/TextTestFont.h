// Fonts and states for the text tests: a Type 3 font (no font program to
// read) with StandardEncoding names and chosen /Differences, and the initial
// state of a 612 x 792 page on an upside-down device at 72 dpi.
#ifndef TESTS_TEXT_TEXTTESTFONT_H
#define TESTS_TEXT_TEXTTESTFONT_H

#include <utility>
#include <vector>

#include "GfxFont.h"
#include "GfxState.h"
#include "Object.h"
#include "gmem.h"

// codes: (code, glyph name) pairs put into /Differences.
inline GfxFont *makeTestFont(const std::vector<std::pair<int, const char *>> &codes = {}) {
  Object dict, obj, enc, diffs;
  dict.initDict();
  dict.dictAdd(copyString("Type"), obj.initName("Font"));
  dict.dictAdd(copyString("Subtype"), obj.initName("Type3"));
  diffs.initArray();
  for (const auto &c : codes) {
    diffs.arrayAdd(obj.initInt(c.first));
    diffs.arrayAdd(obj.initName(c.second));
  }
  enc.initDict();
  enc.dictAdd(copyString("Differences"), &diffs);
  dict.dictAdd(copyString("Encoding"), &enc);
  Ref id = {10, 0};
  GfxFont *font = new GfxFont("F1", id, dict.getDict());
  dict.free();
  return font;
}

// CTM [1 0 0 -1 0 792]: device y = 792 - user y.
inline GfxState *makeTestState() { return new GfxState(72, 0, 0, 612, 792, 0, 1); }

#endif
