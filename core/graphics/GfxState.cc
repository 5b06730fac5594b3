// GfxState: the graphics state with its chain of saved states.
#include "GfxState.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "gmem.h"

//------------------------------------------------------------------------
// GfxState
//------------------------------------------------------------------------

GfxState::GfxState(int dpi, double px1, double py1, double px2, double py2, int rotate,
                   GBool upsideDown) {
  // Default user space has 72 units to the inch, so k is device pixels per unit: 144 dpi gives 2.
  double k = dpi / 72.0;

  x1 = px1;
  y1 = py1;
  x2 = px2;
  y2 = py2;
  if (rotate != 90 && rotate != 180 && rotate != 270) {
    rotate = 0;
  }
  // In each case ctm[4] and ctm[5] shift the rotated page box so that one of its corners lands on
  // the device origin. Unrotated and upside down with box (0, 0, 612, 792) and k = 2, the point
  // (0, 792) maps to (0, 0) and (0, 0) maps to (0, 1584).
  switch (rotate) {
  case 90:
    ctm[0] = 0;
    ctm[1] = upsideDown ? k : -k;
    ctm[2] = k;
    ctm[3] = 0;
    ctm[4] = -k * y1;
    ctm[5] = upsideDown ? -k * x1 : k * x2;
    break;
  case 180:
    ctm[0] = -k;
    ctm[1] = 0;
    ctm[2] = 0;
    ctm[3] = upsideDown ? k : -k;
    ctm[4] = k * x2;
    ctm[5] = upsideDown ? -k * y1 : k * y2;
    break;
  case 270:
    ctm[0] = 0;
    ctm[1] = upsideDown ? -k : k;
    ctm[2] = -k;
    ctm[3] = 0;
    ctm[4] = k * y2;
    ctm[5] = upsideDown ? k * x2 : -k * x1;
    break;
  default:
    ctm[0] = k;
    ctm[1] = 0;
    ctm[2] = 0;
    ctm[3] = upsideDown ? -k : k;
    ctm[4] = -k * x1;
    ctm[5] = upsideDown ? k * y2 : -k * y1;
    break;
  }
  // A quarter turn swaps the sides of the box, so its y extent becomes the page width.
  if (rotate == 90 || rotate == 270) {
    pageWidth = std::trunc(k * (y2 - y1));
    pageHeight = std::trunc(k * (x2 - x1));
  } else {
    pageWidth = std::trunc(k * (x2 - x1));
    pageHeight = std::trunc(k * (y2 - y1));
  }

  // Two separate objects, because the destructor and the setters delete each one independently.
  fillColorSpace = new GfxColorSpace(colorModeGray);
  strokeColorSpace = new GfxColorSpace(colorModeGray);
  fillColor.setGray(0);
  strokeColor.setGray(0);

  lineWidth = 1;
  lineDash = nullptr;
  lineDashLength = 0;
  lineDashStart = 0;
  flatness = 0;
  lineJoin = 0;
  lineCap = 0;
  miterLimit = 10;

  font = nullptr;
  fontSize = 0;
  textMat[0] = 1;
  textMat[1] = 0;
  textMat[2] = 0;
  textMat[3] = 1;
  textMat[4] = 0;
  textMat[5] = 0;
  charSpace = 0;
  wordSpace = 0;
  horizScaling = 1;
  leading = 0;
  rise = 0;
  render = 0;

  path = new GfxPath();
  curX = curY = 0;
  lineX = lineY = 0;

  saved = nullptr;
}

GfxState::GfxState(GfxState *state) {
  memcpy(ctm, state->ctm, sizeof(ctm));
  x1 = state->x1;
  y1 = state->y1;
  x2 = state->x2;
  y2 = state->y2;
  pageWidth = state->pageWidth;
  pageHeight = state->pageHeight;

  fillColorSpace = state->fillColorSpace->copy();
  strokeColorSpace = state->strokeColorSpace->copy();
  fillColor = state->fillColor;
  strokeColor = state->strokeColor;

  lineWidth = state->lineWidth;
  lineDashLength = state->lineDashLength;
  lineDashStart = state->lineDashStart;
  // A dash of length 0 becomes null in the copy, even if the source holds an array.
  if (lineDashLength > 0 && state->lineDash) {
    lineDash = (double *)gmalloc(lineDashLength * (int)sizeof(double));
    memcpy(lineDash, state->lineDash, lineDashLength * sizeof(double));
  } else {
    lineDash = nullptr;
  }
  flatness = state->flatness;
  lineJoin = state->lineJoin;
  lineCap = state->lineCap;
  miterLimit = state->miterLimit;

  font = state->font;
  fontSize = state->fontSize;
  memcpy(textMat, state->textMat, sizeof(textMat));
  charSpace = state->charSpace;
  wordSpace = state->wordSpace;
  horizScaling = state->horizScaling;
  leading = state->leading;
  rise = state->rise;
  render = state->render;

  // The deep copy lets restore() bring back the path as it stood at save(), whatever was added
  // since.
  path = state->path->copy();
  curX = state->curX;
  curY = state->curY;
  lineX = state->lineX;
  lineY = state->lineY;

  // Copying the link would give the chain two owners; save() sets it afterwards.
  saved = nullptr;
}

