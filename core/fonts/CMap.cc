// CMap: reads an embedded CMap stream (a PostScript-like program of which
// only the codespace, CID and notdef blocks, /WMode and usecmap matter) into
// sorted, disjoint code ranges, and decodes codes by bisection. A later
// definition of a code wins over an earlier one, and the CMap's own
// definitions over those of the CMap it uses.
#include "CMap.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "Dict.h"
#include "Error.h"
#include "GfxFont.h"
#include "Object.h"
#include "Stream.h"
#include "gconvert.h"

// The most bytes of a CMap stream that are read: far more than a CMap of
// every 16-bit code takes, and the limit keeps a runaway stream from
// filling memory.
#define maxCMapBytes (1 << 24)

// The most ranges and single codes a CMap keeps (each costs a few dozen
// bytes while it is read).
#define maxCMapEntries (1 << 20)

namespace {

enum TokKind { tokEOF, tokString, tokInt, tokWord, tokName, tokOther };

struct Token {
  TokKind kind;
  std::string text;  // bytes of a hex string, letters of a word or name
  long long num;
};

// Message kinds, each reported at most once per CMap.
enum Problem {
  probCodeSpace,
  probCIDRange,
  probCIDChar,
  probNotdef,
  probUnterminated,
  probTooMany,
  probTooLarge,
  probUnknownUse,
  probTooDeep,
  numProblems
};

static const char *const problemMessages[numProblems] = {
    "Bad codespace range in embedded CMap",
    "Bad cidrange entry in embedded CMap",
    "Bad cidchar entry in embedded CMap",
    "Bad notdef entry in embedded CMap",
    "Embedded CMap ends inside a block",
    "Too many entries in embedded CMap; the rest are ignored",
    "Embedded CMap too large; its end is ignored",
    "Unknown CMap used by embedded CMap",
    "Embedded CMaps use each other too deeply; the rest are ignored",
};

// One piece of the CMap while it is read: codes key..last, the CID of key
// and whether the CIDs go up with the codes.
struct Span {
  unsigned long long last;
  Guint cid;
  GBool inc;
};
typedef std::map<unsigned long long, Span> SpanMap;

// Puts codes first..last over whatever the spans held for them.
static void paint(SpanMap *m, unsigned long long first, unsigned long long last, Guint cid,
                  GBool inc) {
  auto it = m->upper_bound(first);
  if (it != m->begin()) {
    auto prev = std::prev(it);
    if (prev->first < first && prev->second.last >= first) {
      // A span that starts before first: keep its head, and its tail
      // beyond last.
      Span old = prev->second;
      unsigned long long oldFirst = prev->first;
      prev->second.last = first - 1;
      if (old.last > last) {
        Guint tailCid = old.inc ? (Guint)(old.cid + (last + 1 - oldFirst)) : old.cid;
        (*m)[last + 1] = Span{old.last, tailCid, old.inc};
      }
    }
  }
  it = m->lower_bound(first);
  while (it != m->end() && it->first <= last) {
    if (it->second.last > last) {
      Span old = it->second;
      unsigned long long oldFirst = it->first;
      m->erase(it);
      Guint tailCid = old.inc ? (Guint)(old.cid + (last + 1 - oldFirst)) : old.cid;
      (*m)[last + 1] = Span{old.last, tailCid, old.inc};
      break;
    }
    it = m->erase(it);
  }
  (*m)[first] = Span{last, cid, inc};
}

}  // namespace

//------------------------------------------------------------------------
// Parser

class CMapParser {
public:
  CMapParser(CMap *mapA, const GfxFontEnc16Entry *builtinsA) : map(mapA), builtins(builtinsA) {
    memset(reported, 0, sizeof(reported));
  }

  void report(Problem p) {
    if (!reported[p]) {
      reported[p] = gTrue;
      error(-1, "%s", problemMessages[p]);
    }
  }

