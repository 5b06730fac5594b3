#include "GfxState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gmem.h"

namespace {

// ---- Initial CTM and page size ----

struct CtmCase {
  const char *name;
  int dpi;
  double box[4];
  int rotate;
  GBool upsideDown;
  double ctm[6];
  double pageWidth, pageHeight;
};

// k = 2 (144 dpi) and a box off the origin, so that every x1/y1/x2/y2 term
// of the table shows.
static const CtmCase ctmCases[] = {
    {"R0Upside", 144, {10, 20, 110, 220}, 0, gTrue, {2, 0, 0, -2, -20, 440}, 200, 400},
    {"R0Upright", 144, {10, 20, 110, 220}, 0, gFalse, {2, 0, 0, 2, -20, -40}, 200, 400},
    {"R90Upside", 144, {10, 20, 110, 220}, 90, gTrue, {0, 2, 2, 0, -40, -20}, 400, 200},
    {"R90Upright", 144, {10, 20, 110, 220}, 90, gFalse, {0, -2, 2, 0, -40, 220}, 400, 200},
    {"R180Upside", 144, {10, 20, 110, 220}, 180, gTrue, {-2, 0, 0, 2, 220, -40}, 200, 400},
    {"R180Upright", 144, {10, 20, 110, 220}, 180, gFalse, {-2, 0, 0, -2, 220, 440}, 200, 400},
    {"R270Upside", 144, {10, 20, 110, 220}, 270, gTrue, {0, -2, -2, 0, 440, 220}, 400, 200},
    {"R270Upright", 144, {10, 20, 110, 220}, 270, gFalse, {0, 2, -2, 0, 440, -20}, 400, 200},
    {"Letter72R0Upside", 72, {0, 0, 612, 792}, 0, gTrue, {1, 0, 0, -1, 0, 792}, 612, 792},
    {"Letter72R90Upside", 72, {0, 0, 612, 792}, 90, gTrue, {0, 1, 1, 0, 0, 0}, 792, 612},
    {"Letter72R180Upright", 72, {0, 0, 612, 792}, 180, gFalse, {-1, 0, 0, -1, 612, 792}, 612, 792},
    {"Rotate45CountsAsZero", 72, {0, 0, 612, 792}, 45, gTrue, {1, 0, 0, -1, 0, 792}, 612, 792},
    {"RotateMinus90CountsAsZero", 72, {0, 0, 612, 792}, -90, gTrue, {1, 0, 0, -1, 0, 792}, 612, 792},
    {"Rotate450CountsAsZero", 72, {0, 0, 612, 792}, 450, gTrue, {1, 0, 0, -1, 0, 792}, 612, 792},
    {"A4At100DpiTruncates", 100, {0, 0, 595, 842}, 0, gTrue,
     {100 / 72.0, 0, 0, -100 / 72.0, 0, 842 * 100 / 72.0}, 826, 1169},
    {"NegativeSizeTruncatesTowardZero", 72, {0, 0, -7.5, -3.9}, 0, gFalse, {1, 0, 0, 1, 0, 0}, -7, -3},
};

class GfxStateCtmTest : public testing::TestWithParam<CtmCase> {};

TEST_P(GfxStateCtmTest, InitialMatrixAndPageSize) {
  const CtmCase &c = GetParam();
  GfxState state(c.dpi, c.box[0], c.box[1], c.box[2], c.box[3], c.rotate, c.upsideDown);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(state.getCTM()[i], c.ctm[i], 1e-9) << "ctm[" << i << "]";
  }
  EXPECT_EQ(state.getPageWidth(), c.pageWidth);
  EXPECT_EQ(state.getPageHeight(), c.pageHeight);
  EXPECT_EQ(state.getX1(), c.box[0]);
  EXPECT_EQ(state.getY2(), c.box[3]);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxStateCtmTest, testing::ValuesIn(ctmCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxState, NewStateHasDocumentedDefaults) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  EXPECT_EQ(s.getLineWidth(), 1);
  EXPECT_EQ(s.getMiterLimit(), 10);
  EXPECT_EQ(s.getHorizScaling(), 1);
  EXPECT_EQ(s.getFontSize(), 0);
  EXPECT_EQ(s.getFont(), nullptr);
  EXPECT_EQ(s.getRender(), 0);
  double *dash;
  int len;
  double start;
  s.getLineDash(&dash, &len, &start);
  EXPECT_EQ(dash, nullptr);
  EXPECT_EQ(len, 0);
  double ident[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.getTextMat()[i], ident[i]);
  }
  EXPECT_EQ(s.getFillColorSpace()->getMode(), colorModeGray);
  EXPECT_EQ(s.getStrokeColorSpace()->getMode(), colorModeGray);
  EXPECT_EQ(s.getFillColor()->getR(), 0);
  EXPECT_FALSE(s.isCurPt());
  EXPECT_FALSE(s.isPath());
  EXPECT_FALSE(s.hasSaves());
}

