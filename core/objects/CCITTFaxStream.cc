// CCITTFaxStream: the CCITTFaxDecode filter. Decodes ITU-T T.4 (Group 3,
// one- and two-dimensional) and T.6 (Group 4) data into rows of 1-bit
// pixels. Uncompressed mode is not decoded. Owns its source stream.
//
// A row is decoded as the list of positions where its colour changes,
// against the previous row's list, and then packed into a row buffer with
// whole-byte runs filled at once; bytes are handed out from that buffer.
#include "CCITTFaxStream.h"

#include <cstdio>
#include <cstring>

#include "Error.h"
#include "GString.h"
#include "gmem.h"

// ---- Constants ----

// The EOL code, 000000000001.
static const int ccittEOL = 0x001;

// Two-dimensional modes, the values of twoDimTab1.
enum {
  twoDimPass,
  twoDimHoriz,
  twoDimVert0,
  twoDimVertR1,
  twoDimVertL1,
  twoDimVertR2,
  twoDimVertL2,
  twoDimVertR3,
  twoDimVertL3
};

// What a code function returns when the data has no bits left (besides the
// table values: run lengths, modes, -1 for no match and -2 for EOL).
static const int codeEndOfData = -3;

// A run of makeup codes has no length limit in the data: a run's sum is
// held at ccittMaxRun, and every changing element within +-ccittMaxPos, so
// that no sum of codes can overflow. Both are far beyond any row.
static const int ccittMaxRun = 1 << 24;
static const int ccittMaxPos = 1 << 28;

// How decoding a row came out.
enum RowResult {
  rowDone,  // the row reached its end
  rowCut,   // the row was closed early; the data ends after it
  rowNone   // no row: the data ends here
};

static inline int clampPos(int pos) {
  return pos < -ccittMaxPos ? -ccittMaxPos : pos > ccittMaxPos ? ccittMaxPos : pos;
}

// ---- Construction ----

CCITTFaxStream::CCITTFaxStream(Stream *strA, int encodingA, GBool endOfLineA, GBool byteAlignA,
                               int columnsA, int rowsA, GBool endOfBlockA, GBool blackA)
    : FilterStream(strA), encoding(encodingA), endOfLine(endOfLineA), byteAlign(byteAlignA),
      columns(columnsA), rows(rowsA), endOfBlock(endOfBlockA), black(blackA), refused(gFalse),
      eof(gFalse), nextLine2D(encodingA < 0), row(0), inputBuf(0), inputBits(0), inputPad(0),
      inputEnd(gFalse), codeFailed(gFalse), bytesRead(0), refLine(nullptr), b1(0),
      codingLine(nullptr), a0(1), maxChange(0), rowBuf(nullptr), rowBytes(0) {
  if (columns < 1 || columns > ccittMaxColumns) {
    error(str->getPos(), "Bad number of columns (%d) in CCITTFax stream", columns);
    refused = gTrue;
    eof = gTrue;
    return;
  }
  long long listBytes = ((long long)columns + 5) * (long long)sizeof(int);
  refLine = (int *)gmalloc((int)listBytes);
  codingLine = (int *)gmalloc((int)listBytes);
  maxChange = columns + 2;
  rowBytes = (columns + 7) >> 3;
  rowBuf = (Guchar *)gmalloc(rowBytes);
  codingLine[0] = 0;
  codingLine[1] = refLine[2] = columns;
  refLine[0] = 0;
  refLine[1] = columns;
}

CCITTFaxStream::~CCITTFaxStream() {
  gfree(refLine);
  gfree(codingLine);
  gfree(rowBuf);
}

void CCITTFaxStream::reset() {
  str->reset();
  clearBuf();
  if (refused) {
    return;
  }
  eof = gFalse;
  row = 0;
  nextLine2D = encoding < 0;
  inputBuf = 0;
  inputBits = 0;
  inputPad = 0;
  inputEnd = gFalse;
  bytesRead = 0;
  codingLine[0] = 0;
  codingLine[1] = refLine[2] = columns;
  a0 = 1;

  // One EOL may stand before the first row. Without EndOfBlock the 12 bits
  // are looked at only after 10 zero bits, so as to read no further ahead
  // than needed.
  if (endOfBlock) {
    eatEOL();
  } else if (lookBits(10) == 0) {
    eatEOL();
  }
  if (encoding > 0) {
    nextLine2D = readTagBit();
  }
}

