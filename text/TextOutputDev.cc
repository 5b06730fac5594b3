// TextOutputDev: turns the characters of a page, reported one by one in
// content-stream order, into lines of text in reading order, and converts
// glyph names to ISO Latin-1 or 7-bit ASCII and Adobe-Japan1 CIDs to EUC-JP,
// or, for UTF-8 text, ToUnicode values, glyph names and CIDs to UTF-8.
// The device owns its page and, unless it writes to stdout, its file.
#include "TextOutputDev.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>
#include <cstring>

#include "Error.h"
#include "FontEncoding.h"
#include "TextUnicode.h"
#include "ToUnicodeMap.h"
#include "gconvert.h"
#include "gmem.h"

//------------------------------------------------------------------------
// Conversion tables
//------------------------------------------------------------------------

// Name-to-code lookups of the two output encodings, built at program start
// (the 7-bit one first) and destroyed at exit in reverse order.
FontEncoding ascii7Encoding(ascii7EncodingNames, 211);
FontEncoding isoLatin1Encoding(isoLatin1EncodingNames, 279);

// What Latin-1 codes 256-278 are written as.
static const char *const isoLatin1Subst[23] = {
    "L",   "OE", "S",  "Y",  "Z", "fi", "fl", "ff",  "ffi", "ffl", "i", "l",
    "oe",  "s",  "z",  "*",  "...", "-", "-", "\"", "\"", "'",   "TM"};

// What 7-bit codes 128-210 are written as.
static const char *const ascii7Subst[83] = {
    "A",  "A",  "A",  "A",  "A",  "A",  "AE", "C",   // 128-135
    "E",  "E",  "E",  "E",  "I",  "I",  "I",  "I",   // 136-143
    "L",  "N",  "O",  "O",  "O",  "O",  "O",  "O",   // 144-151
    "OE", "S",  "U",  "U",  "U",  "U",  "Y",  "Y",   // 152-159
    "Z",  "a",  "a",  "a",  "a",  "a",  "a",  "ae",  // 160-167
    "c",  "e",  "e",  "e",  "e",  "fi", "fl", "ff",  // 168-175
    "ffi", "ffl", "i", "i",  "i",  "i",  "i",  "l",   // 176-183
    "n",  "o",  "o",  "o",  "o",  "o",  "o",  "oe",  // 184-191
    "s",  "u",  "u",  "u",  "u",  "y",  "y",  "z",   // 192-199
    "|",  "*",  "...", "-", "-",  "-",  "\"", "\"", // 200-207
    "'",  "(R)", "TM"                                // 208-210
};

// JIS X 0208 codes of Adobe-Japan1 CIDs 0-96 (and, shifted by 230, 231-324).
static const Gushort japan12Map[97] = {
    0x2120, 0x2120, 0x212A, 0x2149, 0x2174, 0x2170, 0x2173, 0x2175,  // 0-7
    0x2147, 0x214A, 0x214B, 0x2176, 0x215C, 0x2124, 0x213E, 0x2123,  // 8-15
    0x213F, 0x2330, 0x2331, 0x2332, 0x2333, 0x2334, 0x2335, 0x2336,  // 16-23
    0x2337, 0x2338, 0x2339, 0x2127, 0x2128, 0x2163, 0x2161, 0x2164,  // 24-31
    0x2129, 0x2177, 0x2341, 0x2342, 0x2343, 0x2344, 0x2345, 0x2346,  // 32-39
    0x2347, 0x2348, 0x2349, 0x234A, 0x234B, 0x234C, 0x234D, 0x234E,  // 40-47
    0x234F, 0x2350, 0x2351, 0x2352, 0x2353, 0x2354, 0x2355, 0x2356,  // 48-55
    0x2357, 0x2358, 0x2359, 0x235A, 0x214E, 0x216F, 0x214F, 0x2130,  // 56-63
    0x2132, 0x2146, 0x2361, 0x2362, 0x2363, 0x2364, 0x2365, 0x2366,  // 64-71
    0x2367, 0x2368, 0x2369, 0x236A, 0x236B, 0x236C, 0x236D, 0x236E,  // 72-79
    0x236F, 0x2370, 0x2371, 0x2372, 0x2373, 0x2374, 0x2375, 0x2376,  // 80-87
    0x2377, 0x2378, 0x2379, 0x237A, 0x2150, 0x2143, 0x2151, 0x2141,  // 88-95
    0x2131                                                           // 96
};

// JIS X 0208 codes of Adobe-Japan1 CIDs 325-421 (half-width katakana).
static const Gushort japan12KanaMap1[97] = {
    0x2131, 0x2121, 0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572,  // 325-332
    0x2521, 0x2523, 0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567,  // 333-340
    0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,  // 341-348
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B,  // 349-356
    0x253D, 0x253F, 0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B,  // 357-364
    0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B,  // 365-372
    0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568,  // 373-380
    0x2569, 0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B,  // 381-388
    0x212C, 0x212E, 0x2570, 0x2571, 0x256E, 0x2575, 0x2576, 0x2574,  // 389-396
    0x252C, 0x252E, 0x2530, 0x2532, 0x2534, 0x2536, 0x2538, 0x253A,  // 397-404
    0x253C, 0x253E, 0x2540, 0x2542, 0x2545, 0x2547, 0x2549, 0x2550,  // 405-412
    0x2551, 0x2553, 0x2554, 0x2556, 0x2557, 0x2559, 0x255A, 0x255C,  // 413-420
    0x255D                                                           // 421
};

