// GfxFont and GfxFontDict: the fonts of a resource dictionary. A simple font
// gets a glyph name and an advance width for each of its 256 codes, from the
// /Encoding entry, the font program's own encoding, a built-in font or a
// default, and from /Widths or the built-in metrics. A Type 0 font with an
// Adobe-Japan1, Adobe-GB1, Adobe-CNS1 or Adobe-Korea1 descendant gets a
// built-in or embedded CMap and the CID metrics of /DW, /W, /DW2 and /W2; so
// does one of any other collection whose codes are its CIDs (or whose CMap
// is embedded) and which has a ToUnicode map. Glyph shapes are never looked
// at.
#include "GfxFont.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CMap.h"
#include "Error.h"
#include "FontFile.h"
#include "GString.h"
#include "Params.h"
#include "ToUnicodeMap.h"
#include "XRef.h"
#include "gfile.h"
#include "gmem.h"

//------------------------------------------------------------------------
// The base encodings, over the static tables of FontEncodingTables.cc.

FontEncoding standardEncoding(standardEncodingNames, 335);
FontEncoding symbolEncoding(symbolEncodingNames, 257);
FontEncoding zapfDingbatsEncoding(zapfDingbatsEncodingNames, 270);
FontEncoding macRomanEncoding(macRomanEncodingNames, 256);
FontEncoding winAnsiEncoding(winAnsiEncodingNames, 256);

// The serial number of the font made last.
static long long lastFontSerial = 0;

// The CID metric arrays grow by this many entries.
#define widthExcepChunk 16


//------------------------------------------------------------------------
// GfxFont
//------------------------------------------------------------------------

// The /Subtype names and the kinds they give.
static FontFormat formatOfName(const Object *obj) {
  if (obj->isName("Type1")) {
    return formatType1;
  }
  if (obj->isName("Type1C")) {
    return formatType1C;
  }
  if (obj->isName("Type3")) {
    return formatType3;
  }
  if (obj->isName("TrueType")) {
    return formatTrueType;
  }
  if (obj->isName("Type0")) {
    return formatType0;
  }
  return formatUnknown;
}

// The font's /ToUnicode stream read as a map, or null when there is none.
// Every page builds its fonts afresh, so a map read without any message is
// kept in the open document's cache; a font that takes it from there
// behaves exactly as if it had read it.
static ToUnicodeMap *readToUnicode(Dict *fontDict, GfxFontCache *documentCache) {
  Object obj1, obj2;
  ToUnicodeMap *map = nullptr;
  fontDict->lookupNF("ToUnicode", &obj1);
  GfxFontCache *cache = obj1.isRef() ? documentCache : nullptr;
  if (cache && (map = cache->findToUnicode(obj1.getRef()))) {
    obj1.free();
    return map;
  }
  if (obj1.fetch(&obj2)->isStream()) {
    const long errCountBefore = errCount;
    map = ToUnicodeMap::parse(obj2.getStream(),
                              documentCache ? documentCache->getToUnicodeBudget() : nullptr);
    if (cache && errCount == errCountBefore) {
      cache->addToUnicode(obj1.getRef(), map);
    }
  }
  obj2.free();
  obj1.free();
  return map;
}

// Every code of them (the built-in Identity CMaps of Adobe-Japan1 stop at
// 0x22FF).
const GfxFontEncoding16 *identityEncoding16(int wMode) {
  static const Gushort map2[4] = {0x0000, 0, 0xFFFF, 0xFFFF};
  struct Pair {
    GfxFontEncoding16 h, v;
    Pair() {
      for (GfxFontEncoding16 *e : {&h, &v}) {
        memset(e, 0, sizeof(*e));
        memset(e->codeLen, 2, sizeof(e->codeLen));
        e->map2 = map2;
        e->map2Len = 2;
      }
      v.wMode = 1;
    }
  };
  static const Pair pair;
  return wMode ? &pair.v : &pair.h;
}

