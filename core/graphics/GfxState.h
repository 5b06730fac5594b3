// GfxState: the graphics state of a page with its chain of saved states.
// Its colours, colour spaces and path are declared in GfxColorSpace.h and
// GfxPath.h.
#ifndef GFXSTATE_H
#define GFXSTATE_H

#include "GfxColorSpace.h"
#include "GfxPath.h"
#include "Object.h"
#include "gtypes.h"

class GfxFont;

//------------------------------------------------------------------------
// GfxState
//------------------------------------------------------------------------

class GfxState {
public:
  // The initial state of a page: page box (x1, y1, x2, y2) in default user
  // space shown at dpi with rotation rotate (0, 90, 180 or 270; anything
  // else counts as 0) on a device whose y axis points down when upsideDown.
  GfxState(int dpi, double px1, double py1, double px2, double py2, int rotate,
           GBool upsideDown);
  // Copy of every field; colour spaces, dash array and path copied deeply,
  // font shared, no saved state.
  explicit GfxState(GfxState *state);
  // Destroys the whole chain of saved states below this one.
  ~GfxState();
  GfxState(const GfxState &) = delete;
  GfxState &operator=(const GfxState &) = delete;

  GfxState *copy() { return new GfxState(this); }

  // A copy whose saved state is this one; the caller makes it current.
  GfxState *save();
  // Destroys this state and returns the saved one; without a saved state,
  // returns this state unchanged.
  GfxState *restore();
  GBool hasSaves() const { return saved != nullptr; }

  // Accessors.
  double *getCTM() { return ctm; }
  double getX1() const { return x1; }
  double getY1() const { return y1; }
  double getX2() const { return x2; }
  double getY2() const { return y2; }
  double getPageWidth() const { return pageWidth; }
  double getPageHeight() const { return pageHeight; }
  GfxColor *getFillColor() { return &fillColor; }
  GfxColor *getStrokeColor() { return &strokeColor; }
  GfxColorSpace *getFillColorSpace() { return fillColorSpace; }
  GfxColorSpace *getStrokeColorSpace() { return strokeColorSpace; }
  double getLineWidth() const { return lineWidth; }
  void getLineDash(double **dash, int *length, double *start) {
    *dash = lineDash;
    *length = lineDashLength;
    *start = lineDashStart;
  }
  int getFlatness() const { return flatness; }
  int getLineJoin() const { return lineJoin; }
  int getLineCap() const { return lineCap; }
  double getMiterLimit() const { return miterLimit; }
  GfxFont *getFont() { return font; }
  double getFontSize() const { return fontSize; }
  double *getTextMat() { return textMat; }
  double getCharSpace() const { return charSpace; }
  double getWordSpace() const { return wordSpace; }
  double getHorizScaling() const { return horizScaling; }
  double getLeading() const { return leading; }
  double getRise() const { return rise; }
  int getRender() const { return render; }
  GfxPath *getPath() { return path; }
  double getCurX() const { return curX; }
  double getCurY() const { return curY; }
  double getLineX() const { return lineX; }
  double getLineY() const { return lineY; }

  // Is there a current point / a path?
  GBool isCurPt() const { return path->isCurPt(); }
  GBool isPath() const { return path->isPath(); }

  // Transforms.
  void transform(double x, double y, double *x1p, double *y1p) const {
    *x1p = ctm[0] * x + ctm[2] * y + ctm[4];
    *y1p = ctm[1] * x + ctm[3] * y + ctm[5];
  }
  void transformDelta(double x, double y, double *x1p, double *y1p) const {
    *x1p = ctm[0] * x + ctm[2] * y;
    *y1p = ctm[1] * x + ctm[3] * y;
  }
  void textTransform(double x, double y, double *x1p, double *y1p) const {
    *x1p = textMat[0] * x + textMat[2] * y + textMat[4];
    *y1p = textMat[1] * x + textMat[3] * y + textMat[5];
  }
  void textTransformDelta(double x, double y, double *x1p, double *y1p) const {
    *x1p = textMat[0] * x + textMat[2] * y;
    *y1p = textMat[1] * x + textMat[3] * y;
  }
  // A user-space length as a device length: w times the length of the
  // image of the unit diagonal, divided by sqrt(2).
  double transformWidth(double w) const;
  double getTransformedLineWidth() const { return transformWidth(lineWidth); }
  // The font's vertical extent (fontSize along the text matrix's y
  // column) as a device-space length.
  double getTransformedFontSize() const;
  // Text matrix times CTM, scaled by the font size, without translation.
  void getFontTransMat(double *m11, double *m12, double *m21, double *m22) const;

