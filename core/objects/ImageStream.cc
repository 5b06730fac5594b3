// ImageStream: unpacks the packed samples of an image (1 to 16 bits, most
// significant bit first, every row starting on a byte boundary) into one
// byte per component for the image writer; 16-bit samples give their high
// byte. Does not own its source.
#include "ImageStream.h"

#include <cstring>

#include "gmem.h"

// A row is unpacked in pieces of at most this many pixels, because
// the width comes from the file and a buffer for a whole row could be huge;
// the pieces start on byte boundaries, so the samples are the same.
static const int maxPiecePixels = 8192;

ImageStream::ImageStream(Stream *strA, int widthA, int nCompsA, int nBitsA)
    : str(strA), width(widthA), nComps(nCompsA), nBits(nBitsA), nVals(0), imgLine(nullptr),
      lineSize(0), lineVals(0), imgIdx(0), rowLeft(0), rawLine(nullptr) {
  // With no width, no components, more than 32 components or a
  // sample size outside 1-16 bits nothing is read and every component is
  // 0xFF, because no row can be unpacked from such parameters.
  if (width < 1 || nComps < 1 || nComps > 32 || nBits < 1 || nBits > 16) {
    return;
  }
  nVals = (long long)width * nComps;
  int piecePixels = width < maxPiecePixels ? width : maxPiecePixels;
  lineSize = piecePixels * nComps;
  // 1-bit samples are unpacked eight at a time.
  imgLine = (Guchar *)gmalloc(lineSize + 7);
  if (nBits != 8) {
    rawLine = (Guchar *)gmalloc((int)(((long long)lineSize * nBits + 7) / 8));
  }
}

ImageStream::~ImageStream() {
  gfree(imgLine);
  gfree(rawLine);
}

void ImageStream::reset() { str->reset(); }

GBool ImageStream::getPixelSlow(Guchar *pix) {
  if (!imgLine) {
    for (int i = 0; i < nComps; ++i) {
      pix[i] = 0xff;
    }
    return gTrue;
  }
  if (imgIdx >= lineVals) {
    readLine();
  }
  memcpy(pix, imgLine + imgIdx, nComps);
  imgIdx += nComps;
  return gTrue;
}

// Reads the next piece of the current row (a whole row, unless it is very
// wide) into imgLine, its source bytes at once. At the end of the data the
// bytes read as 0xFF.
void ImageStream::readLine() {
  if (rowLeft <= 0) {
    rowLeft = nVals;
  }
  int n = rowLeft < lineSize ? (int)rowLeft : lineSize;
  int bytes = (int)(((long long)n * nBits + 7) / 8);
  Guchar *raw = nBits == 8 ? imgLine : rawLine;
  int got = str->read(raw, bytes);
  if (got < bytes) {
    memset(raw + got, 0xff, bytes - got);
  }
  if (nBits == 1) {
    for (int i = 0; i < n; i += 8) {
      int c = raw[i >> 3];
      for (int j = 0; j < 8; ++j) {
        imgLine[i + j] = (Guchar)((c >> (7 - j)) & 1);
      }
    }
  } else if (nBits != 8) {
    const Guint mask = (1U << nBits) - 1;
    // A sample wider than 8 bits is scaled to 8 bits: its high byte.
    const int drop = nBits > 8 ? nBits - 8 : 0;
    Guint buf = 0;
    int bits = 0;
    const Guchar *q = raw;
    for (int i = 0; i < n; ++i) {
      while (bits < nBits) {
        buf = (buf << 8) | *q++;
        bits += 8;
      }
      bits -= nBits;
      imgLine[i] = (Guchar)(((buf >> bits) & mask) >> drop);
      buf &= (1U << bits) - 1;
    }
  }
  rowLeft -= n;
  lineVals = n;
  imgIdx = 0;
}

void ImageStream::skipLine() {
  long long n = (nVals * nBits + 7) / 8;
  Guchar chunk[4096];
  while (n > 0) {
    int k = n < (long long)sizeof(chunk) ? (int)n : (int)sizeof(chunk);
    if (str->read(chunk, k) < k) {
      break;
    }
    n -= k;
  }
}