// ---- Matrix arithmetic ----

TEST(GfxState, ConcatCTMPremultiplies) {
  GfxState s(72, 0, 0, 612, 792, 0, gFalse);  // identity
  s.concatCTM(2, 0, 0, 2, 10, 20);
  double want1[6] = {2, 0, 0, 2, 10, 20};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.getCTM()[i], want1[i]);
  }
  // [0 1 -1 0 5 6] x [2 0 0 2 10 20]: rotate, then the old matrix.
  s.concatCTM(0, 1, -1, 0, 5, 6);
  double want2[6] = {0, 2, -2, 0, 20, 32};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.getCTM()[i], want2[i]) << i;
  }
  double x, y;
  s.transform(1, 1, &x, &y);
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 34);
  s.transformDelta(1, 1, &x, &y);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 2);
}

TEST(GfxState, TransformWidthUsesUnitDiagonal) {
  GfxState s(72, 0, 0, 612, 792, 0, gFalse);
  s.concatCTM(3, 0, 0, 3, 7, 9);
  EXPECT_NEAR(s.transformWidth(2), 6, 1e-12);
  s.setLineWidth(0.5);
  EXPECT_NEAR(s.getTransformedLineWidth(), 1.5, 1e-12);
  // Rotation by 90 degrees keeps lengths.
  GfxState r(72, 0, 0, 612, 792, 0, gFalse);
  r.concatCTM(0, 1, -1, 0, 0, 0);
  EXPECT_NEAR(r.transformWidth(4), 4, 1e-12);
  // A singular matrix is stored; a zero matrix gives width 0.
  r.concatCTM(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(r.transformWidth(4), 0);
}

TEST(GfxState, FontSizeAndFontMatrixInDeviceSpace) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);  // [1 0 0 -1 0 792]
  s.setFont(nullptr, 10);
  s.setTextMat(2, 0, 0, 3, 50, 60);
  EXPECT_NEAR(s.getTransformedFontSize(), 30, 1e-12);
  double m11, m12, m21, m22;
  s.getFontTransMat(&m11, &m12, &m21, &m22);
  EXPECT_NEAR(m11, 20, 1e-12);
  EXPECT_NEAR(m12, 0, 1e-12);
  EXPECT_NEAR(m21, 0, 1e-12);
  EXPECT_NEAR(m22, -30, 1e-12);
  // A skewed text matrix: the vertical column (t2, t3) decides the size.
  s.setTextMat(1, 0, 3, 4, 0, 0);
  EXPECT_NEAR(s.getTransformedFontSize(), 50, 1e-12);
  s.getFontTransMat(&m11, &m12, &m21, &m22);
  EXPECT_NEAR(m21, 30, 1e-12);
  EXPECT_NEAR(m22, -40, 1e-12);
}