// JIS X 0208 codes of Adobe-Japan1 CIDs 501-598 (hiragana and signs).
static const Gushort japan12KanaMap2[98] = {
    0x212D, 0x212F, 0x216D, 0x214C, 0x214D, 0x2152, 0x2153, 0x2154,  // 501-508
    0x2155, 0x2158, 0x2159, 0x215A, 0x215B, 0x213D, 0x2121, 0x2472,  // 509-516
    0x2421, 0x2423, 0x2425, 0x2427, 0x2429, 0x2463, 0x2465, 0x2467,  // 517-524
    0x2443, 0x2422, 0x2424, 0x2426, 0x2428, 0x242A, 0x242B, 0x242D,  // 525-532
    0x242F, 0x2431, 0x2433, 0x2435, 0x2437, 0x2439, 0x243B, 0x243D,  // 533-540
    0x243F, 0x2441, 0x2444, 0x2446, 0x2448, 0x244A, 0x244B, 0x244C,  // 541-548
    0x244D, 0x244E, 0x244F, 0x2452, 0x2455, 0x2458, 0x245B, 0x245E,  // 549-556
    0x245F, 0x2460, 0x2461, 0x2462, 0x2464, 0x2466, 0x2468, 0x2469,  // 557-564
    0x246A, 0x246B, 0x246C, 0x246D, 0x246F, 0x2473, 0x2470, 0x2471,  // 565-572
    0x246E, 0x242C, 0x242E, 0x2430, 0x2432, 0x2434, 0x2436, 0x2438,  // 573-580
    0x243A, 0x243C, 0x243E, 0x2440, 0x2442, 0x2445, 0x2447, 0x2449,  // 581-588
    0x2450, 0x2451, 0x2453, 0x2454, 0x2456, 0x2457, 0x2459, 0x245A,  // 589-596
    0x245C, 0x245D                                                   // 597-598
};

// Full-width Roman numerals (CIDs 7575-7584) and unit abbreviations
// (CIDs 7601-7606), written letter by letter in full-width form.
static const char *const japan12Roman[10] = {
    "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
static const char *const japan12Abbrev1[6] = {"mm", "cm", "km", "mg", "kg", "cc"};

//------------------------------------------------------------------------
// Character conversion
//------------------------------------------------------------------------

static inline GBool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static inline GBool isHexLetter(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static inline GBool isDecDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number that begins at s (at least one digit there).
static int decimalPrefix(const char *s) {
  int v = 0;
  // Names are at most 5 characters here, so 4 digits at most: no overflow.
  for (; isDecDigit(*s); ++s) {
    v = v * 10 + (*s - '0');
  }
  return v;
}

// The code of a numeric glyph name ("C41", "g65", "12"), or -1.
static int numericNameCode(const char *name, GBool hexNames) {
  int n = (int)strlen(name);
  if (hexNames) {
    if (n == 3 && (name[0] == 'B' || name[0] == 'C' || name[0] == 'G') &&
        isHexDigit(name[1]) && isHexDigit(name[2])) {
      return (hexDigitValue(name[1]) << 4) + hexDigitValue(name[2]);
    }
    return -1;
  }
  int code;
  if ((n == 2 || n == 3) && isDecDigit(name[0]) && isDecDigit(name[1])) {
    code = decimalPrefix(name);
  } else if (n >= 3 && n <= 5 && isDecDigit(name[1])) {
    code = decimalPrefix(name + 1);
  } else {
    return -1;
  }
  return code <= 255 ? code : -1;
}

// The code of a numeric glyph name, or -1. Codes below 32 are control bytes
// (a form feed would read as a page break), never text: such names are
// unknown characters. Fonts that number their glyphs (a1 ... a191 of the
// Dingbats font) are the usual source of them.
static int numericCharCode(const char *name, GBool hexNames) {
  int code = numericNameCode(name, hexNames);
  return code >= 32 ? code : -1;
}

// Converts one glyph name to output bytes in buf; returns their count (at
// least 1: an unknown character becomes one space).
static int convertChar8(const char *name, GBool hexNames, GBool useASCII7,
                        char *buf) {
  int code = -1;
  if (name) {
    code = useASCII7 ? ascii7Encoding.getCharCode(name)
                     : isoLatin1Encoding.getCharCode(name);
    if (code < 0) {
      code = numericCharCode(name, hexNames);
      if (code >= 0 && useASCII7) {
        const char *latin1Name = isoLatin1EncodingNames[code];
        code = latin1Name ? ascii7Encoding.getCharCode(latin1Name) : -1;
      }
    }
  }
  const char *subst = nullptr;
  if (useASCII7) {
    if (code >= 0 && code < 128) {
      buf[0] = (char)code;
      return 1;
    }
    if (code >= 128 && code < 211) {
      subst = ascii7Subst[code - 128];
    }
  } else {
    if (code >= 0 && code < 256) {
      buf[0] = (char)code;
      return 1;
    }
    if (code >= 256 && code < 279) {
      subst = isoLatin1Subst[code - 256];
    }
  }
  if (!subst) {
    buf[0] = ' ';
    return 1;
  }
  int k = 0;
  for (; subst[k] && k < maxCharBytes; ++k) {
    buf[k] = subst[k];
  }
  return k;
}

// Writes code points as UTF-8; none at all is an unknown character, one
// space.
static int unicodeToUTF8(const Guint *u, int n, char *buf) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    k = appendUTF8(u[i], buf, k, maxCharBytes);
  }
  if (k == 0) {
    buf[0] = ' ';
    return 1;
  }
  return k;
}

// Writes code points in Latin-1 or 7-bit ASCII: a character of the output
// encoding as its byte, any other by the glyph name the output encoding
// knows it by (with that name's replacement string), and a character that
// has neither as one space.
static int unicodeToOutput(const Guint *u, int n, GBool useASCII7, char *buf) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    Guint c = u[i];
    char tmp[maxCharBytes];
    int m;
    if (c >= 0x20 && (c < 0x7F || (!useASCII7 && c >= 0xA0 && c <= 0xFF))) {
      tmp[0] = (char)c;
      m = 1;
    } else {
      m = convertChar8(unicodeOutputName(c), gFalse, useASCII7, tmp);
    }
    for (int j = 0; j < m && k < maxCharBytes; ++j) {
      buf[k++] = tmp[j];
    }
  }
  if (k == 0) {
    buf[0] = ' ';
    return 1;
  }
  return k;
}

