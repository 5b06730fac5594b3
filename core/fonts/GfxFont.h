// GfxFont: what text extraction needs of one font resource: its kind, name,
// descriptor flags, where its program lies, its font matrix and, for a
// simple font, the glyph name and advance width of each code; for a Type 0
// font, its character collection, CMap (built-in or embedded) and CID
// metrics. GfxFontDict holds the fonts of one /Font resource dictionary.
// Widths are in text space units for a font size of 1.
#ifndef GFXFONT_H
#define GFXFONT_H

#include <memory>
#include <string_view>
#include <unordered_map>

#include "FontEncoding.h"
#include "Object.h"
#include "ToUnicodeMap.h"
#include "gtypes.h"

class CMap;
class Dict;
class FontFile;
class GString;
class ToUnicodeMap;

//------------------------------------------------------------------------
// Built-in data

// The base encodings (GfxFont.cc), made over the tables of FontEncoding.h.
// Read-only for the whole run; a font that changes one works on a copy.
extern FontEncoding standardEncoding;
extern FontEncoding symbolEncoding;
extern FontEncoding zapfDingbatsEncoding;
extern FontEncoding macRomanEncoding;
extern FontEncoding winAnsiEncoding;

// One of the standard 14 fonts. Its widths (thousandths of the font size)
// are indexed by the codes of its encoding, extended codes included.
struct BuiltinFont {
  const char *name;
  const Gushort *widths;
  const FontEncoding *encoding;
};

// The standard 14 fonts, then an entry with a null name
// (BuiltinFontTables.cc).
#define numBuiltinFonts 14
extern const BuiltinFont builtinFonts[numBuiltinFonts + 1];

extern const Gushort courierWidths[335];
extern const Gushort courierBoldWidths[335];
extern const Gushort courierBoldObliqueWidths[335];
extern const Gushort courierObliqueWidths[335];
extern const Gushort helveticaWidths[335];
extern const Gushort helveticaBoldWidths[335];
extern const Gushort helveticaBoldObliqueWidths[335];
extern const Gushort helveticaObliqueWidths[335];
extern const Gushort symbolWidths[257];
extern const Gushort timesBoldWidths[335];
extern const Gushort timesBoldItalicWidths[335];
extern const Gushort timesItalicWidths[335];
extern const Gushort timesRomanWidths[335];
extern const Gushort zapfDingbatsWidths[270];

// The twelve Latin width tables for fonts with neither a built-in match nor
// /Widths, indexed by the codes of standardEncoding: 0 Courier, 1
// Courier-Oblique, 2 Courier-Bold, 3 Courier-BoldOblique, 4 Helvetica, 5
// Helvetica-Oblique, 6 Helvetica-Bold, 7 Helvetica-BoldOblique, 8
// Times-Roman, 9 Times-Italic, 10 Times-Bold, 11 Times-BoldItalic.
extern const Gushort *const defCharWidths[12];

//------------------------------------------------------------------------
// 16-bit fonts

// The character collection of a 16-bit font.
enum GfxFontCharSet16 {
  charSetAdobeJapan12 = 0,  // Adobe-Japan1-2
  // Any other collection: the characters come from the font's ToUnicode
  // map (a font of this set has one).
  charSetUnicodeMap = 1,
  charSetAdobeGB1 = 2,     // Adobe-GB1 (simplified Chinese)
  charSetAdobeCNS1 = 3,    // Adobe-CNS1 (traditional Chinese)
  charSetAdobeKorea1 = 4   // Adobe-Korea1
};

// A built-in CMap. A code starts with byte b0 and has codeLen[b0] bytes:
// a one-byte code maps to map1[b0]; a longer code (its bytes, high first)
// maps through the exception whose codes include it, if any, else, for a
// two-byte code, through the last map2 pair whose code is not above it:
// CID = pair CID + (code - pair code).
struct GfxFontEncoding16 {
  int wMode;               // 0 horizontal, 1 vertical
  Guchar codeLen[256];     // 1, 2 or 4, by first byte
  Gushort map1[256];       // CID of each one-byte code, 0 for none
  const Gushort *map2;     // (code, CID) pairs sorted by code, from
                           // (0x0000, 0) to the sentinel (0xFFFF, 0);
                           // may be shared with another CMap
  int map2Len;             // number of pairs, both ends included
  const Guint *exceps;     // (first code, last code, CID of first code)
                           // triples sorted by code: where this CMap
                           // differs from the one whose map2 it shares,
                           // and its four-byte codes; null for none
  int numExceps;           // number of triples
};

