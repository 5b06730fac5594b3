// Colour spaces and colours (GfxColorSpace, GfxColor).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxColorSpace.h"
#include "support/PdfObjects.h"
#include "support/ErrorCapture.h"


namespace {

// A linear ramp in all four components, so a tint t becomes the CMYK colour (t, t, t, t).
static const char *cmykRampDict =
    "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>";
// The explicit length keeps the leading zero bytes, at which a plain literal would end.
static const std::string cmykRampData("\x00\x00\x00\x00\xff\xff\xff\xff", 8);

// ---- Names, abbreviations and arrays ----

struct SpaceCase {
  const char *name;
  // PDF source text of the colour space, parsed afresh for each test.
  const char *obj;
  GBool ok;
  // The mode of the underlying space: the base of an Indexed or Pattern space, the alternate of a
  // Separation or DeviceN space. Like numComps, it is compared only when ok is true.
  GfxColorMode mode;
  int numComps;
  // Compared for refused rows too, so it must be right even where ok is gFalse.
  GBool indexed;
  int pixelComps = 0;  // components of an image pixel (0: numComps)
};

// An Indexed table needs (high + 1) times the base components in bytes: high 1 over RGB takes 6,
// high 2 over gray takes 3. A short table is tolerated, but a high index that is real, negative or
// huge is refused. A device name is accepted bare and not wrapped in an array, and a Pattern space
// needs a base, whose indexed state it takes over. DeviceN accepts 1 to 32 names; the rows with 32
// and 33 fix that edge.
static const SpaceCase spaceCases[] = {
    {"DeviceGray", "/DeviceGray", gTrue, colorModeGray, 1, gFalse},
    {"G", "/G", gTrue, colorModeGray, 1, gFalse},
    {"DeviceRGB", "/DeviceRGB", gTrue, colorModeRGB, 3, gFalse},
    {"RGB", "/RGB", gTrue, colorModeRGB, 3, gFalse},
    {"DeviceCMYK", "/DeviceCMYK", gTrue, colorModeCMYK, 4, gFalse},
    {"CMYK", "/CMYK", gTrue, colorModeCMYK, 4, gFalse},
    {"CalGray", "[/CalGray << /WhitePoint [1 1 1] >>]", gTrue, colorModeGray, 1, gFalse},
    {"CalRGB", "[/CalRGB << /WhitePoint [1 1 1] >>]", gTrue, colorModeRGB, 3, gFalse},
    {"CalCMYK", "[/CalCMYK << >>]", gTrue, colorModeCMYK, 4, gFalse},
    {"DeviceNameInArray", "[/DeviceRGB]", gFalse, colorModeGray, 1, gFalse},
    {"IndexedRGB", "[/Indexed /DeviceRGB 1 <ff000000ff00>]", gTrue, colorModeRGB, 3, gTrue},
    {"IAbbreviation", "[/I /G 2 <00 80 ff>]", gTrue, colorModeGray, 1, gTrue},
    {"IndexedOverCalRGB", "[/Indexed [/CalRGB << >>] 0 <010203>]", gTrue, colorModeRGB, 3, gTrue},
    {"PatternOverRGB", "[/Pattern /DeviceRGB]", gTrue, colorModeRGB, 3, gFalse},
    {"PatternOverIndexed", "[/Pattern [/Indexed /G 0 <00>]]", gTrue, colorModeGray, 1, gTrue},
    {"PatternAlone", "/Pattern", gFalse, colorModeGray, 1, gFalse},
    {"PatternArrayWithoutBase", "[/Pattern]", gFalse, colorModeGray, 1, gFalse},
    {"Lab", "[/Lab << /WhitePoint [1 1 1] >>]", gFalse, colorModeGray, 1, gFalse},
    {"ICCBased", "[/ICCBased << >>]", gFalse, colorModeGray, 1, gFalse},
    {"UnknownName", "/Fancy", gFalse, colorModeGray, 1, gFalse},
    {"LowerCaseName", "/devicergb", gFalse, colorModeGray, 1, gFalse},
    {"Number", "5", gFalse, colorModeGray, 1, gFalse},
    {"EmptyArray", "[]", gFalse, colorModeGray, 1, gFalse},
    // A short table is padded with zeros (and reported).
    {"IndexedShortString", "[/Indexed /DeviceRGB 1 <ff0000>]", gTrue, colorModeRGB, 3, gTrue},
    {"IndexedRealHigh", "[/Indexed /DeviceRGB 1.0 <ff000000ff00>]", gFalse, colorModeRGB, 3, gTrue},
    {"IndexedMissingTable", "[/Indexed /DeviceRGB 1]", gFalse, colorModeRGB, 3, gTrue},
    {"IndexedNameTable", "[/Indexed /DeviceRGB 0 /T]", gFalse, colorModeRGB, 3, gTrue},
    {"IndexedBadBase", "[/Indexed /Lab 0 <00>]", gFalse, colorModeGray, 1, gTrue},
    {"IndexedNegativeHigh", "[/Indexed /G -1 <>]", gFalse, colorModeGray, 1, gTrue},
    {"IndexedHugeHigh", "[/Indexed /G 2000000000 <00>]", gFalse, colorModeGray, 1, gTrue},
    // An image pixel of a Separation space has one component, of a DeviceN
    // space one per colourant name, whatever the alternate space.
    {"SeparationOverCMYK", "[/Separation /Spot /DeviceCMYK]", gTrue, colorModeCMYK, 4, gFalse, 1},
    {"SeparationBadAlternate", "[/Separation /Spot /Lab]", gFalse, colorModeGray, 1, gFalse},
    {"DeviceNTwoOverCMYK", "[/DeviceN [/A /B] /DeviceCMYK]", gTrue, colorModeCMYK, 4, gFalse, 2},
    {"DeviceNFiveOverRGB", "[/DeviceN [/A /B /C /D /E] /DeviceRGB]", gTrue, colorModeRGB, 3,
     gFalse, 5},
    {"DeviceNOneOverGray", "[/DeviceN [/A] /G]", gTrue, colorModeGray, 1, gFalse, 1},
    {"DeviceNNamesNotArray", "[/DeviceN /A /DeviceGray]", gFalse, colorModeGray, 1, gFalse},
    {"DeviceNNoNames", "[/DeviceN [] /DeviceGray]", gFalse, colorModeGray, 1, gFalse},
    {"DeviceNThirtyThreeNames",
     "[/DeviceN [/a /b /c /d /e /f /g /h /i /j /k /l /m /n /o /p /q /r /s /t /u /v /w /x /y /z"
     " /A /B /C /D /E /F /G] /DeviceGray]",
     gFalse, colorModeGray, 1, gFalse},
    {"DeviceNThirtyTwoNames",
     "[/DeviceN [/a /b /c /d /e /f /g /h /i /j /k /l /m /n /o /p /q /r /s /t /u /v /w /x /y /z"
     " /A /B /C /D /E /F] /DeviceGray]",
     gTrue, colorModeGray, 1, gFalse, 32},
};

class GfxColorSpaceNameTest : public testing::TestWithParam<SpaceCase> {};

// Parses each space and compares what it says about itself, without converting a colour.
TEST_P(GfxColorSpaceNameTest, Parses) {
  const SpaceCase &c = GetParam();
  Object obj;
  parseObj(c.obj, &obj);
  ErrorCapture errors;  // a Separation without a function reports it
  GfxColorSpace cs(&obj);
  EXPECT_EQ(cs.isOk(), c.ok);
  // The getters are skipped for a refused space, as the mode and count in those rows are only
  // fillers.
  if (c.ok) {
    EXPECT_EQ(cs.getMode(), c.mode);
    EXPECT_EQ(cs.getNumColorComps(), c.numComps);
    // An explicit pixelComps wins, then an indexed space counts 1, and otherwise the colour
    // components apply. So five colourants over RGB give 5, Indexed over RGB gives 1 and plain
    // DeviceRGB gives 3.
    EXPECT_EQ(cs.getNumPixelComps(), c.pixelComps ? c.pixelComps : c.indexed ? 1 : c.numComps);
  }
  // Outside the condition on purpose: an Indexed space refused for its base, high index or table
  // still reports itself as indexed.
  EXPECT_EQ(cs.isIndexed(), c.indexed);
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, GfxColorSpaceNameTest, testing::ValuesIn(spaceCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Covers the constructor that takes a mode and no object, and the conversion of each device space
// to RGB.
TEST(GfxColorSpace, DeviceSpacesFromModes) {
  GfxColorSpace gray(colorModeGray), rgb(colorModeRGB), cmyk(colorModeCMYK);
  EXPECT_EQ(gray.getNumColorComps(), 1);
  EXPECT_EQ(rgb.getNumColorComps(), 3);
  EXPECT_EQ(cmyk.getNumColorComps(), 4);
  EXPECT_TRUE(cmyk.isOk());
  EXPECT_FALSE(cmyk.isIndexed());
  EXPECT_EQ(cmyk.getFunction(), nullptr);
  double x[4] = {0.1, 0.2, 0.3, 0.4};
  GfxColor c;
  // Black is added to each ink and the sum taken from 1: 1 - (0.1 + 0.4) = 0.5 for red, then 0.4
  // and 0.3.
  cmyk.getColor(x, &c);
  EXPECT_NEAR(c.getR(), 0.5, 1e-12);
  EXPECT_NEAR(c.getG(), 0.4, 1e-12);
  EXPECT_NEAR(c.getB(), 0.3, 1e-12);
  rgb.getColor(x, &c);
  // The RGB space takes the first three values as they are and ignores the fourth, so exact
  // comparison works.
  EXPECT_EQ(c.getB(), 0.3);
  x[0] = 1.5;  // no clamping
  gray.getColor(x, &c);
  EXPECT_EQ(c.getG(), 1.5);
}

// ---- Indexed spaces ----

struct IndexCase {
  const char *name;
  // The index arrives as a double, like any other colour component, and may be fractional or out
  // of range.
  double comp;
  double r, g, b;
};

// High index 1 over DeviceRGB: red, then blue.
static const IndexCase indexCases[] = {
    {"BelowHalfRoundsToZero", 0.4, 1, 0, 0},
    {"AboveHalfRoundsToOne", 0.6, 0, 0, 1},
    {"Exact", 1, 0, 0, 1},
    {"AboveHighUsesLastEntry", 7, 0, 0, 1},
    {"NegativeUsesFirstEntry", -3, 1, 0, 0},
    {"HugeUsesLastEntry", 1e300, 0, 0, 1},
};

class GfxColorSpaceIndexTest : public testing::TestWithParam<IndexCase> {};

// The component is rounded to the nearest index and limited to 0 up to the high index: 0.4 selects
// entry 0, 0.6 entry 1, 7 entry 1 and -3 entry 0. The value 1e300 fits no int, so the limit has to
// be applied before the conversion, which would otherwise be undefined.
TEST_P(GfxColorSpaceIndexTest, LooksUp) {
  const IndexCase &c = GetParam();
  Object obj;
  // White space inside a PDF hex string is ignored, so this is a table of six bytes, three for
  // each of the two entries.
  parseObj("[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", &obj);
  GfxColorSpace cs(&obj);
  ASSERT_TRUE(cs.isOk());
  EXPECT_EQ(cs.getIndexHigh(), 1);
  double x[4] = {c.comp, 0, 0, 0};
  GfxColor color;
  cs.getColor(x, &color);
  // Exact comparison is possible because the table holds only the bytes 0 and 255, which scale to
  // exactly 0 and 1.
  EXPECT_EQ(color.getR(), c.r);
  EXPECT_EQ(color.getG(), c.g);
  EXPECT_EQ(color.getB(), c.b);
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, GfxColorSpaceIndexTest, testing::ValuesIn(indexCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxColorSpace, IndexedGrayAndCMYKEntriesAreBytesOver255) {
  Object obj;
  parseObj("[/Indexed /DeviceCMYK 0 <00 33 ff 00>]", &obj);
  GfxColorSpace cs(&obj);
  ASSERT_TRUE(cs.isOk());
  double x[4] = {0, 0, 0, 0};
  GfxColor c;
  // The entry is scaled to CMYK (0, 0.2, 1, 0) and then converted like a device colour, which
  // gives RGB (1, 0.8, 0).
  cs.getColor(x, &c);
  EXPECT_NEAR(c.getR(), 1, 1e-12);
  EXPECT_NEAR(c.getG(), 0.8, 1e-12);
  EXPECT_NEAR(c.getB(), 0, 1e-12);
  // Released before obj is parsed into again below, since the same variable holds the second
  // space.
  obj.free();

  parseObj("[/Indexed /G 1 <00 33>]", &obj);
  GfxColorSpace g(&obj);
  x[0] = 1;
  g.getColor(x, &c);
  EXPECT_NEAR(c.getR(), 0.2, 1e-12);
  // getLookupVal() gives the raw table bytes of an entry, not values scaled to 1; the scaled
  // 51/255 = 0.2 is what getColor() returned above.
  EXPECT_EQ(g.getLookupVal(1)[0], 0x33);
  EXPECT_EQ(g.getLookupVal(9)[0], 0x33);  // clamped to the last entry
  obj.free();
}

TEST(GfxColorSpace, IndexedTableFromStream) {
  Object obj, table;
  // The array is left without its fourth element, because a stream cannot be written inside the
  // parsed text.
  parseObj("[/Indexed /DeviceRGB 1]", &obj);
  // Appends the stream as the lookup table. From then on it belongs to the array, so the test
  // frees only obj.
  obj.arrayAdd(makeStream("<< >>", std::string("\x00\xff\x00\x10\x20\x30", 6), &table));
  GfxColorSpace cs(&obj);
  ASSERT_TRUE(cs.isOk());
  // Entry 0 is 00 ff 00 and entry 1 is 10 20 30; looking at the middle byte of one and the last
  // byte of the other checks the step of three bytes between entries.
  EXPECT_EQ(cs.getLookupVal(0)[1], 0xff);
  EXPECT_EQ(cs.getLookupVal(1)[2], 0x30);
  obj.free();
}

// The stream has five of the six bytes needed. The space must stay usable, report the shortage
// once and fill the missing last byte with zero.
TEST(GfxColorSpace, IndexedStreamEndingEarlyIsPaddedWithZeros) {
  Object obj, table;
  parseObj("[/Indexed /DeviceRGB 1]", &obj);
  obj.arrayAdd(makeStream("<< >>", std::string("\x00\xff\x00\x10\x20", 5), &table));
  ErrorCapture errors;
  GfxColorSpace cs(&obj);
  EXPECT_TRUE(cs.isOk());
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"Error: Indexed color space lookup table is short"});
  // The entry the data breaks off in: its first two bytes must survive and only the third be
  // filled in.
  Guchar *p = cs.getLookupVal(1);
  EXPECT_EQ(p[0], 0x10);
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0);
  obj.free();
}

TEST(GfxColorSpace, CopyIsDeep) {
  Object obj;
  parseObj("[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", &obj);
  GfxColorSpace *cs = new GfxColorSpace(&obj);
  // Freed before copying, so the space must have taken its table out of the string object during
  // construction.
  obj.free();
  GfxColorSpace *c = cs->copy();
  // Compared while both spaces exist; once the original is deleted, its address would prove
  // nothing.
  EXPECT_NE(c->getLookupVal(0), cs->getLookupVal(0));
  // A copy that shared the table would read released memory in the checks below.
  delete cs;
  ASSERT_TRUE(c->isOk());
  EXPECT_TRUE(c->isIndexed());
  EXPECT_EQ(c->getIndexHigh(), 1);
  EXPECT_EQ(c->getLookupVal(1)[2], 0xff);
  delete c;
}

// ---- Separation and DeviceN ----

TEST(GfxColorSpace, SeparationAppliesTintFunction) {
  Object obj, func;
  parseObj("[/Separation /Spot /DeviceCMYK]", &obj);
  // The tint function becomes the fourth array element, after the colourant name and the alternate
  // space.
  obj.arrayAdd(makeStream(cmykRampDict, cmykRampData, &func));
  GfxColorSpace cs(&obj);
  ASSERT_TRUE(cs.isOk());
  // A fatal check, because without a function the tint would be used directly and the values below
  // would fail for a misleading reason.
  ASSERT_NE(cs.getFunction(), nullptr);
  double x[4] = {0.5, 0, 0, 0};
  GfxColor c;
  // Tint 0.5 becomes CMYK 0.5 four times, and 1 - (0.5 + 0.5) leaves black.
  cs.getColor(x, &c);
  EXPECT_NEAR(c.getR(), 0, 1e-12);
  EXPECT_NEAR(c.getG(), 0, 1e-12);
  EXPECT_NEAR(c.getB(), 0, 1e-12);
  x[0] = 0.25;  // CMYK 0.25 each: 1 - 0.5
  cs.getColor(x, &c);
  EXPECT_NEAR(c.getR(), 0.5, 1e-12);

  GfxColorSpace *copy = cs.copy();
  // The function must be copied too: with a shared one, deleting the copy would leave the original
  // with a dangling pointer.
  EXPECT_NE(copy->getFunction(), cs.getFunction());
  copy->getColor(x, &c);
  EXPECT_NEAR(c.getB(), 0.5, 1e-12);
  delete copy;
  obj.free();
}

// The function yields one value while DeviceRGB takes three; the components without an output have
// to be 0.
TEST(GfxColorSpace, SeparationWithOneOutputFunctionLeavesOtherComponentsZero) {
  Object obj, func;
  parseObj("[/Separation /Spot /DeviceRGB]", &obj);
  obj.arrayAdd(makeStream(
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
      std::string("\x00\xff", 2), &func));
  GfxColorSpace cs(&obj);
  // The values 0.7 after the tint serve as bait: they would turn up in green and blue if the input
  // array were passed on where the function gives no output.
  double x[4] = {1, 0.7, 0.7, 0.7};
  GfxColor c;
  cs.getColor(x, &c);
  EXPECT_EQ(c.getR(), 1);
  EXPECT_EQ(c.getG(), 0);
  EXPECT_EQ(c.getB(), 0);
  obj.free();
}

// A tint function that cannot be used is reported, yet the colour space itself stays valid and
// goes on without it.
TEST(GfxColorSpace, SeparationWithoutStreamFunctionUsesTintDirectly) {
  Object obj;
  // Placed directly in the array text, the ramp is a plain dictionary without sample data, which
  // Function refuses.
  parseObj(std::string("[/Separation /Spot /DeviceCMYK ") + cmykRampDict + "]", &obj);
  ErrorCapture errors;
  GfxColorSpace cs(&obj);
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error: Expected function dictionary"});
  ASSERT_TRUE(cs.isOk());
  EXPECT_EQ(cs.getFunction(), nullptr);
  double x[4] = {0.5, 0, 0, 0};
  GfxColor c;
  // Without a function the components go to the alternate space unchanged: CMYK (0.5, 0, 0, 0)
  // gives red 0.5 and leaves green at 1.
  cs.getColor(x, &c);  // cyan 0.5
  EXPECT_NEAR(c.getR(), 0.5, 1e-12);
  EXPECT_NEAR(c.getG(), 1, 1e-12);
  obj.free();
}

// Two colourants call for a function with two inputs, which Function does not support. The space
// must still be accepted, as its component counts do not depend on the function.
TEST(GfxColorSpace, DeviceNWithTwoInputFunctionHasNoFunction) {
  Object obj, func;
  parseObj("[/DeviceN [/A /B] /DeviceGray]", &obj);
  obj.arrayAdd(makeStream(
      "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
      std::string("\x00\xff\x00\xff", 4), &func));
  ErrorCapture errors;
  GfxColorSpace cs(&obj);
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"Error: Functions with more than 1 input are unsupported"});
  EXPECT_TRUE(cs.isOk());
  EXPECT_EQ(cs.getFunction(), nullptr);
  obj.free();
}

