// CMap: an embedded CMap stream, the /Encoding of a Type 0 font, which maps
// character codes of one to four bytes to CIDs. Reads the codespace ranges,
// the cidrange, cidchar, notdefrange and notdefchar blocks, /WMode and
// usecmap (of a built-in CMap by name, or of another stream through the
// stream's /UseCMap entry). Shared by reference count between copies of a
// font.
#ifndef CMAP_H
#define CMAP_H

#include <string>
#include <vector>

#include "gtypes.h"

class Object;
struct GfxFontEncoding16;
struct GfxFontEnc16Entry;

class CMap {
public:
  // A CMap stream whose /UseCMap chain is deeper than this is not followed
  // further (reported): real CMaps use one level.
  static constexpr int maxUseDepth = 8;

  // Reads the CMap stream strObj. A CMap named by usecmap (or /UseCMap) is
  // looked up in builtins (a list closed by a null name), Identity-H and
  // Identity-V meaning every two-byte code is its CID. Problems are
  // reported through error() (each kind once per map) and what was read is
  // kept. Never null; the caller holds the one reference.
  static CMap *parse(Object *strObj, const GfxFontEnc16Entry *builtins);

  void incRefCnt() { ++refCnt; }
  // Deletes the map with its last reference.
  void decRefCnt();

  int getWMode() const { return wMode; }
  // Whether the map sends any code to a CID.
  GBool isEmpty() const { return pieces.empty() && !parent; }

  // Decodes the code at p, of which n (at least 1) bytes remain: stores the
  // code (its bytes, high first) in *code and its CID in *cid (0 for a code
  // that the map does not send anywhere) and returns the bytes taken. A
  // code cut off by the end reads its missing bytes as 0.
  int decode(const Guchar *p, int n, Guint *code, int *cid) const;

  // The byte classes of CMap syntax, shared with the ToUnicode reader.
  static GBool isSpaceByte(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
  }
  static GBool isDelimByte(int c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
  }

  // The value of the bytes of a code string, high first, in *code and
  // their number in *nBytes; false, storing nothing, unless there are 1 to
  // 4 bytes.
  static GBool codeBytes(const std::string &bytes, Guint *code, int *nBytes) {
    if (bytes.empty() || bytes.size() > 4) {
      return gFalse;
    }
    Guint v = 0;
    for (unsigned char b : bytes) {
      v = (v << 8) | b;
    }
    *code = v;
    *nBytes = (int)bytes.size();
    return gTrue;
  }

private:
  CMap();
  ~CMap() {}
  CMap(const CMap &) = delete;
  CMap &operator=(const CMap &) = delete;

  friend class CMapParser;

  // Codes first..last (the code length in bits 32 and up, so that codes of
  // different lengths never meet), CID cid for first and, when inc, one
  // more for each code after it.
  struct Piece {
    unsigned long long first, last;
    Guint cid;
    GBool inc;
  };

  // The CID of code (len bytes) by the pieces of list, or -1.
  static int find(const std::vector<Piece> &list, unsigned long long key);

  int refCnt;
  int wMode;
  Guchar codeLen[256];                 // by first byte; 0 where no range says
  std::vector<Piece> pieces;           // cidrange, cidchar; sorted, disjoint
  std::vector<Piece> notdefs;          // notdefrange, notdefchar; the same
  const GfxFontEncoding16 *parent;     // a built-in CMap taken over, or null
};

#endif
