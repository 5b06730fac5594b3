// Functions of every type (Function).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Function.h"
#include "support/PdfObjects.h"
#include "support/ErrorCapture.h"


namespace {

// A valid two-sample, four-output function (the CMYK tint ramp).
static const char *rampDict =
    "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>";
// The length 8 has to be passed because the data starts with a zero byte, and building the string
// from the bare literal would stop there and leave it empty. The first four bytes are the sample
// at input 0, the last four the sample at input 1.
static const std::string rampData("\x00\x00\x00\x00\xff\xff\xff\xff", 8);

// ---- Construction failures and their messages ----

struct RefusalCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char *name;
  const char *dict;  // null: a plain dictionary instead of a stream
  // The whole text of the single line that construction must report.
  const char *message;
};

// Stream rows start from a valid one-input dictionary and spoil one entry; where Domain changes
// its length, Size follows it so that the domain stays the thing refused. The limits are tested
// just past their edge: Range with ten numbers means 5 outputs where 4 are allowed, and 33 bits
// fails while 32 is read correctly in bitsCases. TypeReal and SizeReal show that a real is refused
// even when its value would be valid as an integer.
static const RefusalCase refusalCases[] = {
    {"PlainDictionary", nullptr, "Error: Expected function dictionary"},
    {"TypeOne", "<< /FunctionType 1 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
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

// Feeds one faulty object to the constructor, which must not throw or abort but leave a Function
// that answers isOk() with false.
TEST_P(FunctionRefusalTest, ReportsOnceAndIsNotOk) {
  const RefusalCase &c = GetParam();
  Object obj;
  if (c.dict) {
    // Rows with a dictionary share the same eight data bytes, so only the dictionary text decides
    // which message appears.
    makeStream(c.dict, rampData, &obj);
  } else {
    // rampDict is valid as the dictionary of a stream, so the refusal here comes only from the
    // object being a dictionary without data.
    parseObj(rampDict, &obj);
  }
  // The capture has to exist before the Function, because the errors are reported while the
  // constructor runs.
  ErrorCapture errors;
  Function f(&obj);
  EXPECT_FALSE(f.isOk());
  // Comparing the whole list checks the count as well as the text: no message, or a second one
  // after the first, fails too.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{c.message});
  // The object is released while f is still in scope, so the destructor of Function must not
  // depend on it.
  obj.free();
}

// The lambda names each generated test after its row, which lets a single row be picked with a
// gtest filter. Two rows with the same name would make gtest reject the suite.
INSTANTIATE_TEST_SUITE_P(Table, FunctionRefusalTest, testing::ValuesIn(refusalCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Reading samples ----

struct BitsCase {
  const char *name;
  // Written into /BitsPerSample; it also fixes the divisor of the expected values, 2^bps - 1.
  int bps;
  // The samples packed one after another from the high bit of the first byte, without padding
  // between them.
  std::string data;
  std::vector<double> samples;  // expected outputs at the sample positions
};

// A sample is read as an unsigned number and divided by the largest value of its width. With 2
// bits, 0x1b is 00 01 10 11, giving 0, 1/3, 2/3 and 1. With 12 bits the samples straddle bytes: ff
// f0 00 80 08 00 splits into fff, 000, 800 and 800, so the last two are 2048/4095. The 32-bit row
// needs unsigned arithmetic, as 4294967295 does not fit a signed 32-bit integer. Explicit string
// lengths keep the zero bytes in the data.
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

// Evaluates at the four sample positions only, where no interpolation takes part, so a wrong
// result points to the unpacking or scaling of the bits.
TEST_P(FunctionBitsTest, SamplesAreNormalised) {
  const BitsCase &c = GetParam();
  // One output, four samples over the domain [0 3]: input i hits sample i.
  std::string dict = "<< /FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample " +
                     std::to_string(c.bps) + " >>";
  Object obj;
  makeStream(dict, c.data, &obj);
  Function f(&obj);
  // Stops the test here if construction failed, so that transform() is not called on a refused
  // function.
  ASSERT_TRUE(f.isOk());
  for (int i = 0; i < 4; ++i) {
    // The output starts at -1, which lies outside Range [0 1], so a transform() that writes
    // nothing is noticed.
    double in = i, out = -1;
    f.transform(&in, &out);
    // The tolerance must stay far below the smallest sample, 1/4294967295 or about 2.3e-10; a
    // looser 1e-9 would accept 0 in its place.
    EXPECT_NEAR(out, c.samples[i], 1e-15) << "sample " << i;
  }
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionBitsTest, testing::ValuesIn(bitsCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Checks that one input drives four outputs at once. Input 0.5 lies halfway between the samples 0
// and 255, so each output is 0.5.
TEST(Function, RampInterpolatesAllOutputs) {
  Object obj;
  makeStream(rampDict, rampData, &obj);
  Function f(&obj);
  ASSERT_TRUE(f.isOk());
  // The sizes follow from pairs of numbers: two in Domain make 1 input, eight in Range make 4
  // outputs.
  EXPECT_EQ(f.getInputSize(), 1);
  EXPECT_EQ(f.getOutputSize(), 4);
  // transform() writes getOutputSize() values, so the buffer needs room for four even if a caller
  // wants just one.
  double in = 0.5, out[4];
  f.transform(&in, out);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(out[j], 0.5, 1e-12);
  }
  in = 0.25;
  f.transform(&in, out);
  // The last output is checked to show that the fraction applies beyond the first component.
  EXPECT_NEAR(out[3], 0.25, 1e-12);
  obj.free();
}

// One evaluation of a sampled function. The input is clamped to Domain, mapped to a sample
// position by Encode, interpolated, mapped by Decode and clamped to Range. For input 1.5 the
// position lies halfway between 1 and 0.2, which gives 0.6. With Encode [2 0], input 0 goes to
// position 2 and yields 51/255 = 0.2. With Decode [0 4] and Range [0 2], the sample 1 becomes 4
// and is then cut to 2.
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

// Covers the optional entries as well: an Encode or Decode with too few numbers leaves the
// function usable with its default mapping, and a Domain of zero width must yield the first sample
// instead of dividing by that width.
TEST_P(FunctionTransformTest, Evaluates) {
  const TransformCase &c = GetParam();
  std::string dict = std::string("<< ") + c.extra +
                     " /FunctionType 0 /Domain [0 2] /Range [0 1] /Size [3] /BitsPerSample 8 >>";
  Object obj;
  // The length 3 is needed because of the leading zero byte; 0x33 is 51, or 0.2 of 255.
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

// Shows that a Function depends neither on the object it was built from nor on the Function it was
// copied from.
TEST(Function, CopyHasItsOwnSamples) {
  Object obj;
  makeStream(rampDict, rampData, &obj);
  // Allocated on the heap so that the original can be destroyed before the copy is used.
  Function *f = new Function(&obj);
  // Freed before copy() is called, so the samples must have been read during construction and not
  // on first use.
  obj.free();
  Function *c = f->copy();
  // If the copy shared the sample table, the transform() below would read released memory.
  delete f;
  ASSERT_TRUE(c->isOk());
  double in = 1, out[4];
  c->transform(&in, out);
  // Input 1 falls exactly on the second sample and 255/255 is exactly 1, so no tolerance is
  // needed.
  EXPECT_EQ(out[2], 1);
  delete c;
}

// ---- Exponential, stitching and calculator functions ----

struct EvalCase {
  // Names the test in evalCases; badCases stores the expected error message here instead.
  const char *name;
  const char *dict;
  const char *code;  // null: a plain dictionary; else a stream of this data
  double in;
  // Its length is also the expected number of outputs, and it may be at most four because the test
  // evaluates into buffers of that size.
  std::vector<double> out;
};

// Outputs are listed from the bottom of the calculator stack upwards. At 0.5, "dup 0.5 mul exch
// dup 0 exch" leaves 0.25 0.5 0 0.5. In the roll row, 1 2 3 becomes 3 1 2, index adds 3, and the
// copied top is popped again. Angles are in degrees, mod takes the sign of the dividend (-7 mod 2
// is -1), and -2.5 rounds to -2. In a stitching function the input is rescaled within its part:
// 0.25 in [0 0.5) reaches the first part as 0.5.
static const EvalCase evalCases[] = {
    {"ExponentialLinear", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>", nullptr,
     0.25, {0.25}},
    {"ExponentialDefaultsC0C1", "<< /FunctionType 2 /Domain [0 1] /N 2 >>", nullptr, 0.5, {0.25}},
    // /Black over DeviceGray: tint 1 is gray 0.
    {"ExponentialInverts", "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>", nullptr,
     1, {0}},
    {"ExponentialFourOutputs",
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0.2] /N 1 >>", nullptr, 0.5,
     {0.5, 0.25, 0, 0.1}},
    {"ExponentialClampsInputToDomain", "<< /FunctionType 2 /Domain [0 1] /N 1 >>", nullptr, 3,
     {1}},
    {"ExponentialClampedToRange", "<< /FunctionType 2 /Domain [0 1] /C1 [2] /N 1 /Range [0 1] >>",
     nullptr, 1, {1}},
    {"ExponentialAsStream", "<< /FunctionType 2 /Domain [0 1] /N 1 >>", "", 0.75, {0.75}},
    {"StitchingFirstPart",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >>",
     nullptr, 0.25, {0.5}},
    {"StitchingSecondPart",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >>",
     nullptr, 0.75, {0.5}},
    {"StitchingBoundBelongsToUpperPart",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >>",
     nullptr, 0.5, {1}},
    {"StitchingEncodeReverses",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [1 0] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /N 1 >>] >>",
     nullptr, 0.25, {0.75}},
    {"CalculatorInverts", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{1 exch sub}", 0.25,
     {0.75}},
    {"CalculatorFourOutputs", "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>",
     "{ dup 0.5 mul exch dup 0 exch }", 0.5, {0.25, 0.5, 0, 0.5}},
    {"CalculatorIfElseTrue", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     "{ 0.5 gt { 1 } { 0 } ifelse }", 0.75, {1}},
    {"CalculatorIfElseFalse", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     "{ 0.5 gt { 1 } { 0 } ifelse }", 0.25, {0}},
    {"CalculatorIf", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     "{ dup 0.5 lt { pop 0 } if }", 0.25, {0}},
    {"CalculatorNestedIf", "<< /FunctionType 4 /Domain [0 1] /Range [0 10] >>",
     "{ dup 0.5 lt { 0.2 lt { 1 } { 2 } ifelse } { pop 3 } ifelse }", 0.3, {2}},
    {"CalculatorOutputClampedToRange", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     "{ 5 mul }", 0.5, {1}},
    {"CalculatorIntegers", "<< /FunctionType 4 /Domain [0 1] /Range [-100 100 -100 100] >>",
     "{ pop 7 2 idiv -7 2 mod }", 0, {3, -1}},
    {"CalculatorRollIndexCopy", "<< /FunctionType 4 /Domain [0 1] /Range [0 9 0 9 0 9 0 9] >>",
     "{ pop 1 2 3 3 1 roll 2 index 1 copy pop }", 0, {3, 1, 2, 3}},
    {"CalculatorTrig", "<< /FunctionType 4 /Domain [0 1] /Range [-1 1 0 360] >>",
     "{ pop 90 sin 0 -1 atan }", 0, {1, 180}},
    {"CalculatorRoundsHalvesUp", "<< /FunctionType 4 /Domain [-5 5] /Range [-5 5 -5 5] >>",
     "{ dup round exch neg round }", 2.5, {3, -2}},
    {"CalculatorBooleansAndBits", "<< /FunctionType 4 /Domain [0 1] /Range [0 99 0 99] >>",
     "{ pop 1 3 bitshift true false or { 5 } { 6 } ifelse 12 10 xor add }", 0, {8, 11}},
    {"CalculatorComment", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     "{ % the tint\n 0.5 mul }", 1, {0.5}},
};

class FunctionEvalTest : public testing::TestWithParam<EvalCase> {};

// Runs each row on the function and on a copy of it, and requires that neither construction nor
// evaluation reports anything.
TEST_P(FunctionEvalTest, Evaluates) {
  const EvalCase &c = GetParam();
  Object obj;
  // The pointer decides, not the length of the text: an empty code still makes a stream, which
  // shows that an exponential function may be given as one.
  if (c.code) {
    makeStream(c.dict, c.code, &obj);
  } else {
    parseObj(c.dict, &obj);
  }
  ErrorCapture errors;
  Function f(&obj);
  // Adds the first reported message to the failure text, since isOk() alone does not tell why the
  // function was refused.
  ASSERT_TRUE(f.isOk()) << (errors.lines().empty() ? "" : errors.lines()[0]);
  // This must be fatal and come before transform(), because the loops below index the four-element
  // buffers by the length of the expected list.
  ASSERT_EQ(f.getOutputSize(), (int)c.out.size());
  double in = c.in, out[4] = {-1, -1, -1, -1};
  f.transform(&in, out);
  for (size_t j = 0; j < c.out.size(); ++j) {
    EXPECT_NEAR(out[j], c.out[j], 1e-12) << "output " << j;
  }
  // A copy evaluates the same.
  Function *copy = f.copy();
  double out2[4] = {-1, -1, -1, -1};
  copy->transform(&in, out2);
  for (size_t j = 0; j < c.out.size(); ++j) {
    // Compared exactly: the copy performs the same arithmetic on the same input, so even a
    // rounding difference would mean that it holds other data.
    EXPECT_EQ(out2[j], out[j]);
  }
  delete copy;
  // Checked after both evaluations, so that a run-time fault in a calculator program is caught
  // along with construction errors.
  EXPECT_TRUE(errors.lines().empty());
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionEvalTest, testing::ValuesIn(evalCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Construction failures of function types 2, 3 and 4. The different-sizes row pairs a part with
// one default output and a part with two. A type 4 function without a stream has no program and is
// refused as a whole. The syntax rows are a block not followed by if or ifelse, a missing closing
// brace, a program without braces, and three blocks before ifelse. The in and out fields are not
// used here.
static const EvalCase badCases[] = {
    {"Error: Function has missing or invalid C0 or C1 array",
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1 >>", nullptr, 0, {}},
    {"Error: Function has missing or invalid exponent",
     "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>", nullptr, 0, {}},
    {"Error: Function has missing or invalid Bounds array",
     "<< /FunctionType 3 /Domain [0 1] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 1 >>] >>",
     nullptr, 0, {}},
    {"Error: Function has missing or invalid Encode array",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /N 1 >>] >>",
     nullptr, 0, {}},
    {"Error: Function has missing or invalid Functions array",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [] >>", nullptr, 0,
     {}},
    {"Error: Functions in stitching function have different output sizes",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
     "<< /FunctionType 2 /Domain [0 1] /N 1 >> "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1 >>] >>",
     nullptr, 0, {}},
    // Nine stitching levels: one more than allowed.
    {"Error: Function has too many parts",
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [ "
     "<< /FunctionType 2 /Domain [0 1] /N 1 >> ] >> ] >> ] >> ] >> ] >> ] >> ] >> ] >> ] >>",
     nullptr, 0, {}},
    {"Error: Expected function dictionary", "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
     nullptr, 0, {}},
    {"Error: Function is missing range", "<< /FunctionType 4 /Domain [0 1] >>", "{}", 0, {}},
    {"Error: Unknown operator 'frob' in PostScript function",
     "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ frob }", 0, {}},
    {"Error: Syntax error in PostScript function",
     "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 1 { 2 } }", 0, {}},
    {"Error: Syntax error in PostScript function",
     "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 1 ", 0, {}},
    {"Error: Syntax error in PostScript function",
     "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "1 2 add", 0, {}},
    {"Error: Syntax error in PostScript function",
     "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ true { 1 } { 2 } { 3 } ifelse }",
     0, {}},
};

class FunctionBadTest : public testing::TestWithParam<EvalCase> {};

// Here the name holds the message.
TEST_P(FunctionBadTest, Refused) {
  const EvalCase &c = GetParam();
  Object obj;
  if (c.code) {
    makeStream(c.dict, c.code, &obj);
  } else {
    parseObj(c.dict, &obj);
  }
  ErrorCapture errors;
  Function f(&obj);
  EXPECT_FALSE(f.isOk());
  // As in the table for sampled functions, one fault must yield exactly one line, also when it
  // lies in a nested part.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{c.name});
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionBadTest, testing::ValuesIn(badCases),
                         [](const testing::TestParamInfo<EvalCase> &i) {
                           // The rows are numbered because their messages contain spaces and some
                           // repeat, and gtest accepts neither in test names. Inserting a row
                           // therefore renames the tests after it.
                           return "Row" + std::to_string(i.index);
                         });

struct FaultCase {
  const char *name;
  const char *code;
  const char *message;
};

// These programs are well formed, so they fail only when run. Evaluation starts with the single
// input on the stack: the second pop in Underflow finds nothing, while TooFewOutputs ends with an
// empty stack where Range asks for one value. In IfWithoutBoolean the input 0.5 itself is taken as
// the condition, and a number is not accepted as a boolean.
static const FaultCase faultCases[] = {
    {"Underflow", "{ pop pop }", "Error: Stack underflow in PostScript function"},
    {"TooFewOutputs", "{ pop }", "Error: Stack underflow in PostScript function"},
    {"Overflow",
     "{ dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
     "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
     "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
     "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
     "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup }",
     "Error: Stack overflow in PostScript function"},
    {"DivisionByZero", "{ 0 div }", "Error: Division by zero in PostScript function"},
    {"BooleanInArithmetic", "{ pop true 1 add }", "Error: Type error in PostScript function"},
    {"IfWithoutBoolean", "{ { 1 } if }", "Error: Type error in PostScript function"},
    {"LogOfZero", "{ pop 0 ln }", "Error: Range error in PostScript function"},
};

class FunctionFaultTest : public testing::TestWithParam<FaultCase> {};

// A run-time fault gives the low end of the range and is reported once.
TEST_P(FunctionFaultTest, ReportsOnceAndGivesRangeLow) {
  const FaultCase &c = GetParam();
  Object obj;
  // The low end 0.25 is neither 0 nor the initial -1 of the output, so the fallback value cannot
  // be confused with a zeroed or untouched result.
  makeStream("<< /FunctionType 4 /Domain [0 1] /Range [0.25 1] >>", c.code, &obj);
  ErrorCapture errors;
  Function f(&obj);
  // Construction must succeed, as the fault depends on running the program.
  ASSERT_TRUE(f.isOk());
  // Evaluates three times so that a message per call would show up as three lines; the function
  // has to remember that it has already reported.
  for (int i = 0; i < 3; ++i) {
    double in = 0.5, out = -1;
    f.transform(&in, &out);
    EXPECT_EQ(out, 0.25);
  }
  EXPECT_EQ(errors.lines(), std::vector<std::string>{c.message});
  obj.free();
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionFaultTest, testing::ValuesIn(faultCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Checks the length limit with a program that is otherwise valid: every pair pushes a number and
// pops it again, so the stack stays shallow and the input would remain as the output.
TEST(Function, CalculatorProgramTooLongIsRefused) {
  std::string code = "{";
  // The bound comes from Function itself, so the test follows a change of the limit. Each pass
  // adds two tokens, which makes the program hold twice maxCodeOps of them.
  for (int i = 0; i < Function::maxCodeOps; ++i) {
    code += " 1 pop";
  }
  code += " }";
  Object obj;
  makeStream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", code, &obj);
  ErrorCapture errors;
  Function f(&obj);
  EXPECT_FALSE(f.isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"Error: PostScript function is too long"});
  obj.free();
}

}  // namespace
