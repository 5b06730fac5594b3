// GfxState: the graphics state of a page with its chain of saved states,
// path geometry in user space, and the colour machinery every colour ends
// up in: colour spaces reduced to gray, RGB or CMYK, sampled tint
// functions and the sample-to-RGB table of an image.
// Implemented in GfxState.cc (colour, paths, state), GfxColorSpace.cc
// (colour spaces, image colour maps) and Function.cc.
#ifndef GFXSTATE_H
#define GFXSTATE_H

#include "Object.h"
#include "gtypes.h"

class GfxFont;

//------------------------------------------------------------------------
// GfxColor: an RGB colour, each component nominally 0 ... 1.
//------------------------------------------------------------------------

class GfxColor {
public:
  GfxColor() : r(0), g(0), b(0) {}

  void setGray(double gray) { r = g = b = gray; }
  void setRGB(double r1, double g1, double b1) { r = r1; g = g1; b = b1; }
  // Naive conversion: 1 - (colour + black), clamped below at 0 only.
  void setCMYK(double c, double m, double y, double k);

  double getR() const { return r; }
  double getG() const { return g; }
  double getB() const { return b; }
  double getGray() const { return 0.299 * r + 0.587 * g + 0.114 * b; }

  double r, g, b;
};

//------------------------------------------------------------------------
// GfxColorSpace
//------------------------------------------------------------------------

enum GfxColorMode {
  colorModeGray = 0,  // 1 component
  colorModeCMYK = 1,  // 4 components
  colorModeRGB = 2    // 3 components
};

class Function;

class GfxColorSpace {
public:
  // A device space of the given mode.
  explicit GfxColorSpace(GfxColorMode mode1);
  // Parses a colour-space name or array; check isOk() afterwards. Reads
  // colorSpace without taking it over.
  explicit GfxColorSpace(Object *colorSpace);
  // Deep copy (function and lookup table included).
  explicit GfxColorSpace(GfxColorSpace *colorSpace);
  ~GfxColorSpace();
  GfxColorSpace(const GfxColorSpace &) = delete;
  GfxColorSpace &operator=(const GfxColorSpace &) = delete;

  GfxColorSpace *copy() { return new GfxColorSpace(this); }

  // Sets mode and numComps from a device name (or abbreviation) or a
  // calibrated array; anything else clears ok.
  void setMode(Object *colorSpace);

  // The RGB colour of the four component values x[0..3] (unused ones 0).
  void getColor(double *x, GfxColor *color);

  GBool isOk() const { return ok; }
  GfxColorMode getMode() const { return mode; }
  GBool isIndexed() const { return indexed; }
  int getNumColorComps() const { return numComps; }
  // Components of one pixel of an image in this space: 1 when indexed,
  // one per colourant for Separation (1) and DeviceN (the number of its
  // colourant names), the device model's count otherwise.
  int getNumPixelComps() const {
    return indexed ? 1 : colorants > 0 ? colorants : numComps;
  }
  // Colourants of a Separation (1) or DeviceN space; 0 for other spaces.
  int getNumColorants() const { return colorants; }
  int getIndexHigh() const { return indexHigh; }
  // The numComps component bytes of entry i (clamped to 0 ... indexHigh);
  // null for a space without a lookup table.
  Guchar *getLookupVal(int i);
  // The tint transform, or null.
  Function *getFunction() const { return func; }

  // Largest accepted high index of an Indexed space.
  static const int maxIndexHigh = 65535;
  // Largest accepted number of DeviceN colourants (the limit PDF sets).
  static const int maxColorants = 32;

private:
  Function *func;      // owned; may be null
  GfxColorMode mode;
  GBool indexed;
  int numComps;
  int colorants;       // Separation 1, DeviceN its names; 0 otherwise
  int indexHigh;
  Guchar *lookup;      // owned; 4 bytes per entry; may be null
  GBool ok;
};

//------------------------------------------------------------------------
// Function: a sampled function (type 0) with one input and up to four
// outputs, read completely into memory.
//------------------------------------------------------------------------

class Function {
public:
  // Reads a sampled function from a stream object; reports what is wrong
  // and leaves isOk() false on failure. Does not take over funcObj.
  explicit Function(Object *funcObj);
  // Copies every field and the samples.
  explicit Function(Function *func);
  ~Function();
  Function(const Function &) = delete;
  Function &operator=(const Function &) = delete;

  Function *copy() { return new Function(this); }

  GBool isOk() const { return ok; }
  int getInputSize() const { return m; }
  int getOutputSize() const { return n; }
  int getSampleSize() const { return sampleSize[0]; }

  // Reads in[0] and writes out[0 ... n-1].
  void transform(double *in, double *out);

  // Largest accepted entry of the Size array.
  static const int maxSampleSize = 65536;

private:
  GBool init(Object *funcObj);
  // Reads n * sampleSize samples of bps bits each from the start of str.
  void readSamples(Stream *str, int bps);

