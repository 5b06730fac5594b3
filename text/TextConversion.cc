// The character conversion of the text device: glyph names to ISO Latin-1
// or 7-bit ASCII, Adobe-Japan1 CIDs to EUC-JP, and, for UTF-8 text,
// ToUnicode values, glyph names and CIDs to UTF-8.
#include "TextConversion.h"

#include <cstring>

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

GBool isHexLetter(char c) {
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
// Whether a ToUnicode value stands for text: some code point of it other
// than a control character or the replacement character. Maps that send
// codes to U+0000 or U+FFFD say that they do not know the character.
static GBool isTextValue(const Guint *u, int n) {
  for (int i = 0; i < n; ++i) {
    if (u[i] >= 0x20 && u[i] != 0xFFFD) {
      return gTrue;
    }
  }
  return gFalse;
}

// Latin-1 or 7-bit text of code c of an 8-bit font: its ToUnicode value
// where that is text (each code point as unicodeToOutput writes it), else
// its glyph name. Fonts written by office programs and browsers name their
// glyphs by nothing usable and give the characters only in the map.
int convertChar8Output(GfxFont *font, Guchar c, const char *name, GBool hexNames,
                              GBool useASCII7, char *buf) {
  ToUnicodeMap *map = font ? font->getToUnicode() : nullptr;
  if (map) {
    Guint u[maxUnicodeLen];
    int n = map->mapToUnicode(c, u);
    if (isTextValue(u, n)) {
      return unicodeToOutput(u, n, useASCII7, buf);
    }
  }
  return convertChar8(name, hexNames, useASCII7, buf);
}

int convertChar8UTF8(GfxFont *font, Guchar c, const char *name, GBool hexNames,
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

// The Unicode value of CID c of a built-in collection, or 0.
static Guint cidToUnicode(GfxFontCharSet16 charSet, int c) {
  switch (charSet) {
  case charSetAdobeJapan12: return japan1CIDToUnicode(c);
  case charSetAdobeGB1: return gb1CIDToUnicode(c);
  case charSetAdobeCNS1: return cns1CIDToUnicode(c);
  case charSetAdobeKorea1: return korea1CIDToUnicode(c);
  default: return 0;
  }
}

// Text of CID c (from character code code) of a 16-bit font. Adobe-Japan1
// text is EUC-JP unless it is written as UTF-8. Otherwise the ToUnicode
// map, asked by code, gives the characters, and where it has none the
// CID's Unicode value in its collection; they are written as UTF-8, or in
// Latin-1 or 7-bit ASCII as unicodeToOutput writes them.
int convertChar16(GfxFont *font, int c, long long code, GfxFontCharSet16 charSet,
                         TextEncoding enc, char *buf) {
  if (charSet == charSetAdobeJapan12 && enc != textEncodingUTF8) {
    return convertCharJapan12(c, buf);
  }
  Guint u[maxUnicodeLen];
  int n = 0;
  ToUnicodeMap *map = font ? font->getToUnicode() : nullptr;
  if (map && code >= 0 && code <= 0xFFFFFFFFLL) {
    n = map->mapToUnicode((Guint)code, u);
  }
  if (n == 0) {
    Guint v = cidToUnicode(charSet, c);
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