TEST(GfxState, TextPositionFollowsTextMatrix) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.setTextMat(2, 0, 0, 2, 100, 200);
  s.textMoveTo(5, 6);
  EXPECT_EQ(s.getLineX(), 5);
  EXPECT_EQ(s.getLineY(), 6);
  EXPECT_EQ(s.getCurX(), 110);
  EXPECT_EQ(s.getCurY(), 212);
  s.textShift(3);  // no translation in a shift
  EXPECT_EQ(s.getCurX(), 116);
  EXPECT_EQ(s.getCurY(), 212);
  s.textShift(1, -1);
  EXPECT_EQ(s.getCurX(), 118);
  EXPECT_EQ(s.getCurY(), 210);
  EXPECT_EQ(s.getLineX(), 5);
}

TEST(GfxState, HorizScalingIsAPercentage) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.setHorizScaling(50);
  EXPECT_DOUBLE_EQ(s.getHorizScaling(), 0.5);
}

// ---- Colours ----

struct CmykCase {
  const char *name;
  double c, m, y, k;
  double r, g, b;
};

static const CmykCase cmykCases[] = {
    {"White", 0, 0, 0, 0, 1, 1, 1},
    {"Black", 0, 0, 0, 1, 0, 0, 0},
    {"Cyan", 1, 0, 0, 0, 0, 1, 1},
    {"RedClampedAtZero", 0.2, 0, 0, 0.9, 0, 0.1, 0.1},
    {"NoUpperClamp", -0.5, 0, 0, 0, 1.5, 1, 1},
    {"AllBelowZero", 1, 1, 1, 0.5, 0, 0, 0},
    {"HalfEverything", 0.5, 0.5, 0.5, 0.5, 0, 0, 0},
};

class GfxColorCmykTest : public testing::TestWithParam<CmykCase> {};

