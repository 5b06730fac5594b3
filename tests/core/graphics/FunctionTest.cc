// Sampled functions (Function, declared in GfxState.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxState.h"
#include "support/PdfObjects.h"
#include "support/ErrorCapture.h"


namespace {

// A valid two-sample, four-output function (the CMYK tint ramp).
static const char *rampDict =
    "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>";
static const std::string rampData("\x00\x00\x00\x00\xff\xff\xff\xff", 8);

// ---- Construction failures and their messages ----

struct RefusalCase {
  const char *name;
  const char *dict;  // null: a plain dictionary instead of a stream
  const char *message;
};

static const RefusalCase refusalCases[] = {
    {"PlainDictionary", nullptr, "Error: Expected function dictionary"},
    {"TypeTwo", "<< /FunctionType 2 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Unknown function type"},
    {"TypeMissing", "<< /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Unknown function type"},
    {"TypeReal", "<< /FunctionType 0.0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Unknown function type"},
    {"DomainMissing", "<< /FunctionType 0 /Range [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Function is missing domain"},
    {"DomainEmpty", "<< /FunctionType 0 /Domain [] /Range [0 1] /Size [] /BitsPerSample 8 >>",
     "Error: Function is missing domain"},
    {"DomainFourNumbers",
     "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
     "Error: Functions with more than 1 input are unsupported"},
    {"DomainName", "<< /FunctionType 0 /Domain [0 /x] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Illegal value in function domain array"},
    {"RangeMissing", "<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Function is missing range"},
    {"RangeFiveOutputs",
     "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>",
     "Error: Functions with more than 4 outputs are unsupported"},
    {"RangeString", "<< /FunctionType 0 /Domain [0 1] /Range [0 (a)] /Size [2] /BitsPerSample 8 >>",
     "Error: Illegal value in function range array"},
    {"SizeMissing", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 >>",
     "Error: Function has missing or invalid size array"},
    {"SizeTwoEntries", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
     "Error: Function has missing or invalid size array"},
    {"SizeReal", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2.0] /BitsPerSample 8 >>",
     "Error: Illegal value in function size array"},
    {"SizeZero", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
     "Error: Illegal value in function size array"},
    {"SizeHuge",
     "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2000000000] /BitsPerSample 8 >>",
     "Error: Illegal value in function size array"},
    {"BitsMissing", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] >>",
     "Error: Function has missing or invalid BitsPerSample"},
    {"BitsZero", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0 >>",
     "Error: Function has missing or invalid BitsPerSample"},
    {"Bits33", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33 >>",
     "Error: Function has missing or invalid BitsPerSample"},
    {"EncodeName",
     "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Encode [0 /a] >>",
     "Error: Illegal value in function encode array"},
    {"DecodeName",
     "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Decode [/a 1] >>",
     "Error: Illegal value in function decode array"},
};

class FunctionRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(FunctionRefusalTest, ReportsOnceAndIsNotOk) {
  const RefusalCase &c = GetParam();
  Object obj;
  if (c.dict) {
    makeStream(c.dict, rampData, &obj);
  } else {
    parseObj(rampDict, &obj);
  }
  ErrorCapture errors;
  Function f(&obj);
  EXPECT_FALSE(f.isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{c.message});
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionRefusalTest, testing::ValuesIn(refusalCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Reading samples ----

struct BitsCase {
  const char *name;
  int bps;
  std::string data;
  std::vector<double> samples;  // expected outputs at the sample positions
};

static const BitsCase bitsCases[] = {
    {"One", 1, std::string("\xa0", 1), {1, 0, 1, 0}},
    {"Two", 2, std::string("\x1b", 1), {0, 1 / 3.0, 2 / 3.0, 1}},
    {"Four", 4, std::string("\x0f\x50", 2), {0, 1, 5 / 15.0, 0}},
    {"Eight", 8, std::string("\x00\x33\xff\x80", 4), {0, 0.2, 1, 128 / 255.0}},
    {"Twelve", 12, std::string("\xff\xf0\x00\x80\x08\x00", 6),
     {1, 0, 2048 / 4095.0, 2048 / 4095.0}},
    {"Sixteen", 16, std::string("\xff\xff\x00\x00\x80\x00\x00\x01", 8),
     {1, 0, 32768 / 65535.0, 1 / 65535.0}},
    {"TwentyFour", 24, std::string("\xff\xff\xff\x00\x00\x00\x80\x00\x00\x00\x00\x01", 12),
     {1, 0, 8388608 / 16777215.0, 1 / 16777215.0}},
    {"ThirtyTwo", 32,
     std::string("\xff\xff\xff\xff\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x01", 16),
     {1, 0, 2147483648.0 / 4294967295.0, 1 / 4294967295.0}},
    // The stream ends after two samples: the rest read as 0.
    {"StreamEndsEarly", 8, std::string("\xff\xff", 2), {1, 1, 0, 0}},
};

class FunctionBitsTest : public testing::TestWithParam<BitsCase> {};

TEST_P(FunctionBitsTest, SamplesAreNormalised) {
  const BitsCase &c = GetParam();
  // One output, four samples over the domain [0 3]: input i hits sample i.
  std::string dict = "<< /FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample " +
                     std::to_string(c.bps) + " >>";
  Object obj;
  makeStream(dict, c.data, &obj);
  Function f(&obj);
  ASSERT_TRUE(f.isOk());
  for (int i = 0; i < 4; ++i) {
    double in = i, out = -1;
    f.transform(&in, &out);
    EXPECT_NEAR(out, c.samples[i], 1e-15) << "sample " << i;
  }
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionBitsTest, testing::ValuesIn(bitsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Function, RampInterpolatesAllOutputs) {
  Object obj;
  makeStream(rampDict, rampData, &obj);
  Function f(&obj);
  ASSERT_TRUE(f.isOk());
  EXPECT_EQ(f.getInputSize(), 1);
  EXPECT_EQ(f.getOutputSize(), 4);
  double in = 0.5, out[4];
  f.transform(&in, out);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(out[j], 0.5, 1e-12);
  }
  in = 0.25;
  f.transform(&in, out);
  EXPECT_NEAR(out[3], 0.25, 1e-12);
  obj.free();
}

struct TransformCase {
  const char *name;
  const char *extra;  // added to the dictionary
  double in;
  double out;
};

// Three 8-bit samples 0, 255, 51 (0, 1, 0.2) over Domain [0 2] and Range
// [0 1]; a row's own entries come first in the dictionary and so win.
static const TransformCase transformCases[] = {
    {"AtSample", "", 1, 1},
    {"BetweenSamples", "", 1.5, 0.6},
    {"BelowDomainClampsToFirstSample", "", -5, 0},
    {"AboveDomainClampsToLastSample", "", 9, 0.2},
    {"EncodeReversesSamples", "/Encode [2 0]", 0, 0.2},
    {"DecodeScalesOutput", "/Decode [0 0.5]", 1, 0.5},
    {"DecodeClampedToRange", "/Decode [0 4] /Range [0 2]", 1, 2},
    {"ShortEncodeIgnored", "/Encode [2]", 0, 0},
    {"ShortDecodeIgnored", "/Decode [1]", 1, 1},
    {"EmptyDomainSelectsFirstSample", "/Domain [1 1]", 1, 0},
};

class FunctionTransformTest : public testing::TestWithParam<TransformCase> {};

TEST_P(FunctionTransformTest, Evaluates) {
  const TransformCase &c = GetParam();
  std::string dict = std::string("<< ") + c.extra +
                     " /FunctionType 0 /Domain [0 2] /Range [0 1] /Size [3] /BitsPerSample 8 >>";
  Object obj;
  makeStream(dict, std::string("\x00\xff\x33", 3), &obj);
  Function f(&obj);
  ASSERT_TRUE(f.isOk());
  double in = c.in, out = -1;
  f.transform(&in, &out);
  EXPECT_NEAR(out, c.out, 1e-12);
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionTransformTest, testing::ValuesIn(transformCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Function, CopyHasItsOwnSamples) {
  Object obj;
  makeStream(rampDict, rampData, &obj);
  Function *f = new Function(&obj);
  obj.free();
  Function *c = f->copy();
  delete f;
  ASSERT_TRUE(c->isOk());
  double in = 1, out[4];
  c->transform(&in, out);
  EXPECT_EQ(out[2], 1);
  delete c;
}

}  // namespace