// UTF-8 text of code c of an 8-bit font: its ToUnicode value, else its
// glyph name by the Adobe Glyph List, else a numeric glyph name read as a
// Latin-1 code, else one space.
static int convertChar8UTF8(GfxFont *font, Guchar c, const char *name, GBool hexNames,
                            char *buf) {
  Guint u[maxUnicodeLen];
  int n = 0;
  ToUnicodeMap *map = font ? font->getToUnicode() : nullptr;
  if (map) {
    n = map->mapToUnicode(c, u);
  }
  if (n == 0 && name) {
    n = glyphNameToUnicode(name, u, maxUnicodeLen);
    if (n == 0) {
      int code = numericCharCode(name, hexNames);
      if (code >= 0) {
        u[0] = (Guint)code;
        n = 1;
      }
    }
  }
  return unicodeToUTF8(u, n, buf);
}

static int convertCharJapan12(int c, char *buf);

// Text of CID c of a 16-bit font. Adobe-Japan1 text is EUC-JP unless it is
// written as UTF-8; then, as for a font whose characters come from its
// ToUnicode map, the map gives the characters, and for Adobe-Japan1 the
// CID's Unicode value where the map has none.
static int convertChar16(GfxFont *font, int c, GfxFontCharSet16 charSet, TextEncoding enc,
                         char *buf) {
  if (charSet != charSetUnicodeMap && enc != textEncodingUTF8) {
    return convertCharJapan12(c, buf);
  }
  Guint u[maxUnicodeLen];
  int n = 0;
  ToUnicodeMap *map = font ? font->getToUnicode() : nullptr;
  if (map && c >= 0) {
    n = map->mapToUnicode((Guint)c, u);
  }
  if (n == 0 && charSet == charSetAdobeJapan12) {
    Guint v = japan1CIDToUnicode(c);
    if (v) {
      u[0] = v;
      n = 1;
    }
  }
  if (enc == textEncodingUTF8) {
    return unicodeToUTF8(u, n, buf);
  }
  return unicodeToOutput(u, n, enc == textEncodingASCII7, buf);
}

static inline int putEUC(char *buf, int k, int code) {
  buf[k] = (char)((code >> 8) & 0xff);
  buf[k + 1] = (char)(code & 0xff);
  return k + 2;
}

// Writes each ASCII letter of s as its full-width EUC-JP code.
static int putFullWidth(char *buf, const char *s) {
  int k = 0;
  for (; *s && k + 2 <= maxCharBytes; ++s) {
    k = putEUC(buf, k, 0xA380 + (Guchar)*s);
  }
  return k;
}

// Converts one Adobe-Japan1 CID to EUC-JP bytes in buf; returns their count
// (one space byte for a CID without a conversion).
static int convertCharJapan12(int c, char *buf) {
  int code;
  if (c < 0) {
    code = -1;
  } else if (c <= 96) {
    code = japan12Map[c] + 0x8080;
  } else if (c <= 230) {
    code = -1;
  } else if (c <= 324) {
    code = japan12Map[c - 230] + 0x8080;
  } else if (c <= 421) {
    code = japan12KanaMap1[c - 325] + 0x8080;
  } else if (c <= 500) {
    code = -1;
  } else if (c <= 598) {
    code = japan12KanaMap2[c - 501] + 0x8080;
  } else if (c <= 632) {
    code = -1;
  } else if (c <= 726) {
    code = c + 0x9F28;
  } else if (c <= 740) {
    code = c + 0x9FCA;
  } else if (c <= 748) {
    code = c + 0x9FD5;
  } else if (c <= 755) {
    code = c + 0x9FDD;
  } else if (c <= 770) {
    code = c + 0x9FE8;
  } else if (c <= 778) {
    code = c + 0x9FEF;
  } else if (c == 779) {
    code = 0xA2FE;
  } else if (c <= 789) {
    code = c + 0xA0A4;
  } else if (c <= 815) {
    code = c + 0xA0AB;
  } else if (c <= 841) {
    code = c + 0xA0B1;
  } else if (c <= 924) {
    code = c + 0xA157;
  } else if (c <= 1010) {
    code = c + 0xA204;
  } else if (c <= 1034) {
    code = c + 0xA2AE;
  } else if (c <= 1058) {
    code = c + 0xA2B6;
  } else if (c <= 1091) {
    code = c + 0xA37E;
  } else if (c <= 1124) {
    code = c + 0xA38D;
  } else if (c <= 4089) {
    int t = c - 1125;
    code = 0xB0A1 + 256 * (t / 94) + t % 94;
  } else if (c <= 7477) {
    int t = c - 4090;
    code = 0xD0A1 + 256 * (t / 94) + t % 94;
  } else if (c <= 7554) {
    code = -1;
  } else if (c <= 7563) {
    code = c + 0x862E;
  } else if (c <= 7574) {
    int v = c - 7554;
    int k = putEUC(buf, 0, 0xA3B0 + v / 10);
    return putEUC(buf, k, 0xA3B0 + v % 10);
  } else if (c <= 7584) {
    return putFullWidth(buf, japan12Roman[c - 7575]);
  } else if (c <= 7600) {
    code = -1;
  } else if (c <= 7606) {
    return putFullWidth(buf, japan12Abbrev1[c - 7601]);
  } else {
    code = -1;
  }
  if (code < 0) {
    buf[0] = ' ';
    return 1;
  }
  return putEUC(buf, 0, code);
}

//------------------------------------------------------------------------
// TextString
//------------------------------------------------------------------------

// The most bytes a run holds: 64 MiB, so that its right-edge array stays
// well within the int sizes of the memory functions. A page starts a new
// run where a character would pass it, and does not merge runs beyond it,
// so no text is lost; a run used on its own drops such characters.
#define maxRunBytes (1 << 26)

TextString::TextString(GfxState *state, GBool hexNamesA) {
  text = new GString();
  charRight = nullptr;
  charRightSize = 0;
  init(state, hexNamesA);
}

void TextString::init(GfxState *state, GBool hexNamesA) {
  double *ctm = state->getCTM();
  double y = ctm[1] * state->getCurX() + ctm[3] * state->getCurY() + ctm[5];
  double s = state->getTransformedFontSize();
  top = y - 0.95 * s;
  bottom = top + 1.3 * s;
  left = right = 0;
  column = 0;
  text->clear();
  numChars = 0;
  nextYX = nextXY = nullptr;
  hexNames = hexNamesA;
}