  // Reads the stream strObj, after the CMap its /UseCMap names.
  void readStream(Object *strObj, int depth);
  // Hands the spans over to the map.
  void finish();

private:
  void run();
  void next(Token *t);
  void readHexString(Token *t);
  void skipLiteralString();
  void codeSpaceBlock();
  void cidBlock(const char *end, GBool range, Problem p, SpanMap *spans);
  GBool blockToken(Token *t, const char *end);
  void useBuiltin(const char *name);
  GBool add(SpanMap *spans, unsigned long long first, unsigned long long last, Guint cid,
            GBool inc);

  CMap *map;
  const GfxFontEnc16Entry *builtins;
  GBool reported[numProblems];
  SpanMap cids, notdefs;
  long entries = 0;
  std::string data;
  size_t pos = 0;
  Token pushed;
  GBool hasPushed = gFalse;
  GBool atEnd = gFalse;
  Token last1, last2;  // the two tokens before the current one
};

void CMapParser::readStream(Object *strObj, int depth) {
  Dict *dict = strObj->streamGetDict();
  Object obj;
  if (dict && dict->lookup("UseCMap", &obj)->isName()) {
    useBuiltin(obj.getName());
  } else if (obj.isStream()) {
    if (depth + 1 < CMap::maxUseDepth) {
      readStream(&obj, depth + 1);
    } else {
      report(probTooDeep);
    }
  }
  obj.free();
  if (dict && dict->lookup("WMode", &obj)->isInt()) {
    map->wMode = obj.getInt() == 1 ? 1 : 0;
  }
  obj.free();

  Stream *str = strObj->getStream();
  data.clear();
  str->reset();
  int c;
  while ((c = str->getChar()) != EOF) {
    if ((int)data.size() >= maxCMapBytes) {
      report(probTooLarge);
      break;
    }
    data += (char)c;
  }
  pos = 0;
  hasPushed = gFalse;
  run();
  data.clear();
}

void CMapParser::useBuiltin(const char *name) {
  if (!strcmp(name, "Identity-H") || !strcmp(name, "Identity-V")) {
    map->parent = identityEncoding16(name[9] == 'V' ? 1 : 0);
    map->wMode = map->parent->wMode;
    return;
  }
  for (int i = 0; builtins && builtins[i].name; ++i) {
    if (!strcmp(builtins[i].name, name)) {
      map->parent = builtins[i].enc;
      map->wMode = map->parent->wMode;
      return;
    }
  }
  report(probUnknownUse);
}

void CMapParser::next(Token *t) {
  if (hasPushed) {
    *t = pushed;
    hasPushed = gFalse;
    return;
  }
  t->text.clear();
  t->num = 0;
  size_t len = data.size();
  while (pos < len) {
    int c = (unsigned char)data[pos];
    if (CMap::isSpaceByte(c)) {
      ++pos;
    } else if (c == '%') {
      while (pos < len && data[pos] != '\n' && data[pos] != '\r') {
        ++pos;
      }
    } else {
      break;
    }
  }
  if (pos >= len) {
    t->kind = tokEOF;
    return;
  }
  int c = (unsigned char)data[pos];
  if (c == '<') {
    if (pos + 1 < len && data[pos + 1] == '<') {
      pos += 2;
      t->kind = tokOther;
      return;
    }
    readHexString(t);
    return;
  }
  if (c == '(') {
    skipLiteralString();
    t->kind = tokOther;
    return;
  }
  if (CMap::isDelimByte(c) && c != '/') {
    ++pos;
    t->kind = tokOther;
    return;
  }
  GBool isName = c == '/';
  if (isName) {
    ++pos;
  }
  size_t start = pos;
  while (pos < len && !CMap::isSpaceByte((unsigned char)data[pos]) &&
         !CMap::isDelimByte((unsigned char)data[pos])) {
    ++pos;
  }
  t->text.assign(data, start, pos - start);
  if (isName) {
    t->kind = tokName;
    return;
  }
  const char *s = t->text.c_str();
  int i = (*s == '-' || *s == '+') ? 1 : 0;
  GBool digits = s[i] != '\0' && t->text.size() <= 18;
  for (int j = i; s[j]; ++j) {
    if (s[j] < '0' || s[j] > '9') {
      digits = gFalse;
      break;
    }
  }
  if (digits) {
    t->kind = tokInt;
    t->num = strtoll(s, nullptr, 10);
  } else {
    t->kind = tokWord;
  }
}

