// The character conversion of the text device: the bytes of one character
// in the output encoding, from its glyph name, its ToUnicode value or its
// CID. Each function writes at most maxCharBytes bytes to buf and returns
// how many.
#ifndef TEXTCONVERSION_H
#define TEXTCONVERSION_H

#include "FontEncoding.h"
#include "GfxFont.h"
#include "Params.h"
#include "gtypes.h"

// Glyph names of the output encodings (TextEncodingTables.cc), by code; a
// null entry has no name. Latin-1 codes 256-278 and 7-bit codes 128-210 are
// written as replacement strings.
extern const char *const isoLatin1EncodingNames[279];
extern const char *const ascii7EncodingNames[211];
// Name-to-code lookups over the two tables (for getCharCode only).
extern FontEncoding isoLatin1Encoding;
extern FontEncoding ascii7Encoding;

// The most bytes one character is written as: in Latin-1, 7-bit and EUC-JP
// text the Roman numeral "VIII" in four full-width letters of two bytes
// each; in UTF-8 text the longest ToUnicode value, each code point in up to
// four bytes.
#define maxCharBytes 128

// Latin-1 or 7-bit text of code c of an 8-bit font (may be null) whose glyph
// is name (may be null): its ToUnicode value where that is text, else its
// glyph name; hexNames: the font names its glyphs by hexadecimal codes.
int convertChar8Output(GfxFont *font, Guchar c, const char *name, GBool hexNames,
                       GBool useASCII7, char *buf);
// UTF-8 text of code c of an 8-bit font: its ToUnicode value, else the
// Unicode value of its glyph name, else a numeric glyph name read as a code.
int convertChar8UTF8(GfxFont *font, Guchar c, const char *name, GBool hexNames, char *buf);
// Text of CID c (from character code code) of a 16-bit font in encoding enc.
int convertChar16(GfxFont *font, int c, long long code, GfxFontCharSet16 charSet,
                  TextEncoding enc, char *buf);
// Whether c is one of the letters of hexadecimal digits, in either case.
GBool isHexLetter(char c);

#endif
