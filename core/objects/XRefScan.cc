#include "XRefScan.h"

#include <climits>
#include <cstring>

#include "Stream.h"

// Text to integer as the runtime's conversion does it (leading white space,
// an optional sign, digits), but saturating at the int range instead of
// overflowing.
int textToInt(const char *p) {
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
Parser *parserAt(FILE *file, int pos) {
  Object none;
  none.initNull();
  return new Parser(new Lexer(new FileStream(file, pos, -1, &none)));
}

// Looks, without messages, at the tokens of "num gen obj << ... >>" at the
// file position pos for the dictionary's /Type: XRef, ObjStm or Catalog.
// At most 1000 tokens are looked at, since producers put /Type first.
ObjKind probeObject(FILE *file, int pos) {
  QuietProbe quiet;
  Object none;
  none.initNull();
  Lexer lexer(new FileStream(file, pos, -1, &none));
  Object tok;
  GBool header = lexer.getObj(&tok)->isInt();
  tok.free();
  header = header && lexer.getObj(&tok)->isInt();
  tok.free();
  header = header && lexer.getObj(&tok)->isCmd("obj");
  tok.free();
  header = header && lexer.getObj(&tok)->isCmd("<<");
  tok.free();
  if (!header) {
    return objOther;
  }
  ObjKind kind = objOther;
  int depth = 1;
  GBool afterType = gFalse;
  for (int n = 0; n < 1000 && depth > 0 && kind == objOther; ++n) {
    lexer.getObj(&tok);
    if (tok.isEOF() || tok.isError() || tok.isCmd("stream") || tok.isCmd("endobj")) {
      tok.free();
      break;
    }
    if (afterType && tok.isName()) {
      kind = !strcmp(tok.getName(), "XRef")      ? objXRefStream
             : !strcmp(tok.getName(), "ObjStm")  ? objObjStm
             : !strcmp(tok.getName(), "Catalog") ? objCatalog
                                                  : objOther;
    }
    afterType = depth == 1 && tok.isName() && !strcmp(tok.getName(), "Type");
    if (tok.isCmd("<<") || tok.isCmd("[")) {
      ++depth;
    } else if (tok.isCmd(">>") || tok.isCmd("]")) {
      --depth;
    }
    tok.free();
  }
  return kind;
}
