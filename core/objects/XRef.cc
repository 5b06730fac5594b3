#include "XRef.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <unordered_map>

#include "Error.h"
#include "Lexer.h"
#include "Parser.h"
#include "SecurityHandler.h"
#include "Stream.h"
#include "XRefScan.h"

XRef *xref = nullptr;

// Fetches nested more than 8 deep yield null: only a loop (a stream whose
// Length refers back to itself) nests them further, and each level parses a
// new object.
static const int maxFetchDepth = 8;

// Fetches made inside one outermost fetch beyond 64 yield null, reported
// once: a valid object needs a few (an indirect Length, an object stream and
// its Length), while objects whose parsing fetches further Lengths at every
// level would otherwise multiply the work at each level.
static const int maxNestedFetches = 64;

// Decoded object streams kept per document: reading one page touches a few
// object streams, each for many of its objects.
static const size_t objStmCacheSize = 4;

// Bytes of one decoded object stream that are kept (64 MiB; producers write
// object streams of kilobytes): the cache holds at most four such streams.
static const size_t maxObjStmBytes = 64u << 20;

// Bytes of object streams decoded per document: at least 1 GiB, and 64
// times the file's length, so that objects spread over more object streams
// than are kept cannot make one file decode its object streams again
// without end; a document read in page order decodes each a few times.
static const long long minObjStmBudget = 1LL << 30;

// Entries read from all cross-reference streams of a document together: a
// document has at most about 8.4 million objects, and a few sections each.
static const long long maxXRefStmEntries = 1LL << 26;

// PDF's own limit on the number of indirect objects in a file.
static const int maxPDFObjNum = 8388607;

namespace {

// A range of a decoded object stream, which it shares. It has no file and
// no file position (getPos() is -1), so the parser makes no stream objects
// over it: an object stream holds none.
class ObjStmStream : public Stream {
public:
  ObjStmStream(std::shared_ptr<const std::string> dataA, size_t begin, size_t end)
      : data(std::move(dataA)), p0((const Guchar *)data->data() + begin),
        pEnd((const Guchar *)data->data() + end) {
    reset();
  }
  FilterKind getKind() override { return filterNone; }
  // The whole range is the buffer.
  void reset() override {
    bufPtr = p0;
    bufEnd = pEnd;
  }
  int getPos() override { return -1; }
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return nullptr; }
  Dict *getDict() override { return nullptr; }

protected:
  int refill(GBool) override { return EOF; }

private:
  std::shared_ptr<const std::string> data;
  const Guchar *p0, *pEnd;
};

}  // namespace