GfxState::~GfxState() {
  delete fillColorSpace;
  delete strokeColorSpace;
  gfree(lineDash);
  delete path;
  // "q" nesting is unbounded, so the chain is taken apart in a loop rather
  // than by recursive destructors.
  GfxState *s = saved;
  saved = nullptr;
  while (s) {
    GfxState *next = s->saved;
    // With its link cleared, the destructor of s finds no chain and does not recurse; next has to
    // be read before this.
    s->saved = nullptr;
    delete s;
    s = next;
  }
}

GfxState *GfxState::save() {
  GfxState *newState = copy();
  // The new state now owns this one, so deleting it without restore() deletes this one too.
  newState->saved = this;
  return newState;
}

GfxState *GfxState::restore() {
  if (!saved) {
    return this;
  }
  GfxState *oldState = saved;
  // Detached first, because the destructor would otherwise destroy the state about to be returned.
  saved = nullptr;
  delete this;
  return oldState;
}

double GfxState::transformWidth(double w) const {
  // Squaring drops the signs, so a flipped axis does no harm: [2 0 0 -2] gives x = 2, y = -2 and a
  // factor of sqrt(0.5 * 8) = 2.
  double x = ctm[0] + ctm[2];
  double y = ctm[1] + ctm[3];
  return w * std::sqrt(0.5 * (x * x + y * y));
}

double GfxState::getTransformedFontSize() const {
  double x1p = textMat[2] * fontSize;
  double y1p = textMat[3] * fontSize;
  double x2p = ctm[0] * x1p + ctm[2] * y1p;
  double y2p = ctm[1] * x1p + ctm[3] * y1p;
  return std::sqrt(x2p * x2p + y2p * y2p);
}

void GfxState::getFontTransMat(double *m11, double *m12, double *m21, double *m22) const {
  *m11 = (textMat[0] * ctm[0] + textMat[1] * ctm[2]) * fontSize;
  *m12 = (textMat[0] * ctm[1] + textMat[1] * ctm[3]) * fontSize;
  *m21 = (textMat[2] * ctm[0] + textMat[3] * ctm[2]) * fontSize;
  *m22 = (textMat[2] * ctm[1] + textMat[3] * ctm[3]) * fontSize;
}

void GfxState::concatCTM(double a, double b, double c, double d, double e, double f) {
  // The old entries are kept aside because each one feeds several new ones. With a scale of 2 and
  // p4 = 5, a translation of e = 10 gives ctm[4] = 10 * 2 + 5 = 25.
  double p0 = ctm[0], p1 = ctm[1], p2 = ctm[2], p3 = ctm[3], p4 = ctm[4], p5 = ctm[5];
  ctm[0] = a * p0 + b * p2;
  ctm[1] = a * p1 + b * p3;
  ctm[2] = c * p0 + d * p2;
  ctm[3] = c * p1 + d * p3;
  ctm[4] = e * p0 + f * p2 + p4;
  ctm[5] = e * p1 + f * p3 + p5;
}

void GfxState::setFillColorSpace(GfxColorSpace *colorSpace) {
  // Setting the space already held must not delete it. The colour itself stays as it was until a
  // colour setter runs.
  if (colorSpace != fillColorSpace) {
    delete fillColorSpace;
    fillColorSpace = colorSpace;
  }
}

void GfxState::setStrokeColorSpace(GfxColorSpace *colorSpace) {
  if (colorSpace != strokeColorSpace) {
    delete strokeColorSpace;
    strokeColorSpace = colorSpace;
  }
}

void GfxState::setLineDash(double *dash, int length, double start) {
  // getLineDash() hands out the internal array, so a caller may pass the same pointer back;
  // freeing it then would leave lineDash dangling.
  if (dash != lineDash) {
    gfree(lineDash);
  }
  lineDash = dash;
  lineDashLength = dash ? length : 0;
  lineDashStart = start;
}

void GfxState::closePath() {
  // Without a subpath the path and the current point stay as they
  // are, because there is nothing to close.
  if (path->isPath()) {
    path->close();
    // Read back after closing, since close() may have appended a line to the subpath's first
    // point.
    curX = path->getLastX();
    curY = path->getLastY();
  }
}

void GfxState::clearPath() {
  // Pointers obtained earlier from getPath() are invalid after this.
  delete path;
  path = new GfxPath();
}

void GfxState::textShift(double tx) {
  double dx, dy;
  // Only the delta is transformed, because curX and curY already include the text matrix's
  // translation. With [2 0 0 2 100 50], tx = 5 moves curX by 10, not 110; lineX and lineY stay.
  textTransformDelta(tx, 0, &dx, &dy);
  curX += dx;
  curY += dy;
}

void GfxState::textShift(double tx, double ty) {
  double dx, dy;
  textTransformDelta(tx, ty, &dx, &dy);
  curX += dx;
  curY += dy;
}
