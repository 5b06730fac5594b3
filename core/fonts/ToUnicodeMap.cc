// ToUnicodeMap: reads the codespacerange, bfchar and bfrange blocks of a
// ToUnicode CMap (a PostScript-like program of which only these blocks
// matter) into sorted code ranges, and looks codes up by bisection.
#include "ToUnicodeMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CMap.h"
#include "Error.h"
#include "Stream.h"
#include "gconvert.h"

// The most bytes of a CMap stream that are read: far more than a map of
// every 16-bit code takes, and the limit keeps a runaway stream from
// filling memory.
#define maxCMapBytes (1 << 24)

// The most ranges and single codes a map keeps (each costs a few bytes).
#define maxMapEntries (1 << 20)

// The most codespace ranges a map keeps; real maps have a handful.
#define maxCodeSpaces 256

// The largest Unicode code point.
#define maxCodePoint 0x10FFFF

//------------------------------------------------------------------------
// Tokens

namespace {

enum TokKind { tokEOF, tokString, tokInt, tokWord, tokName, tokArrayStart, tokArrayEnd, tokOther };

struct Token {
  TokKind kind;
  std::string text;  // bytes of a string, letters of a word or name
  long long num;
};

// Message kinds, each reported at most once per map.
enum Problem {
  probCodeSpace,
  probBfChar,
  probBfRange,
  probUnterminated,
  probTooMany,
  probTooLong,
  probTooLarge,
  numProblems
};

static const char *const problemMessages[numProblems] = {
    "Bad codespace range in ToUnicode CMap",
    "Bad bfchar entry in ToUnicode CMap",
    "Bad bfrange entry in ToUnicode CMap",
    "ToUnicode CMap ends inside a block",
    "Too many entries in ToUnicode CMap; the rest are ignored",
    "Value too long in ToUnicode CMap; it is cut short",
    "ToUnicode CMap too large; its end is ignored",
};

}  // namespace

//------------------------------------------------------------------------
// Parser

class ToUnicodeParser {
public:
  ToUnicodeParser(const char *dataA, int lenA, ToUnicodeMap *mapA)
      : data(dataA), len(lenA), pos(0), map(mapA) {
    memset(reported, 0, sizeof(reported));
  }

  void report(Problem p) {
    if (!reported[p]) {
      reported[p] = gTrue;
      error(-1, "%s", problemMessages[p]);
    }
  }

  void run();

private:
  void next(Token *t);
  void readHexString(Token *t);
  void readLiteralString(Token *t);
  void codeSpaceBlock();
  void bfCharBlock();
  void bfRangeBlock();
  // Hands back the next entry token of a block that ends with the word
  // end. False at that word, and (reported) at the end of the data or any
  // other word, which is kept for the next read.
  GBool blockToken(Token *t, const char *end);
  GBool addRange(Guint first, Guint last, const std::string &value, Problem p);

  const char *data;
  int len;
  int pos;
  ToUnicodeMap *map;
  GBool reported[numProblems];
  Token pushed;
  GBool hasPushed = gFalse;
  GBool atEnd = gFalse;  // the last blockToken stopped at its end word
};

void ToUnicodeParser::next(Token *t) {
  if (hasPushed) {
    *t = pushed;
    hasPushed = gFalse;
    return;
  }
  t->text.clear();
  t->num = 0;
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
    readLiteralString(t);
    return;
  }
  if (c == '[') {
    ++pos;
    t->kind = tokArrayStart;
    return;
  }
  if (c == ']') {
    ++pos;
    t->kind = tokArrayEnd;
    return;
  }
  if (c == '>' || c == ')' || c == '{' || c == '}') {
    pos += (c == '>' && pos + 1 < len && data[pos + 1] == '>') ? 2 : 1;
    t->kind = tokOther;
    return;
  }
  GBool isName = c == '/';
  if (isName) {
    ++pos;
  }
  int start = pos;
  while (pos < len && !CMap::isSpaceByte((unsigned char)data[pos]) &&
         !CMap::isDelimByte((unsigned char)data[pos])) {
    ++pos;
  }
  t->text.assign(data + start, pos - start);
  if (isName) {
    t->kind = tokName;
    return;
  }
  // An integer is optional sign and digits; anything else is a word.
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
    t->kind = t->text.empty() ? tokOther : tokWord;
    if (t->text.empty()) {
      ++pos;  // a stray delimiter byte
    }
  }
}