XRef::XRef(FileStream *str)
    : file(str->getFile()), start(str->getStart()), entries(nullptr), size(0), rootNum(-1),
      rootGen(-1), ok(gTrue), reconstructed(gFalse), fileLength(0), fetchDepth(0), nestedFetches(0),
      xrefStmEntriesLeft(maxXRefStmEntries), objStmUses(0), secHandler(nullptr), encryptNum(-1),
      encryptState(0), objStmBytesDecoded(0), objStmReports(0) {
  // Nothing parsed while the table is built may resolve references.
  XRef *oldXref = xref;
  xref = nullptr;

  fseek(file, 0, SEEK_END);
  fileLength = ftell(file);
  objStmBytesLeft = fileLength * 64 > minObjStmBudget ? fileLength * 64 : minObjStmBudget;

  int pos = readTrailer(str);
  if (pos > 0) {
    entries = (XRefEntry *)gmalloc(size * (int)sizeof(XRefEntry));
    for (int i = 0; i < size; ++i) {
      setEntry(i, -1, 0, gFalse, gFalse);
    }
    // A Prev that leads back to a section already read ends the chain,
    // since following it would never end.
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
  // Object streams decoded while the table was incomplete.
  objStms.clear();

  if (!ok) {
    xref = oldXref;
    return;
  }
  xref = this;
  if (!initDecryption()) {
    ok = gFalse;
    xref = oldXref;
  }
}

GBool XRef::reconstruct() {
  XRef *oldXref = xref == this ? nullptr : xref;
  xref = nullptr;
  objStms.clear();
  // A handler already made stays; without one, the trailer that the scan
  // finds is looked at afresh for an encryption dictionary.
  if (!secHandler) {
    encryptState = 0;
  }
  Object none;
  none.initNull();
  FileStream str(file, start, -1, &none);
  ok = constructXRef(&str, gTrue);
  objStms.clear();
  if (!ok) {
    xref = oldXref;
    return gFalse;
  }
  xref = this;
  if (!initDecryption()) {
    ok = gFalse;
    xref = oldXref;
  }
  return ok;
}

XRef::~XRef() {
  delete secHandler;
  gfree(entries);
  trailerDict.free();
  if (xref == this) {
    xref = nullptr;
  }
}


// The table holds at most max(65536, file length) entries and never more
// than PDF's object limit, because a single number (a trailer's Size, an
// object header in a damaged file) could otherwise make it enormous; a
// genuine file cannot need more entries than it has bytes.
int XRef::maxObjNum() const {
  long long n = fileLength > 65535 ? fileLength : 65535;
  return n > maxPDFObjNum ? maxPDFObjNum : (int)n;
}

void XRef::setEntry(int num, int offset, int gen, GBool used, GBool compressed) {
  XRefEntry &e = entries[num];
  e.offset = offset;
  e.gen = gen;
  e.used = used;
  e.compressed = compressed;
}

// ---- The trailer ----

// Reads the last trailer: the newest section's offset from startxref, then
// that section's trailer dictionary (a classic table's trailer, or the
// dictionary of a cross-reference stream) with its Size and Root. Returns
// the offset, 0 on failure.
int XRef::readTrailer(FileStream *str) {
  int pos = findStartxref(str);
  if (pos <= 0) {
    return 0;
  }
  str->setPos(start + pos);
  char key[4];
  for (int i = 0; i < 4; ++i) {
    key[i] = (char)str->getChar();
  }
  GBool isStream = strncmp(key, "xref", 4) != 0;
  GBool found = isStream ? readXRefStreamDict(pos) : findClassicTrailer(str, pos);
  if (!found || !takeTrailerEntries(isStream, start + pos)) {
    return 0;
  }
  return pos;
}

// The offset after the last "startxref" in the last 1024 bytes; 0 when
// there is none or it cannot be an offset.
int XRef::findStartxref(FileStream *str) {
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
  // A negative offset fails like 0, since it would count from the end of
  // the file.
  if (pos <= 0 || (long long)start + pos > INT_MAX) {
    return 0;
  }
  return pos;
}

// Finds the trailer of the classic table at pos without parsing its
// entries (every entry is exactly 20 bytes) and parses it into trailerDict.
GBool XRef::findClassicTrailer(FileStream *str, int pos) {
  long long pos1 = pos + 4;
  char sub[36];
  for (;;) {
    if (start + pos1 > INT_MAX) {
      return gFalse;
    }
    str->setPos((int)(start + pos1));
    for (int i = 0; i < 35; ++i) {
      int c = str->getChar();
      if (c == EOF) {
        return gFalse;
      }
      sub[i] = (char)c;
    }
    sub[35] = '\0';
    if (!strncmp(sub, "trailer", 7)) {
      break;
    }
    const char *p = sub;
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
      return gFalse;
    }
    pos1 += (p - sub) + count * 20;
  }
  pos1 += 7;
  if (start + pos1 > INT_MAX) {
    return gFalse;
  }

  Parser *parser = parserAt(file, (int)(start + pos1));
  trailerDict.free();
  parser->getObj(&trailerDict);
  delete parser;
  return trailerDict.isDict();
}

// Takes the dictionary of the cross-reference stream at pos as the trailer.
// Only bytes that read as such a stream are parsed, so that a startxref
// pointing anywhere else leads to the rebuild without further messages.
GBool XRef::readXRefStreamDict(int pos) {
  if (probeObject(file, start + pos) != objXRefStream) {
    return gFalse;
  }
  Object obj;
  if (!parseObjectAt(start + pos, -1, -1, &obj) || !obj.isStream() || !obj.streamGetDict()) {
    obj.free();
    return gFalse;
  }
  Dict *dict = obj.streamGetDict();
  dict->incRef();
  trailerDict.free();
  trailerDict.initDict(dict);
  obj.free();
  return gTrue;
}