TextString::~TextString() {
  delete text;
  gfree(charRight);
}


void TextString::reserveCharRight(int n) {
  if (n <= charRightSize) {
    return;
  }
  // Never above maxRunBytes entries (n is at most that), so the byte size
  // stays well within an int.
  int cap = charRightSize < 8 ? 16 : 2 * charRightSize;
  if (cap > maxRunBytes) {
    cap = maxRunBytes;
  }
  if (cap < n) {
    cap = n;
  }
  charRight = (double *)grealloc(charRight, cap * (int)sizeof(double));
  charRightSize = cap;
}

void TextString::addChar(GfxState *state, double x, double /*y*/, double dx,
                         double /*dy*/, Guchar c, GBool useASCII7) {
  GfxFont *font = state->getFont();
  const char *name = font ? font->getCharName(c) : nullptr;
  char buf[maxCharBytes];
  int k = convertChar8(name, hexNames, useASCII7, buf);
  addBytes(x, dx, buf, k);
}

void TextString::addBytes(double x, double dx, const char *buf, int k, GBool utf8) {
  int i = text->getLength();
  if (i + k > maxRunBytes) {
    return;
  }
  if (i + k > charRightSize) {
    reserveCharRight(i + k);
  }
  if (i == 0) {
    left = x;
  }
  if (k == 1) {
    // One byte is one character in every encoding.
    text->append(buf[0]);
    charRight[i] = x + dx;
    right = x + dx;
    return;
  }
  text->append(buf, k);
  if (utf8) {
    // Text of several characters spreads the width over them; the bytes
    // of one character share its right edge.
    int n = countUTF8Chars(buf, k);
    int j = 0;
    for (int b = 0; b < k; ++b) {
      if (((Guchar)buf[b] & 0xC0) != 0x80) {
        ++j;
      }
      charRight[i + b] = x + dx * j / n;
    }
  } else {
    // A character written as several bytes spreads its width over them.
    for (int j = 1; j <= k; ++j) {
      charRight[i + j - 1] = x + dx * j / k;
    }
  }
  right = x + dx;
}

void TextString::addChar16(GfxState *state, double x, double /*y*/,
                           double dx, double /*dy*/, int c,
                           GfxFontCharSet16 charSet, TextEncoding enc) {
  char buf[maxCharBytes];
  int k = convertChar16(state->getFont(), c, charSet, enc, buf);
  addBytes16(x, dx, buf, k);
}

void TextString::addBytes16(double x, double dx, const char *buf, int k) {
  int i = text->getLength();
  if (i + k > maxRunBytes) {
    return;
  }
  text->append(buf, k);
  reserveCharRight(i + k);
  if (i == 0) {
    left = x;
  }
  for (int j = 0; j < k; ++j) {
    charRight[i + j] = x + dx;
  }
  right = x + dx;
}

//------------------------------------------------------------------------
// TextPage
//------------------------------------------------------------------------

TextPage::TextPage(GBool useASCII7A, GBool rawOrderA)
    : TextPage(useASCII7A ? textEncodingASCII7 : textEncodingLatin1, rawOrderA) {}

TextPage::TextPage(TextEncoding enc, GBool rawOrderA) {
  useASCII7 = enc == textEncodingASCII7;
  useUTF8 = enc == textEncodingUTF8;
  rawOrder = rawOrderA;
  current = nullptr;
  firstYX = firstXY = nullptr;
  insertAfter = insertBefore = nullptr;
  lastYX = nullptr;
  searchSteps = 0;
  numRuns = 0;
  freeRuns = nullptr;
  numFreeRuns = 0;
  convCache = new FontConversions[convCacheSize];
  resetConversions();
}

TextPage::~TextPage() {
  clear();
  while (freeRuns) {
    TextString *s = freeRuns;
    freeRuns = s->nextYX;
    delete s;
  }
  delete[] convCache;
}

void TextPage::resetConversions() {
  for (int i = 0; i < convCacheSize; ++i) {
    convCache[i].fontSerial = -1;
  }
  conv = nullptr;
}

// Runs are kept for later pages: at most 4096 of them, and none whose text
// has grown past 4096 bytes, so the kept memory stays small.
#define maxFreeRuns 4096
#define maxFreeRunBytes 4096

TextString *TextPage::newRun(GfxState *state, GBool hexNames) {
  if (!freeRuns) {
    return new TextString(state, hexNames);
  }
  TextString *s = freeRuns;
  freeRuns = s->nextYX;
  --numFreeRuns;
  s->init(state, hexNames);
  return s;
}

void TextPage::freeRun(TextString *s) {
  if (numFreeRuns >= maxFreeRuns || s->text->getCapacity() > maxFreeRunBytes + 1 ||
      s->charRightSize > maxFreeRunBytes) {
    delete s;
    return;
  }
  s->nextYX = freeRuns;
  freeRuns = s;
  ++numFreeRuns;
}

void TextPage::beginString(GfxState *state, GString * /*s*/, GBool hexNames) {
  // A run still open is finished first, because its characters
  // would otherwise be lost.
  endString();
  current = newRun(state, hexNames);
}

void TextPage::prepareChar(GfxState *state, double x, double y, double dx,
                           double dy, double *x1, double *y1, double *w,
                           double *h) {
  double *ctm = state->getCTM();
  double *tm = state->getTextMat();
  *x1 = ctm[0] * x + ctm[2] * y + ctm[4];
  *y1 = ctm[1] * x + ctm[3] * y + ctm[5];
  double cs = state->getCharSpace();
  double dx2 = dx - cs * tm[0];
  double dy2 = dy - cs * tm[1];
  *w = ctm[0] * dx2 + ctm[2] * dy2;
  *h = ctm[1] * dx2 + ctm[3] * dy2;
  if (!current) {
    // A character outside beginString/endString starts a run of its
    // own, because there is nothing else to add it to.
    current = newRun(state, gFalse);
    return;
  }
  int n = current->text->getLength();
  if ((n > 0 &&
       *x1 - current->charRight[n - 1] > 0.1 * (current->bottom - current->top)) ||
      n > maxRunBytes - maxCharBytes) {
    GBool hexNames = current->hexNames;
    endString();
    beginString(state, nullptr, hexNames);
  }
}