int decodeCode16(const GfxFontEncoding16 *enc, const Guchar *p, int n, Guint *code, int *cid) {
  int len = enc ? enc->codeLen[p[0]] : 1;
  if (len <= 1) {
    *code = p[0];
    *cid = enc ? enc->map1[p[0]] : 0;
    return 1;
  }
  Guint c = 0;
  for (int i = 0; i < len; ++i) {
    c = (c << 8) | (i < n ? p[i] : 0);
  }
  *code = c;
  // The exceptions first: the codes in which the CMap differs from the
  // ranges it shares, and its four-byte codes.
  int lo = 0, hi = enc->numExceps;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (enc->exceps[3 * mid + 1] < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < enc->numExceps && enc->exceps[3 * lo] <= c) {
    *cid = (int)(enc->exceps[3 * lo + 2] + (c - enc->exceps[3 * lo]));
  } else if (len != 2 || !enc->map2 || enc->map2Len <= 0) {
    *cid = 0;
  } else {
    lo = 0;
    hi = enc->map2Len;
    while (hi - lo > 1) {
      int mid = (lo + hi) / 2;
      if (enc->map2[2 * mid] <= c) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    *cid = enc->map2[2 * lo + 1] + (int)(c - enc->map2[2 * lo]);
  }
  return len < n ? len : n;
}

GfxFont::GfxFont(const char *tagA, Ref idA, Dict *fontDict, GfxFontCache *cacheA) {
  Object obj1, obj2, obj3, obj4;

  cache = cacheA;
  serial = ++lastFontSerial;
  tag = new GString(tagA);
  id = idA;
  name = nullptr;
  embeddedFontName = nullptr;
  extFontFile = nullptr;
  encoding = nullptr;
  toUnicode = nullptr;
  for (int i = 0; i < 256; ++i) {
    widths[i] = 0;
  }
  charSet16 = charSetAdobeJapan12;
  encoding16 = nullptr;
  cmap = nullptr;
  widths16.defWidth = 0;
  widths16.defHeight = 0;
  widths16.defVY = 0;
  widths16.exceps = nullptr;
  widths16.numExceps = 0;
  widths16.excepsV = nullptr;
  widths16.numExcepsV = 0;

  // The font's name and its built-in match: the whole name, exactly.
  const BuiltinFont *builtinFont = nullptr;
  fontDict->lookup("BaseFont", &obj1);
  if (obj1.isName()) {
    name = new GString(obj1.getName());
    for (int i = 0; i < numBuiltinFonts; ++i) {
      if (!strcmp(builtinFonts[i].name, name->getCString())) {
        builtinFont = &builtinFonts[i];
        break;
      }
    }
  }
  obj1.free();

  fontDict->lookup("Subtype", &obj1);
  type = formatOfName(&obj1);
  obj1.free();

  is16 = gFalse;
  flags = fontSerif;
  if (type == formatTrueType && name) {
    if (!strcmp(name->getCString(), "Arial")) {
      flags = 0;
    } else if (!strcmp(name->getCString(), "CourierNew")) {
      flags = fontFixedWidth;
    }
  }

  // The font descriptor: flags, name and the embedded program.
  embeddedFontID.num = -1;
  embeddedFontID.gen = -1;
  fontDict->lookup("FontDescriptor", &obj1);
  if (obj1.isDict()) {
    if (obj1.dictLookup("Flags", &obj2)->isInt()) {
      flags = obj2.getInt();
    }
    obj2.free();
    if (obj1.dictLookup("FontName", &obj2)->isName()) {
      embeddedFontName = new GString(obj2.getName());
    }
    obj2.free();
    if (type == formatType1) {
      if (obj1.dictLookupNF("FontFile", &obj2)->isRef()) {
        embeddedFontID = obj2.getRef();
      }
      obj2.free();
    }
    if (embeddedFontID.num == -1 && type == formatTrueType) {
      if (obj1.dictLookupNF("FontFile2", &obj2)->isRef()) {
        embeddedFontID = obj2.getRef();
      }
      obj2.free();
    }
    if (embeddedFontID.num == -1) {
      if (obj1.dictLookupNF("FontFile3", &obj2)->isRef()) {
        embeddedFontID = obj2.getRef();
        if (obj2.fetch(&obj3)->isStream() && obj3.streamGetDict()) {
          obj3.streamGetDict()->lookup("Subtype", &obj4);
          FontFormat fmt = formatOfName(&obj4);
          if (fmt != formatUnknown) {
            type = fmt;
          }
          obj4.free();
        }
        obj3.free();
      }
      obj2.free();
    }
  }
  obj1.free();

  // A Type 1 program that is not embedded may lie in a font directory.
  if (type == formatType1 && name) {
    findExtFontFile();
  }

  fontMatrix[0] = fontMatrix[3] = 1;
  fontMatrix[1] = fontMatrix[2] = fontMatrix[4] = fontMatrix[5] = 0;
  if (fontDict->lookup("FontMatrix", &obj1)->isArray()) {
    for (int i = 0; i < 6 && i < obj1.arrayGetLength(); ++i) {
      if (obj1.arrayGet(i, &obj2)->isNum()) {
        fontMatrix[i] = obj2.getNum();
      }
      obj2.free();
    }
  }
  obj1.free();

  if (type == formatType0) {
    getType0EncAndWidths(fontDict);
  } else {
    getEncAndWidths(fontDict, builtinFont);
    // The characters of a simple font come from its ToUnicode map where
    // the map gives them, in every output encoding.
    toUnicode = readToUnicode(fontDict, cache);
  }
}

GfxFont::GfxFont(const GfxFont *font, const char *tagA) {
  cache = nullptr;
  serial = font->serial;
  tag = new GString(tagA);
  id = font->id;
  name = font->name ? font->name->copy() : nullptr;
  flags = font->flags;
  type = font->type;
  is16 = font->is16;
  embeddedFontName = font->embeddedFontName ? font->embeddedFontName->copy() : nullptr;
  embeddedFontID = font->embeddedFontID;
  extFontFile = font->extFontFile ? font->extFontFile->copy() : nullptr;
  memcpy(fontMatrix, font->fontMatrix, sizeof(fontMatrix));
  toUnicode = font->toUnicode;
  if (toUnicode) {
    toUnicode->incRefCnt();
  }
  encoding = font->encoding ? font->encoding->incRefCnt() : nullptr;
  memcpy(widths, font->widths, sizeof(widths));
  charSet16 = font->charSet16;
  encoding16 = font->encoding16;  // a built-in CMap
  cmap = font->cmap;
  if (cmap) {
    cmap->incRefCnt();
  }
  widths16 = font->widths16;
  widths16.exceps = nullptr;
  widths16.excepsV = nullptr;
  if (font->widths16.numExceps > 0) {
    int size = font->widths16.numExceps * (int)sizeof(WidthException);
    widths16.exceps = (WidthException *)gmalloc(size);
    memcpy(widths16.exceps, font->widths16.exceps, size);
  }
  if (font->widths16.numExcepsV > 0) {
    int size = font->widths16.numExcepsV * (int)sizeof(VerticalException);
    widths16.excepsV = (VerticalException *)gmalloc(size);
    memcpy(widths16.excepsV, font->widths16.excepsV, size);
  }
}

GfxFont::~GfxFont() {
  delete tag;
  delete name;
  delete embeddedFontName;
  delete extFontFile;
  if (encoding) {
    encoding->decRefCnt();
  }
  if (toUnicode) {
    toUnicode->decRefCnt();
  }
  if (cmap) {
    cmap->decRefCnt();
  }
  gfree(widths16.exceps);
  gfree(widths16.excepsV);
}

int GfxFont::getWMode16() const {
  if (cmap) {
    return cmap->getWMode();
  }
  return encoding16 ? encoding16->wMode : 0;
}

GBool GfxFont::matches(const char *tagA) const { return !tag->cmp(tagA); }

// A font name is used as a file name inside a font directory. One that could
// name something outside it (a path, ".", "..") or nothing at all is never
// opened.
static GBool isSafeFontFileName(const GString *fontName) {
  const char *s = fontName->getCString();
  int n = fontName->getLength();
  return n > 0 && (int)strlen(s) == n && !strchr(s, '/') && strcmp(s, ".") && strcmp(s, "..");
}

void GfxFont::findExtFontFile() {
  static const char *const suffixes[] = {"", ".pfb", ".pfa"};
  if (!fontPath || !isSafeFontFileName(name)) {
    return;
  }
  for (int i = 0; fontPath[i]; ++i) {
    for (const char *suffix : suffixes) {
      GString *fileName = new GString(name);
      fileName->append(suffix);
      GString *path = appendToPath(new GString(fontPath[i]), fileName->getCString());
      delete fileName;
      FILE *f = fopen(path->getCString(), "rb");
      if (f) {
        fclose(f);
        extFontFile = path;
        return;
      }
      delete path;
    }
  }
}

void GfxFont::getEncAndWidths(Dict *fontDict, const BuiltinFont *builtinFont) {
  Object obj1, obj2, obj3;

  // /Encoding: a base encoding by name, directly or as /BaseEncoding.
  fontDict->lookup("Encoding", &obj1);
  if (obj1.isDict()) {
    obj1.dictLookup("BaseEncoding", &obj2);
  } else {
    obj1.copy(&obj2);
  }
  if (obj2.isName("MacRomanEncoding")) {
    encoding = macRomanEncoding.incRefCnt();
  } else if (obj2.isName("WinAnsiEncoding")) {
    encoding = winAnsiEncoding.incRefCnt();
  } else if (obj2.isName("StandardEncoding")) {
    encoding = standardEncoding.incRefCnt();
  }
  obj2.free();

  // The font program's name and, failing /Encoding, its encoding.
  if (type == formatType1 || type == formatType1C) {
    const GBool embedded = !extFontFile && embeddedFontID.num >= 0;
    GfxFontCache *programs = embedded ? cache : nullptr;
    const GfxFontCache::Program *info = programs ? programs->findProgram(embeddedFontID, type) : nullptr;
    if (info) {
      if (info->name) {
        delete embeddedFontName;
        embeddedFontName = info->name->copy();
      }
      if (!encoding && info->encoding) {
        encoding = info->encoding->incRefCnt();
      }
    } else {
      const long errCountBefore = errCount;
      FontFile *fontFile = nullptr;
      if (extFontFile) {
        int len = 0;
        char *buf = readExtFontFile(&len);
        if (buf) {
          if (type == formatType1) {
            fontFile = new Type1FontFile(buf, len);
          } else {
            fontFile = new Type1CFontFile(buf, len);
          }
          gfree(buf);
        }
      } else if (embeddedFontID.num >= 0) {
        fontFile = readEmbFontFile();
      }
      FontEncoding *programEncoding = nullptr;
      if (fontFile) {
        if (fontFile->getName()) {
          delete embeddedFontName;
          embeddedFontName = new GString(fontFile->getName());
        }
        programEncoding = fontFile->getEncoding(gTrue);
      }
      if (programs && errCount == errCountBefore) {
        programs->addProgram(embeddedFontID, type, fontFile ? fontFile->getName() : nullptr,
                          programEncoding);
      }
      if (!encoding) {
        encoding = programEncoding;
      } else if (programEncoding) {
        programEncoding->decRefCnt();
      }
      delete fontFile;
    }
  }

  if (!encoding) {
    if (builtinFont) {
      encoding = builtinFont->encoding->incRefCnt();
    } else if (type == formatTrueType) {
      encoding = macRomanEncoding.incRefCnt();
    } else {
      encoding = standardEncoding.incRefCnt();
    }
  }

  // /Differences: a code, then names for it and the codes after it.
  if (obj1.isDict() && obj1.dictLookup("Differences", &obj2)->isArray()) {
    int code = 0;
    for (int i = 0; i < obj2.arrayGetLength(); ++i) {
      obj2.arrayGet(i, &obj3);
      if (obj3.isInt()) {
        code = obj3.getInt();
      } else if (obj3.isName()) {
        if (code >= 0 && code < 256) {
          // Only now does the font need an encoding of its own.
          encoding = encoding->unshare();
          encoding->addChar(code, copyString(obj3.getName()));
        }
        // Codes past 255 are never stored, so counting stops there.
        if (code < 256) {
          ++code;
        }
      } else {
        error(-1, "Wrong type in font encoding resource differences (%s)", obj3.getTypeName());
      }
      obj3.free();
    }
  }
  obj2.free();
  obj1.free();

  if (builtinFont) {
    makeWidths(fontDict, builtinFont->encoding, builtinFont->widths);
  } else {
    makeWidths(fontDict, nullptr, nullptr);
  }
}

char *GfxFont::readExtFontFile(int *len) {
  *len = 0;
  FILE *f = fopen(extFontFile->getCString(), "rb");
  if (!f) {
    error(-1, "Internal: external font file '%s' vanished", extFontFile->getCString());
    return nullptr;
  }
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) {
    size = ftell(f);
  }
  // A length that cannot be taken counts as 0 and one beyond the
  // 32-bit range is cut to it, because buffers are sized by int.
  if (size < 0) {
    size = 0;
  } else if (size > INT_MAX) {
    size = INT_MAX;
  }
  char *buf = (char *)gmalloc((int)size);
  size_t n = 0;
  if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
    n = fread(buf, 1, (size_t)size, f);
  }
  if ((long)n < size) {
    error(-1, "Error reading external font file '%s'", extFontFile->getCString());
  }
  fclose(f);
  if (n == 0) {
    gfree(buf);
    return nullptr;
  }
  *len = (int)n;
  return buf;
}