TEST_P(GfxColorCmykTest, Converts) {
  const CmykCase &c = GetParam();
  GfxColor color;
  color.setCMYK(c.c, c.m, c.y, c.k);
  EXPECT_NEAR(color.getR(), c.r, 1e-12);
  EXPECT_NEAR(color.getG(), c.g, 1e-12);
  EXPECT_NEAR(color.getB(), c.b, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxColorCmykTest, testing::ValuesIn(cmykCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxColor, GrayAndRGB) {
  GfxColor c;
  EXPECT_EQ(c.getR(), 0);
  c.setRGB(1, 0.5, 0);
  EXPECT_NEAR(c.getGray(), 0.299 + 0.587 * 0.5, 1e-12);
  c.setGray(0.25);
  EXPECT_EQ(c.getR(), 0.25);
  EXPECT_EQ(c.getG(), 0.25);
  EXPECT_EQ(c.getB(), 0.25);
  c.setRGB(2, -1, 0.5);  // stored unchanged
  EXPECT_EQ(c.getR(), 2);
  EXPECT_EQ(c.getG(), -1);
}

TEST(GfxState, ColourOperationsOfTheState) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.setFillRGB(0.1, 0.2, 0.3);
  s.setStrokeCMYK(0, 1, 0, 0);
  EXPECT_EQ(s.getFillColor()->getB(), 0.3);
  EXPECT_EQ(s.getStrokeColor()->getG(), 0);
  EXPECT_EQ(s.getStrokeColor()->getR(), 1);
  s.setFillColorSpace(new GfxColorSpace(colorModeCMYK));
  double x[4] = {0, 0, 1, 0};
  s.setFillColor(x);
  EXPECT_EQ(s.getFillColor()->getR(), 1);
  EXPECT_EQ(s.getFillColor()->getB(), 0);
  s.setStrokeGray(0.5);
  EXPECT_EQ(s.getStrokeColor()->getB(), 0.5);
}

// ---- Paths ----

TEST(GfxPath, MovetoAloneMakesNoSubpath) {
  GfxPath p;
  EXPECT_FALSE(p.isCurPt());
  p.moveTo(1, 1);
  EXPECT_TRUE(p.isCurPt());
  EXPECT_FALSE(p.isPath());
  EXPECT_EQ(p.getNumSubpaths(), 0);
}

TEST(GfxPath, SecondMovetoReplacesFirst) {
  GfxPath p;
  p.moveTo(1, 1);
  p.moveTo(2, 2);
  p.lineTo(3, 3);
  ASSERT_EQ(p.getNumSubpaths(), 1);
  GfxSubpath *sp = p.getSubpath(0);
  ASSERT_EQ(sp->getNumPoints(), 2);
  EXPECT_EQ(sp->getX(0), 2);
  EXPECT_EQ(sp->getY(0), 2);
  EXPECT_EQ(sp->getX(1), 3);
  EXPECT_FALSE(sp->getCurve(0));
  EXPECT_FALSE(sp->getCurve(1));
  EXPECT_EQ(p.getLastX(), 3);
}

TEST(GfxPath, CurveFlagsControlPoints) {
  GfxPath p;
  p.moveTo(0, 0);
  p.curveTo(1, 2, 3, 4, 5, 6);
  GfxSubpath *sp = p.getSubpath(0);
  ASSERT_EQ(sp->getNumPoints(), 4);
  EXPECT_FALSE(sp->getCurve(0));
  EXPECT_TRUE(sp->getCurve(1));
  EXPECT_TRUE(sp->getCurve(2));
  EXPECT_FALSE(sp->getCurve(3));
  EXPECT_EQ(sp->getLastX(), 5);
  EXPECT_EQ(sp->getLastY(), 6);
}

TEST(GfxPath, CloseAddsSegmentOnlyWhenLastPointDiffers) {
  GfxPath closed;
  closed.moveTo(0, 0);
  closed.lineTo(10, 0);
  closed.lineTo(10, 10);
  closed.lineTo(0, 0);
  closed.close();
  EXPECT_EQ(closed.getSubpath(0)->getNumPoints(), 4);

  GfxPath open;
  open.moveTo(0, 0);
  open.lineTo(10, 0);
  open.lineTo(0, 5);  // differs from the first point in y only
  open.close();
  GfxSubpath *sp = open.getSubpath(0);
  ASSERT_EQ(sp->getNumPoints(), 4);
  EXPECT_EQ(sp->getX(3), 0);
  EXPECT_EQ(sp->getY(3), 0);
}

TEST(GfxPath, SegmentAfterCloseContinuesSubpath) {
  GfxPath p;
  p.moveTo(0, 0);
  p.lineTo(1, 0);
  p.close();
  p.lineTo(5, 5);
  ASSERT_EQ(p.getNumSubpaths(), 1);
  EXPECT_EQ(p.getSubpath(0)->getNumPoints(), 4);
  p.moveTo(7, 7);
  p.lineTo(8, 8);
  EXPECT_EQ(p.getNumSubpaths(), 2);
}

TEST(GfxPath, ArraysGrowInStepsOf16AndKeepPoints) {
  GfxPath p;
  p.moveTo(0, 0);
  for (int i = 1; i <= 15; ++i) {
    p.lineTo(i, -i);
  }
  GfxSubpath *sp = p.getSubpath(0);
  EXPECT_EQ(sp->getNumPoints(), 16);
  EXPECT_EQ(sp->getSize(), 16);
  p.lineTo(16, -16);
  EXPECT_EQ(sp->getSize(), 32);
  // A curve needs three slots: 17 points + 3 > 32 is false, so no growth...
  for (int i = 0; i < 5; ++i) {
    p.curveTo(0, 0, 0, 0, 1, 1);
  }
  EXPECT_EQ(sp->getNumPoints(), 32);
  EXPECT_EQ(sp->getSize(), 32);
  // ... until the arrays are full.
  p.curveTo(0, 0, 0, 0, 1, 1);
  EXPECT_EQ(sp->getSize(), 48);
  for (int i = 0; i <= 16; ++i) {
    EXPECT_EQ(sp->getX(i), i);
    EXPECT_EQ(sp->getY(i), -i);
  }

  for (int i = 0; i < 17; ++i) {
    p.moveTo(i, 0);
    p.lineTo(i, 1);
  }
  EXPECT_EQ(p.getNumSubpaths(), 18);
  EXPECT_EQ(p.getSize(), 32);
  EXPECT_EQ(p.getSubpath(17)->getX(0), 16);
}

TEST(GfxPath, CopyIsDeep) {
  GfxPath p;
  p.moveTo(0, 0);
  p.lineTo(1, 1);
  p.moveTo(4, 4);
  GfxPath *c = p.copy();
  c->lineTo(9, 9);  // starts a second subpath at (4, 4) in the copy only
  EXPECT_EQ(c->getNumSubpaths(), 2);
  EXPECT_EQ(c->getSubpath(1)->getX(0), 4);
  EXPECT_EQ(p.getNumSubpaths(), 1);
  EXPECT_EQ(p.getSubpath(0)->getNumPoints(), 2);
  delete c;
}

TEST(GfxPath, EmptyPathOperationsAreHarmless) {
  GfxPath p;
  p.close();
  p.lineTo(1, 1);  // no current point: dropped
  EXPECT_FALSE(p.isPath());
  EXPECT_EQ(p.getLastX(), 0);
}

TEST(GfxState, PathOperationsMoveCurrentPoint) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.moveTo(1, 2);
  EXPECT_TRUE(s.isCurPt());
  EXPECT_FALSE(s.isPath());
  s.lineTo(3, 4);
  s.curveTo(5, 6, 7, 8, 9, 10);
  EXPECT_EQ(s.getCurX(), 9);
  EXPECT_EQ(s.getCurY(), 10);
  s.closePath();
  EXPECT_EQ(s.getCurX(), 1);
  EXPECT_EQ(s.getCurY(), 2);
  s.clearPath();
  EXPECT_FALSE(s.isCurPt());
  EXPECT_EQ(s.getCurX(), 1);  // the current point survives clearPath
}