// Size and Root of trailerDict, both taken without fetching. A Size beyond
// what the file can hold is cut to that for a classic trailer; in a
// cross-reference stream (whose Size also bounds its entries) it is reported
// and leads to the rebuild (the message at filePos, the section's place).
GBool XRef::takeTrailerEntries(GBool isStream, int filePos) {
  Object obj;
  trailerDict.dictLookupNF("Size", &obj);
  if (!obj.isInt()) {
    obj.free();
    return gFalse;
  }
  size = obj.getInt();
  obj.free();
  if (isStream && (size < 0 || size > maxObjNum() + 1)) {
    error(filePos, "Cross-reference stream has a bad Size");
    size = 0;
    return gFalse;
  }
  if (size < 0) {
    size = 0;
  } else if (size > maxObjNum() + 1) {
    size = maxObjNum() + 1;
  }
  trailerDict.dictLookupNF("Root", &obj);
  if (!obj.isRef()) {
    obj.free();
    return gFalse;
  }
  rootNum = obj.getRefNum();
  rootGen = obj.getRefGen();
  obj.free();
  return gTrue;
}

// ---- Sections ----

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

// Reads the section at *pos (a classic table or a cross-reference stream)
// into the entries that no newer section has supplied. Returns whether a
// previous section follows, with *pos set to its offset. A section that
// cannot be read sets ok to false.
GBool XRef::readXRef(FileStream *str, int *pos) {
  if (*pos < 0 || (long long)start + *pos > INT_MAX) {
    ok = gFalse;
    return gFalse;
  }
  str->setPos(start + *pos);
  skipWhite(str);
  Object dict;
  GBool more = gFalse;
  if (isDigit(str->lookChar())) {
    if (!readXRefStream(start + *pos, &dict)) {
      ok = gFalse;
    }
  } else if (!readXRefTable(str, &dict)) {
    ok = gFalse;
  }
  if (ok) {
    Object prev;
    dict.dictLookupNF("Prev", &prev);
    more = prev.isInt();
    if (more) {
      *pos = prev.getInt();
    }
    prev.free();
  }
  dict.free();
  return more;
}

// Reads the classic table at the stream's position and its trailer (into
// *dict). A hybrid file's trailer names, with XRefStm, a cross-reference
// stream of the same update, read before the older sections: its entries
// fill what the table leaves unsupplied or marks free (the table lists the
// objects of object streams as free for readers without streams).
GBool XRef::readXRefTable(FileStream *str, Object *dict) {
  char key[4];
  for (int i = 0; i < 4; ++i) {
    key[i] = (char)str->getChar();
  }
  if (strncmp(key, "xref", 4)) {
    return gFalse;
  }

  std::vector<int> freed;
  for (;;) {
    skipWhite(str);
    if (str->lookChar() == 't') {
      break;
    }
    long long first, count;
    if (!readHeaderNumber(str, &first)) {
      return gFalse;
    }
    skipWhite(str);
    if (!readHeaderNumber(str, &count)) {
      return gFalse;
    }
    skipWhite(str);
    for (long long num = first; num < first + count; ++num) {
      char entry[21];
      for (int j = 0; j < 20; ++j) {
        int c = str->getChar();
        if (c == EOF) {
          return gFalse;
        }
        entry[j] = (char)c;
      }
      // Only entries still unsupplied are set: the newest section wins.
      if (num < size && entries[num].offset == -1) {
        if (entry[17] != 'n' && entry[17] != 'f') {
          return gFalse;
        }
        entry[10] = '\0';
        entry[16] = '\0';
        setEntry((int)num, textToInt(entry), textToInt(&entry[11]), entry[17] == 'n', gFalse);
        if (entry[17] == 'f') {
          freed.push_back((int)num);
        }
      }
    }
  }

  Parser *parser = parserAt(file, str->getPos());
  Object obj;
  parser->getObj(&obj);
  if (!obj.isCmd("trailer")) {
    obj.free();
    delete parser;
    return gFalse;
  }
  obj.free();
  parser->getObj(dict);
  delete parser;
  if (!dict->isDict()) {
    return gFalse;
  }

  Object stm;
  dict->dictLookupNF("XRefStm", &stm);
  GBool hybrid = stm.isInt();
  int stmPos = hybrid ? stm.getInt() : 0;
  stm.free();
  if (hybrid) {
    if (stmPos <= 0 || (long long)start + stmPos > INT_MAX) {
      return gFalse;
    }
    std::vector<XRefEntry> saved;
    for (int num : freed) {
      saved.push_back(entries[num]);
      entries[num].offset = -1;
    }
    Object stmDict;
    GBool stmOk = readXRefStream(start + stmPos, &stmDict);
    stmDict.free();
    for (size_t i = 0; i < freed.size(); ++i) {
      if (entries[freed[i]].offset == -1) {
        entries[freed[i]] = saved[i];
      }
    }
    if (!stmOk) {
      return gFalse;
    }
  }
  return gTrue;
}