FontFile *GfxFont::readEmbFontFile() {
  Object obj1, obj2;
  obj1.initRef(embeddedFontID.num, embeddedFontID.gen);
  obj1.fetch(&obj2);
  obj1.free();
  if (!obj2.isStream()) {
    error(-1, "Embedded font file is not a stream");
    obj2.free();
    return nullptr;
  }
  // The reader takes from the stream only what it needs, so that a program
  // that inflates to gigabytes costs no more than its tables.
  Stream *str = obj2.getStream();
  str->reset();
  FontFile *fontFile = nullptr;
  // An empty program is no program.
  if (str->lookChar() != EOF) {
    if (type == formatType1) {
      fontFile = new Type1FontFile(str);
    } else {
      fontFile = new Type1CFontFile(str);
    }
  }
  obj2.free();
  return fontFile;
}

void GfxFont::makeWidths(Dict *fontDict, const FontEncoding *builtinEncoding,
                         const Gushort *builtinWidths) {
  Object obj1, obj2;

  for (int code = 0; code < 256; ++code) {
    widths[code] = 0;
  }

  // A built-in font: its metrics, by glyph name.
  if (builtinEncoding) {
    for (int code = 0; code < 256; ++code) {
      const char *charName = encoding->getCharName(code);
      if (charName) {
        int i = builtinEncoding->getCharCode(charName);
        if (i >= 0 && i < builtinEncoding->getSize()) {
          widths[code] = 0.001 * builtinWidths[i];
        }
      }
    }
    return;
  }

  int firstChar = 0, lastChar = 255;
  if (fontDict->lookup("FirstChar", &obj1)->isInt()) {
    firstChar = obj1.getInt();
  }
  obj1.free();
  if (fontDict->lookup("LastChar", &obj1)->isInt()) {
    lastChar = obj1.getInt();
  }
  obj1.free();
  double mult = type == formatType3 ? fontMatrix[0] : 0.001;

  if (fontDict->lookup("Widths", &obj1)->isArray()) {
    // Only codes 0-255 that have an element are visited.
    long long len = obj1.arrayGetLength();
    int lo = firstChar > 0 ? firstChar : 0;
    int hi = lastChar < 255 ? lastChar : 255;
    for (int code = lo; code <= hi; ++code) {
      long long i = (long long)code - firstChar;
      if (i >= len) {
        break;
      }
      if (obj1.arrayGet((int)i, &obj2)->isNum()) {
        widths[code] = obj2.getNum() * mult;
      }
      obj2.free();
    }
  } else {
    // No widths: a default Latin face by the descriptor flags.
    int index = (flags & fontFixedWidth) ? 0 : (flags & fontSerif) ? 8 : 4;
    if (flags & fontBold) {
      index += 2;
    }
    if (flags & fontItalic) {
      index += 1;
    }
    const Gushort *defWidths = defCharWidths[index];
    for (int code = 0; code < 256; ++code) {
      const char *charName = encoding->getCharName(code);
      if (charName) {
        int i = standardEncoding.getCharCode(charName);
        if (i >= 0 && i < standardEncoding.getSize()) {
          widths[code] = 0.001 * defWidths[i];
        }
      }
    }
  }
  obj1.free();
}

