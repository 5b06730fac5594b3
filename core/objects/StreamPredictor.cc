// StreamPredictor: undoes the row prediction of LZW and Flate data: the PNG
// predictors (every row tagged with none, sub, up, average or Paeth) and
// the TIFF predictor 2 (horizontal differencing of 1- to 16-bit samples).
// Reads the stream it serves a row at a time through getRawChars(); does
// not own it.
#include "StreamPredictor.h"

#include <cstdlib>
#include <cstring>

#include "Error.h"
#include "gmem.h"

// A row of more than 16 MiB is refused, because Columns, Colors and
// BitsPerComponent come from the file and no real image needs such rows.
static const long long maxRowLen = 1LL << 24;

// Samples are read three bytes at a time: the row buffers carry two spare
// zero bytes at their end.
static const int rowPad = 2;

StreamPredictor::StreamPredictor(Stream *strA, int predictorA, int widthA, int nCompsA,
                                 int nBitsA)
    : str(strA), predictor(predictorA), width(widthA), nComps(nCompsA), nBits(nBitsA), nVals(0),
      pixBytes(1), rowLen(0), curRow(nullptr), prevRow(nullptr), rowIdx(0), atEnd(gTrue) {
  long long vals = (long long)width * nComps;
  if (width < 1 || nComps < 1 || nBits < 1 || nBits > 16 || vals > maxRowLen * 8) {
    error(str->getPos(), "Bad predictor parameters");
    return;
  }
  long long pix = ((long long)nComps * nBits + 7) / 8;
  long long len = pix + (vals * nBits + 7) / 8;
  if (len > maxRowLen) {
    error(str->getPos(), "Bad predictor parameters");
    return;
  }
  nVals = (int)vals;
  pixBytes = (int)pix;
  rowLen = (int)len;
  curRow = (Guchar *)gmalloc(rowLen + rowPad);
  prevRow = (Guchar *)gmalloc(rowLen + rowPad);
  reset();
}

StreamPredictor::~StreamPredictor() {
  gfree(curRow);
  gfree(prevRow);
}

void StreamPredictor::reset() {
  if (rowLen == 0) {
    return;
  }
  memset(curRow, 0, rowLen + rowPad);
  memset(prevRow, 0, rowLen + rowPad);
  rowIdx = rowLen;
  atEnd = gFalse;
}

// Reads and decodes the next row; false at the end of the data. The row's
// bytes come in one getRawChars() call, which reads exactly what a byte at
// a time would.
GBool StreamPredictor::getNextRow() {
  if (atEnd) {
    return gFalse;
  }
  // PNG rows start with their method tag; other rows end the data when
  // their first byte is missing.
  int method = 0;
  if (predictor >= 10) {
    int tag = str->getRawChar();
    if (tag == EOF) {
      atEnd = gTrue;
      return gFalse;
    }
    method = tag <= 4 ? tag : 0;
  }

  // The row just handed out becomes the "up" row.
  Guchar *t = prevRow;
  prevRow = curRow;
  curRow = t;

  const int bp = pixBytes;
  int got = str->getRawChars(curRow + bp, rowLen - bp);
  if (got == 0 && predictor < 10) {
    curRow = prevRow;
    prevRow = t;
    atEnd = gTrue;
    return gFalse;
  }
  int end = bp + got;
  Guchar *cur = curRow;
  const Guchar *up = prevRow;
  switch (method) {
  case 1: // sub
    for (int i = bp; i < end; ++i) {
      cur[i] = (Guchar)(cur[i] + cur[i - bp]);
    }
    break;
  case 2: // up
    for (int i = bp; i < end; ++i) {
      cur[i] = (Guchar)(cur[i] + up[i]);
    }
    break;
  case 3: // average
    for (int i = bp; i < end; ++i) {
      cur[i] = (Guchar)(cur[i] + ((cur[i - bp] + up[i]) >> 1));
    }
    break;
  case 4: // Paeth
    for (int i = bp; i < end; ++i) {
      int left = cur[i - bp];
      int above = up[i];
      int upLeft = up[i - bp];
      int p = left + above - upLeft;
      int pa = abs(p - left);
      int pb = abs(p - above);
      int pc = abs(p - upLeft);
      cur[i] = (Guchar)(cur[i] + ((pa <= pb && pa <= pc) ? left : (pb <= pc) ? above : upLeft));
    }
    break;
  default: // none
    break;
  }
  if (end < rowLen) {
    // A cut-off row is delivered in full: the rest is the previous row.
    memcpy(cur + end, up + end, rowLen - end);
  }
  if (predictor == 2) {
    undoTIFF();
  }
  rowIdx = bp;
  return gTrue;
}

// Adds to every sample from the second pixel on the decoded sample of the
// same component one pixel to its left, modulo 2^nBits. Samples are packed
// most significant bit first.
void StreamPredictor::undoTIFF() {
  Guchar *data = curRow + pixBytes;
  if (nBits == 8) {
    for (int i = nComps; i < nVals; ++i) {
      data[i] = (Guchar)(data[i] + data[i - nComps]);
    }
    return;
  }
  const Guint mask = (1U << nBits) - 1;
  const long long leftOff = (long long)nComps * nBits;
  for (long long k = nComps; k < nVals; ++k) {
    long long off = k * nBits;
    // A sample of up to 16 bits lies within three bytes.
    Guchar *p = data + (off >> 3);
    int shift = 24 - (int)(off & 7) - nBits;
    Guint word = ((Guint)p[0] << 16) | ((Guint)p[1] << 8) | p[2];
    Guint sample = (word >> shift) & mask;
    long long loff = off - leftOff;
    const Guchar *q = data + (loff >> 3);
    Guint lword = ((Guint)q[0] << 16) | ((Guint)q[1] << 8) | q[2];
    Guint left = (lword >> (24 - (int)(loff & 7) - nBits)) & mask;
    word = (word & ~(mask << shift)) | (((sample + left) & mask) << shift);
    p[0] = (Guchar)(word >> 16);
    p[1] = (Guchar)(word >> 8);
    p[2] = (Guchar)word;
  }
}
