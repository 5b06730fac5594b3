// Image colour maps (GfxImageColorMap).
#include <gtest/gtest.h>

#include <string>

#include "GfxColorSpace.h"
#include "support/PdfObjects.h"
#include "support/ErrorCapture.h"


namespace {

// The map over the colour space csObj (freed here); decode "" means none.
static GfxImageColorMap *makeMapOver(int bits, const char *decode, Object *csObj) {
  // Only decodeObj and csObj are freed in this helper. The colour space passes to the map, which
  // releases it when deleted, so callers must delete just the map and must not free csObj again.
  Object decodeObj;
  GfxColorSpace *cs = new GfxColorSpace(csObj);
  csObj->free();
  if (*decode) {
    parseObj(decode, &decodeObj);
  } else {
    // A missing Decode is passed as a null object, so the constructor gets a valid Object either
    // way and the free below suits both branches.
    decodeObj.initNull();
  }
  GfxImageColorMap *map = new GfxImageColorMap(bits, &decodeObj, cs);
  decodeObj.free();
  return map;
}

// The map over a colour space written as text; decode "" means none.
static GfxImageColorMap *makeMap(int bits, const char *decode, const char *space) {
  Object csObj;
  parseObj(space, &csObj);
  // makeMapOver frees csObj, which is why this function does not.
  return makeMapOver(bits, decode, &csObj);
}

// One row of the colour table. The pixel holds raw samples, one byte per component whatever the
// bit depth, and bytes a row leaves out are 0. The expected r, g and b are the final colour on a
// scale of 0 to 1.
struct PixelCase {
  const char *name;
  int bits;
  const char *decode;
  const char *space;
  Guchar pixel[8];
  double r, g, b;
};

// A sample is first scaled by the largest value its bits allow: Gray4Five is 5/15 = 1/3. It then
// runs from the low to the high number of its Decode pair, so in RGB8Decode 255 gives 0 through [1
// 0] and 0.5 through [0 0.5]. CMYK8 has 51/255 = 0.2 magenta, so green is 1 - 0.2 = 0.8, and full
// yellow makes blue 0. In IndexedDecodeScales sample 2 of 3 gives 0.67, which has to round to
// index 1 to yield blue; cutting it off would give index 0, red.
static const PixelCase pixelCases[] = {
    {"Gray8Max", 8, "", "/DeviceGray", {255}, 1, 1, 1},
    {"Gray8Fifth", 8, "", "/DeviceGray", {51}, 0.2, 0.2, 0.2},
    {"Gray8InvertedDecode", 8, "[1 0]", "/DeviceGray", {0}, 1, 1, 1},
    {"Gray1One", 1, "", "/G", {1}, 1, 1, 1},
    {"Gray4Five", 4, "", "/DeviceGray", {5}, 1 / 3.0, 1 / 3.0, 1 / 3.0},
    {"Gray1PixelAboveMaxRepeatsMax", 1, "", "/G", {200}, 1, 1, 1},
    {"RGB8", 8, "", "/DeviceRGB", {255, 0, 51}, 1, 0, 0.2},
    {"RGB8Decode", 8, "[0 1 1 0 0 0.5]", "/DeviceRGB", {255, 255, 255}, 1, 0, 0.5},
    {"CMYK8", 8, "", "/DeviceCMYK", {0, 51, 255, 0}, 1, 0.8, 0},
    {"CMYK8Black", 8, "", "/DeviceCMYK", {0, 0, 0, 255}, 0, 0, 0},
    {"Indexed8", 8, "", "[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", {1}, 0, 0, 1},
    // Decode values are not applied to indices.
    {"IndexedDecodeIgnored", 8, "[0 255]", "[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", {0}, 1, 0, 0},
    // A Decode array maps samples to indices.
    {"IndexedDecodeInverts", 1, "[1 0]", "[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", {0}, 0, 0, 1},
    {"IndexedDecodeScales", 2, "[0 1]", "[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", {2}, 0, 0, 1},
    // Tint transforms of every function type.
    {"BlackOverGrayExponential", 8, "",
     "[/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
     {255}, 0, 0, 0},
    {"BlackOverGrayExponentialNoInk", 8, "",
     "[/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
     {0}, 1, 1, 1},
    {"SeparationOverICCRGB", 8, "",
     "[/Separation /Red [/ICCBased << /N 3 >>] << /FunctionType 2 /Domain [0 1] "
     "/C0 [1 1 1] /C1 [1 0 0] /N 1 >>]",
     {255}, 1, 0, 0},
    {"IndexedPixelAboveHighUsesLast", 8, "", "[/Indexed /DeviceRGB 1 <ff0000 0000ff>]", {200},
     0, 0, 1},
    {"IndexedOverCMYK", 2, "", "[/Indexed /DeviceCMYK 1 <00000000 000000ff>]", {1}, 0, 0, 0},
    // Separation and DeviceN without a usable tint function: sample j is
    // the alternate space's component j, missing components are 0 and
    // samples beyond the alternate's components are not used.
    {"SeparationIsFirstAlternateComponent", 8, "", "[/Separation /S /DeviceRGB]", {255}, 1, 0, 0},
    {"SeparationOverCMYKIsCyan", 8, "", "[/Separation /S /DeviceCMYK]", {255}, 0, 1, 1},
    {"SeparationDecode", 8, "[1 0]", "[/Separation /S /DeviceGray]", {0}, 1, 1, 1},
    {"DeviceNTwoOverCMYK", 8, "", "[/DeviceN [/A /B] /DeviceCMYK]", {255, 51}, 0, 0.8, 1},
    {"DeviceNFiveOverRGB", 8, "", "[/DeviceN [/A /B /C /D /E] /DeviceRGB]",
     {255, 0, 51, 255, 255}, 1, 0, 0.2},
    {"DeviceNOverGrayReadsFirst", 8, "", "[/DeviceN [/A /B] /G]", {51, 255}, 0.2, 0.2, 0.2},
    {"DeviceNTwoDecodePairs", 4, "[1 0 0 1]", "[/DeviceN [/A /B] /DeviceRGB]", {0, 15}, 1, 1, 0},
};

class GfxImageColorMapPixelTest : public testing::TestWithParam<PixelCase> {};

// Builds the map from the row's text and converts one pixel, so a new case needs only a new row in
// the table.
TEST_P(GfxImageColorMapPixelTest, MapsPixel) {
  const PixelCase &c = GetParam();
  ErrorCapture errors;  // a Separation without a function reports it
  GfxImageColorMap *map = makeMap(c.bits, c.decode, c.space);
  // ASSERT_TRUE leaves the test at once, so getColor is not called on a map that failed to build.
  ASSERT_TRUE(map->isOk());
  Guchar pixel[4] = {c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]};
  GfxColor color;
  map->getColor(pixel, &color);
  // Values such as 1/3 and 0.2 have no exact binary form, so the comparison allows for rounding in
  // the last digits.
  EXPECT_NEAR(color.getR(), c.r, 1e-12);
  EXPECT_NEAR(color.getG(), c.g, 1e-12);
  EXPECT_NEAR(color.getB(), c.b, 1e-12);
  delete map;
}