double GfxFont::getWidth(GString *s) const {
  double w = 0;
  for (int i = 0; i < s->getLength(); ++i) {
    w += widths[(Guchar)s->getChar(i)];
  }
  return w;
}

//------------------------------------------------------------------------
// 16-bit fonts

static int cmpWidthExcep(const void *p1, const void *p2) {
  int a = ((const WidthException *)p1)->first, b = ((const WidthException *)p2)->first;
  return a < b ? -1 : a > b ? 1 : 0;
}

static int cmpWidthExcepV(const void *p1, const void *p2) {
  int a = ((const VerticalException *)p1)->first, b = ((const VerticalException *)p2)->first;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Most entries an exception array may hold, so that its size in bytes stays
// within an int.
#define maxWidthExceps ((INT_MAX / (int)sizeof(VerticalException)) - widthExcepChunk)

// Appends one entry, growing the array by widthExcepChunk entries; false
// (and nothing added) once the array is at its limit.
static GBool addWidthExcep(GfxFontWidths16 *w, int *size, int first, int last, double width) {
  if (w->numExceps >= maxWidthExceps) {
    return gFalse;
  }
  if (w->numExceps == *size) {
    *size += widthExcepChunk;
    w->exceps = (WidthException *)grealloc(w->exceps, *size * (int)sizeof(WidthException));
  }
  WidthException *e = &w->exceps[w->numExceps++];
  e->first = first;
  e->last = last;
  e->width = width;
  return gTrue;
}

static GBool addWidthExcepV(GfxFontWidths16 *w, int *size, int first, int last, double height,
                            double vx, double vy) {
  if (w->numExcepsV >= maxWidthExceps) {
    return gFalse;
  }
  if (w->numExcepsV == *size) {
    *size += widthExcepChunk;
    w->excepsV =
        (VerticalException *)grealloc(w->excepsV, *size * (int)sizeof(VerticalException));
  }
  VerticalException *e = &w->excepsV[w->numExcepsV++];
  e->first = first;
  e->last = last;
  e->height = height;
  e->vx = vx;
  e->vy = vy;
  return gTrue;
}

// The walk that /W and /W2 share. Each CID has nVals numbers (1 in /W: the
// width; 3 in /W2: height, vx, vy) and the array holds two kinds of groups:
// "c [v1 ... vn v1 ... vn ...]" gives CIDs c, c + 1, ... the values in turn,
// and "c d v1 ... vn" gives the CIDs c..d the same values. add(first, last,
// values) stores one entry, already scaled to text space, and returns false
// once the list is full. A group that is not complete (badGroupMsg, the
// array's own message) ends the walk; a per-CID list that is not ends only
// that list; a first element that is not a CID, or a second that is neither
// an integer nor an array, ends the walk with the /W message.
template <typename Add>
static void walkMetrics(Object *arr, int nVals, const char *badGroupMsg, Add add) {
  static const char *const badWidthsMsg = "Bad widths array in Type 0 font";
  Object obj1, obj2, val;
  double vals[3];
  int len = arr->arrayGetLength();
  int i = 0;
  // Reads nVals numbers of a from position pos on into vals; false (with
  // nothing left to free) when one is missing or not a number.
  auto readVals = [&](Object *a, long long pos, int n) {
    if (pos + nVals > n) {
      return false;
    }
    for (int k = 0; k < nVals; ++k) {
      GBool isNum = a->arrayGet((int)pos + k, &val)->isNum();
      if (isNum) {
        vals[k] = val.getNum() * 0.001;
      }
      val.free();
      if (!isNum) {
        return false;
      }
    }
    return true;
  };
  while (i + 1 < len) {
    arr->arrayGet(i, &obj1);
    arr->arrayGet(i + 1, &obj2);
    GBool ok = gTrue;
    if (!obj1.isInt()) {
      error(-1, badWidthsMsg);
      ok = gFalse;
    } else if (obj2.isInt()) {
      // A range whose values do not all lie inside the array is dropped
      // with the message: its metrics are incomplete.
      if (readVals(arr, i + 2, len)) {
        ok = add(obj1.getInt(), obj2.getInt(), vals);
        i += 2 + nVals;
      } else {
        error(-1, "%s", badGroupMsg);
        ok = gFalse;
      }
    } else if (obj2.isArray()) {
      int c = obj1.getInt();
      int n = obj2.arrayGetLength();
      // An incomplete last group is dropped with the message.
      for (int k = 0; (long long)nVals * k < n; ++k) {
        // CIDs past the int range cannot be looked up: the list ends there.
        if ((long long)c + k > INT_MAX) {
          break;
        }
        GBool good = readVals(&obj2, (long long)nVals * k, n);
        if (!good) {
          error(-1, "%s", badGroupMsg);
        }
        if (!good || !add(c + k, c + k, vals)) {
          break;
        }
      }
      i += 2;
    } else {
      error(-1, badWidthsMsg);
      ok = gFalse;
    }
    obj1.free();
    obj2.free();
    if (!ok) {
      break;
    }
  }
}

// Reads /W: "c [w1 w2 ...]" and "c d w" groups.
static void readWidths(Object *wArray, GfxFontWidths16 *w) {
  int size = 0;
  walkMetrics(wArray, 1, "Bad widths array in Type 0 font",
              [&](int first, int last, const double *v) {
                return addWidthExcep(w, &size, first, last, v[0]);
              });
  if (w->numExceps > 1) {
    qsort(w->exceps, w->numExceps, sizeof(WidthException), &cmpWidthExcep);
  }
}

// Reads /W2: "c [h1 vx1 vy1 h2 vx2 vy2 ...]" and "c d h vx vy" groups.
static void readWidthsV(Object *w2Array, GfxFontWidths16 *w) {
  int size = 0;
  walkMetrics(w2Array, 3, "Bad widths (W2) array in Type 0 font",
              [&](int first, int last, const double *v) {
                return addWidthExcepV(w, &size, first, last, v[0], v[1], v[2]);
              });
  if (w->numExcepsV > 1) {
    qsort(w->excepsV, w->numExcepsV, sizeof(VerticalException), &cmpWidthExcepV);
  }
}

void GfxFont::readCIDMetrics(Dict *desc) {
  Object obj1, obj2;

  // Horizontal metrics.
  if (desc->lookup("DW", &obj1)->isInt()) {
    widths16.defWidth = obj1.getInt() * 0.001;
  } else {
    widths16.defWidth = 1.0;
  }
  obj1.free();
  if (desc->lookup("W", &obj1)->isArray()) {
    readWidths(&obj1, &widths16);
  }
  obj1.free();

  // Vertical metrics.
  widths16.defVY = 0.88;
  widths16.defHeight = -1.0;
  if (desc->lookup("DW2", &obj1)->isArray() && obj1.arrayGetLength() == 2) {
    if (obj1.arrayGet(0, &obj2)->isInt()) {
      widths16.defVY = obj2.getInt() * 0.001;
    }
    obj2.free();
    if (obj1.arrayGet(1, &obj2)->isInt()) {
      widths16.defHeight = obj2.getInt() * 0.001;
    }
    obj2.free();
  }
  obj1.free();
  if (desc->lookup("W2", &obj1)->isArray()) {
    readWidthsV(&obj1, &widths16);
  }
  obj1.free();
}

// Whether obj names one of the CMaps in which every code is its CID.
static GBool isIdentityEncodingName(Object *obj) {
  return obj->isName("Identity-H") || obj->isName("Identity-V");
}

// The collections whose CMaps and characters are built in.
struct CIDCollection {
  const char *ordering;
  GfxFontCharSet16 charSet;
  const GfxFontEnc16Entry *encodings;
  const char *label;  // for messages
};
static const CIDCollection cidCollections[] = {
    {"Japan1", charSetAdobeJapan12, gfxFontEnc16Tab, "Adobe-Japan1-2"},
    {"GB1", charSetAdobeGB1, gb1Enc16Tab, "Adobe-GB1"},
    {"CNS1", charSetAdobeCNS1, cns1Enc16Tab, "Adobe-CNS1"},
    {"Korea1", charSetAdobeKorea1, korea1Enc16Tab, "Adobe-Korea1"},
};

void GfxFont::getType0EncAndWidths(Dict *fontDict) {
  ScopedObject descendants, desc, sysInfo, registry, ordering, encObj;
  GBool ok = gFalse;
  const CIDCollection *coll = nullptr;

  widths16.exceps = nullptr;
  widths16.numExceps = 0;
  widths16.excepsV = nullptr;
  widths16.numExcepsV = 0;

  // The descendant font and its character collection.
  if (!fontDict->lookup("DescendantFonts", &descendants)->isArray() ||
      descendants.arrayGetLength() != 1) {
    error(-1, "Bad DescendantFonts entry for Type 0 font");
    goto done;
  }
  if (!descendants.arrayGet(0, &desc)->isDict("Font")) {
    error(-1, "Bad descendant font of Type 0 font");
    goto done;
  }
  if (!desc.dictLookup("CIDSystemInfo", &sysInfo)->isDict()) {
    error(-1, "Bad CIDSystemInfo in Type 0 font descendant");
    goto done;
  }
  if (!sysInfo.dictLookup("Registry", &registry)->isString() ||
      !sysInfo.dictLookup("Ordering", &ordering)->isString()) {
    error(-1, "Unknown Type 0 character set");
    goto done;
  }
  if (!registry.getString()->cmp("Adobe")) {
    for (const CIDCollection &c : cidCollections) {
      if (!ordering.getString()->cmp(c.ordering)) {
        coll = &c;
        break;
      }
    }
  }
  fontDict->lookup("Encoding", &encObj);

  if (!coll) {
    error(-1, "Uknown Type 0 character set: %s-%s", registry.getString()->getCString(),
          ordering.getString()->getCString());
    // A font whose codes are its CIDs, or whose CMap is embedded, needs no
    // knowledge of its collection when its ToUnicode map gives the
    // characters.
    if (!isIdentityEncodingName(&encObj) && !encObj.isStream()) {
      goto done;
    }
    toUnicode = readToUnicode(fontDict, cache);
    if (!toUnicode || toUnicode->isEmpty()) {
      goto done;
    }
    charSet16 = charSetUnicodeMap;
    if (encObj.isStream()) {
      cmap = CMap::parse(&encObj, nullptr);
    } else {
      encoding16 = identityEncoding16(encObj.isName("Identity-V") ? 1 : 0);
    }
    is16 = gTrue;
    readCIDMetrics(desc.getDict());
    ok = gTrue;
    goto done;
  }
  is16 = gTrue;
  charSet16 = coll->charSet;
  readCIDMetrics(desc.getDict());

  // The CMap: embedded, or by name among the built-in ones.
  if (encObj.isStream()) {
    cmap = CMap::parse(&encObj, coll->encodings);
  } else if (!encObj.isName()) {
    error(-1, "Bad encoding for Type 0 font");
    goto done;
  } else if (coll->charSet != charSetAdobeJapan12 && isIdentityEncodingName(&encObj)) {
    encoding16 = identityEncoding16(encObj.isName("Identity-V") ? 1 : 0);
  } else {
    for (int i = 0; coll->encodings[i].name; ++i) {
      if (!strcmp(coll->encodings[i].name, encObj.getName())) {
        encoding16 = coll->encodings[i].enc;
        break;
      }
    }
    if (!encoding16) {
      error(-1, "Unknown encoding '%s' for %s font", encObj.getName(), coll->label);
      goto done;
    }
  }
  // The ToUnicode map is asked by code. Adobe-Japan1 text takes the
  // characters from it only when it is written as UTF-8 and its codes are
  // CIDs or come from an embedded CMap; the other collections always do.
  if (coll->charSet != charSetAdobeJapan12 ||
      (textEncoding == textEncodingUTF8 && (isIdentityEncodingName(&encObj) || cmap))) {
    toUnicode = readToUnicode(fontDict, cache);
  }
  ok = gTrue;

done:
  if (!ok) {
    // A simple font without names: widths only from a /Widths array.
    is16 = gFalse;
    charSet16 = charSetAdobeJapan12;
    encoding16 = nullptr;
    if (cmap) {
      cmap->decRefCnt();
      cmap = nullptr;
    }
    if (toUnicode) {
      toUnicode->decRefCnt();
      toUnicode = nullptr;
    }
    gfree(widths16.exceps);
    widths16.exceps = nullptr;
    widths16.numExceps = 0;
    gfree(widths16.excepsV);
    widths16.excepsV = nullptr;
    widths16.numExcepsV = 0;
    encoding = new FontEncoding();
    makeWidths(fontDict, nullptr, nullptr);
  }
}

const WidthException *GfxFont::findWidthExcep(int cid) const {
  int lo = -1, hi = widths16.numExceps;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (widths16.exceps[mid].last < cid) {
      lo = mid;
    } else if (cid >= widths16.exceps[mid].first) {
      return &widths16.exceps[mid];
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

const VerticalException *GfxFont::findWidthExcepV(int cid) const {
  int lo = -1, hi = widths16.numExcepsV;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (widths16.excepsV[mid].last < cid) {
      lo = mid;
    } else if (cid >= widths16.excepsV[mid].first) {
      return &widths16.excepsV[mid];
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

double GfxFont::getWidth16(int cid) const {
  const WidthException *e = findWidthExcep(cid);
  return e ? e->width : widths16.defWidth;
}

double GfxFont::getHeight16(int cid) const {
  const VerticalException *e = findWidthExcepV(cid);
  return e ? e->height : widths16.defHeight;
}

double GfxFont::getOriginX16(int cid) const {
  const VerticalException *e = findWidthExcepV(cid);
  return e ? e->vx : widths16.defWidth * 0.5;
}

double GfxFont::getOriginY16(int cid) const {
  const VerticalException *e = findWidthExcepV(cid);
  return e ? e->vy : widths16.defVY;
}

//------------------------------------------------------------------------
// GfxFontDict
//------------------------------------------------------------------------

// The /Type entry is required for font dictionaries, but producers leave it
// out and readers accept its absence; only one that says otherwise is
// refused.
static GBool isFontDict(Object *obj) {
  if (!obj->isDict()) {
    return gFalse;
  }
  Object type;
  GBool ok = obj->dictLookup("Type", &type)->isNull() || type.isName("Font");
  type.free();
  return ok;
}

// The id of the next font written directly in a resource dictionary: object
// number -1, which no reference has, and a generation of its own for each
// such font (from 0 up to the largest int, then again from 0).
static int lastDirectFontGen = -1;

GfxFontDict::GfxFontDict(Dict *fontDict, GfxFontCache *cache) {
  Object obj1, obj2;
  numFonts = fontDict->getLength();
  fonts = (GfxFont **)gmalloc(numFonts * (int)sizeof(GfxFont *));
  for (int i = 0; i < numFonts; ++i) {
    fontDict->getValNF(i, &obj1);
    const GfxFont *cached = cache && obj1.isRef() ? cache->findFont(obj1.getRef()) : nullptr;
    const long errCountBefore = errCount;
    if (cached) {
      // The cache's font serves as it is where the tag is its own.
      fonts[i] = cached->matches(fontDict->getKey(i)) ? cached->incRefCnt()
                                                      : new GfxFont(cached, fontDict->getKey(i));
    } else if (obj1.isRef() && isFontDict(obj1.fetch(&obj2))) {
      fonts[i] = new GfxFont(fontDict->getKey(i), obj1.getRef(), obj2.getDict(), cache);
      if (cache && errCount == errCountBefore) {
        cache->addFont(obj1.getRef(), fonts[i]);
      }
    } else if (isFontDict(&obj1)) {
      // A direct font has no reference to be kept under in the document's
      // cache: it is built for each resource dictionary that holds it.
      lastDirectFontGen = lastDirectFontGen == INT_MAX ? 0 : lastDirectFontGen + 1;
      Ref directID = {-1, lastDirectFontGen};
      fonts[i] = new GfxFont(fontDict->getKey(i), directID, obj1.getDict(), cache);
    } else {
      error(-1, "font resource is not a dictionary");
      fonts[i] = nullptr;
    }
    obj2.free();
    obj1.free();
  }
  index = nullptr;
  if (numFonts > maxScannedFonts) {
    index = new std::unordered_map<std::string_view, GfxFont *>();
    index->reserve(numFonts);
    for (int i = 0; i < numFonts; ++i) {
      if (fonts[i]) {
        GString *t = fonts[i]->getTag();
        // emplace keeps the first font of a tag.
        index->emplace(std::string_view(t->getCString(), t->getLength()), fonts[i]);
      }
    }
  }
}

GfxFontDict::~GfxFontDict() {
  delete index;
  for (int i = 0; i < numFonts; ++i) {
    if (fonts[i]) {
      fonts[i]->decRefCnt();
    }
  }
  gfree(fonts);
}

GfxFont *GfxFontDict::lookup(const char *tag) {
  if (index) {
    auto it = index->find(std::string_view(tag));
    return it == index->end() ? nullptr : it->second;
  }
  for (int i = 0; i < numFonts; ++i) {
    if (fonts[i] && fonts[i]->matches(tag)) {
      return fonts[i];
    }
  }
  return nullptr;
}

//------------------------------------------------------------------------
// GfxFontCache
//------------------------------------------------------------------------

GfxFontCache::~GfxFontCache() {
  for (auto &f : fonts) {
    f.second->decRefCnt();
  }
  for (auto &p : programs) {
    delete p.second.name;
    if (p.second.encoding) {
      p.second.encoding->decRefCnt();
    }
  }
  for (auto &m : toUnicodeMaps) {
    m.second->decRefCnt();
  }
}

const GfxFont *GfxFontCache::findFont(Ref ref) const {
  auto it = fonts.find(Key{ref.num, ref.gen, formatUnknown});
  return it == fonts.end() ? nullptr : it->second;
}

void GfxFontCache::addFont(Ref ref, const GfxFont *font) {
  Key key{ref.num, ref.gen, formatUnknown};
  if ((int)fonts.size() >= maxFonts || fonts.count(key)) {
    return;
  }
  // A kept font would keep its ToUnicode map too: only with a kept map.
  if (const ToUnicodeMap *map = font->getToUnicode()) {
    bool kept = false;
    for (const auto &m : toUnicodeMaps) {
      kept = kept || m.second == map;
    }
    if (!kept) {
      return;
    }
  }
  fonts[key] = new GfxFont(font, font->getTag()->getCString());
}

const GfxFontCache::Program *GfxFontCache::findProgram(Ref ref, FontFormat type) const {
  auto it = programs.find(Key{ref.num, ref.gen, type});
  return it == programs.end() ? nullptr : &it->second;
}

void GfxFontCache::addProgram(Ref ref, FontFormat type, const char *name,
                              const FontEncoding *encoding) {
  Key key{ref.num, ref.gen, type};
  if ((int)programs.size() >= maxPrograms || programs.count(key)) {
    return;
  }
  programs[key] = Program{name ? new GString(name) : nullptr, encoding ? encoding->incRefCnt() : nullptr};
}

ToUnicodeMap *GfxFontCache::findToUnicode(Ref ref) const {
  auto it = toUnicodeMaps.find(Key{ref.num, ref.gen, formatUnknown});
  if (it == toUnicodeMaps.end()) {
    return nullptr;
  }
  it->second->incRefCnt();
  return it->second;
}

void GfxFontCache::addToUnicode(Ref ref, ToUnicodeMap *map) {
  Key key{ref.num, ref.gen, formatUnknown};
  long long bytes = map->getMemSize();
  if ((int)toUnicodeMaps.size() >= maxToUnicodeMaps || toUnicodeMaps.count(key) ||
      toUnicodeBytes + bytes > keptToUnicodeBytes) {
    return;
  }
  map->incRefCnt();
  toUnicodeMaps[key] = map;
  toUnicodeBytes += bytes;
}