// ---- Save, restore and copies ----

TEST(GfxState, SaveRestoreChain) {
  GfxState *bottom = new GfxState(72, 0, 0, 612, 792, 0, gTrue);
  bottom->setLineWidth(3);
  GfxState *top = bottom->save();
  EXPECT_TRUE(top->hasSaves());
  EXPECT_FALSE(bottom->hasSaves());
  EXPECT_EQ(top->getLineWidth(), 3);
  top->setLineWidth(7);
  top->moveTo(1, 1);
  top->lineTo(2, 2);
  GfxState *back = top->restore();
  EXPECT_EQ(back, bottom);
  EXPECT_EQ(back->getLineWidth(), 3);
  EXPECT_FALSE(back->isPath());  // the saved state kept its own path

  // An unmatched restore leaves the bottom state current and unchanged.
  EXPECT_EQ(back->restore(), bottom);
  EXPECT_EQ(bottom->getLineWidth(), 3);
  delete bottom;
}

TEST(GfxState, DestroyingTopDestroysDeepChain) {
  GfxState *s = new GfxState(72, 0, 0, 612, 792, 0, gTrue);
  for (int i = 0; i < 20000; ++i) {
    s = s->save();
  }
  delete s;  // the sanitizer build reports anything left behind
}

TEST(GfxState, CopyOwnsItsDashAndColourSpaces) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  double *dash = (double *)gmalloc(2 * sizeof(double));
  dash[0] = 3;
  dash[1] = 4;
  s.setLineDash(dash, 2, 1);
  s.setFillColorSpace(new GfxColorSpace(colorModeRGB));
  s.setFont(reinterpret_cast<GfxFont *>(&s), 12);  // any pointer: it is only shared

  GfxState *c = s.copy();
  double *d2;
  int len;
  double start;
  c->getLineDash(&d2, &len, &start);
  EXPECT_NE(d2, dash);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(d2[1], 4);
  EXPECT_EQ(start, 1);
  EXPECT_NE(c->getFillColorSpace(), s.getFillColorSpace());
  EXPECT_EQ(c->getFillColorSpace()->getMode(), colorModeRGB);
  EXPECT_EQ(c->getFont(), s.getFont());
  EXPECT_FALSE(c->hasSaves());

  c->setLineDash(nullptr, 0, 0);
  double *d1;
  s.getLineDash(&d1, &len, &start);
  EXPECT_EQ(d1, dash);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(d1[0], 3);
  delete c;
}

}  // namespace
