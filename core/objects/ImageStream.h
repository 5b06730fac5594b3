#ifndef IMAGESTREAM_H
#define IMAGESTREAM_H

#include "Stream.h"

// Unpacks image samples of 1 to 16 bits (images use 1, 2, 4, 8 and 16) into
// one byte per component, pixel by pixel; a sample wider than 8 bits is
// scaled to 8 bits (its top 8 bits). Rows start on byte boundaries. Does not own its source.
class ImageStream {
public:
  ImageStream(Stream *str, int width, int nComps, int nBits);
  ~ImageStream();
  ImageStream(const ImageStream &) = delete;
  ImageStream &operator=(const ImageStream &) = delete;

  // Resets the source.
  void reset();
  // Stores the next pixel's nComps components into pix, one byte each.
  // Past the end of the data the samples are taken from 0xFF bytes. Always
  // true.
  GBool getPixel(Guchar *pix) {
    // Inline while the current piece of the row lasts: the image writer
    // calls this once per pixel.
    if (imgIdx < lineVals) {
      const Guchar *p = imgLine + imgIdx;
      for (int i = 0; i < nComps; ++i) {
        pix[i] = p[i];
      }
      imgIdx += nComps;
      return gTrue;
    }
    return getPixelSlow(pix);
  }
  // The next pixels of the current row, at most max of them (max >= 1):
  // their components, nComps bytes per pixel, valid until the next call;
  // *got is set to their number (at least 1). Null when the parameters
  // leave nothing to unpack (getPixel() gives the pixels then).
  const Guchar *getPixels(int max, int *got) {
    if (!imgLine) {
      return nullptr;
    }
    if (imgIdx >= lineVals) {
      readLine();
    }
    int n = (lineVals - imgIdx) / nComps;
    *got = n < max ? n : max;
    const Guchar *p = imgLine + imgIdx;
    imgIdx += *got * nComps;
    return p;
  }
  // Reads and drops the source bytes of one row.
  void skipLine();
  // True at the start of a row when the data has ended (or no row can be
  // unpacked): every pixel from here on is the same.
  GBool atEnd() { return !imgLine || (imgIdx >= lineVals && rowLeft <= 0 && str->lookChar() == EOF); }

private:
  GBool getPixelSlow(Guchar *pix);
  void readLine();

  Stream *str;
  int width;
  int nComps;
  int nBits;
  long long nVals;   // values per row (64-bit: width and nComps are untrusted)
  // One byte per value of the current row, or of the current piece of a
  // very wide row.
  Guchar *imgLine;
  int lineSize;      // values that imgLine holds
  int lineVals;      // values in imgLine now
  int imgIdx;        // next value of imgLine; lineVals means none is held
  long long rowLeft; // values of the current row not yet read into imgLine
  Guchar *rawLine;   // the source bytes of a piece (not for 8-bit samples)
};

#endif
