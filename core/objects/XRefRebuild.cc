// The rebuild of a damaged file's cross-reference table: a scan of the file
// line by line for "num gen obj", trailers and object streams, and the
// choice of its catalog.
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

namespace {

// What the line scan of a damaged file notes for a second look, in file
// order: trailers, and objects whose dictionary mentions a /Type that
// matters (a cross-reference stream, an object stream, a catalog).
enum ScanKind { scanTrailer, scanTyped };

struct ScanItem {
  int pos;  // file position of the line
  int num, gen;
  ScanKind kind;
};

// "num gen obj" at the start of p (anything may follow); *rest points
// after "obj".
// An unsigned number at *p followed by white space: stores its value in *v
// and moves *p past both.
static GBool scanNumAndWhite(const char **p, int *v) {
  const char *q = *p;
  if (!isDigit(*q)) {
    return gFalse;
  }
  *v = textToInt(q);
  do {
    ++q;
  } while (isDigit(*q));
  if (!isWhite((unsigned char)*q)) {
    return gFalse;
  }
  do {
    ++q;
  } while (isWhite((unsigned char)*q));
  *p = q;
  return gTrue;
}

GBool parseObjHeader(const char *p, int *num, int *gen, const char **rest) {
  if (!scanNumAndWhite(&p, num) || !scanNumAndWhite(&p, gen)) {
    return gFalse;
  }
  if (strncmp(p, "obj", 3)) {
    return gFalse;
  }
  *rest = p + 3;
  return gTrue;
}

GBool mentionsType(const char *line) {
  return strstr(line, "/XRef") || strstr(line, "/ObjStm") || strstr(line, "/Catalog");
}

}  // namespace

struct XRef::RebuildScan {
  std::vector<ScanItem> items;
  GBool gotRoot = gFalse;
  // Objects that may be the catalog: file position of the object (of its
  // object stream for a compressed one), index in the object stream (-1:
  // none), number, generation and offset in the object stream's data (-1:
  // none).
  struct Catalog {
    int pos, index, num, gen, offset;
  };
  std::vector<Catalog> catalogs;
};

// Grows the table to the smallest multiple of 256 above num.
void XRef::growTo(int num) {
  int newSize = (num + 256) & ~255;
  entries = (XRefEntry *)grealloc(entries, newSize * (int)sizeof(XRefEntry));
  for (int i = size; i < newSize; ++i) {
    setEntry(i, -1, 0, gFalse, gFalse);
  }
  size = newSize;
}

// Rebuilds the table by scanning the file line by line for "num gen obj"
// headers and trailers, then registers the objects of the object streams
// found and takes cross-reference streams' dictionaries as trailers. True
// when a trailer with a Root, or else a catalog, was found. With checkRoot,
// a Root that is no catalog dictionary gives way to a catalog found by its
// type.
GBool XRef::constructXRef(FileStream *str, GBool checkRoot) {
  gfree(entries);
  entries = nullptr;
  size = 0;
  reconstructed = gTrue;
  error(0, "PDF file is damaged - attempting to reconstruct xref table...");
  int limit = maxObjNum();
  RebuildScan scan;

  str->reset();
  char buf[256];
  // The object whose dictionary is being looked at for a /Type; it is looked
  // for up to the line with "stream" or "endobj", at most 64 lines.
  int typedPos = -1, typedNum = 0, typedGen = 0, typedLines = 0;
  for (;;) {
    int pos = str->getPos();
    if (!str->getLine(buf, sizeof(buf))) {
      break;
    }
    int num, gen;
    const char *rest = buf;
    if (!strncmp(buf, "trailer", 7)) {
      scan.items.push_back({pos, 0, 0, scanTrailer});
      typedPos = -1;
      continue;
    }
    if (parseObjHeader(buf, &num, &gen, &rest) && num <= limit) {
      if (num >= size) {
        growTo(num);
      }
      // The highest generation wins; among equal ones the last in the file.
      XRefEntry &e = entries[num];
      if (!e.used || e.compressed || gen >= e.gen) {
        setEntry(num, pos - start, gen, gTrue, gFalse);
      }
      typedPos = pos;
      typedNum = num;
      typedGen = gen;
      typedLines = 0;
    }
    if (typedPos >= 0) {
      if (mentionsType(rest)) {
        scan.items.push_back({typedPos, typedNum, typedGen, scanTyped});
        typedPos = -1;
      } else if (strstr(rest, "stream") || strstr(rest, "endobj") || ++typedLines > 64) {
        typedPos = -1;
      }
    }
  }

  scanStructures(scan);
  // findCatalog() leaves the Root as it is when it finds none.
  if (scan.gotRoot && checkRoot && !rootIsCatalog()) {
    findCatalog(scan);
  }
  if (!scan.gotRoot && !findCatalog(scan)) {
    error(-1, "Couldn't find trailer dictionary");
    return gFalse;
  }
  return gTrue;
}

