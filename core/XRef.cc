#include "XRef.h"

#include <climits>
#include <cstring>
#include <set>

#include "Error.h"
#include "GfxFont.h"
#include "Lexer.h"
#include "Parser.h"
#include "Stream.h"

XRef *xref = nullptr;

// Chosen: fetches nested more than 8 deep yield null, because only a loop
// (a stream whose Length refers back to itself) nests them further and each
// level parses a new object.
static const int maxFetchDepth = 8;

// PDF's own limit on the number of indirect objects in a file.
static const int maxPDFObjNum = 8388607;

static inline GBool isWhite(int c) { return Lexer::isSpace(c); }

static inline GBool isDigit(int c) { return c >= '0' && c <= '9'; }

// Text to integer as the runtime's conversion does it (leading white space,
// an optional sign, digits), but saturating at the int range instead of
// overflowing.
static int textToInt(const char *p) {
  while (isWhite((unsigned char)*p)) {
    ++p;
  }
  GBool neg = gFalse;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  long long x = 0;
  for (; isDigit(*p); ++p) {
    if (x <= INT_MAX) {
      x = x * 10 + (*p - '0');
    }
  }
  if (neg) {
    x = -x;
  }
  return x > INT_MAX ? INT_MAX : x < INT_MIN ? INT_MIN : (int)x;
}

// Parses a new FileStream at pos (to the end of the file) and returns its
// parser; the caller deletes it.
static Parser *parserAt(FILE *file, int pos) {
  Object none;
  none.initNull();
  return new Parser(new Lexer(new FileStream(file, pos, -1, &none)));
}

XRef::XRef(FileStream *str)
    : file(str->getFile()), start(str->getStart()), entries(nullptr), size(0), rootNum(-1),
      rootGen(-1), ok(gTrue), fileLength(0), fetchDepth(0), fontCache(nullptr) {
  static long long lastSerial = 0;
  serial = ++lastSerial;
  // Nothing parsed while the table is built may resolve references.
  XRef *oldXref = xref;
  xref = nullptr;

  fseek(file, 0, SEEK_END);
  fileLength = ftell(file);

  int pos = readTrailer(str);
  if (pos > 0) {
    entries = (XRefEntry *)gmalloc(size * (int)sizeof(XRefEntry));
    for (int i = 0; i < size; ++i) {
      entries[i].offset = -1;
      entries[i].gen = 0;
      entries[i].used = gFalse;
    }
    // Chosen: a Prev that leads back to a section already read ends the
    // chain, because following it would never end.
    std::set<int> visited;
    GBool more = gTrue;
    while (more && visited.insert(pos).second) {
      more = readXRef(str, &pos);
    }
    if (!ok) {
      ok = constructXRef(str);
    }
  } else {
    ok = constructXRef(str);
  }

  if (!ok) {
    xref = oldXref;
    return;
  }
  xref = this;
  if (checkEncrypted()) {
    ok = gFalse;
    xref = oldXref;
  }
}

XRef::~XRef() {
  delete fontCache;
  gfree(entries);
  trailerDict.free();
  if (xref == this) {
    xref = nullptr;
  }
}

GfxFontCache *XRef::getFontCache() {
  if (!fontCache) {
    fontCache = new GfxFontCache();
  }
  return fontCache;
}

// Chosen: the table holds at most max(65536, file length) entries and never
// more than PDF's object limit, because a single number (a trailer's Size,
// an object header in a damaged file) could otherwise make it enormous; a
// genuine file cannot need more entries than it has bytes.
int XRef::maxObjNum() const {
  long long n = fileLength > 65535 ? fileLength : 65535;
  return n > maxPDFObjNum ? maxPDFObjNum : (int)n;
}