  int m;                   // inputs
  int n;                   // outputs, at most 4
  double domain[1][2];
  double range[4][2];
  int sampleSize[1];
  double encode[1][2];
  double decode[4][2];
  double *samples;         // owned (gmalloc); n * sampleSize[0] values in 0 ... 1
  GBool ok;
};

//------------------------------------------------------------------------
// GfxImageColorMap: image sample values to RGB through a table computed
// once for every possible sample value.
//------------------------------------------------------------------------

class GfxImageColorMap {
public:
  // Takes over colorSpace (also when construction fails). decode is the
  // image's Decode array or a null object (a null pointer counts as one).
  GfxImageColorMap(int bits1, Object *decode, GfxColorSpace *colorSpace1);
  ~GfxImageColorMap();
  GfxImageColorMap(const GfxImageColorMap &) = delete;
  GfxImageColorMap &operator=(const GfxImageColorMap &) = delete;

  GBool isOk() const { return ok; }
  GfxColorSpace *getColorSpace() { return colorSpace; }
  int getNumPixelComps() const { return nComps; }
  int getBits() const { return bits; }
  // Highest sample value the table is defined for.
  int getMaxPixel() const { return maxPixel; }
  double getDecodeLow(int i) const { return decodeLow[i]; }
  double getDecodeHigh(int i) const { return decodeLow[i] + decodeRange[i]; }

  // The RGB colour of one pixel given its nComps sample values.
  void getColor(Guchar *x, GfxColor *color);
  // True when a pixel's colour depends on its first sample only and the
  // table holds RGB (indexed spaces, and Separation or one-colourant
  // DeviceN spaces with a usable tint function).
  GBool isRGBTable() const { return rgbTable; }

  // Accepted BitsPerComponent values are 1 ... maxBits.
  static const int maxBits = 16;

private:
  GfxColorSpace *colorSpace;  // owned
  int bits;
  int nComps;
  GBool indexed;
  // Entries hold RGB: indexed, or every sample value already taken
  // through the space's tint function.
  GBool rgbTable;
  GfxColorMode mode;
  int modeComps;              // components of mode (1, 3 or 4)
  double (*lookup)[4];        // owned (gmalloc); see lookupEntries
  int lookupEntries;          // at least 256 and at least maxPixel + 1
  int maxPixel;
  double decodeLow[4];
  double decodeRange[4];
  GBool ok;
};

//------------------------------------------------------------------------
// GfxSubpath: points of one subpath. A curve occupies three points: two
// control points (curve flag true) and its end point.
//------------------------------------------------------------------------

class GfxSubpath {
public:
  // One point (x1, y1), capacity 16.
  GfxSubpath(double x1, double y1);
  // Copy with the same capacity.
  explicit GfxSubpath(GfxSubpath *subpath);
  ~GfxSubpath();
  GfxSubpath(const GfxSubpath &) = delete;
  GfxSubpath &operator=(const GfxSubpath &) = delete;

  GfxSubpath *copy() { return new GfxSubpath(this); }

  void lineTo(double x1, double y1);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // Adds a segment back to the first point unless the last point is it.
  void close();

  int getNumPoints() const { return n; }
  int getSize() const { return size; }
  double getX(int i) const { return x[i]; }
  double getY(int i) const { return y[i]; }
  GBool getCurve(int i) const { return curve[i]; }
  double getLastX() const { return x[n - 1]; }
  double getLastY() const { return y[n - 1]; }

private:
  // Room for k more points; false when the arrays cannot grow further.
  GBool grow(int k);

  double *x, *y;   // owned (gmalloc)
  GBool *curve;    // owned (gmalloc)
  int n;           // points
  int size;        // capacity in points
};

//------------------------------------------------------------------------
// GfxPath: the path under construction, in user space. A moveto alone
// creates no subpath; the first segment after it does.
//------------------------------------------------------------------------

class GfxPath {
public:
  GfxPath();
  ~GfxPath();
  GfxPath(const GfxPath &) = delete;
  GfxPath &operator=(const GfxPath &) = delete;

  // Deep copy.
  GfxPath *copy();

  GBool isCurPt() const { return n > 0 || justMoved; }
  GBool isPath() const { return n > 0; }

  int getNumSubpaths() const { return n; }
  int getSize() const { return size; }
  GfxSubpath *getSubpath(int i) { return subpaths[i]; }
  // The last point of the last subpath; without subpaths, the point of the
  // pending moveto (0, 0 before any).
  double getLastX() const { return n > 0 ? subpaths[n - 1]->getLastX() : firstX; }
  double getLastY() const { return n > 0 ? subpaths[n - 1]->getLastY() : firstY; }

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // Closes the last subpath; nothing without one.
  void close();

private:
  // Starts a subpath at the pending moveto when one is pending; false when
  // there is no subpath to add a segment to.
  GBool prepareSegment();

  GBool justMoved;
  double firstX, firstY;
  GfxSubpath **subpaths;  // owned (gmalloc), each subpath owned
  int n;
  int size;
};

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