  // Changing the state.
  // CTM := [a b c d e f] x CTM.
  void concatCTM(double a, double b, double c, double d, double e, double f);
  // Both take over the space and destroy the old one.
  void setFillColorSpace(GfxColorSpace *colorSpace);
  void setStrokeColorSpace(GfxColorSpace *colorSpace);
  // The colour of the four components x[0..3] in the current space.
  void setFillColor(double *x) { fillColorSpace->getColor(x, &fillColor); }
  void setStrokeColor(double *x) { strokeColorSpace->getColor(x, &strokeColor); }
  void setFillGray(double gray) { fillColor.setGray(gray); }
  void setStrokeGray(double gray) { strokeColor.setGray(gray); }
  void setFillRGB(double r, double g, double b) { fillColor.setRGB(r, g, b); }
  void setStrokeRGB(double r, double g, double b) { strokeColor.setRGB(r, g, b); }
  void setFillCMYK(double c, double m, double y, double k) { fillColor.setCMYK(c, m, y, k); }
  void setStrokeCMYK(double c, double m, double y, double k) {
    strokeColor.setCMYK(c, m, y, k);
  }
  void setLineWidth(double width) { lineWidth = width; }
  // Takes over dash (gmalloc'ed, may be null for an empty dash) and
  // releases the old array.
  void setLineDash(double *dash, int length, double start);
  void setFlatness(int flatness1) { flatness = flatness1; }
  void setLineJoin(int lineJoin1) { lineJoin = lineJoin1; }
  void setLineCap(int lineCap1) { lineCap = lineCap1; }
  void setMiterLimit(double limit) { miterLimit = limit; }
  // The font is not taken over.
  void setFont(GfxFont *font1, double fontSize1) { font = font1; fontSize = fontSize1; }
  void setTextMat(double a, double b, double c, double d, double e, double f) {
    textMat[0] = a; textMat[1] = b; textMat[2] = c;
    textMat[3] = d; textMat[4] = e; textMat[5] = f;
  }
  void setCharSpace(double space) { charSpace = space; }
  void setWordSpace(double space) { wordSpace = space; }
  // scale is a percentage: 100 stores 1.
  void setHorizScaling(double scale) { horizScaling = 0.01 * scale; }
  void setLeading(double leading1) { leading = leading1; }
  void setRise(double rise1) { rise = rise1; }
  void setRender(int render1) { render = render1; }

  // Building the path; each moves the current point.
  void moveTo(double x, double y) { path->moveTo(curX = x, curY = y); }
  void lineTo(double x, double y) { path->lineTo(curX = x, curY = y); }
  void curveTo(double x1p, double y1p, double x2p, double y2p, double x3, double y3) {
    path->curveTo(x1p, y1p, x2p, y2p, curX = x3, curY = y3);
  }
  // Closes the last subpath; the current point becomes its last point.
  void closePath();
  // A new empty path; the current point stays.
  void clearPath();

  // Text position.
  void textMoveTo(double tx, double ty) {
    lineX = tx;
    lineY = ty;
    textTransform(tx, ty, &curX, &curY);
  }
  void textShift(double tx);
  void textShift(double tx, double ty);
  // Puts the text position (the current point) at (x, y) in user space.
  void setCurPos(double x, double y) {
    curX = x;
    curY = y;
  }

private:
  double ctm[6];
  double x1, y1, x2, y2;
  double pageWidth, pageHeight;

  GfxColorSpace *fillColorSpace;    // owned
  GfxColorSpace *strokeColorSpace;  // owned
  GfxColor fillColor;
  GfxColor strokeColor;

  double lineWidth;
  double *lineDash;                 // owned (gmalloc); may be null
  int lineDashLength;
  double lineDashStart;
  int flatness;
  int lineJoin;
  int lineCap;
  double miterLimit;

  GfxFont *font;                    // not owned
  double fontSize;
  double textMat[6];
  double charSpace;
  double wordSpace;
  double horizScaling;
  double leading;
  double rise;
  int render;

  GfxPath *path;                    // owned
  double curX, curY;
  double lineX, lineY;

  GfxState *saved;                  // owned
};

#endif