// The row's name becomes the last part of the test's name. GoogleTest requires these names to be
// unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, GfxImageColorMapPixelTest, testing::ValuesIn(pixelCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Arguments for a map that must be refused. There is no pixel or colour here, because a refused
// map is not asked to convert anything.
struct RefusalCase {
  const char *name;
  int bits;
  const char *decode;
  const char *space;
};

// Decode needs two numbers for each component of the pixel, not of the alternate space. RGB
// therefore needs six and is refused with four. A Separation has one component even over
// DeviceRGB, so six numbers are too many, while a DeviceN of two colourants needs four and is
// refused with two. An indexed pixel is a single component as well.
static const RefusalCase refusalCases[] = {
    {"RGBWithFourDecodeNumbers", 8, "[0 1 0 1]", "/DeviceRGB"},
    {"IndexedWithTwoComponentDecode", 8, "[0 1 0 1]", "[/Indexed /G 1 <00ff>]"},
    {"DecodeWithName", 8, "[0 /a]", "/DeviceGray"},
    {"DecodeNotArray", 8, "5", "/DeviceGray"},
    {"ZeroBits", 0, "", "/DeviceGray"},
    {"NegativeBits", -3, "", "/DeviceGray"},
    {"HugeBits", 31, "", "/DeviceGray"},
    {"SeparationWithRGBDecode", 8, "[0 1 0 1 0 1]", "[/Separation /S /DeviceRGB]"},
    {"DeviceNTwoWithOneDecodePair", 8, "[0 1]", "[/DeviceN [/A /B] /DeviceGray]"},
};