void TextPage::addChar(GfxState *state, double x, double y, double dx,
                       double dy, Guchar c) {
  double x1, y1, w, h;
  prepareChar(state, x, y, dx, dy, &x1, &y1, &w, &h);
  // The same as current->addChar, with each code of a font converted once.
  GfxFont *font = state->getFont();
  long long fontSerial = font ? font->getSerial() : 0;
  if (!conv || conv->fontSerial != fontSerial || conv->hexNames != current->hexNames) {
    // Fonts with one serial have the same glyph names, so what was worked
    // out for a serial holds for the whole run of the program.
    conv = &convCache[(fontSerial * 2 + (current->hexNames ? 1 : 0)) & (convCacheSize - 1)];
    if (conv->fontSerial != fontSerial || conv->hexNames != current->hexNames) {
      conv->fontSerial = fontSerial;
      conv->hexNames = current->hexNames;
      memset(conv->len, 0, sizeof(conv->len));
    }
  }
  if (!conv->len[c]) {
    const char *name = font ? font->getCharName(c) : nullptr;
    if (useUTF8) {
      conv->len[c] = (Guchar)convertChar8UTF8(font, c, name, conv->hexNames, conv->bytes[c]);
    } else {
      conv->len[c] = (Guchar)convertChar8(name, conv->hexNames, useASCII7, conv->bytes[c]);
    }
  }
  current->addBytes(x1, w, conv->bytes[c], conv->len[c], useUTF8);
}

void TextPage::addChar16(GfxState *state, double x, double y, double dx,
                         double dy, int c, GfxFontCharSet16 charSet) {
  double x1, y1, w, h;
  prepareChar(state, x, y, dx, dy, &x1, &y1, &w, &h);
  current->addChar16(state, x1, y1, w, h, c, charSet,
                     useUTF8     ? textEncodingUTF8
                     : useASCII7 ? textEncodingASCII7
                                 : textEncodingLatin1);
}

GBool TextPage::goesBefore(const TextString *s, const TextString *p) {
  double h = s->bottom - s->top;
  double yMid = s->top + 0.5 * h;
  double y80 = s->top + 0.8 * h;
  return yMid < p->top || (y80 < p->bottom && p->left > s->right);
}

// The most runs a page compares a new run with while searching the reading
// order for its place: 2^26 comparisons (a fraction of a second), summed over
// the page. Placing runs that arrive out of order costs a walk from the head
// of the list each, which grows with the square of their number; once the
// page has spent its budget (reported once), later runs that the cursors do
// not place are appended in content-stream order, so that every run is kept.
#define maxSearchSteps (1 << 26)

// The most runs one page keeps: 2^21 (about 700 MB of runs). Valid pages hold
// far fewer; a content stream that shows millions of strings (a decompression
// bomb) would otherwise hold all of them until the page ends. The runs beyond
// are dropped, reported once.
#define maxPageRuns (1 << 21)

void TextPage::endString() {
  TextString *s = current;
  if (!s) {
    return;
  }
  current = nullptr;
  if (s->text->getLength() == 0) {
    freeRun(s);
    return;
  }
  if (numRuns >= maxPageRuns) {
    if (numRuns == maxPageRuns) {
      error(-1, "Too many text runs on the page; the rest are dropped");
      ++numRuns;
    }
    freeRun(s);
    return;
  }
  ++numRuns;
  TextString *prev, *next;
  if (rawOrder) {
    prev = insertAfter;
    next = nullptr;
  } else if ((!insertAfter || !goesBefore(s, insertAfter)) &&
             (!insertBefore || goesBefore(s, insertBefore))) {
    prev = insertAfter;
    next = insertBefore;
  } else if (searchSteps >= maxSearchSteps) {
    prev = lastYX;
    next = nullptr;
    insertBefore = nullptr;
  } else {
    prev = nullptr;
    for (next = firstYX; next && !goesBefore(s, next); next = next->nextYX) {
      prev = next;
      ++searchSteps;
    }
    if (searchSteps >= maxSearchSteps) {
      error(-1, "Too many text runs out of order on the page; "
                "later ones are kept in content stream order");
    }
    insertBefore = next;
  }
  insertAfter = s;
  if (prev) {
    prev->nextYX = s;
  } else {
    firstYX = s;
  }
  s->nextYX = next;
  if (!next) {
    lastYX = s;
  }
}

void TextPage::coalesce() {
  TextString *s1 = firstYX;
  while (s1 && s1->nextYX) {
    TextString *s2 = s1->nextYX;
    double space = s2->left - s1->right;
    double h = s1->bottom - s1->top;
    GBool sameLine;
    if (rawOrder) {
      sameLine = (s1->top <= s2->top && s2->top <= s1->bottom) ||
                 (s1->top <= s2->bottom && s2->bottom <= s1->bottom);
    } else {
      sameLine = s1->bottom > s2->top;
    }
    int n1 = s1->text->getLength();
    GBool addSpace = space > 0.1 * h;
    if (!(sameLine && -0.5 * h < space && space < h) ||
        n1 + addSpace + s2->text->getLength() > maxRunBytes) {
      s1 = s2;
      continue;
    }
    if (addSpace) {
      s1->text->append(' ');
    }
    s1->text->append(s2->text);
    int n = s1->text->getLength();
    s1->reserveCharRight(n);
    if (addSpace) {
      s1->charRight[n1++] = s2->left;
    }
    memcpy(s1->charRight + n1, s2->charRight,
           s2->text->getLength() * sizeof(double));
    if (s2->right > s1->right) {
      s1->right = s2->right;
    }
    if (s2->bottom > s1->bottom) {
      s1->bottom = s2->bottom;
    }
    s1->nextYX = s2->nextYX;
    // The cursors only matter while runs are inserted, but keep them from
    // pointing at a deleted run.
    if (insertAfter == s2) {
      insertAfter = s1;
    }
    if (insertBefore == s2) {
      insertBefore = s1->nextYX;
    }
    if (lastYX == s2) {
      lastYX = s1;
    }
    freeRun(s2);
  }
}