GString *CCITTFaxStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (!s) {
    return nullptr;
  }
  char num[32];
  s->append(indent)->append("<< ");
  if (encoding != 0) {
    snprintf(num, sizeof(num), "/K %d ", encoding);
    s->append(num);
  }
  if (endOfLine) {
    s->append("/EndOfLine true ");
  }
  if (byteAlign) {
    s->append("/EncodedByteAlign true ");
  }
  snprintf(num, sizeof(num), "/Columns %d ", columns);
  s->append(num);
  if (rows != 0) {
    snprintf(num, sizeof(num), "/Rows %d ", rows);
    s->append(num);
  }
  if (!endOfBlock) {
    s->append("/EndOfBlock false ");
  }
  if (black) {
    s->append("/BlackIs1 true ");
  }
  s->append(">> /CCITTFaxDecode filter\n");
  return s;
}

// ---- Handing out bytes ----

int CCITTFaxStream::refill(GBool advance) {
  if (!readRow()) {
    return EOF;
  }
  return advance ? *bufPtr++ : *bufPtr;
}

// Decodes the next row into the row buffer, once the previous one is used
// up. False when the data has ended.
GBool CCITTFaxStream::readRow() {
  if (eof) {
    return gFalse;
  }
  // The last byte's bits after the last code are fill: the data ends there.
  if (atFill()) {
    eof = gTrue;
    return gFalse;
  }
  inputEnd = gFalse;
  int result = nextLine2D ? decodeTwoDimRow() : decodeOneDimRow();
  if (result == rowNone) {
    eof = gTrue;
    return gFalse;
  }
  if (codingLine[a0] != columns) {
    error(str->getPos(), "CCITTFax row is wrong length (%d)", codingLine[a0]);
  }
  if (result == rowCut) {
    eof = gTrue;
  } else {
    endRow();
  }
  packRow();
  ++row;
  return gTrue;
}

// ---- Decoding a row ----

// Sets codingLine[idx], unless idx is past the changes a row can hold.
inline GBool CCITTFaxStream::addChange(int idx, int pos) {
  if (idx > maxChange) {
    return gFalse;
  }
  codingLine[idx] = clampPos(pos);
  return gTrue;
}

// Ends a row that stopped short of its last column: the rest of it is
// white. The list has room for the two changes beyond maxChange.
void CCITTFaxStream::closeRow(GBool report) {
  if (codingLine[a0] >= columns) {
    return;
  }
  if (report) {
    error(str->getPos(), "CCITTFax row is wrong length (%d)", codingLine[a0]);
  }
  if (a0 & 1) {
    codingLine[a0 + 1] = codingLine[a0];
    ++a0;
  }
  codingLine[++a0] = columns;
}

// A row needing more changes than the lists hold cannot be a row of this
// width: it is cut where the lists end, and the data ends after it.
int CCITTFaxStream::tooManyChanges() {
  error(str->getPos(), "CCITTFax row has too many runs");
  closeRow(gFalse);
  return rowCut;
}

// The data ended where a code was needed: quietly at the start of a row
// (the normal end without EndOfBlock), otherwise the row is delivered as
// far as it got.
int CCITTFaxStream::endOfDataInRow(long long rowStart) {
  if (consumedBits() == rowStart) {
    return rowNone;
  }
  closeRow(gTrue);
  return rowCut;
}