void ToUnicodeParser::readHexString(Token *t) {
  ++pos;  // '<'
  t->kind = tokString;
  int hi = -1;
  while (pos < len) {
    int c = (unsigned char)data[pos++];
    if (c == '>') {
      break;
    }
    if (CMap::isSpaceByte(c)) {
      continue;
    }
    int v = hexDigitValue(c);
    if (v < 0) {
      // Not a hex string after all: the token is unusable.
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
  // An odd last digit stands for its high half, as in any PDF hex string.
  if (hi >= 0) {
    t->text += (char)(hi << 4);
  }
}

void ToUnicodeParser::readLiteralString(Token *t) {
  ++pos;  // '('
  t->kind = tokString;
  int depth = 1;
  while (pos < len) {
    int c = (unsigned char)data[pos++];
    if (c == '\\' && pos < len) {
      int e = (unsigned char)data[pos++];
      switch (e) {
      case 'n': t->text += '\n'; break;
      case 'r': t->text += '\r'; break;
      case 't': t->text += '\t'; break;
      case 'b': t->text += '\b'; break;
      case 'f': t->text += '\f'; break;
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0';
          for (int k = 0; k < 2 && pos < len && data[pos] >= '0' && data[pos] <= '7'; ++k) {
            v = v * 8 + (data[pos++] - '0');
          }
          t->text += (char)v;
        } else if (e != '\r' && e != '\n') {
          t->text += (char)e;
        }
      }
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return;
    }
    t->text += (char)c;
  }
}

GBool ToUnicodeParser::blockToken(Token *t, const char *end) {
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
    // Entries hold only strings and arrays: a word means the block was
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

void ToUnicodeParser::codeSpaceBlock() {
  Token lo, hi;
  while (blockToken(&lo, "endcodespacerange")) {
    if (!blockToken(&hi, "endcodespacerange")) {
      if (atEnd) {
        report(probCodeSpace);
      }
      return;
    }
    Guint loCode = 0, hiCode = 0;
    int loLen, hiLen;
    if (!codeValue(lo, &loCode, &loLen) || !codeValue(hi, &hiCode, &hiLen) || loLen != hiLen ||
        loCode > hiCode) {
      report(probCodeSpace);
      continue;
    }
    if ((int)map->codeSpaces.size() >= maxCodeSpaces) {
      report(probTooMany);
      continue;
    }
    map->codeSpaces.push_back({loLen, loCode, hiCode});
  }
}

GBool ToUnicodeParser::addRange(Guint first, Guint last, const std::string &value, Problem p) {
  // UTF-16BE, surrogate pairs joined; a lone surrogate or odd byte makes
  // the value unusable.
  Guint cps[maxUnicodeLen];
  int n = 0;
  size_t nBytes = value.size();
  if (nBytes == 0 || (nBytes & 1)) {
    report(p);
    return gTrue;
  }
  for (size_t i = 0; i + 1 < nBytes; i += 2) {
    Guint u = ((Guint)(unsigned char)value[i] << 8) | (unsigned char)value[i + 1];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= nBytes) {
        report(p);
        return gTrue;
      }
      Guint u2 = ((Guint)(unsigned char)value[i + 2] << 8) | (unsigned char)value[i + 3];
      if (u2 < 0xDC00 || u2 > 0xDFFF) {
        report(p);
        return gTrue;
      }
      u = 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      report(p);
      return gTrue;
    }
    if (n == maxUnicodeLen) {
      report(probTooLong);
      break;
    }
    cps[n++] = u;
  }
  // A value that follows on from the previous definition's, code for code
  // (incrementing), or repeats it (one code at a time), widens that range:
  // no other definition came between them.
  if (!map->ranges.empty()) {
    ToUnicodeMap::Range &prev = map->ranges.back();
    if (prev.len == n && (unsigned long long)prev.last + 1 == first &&
        std::equal(cps, cps + n - 1, map->pool.begin() + prev.pool)) {
      Guint prevLast = map->pool[prev.pool + n - 1];
      if (prev.inc && (unsigned long long)prevLast + (first - prev.base) == cps[n - 1]) {
        prev.last = last;
        return gTrue;
      }
      if ((!prev.inc || prev.first == prev.last) && first == last && prevLast == cps[n - 1]) {
        prev.inc = false;
        prev.last = last;
        return gTrue;
      }
    }
  }
  if ((int)map->ranges.size() >= maxMapEntries) {
    report(probTooMany);
    return gFalse;
  }
  if (!map->charge((long long)sizeof(ToUnicodeMap::Range) + n * (long long)sizeof(Guint))) {
    return gFalse;
  }
  ToUnicodeMap::Range r;
  r.first = first;
  r.last = last;
  r.base = first;
  r.pool = (Guint)map->pool.size();
  r.len = (unsigned char)n;
  r.inc = true;
  r.order = (int)map->ranges.size();
  map->pool.insert(map->pool.end(), cps, cps + n);
  map->ranges.push_back(r);
  return gTrue;
}