struct GfxFontEnc16Entry {
  const char *name;
  const GfxFontEncoding16 *enc;
};

// The built-in CMaps of Adobe-Japan1 by name, then an entry with a null
// name (CMapTables.cc). "Identity-H" shares the record of "Adobe-Japan1-2".
#define numGfxFontEnc16 43
extern const GfxFontEnc16Entry gfxFontEnc16Tab[numGfxFontEnc16 + 1];

// The built-in CMaps of Adobe-GB1, Adobe-CNS1 and Adobe-Korea1 by name, each
// list closed by an entry with a null name (CJKCMapTables.cc). Identity-H
// and Identity-V, in which every two-byte code is its CID, are not listed.
extern const GfxFontEnc16Entry gb1Enc16Tab[11];
extern const GfxFontEnc16Entry cns1Enc16Tab[11];
extern const GfxFontEnc16Entry korea1Enc16Tab[10];

// The CMaps in which every two-byte code 0x0000-0xFFFF is its CID, for
// wMode 0 and 1.
const GfxFontEncoding16 *identityEncoding16(int wMode);

// Decodes the code at p, of which n (at least 1) bytes remain, with enc:
// stores the code (its bytes, high first) in *code and its CID in *cid and
// returns the number of bytes taken. A code cut off by the end of the
// bytes reads its missing bytes as 0 and takes what remains.
int decodeCode16(const GfxFontEncoding16 *enc, const Guchar *p, int n, Guint *code, int *cid);

// Horizontal advance of the CIDs first..last.
struct WidthException {
  int first, last;
  double width;
};

// Vertical advance of the CIDs first..last and the vector from the
// horizontal to the vertical origin.
struct VerticalException {
  int first, last;
  double height;
  double vx, vy;
};

struct GfxFontWidths16 {
  double defWidth;
  double defHeight;
  double defVY;
  WidthException *exceps;      // sorted by first; owned
  int numExceps;
  VerticalException *excepsV;  // sorted by first; owned
  int numExcepsV;
};

//------------------------------------------------------------------------
// GfxFont

enum FontFormat {
  formatUnknown,
  formatType1,
  formatType1C,
  formatType3,
  formatTrueType,
  formatType0
};

// Font descriptor flags.
#define fontFixedWidth (1 << 0)
#define fontSerif (1 << 1)
#define fontSymbolic (1 << 2)
#define fontItalic (1 << 6)
#define fontBold (1 << 18)

class GfxFontCache;

class GfxFont {
public:
  // Builds the font from its dictionary; never fails (a font that cannot be
  // understood keeps defaults). Problems are reported through error().
  // cache (may be null) is the open document's: ToUnicode maps and font
  // programs read before are taken from it, and new ones kept there.
  GfxFont(const char *tag, Ref id, Dict *fontDict, GfxFontCache *cache = nullptr);
  // A copy of font under the resource name tag, for another page or
  // resource dictionary: it shares the font's encoding (counted) and keeps
  // its serial number.
  GfxFont(const GfxFont *font, const char *tag);
  ~GfxFont();
  GfxFont(const GfxFont &) = delete;
  GfxFont &operator=(const GfxFont &) = delete;

  GBool matches(const char *tagA) const;

  // A font is shared by reference count: the document's cache and the
  // font dictionaries of the pages that name it under the same tag hold
  // one font, which nobody changes once it is built. A new font holds one
  // reference; decRefCnt releases one and deletes the font with the last.
  GfxFont *incRefCnt() const {
    ++refCnt;
    return const_cast<GfxFont *>(this);
  }
  void decRefCnt() {
    if (--refCnt == 0) {
      delete this;
    }
  }

  // The resource name; owned by the font.
  GString *getTag() const { return tag; }
  Ref getID() const { return id; }
  // A number for devices that remember what they worked out for a font (a
  // font deleted and another made may share an address): every font built
  // from a dictionary gets a number of its own, and its copies keep it, so
  // fonts with one serial have the same names, widths and kind.
  long long getSerial() const { return serial; }
  // The /BaseFont name, or null; owned by the font.
  GString *getName() const { return name; }
  FontFormat getType() const { return type; }
  GBool is16Bit() const { return is16; }

  int getFlags() const { return flags; }
  GBool isFixedWidth() const { return flags & fontFixedWidth; }
  GBool isSerif() const { return flags & fontSerif; }
  GBool isSymbolic() const { return flags & fontSymbolic; }
  GBool isItalic() const { return flags & fontItalic; }
  GBool isBold() const { return flags & fontBold; }