// Reads the last trailer: finds startxref in the last 1024 bytes, checks
// that "xref" stands at its offset, skips the section's entries to its
// trailer and parses that. Returns the newest section's offset, 0 on
// failure.
int XRef::readTrailer(FileStream *str) {
  char buf[1025];
  str->setPos(-1024);
  int n;
  for (n = 0; n < 1024; ++n) {
    int c = str->getChar();
    if (c == EOF) {
      break;
    }
    buf[n] = (char)c;
  }
  buf[n] = '\0';

  int i;
  for (i = n - 9; i >= 0; --i) {
    if (!strncmp(&buf[i], "startxref", 9)) {
      break;
    }
  }
  if (i < 0) {
    return 0;
  }
  const char *p = &buf[i + 9];
  while (isWhite((unsigned char)*p)) {
    ++p;
  }
  int pos = textToInt(p);
  // Chosen: a negative offset fails like 0, because it would count from the
  // end of the file.
  if (pos <= 0 || (long long)start + pos > INT_MAX) {
    return 0;
  }

  str->setPos(start + pos);
  char key[4];
  for (i = 0; i < 4; ++i) {
    key[i] = (char)str->getChar();
  }
  if (strncmp(key, "xref", 4)) {
    return 0;
  }

  // Every entry is exactly 20 bytes, so the trailer is found by skipping
  // over the subsections without parsing them.
  long long pos1 = pos + 4;
  char sub[36];
  for (;;) {
    if (start + pos1 > INT_MAX) {
      return 0;
    }
    str->setPos((int)(start + pos1));
    for (i = 0; i < 35; ++i) {
      int c = str->getChar();
      if (c == EOF) {
        return 0;
      }
      sub[i] = (char)c;
    }
    sub[35] = '\0';
    if (!strncmp(sub, "trailer", 7)) {
      break;
    }
    p = sub;
    while (isWhite((unsigned char)*p)) {
      ++p;
    }
    while (isDigit(*p)) {
      ++p;
    }
    while (isWhite((unsigned char)*p)) {
      ++p;
    }
    long long count = 0;
    for (; isDigit(*p); ++p) {
      if (count < INT_MAX) {
        count = count * 10 + (*p - '0');
      }
    }
    while (isWhite((unsigned char)*p)) {
      ++p;
    }
    if (p == sub) {
      return 0;
    }
    pos1 += (p - sub) + count * 20;
  }
  pos1 += 7;
  if (start + pos1 > INT_MAX) {
    return 0;
  }

  Parser *parser = parserAt(file, (int)(start + pos1));
  trailerDict.free();
  parser->getObj(&trailerDict);
  delete parser;
  if (!trailerDict.isDict()) {
    return 0;
  }
  Object obj;
  trailerDict.dictLookupNF("Size", &obj);
  if (!obj.isInt()) {
    obj.free();
    return 0;
  }
  size = obj.getInt();
  obj.free();
  if (size < 0) {
    size = 0;
  } else if (size > maxObjNum() + 1) {
    size = maxObjNum() + 1;
  }
  trailerDict.dictLookupNF("Root", &obj);
  if (!obj.isRef()) {
    obj.free();
    return 0;
  }
  rootNum = obj.getRefNum();
  rootGen = obj.getRefGen();
  obj.free();
  return pos;
}

// Reads the decimal digits of a subsection header (at most 20; the byte
// that ends them is consumed). False when there is no digit.
static GBool readHeaderNumber(FileStream *str, long long *val) {
  int n = 0;
  long long x = 0;
  int c;
  while (n < 20 && isDigit(c = str->getChar())) {
    if (x < INT_MAX) {
      x = x * 10 + (c - '0');
    }
    ++n;
  }
  *val = x;
  return n > 0;
}

static void skipWhite(FileStream *str) {
  while (isWhite(str->lookChar())) {
    str->getChar();
  }
}

// Reads the section at *pos into the entries that no newer section has
// supplied. Returns whether a previous section follows, with *pos set to
// its offset. A section that cannot be read sets ok to false.
GBool XRef::readXRef(FileStream *str, int *pos) {
  if (*pos < 0 || (long long)start + *pos > INT_MAX) {
    ok = gFalse;
    return gFalse;
  }
  str->setPos(start + *pos);
  int c;
  while ((c = str->getChar()) != EOF && isWhite(c)) {
  }
  char key[4];
  key[0] = (char)c;
  for (int i = 1; i < 4; ++i) {
    key[i] = (char)str->getChar();
  }
  if (strncmp(key, "xref", 4)) {
    ok = gFalse;
    return gFalse;
  }

  for (;;) {
    skipWhite(str);
    if (str->lookChar() == 't') {
      break;
    }
    long long first, count;
    if (!readHeaderNumber(str, &first)) {
      ok = gFalse;
      return gFalse;
    }
    skipWhite(str);
    if (!readHeaderNumber(str, &count)) {
      ok = gFalse;
      return gFalse;
    }
    skipWhite(str);
    for (long long num = first; num < first + count; ++num) {
      char entry[21];
      for (int j = 0; j < 20; ++j) {
        if ((c = str->getChar()) == EOF) {
          ok = gFalse;
          return gFalse;
        }
        entry[j] = (char)c;
      }
      // Only entries still unsupplied are set: the newest section wins.
      if (num < size && entries[num].offset == -1) {
        XRefEntry &e = entries[num];
        if (entry[17] == 'n') {
          e.used = gTrue;
        } else if (entry[17] == 'f') {
          e.used = gFalse;
        } else {
          ok = gFalse;
          return gFalse;
        }
        entry[10] = '\0';
        e.offset = textToInt(entry);
        entry[16] = '\0';
        e.gen = textToInt(&entry[11]);
      }
    }
  }

  Parser *parser = parserAt(file, str->getPos());
  Object obj;
  parser->getObj(&obj);
  if (!obj.isCmd("trailer")) {
    obj.free();
    delete parser;
    ok = gFalse;
    return gFalse;
  }
  obj.free();
  parser->getObj(&obj);
  delete parser;
  if (!obj.isDict()) {
    obj.free();
    ok = gFalse;
    return gFalse;
  }
  Object prev;
  obj.dictLookupNF("Prev", &prev);
  GBool more = prev.isInt();
  if (more) {
    *pos = prev.getInt();
  }
  prev.free();
  obj.free();
  return more;
}

