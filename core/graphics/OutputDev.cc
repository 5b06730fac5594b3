// OutputDev: the base behaviour shared by every device: the page's default
// matrix with its inverse, the two coordinate conversions, updateAll, and
// the image operations that consume the data of an inline image.
#include "OutputDev.h"

#include <climits>
#include <cmath>

#include "Error.h"
#include "GfxState.h"
#include "Stream.h"
#include "gconvert.h"

// The bytes of an image of width x height pixels of pixelBits bits, rows
// padded to whole bytes; 0 for a size that is not positive. The product
// saturates at 2^62 (the data ends long before).
static long long imageDataBytes(int width, int height, long long pixelBits) {
  if (width <= 0 || height <= 0 || pixelBits <= 0) {
    return 0;
  }
  long long rowBytes = ((long long)width * pixelBits + 7) / 8;
  const long long limit = 1LL << 62;
  return rowBytes > limit / height ? limit : rowBytes * height;
}

// Skipping an inline image decodes its data only to find where the encoded
// bytes end. No filter chain of a real image expands an encoded byte into
// more than 2^16 bytes (a fax row of 65535 white pixels from one bit, eight
// to the byte, is the extreme), so past 16 MiB of decoded data a greater
// expansion stops the skip: its time stays in proportion to the encoded
// bytes. The interpreter then looks for "EI" from where the decoder stands.
static const long long skipExpansion = 1LL << 16;
static const long long skipFreeBytes = 16LL << 20;
static const long long skipCheckBytes = 1LL << 16;  // decoded bytes between two checks

// Resets str and discards up to count bytes; stops early at the end of the
// data so that damaged dimensions cannot make it spin, and where the data
// expands beyond the bound above (reported).
static void skipBytes(Stream *str, long long count) {
  str->reset();
  long long startPos = str->getPos();
  long long nextCheck = skipFreeBytes;
  for (long long i = 0; i < count; ++i) {
    if (str->getChar() == EOF) {
      break;
    }
    if (i == nextCheck) {
      long long consumed = (long long)str->getPos() - startPos;
      if (i > (consumed > 0 ? consumed : 1) * skipExpansion) {
        error(str->getPos(), "Inline image data expands more than %lld times; the rest is not read",
              skipExpansion);
        break;
      }
      nextCheck += skipCheckBytes;
    }
  }
}

void OutputDev::setDefaultCTM(double *ctm) {
  for (int i = 0; i < 6; ++i) {
    defaultCTM[i] = ctm[i];
  }
  double det = 1 / (ctm[0] * ctm[3] - ctm[1] * ctm[2]);
  defaultInverseCTM[0] = ctm[3] * det;
  defaultInverseCTM[1] = -ctm[1] * det;
  defaultInverseCTM[2] = -ctm[2] * det;
  defaultInverseCTM[3] = ctm[0] * det;
  defaultInverseCTM[4] = (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * det;
  defaultInverseCTM[5] = (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * det;
}

void OutputDev::cvtDevToUser(int dx, int dy, double *ux, double *uy) {
  *ux = dx * defaultInverseCTM[0] + dy * defaultInverseCTM[2] + defaultInverseCTM[4];
  *uy = dx * defaultInverseCTM[1] + dy * defaultInverseCTM[3] + defaultInverseCTM[5];
}

void OutputDev::cvtUserToDev(double ux, double uy, int *dx, int *dy) {
  *dx = truncToInt(ux * defaultCTM[0] + uy * defaultCTM[2] + defaultCTM[4] + 0.5);
  *dy = truncToInt(ux * defaultCTM[1] + uy * defaultCTM[3] + defaultCTM[5] + 0.5);
}

void OutputDev::updateAll(GfxState *state) {
  updateLineDash(state);
  updateFlatness(state);
  updateLineJoin(state);
  updateLineCap(state);
  updateMiterLimit(state);
  updateLineWidth(state);
  updateFillColor(state);
  updateStrokeColor(state);
  updateFont(state);
}

void OutputDev::drawChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX,
                          double riseY) {
  for (int i = 0; i < n; ++i) {
    const TextGlyph &g = glyphs[i];
    state->setCurPos(g.curX, g.curY);
    drawChar(state, g.curX + riseX, g.curY + riseY, g.dx, g.dy, g.c);
  }
}

void OutputDev::drawImageMask(GfxState *, Stream *str, int width, int height, GBool,
                              GBool inlineImg) {
  if (inlineImg) {
    skipBytes(str, imageDataBytes(width, height, 1));
  }
}

void OutputDev::drawImage(GfxState *, Stream *str, int width, int height,
                          GfxImageColorMap *colorMap, GBool inlineImg) {
  if (inlineImg) {
    skipBytes(str, imageDataBytes(width, height,
                                  (long long)colorMap->getNumPixelComps() * colorMap->getBits()));
  }
}
