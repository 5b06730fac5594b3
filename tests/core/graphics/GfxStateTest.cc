/*
 * Checks the graphics state: the initial matrix built from resolution, page box and rotation, the
 * matrix arithmetic for points, widths, fonts and text, and the colour and path operations. The
 * last tests cover ownership. save returns a new top state linked to the old one, restore goes
 * back along that link, and copy makes a separate state that shares only the font pointer.
 */
#include "GfxState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gmem.h"

namespace {

// ---- Initial CTM and page size ----

struct CtmCase {
  // The box is x1, y1, x2, y2 in units of 1/72 inch. The matrix is [a b c d e f], where x' = a x +
  // c y + e and y' = b x + d y + f.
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

// In R0Upside the scale is 144/72 = 2, so e = -2 * 10 = -20 and f = 2 * 220 = 440, which puts the
// top edge of the box at y = 0. The page is 2 * 100 by 2 * 200, and rotations of 90 and 270 swap
// the two.
TEST_P(GfxStateCtmTest, InitialMatrixAndPageSize) {
  const CtmCase &c = GetParam();
  GfxState state(c.dpi, c.box[0], c.box[1], c.box[2], c.box[3], c.rotate, c.upsideDown);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(state.getCTM()[i], c.ctm[i], 1e-9) << "ctm[" << i << "]";
  }
  // The page size is cut to a whole number, so it is compared exactly: 595 * 100/72 = 826.4
  // becomes 826. The matrix keeps its fractions and needs a tolerance.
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
  // No dash pattern is a null array with length 0, so callers have to check the length before they
  // read the array.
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
  // The new matrix acts first, then the old one. The translation (5, 6) is therefore scaled and
  // shifted: 2 * 5 + 10 = 20 and 2 * 6 + 20 = 32. In the opposite order it would be added
  // unscaled.
  double want2[6] = {0, 2, -2, 0, 20, 32};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.getCTM()[i], want2[i]) << i;
  }
  double x, y;
  // x = 0 * 1 - 2 * 1 + 20 = 18 and y = 2 * 1 + 0 * 1 + 32 = 34. transformDelta leaves out the
  // translation, hence -2 and 2 below.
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
  // The unit diagonal (1, 1)/sqrt(2) becomes (3, 3)/sqrt(2), which has length 3, so width 2
  // becomes 6. The translation (7, 9) plays no part.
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
  // A null font is enough, since the results below depend only on the size and the matrices.
  s.setFont(nullptr, 10);
  s.setTextMat(2, 0, 0, 3, 50, 60);
  // The vertical column (0, 3) becomes (0, -3) under the flipped matrix. Its length 3 times size
  // 10 gives 30, so the size stays positive although m22 is -30.
  EXPECT_NEAR(s.getTransformedFontSize(), 30, 1e-12);
  double m11, m12, m21, m22;
  s.getFontTransMat(&m11, &m12, &m21, &m22);
  EXPECT_NEAR(m11, 20, 1e-12);
  EXPECT_NEAR(m12, 0, 1e-12);
  EXPECT_NEAR(m21, 0, 1e-12);
  EXPECT_NEAR(m22, -30, 1e-12);
  // A skewed text matrix: the vertical column (t2, t3) decides the size.
  s.setTextMat(1, 0, 3, 4, 0, 0);
  // The column (3, 4) has length 5, so the size is 5 * 10 = 50. The flip changes the sign of the y
  // part only, which gives m21 = 30 and m22 = -40.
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
  // The text matrix maps (5, 6) to 2 * 5 + 100 = 110 and 2 * 6 + 200 = 212. The line position
  // keeps the untransformed values.
  EXPECT_EQ(s.getCurX(), 110);
  EXPECT_EQ(s.getCurY(), 212);
  s.textShift(3);  // no translation in a shift
  EXPECT_EQ(s.getCurX(), 116);
  EXPECT_EQ(s.getCurY(), 212);
  s.textShift(1, -1);
  EXPECT_EQ(s.getCurX(), 118);
  EXPECT_EQ(s.getCurY(), 210);
  // Shifts move only the current point; the start of the line stays where textMoveTo put it.
  EXPECT_EQ(s.getLineX(), 5);
}

TEST(GfxState, HorizScalingIsAPercentage) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.setHorizScaling(50);
  EXPECT_DOUBLE_EQ(s.getHorizScaling(), 0.5);
}

TEST(GfxState, ColourOperationsOfTheState) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  s.setFillRGB(0.1, 0.2, 0.3);
  s.setStrokeCMYK(0, 1, 0, 0);
  EXPECT_EQ(s.getFillColor()->getB(), 0.3);
  EXPECT_EQ(s.getStrokeColor()->getG(), 0);
  EXPECT_EQ(s.getStrokeColor()->getR(), 1);
  // The state takes over the new colour space, so the test does not delete it. The space has to be
  // set before setFillColor, which reads the four numbers as CMYK: full yellow leaves red at 1 and
  // makes blue 0.
  s.setFillColorSpace(new GfxColorSpace(colorModeCMYK));
  double x[4] = {0, 0, 1, 0};
  s.setFillColor(x);
  EXPECT_EQ(s.getFillColor()->getR(), 1);
  EXPECT_EQ(s.getFillColor()->getB(), 0);
  s.setStrokeGray(0.5);
  EXPECT_EQ(s.getStrokeColor()->getB(), 0.5);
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
  // Closing moves the current point back to the start of the subpath, (1, 2).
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
  // save returns the state to work on from now on. bottom stays unchanged below it and is reached
  // again through restore.
  GfxState *top = bottom->save();
  EXPECT_TRUE(top->hasSaves());
  EXPECT_FALSE(bottom->hasSaves());
  EXPECT_EQ(top->getLineWidth(), 3);
  top->setLineWidth(7);
  top->moveTo(1, 1);
  top->lineTo(2, 2);
  // restore disposes of top, so only the returned pointer is used from here on, and deleting
  // bottom at the end is enough.
  GfxState *back = top->restore();
  EXPECT_EQ(back, bottom);
  EXPECT_EQ(back->getLineWidth(), 3);
  EXPECT_FALSE(back->isPath());  // the saved state kept its own path

  // An unmatched restore leaves the bottom state current and unchanged.
  EXPECT_EQ(back->restore(), bottom);
  EXPECT_EQ(bottom->getLineWidth(), 3);
  delete bottom;
}

// 20000 saves leave 20001 linked states, and deleting the top one has to free them all. The depth
// matters because a destructor that recursed along the chain would need a stack frame for each
// state.
TEST(GfxState, DestroyingTopDestroysDeepChain) {
  GfxState *s = new GfxState(72, 0, 0, 612, 792, 0, gTrue);
  for (int i = 0; i < 20000; ++i) {
    s = s->save();
  }
  delete s;  // the sanitizer build reports anything left behind
}

TEST(GfxState, CopyOwnsItsDashAndColourSpaces) {
  GfxState s(72, 0, 0, 612, 792, 0, gTrue);
  // The state owns the array once setLineDash has it, so it comes from gmalloc and the test never
  // frees it.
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
  // A copy is not a save: it has no link to s, and each is destroyed on its own.
  EXPECT_FALSE(c->hasSaves());

  // Replacing the copy's dash drops only the copy's array. If the two states shared one, s would
  // be left with a dangling pointer, which the checks below would touch.
  c->setLineDash(nullptr, 0, 0);
  double *d1;
  s.getLineDash(&d1, &len, &start);
  EXPECT_EQ(d1, dash);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(d1[0], 3);
  delete c;
}

}  // namespace
