// Helpers that the cross-reference table and its rebuild scan share for
// looking at the raw bytes of the file: numbers as the runtime reads them,
// a parser at a file position, and a look at what an object is without any
// message.
#ifndef XREFSCAN_H
#define XREFSCAN_H

#include <cstdio>

#include "Error.h"
#include "Lexer.h"
#include "Parser.h"
#include "gtypes.h"

static inline GBool isWhite(int c) { return Lexer::isSpace(c); }

static inline GBool isDigit(int c) { return c >= '0' && c <= '9'; }

// Text to integer as the runtime's conversion does it (leading white space,
// an optional sign, digits), but saturating at the int range instead of
// overflowing.
int textToInt(const char *p);

// Parses a new FileStream at pos (to the end of the file) and returns its
// parser; the caller deletes it.
Parser *parserAt(FILE *file, int pos);

// While alive, messages are neither written nor counted: for looking at
// bytes that may not be an object at all, before they are parsed for real.
class QuietProbe {
public:
  QuietProbe() : savedQuiet(errQuiet), savedCount(errCount) { errQuiet = gTrue; }
  ~QuietProbe() {
    errQuiet = savedQuiet;
    errCount = savedCount;
  }
  QuietProbe(const QuietProbe &) = delete;
  QuietProbe &operator=(const QuietProbe &) = delete;

private:
  GBool savedQuiet;
  long savedCount;
};

// What the dictionary of an object says it is.
enum ObjKind { objOther, objXRefStream, objObjStm, objCatalog };

// Looks, without messages, at the tokens of "num gen obj << ... >>" at the
// file position pos for the dictionary's /Type: XRef, ObjStm or Catalog.
// At most 1000 tokens are looked at, since producers put /Type first.
ObjKind probeObject(FILE *file, int pos);

#endif
