// FontEncoding: code-to-name table with a 419-slot name index. A slot holds
// a code, -1 (never used) or -2 (vacated); probing goes on past vacated
// slots and wraps, visiting each slot at most once.
#include "FontEncoding.h"

#include <cassert>
#include <cstring>

#include "gmem.h"

#define slotEmpty (-1)
#define slotVacated (-2)

FontEncoding::FontEncoding() {
  size = 256;
  glyphNames = (char **)gmalloc(size * sizeof(char *));
  for (int i = 0; i < size; ++i) {
    glyphNames[i] = nullptr;
  }
  ownsNames = gTrue;
  indexed = gTrue;
  refCnt = 1;
  for (int i = 0; i < fontEncHashSize; ++i) {
    nameIndex[i] = slotEmpty;
  }
}

FontEncoding::FontEncoding(const char *const *encoding, int sizeA) {
  size = sizeA;
  // Borrowed: never written through, never freed.
  glyphNames = const_cast<char **>(encoding);
  ownsNames = gFalse;
  indexed = gFalse;
  refCnt = 1;
}

// The whole name's hash (FNV-1a): equal names have equal hashes.
static unsigned nameHash(const char *name) {
  unsigned h = 2166136261u;
  for (const unsigned char *p = (const unsigned char *)name; *p; ++p) {
    h = (h ^ *p) * 16777619u;
  }
  return h;
}

void FontEncoding::indexStaticTable() const {
  for (int i = 0; i < fontEncHashSize; ++i) {
    nameIndex[i] = slotEmpty;
  }
  unsigned local[512];
  unsigned *hashes =
      size <= 512 ? local : (unsigned *)greallocn(nullptr, size, (long long)sizeof(unsigned));
  for (int code = 0; code < size; ++code) {
    if (glyphNames[code]) {
      hashes[code] = nameHash(glyphNames[code]);
      addChar1(code, glyphNames[code], hashes);
    }
  }
  if (hashes != local) {
    gfree(hashes);
  }
  indexed = gTrue;
}

FontEncoding::FontEncoding(const FontEncoding *fontEnc) {
  size = fontEnc->size;
  glyphNames = (char **)gmalloc(size * sizeof(char *));
  for (int i = 0; i < size; ++i) {
    glyphNames[i] = fontEnc->glyphNames[i] ? copyString(fontEnc->glyphNames[i]) : nullptr;
  }
  ownsNames = gTrue;
  indexed = gTrue;
  refCnt = 1;
  fontEnc->makeIndex();
  memcpy(nameIndex, fontEnc->nameIndex, sizeof(nameIndex));
}

FontEncoding *FontEncoding::unshare() {
  if (refCnt == 1 && ownsNames) {
    return this;
  }
  FontEncoding *enc = copy();
  decRefCnt();
  return enc;
}

FontEncoding::~FontEncoding() {
  if (ownsNames) {
    for (int i = 0; i < size; ++i) {
      gfree(glyphNames[i]);
    }
    gfree(glyphNames);
  }
}

// Only the first two bytes count, as unsigned values.
int FontEncoding::hash(const char *name) {
  const unsigned char *p = (const unsigned char *)name;
  unsigned int h = p[0];
  if (p[0] && p[1]) {
    h = h * 61 + p[1];
  }
  return (int)(h % fontEncHashSize);
}

void FontEncoding::addChar(int code, char *name) {
  assert(ownsNames);
  makeIndex();
  if (code < 0 || code >= size) {
    gfree(name);
    return;
  }
  if (glyphNames[code]) {
    // Vacate the slot that holds this code; vacated and empty slots are
    // passed over, since the code may lie beyond either.
    int h = hash(glyphNames[code]);
    for (int i = 0; i < fontEncHashSize; ++i) {
      if (nameIndex[h] == code) {
        nameIndex[h] = slotVacated;
        break;
      }
      if (++h == fontEncHashSize) {
        h = 0;
      }
    }
    gfree(glyphNames[code]);
  }
  glyphNames[code] = name;
  addChar1(code, name);
}

void FontEncoding::addChar1(int code, const char *name, const unsigned *nameHashes) const {
  int h = hash(name);
  for (int i = 0; i < fontEncHashSize; ++i) {
    int c = nameIndex[h];
    if (c == slotEmpty || c == slotVacated) {
      nameIndex[h] = (short)code;
      return;
    }
    if (glyphNames[c] && (!nameHashes || nameHashes[c] == nameHashes[code]) &&
        !strcmp(glyphNames[c], name)) {
      if (code > c) {
        nameIndex[h] = (short)code;
      }
      return;
    }
    if (++h == fontEncHashSize) {
      h = 0;
    }
  }
  // The index is full: the name stays unindexed.
}

int FontEncoding::getCharCode(const char *name) const {
  makeIndex();
  int h = hash(name);
  for (int i = 0; i < fontEncHashSize; ++i) {
    int c = nameIndex[h];
    if (c == slotEmpty) {
      return -1;
    }
    if (c >= 0 && glyphNames[c] && !strcmp(glyphNames[c], name)) {
      return c;
    }
    if (++h == fontEncHashSize) {
      h = 0;
    }
  }
  return -1;
}