// Reads the cross-reference stream at the file position filePos into the
// entries that no newer section has supplied; its dictionary goes to *dict.
GBool XRef::readXRefStream(int filePos, Object *dict) {
  if (probeObject(file, filePos) != objXRefStream) {
    return gFalse;
  }
  Object obj;
  if (!parseObjectAt(filePos, -1, -1, &obj) || !obj.isStream() || !obj.streamGetDict()) {
    obj.free();
    return gFalse;
  }
  Dict *d = obj.streamGetDict();
  d->incRef();
  dict->initDict(d);
  GBool res = readXRefStreamEntries(&obj, filePos);
  obj.free();
  return res;
}

// The entries of a cross-reference stream: per subsection of Index (default
// [0 Size]) its count of entries, each of three big-endian fields of the
// widths in W. Type 0 is free, 1 an offset and generation, 2 an object
// stream and index; a first width of 0 means type 1. Other types are free.
// Absurd values are reported at pos, the stream object's file position.
// Size, W (three widths of at most 8 bytes) and Index (pairs of first
// object number and count, default [0 Size]) of a cross-reference stream,
// each checked before anything is read by them; the counts of all
// cross-reference streams together stay within maxXRefStmEntries. Absurd
// values are reported at pos.
GBool XRef::readXRefStreamLayout(Dict *dict, int pos, int *w, std::vector<long long> *indexOut) {
  Object obj, elem;
  dict->lookupNF("Size", &obj);
  long long streamSize = obj.isInt() ? obj.getInt() : -1;
  obj.free();
  if (streamSize < 0 || streamSize > maxObjNum() + 1) {
    error(pos, "Cross-reference stream has a bad Size");
    return gFalse;
  }

  dict->lookupNF("W", &obj);
  GBool wOk = obj.isArray() && obj.arrayGetLength() >= 3;
  for (int i = 0; wOk && i < 3; ++i) {
    obj.arrayGetNF(i, &elem);
    wOk = elem.isInt() && elem.getInt() >= 0 && elem.getInt() <= 8;
    w[i] = wOk ? elem.getInt() : 0;
    elem.free();
  }
  obj.free();
  if (!wOk) {
    error(pos, "Cross-reference stream has a bad W");
    return gFalse;
  }

  // Subsections as pairs of first object number and count.
  std::vector<long long> &index = *indexOut;
  dict->lookupNF("Index", &obj);
  if (obj.isNull()) {
    index.push_back(0);
    index.push_back(streamSize);
  } else if (obj.isArray() && obj.arrayGetLength() % 2 == 0) {
    for (int i = 0; i < obj.arrayGetLength(); ++i) {
      obj.arrayGetNF(i, &elem);
      index.push_back(elem.isInt() ? elem.getInt() : -1);
      elem.free();
    }
  } else {
    index.push_back(-1);
  }
  obj.free();
  long long total = 0;
  GBool indexOk = gTrue;
  for (size_t i = 0; i < index.size(); i += 2) {
    indexOk = indexOk && index[i] >= 0 && i + 1 < index.size() && index[i + 1] >= 0 &&
              index[i] + index[i + 1] <= maxPDFObjNum + 1;
    total += indexOk ? index[i + 1] : 0;
  }
  if (!indexOk || total > xrefStmEntriesLeft) {
    error(pos, "Cross-reference stream has a bad Index");
    return gFalse;
  }
  xrefStmEntriesLeft -= total;
  return gTrue;
}