// The largest column a run is set at.
// It is 4096, because runs that each stand to the right of the one
// before would otherwise push the column, and the spaces written on every
// line, up with their number.
#define maxColumn 4096

// The most blank lines written between two output lines.
// At most 1000, because a run of a tiny (or zero) font size would
// otherwise turn a page's height into an unbounded number of newlines.
#define maxBlankLines 1000

// Where run s starts relative to an earlier run p in left-to-right order:
// the column after p and four blanks when p ends at or before s's left
// edge, p's column plus the share of p's characters left of that edge when
// s starts inside p, and -1 otherwise.
static inline int columnAfter(const TextString *p, double sLeft) {
  int len = p->getNumChars();
  if (p->getRight() <= sLeft) {
    return p->getColumn() + len + 4;
  }
  if (p->getLeft() < sLeft) {
    return p->getColumn() + truncToInt((sLeft - p->getLeft()) /
                                       (p->getRight() - p->getLeft()) * len);
  }
  return -1;
}

void TextPage::layoutColumns(GBool pairwise) {
  runs.clear();
  GBool ordered = gTrue;  // no NaN, so that the orders below are total
  for (TextString *s = firstYX; s; s = s->nextYX) {
    // Columns count characters, which in UTF-8 text may take several bytes
    // each.
    int nBytes = s->text->getLength();
    s->numChars = useUTF8 ? countUTF8Chars(s->text->getCString(), nBytes) : nBytes;
    runs.push_back(s);
    if (s->left != s->left || s->top != s->top || s->right != s->right) {
      ordered = gFalse;
    }
  }
  if (pairwise || !ordered) {
    sortXYPairwise();
    assignColumnsPairwise();
  } else {
    sortXY();
    assignColumns();
  }
}

// Pass 1 as an insertion: each run goes before the first one to its right
// (or at the same left edge and lower).
void TextPage::sortXYPairwise() {
  firstXY = nullptr;
  for (TextString *s = firstYX; s; s = s->nextYX) {
    TextString *prev = nullptr;
    TextString *p = firstXY;
    while (p && !(p->left > s->left || (p->left == s->left && p->top > s->top))) {
      prev = p;
      p = p->nextXY;
    }
    s->nextXY = p;
    if (prev) {
      prev->nextXY = s;
    } else {
      firstXY = s;
    }
  }
}

// Pass 1 as a stable sort on (left, top): with no NaN the insertion above
// places each run after every earlier one that is not greater, which is
// exactly the order of a stable sort. runs holds the reading order.
void TextPage::sortXY() {
  std::stable_sort(runs.begin(), runs.end(), [](const TextString *a, const TextString *b) {
    return a->left < b->left || (a->left == b->left && a->top < b->top);
  });
  firstXY = runs.empty() ? nullptr : runs[0];
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i]->nextXY = i + 1 < runs.size() ? runs[i + 1] : nullptr;
  }
}

// Pass 2 over every pair of runs.
void TextPage::assignColumnsPairwise() {
  for (TextString *s = firstXY; s; s = s->nextXY) {
    int col = 0;
    for (TextString *p = firstXY; p != s; p = p->nextXY) {
      int c = columnAfter(p, s->left);
      if (c > col) {
        col = c;
      }
    }
    s->column = col < maxColumn ? col : maxColumn;
  }
}

// Pass 2 as a sweep over runs (in left-to-right order, so s->left never
// falls). Among the runs before s:
// - those with right <= s->left are closed: they stay closed for every
//   later run, and the largest of their columnAfter values is kept;
// - those with left < s->left < right are open: columnAfter is
//   column + trunc(((x - left) / (right - left)) * len), which never falls
//   as x grows (each rounding step is monotonic), so each open run keeps
//   its current value and the first x at which the value grows; the
//   largest current value comes from a heap;
// - those with left == s->left count for nothing (unless closed).
// The work is O((runs + steps) log runs), where the steps (value changes
// met by some later left edge) are at most the page's bytes.
namespace {
struct SweepEntry {
  double key;
  int value;
  int index;
};
struct LaterKey {
  bool operator()(const SweepEntry &a, const SweepEntry &b) const { return a.key > b.key; }
};
struct SmallerValue {
  bool operator()(const SweepEntry &a, const SweepEntry &b) const { return a.value < b.value; }
};
}  // namespace

// Doubles mapped to unsigned integers in the same order (NaN aside), so that
// a search can halve the doubles between two bounds.
static inline unsigned long long orderedBits(double d) {
  unsigned long long u;
  memcpy(&u, &d, sizeof(u));
  return (u >> 63) ? ~u : (u | (1ULL << 63));
}

static inline double fromOrderedBits(unsigned long long u) {
  u = (u >> 63) ? (u & ~(1ULL << 63)) : ~u;
  double d;
  memcpy(&d, &u, sizeof(d));
  return d;
}