  // Six numbers.
  double *getFontMatrix() { return fontMatrix; }

  // The descriptor's /FontName or the program's own name, or null.
  GString *getEmbeddedFontName() const { return embeddedFontName; }
  // Stores the reference to the embedded program; false when there is none.
  GBool getEmbeddedFontID(Ref *embID) const {
    *embID = embeddedFontID;
    return embeddedFontID.num >= 0;
  }
  // Path of the program found in the font directories, or null.
  GString *getExtFontFile() const { return extFontFile; }

  // 8-bit fonts. The encoding (null for a 16-bit font) is held by the font
  // for as long as it lives and may be shared with its copies and other
  // fonts: read it, never change it.
  FontEncoding *getEncoding() const { return encoding; }
  // Glyph name of code 0-255 (borrowed), or null.
  char *getCharName(int code) const {
    return (encoding && code >= 0 && code < 256) ? encoding->getCharName(code) : nullptr;
  }
  // The highest code named name, or -1.
  int getCharCode(const char *charName) const {
    return encoding ? encoding->getCharCode(charName) : -1;
  }
  double getWidth(Guchar c) const { return widths[c]; }
  // The same for an int code (so that getWidth(0) is no ambiguous call);
  // 0 outside 0-255.
  double getWidth(int c) const { return (c >= 0 && c < 256) ? widths[c] : 0; }
  // Sum of the widths of the bytes of s, each an unsigned code.
  double getWidth(GString *s) const;

  // The font's ToUnicode map (borrowed), or null; it is keyed by character
  // code. Read for every simple font; for a 16-bit font of Adobe-GB1,
  // Adobe-CNS1, Adobe-Korea1 or of an unknown collection; and for one of
  // Adobe-Japan1 only in UTF-8 text and when its CMap is an Identity or an
  // embedded one.
  ToUnicodeMap *getToUnicode() const { return toUnicode; }

  // 16-bit fonts.
  GfxFontCharSet16 getCharSet16() const { return charSet16; }
  // The built-in CMap, or null when the font has an embedded one.
  const GfxFontEncoding16 *getEncoding16() const { return encoding16; }
  // The embedded CMap (borrowed), or null when the font has a built-in one.
  const CMap *getCMap() const { return cmap; }
  int getWMode16() const;
  double getWidth16(int cid) const;
  double getHeight16(int cid) const;
  double getOriginX16(int cid) const;
  double getOriginY16(int cid) const;

private:
  mutable int refCnt = 1;
  void findExtFontFile();
  void getEncAndWidths(Dict *fontDict, const BuiltinFont *builtinFont);
  char *readExtFontFile(int *len);
  // A reader over the embedded program, or null when there is none (an
  // empty stream is none); the caller deletes it.
  FontFile *readEmbFontFile();
  void makeWidths(Dict *fontDict, const FontEncoding *builtinEncoding,
                  const Gushort *builtinWidths);
  void getType0EncAndWidths(Dict *fontDict);
  void readCIDMetrics(Dict *desc);
  const WidthException *findWidthExcep(int cid) const;
  const VerticalException *findWidthExcepV(int cid) const;

  GString *tag;
  Ref id;
  long long serial;
  GString *name;
  int flags;
  FontFormat type;
  GBool is16;
  GString *embeddedFontName;
  Ref embeddedFontID;
  GString *extFontFile;
  double fontMatrix[6];
  ToUnicodeMap *toUnicode;  // shared with copies of the font
  GfxFontCache *cache;      // the document's, not owned; null in copies
  // 8-bit fonts.
  FontEncoding *encoding;  // one reference held (FontEncoding::incRefCnt)
  double widths[256];
  // 16-bit fonts.
  GfxFontCharSet16 charSet16;
  const GfxFontEncoding16 *encoding16;
  CMap *cmap;  // shared with copies of the font
  GfxFontWidths16 widths16;
};

//------------------------------------------------------------------------
// GfxFontDict

class GfxFontDict {
public:
  // One font per entry of a /Font resource dictionary, in order. An entry
  // is a font when it is a dictionary, or a reference to one, whose /Type
  // is /Font or absent; any other entry is reported and stays null. cache
  // (may be null) is the open document's: fonts built before are copied
  // from it, and new ones kept there. A font written directly in fontDict
  // gets an id of object number -1 (no reference has it) and is not kept in
  // the cache.
  explicit GfxFontDict(Dict *fontDict, GfxFontCache *cache = nullptr);
  ~GfxFontDict();
  GfxFontDict(const GfxFontDict &) = delete;
  GfxFontDict &operator=(const GfxFontDict &) = delete;