// ---- Colours ----

struct CmykCase {
  const char *name;
  // Not restricted to 0 to 1: some rows go below zero or add up to more than 1.
  double c, m, y, k;
  double r, g, b;
};

// Each channel is 1 minus the sum of its ink and black, raised to 0 when negative. Cyan 0.2 with
// black 0.9 gives -0.1 and thus 0, while the other two channels give 0.1. There is no limit at the
// top: cyan -0.5 gives 1.5.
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
  // A new colour is black before anything is set, so the constructor has to initialise the
  // components.
  EXPECT_EQ(c.getR(), 0);
  c.setRGB(1, 0.5, 0);
  // Gray is the weighted sum 0.299 R + 0.587 G + 0.114 B; blue is 0 here, so its share drops out
  // and 0.5925 remains.
  EXPECT_NEAR(c.getGray(), 0.299 + 0.587 * 0.5, 1e-12);
  c.setGray(0.25);
  EXPECT_EQ(c.getR(), 0.25);
  EXPECT_EQ(c.getG(), 0.25);
  EXPECT_EQ(c.getB(), 0.25);
  c.setRGB(2, -1, 0.5);  // stored unchanged
  EXPECT_EQ(c.getR(), 2);
  EXPECT_EQ(c.getG(), -1);
}

}  // namespace

