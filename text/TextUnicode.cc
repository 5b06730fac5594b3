// TextUnicode: lookups in the generated Unicode tables and UTF-8 writing.
#include "TextUnicode.h"

#include <cstring>

// The longest glyph name looked at; longer names give no character.
#define maxGlyphNameLen 255

// Binary search by unsigned byte order, the order the table is sorted in. The name is given by its
// length because a component inside a longer glyph name has no terminator of its own.
static const AglEntry *findAgl(const char *name, int n) {
  int lo = 0, hi = aglTableSize;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    const unsigned char *a = (const unsigned char *)aglTable[mid].name;
    const unsigned char *b = (const unsigned char *)name;
    int i = 0;
    while (i < n && a[i] && a[i] == b[i]) {
      ++i;
    }
    int cmp;
    // All n bytes matched, so a table name that goes on sorts after the one sought: "A" against
    // "AE" gives 1 and the search moves down.
    if (i == n) {
      cmp = a[i] ? 1 : 0;
    } else {
      cmp = (int)a[i] - (int)b[i];
    }
    if (cmp == 0) {
      return &aglTable[mid];
    }
    if (cmp < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

// Lower-case digits are refused too, so "uni00e9" gives no character.
static int upperHexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

static inline GBool isScalar(Guint v) { return v <= 0xD7FF || (v >= 0xE000 && v <= 0x10FFFF); }

// One component of a glyph name (n bytes at s); appends its code points.
static int componentToUnicode(const char *s, int n, Guint *u, int k, int size) {
  // Two underscores in a row, or a name that starts with a period, give an empty component.
  if (n == 0) {
    return k;
  }
  // The list is asked first, so a listed name wins over the "uni" and "u" forms.
  if (const AglEntry *e = findAgl(s, n)) {
    for (int i = 0; i < e->len && k < size; ++i) {
      u[k++] = e->u[i];
    }
    return k;
  }
  if (n > 3 && !strncmp(s, "uni", 3) && (n - 3) % 4 == 0) {
    // Large enough for the longest name: (255 - 3) / 4 = 63 groups. The values wait here so that
    // one bad group drops the whole component instead of leaving its first characters in u.
    Guint vals[maxGlyphNameLen / 4];
    int m = 0;
    for (int i = 3; i < n; i += 4) {
      Guint v = 0;
      for (int j = 0; j < 4; ++j) {
        int d = upperHexValue(s[i + j]);
        if (d < 0) {
          return k;
        }
        v = (v << 4) | (Guint)d;
      }
      if (v >= 0xD800 && v <= 0xDFFF) {
        return k;
      }
      vals[m++] = v;
    }
    for (int i = 0; i < m && k < size; ++i) {
      u[k++] = vals[i];
    }
    return k;
  }
  if (n >= 5 && n <= 7 && s[0] == 'u') {
    Guint v = 0;
    for (int i = 1; i < n; ++i) {
      int d = upperHexValue(s[i]);
      if (d < 0) {
        return k;
      }
      v = (v << 4) | (Guint)d;
    }
    // Six digits can reach 0xFFFFFF, so the range is checked as well as the surrogates.
    if (isScalar(v) && k < size) {
      u[k++] = v;
    }
  }
  return k;
}

int glyphNameToUnicode(const char *name, Guint *u, int size) {
  if (!name) {
    return 0;
  }
  int n = 0;
  while (name[n] && name[n] != '.') {
    if (++n > maxGlyphNameLen) {
      return 0;
    }
  }
  int k = 0;
  int start = 0;
  // The step at i == n closes the last component: "f_i.alt" has n = 3 and gives the components "f"
  // and "i".
  for (int i = 0; i <= n; ++i) {
    if (i == n || name[i] == '_') {
      k = componentToUnicode(name + start, i - start, u, k, size);
      start = i + 1;
    }
  }
  return k;
}

Guint japan1CIDToUnicode(int cid) {
  return (cid >= 0 && cid < japan1UnicodeSize) ? japan1Unicode[cid] : 0;
}

static Guint tableCIDToUnicode(const CIDUnicodeTable &t, int cid) {
  if (cid < 0 || cid >= t.size) {
    return 0;
  }
  // A zero entry may still have a value beyond the BMP, so only then are the pairs searched.
  if (t.bmp[cid]) {
    return t.bmp[cid];
  }
  int lo = 0, hi = t.numSupp;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (t.supp[2 * mid] < (Guint)cid) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // lo is now the first pair whose CID is not below cid, or numSupp when there is none, which must
  // be tested before the pair is read.
  return (lo < t.numSupp && t.supp[2 * lo] == (Guint)cid) ? t.supp[2 * lo + 1] : 0;
}

Guint gb1CIDToUnicode(int cid) { return tableCIDToUnicode(gb1Unicode, cid); }
Guint cns1CIDToUnicode(int cid) { return tableCIDToUnicode(cns1Unicode, cid); }
Guint korea1CIDToUnicode(int cid) { return tableCIDToUnicode(korea1Unicode, cid); }

const char *unicodeOutputName(Guint u) {
  int lo = 0, hi = unicodeOutputNamesSize;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (unicodeOutputNames[mid].u == u) {
      return unicodeOutputNames[mid].name;
    }
    if (unicodeOutputNames[mid].u < u) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

// The letters of the Latin ligatures U+FB00-U+FB06.
static const char *const ligatureLetters[7] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

int appendUTF8(Guint u, char *buf, int len, int size) {
  if (u >= 0xFB00 && u <= 0xFB06) {
    const char *s = ligatureLetters[u - 0xFB00];
    int n = (int)strlen(s);
    // The letters go in together or not at all; an unchanged length tells the caller that nothing
    // was added.
    if (len + n > size) {
      return len;
    }
    memcpy(buf + len, s, n);
    return len + n;
  }
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
    u = ' ';
  }
  char tmp[4];
  int n;
  if (u < 0x80) {
    tmp[0] = (char)u;
    n = 1;
  } else if (u < 0x800) {
    tmp[0] = (char)(0xC0 | (u >> 6));
    tmp[1] = (char)(0x80 | (u & 0x3F));
    n = 2;
  } else if (u < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6.
    tmp[0] = (char)(0xE0 | (u >> 12));
    tmp[1] = (char)(0x80 | ((u >> 6) & 0x3F));
    tmp[2] = (char)(0x80 | (u & 0x3F));
    n = 3;
  } else if (u <= 0x10FFFF) {
    tmp[0] = (char)(0xF0 | (u >> 18));
    tmp[1] = (char)(0x80 | ((u >> 12) & 0x3F));
    tmp[2] = (char)(0x80 | ((u >> 6) & 0x3F));
    tmp[3] = (char)(0x80 | (u & 0x3F));
    n = 4;
  } else {
    return len;
  }
  if (len + n > size) {
    return len;
  }
  memcpy(buf + len, tmp, n);
  return len + n;
}

int countUTF8Chars(const char *s, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // Continuation bytes have the form 10xxxxxx, so C3 A9 counts once.
    if (((unsigned char)s[i] & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}