// The second look at what the scan noted, in file order: trailers replace
// the kept trailer (one with a Root gives the catalog), and so do
// cross-reference streams' dictionaries; then the objects of each object
// stream are registered, except other object streams.
void XRef::scanStructures(RebuildScan &scan) {
  struct Found {
    int pos, num, gen;
  };
  std::vector<Found> objStmsFound;
  std::set<int> objStmNums;
  XRef *oldXref = xref;
  for (const ScanItem &item : scan.items) {
    Object obj;
    if (item.kind == scanTrailer) {
      // The dictionary starts after the keyword and the byte that follows it.
      xref = nullptr;
      Parser *parser = parserAt(file, item.pos + 8);
      trailerDict.free();
      parser->getObj(&trailerDict);
      delete parser;
    } else {
      ObjKind kind = probeObject(file, item.pos);
      if (kind == objCatalog) {
        scan.catalogs.push_back({item.pos, -1, item.num, item.gen, -1});
        continue;
      }
      if (kind == objObjStm) {
        objStmsFound.push_back({item.pos, item.num, item.gen});
        objStmNums.insert(item.num);
        continue;
      }
      if (kind != objXRefStream) {
        continue;
      }
      // Indirect values in the stream's dictionary resolve through what has
      // been found so far.
      xref = this;
      if (!parseObjectAt(item.pos, item.num, item.gen, &obj) || !obj.isStream() ||
          !obj.streamGetDict()) {
        obj.free();
        continue;
      }
      Dict *dict = obj.streamGetDict();
      dict->incRef();
      trailerDict.free();
      trailerDict.initDict(dict);
      obj.free();
    }
    if (trailerDict.isDict()) {
      trailerDict.dictLookupNF("Root", &obj);
      if (obj.isRef()) {
        rootNum = obj.getRefNum();
        rootGen = obj.getRefGen();
        scan.gotRoot = gTrue;
      }
      obj.free();
    }
  }

  int limit = maxObjNum();
  xref = this;
  // The objects of an encrypted document (those of its object streams, the
  // catalogs looked for) are read once they can be decrypted.
  initDecryption();
  for (const Found &found : objStmsFound) {
    // Only the copy that the table kept.
    if (entries[found.num].offset != found.pos - start || entries[found.num].gen != found.gen) {
      continue;
    }
    Object obj;
    parseObjectAt(found.pos, found.num, found.gen, &obj);
    ObjStm os;
    decodeObjStm(found.num, &obj, &os);
    obj.free();
    std::unordered_map<int, bool> catalogAt;  // by offset: whether the range names /Catalog
    for (size_t i = 0; i < os.objNums.size(); ++i) {
      int num = os.objNums[i];
      if (num < 0 || num > limit || objStmNums.count(num)) {
        continue;
      }
      if (num >= size) {
        growTo(num);
      }
      // Later in the file wins; a higher generation of a plain object wins
      // over the generation 0 of a compressed one.
      XRefEntry &e = entries[num];
      if (!e.used || e.compressed || (e.gen == 0 && e.offset < found.pos - start)) {
        setEntry(num, found.num, (int)i, gTrue, gTrue);
        // Objects that share an offset share their range: each range is
        // searched once.
        auto known = catalogAt.find(os.offsets[i]);
        if (known == catalogAt.end()) {
          const char *data = os.data->data();
          const char *from = data + os.offsets[i], *to = data + os.ends[i];
          static const char catalogName[] = "/Catalog";
          known = catalogAt
                      .emplace(os.offsets[i], std::search(from, to, catalogName,
                                                          catalogName + sizeof(catalogName) - 1) != to)
                      .first;
        }
        if (known->second) {
          scan.catalogs.push_back({found.pos, (int)i, num, 0, os.offsets[i]});
        }
      }
    }
  }
  objStms.clear();
  xref = oldXref;
}

// Without a trailer naming the catalog, the newest object whose dictionary
// has /Type /Catalog is the catalog. Candidates are looked at without
// messages; those that the table no longer points to are passed over.
GBool XRef::findCatalog(RebuildScan &scan) {
  std::vector<RebuildScan::Catalog> &cands = scan.catalogs;
  std::stable_sort(cands.begin(), cands.end(), [](const auto &a, const auto &b) {
    return a.pos != b.pos ? a.pos > b.pos : a.index > b.index;
  });
  XRef *oldXref = xref;
  xref = this;
  GBool found = gFalse;
  // Compressed objects at one offset of one object stream are one text:
  // each such text is parsed once.
  std::set<std::pair<int, int>> tried;
  for (const RebuildScan::Catalog &c : cands) {
    const XRefEntry &e = entries[c.num];
    GBool current = c.index < 0 ? (!e.compressed && e.offset == c.pos - start && e.gen == c.gen)
                                : (e.compressed && e.gen == c.index);
    if (!current || (c.index >= 0 && !tried.insert({c.pos, c.offset}).second)) {
      continue;
    }
    Object obj;
    {
      QuietProbe quiet;
      fetch(c.num, c.gen, &obj);
    }
    found = obj.isDict("Catalog");
    obj.free();
    if (found) {
      rootNum = c.num;
      rootGen = c.gen;
      break;
    }
  }
  objStms.clear();
  xref = oldXref;
  return found;
}