  // The first font whose tag is tag, or null.
  GfxFont *lookup(const char *tag);
  int getNumFonts() const { return numFonts; }
  // The i-th entry (may be null).
  GfxFont *getFont(int i) { return fonts[i]; }

  // Dictionaries of more fonts than this are looked up through a hash of
  // the tags; smaller ones are scanned, which is faster for them.
  static constexpr int maxScannedFonts = 8;

private:
  GfxFont **fonts;
  int numFonts;
  // The first font of each tag, over the fonts' own tags; null while
  // numFonts <= maxScannedFonts.
  std::unordered_map<std::string_view, GfxFont *> *index;
};

//------------------------------------------------------------------------
// GfxFontCache

// What the fonts of one document gave when they were built: the fonts by
// reference, the names and built-in encodings of their embedded programs,
// and their ToUnicode maps by stream object (which serve also the fonts that
// are not kept, such as a Type 0 font whose collection is reported). Every
// page builds the fonts of its resources afresh, and fetching, inflating and
// building them again for each page would take most of the run. Only what
// was built or read without any message is kept, so that a page which takes
// it from here behaves exactly as if it had built it itself. Owned by the
// open document (PDFDoc), which hands it to each page's interpreter; lookups
// are hashed.
class GfxFontCache {
public:
  // At most this many fonts and programs are kept per document (the others
  // are built for every page as before), because each costs a few
  // kilobytes.
  static constexpr int maxFonts = 256;
  static constexpr int maxPrograms = 128;
  // At most this many ToUnicode maps are kept per document (the others are
  // read again for every page); a document rarely has more fonts than that.
  static constexpr int maxToUnicodeMaps = 128;
  // The ToUnicode maps of a document hold at most this many bytes at once:
  // a map of a million codes that no range can join takes about 28 MiB, and
  // a page may use hundreds of fonts. The kept maps hold at most half of it
  // (later maps are read for every page that uses them).
  static constexpr long long toUnicodeBudgetBytes = 256LL << 20;
  static constexpr long long keptToUnicodeBytes = toUnicodeBudgetBytes / 2;

  // What an embedded program gave; either may be null.
  struct Program {
    GString *name;
    FontEncoding *encoding;
  };

  GfxFontCache() : toUnicodeBudget(std::make_shared<ToUnicodeBudget>(toUnicodeBudgetBytes)) {}
  ~GfxFontCache();
  GfxFontCache(const GfxFontCache &) = delete;
  GfxFontCache &operator=(const GfxFontCache &) = delete;

  // The font built from ref, or null.
  const GfxFont *findFont(Ref ref) const;
  // Keeps a copy of font, built from ref; nothing once maxFonts are kept.
  void addFont(Ref ref, const GfxFont *font);

  // What the program ref read as a font of kind type gave, or null.
  const Program *findProgram(Ref ref, FontFormat type) const;
  // Keeps copies of name and encoding (either may be null); nothing once
  // maxPrograms are kept.
  void addProgram(Ref ref, FontFormat type, const char *name, const FontEncoding *encoding);

  // The ToUnicode map read from the stream object ref (a new reference), or
  // null.
  ToUnicodeMap *findToUnicode(Ref ref) const;
  // Keeps a reference to map, read from ref; nothing once maxToUnicodeMaps
  // are kept or the kept maps would hold more than keptToUnicodeBytes.
  void addToUnicode(Ref ref, ToUnicodeMap *map);
  // The budget from which every ToUnicode map of the document is read.
  const std::shared_ptr<ToUnicodeBudget> &getToUnicodeBudget() const { return toUnicodeBudget; }

private:
  struct Key {
    int num, gen, type;
    bool operator==(const Key &k) const { return num == k.num && gen == k.gen && type == k.type; }
  };
  struct KeyHash {
    size_t operator()(const Key &k) const {
      unsigned long long v = ((unsigned long long)(unsigned)k.num << 32) |
                             ((unsigned)k.gen * 8u + (unsigned)k.type);
      return std::hash<unsigned long long>()(v);
    }
  };

  std::unordered_map<Key, GfxFont *, KeyHash> fonts;      // owned
  std::unordered_map<Key, Program, KeyHash> programs;     // owned
  std::unordered_map<Key, ToUnicodeMap *, KeyHash> toUnicodeMaps;  // a reference each
  long long toUnicodeBytes = 0;                                     // held by the kept maps
  std::shared_ptr<ToUnicodeBudget> toUnicodeBudget;
};

#endif