void CMapParser::readHexString(Token *t) {
  ++pos;  // '<'
  t->kind = tokString;
  int hi = -1;
  while (pos < data.size()) {
    int c = (unsigned char)data[pos++];
    if (c == '>') {
      break;
    }
    if (CMap::isSpaceByte(c)) {
      continue;
    }
    int v = hexDigitValue(c);
    if (v < 0) {
      t->kind = tokOther;
      continue;
    }
    if (hi < 0) {
      hi = v;
    } else {
      t->text += (char)((hi << 4) | v);
      hi = -1;
    }
  }
  if (hi >= 0) {
    t->text += (char)(hi << 4);
  }
}

void CMapParser::skipLiteralString() {
  ++pos;  // '('
  int depth = 1;
  while (pos < data.size()) {
    int c = (unsigned char)data[pos++];
    if (c == '\\') {
      ++pos;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return;
    }
  }
}

void CMapParser::run() {
  Token t;
  last1.kind = last2.kind = tokOther;
  for (next(&t); t.kind != tokEOF; next(&t)) {
    if (t.kind == tokWord) {
      if (t.text == "begincodespacerange") {
        codeSpaceBlock();
      } else if (t.text == "begincidrange") {
        cidBlock("endcidrange", gTrue, probCIDRange, &cids);
      } else if (t.text == "begincidchar") {
        cidBlock("endcidchar", gFalse, probCIDChar, &cids);
      } else if (t.text == "beginnotdefrange") {
        cidBlock("endnotdefrange", gTrue, probNotdef, &notdefs);
      } else if (t.text == "beginnotdefchar") {
        cidBlock("endnotdefchar", gFalse, probNotdef, &notdefs);
      } else if (t.text == "usecmap" && last1.kind == tokName) {
        useBuiltin(last1.text.c_str());
      } else if (t.text == "def" && last2.kind == tokName && last2.text == "WMode" &&
                 last1.kind == tokInt) {
        map->wMode = last1.num == 1 ? 1 : 0;
      }
    }
    last2 = last1;
    last1 = t;
  }
}

GBool CMapParser::blockToken(Token *t, const char *end) {
  atEnd = gFalse;
  next(t);
  if (t->kind == tokEOF) {
    report(probUnterminated);
    return gFalse;
  }
  if (t->kind == tokWord) {
    if (t->text == end) {
      atEnd = gTrue;
      return gFalse;
    }
    // Entries hold only strings and integers: a word means the block was
    // never ended, and whatever follows it starts here.
    report(probUnterminated);
    pushed = *t;
    hasPushed = gTrue;
    return gFalse;
  }
  return gTrue;
}

// The value of a code string (1 to 4 bytes); false for any other length.
static GBool codeValue(const Token &t, Guint *code, int *nBytes) {
  return t.kind == tokString && CMap::codeBytes(t.text, code, nBytes);
}

static inline unsigned long long codeKey(Guint code, int nBytes) {
  return ((unsigned long long)nBytes << 32) | code;
}

void CMapParser::codeSpaceBlock() {
  Token lo, hi;
  while (blockToken(&lo, "endcodespacerange")) {
    if (!blockToken(&hi, "endcodespacerange")) {
      if (atEnd) {
        report(probCodeSpace);
      }
      return;
    }
    Guint loCode, hiCode;
    int loLen, hiLen;
    if (!codeValue(lo, &loCode, &loLen) || !codeValue(hi, &hiCode, &hiLen) || loLen != hiLen ||
        loCode > hiCode) {
      report(probCodeSpace);
      continue;
    }
    int shift = 8 * (loLen - 1);
    for (Guint b = loCode >> shift; b <= (hiCode >> shift) && b < 256; ++b) {
      map->codeLen[b] = (Guchar)loLen;
    }
  }
}

GBool CMapParser::add(SpanMap *spans, unsigned long long first, unsigned long long last,
                      Guint cid, GBool inc) {
  if (entries >= maxCMapEntries) {
    report(probTooMany);
    return gFalse;
  }
  ++entries;
  paint(spans, first, last, cid, inc);
  return gTrue;
}