class GfxImageColorMapRefusalTest : public testing::TestWithParam<RefusalCase> {};

// The constructor reports a bad argument through isOk, not through a null pointer, so the caller
// still owns a map object after a refusal and has to delete it.
TEST_P(GfxImageColorMapRefusalTest, IsNotOk) {
  const RefusalCase &c = GetParam();
  GfxImageColorMap *map = makeMap(c.bits, c.decode, c.space);
  // EXPECT_FALSE lets the test go on after a failure, so the map is deleted in either case.
  EXPECT_FALSE(map->isOk());
  delete map;  // also releases the colour space
}

INSTANTIATE_TEST_SUITE_P(Table, GfxImageColorMapRefusalTest, testing::ValuesIn(refusalCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The largest pixel value is the smaller of the high index and 2^bits - 1. With high index 9, four
// bits give min(9, 15) = 9 and two bits give min(9, 3) = 3.
TEST(GfxImageColorMap, IndexedTableStopsAtHighIndex) {
  GfxImageColorMap *map = makeMap(4, "", "[/Indexed /G 9 <00112233445566778899>]");
  ASSERT_TRUE(map->isOk());
  EXPECT_EQ(map->getMaxPixel(), 9);  // 10 entries, not 16
  EXPECT_EQ(map->getNumPixelComps(), 1);
  EXPECT_EQ(map->getBits(), 4);
  // Without a Decode array the range of an indexed map reads back as index numbers, 0 to 9 here,
  // and not as the 0 to 1 used for colour components.
  EXPECT_EQ(map->getDecodeLow(0), 0);
  EXPECT_EQ(map->getDecodeHigh(0), 9);
  delete map;

  map = makeMap(2, "", "[/Indexed /G 9 <00112233445566778899>]");
  EXPECT_EQ(map->getMaxPixel(), 3);  // 2^bits - 1 is the smaller
  delete map;
}

// Component i has numbers 2i and 2i + 1 of the Decode array as its low and high. An inverted pair
// is kept as written, so component 0 reads back as low 1 and high 0 and is not sorted.
TEST(GfxImageColorMap, DecodeAccessors) {
  GfxImageColorMap *map = makeMap(8, "[1 0 0.25 0.75 0 1]", "/DeviceRGB");
  ASSERT_TRUE(map->isOk());
  EXPECT_EQ(map->getNumPixelComps(), 3);
  EXPECT_EQ(map->getDecodeLow(0), 1);
  EXPECT_EQ(map->getDecodeHigh(0), 0);
  EXPECT_DOUBLE_EQ(map->getDecodeLow(1), 0.25);
  EXPECT_DOUBLE_EQ(map->getDecodeHigh(1), 0.75);
  EXPECT_EQ(map->getColorSpace()->getMode(), colorModeRGB);
  delete map;
}

// 16-bit samples reach the map as their high byte.
TEST(GfxImageColorMap, SixteenBitSamplesMapByHighByte) {
  // The map remembers 16 bits, but its largest pixel value is that of one byte. Scaling is
  // therefore by 255: byte 51 gives 51/255 = 0.2.
  GfxImageColorMap *map = makeMap(16, "", "/DeviceGray");
  ASSERT_TRUE(map->isOk());
  EXPECT_EQ(map->getBits(), 16);
  EXPECT_EQ(map->getMaxPixel(), 255);
  Guchar pixel[1] = {255};
  GfxColor c;
  map->getColor(pixel, &c);
  EXPECT_NEAR(c.getR(), 1, 1e-12);
  pixel[0] = 51;
  map->getColor(pixel, &c);
  EXPECT_NEAR(c.getR(), 0.2, 1e-12);
  delete map;
}

// ---- Tint functions ----

// CMYK tint ramp: tint t gives C = M = Y = K = t.
static const char *cmykRamp =
    "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>";
// The length has to be given, since the data begins with zero bytes and a string built from the
// pointer alone would stop at the first one. Two table entries of four outputs at 8 bits each make
// the 8 bytes.
static const std::string cmykRampData("\x00\x00\x00\x00\xff\xff\xff\xff", 8);

// The map over space (text) with the function (dict, data) appended.
static GfxImageColorMap *makeTintMap(int bits, const char *decode, const char *space,
                                     const char *funcDict, const std::string &funcData) {
  Object csObj, func;
  parseObj(space, &csObj);
  // The function becomes the last element of the array, so the text in space has to be an array
  // that lacks just its tint function; a plain name such as /DeviceGray will not do. func is not
  // freed here because it now belongs to the array, which makeMapOver frees.
  csObj.arrayAdd(makeStream(funcDict, funcData, &func));
  return makeMapOver(bits, decode, &csObj);
}

// Like PixelCase, but with room for two samples, as no row here has more than two colourants.
struct TintCase {
  const char *name;
  int bits;
  const char *decode;
  const char *space;
  Guchar pixel[2];
  double r, g, b;
};

// The ramp puts the tint t into all four inks, so each of r, g and b is 1 - (t + t), held at 0
// from below. SeparationTwoBits has t = 1/3 and gives 1 - 2/3 = 1/3; full tint would give -1 and
// ends at 0. In the last row the ramp is not used: 255 is cyan 1 and 0 is magenta 0, which leaves
// red 0 and green and blue 1.
static const TintCase tintCases[] = {
    // Sample 64 of 255: CMYK 64/255 each, so 1 - 128/255.
    {"SeparationOverCMYK", 8, "", "[/Separation /Spot /DeviceCMYK]", {64}, 127 / 255.0,
     127 / 255.0, 127 / 255.0},
    {"SeparationFullTintIsBlack", 8, "", "[/Separation /Spot /DeviceCMYK]", {255}, 0, 0, 0},
    {"SeparationNoTintIsWhite", 8, "", "[/Separation /Spot /DeviceCMYK]", {0}, 1, 1, 1},
    // The decode array applies before the function: sample 0 is tint 1.
    {"SeparationDecodeBeforeFunction", 8, "[1 0]", "[/Separation /Spot /DeviceCMYK]", {0}, 0, 0,
     0},
    {"SeparationTwoBits", 2, "", "[/Separation /Spot /DeviceCMYK]", {1}, 1 / 3.0, 1 / 3.0,
     1 / 3.0},
    {"DeviceNOneColorant", 8, "", "[/DeviceN [/Spot] /DeviceCMYK]", {64}, 127 / 255.0,
     127 / 255.0, 127 / 255.0},
    // Two colourants and a function of one input: the function cannot be
    // run on the pixel, so the samples are the alternate's first components.
    {"DeviceNTwoColorantsOneInputFunction", 8, "", "[/DeviceN [/A /B] /DeviceCMYK]", {255, 0},
     0, 1, 1},
};

class GfxImageColorMapTintTest : public testing::TestWithParam<TintCase> {};

TEST_P(GfxImageColorMapTintTest, MapsThroughFunction) {
  const TintCase &c = GetParam();
  // Every row uses the same ramp, so differences between rows come only from the bit depth, Decode
  // array, space and pixel.
  GfxImageColorMap *map = makeTintMap(c.bits, c.decode, c.space, cmykRamp, cmykRampData);
  ASSERT_TRUE(map->isOk());
  Guchar pixel[2] = {c.pixel[0], c.pixel[1]};
  GfxColor color;
  map->getColor(pixel, &color);
  EXPECT_NEAR(color.getR(), c.r, 1e-12);
  EXPECT_NEAR(color.getG(), c.g, 1e-12);
  EXPECT_NEAR(color.getB(), c.b, 1e-12);
  delete map;
}

INSTANTIATE_TEST_SUITE_P(Table, GfxImageColorMapTintTest, testing::ValuesIn(tintCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxImageColorMap, TintedTableHoldsRGBPerSampleValue) {
  GfxImageColorMap *map =
      makeTintMap(8, "", "[/Separation /Spot /DeviceCMYK]", cmykRamp, cmykRampData);
  ASSERT_TRUE(map->isOk());
  // With a function that can be run, the tint transform is worked out per sample value when the
  // map is built, and the table holds finished RGB colours.
  EXPECT_TRUE(map->isRGBTable());
  EXPECT_EQ(map->getNumPixelComps(), 1);
  delete map;
  // The same space without its function has no tint to work out, so the table is not an RGB one.
  map = makeMap(8, "", "[/Separation /Spot /DeviceCMYK]");
  EXPECT_FALSE(map->isRGBTable());
  delete map;
}

}  // namespace
