/*
 * Checks what OutputDev does by itself, through a device that overrides little: conversion between
 * user and device space, the sequence of updates made by updateAll, and the discarding of inline
 * image data. The conversion tests call setDefaultCTM first, because both directions work from the
 * matrices it stores. The image tests draw to a device that paints nothing, then look at the
 * stream's position, reset count or byte counter to learn how much was consumed.
 */
#include "OutputDev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxState.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"

namespace {

// Overrides nothing but the two pure operations.
class PlainDev : public OutputDev {
public:
  GBool upsideDown() override { return gTrue; }
  GBool useDrawChar() override { return gFalse; }
};

// Records the update calls that updateAll makes.
class UpdateRecorder : public PlainDev {
public:
  // Names in call order. Hooks that updateAll is not expected to call are recorded too, so an
  // extra call shows up as a mismatch.
  std::vector<std::string> calls;
  void updateCTM(GfxState *, double, double, double, double, double, double) override {
    calls.push_back("CTM");
  }
  void updateLineDash(GfxState *) override { calls.push_back("LineDash"); }
  void updateFlatness(GfxState *) override { calls.push_back("Flatness"); }
  void updateLineJoin(GfxState *) override { calls.push_back("LineJoin"); }
  void updateLineCap(GfxState *) override { calls.push_back("LineCap"); }
  void updateMiterLimit(GfxState *) override { calls.push_back("MiterLimit"); }
  void updateLineWidth(GfxState *) override { calls.push_back("LineWidth"); }
  void updateFillColor(GfxState *) override { calls.push_back("FillColor"); }
  void updateStrokeColor(GfxState *) override { calls.push_back("StrokeColor"); }
  void updateFont(GfxState *) override { calls.push_back("Font"); }
  void updateTextMat(GfxState *) override { calls.push_back("TextMat"); }
  void updateCharSpace(GfxState *) override { calls.push_back("CharSpace"); }
  void updateRender(GfxState *) override { calls.push_back("Render"); }
  void updateRise(GfxState *) override { calls.push_back("Rise"); }
  void updateWordSpace(GfxState *) override { calls.push_back("WordSpace"); }
  void updateHorizScaling(GfxState *) override { calls.push_back("HorizScaling"); }
  void updateTextPos(GfxState *) override { calls.push_back("TextPos"); }
  void updateTextShift(GfxState *, double) override { calls.push_back("TextShift"); }
};

TEST(OutputDev, SetDefaultCTMStoresInverse) {
  PlainDev dev;
  double ctm[6] = {2, 0, 0, -2, 0, 1584};
  dev.setDefaultCTM(ctm);
  // The determinant is 2 * -2 = -4, so the scales become -2 / -4 = 0.5 and 2 / -4 = -0.5, and the
  // vertical offset becomes -(2 * 1584) / -4 = 792.
  double want[6] = {0.5, 0, 0, -0.5, 0, 792};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dev.getDefaultCTM()[i], ctm[i]);
    // Adding 0.0 turns a negative zero into plain zero.
    EXPECT_DOUBLE_EQ(dev.getDefaultInverseCTM()[i] + 0.0, want[i]) << i;
  }
  double ux, uy;
  dev.cvtDevToUser(100, 0, &ux, &uy);
  EXPECT_DOUBLE_EQ(ux, 50);
  EXPECT_DOUBLE_EQ(uy, 792);
}

TEST(OutputDev, InverseOfRotatedMatrixRoundTrips) {
  PlainDev dev;
  double ctm[6] = {0, 3, 2, 0, 7, 11};
  dev.setDefaultCTM(ctm);
  int dx, dy;
  dev.cvtUserToDev(4, 5, &dx, &dy);  // (2*5 + 7, 3*4 + 11)
  EXPECT_EQ(dx, 17);
  EXPECT_EQ(dy, 23);
  double ux, uy;
  dev.cvtDevToUser(dx, dy, &ux, &uy);
  // The determinant is -(3 * 2) = -6, which puts thirds such as -11/3 into the inverse. Binary
  // doubles can't hold them exactly, hence the tolerance.
  EXPECT_NEAR(ux, 4, 1e-12);
  EXPECT_NEAR(uy, 5, 1e-12);
}

struct CvtCase {
  const char *name;
  double ux, uy;
  int dx, dy;
};

// The results follow from adding 0.5 and then truncating. -0.7 becomes -0.2 and then 0, where
// rounding down would give -1, so that row tells the two methods apart. Values outside the range
// of int clamp to its limits.
static const CvtCase cvtCases[] = {
    {"HalfRoundsUp", 2.5, 0.49, 3, 0},
    {"NegativeTruncatesTowardZero", 0, -2.5, 0, -2},
    {"NegativeJustBelowHalf", -0.7, -1.6, 0, -1},
    {"HugeSaturates", 1e300, -1e300, 2147483647, -2147483647 - 1},
};

class OutputDevCvtTest : public testing::TestWithParam<CvtCase> {};