// The smallest x above 'after' and below p's right edge at which
// columnAfter(p, x) exceeds value, or +infinity if there is none. The value
// never falls as x grows, so the answer is bracketed by an estimate and
// then found by halving the doubles between the brackets.
static double nextStep(const TextString *p, double after, int value) {
  double left = p->getLeft(), right = p->getRight();
  int len = p->getNumChars();
  double width = right - left;
  if (!(width < HUGE_VAL) || !(right < HUGE_VAL) || !(left > -HUGE_VAL) ||
      value >= p->getColumn() + len) {
    // (x - left) / width is 0 or NaN for every finite x, or the value is
    // already the largest it can be: it never grows.
    return HUGE_VAL;
  }
  auto grows = [&](double x) { return x < right && columnAfter(p, x) > value; };
  unsigned long long lo = orderedBits(after);  // !grows
  unsigned long long hi = orderedBits(right);  // grows, or right itself
  double est = left + (double)(value - p->getColumn() + 1) / len * width;
  if (est > after && est < right) {
    // The estimate is within a few roundings of the answer: try a small
    // bracket around it first.
    unsigned long long e = orderedBits(est);
    unsigned long long below = e - 8 > lo && e - 8 < e ? e - 8 : lo;
    unsigned long long above = e + 8 < hi && e + 8 > e ? e + 8 : hi;
    if (grows(fromOrderedBits(e))) {
      hi = e;
      if (below != lo && !grows(fromOrderedBits(below))) {
        lo = below;
      }
    } else {
      lo = e;
      if (above != hi && grows(fromOrderedBits(above))) {
        hi = above;
      }
    }
  }
  while (hi - lo > 1) {
    unsigned long long mid = lo + (hi - lo) / 2;
    if (grows(fromOrderedBits(mid))) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  double t = fromOrderedBits(hi);
  return t < right ? t : HUGE_VAL;
}

void TextPage::assignColumns() {
  int n = (int)runs.size();
  std::vector<SweepEntry> closing, steps, open;  // heaps
  std::vector<int> value(n, 0);    // current columnAfter of each open run
  std::vector<Guchar> state(n, 0); // 0 waiting, 1 open, 2 closed
  std::vector<int> waiting;        // runs at the current left edge
  double waitingLeft = 0;
  int closedBest = 0;
  for (int i = 0; i < n; ++i) {
    TextString *s = runs[i];
    double x = s->left;
    while (!closing.empty() && closing.front().key <= x) {
      int j = closing.front().index;
      std::pop_heap(closing.begin(), closing.end(), LaterKey());
      closing.pop_back();
      state[j] = 2;
      int c = columnAfter(runs[j], x);
      if (c > closedBest) {
        closedBest = c;
      }
    }
    if (!waiting.empty() && waitingLeft < x) {
      for (int j : waiting) {
        if (state[j] == 0) {
          state[j] = 1;
          value[j] = columnAfter(runs[j], x);
          open.push_back({0, value[j], j});
          std::push_heap(open.begin(), open.end(), SmallerValue());
          if (value[j] < maxColumn) {
            double t = nextStep(runs[j], x, value[j]);
            if (t < HUGE_VAL) {
              steps.push_back({t, 0, j});
              std::push_heap(steps.begin(), steps.end(), LaterKey());
            }
          }
        }
      }
      waiting.clear();
    }
    while (!steps.empty() && steps.front().key <= x) {
      int j = steps.front().index;
      std::pop_heap(steps.begin(), steps.end(), LaterKey());
      steps.pop_back();
      if (state[j] != 1) {
        continue;
      }
      value[j] = columnAfter(runs[j], x);
      open.push_back({0, value[j], j});
      std::push_heap(open.begin(), open.end(), SmallerValue());
      if (value[j] < maxColumn) {
        double t = nextStep(runs[j], x, value[j]);
        if (t < HUGE_VAL) {
          steps.push_back({t, 0, j});
          std::push_heap(steps.begin(), steps.end(), LaterKey());
        }
      }
    }
    // Entries of closed runs and superseded values are dropped lazily.
    while (!open.empty() &&
           (state[open.front().index] != 1 || open.front().value != value[open.front().index])) {
      std::pop_heap(open.begin(), open.end(), SmallerValue());
      open.pop_back();
    }
    int col = closedBest;
    if (!open.empty() && open.front().value > col) {
      col = open.front().value;
    }
    s->column = col < maxColumn ? col : maxColumn;
    closing.push_back({s->right, 0, i});
    std::push_heap(closing.begin(), closing.end(), LaterKey());
    if (waiting.empty() || waitingLeft != x) {
      waiting.clear();
      waitingLeft = x;
    }
    waiting.push_back(i);
  }
}

void TextPage::dump(FILE *f) {
  // Passes 1 and 2: the left-to-right list and the columns.
  layoutColumns(gFalse);

  // The smallest top over each chain of runs that follow one another
  // closely (each below the last one's bottom and right of its right edge),
  // from each run to the chain's end; a NaN top counts for nothing, as in a
  // walk that takes each smaller top. chainTop[i] is NaN if there is none.
  int n = (int)runs.size();
  chainTop.resize(n);
  {
    int i = 0;
    for (TextString *s = firstYX; s; s = s->nextYX) {
      runs[i++] = s;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    TextString *m = runs[i];
    double best = m->top;
    if (i + 1 < n) {
      TextString *m2 = runs[i + 1];
      if (m->bottom > m2->top && m->right <= m2->left) {
        double rest = chainTop[i + 1];
        if (best != best || rest < best) {
          best = rest;
        }
      }
    }
    chainTop[i] = best;
  }

  // Pass 3: lines.
  if (n == 0) {
    return;
  }
  int idx = 0;
  TextString *s = runs[0];
  int pos = 0;
  double lineBottom = s->bottom;
  while (1) {
    if (rawOrder && pos == 0) {
      pos = s->column;
    } else {
      for (; pos < s->column; ++pos) {
        fputc(' ', f);
      }
    }
    fwrite(s->text->getCString(), 1, s->text->getLength(), f);
    pos += s->numChars;
    if (s->bottom > lineBottom) {
      lineBottom = s->bottom;
    }
    TextString *nx = s->nextYX;
    if (nx && !(rawOrder && s->top > nx->bottom) &&
        nx->top < 0.2 * s->top + 0.8 * s->bottom && s->right <= nx->left) {
      s = nx;
      ++idx;
      continue;
    }
    fputc('\n', f);
    if (!nx) {
      break;
    }
    ++idx;
    double nextTop = nx->top;
    if (nextTop == nextTop && idx + 1 < n) {
      TextString *m2 = runs[idx + 1];
      if (nx->bottom > m2->top && nx->right <= m2->left && chainTop[idx + 1] < nextTop) {
        nextTop = chainTop[idx + 1];
      }
    }
    double q = (nextTop - lineBottom) / (s->bottom - s->top) + 0.5;
    int b = 0;
    if (q >= 1) {
      b = q < maxBlankLines ? (int)q : maxBlankLines;
    }
    if (rawOrder && b > 2) {
      b = 2;
    }
    for (; b > 0; --b) {
      fputc('\n', f);
    }
    pos = 0;
    lineBottom = nx->bottom;
    s = nx;
  }
}

void TextPage::clear() {
  if (current) {
    freeRun(current);
    current = nullptr;
  }
  TextString *next;
  for (TextString *s = firstYX; s; s = next) {
    next = s->nextYX;
    freeRun(s);
  }
  firstYX = firstXY = nullptr;
  insertAfter = insertBefore = nullptr;
  lastYX = nullptr;
  searchSteps = 0;
  numRuns = 0;
}

//------------------------------------------------------------------------
// TextOutputDev
//------------------------------------------------------------------------

TextOutputDev::TextOutputDev(const char *fileName, GBool useASCII7,
                             GBool rawOrderA)
    : TextOutputDev(fileName, useASCII7 ? textEncodingASCII7 : textEncodingLatin1,
                    rawOrderA) {}

TextOutputDev::TextOutputDev(const char *fileName, TextEncoding enc,
                             GBool rawOrderA) {
  ok = gTrue;
  ownsFile = gFalse;
  failed = gFalse;
  outName = new GString(fileName);
  hexNames = gFalse;
  for (int i = 0; i < hexNamesCacheSize; ++i) {
    hexNamesSerial[i] = -1;
    hexNamesFlag[i] = gFalse;
  }
  rawOrder = rawOrderA;
  page = nullptr;
  if (!strcmp(fileName, "-")) {
    outFile = stdout;
  } else if ((outFile = fopen(fileName, "w"))) {
    ownsFile = gTrue;
  } else {
    error(-1, "Couldn't open text file '%s': %s", fileName, strerror(errno));
    ok = gFalse;
    return;
  }
  page = new TextPage(enc, rawOrder);
}

TextOutputDev::TextOutputDev(FILE *file, const char *name, TextEncoding enc, GBool rawOrderA) {
  ok = gTrue;
  ownsFile = gFalse;
  failed = gFalse;
  outName = new GString(name);
  hexNames = gFalse;
  for (int i = 0; i < hexNamesCacheSize; ++i) {
    hexNamesSerial[i] = -1;
    hexNamesFlag[i] = gFalse;
  }
  rawOrder = rawOrderA;
  outFile = file;
  page = new TextPage(enc, rawOrder);
}

TextOutputDev::~TextOutputDev() {
  close();
  delete page;
  delete outName;
}

GBool TextOutputDev::close() {
  if (outFile) {
    GBool flushed = fflush(outFile) == 0 && !ferror(outFile);
    int err = errno;
    if (!flushed) {
      reportWriteError(err);
    }
    if (ownsFile && fclose(outFile) != 0) {
      reportWriteError(errno);
    }
    outFile = nullptr;
  }
  return ok && !failed;
}

void TextOutputDev::reportWriteError(int err) {
  if (!failed) {
    error(-1, "Couldn't write text file '%s': %s", outName->getCString(),
          strerror(err ? err : EIO));
    failed = gTrue;
  }
}

void TextOutputDev::startPage(int /*pageNum*/, GfxState * /*state*/) {
  if (page) {
    page->clear();
  }
}

void TextOutputDev::endPage() {
  if (!page) {
    return;
  }
  page->coalesce();
  if (outFile && !failed) {
    page->dump(outFile);
    fputs("\n\f\n\n", outFile);
    // The stream keeps its error once a write has failed; errno holds the
    // reason of the last failed write, since only writes were made since.
    if (ferror(outFile)) {
      reportWriteError(errno);
    }
  }
}

void TextOutputDev::writePageText(const char *text, size_t len) {
  if (outFile && !failed) {
    fwrite(text, 1, len, outFile);
    if (ferror(outFile)) {
      reportWriteError(errno);
    }
  }
}

void TextOutputDev::updateFont(GfxState *state) {
  // The page tells fonts apart by serial number, so its conversions stay
  // valid for a font that is set again.
  hexNames = gFalse;
  GfxFont *font = state->getFont();
  if (!font || font->is16Bit()) {
    return;
  }
  // Text objects set the same font again and again: it is looked at once.
  // Fonts with one serial have the same glyph names: each is looked at
  // once while it stays in the table.
  int slot = (int)(font->getSerial() & (hexNamesCacheSize - 1));
  if (font->getSerial() == hexNamesSerial[slot]) {
    hexNames = hexNamesFlag[slot];
    return;
  }
  for (int code = 0; code < 256; ++code) {
    const char *name = font->getCharName(code);
    if (name && (name[0] == 'B' || name[0] == 'C' || name[0] == 'G') && name[1] &&
        name[2] && !name[3] && (isHexLetter(name[1]) || isHexLetter(name[2]))) {
      hexNames = gTrue;
      break;
    }
  }
  hexNamesSerial[slot] = font->getSerial();
  hexNamesFlag[slot] = hexNames;
}

void TextOutputDev::beginString(GfxState *state, GString *s) {
  if (page) {
    page->beginString(state, s, hexNames);
  }
}

void TextOutputDev::endString(GfxState * /*state*/) {
  if (page) {
    page->endString();
  }
}

void TextOutputDev::drawChar(GfxState *state, double x, double y, double dx,
                             double dy, Guchar c) {
  if (page) {
    page->addChar(state, x, y, dx, dy, c);
  }
}

void TextOutputDev::drawChar16(GfxState *state, double x, double y, double dx,
                               double dy, int c) {
  if (page) {
    GfxFont *font = state->getFont();
    page->addChar16(state, x, y, dx, dy, c,
                    font ? font->getCharSet16() : charSetAdobeJapan12);
  }
}

// ---- text file name ----

GString *makeTextFileName(GString *fileName) {
  int n = fileName->getLength();
  if (n >= 4) {
    const char *p = fileName->getCString() + n - 4;
    if (!strcmp(p, ".pdf") || !strcmp(p, ".PDF")) {
      return (new GString(fileName->getCString(), n - 4))->append(".txt");
    }
  }
  return fileName->copy()->append(".txt");
}