// Rebuilds the table by scanning the file line by line for "num gen obj"
// headers and trailers. True when a trailer with a Root was found.
GBool XRef::constructXRef(FileStream *str) {
  gfree(entries);
  entries = nullptr;
  size = 0;
  error(0, "PDF file is damaged - attempting to reconstruct xref table...");
  GBool gotRoot = gFalse;
  int limit = maxObjNum();

  str->reset();
  char buf[256];
  for (;;) {
    int pos = str->getPos();
    if (!str->getLine(buf, sizeof(buf))) {
      break;
    }
    const char *p = buf;

    if (!strncmp(p, "trailer", 7)) {
      // The dictionary starts after the keyword and the byte that follows it.
      Parser *parser = parserAt(file, pos + 8);
      trailerDict.free();
      parser->getObj(&trailerDict);
      delete parser;
      if (trailerDict.isDict()) {
        Object obj;
        trailerDict.dictLookupNF("Root", &obj);
        if (obj.isRef()) {
          rootNum = obj.getRefNum();
          rootGen = obj.getRefGen();
          gotRoot = gTrue;
        }
        obj.free();
      }

    } else if (isDigit(*p)) {
      int num = textToInt(p);
      do {
        ++p;
      } while (isDigit(*p));
      if (!isWhite((unsigned char)*p)) {
        continue;
      }
      do {
        ++p;
      } while (isWhite((unsigned char)*p));
      if (!isDigit(*p)) {
        continue;
      }
      int gen = textToInt(p);
      do {
        ++p;
      } while (isDigit(*p));
      if (!isWhite((unsigned char)*p)) {
        continue;
      }
      do {
        ++p;
      } while (isWhite((unsigned char)*p));
      if (strncmp(p, "obj", 3) || num > limit) {
        continue;
      }
      if (num >= size) {
        // The smallest multiple of 256 above num.
        int newSize = (num + 256) & ~255;
        entries = (XRefEntry *)grealloc(entries, newSize * (int)sizeof(XRefEntry));
        for (int i = size; i < newSize; ++i) {
          entries[i].offset = -1;
          entries[i].gen = 0;
          entries[i].used = gFalse;
        }
        size = newSize;
      }
      // The highest generation wins; among equal ones the last in the file.
      XRefEntry &e = entries[num];
      if (!e.used || gen >= e.gen) {
        e.offset = pos - start;
        e.gen = gen;
        e.used = gTrue;
      }
    }
  }

  if (!gotRoot) {
    error(-1, "Couldn't find trailer dictionary");
    return gFalse;
  }
  return gTrue;
}

GBool XRef::checkEncrypted() {
  if (!trailerDict.isDict()) {
    return gFalse;
  }
  Object obj;
  trailerDict.dictLookup("Encrypt", &obj);
  GBool encrypted = !obj.isNull();
  obj.free();
  if (encrypted) {
    error(-1, "PDF file is encrypted and cannot be displayed");
    error(-1, "* Decryption support is currently not included in vellix");
    error(-1, "* due to legal restrictions: the U.S.A. still has bogus");
    error(-1, "* export controls on cryptography software.");
  }
  return encrypted;
}

Object *XRef::fetch(int num, int gen, Object *obj) {
  if (num < 0 || num >= size || entries[num].gen != gen || entries[num].offset < 0 ||
      (long long)start + entries[num].offset > INT_MAX || fetchDepth >= maxFetchDepth) {
    return obj->initNull();
  }
  ++fetchDepth;
  // The header "num gen obj" alone decides; the in-use flag is not consulted.
  Parser *parser = parserAt(file, start + entries[num].offset);
  Object obj1, obj2, obj3;
  parser->getObj(&obj1);
  parser->getObj(&obj2);
  parser->getObj(&obj3);
  if (obj1.isInt() && obj1.getInt() == num && obj2.isInt() && obj2.getInt() == gen &&
      obj3.isCmd("obj")) {
    parser->getObj(obj);
  } else {
    obj->initNull();
  }
  obj1.free();
  obj2.free();
  obj3.free();
  // Deleting the parser deletes its FileStream, which puts the shared file
  // position back.
  delete parser;
  --fetchDepth;
  return obj;
}

Object *XRef::getDocInfo(Object *obj) {
  if (!trailerDict.isDict()) {
    return obj->initNull();
  }
  return trailerDict.dictLookup("Info", obj);
}