void CMapParser::cidBlock(const char *end, GBool range, Problem p, SpanMap *spans) {
  Token lo, hi, cid;
  while (blockToken(&lo, end)) {
    if (range && !blockToken(&hi, end)) {
      if (atEnd) {
        report(p);
      }
      return;
    }
    if (!blockToken(&cid, end)) {
      if (atEnd) {
        report(p);
      }
      return;
    }
    Guint loCode, hiCode;
    int loLen, hiLen;
    if (!codeValue(lo, &loCode, &loLen)) {
      report(p);
      continue;
    }
    if (range) {
      if (!codeValue(hi, &hiCode, &hiLen) || hiLen != loLen || hiCode < loCode) {
        report(p);
        continue;
      }
    } else {
      hiCode = loCode;
    }
    // CIDs are 0-65535.
    if (cid.kind != tokInt || cid.num < 0 || cid.num > 65535) {
      report(p);
      continue;
    }
    // A range whose CIDs would pass 65535 keeps the codes that stay below.
    unsigned long long top = (unsigned long long)loCode + (65535 - (Guint)cid.num);
    if (spans == &cids && hiCode > top) {
      hiCode = (Guint)top;
    }
    if (!map->codeLen[loCode >> (8 * (loLen - 1))]) {
      // No codespace range says how long codes with this first byte are:
      // as long as this one.
      map->codeLen[loCode >> (8 * (loLen - 1))] = (Guchar)loLen;
    }
    if (!add(spans, codeKey(loCode, loLen), codeKey(hiCode, loLen), (Guint)cid.num,
             spans == &cids)) {
      return;
    }
  }
}

void CMapParser::finish() {
  for (int k = 0; k < 2; ++k) {
    SpanMap &m = k == 0 ? cids : notdefs;
    std::vector<CMap::Piece> &out = k == 0 ? map->pieces : map->notdefs;
    out.reserve(m.size());
    for (const auto &e : m) {
      out.push_back(CMap::Piece{e.first, e.second.last, e.second.cid, e.second.inc});
    }
  }
}

//------------------------------------------------------------------------
// CMap

CMap::CMap() : refCnt(1), wMode(0), parent(nullptr) { memset(codeLen, 0, sizeof(codeLen)); }

CMap *CMap::parse(Object *strObj, const GfxFontEnc16Entry *builtins) {
  CMap *map = new CMap();
  CMapParser parser(map, builtins);
  if (strObj->isStream()) {
    parser.readStream(strObj, 0);
  }
  parser.finish();
  return map;
}

void CMap::decRefCnt() {
  if (--refCnt == 0) {
    delete this;
  }
}

int CMap::find(const std::vector<Piece> &list, unsigned long long key) {
  // The last piece whose first code is not above key.
  size_t lo = 0, hi = list.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (list[mid].first <= key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0 || list[lo - 1].last < key) {
    return -1;
  }
  const Piece &p = list[lo - 1];
  return (int)(p.inc ? p.cid + (key - p.first) : p.cid);
}

int CMap::decode(const Guchar *p, int n, Guint *code, int *cid) const {
  int len = codeLen[p[0]];
  if (!len) {
    if (parent) {
      return decodeCode16(parent, p, n, code, cid);
    }
    // A first byte that no range and no entry knows: a one-byte code.
    len = 1;
  }
  Guint c = 0;
  for (int i = 0; i < len; ++i) {
    c = (c << 8) | (i < n ? p[i] : 0);
  }
  *code = c;
  int taken = len < n ? len : n;
  unsigned long long key = codeKey(c, len);
  int v = find(pieces, key);
  if (v >= 0) {
    *cid = v;
    return taken;
  }
  if (parent && (parent->codeLen[p[0]] == len || (len == 1 && parent->codeLen[p[0]] <= 1))) {
    Guint parentCode;
    decodeCode16(parent, p, n, &parentCode, cid);
    if (*cid) {
      return taken;
    }
  }
  v = find(notdefs, key);
  *cid = v >= 0 ? v : 0;
  return taken;
}