int CCITTFaxStream::decodeTwoDimRow() {
  long long rowStart = consumedBits();

  // The reference row is the last row's changes, ended by two end marks so
  // that b1 and b1 + 1 always stand inside it. The lists trade places
  // rather than being copied.
  int n = 0;
  while (n <= maxChange && codingLine[n] < columns) {
    ++n;
  }
  int *ref = codingLine;
  int *cur = refLine;
  refLine = ref;
  codingLine = cur;
  ref[n] = ref[n + 1] = columns;

  // a0 and b1 are kept in locals here (a store into the lists could
  // otherwise change them for all the compiler knows) and written back
  // whenever a helper needs them.
  int a = 0;
  int b = 1;
  int pos = 0;
  cur[0] = 0;
  while (cur[a] < columns) {
    // With a byte or more of data buffered, a mode code is found in place;
    // otherwise (and for the message about a bad code) getTwoDimCode().
    int code;
    const CCITTCodeEntry *e;
    if (endOfBlock && inputBits - inputPad >= 8 &&
        (e = &twoDimTab1[(inputBuf >> (inputBits - 7)) & 0x7f])->bits > 0) {
      inputBits -= e->bits;
      code = e->value;
    } else {
      code = getTwoDimCode();
    }
    if (inputEnd) {
      a0 = a;
      return endOfDataInRow(rowStart);
    }
    int shift = 0;
    switch (code) {
    case twoDimPass:
      if (ref[b] < columns) {
        pos = ref[b + 1];
        b += 2;
      }
      break;
    case twoDimHoriz: {
      int run1 = getRun(!(a & 1));
      int run2 = inputEnd ? 0 : getRun(a & 1);
      a0 = a;
      if (inputEnd) {
        return endOfDataInRow(rowStart);
      }
      if (a + 2 > maxChange) {
        return tooManyChanges();
      }
      cur[a + 1] = clampPos(pos + run1);
      cur[a + 2] = clampPos(cur[a + 1] + run2);
      a += 2;
      pos = cur[a];
      // b1: the first change of the reference row right of a0 and of the
      // colour opposite to a0's; the end marks stop it.
      while (ref[b] <= pos && ref[b] < columns) {
        b += 2;
      }
      break;
    }
    case twoDimVertR3:
      ++shift;
      // fall through
    case twoDimVertR2:
      ++shift;
      // fall through
    case twoDimVertR1:
      ++shift;
      // fall through
    case twoDimVert0:
      if (a + 1 > maxChange) {
        a0 = a;
        return tooManyChanges();
      }
      pos = cur[++a] = clampPos(ref[b] + shift);
      if (ref[b] < columns) {
        ++b;
        while (ref[b] <= pos && ref[b] < columns) {
          b += 2;
        }
      }
      break;
    case twoDimVertL3:
      ++shift;
      // fall through
    case twoDimVertL2:
      ++shift;
      // fall through
    case twoDimVertL1:
      ++shift;
      if (a + 1 > maxChange) {
        a0 = a;
        return tooManyChanges();
      }
      pos = cur[++a] = clampPos(ref[b] - shift);
      // b1 is 0 only after a change left of the row's start (damaged
      // data); it goes no further left.
      if (b > 0) {
        --b;
      }
      while (ref[b] <= pos && ref[b] < columns) {
        b += 2;
      }
      break;
    default:
      // No mode code: the data ends and this row is dropped.
      eof = gTrue;
      a0 = 0;
      cur[0] = columns;
      return rowNone;
    }
  }
  a0 = a;
  b1 = b;
  return rowDone;
}

int CCITTFaxStream::decodeOneDimRow() {
  long long rowStart = consumedBits();
  long long failedAt = -1;
  a0 = 0;
  codingLine[0] = 0;
  while (codingLine[a0] < columns) {
    int run = getRun(!(a0 & 1));
    if (inputEnd) {
      return endOfDataInRow(rowStart);
    }
    // A code that matches nothing takes no bits, so the same bits fail
    // again for the next run. Two failures at one place: the row can go
    // no further, and neither can the data.
    if (codeFailed) {
      if (consumedBits() == failedAt) {
        closeRow(gTrue);
        return rowCut;
      }
      failedAt = consumedBits();
    }
    if (!addChange(a0 + 1, codingLine[a0] + run)) {
      return tooManyChanges();
    }
    ++a0;
  }
  return rowDone;
}

// After a complete row: byte alignment, EOL and RTC/EOFB, the row count,
// and the tag bit of mixed data.
void CCITTFaxStream::endRow() {
  // Aligned data holds either rows that start on byte boundaries (with or
  // without an EOL there) or, as T.4 allows, fill bits before each EOL so
  // that the EOL ends on a byte boundary.
  GBool eol = gFalse;
  if (byteAlign) {
    eol = eatFilledEOL();
    if (!eol) {
      eatBits(inputBits & 7);
    }
  }
  if (endOfBlock) {
    int code = eol ? ccittEOL : lookBits(12);
    if (code == EOF) {
      eof = gTrue;
    } else if (code == ccittEOL) {
      if (!eol) {
        eatBits(12);
      }
      if (encoding > 0) {
        nextLine2D = readTagBit();
      }
      // A second EOL: RTC (six EOLs in all) in Group 3, EOFB in Group 4.
      if (eatEOL()) {
        if (encoding > 0) {
          readTagBit();
        }
        if (encoding >= 0) {
          for (int i = 0; i < 4; ++i) {
            if (!eatEOL()) {
              error(str->getPos(), "Bad RTC code in CCITTFax stream");
              eatBits(12);
            }
            if (encoding > 0) {
              readTagBit();
            }
          }
        }
        eof = gTrue;
      }
    } else if (encoding > 0) {
      nextLine2D = readTagBit();
    }
  } else if (rows > 0 && row + 1 == rows) {
    eof = gTrue;
  } else {
    if (!eol && lookBits(10) == 0) {
      eatEOL();
    }
    if (encoding > 0) {
      nextLine2D = readTagBit();
    }
  }
}

