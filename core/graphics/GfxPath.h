// GfxSubpath and GfxPath: path geometry in user space. Implemented in
// GfxPath.cc.
#ifndef GFXPATH_H
#define GFXPATH_H

#include "gtypes.h"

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

#endif
