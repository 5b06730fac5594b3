// GfxSubpath and GfxPath: path geometry in user space.
#include "GfxPath.h"

#include <climits>
#include <cstring>

#include "gmem.h"

// Point arrays and the subpath list grow in steps of this many entries.
static const int pathGrowStep = 16;

//------------------------------------------------------------------------
// GfxSubpath
//------------------------------------------------------------------------

GfxSubpath::GfxSubpath(double x1, double y1) {
  size = pathGrowStep;
  x = (double *)gmalloc(size * (int)sizeof(double));
  y = (double *)gmalloc(size * (int)sizeof(double));
  curve = (GBool *)gmalloc(size * (int)sizeof(GBool));
  n = 1;
  x[0] = x1;
  y[0] = y1;
  curve[0] = gFalse;
}

GfxSubpath::GfxSubpath(GfxSubpath *subpath) {
  size = subpath->size;
  n = subpath->n;
  x = (double *)gmalloc(size * (int)sizeof(double));
  y = (double *)gmalloc(size * (int)sizeof(double));
  curve = (GBool *)gmalloc(size * (int)sizeof(GBool));
  memcpy(x, subpath->x, n * sizeof(double));
  memcpy(y, subpath->y, n * sizeof(double));
  memcpy(curve, subpath->curve, n * sizeof(GBool));
}

GfxSubpath::~GfxSubpath() {
  gfree(x);
  gfree(y);
  gfree(curve);
}

GBool GfxSubpath::grow(int k) {
  if (n + k <= size) {
    return gTrue;
  }
  // Once the arrays would pass what a 32-bit allocation size can
  // hold, further points are dropped, because the allocator takes int sizes.
  if (size > INT_MAX / (int)sizeof(double) - pathGrowStep) {
    return gFalse;
  }
  size += pathGrowStep;
  x = (double *)grealloc(x, size * (int)sizeof(double));
  y = (double *)grealloc(y, size * (int)sizeof(double));
  curve = (GBool *)grealloc(curve, size * (int)sizeof(GBool));
  return gTrue;
}

void GfxSubpath::lineTo(double x1, double y1) {
  if (!grow(1)) {
    return;
  }
  x[n] = x1;
  y[n] = y1;
  curve[n] = gFalse;
  ++n;
}

void GfxSubpath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!grow(3)) {
    return;
  }
  x[n] = x1;
  y[n] = y1;
  x[n + 1] = x2;
  y[n + 1] = y2;
  x[n + 2] = x3;
  y[n + 2] = y3;
  curve[n] = curve[n + 1] = gTrue;
  curve[n + 2] = gFalse;
  n += 3;
}

void GfxSubpath::close() {
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) {
    lineTo(x[0], y[0]);
  }
}

//------------------------------------------------------------------------
// GfxPath
//------------------------------------------------------------------------

GfxPath::GfxPath() {
  justMoved = gFalse;
  firstX = firstY = 0;
  size = pathGrowStep;
  n = 0;
  subpaths = (GfxSubpath **)gmalloc(size * (int)sizeof(GfxSubpath *));
}

GfxPath::~GfxPath() {
  for (int i = 0; i < n; ++i) {
    delete subpaths[i];
  }
  gfree(subpaths);
}

GfxPath *GfxPath::copy() {
  GfxPath *p = new GfxPath();
  p->justMoved = justMoved;
  p->firstX = firstX;
  p->firstY = firstY;
  p->size = size;
  p->n = n;
  p->subpaths = (GfxSubpath **)grealloc(p->subpaths, size * (int)sizeof(GfxSubpath *));
  for (int i = 0; i < n; ++i) {
    p->subpaths[i] = subpaths[i]->copy();
  }
  return p;
}

void GfxPath::moveTo(double x, double y) {
  justMoved = gTrue;
  firstX = x;
  firstY = y;
}

GBool GfxPath::prepareSegment() {
  if (justMoved) {
    if (n >= size) {
      // The subpath list stops growing where a 32-bit allocation
      // size ends; the segment is dropped, because the allocator takes int sizes.
      if (size > INT_MAX / (int)sizeof(GfxSubpath *) - pathGrowStep) {
        return gFalse;
      }
      size += pathGrowStep;
      subpaths = (GfxSubpath **)grealloc(subpaths, size * (int)sizeof(GfxSubpath *));
    }
    subpaths[n++] = new GfxSubpath(firstX, firstY);
    justMoved = gFalse;
  }
  // A segment without any current point is dropped, because there
  // is no point for it to start from; the interpreter never asks for one.
  return n > 0;
}

void GfxPath::lineTo(double x, double y) {
  if (prepareSegment()) {
    subpaths[n - 1]->lineTo(x, y);
  }
}

void GfxPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (prepareSegment()) {
    subpaths[n - 1]->curveTo(x1, y1, x2, y2, x3, y3);
  }
}

void GfxPath::close() {
  // Closing a path without subpaths does nothing, because there is
  // no point to close back to.
  if (n > 0) {
    subpaths[n - 1]->close();
  }
}