GBool CCITTFaxStream::eatEOL() {
  if (lookBits(12) == ccittEOL) {
    eatBits(12);
    return gTrue;
  }
  return eatFilledEOL();
}

GBool CCITTFaxStream::eatFilledEOL() {
  if (!byteAlign || encoding < 0) {
    return gFalse;
  }
  // Whole bytes are buffered, so inputBits & 7 bits remain of the current
  // byte. The EOL with its fill is 0 bits and a final 1 up to the first
  // byte boundary at least 12 bits ahead (at most 7 fill bits).
  int rest = inputBits & 7;
  int len = rest >= 4 ? rest + 8 : rest + 16;
  if (lookBits(len) == ccittEOL) {
    eatBits(len);
    return gTrue;
  }
  return gFalse;
}

// ---- Packing a row ----

// The row buffer starts white and each black run is filled in: partial
// bytes through masks, whole bytes at once. Pixels after the last column
// are 0 bits (before /BlackIs1 inverts the row).
void CCITTFaxStream::packRow() {
  const Guchar whiteByte = black ? 0x00 : 0xff;
  const Guchar blackByte = (Guchar)~whiteByte;
  memset(rowBuf, whiteByte, rowBytes);
  for (int i = 1; i <= maxChange + 2 && codingLine[i - 1] < columns; i += 2) {
    if (codingLine[i] >= columns) {
      break;
    }
    int start = codingLine[i] < 0 ? 0 : codingLine[i];
    int end = codingLine[i + 1] > columns ? columns : codingLine[i + 1];
    if (start >= end) {
      continue;
    }
    int first = start >> 3;
    int last = (end - 1) >> 3;
    Guchar headMask = (Guchar)(0xff >> (start & 7));
    Guchar tailMask = (Guchar)(0xff << (7 - ((end - 1) & 7)));
    if (first == last) {
      headMask &= tailMask;
    }
    rowBuf[first] = black ? (Guchar)(rowBuf[first] | headMask) : (Guchar)(rowBuf[first] & ~headMask);
    if (last > first) {
      memset(rowBuf + first + 1, blackByte, last - first - 1);
      rowBuf[last] = black ? (Guchar)(rowBuf[last] | tailMask) : (Guchar)(rowBuf[last] & ~tailMask);
    }
  }
  int padBits = rowBytes * 8 - columns;
  if (padBits) {
    Guchar padMask = (Guchar)((1 << padBits) - 1);
    Guchar &lastByte = rowBuf[rowBytes - 1];
    lastByte = black ? (Guchar)(lastByte | padMask) : (Guchar)(lastByte & ~padMask);
  }
  bufPtr = rowBuf;
  bufEnd = rowBuf + rowBytes;
}

// ---- Codes ----

// A run: makeup codes (values above 63) add up until a terminating code;
// -1 (no match) and -2 (EOL) end it and count into it.
int CCITTFaxStream::getRun(GBool white) {
  int run = 0;
  int code;
  codeFailed = gFalse;
  do {
    code = white ? getWhiteCode() : getBlackCode();
    if (code == codeEndOfData) {
      return run;
    }
    run += code;
    if (run > ccittMaxRun) {
      run = ccittMaxRun;
    }
  } while (code > 63);
  codeFailed = code == -1;
  return run;
}

// With EndOfBlock each code is one lookup of the longest code's length;
// without it, lengths are tried from the shortest up, so as never to look
// further ahead than the code found. Where the data has nothing left but
// fill, no table is looked at: the data has ended (codeEndOfData).
int CCITTFaxStream::getTwoDimCode() {
  int code;
  if (endOfBlock) {
    code = lookBits(7);
    if (code == EOF || atFill()) {
      inputEnd = gTrue;
      return codeEndOfData;
    }
    const CCITTCodeEntry &e = twoDimTab1[code];
    if (e.bits > 0) {
      eatBits(e.bits);
      return e.value;
    }
  } else {
    for (int n = 1; n <= 7; ++n) {
      code = lookBits(n);
      if (code == EOF || atFill()) {
        inputEnd = gTrue;
        return codeEndOfData;
      }
      const CCITTCodeEntry &e = twoDimTab1[code << (7 - n)];
      if (e.bits == n) {
        eatBits(n);
        return e.value;
      }
    }
  }
  error(str->getPos(), "Bad two dim code (%04x) in CCITTFax stream", code);
  return -1;
}