// The entries of a cross-reference stream: per subsection of Index its
// count of entries, each of three big-endian fields of the widths in W.
// Type 0 is free, 1 an offset and generation, 2 an object stream and index;
// a first width of 0 means type 1. Other types are free. pos is the stream
// object's file position, for messages.
GBool XRef::readXRefStreamEntries(Object *strObj, int pos) {
  int w[3];
  std::vector<long long> index;
  if (!readXRefStreamLayout(strObj->streamGetDict(), pos, w, &index)) {
    return gFalse;
  }

  strObj->streamReset();
  for (size_t i = 0; i < index.size(); i += 2) {
    for (long long num = index[i]; num < index[i] + index[i + 1]; ++num) {
      unsigned long long field[3];
      for (int f = 0; f < 3; ++f) {
        field[f] = 0;
        for (int k = 0; k < w[f]; ++k) {
          int c = strObj->streamGetChar();
          if (c == EOF) {
            return gFalse;
          }
          field[f] = (field[f] << 8) | (unsigned)c;
        }
      }
      unsigned long long type = w[0] == 0 ? 1 : field[0];
      if (num >= size || entries[num].offset != -1) {
        continue;
      }
      if (type == 1 && field[1] <= INT_MAX && field[2] <= INT_MAX) {
        setEntry((int)num, (int)field[1], (int)field[2], gTrue, gFalse);
      } else if (type == 2 && field[1] <= INT_MAX && field[2] <= INT_MAX) {
        setEntry((int)num, (int)field[1], (int)field[2], gTrue, gTrue);
      } else {
        // Free, of an unknown type, or a place that no file of this size
        // can have: the object reads as null.
        setEntry((int)num, -2, field[2] <= INT_MAX ? (int)field[2] : 0, gFalse, gFalse);
      }
    }
  }
  return gTrue;
}

// ---- Rebuild ----

// Whether the object named by rootNum and rootGen is a catalog dictionary,
// looked at without messages.
GBool XRef::rootIsCatalog() {
  XRef *oldXref = xref;
  xref = this;
  Object obj;
  {
    QuietProbe quiet;
    fetch(rootNum, rootGen, &obj);
  }
  GBool isCatalog = obj.isDict("Catalog");
  obj.free();
  objStms.clear();
  xref = oldXref;
  return isCatalog;
}

// Sets up decryption when the trailer names an encryption dictionary; false
// (reported) when the document is encrypted and cannot be decrypted. Looks
// once: the rebuild of a damaged file needs the handler before it decodes
// object streams.
GBool XRef::initDecryption() {
  if (encryptState) {
    return encryptState == 1;
  }
  encryptState = 1;
  if (!trailerDict.isDict()) {
    return gTrue;
  }
  Object ref, obj;
  trailerDict.dictLookupNF("Encrypt", &ref);
  encryptNum = ref.isRef() ? ref.getRefNum() : -1;
  ref.free();
  trailerDict.dictLookup("Encrypt", &obj);
  if (!obj.isNull()) {
    Object id, id0;
    trailerDict.dictLookup("ID", &id);
    if (id.isArray() && id.arrayGetLength() > 0) {
      id.arrayGet(0, &id0);
    }
    secHandler = SecurityHandler::make(&obj, id0.isString() ? id0.getString() : nullptr);
    id0.free();
    id.free();
    if (!secHandler) {
      encryptState = 2;
    }
  }
  obj.free();
  return encryptState == 1;
}