// ---- ICCBased ----

struct ICCCase {
  const char *name;
  const char *before;  // array elements before the ICCBased space
  const char *profile; // the profile stream's dictionary
  GBool ok;
  GfxColorMode mode;
  int numComps;
};

// N selects a device space: 1 gray, 3 RGB, 4 CMYK. A usable Alternate must have N components, so N
// 3 with DeviceCMYK ends up as RGB, and so does N 3 with the unsupported Lab. If N is absent the
// Alternate decides alone; with neither a valid N nor an Alternate the space is refused.
static const ICCCase iccCases[] = {
    {"ByNGray", "", "<< /N 1 >>", gTrue, colorModeGray, 1},
    {"ByNRGB", "", "<< /N 3 >>", gTrue, colorModeRGB, 3},
    {"ByNCMYK", "", "<< /N 4 >>", gTrue, colorModeCMYK, 4},
    {"AlternateOfOtherSizeFallsBackToN", "", "<< /N 3 /Alternate /DeviceCMYK >>", gTrue,
     colorModeRGB, 3},
    {"AlternateName", "", "<< /N 1 /Alternate /DeviceGray >>", gTrue, colorModeGray, 1},
    {"AlternateCalRGB", "", "<< /N 3 /Alternate [/CalRGB << >>] >>", gTrue, colorModeRGB, 3},
    {"AlternateWithoutN", "", "<< /Alternate /DeviceCMYK >>", gTrue, colorModeCMYK, 4},
    {"UnusableAlternateFallsBackToN", "", "<< /N 3 /Alternate [/Lab << >>] >>", gTrue,
     colorModeRGB, 3},
    {"BadN", "", "<< /N 2 >>", gFalse, colorModeGray, 1},
    {"NoN", "", "<< >>", gFalse, colorModeGray, 1},
    {"IndexedBase", "/Indexed", "<< /N 3 >>", gTrue, colorModeRGB, 3},
    {"SeparationAlternate", "/Separation /Spot", "<< /N 4 >>", gTrue, colorModeCMYK, 4},
};