void ToUnicodeParser::bfCharBlock() {
  Token src, dst;
  while (blockToken(&src, "endbfchar")) {
    if (!blockToken(&dst, "endbfchar")) {
      if (atEnd) {
        report(probBfChar);
      }
      return;
    }
    Guint code;
    int nBytes;
    if (!codeValue(src, &code, &nBytes) || dst.kind != tokString) {
      report(probBfChar);
      continue;
    }
    if (!addRange(code, code, dst.text, probBfChar)) {
      return;
    }
  }
}

void ToUnicodeParser::bfRangeBlock() {
  Token lo, hi, dst;
  while (blockToken(&lo, "endbfrange")) {
    if (!blockToken(&hi, "endbfrange") || !blockToken(&dst, "endbfrange")) {
      if (atEnd) {
        report(probBfRange);
      }
      return;
    }
    Guint loCode = 0, hiCode = 0;
    int loLen, hiLen;
    GBool good = codeValue(lo, &loCode, &loLen) && codeValue(hi, &hiCode, &hiLen) &&
                 loLen == hiLen && loCode <= hiCode;
    if (dst.kind == tokString) {
      if (!good) {
        report(probBfRange);
      } else if (!addRange(loCode, hiCode, dst.text, probBfRange)) {
        return;
      }
    } else if (dst.kind == tokArrayStart) {
      // One value per code, for as many codes as both the range and the
      // array have.
      Token elem;
      Guint code = loCode;
      GBool more = good;
      while (1) {
        next(&elem);
        if (elem.kind == tokArrayEnd) {
          break;
        }
        if (elem.kind == tokEOF || elem.kind == tokWord) {
          report(probUnterminated);
          pushed = elem;
          hasPushed = elem.kind == tokWord;
          return;
        }
        if (elem.kind != tokString) {
          report(probBfRange);
          continue;
        }
        if (more) {
          if (!addRange(code, code, elem.text, probBfRange)) {
            return;
          }
          if (code == hiCode) {
            more = gFalse;
          } else {
            ++code;
          }
        }
      }
      if (!good) {
        report(probBfRange);
      }
    } else {
      report(probBfRange);
    }
  }
}

void ToUnicodeParser::run() {
  Token t;
  while (1) {
    next(&t);
    if (t.kind == tokEOF) {
      break;
    }
    if (t.kind != tokWord) {
      continue;
    }
    if (t.text == "begincodespacerange") {
      codeSpaceBlock();
    } else if (t.text == "beginbfchar") {
      bfCharBlock();
    } else if (t.text == "beginbfrange") {
      bfRangeBlock();
    }
  }
}

//------------------------------------------------------------------------
// ToUnicodeMap

ToUnicodeMap *ToUnicodeMap::parse(const char *data, int len,
                                   const std::shared_ptr<ToUnicodeBudget> &budget) {
  ToUnicodeMap *map = new ToUnicodeMap();
  map->budget = budget;
  ToUnicodeParser parser(data, len, map);
  parser.run();
  map->finish();
  // The budget holds what the map keeps, now that it is complete.
  map->ranges.shrink_to_fit();
  map->pool.shrink_to_fit();
  if (map->budget) {
    long long size = map->getMemSize();
    map->budget->bytesLeft += map->charged - size;
    map->charged = size;
  }
  return map;
}

ToUnicodeMap *ToUnicodeMap::parse(Stream *str, const std::shared_ptr<ToUnicodeBudget> &budget) {
  std::string buf;
  str->reset();
  int c;
  GBool tooLarge = gFalse;
  while ((c = str->getChar()) != EOF) {
    if ((int)buf.size() >= maxCMapBytes) {
      tooLarge = gTrue;
      break;
    }
    buf += (char)c;
  }
  if (tooLarge) {
    error(-1, "%s", problemMessages[probTooLarge]);
  }
  return parse(buf.data(), (int)buf.size(), budget);
}