// ---- Fetching ----

Object *XRef::fetch(int num, int gen, Object *obj) {
  if (num < 0 || num >= size || fetchDepth >= maxFetchDepth) {
    return obj->initNull();
  }
  const XRefEntry e = entries[num];
  if (e.offset < 0 || (e.compressed ? gen != 0 : e.gen != gen)) {
    return obj->initNull();
  }
  // An object whose reading needs the object itself (a Length referring to
  // its own stream, an object stream holding its own Length) reads as null.
  for (int i = 0; i < fetchDepth; ++i) {
    if (fetching[i] == num) {
      return obj->initNull();
    }
  }
  if (fetchDepth == 0) {
    nestedFetches = 0;
  } else if (++nestedFetches > maxNestedFetches) {
    if (nestedFetches == maxNestedFetches + 1) {
      error(-1, "Too many objects fetched to read object %d; the rest read as null", fetching[0]);
    }
    return obj->initNull();
  }
  fetching[fetchDepth++] = num;
  if (e.compressed) {
    fetchCompressed(num, e, obj);
  } else if ((long long)start + e.offset > INT_MAX) {
    obj->initNull();
  } else {
    // The header "num gen obj" alone decides; the in-use flag is not
    // consulted.
    parseObjectAt(start + e.offset, num, gen, obj);
  }
  --fetchDepth;
  return obj;
}