class GfxColorSpaceICCTest : public testing::TestWithParam<ICCCase> {};

// The profile data is never read: it is not even a profile here.
TEST_P(GfxColorSpaceICCTest, ReadsAlternate) {
  const ICCCase &c = GetParam();
  Object icc, profile, obj;
  parseObj("[/ICCBased]", &icc);
  // The profile must be a stream, so it is appended to the parsed array. The variable is used
  // again below as a scratch object for other elements.
  icc.arrayAdd(makeStream(c.profile, "not a profile", &profile));
  std::string before = c.before;
  if (before.empty()) {
    // A copy is made so that obj and icc can both be freed at the end, whichever branch was taken.
    icc.copy(&obj);
  } else {
    parseObj("[" + before + "]", &obj);
    // Becomes the second element after /Indexed, the base, or the third after /Separation /Spot,
    // the alternate. Adding a copy leaves icc with its own reference to free.
    obj.arrayAdd(icc.copy(&profile));
    // An Indexed space also needs its high index and table: index 1 over three components takes
    // these six bytes. The Separation row gets no tint function, which is reported but not fatal.
    if (before == "/Indexed") {
      obj.arrayAdd(parseObj("1", &profile));
      obj.arrayAdd(parseObj("<ff0000 0000ff>", &profile));
    }
  }
  ErrorCapture errors;  // a Separation without a function reports it
  GfxColorSpace cs(&obj);
  EXPECT_EQ(cs.isOk(), c.ok);
  if (c.ok) {
    EXPECT_EQ(cs.getMode(), c.mode);
    EXPECT_EQ(cs.getNumColorComps(), c.numComps);
  }
  // The two are freed separately because obj holds a copy of the ICCBased array and not icc
  // itself.
  obj.free();
  icc.free();
}

INSTANTIATE_TEST_SUITE_P(Table, GfxColorSpaceICCTest, testing::ValuesIn(iccCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Goes one step further than the table above by looking up a colour, so the entry size must come
// from the component count of the ICCBased base.
TEST(GfxColorSpace, IndexedOverICCLooksUpRGB) {
  Object obj, profile;
  parseObj("[/Indexed]", &obj);
  Object icc;
  parseObj("[/ICCBased]", &icc);
  icc.arrayAdd(makeStream("<< /N 3 >>", "", &profile));
  // Here icc itself is handed to the array instead of a copy, so freeing obj covers it and there
  // is no separate free.
  obj.arrayAdd(&icc);
  obj.arrayAdd(parseObj("1", &profile));
  obj.arrayAdd(parseObj("<ff0000 0000ff>", &profile));
  GfxColorSpace cs(&obj);
  ASSERT_TRUE(cs.isOk());
  double x[4] = {1, 0, 0, 0};
  GfxColor c;
  // Index 1 selects the second entry, 00 00 ff, which is pure blue.
  cs.getColor(x, &c);
  EXPECT_EQ(c.getR(), 0);
  EXPECT_EQ(c.getB(), 1);
  obj.free();
}
