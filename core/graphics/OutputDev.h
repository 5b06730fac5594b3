// OutputDev: the abstract output device. The interpreter reports every
// state change, painted path, shown character and image to it; the base
// operations do nothing, except the image operations, which consume the
// data of an inline image. The device owns nothing it is handed: states,
// strings, streams and colour maps belong to the caller for the call only.
#ifndef OUTPUTDEV_H
#define OUTPUTDEV_H

#include "gtypes.h"

class GString;
class GfxState;
class GfxImageColorMap;
class Stream;

// One character of an 8-bit string as the interpreter places it: the text
// position before it (user space, without the rise), its advance in user
// space and its code.
struct TextGlyph {
  double curX, curY;
  double dx, dy;
  Guchar c;
};

class OutputDev {
public:
  OutputDev() {}
  virtual ~OutputDev() {}
  OutputDev(const OutputDev &) = delete;
  OutputDev &operator=(const OutputDev &) = delete;

  // Does device y grow downwards?
  virtual GBool upsideDown() = 0;
  // True: text arrives as drawChar/drawChar16; false: as drawString/
  // drawString16.
  virtual GBool useDrawChar() = 0;

  // Stores the page's default user-to-device matrix [a b c d e f] and its
  // inverse. A singular matrix gives an infinite inverse.
  virtual void setDefaultCTM(double *ctm);

  virtual void startPage(int /*pageNum*/, GfxState * /*state*/) {}
  virtual void endPage() {}
  // A point at which what has been drawn so far may be flushed.
  virtual void dump() {}

  // Device to user coordinates through the inverse default matrix.
  virtual void cvtDevToUser(int dx, int dy, double *ux, double *uy);
  // User to device coordinates: adds one half, then truncates toward zero.
  virtual void cvtUserToDev(double ux, double uy, int *dx, int *dy);

  virtual void drawLinkBorder(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/,
                              double /*w*/) {}

  // Before "q" saves the state / after "Q" restored it (with the restored
  // state).
  virtual void saveState(GfxState * /*state*/) {}
  virtual void restoreState(GfxState * /*state*/) {}

  // Line dash, flatness, line join, line cap, miter limit, line width,
  // fill colour, stroke colour and font, in this order.
  virtual void updateAll(GfxState *state);
  // m11 ... m32: the matrix just concatenated; the state holds the result.
  virtual void updateCTM(GfxState * /*state*/, double /*m11*/, double /*m12*/,
                         double /*m21*/, double /*m22*/, double /*m31*/,
                         double /*m32*/) {}
  virtual void updateLineDash(GfxState * /*state*/) {}
  virtual void updateFlatness(GfxState * /*state*/) {}
  virtual void updateLineJoin(GfxState * /*state*/) {}
  virtual void updateLineCap(GfxState * /*state*/) {}
  virtual void updateMiterLimit(GfxState * /*state*/) {}
  virtual void updateLineWidth(GfxState * /*state*/) {}
  virtual void updateFillColor(GfxState * /*state*/) {}
  virtual void updateStrokeColor(GfxState * /*state*/) {}
  virtual void updateFont(GfxState * /*state*/) {}
  virtual void updateTextMat(GfxState * /*state*/) {}
  virtual void updateCharSpace(GfxState * /*state*/) {}
  virtual void updateRender(GfxState * /*state*/) {}
  virtual void updateRise(GfxState * /*state*/) {}
  virtual void updateWordSpace(GfxState * /*state*/) {}
  virtual void updateHorizScaling(GfxState * /*state*/) {}
  virtual void updateTextPos(GfxState * /*state*/) {}
  // shift: the "TJ" number as written (thousandths of text space, positive
  // moves left); the state's text position has already moved.
  virtual void updateTextShift(GfxState * /*state*/, double /*shift*/) {}

  // Path painting and clipping with the state's path.
  virtual void stroke(GfxState * /*state*/) {}
  virtual void fill(GfxState * /*state*/) {}
  virtual void eoFill(GfxState * /*state*/) {}
  virtual void clip(GfxState * /*state*/) {}
  virtual void eoClip(GfxState * /*state*/) {}

  // Text. Positions and advances are in user space.
  virtual void beginString(GfxState * /*state*/, GString * /*s*/) {}
  virtual void endString(GfxState * /*state*/) {}
  virtual void drawChar(GfxState * /*state*/, double /*x*/, double /*y*/, double /*dx*/,
                        double /*dy*/, Guchar /*c*/) {}
  // The next n characters of the 8-bit string begun with beginString, in
  // order, each drawn at its position moved by (riseX, riseY). The state's
  // text position is the one before the first of them. By default one
  // drawChar each, with the state's text position at the character's own,
  // as if the interpreter moved it from character to character; it is left
  // at the last one's.
  virtual void drawChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX,
                         double riseY);
  // c: the character number in the font's 16-bit character collection.
  virtual void drawChar16(GfxState * /*state*/, double /*x*/, double /*y*/, double /*dx*/,
                          double /*dy*/, int /*c*/) {}
  // The same with the character code that gave c (its bytes, high first),
  // which the font's ToUnicode map is keyed by; the interpreter calls this
  // one, which by default passes c on to drawChar16.
  virtual void drawChar16Code(GfxState *state, double x, double y, double dx, double dy, int c,
                              Guint /*code*/) {
    drawChar16(state, x, y, dx, dy, c);
  }
  virtual void drawString(GfxState * /*state*/, GString * /*s*/) {}
  // s: one 16-bit character, high byte first.
  virtual void drawString16(GfxState * /*state*/, GString * /*s*/) {}

  // Images fill the unit square of user space. For an inline image
  // (inlineImg true) the device either reads the data from str itself or
  // leaves it to these base operations, which reset str and consume
  // exactly the image's bytes.
  virtual void drawImageMask(GfxState *state, Stream *str, int width, int height,
                             GBool invert, GBool inlineImg);
  virtual void drawImage(GfxState *state, Stream *str, int width, int height,
                         GfxImageColorMap *colorMap, GBool inlineImg);

  double *getDefaultCTM() { return defaultCTM; }
  double *getDefaultInverseCTM() { return defaultInverseCTM; }

protected:
  double defaultCTM[6] = {1, 0, 0, 1, 0, 0};
  double defaultInverseCTM[6] = {1, 0, 0, 1, 0, 0};
};

#endif