// Parses "num gen obj" and the object after it at the file position
// filePos into obj; num and gen -1 match any number. False (obj null) when
// the header does not match. Nothing after the object is read.
GBool XRef::parseObjectAt(int filePos, int num, int gen, Object *obj) {
  Parser *parser = parserAt(file, filePos);
  Object obj1, obj2, obj3;
  parser->getObj(&obj1);
  parser->getObj(&obj2);
  parser->getObj(&obj3);
  GBool match = obj1.isInt() && (num < 0 || obj1.getInt() == num) && obj2.isInt() &&
                (gen < 0 || obj2.getInt() == gen) && obj3.isCmd("obj");
  if (match) {
    if (secHandler && obj1.getInt() != encryptNum) {
      parser->setDecryption(secHandler, obj1.getInt(), obj2.getInt());
    }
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
  return match;
}

// Object num at index e.gen of the object stream e.offset; the object
// stream's header must list num at that index.
Object *XRef::fetchCompressed(int num, const XRefEntry &e, Object *obj) {
  const ObjStm *os = getObjStm(e.offset);
  if (!os || e.gen < 0 || e.gen >= (int)os->objNums.size() || os->objNums[e.gen] != num) {
    return obj->initNull();
  }
  Parser parser(new Lexer(new ObjStmStream(os->data, os->offsets[e.gen], os->ends[e.gen])));
  return parser.getObj(obj);
}

// The decoded object stream num, from the cache or fetched and decoded
// (replacing the least recently used one); null when num cannot be an
// object stream: it is itself in an object stream, or it cannot be fetched
// now.
const XRef::ObjStm *XRef::getObjStm(int num) {
  for (ObjStm &os : objStms) {
    if (os.num == num) {
      os.lastUse = ++objStmUses;
      return &os;
    }
  }
  if (num < 0 || num >= size || entries[num].compressed || entries[num].offset < 0) {
    return nullptr;
  }
  Object obj;
  // Messages held by a decoder reading ahead count too.
  const long raisedBefore = errRaised;
  fetch(num, entries[num].gen, &obj);
  // A fetch cut short by the bound on nested fetches says nothing about the
  // stream: it is not kept.
  if (obj.isNull() && nestedFetches > maxNestedFetches) {
    objStmReports += errRaised != raisedBefore;
    return nullptr;
  }
  ObjStm os;
  const long long bytesLeftBefore = objStmBytesLeft;
  decodeObjStm(num, &obj, &os);
  obj.free();
  if (bytesLeftBefore > 0) {
    objStmBytesDecoded += bytesLeftBefore - (objStmBytesLeft > 0 ? objStmBytesLeft : 0);
  }
  objStmReports += errRaised != raisedBefore;
  os.lastUse = ++objStmUses;
  if (objStms.size() < objStmCacheSize) {
    objStms.push_back(std::move(os));
    return &objStms.back();
  }
  ObjStm *oldest = &objStms[0];
  for (ObjStm &o : objStms) {
    if (o.lastUse < oldest->lastUse) {
      oldest = &o;
    }
  }
  *oldest = std::move(os);
  return oldest;
}

// Decodes the object stream object num (strObj) into os: its data, and per
// index of its header (N pairs of object number and offset, the offsets
// counted from First) the object number and the object's range. N, First
// and each offset are checked against the decoded data; what does not fit
// is reported once and its objects read as null.
void XRef::decodeObjStm(int num, Object *strObj, ObjStm *os) {
  os->num = num;
  std::shared_ptr<std::string> data = std::make_shared<std::string>();
  os->data = data;
  Object obj;
  int n = -1, first = -1;
  if (strObj->isStream() && strObj->streamGetDict()) {
    Dict *dict = strObj->streamGetDict();
    n = dict->lookup("N", &obj)->isInt() ? obj.getInt() : -1;
    obj.free();
    first = dict->lookup("First", &obj)->isInt() ? obj.getInt() : -1;
    obj.free();
  }
  if (n < 0 || first < 0) {
    error(-1, "Bad object stream %d", num);
    return;
  }

  if (objStmBytesLeft <= 0) {
    return;
  }
  strObj->streamReset();
  int c;
  while ((c = strObj->streamGetChar()) != EOF) {
    if (--objStmBytesLeft < 0) {
      error(-1, "Object streams decoded beyond %lld bytes; objects in object streams read as null",
            minObjStmBudget > fileLength * 64 ? minObjStmBudget : fileLength * 64);
      data->clear();
      return;
    }
    if (data->size() >= maxObjStmBytes) {
      error(-1, "Object stream %d is larger than %u bytes; the rest is not read", num,
            (unsigned)maxObjStmBytes);
      break;
    }
    data->push_back((char)c);
  }
  // Each pair takes at least four bytes ("1 0 "), the last three.
  if ((size_t)first > data->size() || (long long)n * 4 - 1 > first) {
    error(-1, "Bad object stream %d", num);
    return;
  }

  os->objNums.assign(n, -1);
  os->offsets.assign(n, 0);
  os->ends.assign(n, 0);
  Lexer lexer(new ObjStmStream(data, 0, first));
  GBool bad = gFalse;
  for (int i = 0; i < n; ++i) {
    Object objNum, offset;
    lexer.getObj(&objNum);
    lexer.getObj(&offset);
    if (objNum.isInt() && objNum.getInt() >= 0 && offset.isInt() && offset.getInt() >= 0 &&
        (long long)first + offset.getInt() < (long long)data->size()) {
      os->objNums[i] = objNum.getInt();
      os->offsets[i] = first + offset.getInt();
    } else {
      bad = gTrue;
    }
    objNum.free();
    offset.free();
  }
  if (bad) {
    error(-1, "Bad object offset in object stream %d", num);
  }
  // Each object ends where the next one (by offset) begins: one walk from
  // the last offset down, so that objects sharing an offset cost no more
  // than others.
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    if (os->objNums[i] >= 0) {
      order.push_back(i);
    }
  }
  std::sort(order.begin(), order.end(),
            [os](int a, int b) { return os->offsets[a] < os->offsets[b]; });
  int end = (int)data->size();
  for (size_t k = order.size(); k-- > 0;) {
    if (k + 1 < order.size() && os->offsets[order[k + 1]] > os->offsets[order[k]]) {
      end = os->offsets[order[k + 1]];
    }
    os->ends[order[k]] = end;
  }
}

Object *XRef::getDocInfo(Object *obj) {
  if (!trailerDict.isDict()) {
    return obj->initNull();
  }
  return trailerDict.dictLookup("Info", obj);
}