ToUnicodeMap::~ToUnicodeMap() {
  if (budget) {
    budget->bytesLeft += charged;
  }
}

long long ToUnicodeMap::getMemSize() const {
  return (long long)sizeof(*this) + (long long)ranges.capacity() * (long long)sizeof(Range) +
         (long long)pool.capacity() * (long long)sizeof(Guint) +
         (long long)codeSpaces.capacity() * (long long)sizeof(CodeSpace);
}

GBool ToUnicodeMap::charge(long long bytes) {
  if (!budget) {
    return gTrue;
  }
  if (budget->bytesLeft < bytes) {
    if (!budget->reported) {
      budget->reported = gTrue;
      error(-1, "ToUnicode maps take more than %lld MiB; the rest of their entries is dropped",
            budget->limit >> 20);
    }
    return gFalse;
  }
  budget->bytesLeft -= bytes;
  charged += bytes;
  return gTrue;
}

void ToUnicodeMap::decRefCnt() {
  if (--refCnt == 0) {
    delete this;
  }
}

void ToUnicodeMap::finish() {
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const Range &a, const Range &b) { return a.first < b.first; });
  GBool overlapping = gFalse;
  Guint maxLast = 0;
  for (size_t i = 0; i < ranges.size() && !overlapping; ++i) {
    overlapping = i > 0 && ranges[i].first <= maxLast;
    maxLast = std::max(maxLast, ranges[i].last);
  }
  if (!overlapping) {
    return;
  }
  // A code defined more than once takes its latest definition. Sweep the
  // codes from low to high with the ranges that cover them in a heap by
  // definition order; each piece of codes between two range ends belongs
  // to the latest range that covers it.
  std::vector<unsigned long long> cuts;
  cuts.reserve(2 * ranges.size());
  for (const Range &r : ranges) {
    cuts.push_back(r.first);
    cuts.push_back((unsigned long long)r.last + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  auto later = [this](int a, int b) { return ranges[a].order < ranges[b].order; };
  std::vector<int> heap;
  std::vector<Range> pieces;
  size_t next = 0;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    unsigned long long lo = cuts[k], hi = cuts[k + 1] - 1;
    while (next < ranges.size() && ranges[next].first <= lo) {
      heap.push_back((int)next++);
      std::push_heap(heap.begin(), heap.end(), later);
    }
    while (!heap.empty() && ranges[heap.front()].last < lo) {
      std::pop_heap(heap.begin(), heap.end(), later);
      heap.pop_back();
    }
    if (heap.empty()) {
      continue;
    }
    const Range &r = ranges[heap.front()];
    if (!pieces.empty() && pieces.back().order == r.order &&
        (unsigned long long)pieces.back().last + 1 == lo) {
      pieces.back().last = (Guint)hi;
    } else {
      Range piece = r;
      piece.first = (Guint)lo;
      piece.last = (Guint)hi;
      pieces.push_back(piece);
    }
  }
  ranges.swap(pieces);
}

const ToUnicodeMap::Range *ToUnicodeMap::find(Guint code) const {
  // The last range whose first code is not above code.
  size_t lo = 0, hi = ranges.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (ranges[mid].first <= code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0 || ranges[lo - 1].last < code) {
    return nullptr;
  }
  return &ranges[lo - 1];
}

int ToUnicodeMap::mapToUnicode(Guint code, Guint *u) const {
  const Range *r = find(code);
  if (!r || r->len == 0) {
    return 0;
  }
  for (int i = 0; i < r->len; ++i) {
    u[i] = pool[r->pool + i];
  }
  // An incrementing range raises the last code point with the code.
  unsigned long long last = (unsigned long long)u[r->len - 1] + (r->inc ? code - r->base : 0);
  if (last > maxCodePoint) {
    return 0;
  }
  u[r->len - 1] = (Guint)last;
  return r->len;
}

int ToUnicodeMap::getCodeLen(int b) const {
  for (const CodeSpace &cs : codeSpaces) {
    int shift = 8 * (cs.len - 1);
    int loB = (int)(cs.lo >> shift) & 0xff;
    int hiB = (int)(cs.hi >> shift) & 0xff;
    if (b >= loB && b <= hiB) {
      return cs.len;
    }
  }
  return 0;
}
