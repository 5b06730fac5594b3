// TextUnicode: the Unicode side of the text device's character conversion:
// glyph names through the Adobe Glyph List, Adobe-Japan1 CIDs through their
// Unicode values, code points to UTF-8 (ligatures as their letters) and
// back to the glyph names of the Latin-1 and 7-bit output encodings.
#ifndef TEXTUNICODE_H
#define TEXTUNICODE_H

#include "gtypes.h"

// One name of the Adobe Glyph List with its code points (len of them).
struct AglEntry {
  const char *name;
  int len;
  Guint u[4];
};

// A code point and a glyph name that the output encodings know it by.
struct UnicodeName {
  Guint u;
  const char *name;
};

// The Unicode values of a collection's CIDs: bmp[cid] (0: none beyond the
// BMP or none at all) for CIDs below size, then (CID, code point) pairs
// sorted by CID for the CIDs whose value lies beyond the BMP.
struct CIDUnicodeTable {
  const Gushort *bmp;
  int size;
  const Guint *supp;
  int numSupp;
};

// Generated tables (CJKUnicodeTables.cc): Adobe-GB1, Adobe-CNS1,
// Adobe-Korea1.
extern const CIDUnicodeTable gb1Unicode;
extern const CIDUnicodeTable cns1Unicode;
extern const CIDUnicodeTable korea1Unicode;

// Generated tables (UnicodeTables.cc).
#define aglTableSize 4281
#define unicodeOutputNamesSize 213
#define japan1UnicodeSize 15443
extern const AglEntry aglTable[aglTableSize];            // sorted by name bytes
extern const UnicodeName unicodeOutputNames[unicodeOutputNamesSize];  // sorted by u
extern const Gushort japan1Unicode[japan1UnicodeSize];  // by CID; 0 none

// The code points of a glyph name by the rules of the Adobe Glyph List:
// the name up to its first period, split at underscores, each part a name
// of the list, "uni" and groups of four hexadecimal digits, or "u" and four
// to six of them. Stores at most size code points in u and returns their
// number; 0 when the name gives none.
int glyphNameToUnicode(const char *name, Guint *u, int size);

// The Unicode value of an Adobe-Japan1 CID, or 0.
Guint japan1CIDToUnicode(int cid);
// The same for Adobe-GB1, Adobe-CNS1 and Adobe-Korea1.
Guint gb1CIDToUnicode(int cid);
Guint cns1CIDToUnicode(int cid);
Guint korea1CIDToUnicode(int cid);

// A glyph name under which the Latin-1 or 7-bit output encoding may know
// code point u, or null.
const char *unicodeOutputName(Guint u);

// Appends code point u to buf as UTF-8, a ligature (U+FB00-U+FB06) as its
// letters and a control character as a space; never beyond size bytes (a
// character that does not fit is left out). Returns the new length.
int appendUTF8(Guint u, char *buf, int len, int size);

// The number of characters of UTF-8 text: the bytes that do not continue
// a character.
int countUTF8Chars(const char *s, int n);

#endif
