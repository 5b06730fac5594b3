// XRef: the cross-reference table of the open document, mapping object
// numbers to file offsets or to places in object streams. Built from the
// trailer and the chain of sections, classic tables and cross-reference
// streams alike (newest entry wins), or by scanning the file for object
// headers, trailers and object streams when that chain is unreadable.
// Encrypted documents are read through their security handler when the
// empty user password opens them, and refused otherwise. Objects are not
// cached: every fetch parses the object again, from the file or from a
// decoded object stream (the few most recently used of which are kept).
// The rebuild scan is in XRefRebuild.cc, the helpers both share in
// XRefScan.h.
#ifndef XREF_H
#define XREF_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Object.h"

class FileStream;
class SecurityHandler;

struct XRefEntry {
  // Uncompressed: from the start of the document's data. Compressed: the
  // number of the object stream. -1: not supplied by any section; -2: a
  // free entry of a cross-reference stream (supplied, no place).
  int offset;
  int gen;           // uncompressed: the generation; compressed: the index in the object stream
  GBool used;        // type n (in use) or f (free)
  GBool compressed;  // kept in an object stream (generation 0)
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

  // Whether construction succeeded (false also for encrypted documents that
  // cannot be decrypted).
  GBool isOk() const { return ok; }
  // Whether the table was rebuilt by scanning the file.
  GBool isReconstructed() const { return reconstructed; }
  // Rebuilds the table by scanning the file, as for a damaged file: for a
  // table that reads but leads to no usable catalog or page tree. The
  // trailer found by the scan replaces the kept one; when its Root is no
  // catalog dictionary, the newest object of type Catalog is taken instead,
  // if there is one. An encrypted document that cannot be decrypted makes
  // the table unusable. Returns
  // isOk(); on success the table is the global xref.
  GBool reconstruct();

  // Object num, generation gen, parsed afresh from the file into obj (the
  // caller frees it); null when it cannot be found or its header
  // "num gen obj" does not match.
  Object *fetch(int num, int gen, Object *obj);
  // The object named by the trailer's Root.
  Object *getCatalog(Object *obj) { return fetch(rootNum, rootGen, obj); }
  // The trailer's Info entry, fetched.
  Object *getDocInfo(Object *obj);

  // How the object streams decoded so far stand, for a caller that needs
  // to know whether reading pages in another order could read them
  // differently: the bytes decoded in all, the bytes of the document's
  // decode budget left (negative once it ran out), and how many times
  // fetching and decoding one reported anything (an object stream that is
  // decoded again reports the same again, so how often that happens
  // depends on the order in which objects are read).
  long long getObjStmBytesDecoded() const { return objStmBytesDecoded; }
  long long getObjStmBytesLeft() const { return objStmBytesLeft; }
  long getObjStmReports() const { return objStmReports; }

  // Number of entries in the table.
  int getSize() const { return size; }
  // Entry num (0 <= num < getSize()).
  const XRefEntry &getEntry(int num) const { return entries[num]; }
  int getRootNum() const { return rootNum; }
  int getRootGen() const { return rootGen; }
  // The trailer that was used (not a dictionary if none could be read).
  Object *getTrailerDict() { return &trailerDict; }

private:
  // A decoded object stream: its data and, per index, the object number
  // (-1 where the header gives none that can be used) and the offset of the
  // object in data.
  struct ObjStm {
    int num = -1;
    std::shared_ptr<const std::string> data;
    std::vector<int> objNums;
    std::vector<int> offsets;
    std::vector<int> ends;
    long long lastUse = 0;
  };
  struct RebuildScan;

  int readTrailer(FileStream *str);
  int findStartxref(FileStream *str);
  GBool findClassicTrailer(FileStream *str, int pos);
  GBool readXRefStreamDict(int pos);
  GBool takeTrailerEntries(GBool isStream, int filePos);
  GBool readXRef(FileStream *str, int *pos);
  GBool readXRefTable(FileStream *str, Object *dict);
  GBool readXRefStream(int pos, Object *dict);
  GBool readXRefStreamLayout(Dict *dict, int pos, int *w, std::vector<long long> *index);
  GBool readXRefStreamEntries(Object *strObj, int pos);
  GBool constructXRef(FileStream *str, GBool checkRoot = gFalse);
  GBool rootIsCatalog();
  void growTo(int num);
  void scanStructures(RebuildScan &scan);
  GBool findCatalog(RebuildScan &scan);
  GBool initDecryption();
  int maxObjNum() const;
  void setEntry(int num, int offset, int gen, GBool used, GBool compressed);
  GBool parseObjectAt(int filePos, int num, int gen, Object *obj);
  Object *fetchCompressed(int num, const XRefEntry &e, Object *obj);
  const ObjStm *getObjStm(int num);
  void decodeObjStm(int num, Object *strObj, ObjStm *os);

  FILE *file;
  int start;
  XRefEntry *entries;
  int size;
  int rootNum, rootGen;
  GBool ok;
  GBool reconstructed;
  Object trailerDict;
  long long fileLength;
  int fetchDepth;
  int fetching[8];          // the objects being fetched, outermost first
  int nestedFetches;        // fetches made inside the current outermost one
  long long xrefStmEntriesLeft;
  std::vector<ObjStm> objStms;  // the most recently used decoded object streams
  long long objStmUses;
  long long objStmBytesLeft;  // of the per-document decode budget
  // Decryption of an encrypted document: the handler (owned; null when the
  // document is not encrypted) and the number of the encryption dictionary's
  // object, which is never decrypted (-1: none).
  SecurityHandler *secHandler;
  int encryptNum;
  int encryptState;  // 0: not looked at yet; 1: readable; 2: refused
  long long objStmBytesDecoded;
  long objStmReports;
};

// The open document's table; null while no document is open.
extern XRef *xref;

#endif