TEST_P(OutputDevCvtTest, UserToDev) {
  const CvtCase &c = GetParam();
  PlainDev dev;
  double ident[6] = {1, 0, 0, 1, 0, 0};
  dev.setDefaultCTM(ident);
  int dx, dy;
  dev.cvtUserToDev(c.ux, c.uy, &dx, &dy);
  EXPECT_EQ(dx, c.dx);
  EXPECT_EQ(dy, c.dy);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputDevCvtTest, testing::ValuesIn(cvtCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(OutputDev, UpdateAllCallsNineUpdatesInOrder) {
  UpdateRecorder dev;
  GfxState state(72, 0, 0, 612, 792, 0, gTrue);
  dev.updateAll(&state);
  std::vector<std::string> want = {"LineDash",  "Flatness",  "LineJoin",
                                   "LineCap",   "MiterLimit", "LineWidth",
                                   "FillColor", "StrokeColor", "Font"};
  EXPECT_EQ(dev.calls, want);
}

struct SkipCase {
  const char *name;
  GBool mask;
  GBool inlineImg;
  int width, height;
  int comps, bits;  // for images
  // Bytes that must be read: width * comps * bits, rounded up to whole bytes per row, times
  // height. A mask has one bit per pixel, so its rows leave comps and bits at 0.
  size_t consumed;
};

// Ten RGB pixels of 8 bits take 30 bytes, and 3 rows make 90. Nine 1-bit pixels need 2 bytes, so 2
// rows take 4, whereas packing all 18 bits together would take 3.
static const SkipCase skipCases[] = {
    {"InlineImage10x3Rgb8Reads90", gFalse, gTrue, 10, 3, 3, 8, 90},
    {"InlineMask10x3Reads6", gTrue, gTrue, 10, 3, 0, 0, 6},
    {"InlineGray1RowsPadToBytes", gFalse, gTrue, 9, 2, 1, 1, 4},
    {"InlineIndexed4", gFalse, gTrue, 3, 1, 1, 4, 2},
    {"XObjectImageReadsNothing", gFalse, gFalse, 10, 3, 3, 8, 0},
    {"XObjectMaskReadsNothing", gTrue, gFalse, 10, 3, 0, 0, 0},
};

class OutputDevSkipTest : public testing::TestWithParam<SkipCase> {};

TEST_P(OutputDevSkipTest, ConsumesInlineData) {
  const SkipCase &c = GetParam();
  PlainDev dev;
  GfxState state(72, 0, 0, 612, 792, 0, gTrue);
  // Longer than the largest expected read, so the final position reflects the computed size and
  // not the end of the data.
  MemStream str(std::string(200, 'x') + "EI");
  if (c.mask) {
    dev.drawImageMask(&state, &str, c.width, c.height, gFalse, c.inlineImg);
  } else {
    GfxColorSpace *cs = new GfxColorSpace(c.comps == 3 ? colorModeRGB : colorModeGray);
    GfxImageColorMap map(c.bits, nullptr, cs);
    ASSERT_TRUE(map.isOk());
    dev.drawImage(&state, &str, c.width, c.height, &map, c.inlineImg);
  }
  EXPECT_EQ(str.getResetCount(), c.inlineImg ? 1 : 0);
  EXPECT_EQ((size_t)str.getPos(), c.consumed);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputDevSkipTest, testing::ValuesIn(skipCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(OutputDev, SkippingStopsAtEndOfData) {
  PlainDev dev;
  GfxState state(72, 0, 0, 612, 792, 0, gTrue);
  MemStream str("short");
  // 2^31-ish bytes claimed: must neither overflow nor spin past the end.
  dev.drawImageMask(&state, &str, 2000000000, 2000000000, gFalse, gTrue);
  // The claim is 250000000 bytes per row, 5 * 10^17 in total, yet reading ends after the 5 bytes
  // that exist.
  EXPECT_EQ(str.getPos(), 5);
}

// Decoded zero bytes, total of them, as from a decoder whose source stands
// at (bytes handed out) / ratio; ratio 0: the source never moves.
class ExpandingStream : public MemStream {
public:
  ExpandingStream(long long ratio, long long total) : MemStream(""), ratio(ratio), total(total) {}
  // Integer division moves the position once per ratio bytes: at a ratio of 2^20, 16 MiB of output
  // has moved it only to 16.
  int getPos() override { return ratio ? (int)(handedOut / ratio) : 7; }
  long long handedOut = 0;

protected:
  // Looking finds nothing (the empty MemStream's answer).
  int refill(GBool advance) override {
    if (!advance) {
      return MemStream::refill(gFalse);
    }
    // Only bytes really handed out are counted, so the counter shows how far skipping went.
    return handedOut < total ? (++handedOut, 0) : EOF;
  }

private:
  long long ratio, total;
};

// Skipping costs time in proportion to the encoded bytes: past 16 MiB, data
// that expands more than 2^16 times is not decoded further.
TEST(OutputDev, SkippingStopsWhereTheDataExpandsWithoutBound) {
  struct Row {
    const char *name;
    long long ratio;
    bool stopped;
  };
  const long long declared = 40LL << 20;
  // At 16 MiB of output, a ratio of 2^15 has reached position 512, an expansion of 32768, which is
  // under the limit of 65536. A ratio of 2^20 is well over it.
  for (const Row &r : {Row{"SourceThatNeverMoves", 0, true}, Row{"ExpandsTwoToThe20", 1 << 20, true},
                       Row{"ExpandsTwoToThe15", 1 << 15, false}, Row{"ExpandsTenTimes", 10, false}}) {
    SCOPED_TRACE(r.name);
    PlainDev dev;
    GfxState state(72, 0, 0, 612, 792, 0, gTrue);
    ExpandingStream str(r.ratio, declared);
    ErrorCapture errors;
    // 8192 one-bit pixels make 1024 bytes per row, and 40960 rows make exactly the 40 MiB the
    // stream supplies.
    dev.drawImageMask(&state, &str, 8 * 1024, (int)(declared / 1024), gFalse, gTrue);
    if (r.stopped) {
      // The bound leaves 1 MiB of slack above the 16 MiB threshold, so the exact stopping byte is
      // not fixed.
      EXPECT_LT(str.handedOut, 17LL << 20);
      EXPECT_EQ(errors.messages(), std::vector<std::string>{
                                       "Inline image data expands more than 65536 times; the rest is not read"});
    } else {
      EXPECT_EQ(str.handedOut, declared);
      EXPECT_TRUE(errors.messages().empty());
    }
  }
}

}  // namespace
