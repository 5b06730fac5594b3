// XRef: the cross-reference table of the open document, mapping object
// numbers to file offsets. Built from the trailer and the chain of xref
// sections (newest entry wins), or by scanning the file for object headers
// when that chain is unreadable. Encrypted documents are refused. Objects
// are not cached: every fetch parses the object again from the file.
#ifndef XREF_H
#define XREF_H

#include <cstdio>

#include "Object.h"

class FileStream;
class GfxFontCache;

struct XRefEntry {
  int offset;  // from the start of the document's data; -1: not supplied
  int gen;
  GBool used;  // type n (in use) or f (free)
};

class XRef {
public:
  // Builds the table from the document's main stream, which is used only
  // during construction; the table keeps its file handle (not owned) and
  // start. On success the table becomes the global xref.
  explicit XRef(FileStream *str);
  // Releases the table and the trailer; clears the global xref if it points
  // to this table.
  ~XRef();
  XRef(const XRef &) = delete;
  XRef &operator=(const XRef &) = delete;

  // Whether construction succeeded (false also for encrypted documents).
  GBool isOk() const { return ok; }

  // Object num, generation gen, parsed afresh from the file into obj (the
  // caller frees it); null when it cannot be found or its header
  // "num gen obj" does not match.
  Object *fetch(int num, int gen, Object *obj);
  // The object named by the trailer's Root.
  Object *getCatalog(Object *obj) { return fetch(rootNum, rootGen, obj); }
  // The trailer's Info entry, fetched.
  Object *getDocInfo(Object *obj);

  // Number of entries in the table.
  int getSize() const { return size; }
  // Entry num (0 <= num < getSize()).
  const XRefEntry &getEntry(int num) const { return entries[num]; }
  int getRootNum() const { return rootNum; }
  int getRootGen() const { return rootGen; }
  // The trailer that was used (not a dictionary if none could be read).
  Object *getTrailerDict() { return &trailerDict; }
  // A number that no other table of the run has, for caches of what was
  // read through this table (an address may be reused by a later table).
  long long getSerial() const { return serial; }
  // What the fonts of this document gave when they were built (GfxFont.h);
  // made on first use, deleted with the table.
  GfxFontCache *getFontCache();

private:
  int readTrailer(FileStream *str);
  GBool readXRef(FileStream *str, int *pos);
  GBool constructXRef(FileStream *str);
  GBool checkEncrypted();
  int maxObjNum() const;

  FILE *file;
  int start;
  XRefEntry *entries;
  int size;
  int rootNum, rootGen;
  GBool ok;
  Object trailerDict;
  long long fileLength;
  int fetchDepth;
  long long serial;
  GfxFontCache *fontCache;  // owned, null until first used
};

// The open document's table; null while no document is open.
extern XRef *xref;

#endif