int CCITTFaxStream::getWhiteCode() {
  int code;
  if (endOfBlock) {
    code = lookBits(12);
    if (code == EOF || atFill()) {
      inputEnd = gTrue;
      return codeEndOfData;
    }
    const CCITTCodeEntry &e = (code >> 5) == 0 ? whiteTab1[code] : whiteTab2[code >> 3];
    if (e.bits > 0) {
      eatBits(e.bits);
      return e.value;
    }
  } else {
    for (int n = 1; n <= 9; ++n) {
      code = lookBits(n);
      if (code == EOF || atFill()) {
        inputEnd = gTrue;
        return codeEndOfData;
      }
      const CCITTCodeEntry &e = whiteTab2[code << (9 - n)];
      if (e.bits == n) {
        eatBits(n);
        return e.value;
      }
    }
    for (int n = 11; n <= 12; ++n) {
      code = lookBits(n);
      int idx = code << (12 - n);
      if (idx < 32 && whiteTab1[idx].bits == n) {
        eatBits(n);
        return whiteTab1[idx].value;
      }
    }
  }
  error(str->getPos(), "Bad white code (%04x) in CCITTFax stream", code);
  return -1;
}

int CCITTFaxStream::getBlackCode() {
  int code;
  if (endOfBlock) {
    code = lookBits(13);
    if (code == EOF || atFill()) {
      inputEnd = gTrue;
      return codeEndOfData;
    }
    const CCITTCodeEntry &e = (code >> 7) == 0   ? blackTab1[code]
                              : (code >> 9) == 0 ? blackTab2[(code >> 1) - 64]
                                                 : blackTab3[code >> 7];
    if (e.bits > 0) {
      eatBits(e.bits);
      return e.value;
    }
  } else {
    for (int n = 2; n <= 6; ++n) {
      code = lookBits(n);
      if (code == EOF || atFill()) {
        inputEnd = gTrue;
        return codeEndOfData;
      }
      const CCITTCodeEntry &e = blackTab3[code << (6 - n)];
      if (e.bits == n) {
        eatBits(n);
        return e.value;
      }
    }
    for (int n = 7; n <= 12; ++n) {
      code = lookBits(n);
      int idx = code << (12 - n);
      if (idx >= 64 && idx < 256 && blackTab2[idx - 64].bits == n) {
        eatBits(n);
        return blackTab2[idx - 64].value;
      }
    }
    for (int n = 10; n <= 13; ++n) {
      code = lookBits(n);
      int idx = code << (13 - n);
      if (idx < 128 && blackTab1[idx].bits == n) {
        eatBits(n);
        return blackTab1[idx].value;
      }
    }
  }
  error(str->getPos(), "Bad black code (%04x) in CCITTFax stream", code);
  return -1;
}

// ---- Bits ----

// The next n bits (n <= 24), read a byte at a time as needed. At the end of
// the source, 0 bytes are appended while any bit is left; with none left
// the result is EOF.
int CCITTFaxStream::lookBits(int n) {
  while (inputBits < n) {
    int c = str->getChar();
    if (c == EOF) {
      if (inputBits == 0) {
        return EOF;
      }
      c = 0;
      inputPad += 8;
    }
    inputBuf = (inputBuf << 8) | (Guint)c;
    inputBits += 8;
    ++bytesRead;
  }
  return (int)((inputBuf >> (inputBits - n)) & ((1u << n) - 1));
}

// Consumes n bits; never more than are buffered (after EOF from lookBits
// there are none).
void CCITTFaxStream::eatBits(int n) {
  if (n > inputBits) {
    n = inputBits;
  }
  inputBits -= n;
}

// True when no bits of the data are left but the rest of its last byte,
// and those are all 0: no code can begin there. Cheap while a byte or more
// is buffered.
GBool CCITTFaxStream::atFill() {
  int left = inputBits - inputPad;
  if (left >= 8 || (left > 0 && ((inputBuf >> inputPad) & ((1u << left) - 1)) != 0)) {
    return gFalse;
  }
  return inputPad > 0 || str->lookChar() == EOF;
}

// The tag bit of mixed data: true (two-dimensional next) for a 0 bit.
GBool CCITTFaxStream::readTagBit() {
  int bit = lookBits(1);
  eatBits(1);
  return bit == 0;
}
