/*
 * Checks how a path collects points into subpaths. A moveTo only records a pending start point,
 * and the first lineTo or curveTo after it creates the subpath and stores that point as point 0.
 * Closing a subpath, growing the arrays and copying the path are then checked through the stored
 * points, counts and array sizes.
 */
#include "GfxPath.h"

#include <gtest/gtest.h>

#include "gmem.h"

namespace {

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

// The first path already ends on its start point, so close leaves its 4 points alone. The second
// has 3 points and ends elsewhere, so close appends the start point as the fourth.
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
  // The points are (0, 0), (1, 0), the (0, 0) added by close, and (5, 5). Only a new moveTo starts
  // another subpath.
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
  // This pointer is used again after the point arrays have grown, so growth has to happen inside
  // the subpath without replacing the subpath object.
  GfxSubpath *sp = p.getSubpath(0);
  EXPECT_EQ(sp->getNumPoints(), 16);
  EXPECT_EQ(sp->getSize(), 16);
  // The moveTo point and 15 lines fill all 16 slots, so this seventeenth point forces the next
  // step of 16.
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

  // With the subpath made above this gives 18, which passes the first 16 places and makes the
  // subpath array grow to 32.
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
  // The pending moveTo to (4, 4) has to be copied too, or the lineTo below would have no start
  // point.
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

}  // namespace
